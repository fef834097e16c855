#pragma once

#include "ErrorText.h"

#include <cstdint>
#include <span>
#include <string>

// One CCP command or reply frame.
struct CanMessage {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint32_t dlc = 0;
    uint32_t time = 0;
    uint8_t data[8] = {};
};
static_assert(sizeof(CanMessage) == 24);

// What kind of frame a received frame was on the wire (the bits of CanRxFrame::flags).
enum CanFrameKind : uint32_t {
    // A 29-bit identifier; without it the identifier is a standard 11-bit one.
    kCanFrameExtended = 0x01,
    kCanFrameRemote = 0x02,
    // An error frame: the identifier holds the error class bits, the data their details,
    // both as the Linux CAN stack reports them.
    kCanFrameError = 0x04,
    // The driver lost frames before this one because a queue was full.
    kCanFrameAfterOverrun = 0x08,
};

// Error class of a vendor's error frame that tells no more: a bus error (Linux's CAN_ERR_BUSERROR).
constexpr int32_t kCanErrorClassBusError = 0x80;

// One frame of the bulk read.
struct CanRxFrame {
    // Without kind bits: the kind is in flags.
    int32_t id = 0;
    uint8_t data[8] = {};
    uint32_t dlc = 0;
    uint32_t flags = 0;
    // When the frame was on the wire, by the driver's own stamp: nanoseconds since 1970.
    uint64_t time = 0;

    bool IsStandardData() const { return (flags & (kCanFrameExtended | kCanFrameRemote | kCanFrameError)) == 0; }
};

// Hardware description of one channel, filled by the adapter during enumeration.
struct CanChannelInfo {
    uint32_t channelCapabilities = 0;
    uint32_t hardwareType = 0;
    uint32_t cardNumber = 0;
    uint32_t channelNumber = 0;
    uint32_t transceiverType = 0;
    uint32_t reserved = 0;
    uint32_t transceiverCapabilities = 0;
    uint32_t serialNumber = 0;
    uint32_t transceiverSerialNumber = 0;
    char hardwareTypeName[40] = {};
};

// A vendor's name for one of its hardware type codes.
struct HardwareTypeName {
    uint32_t code;
    const char* name;
};

// The name of the code in the vendor's table, or the vendor's text for an unknown type.
const char* HardwareTypeNameOf(std::span<const HardwareTypeName> table, uint32_t code, const char* unknown);

// Abstract CAN channel; the vendor adapters override what they support.
// The base implements every operation as an empty one that returns 0.
class CCanChannel : public CErrorText {
public:
    static constexpr int kNameSize = 40;

    explicit CCanChannel(const char* name = nullptr);
    virtual ~CCanChannel() = default;
    CCanChannel(const CCanChannel&) = delete;
    CCanChannel& operator=(const CCanChannel&) = delete;

    virtual int Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t waitMs);
    virtual int ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out);
    virtual int Start(uint32_t bitsPerSecond);
    virtual int Stop();
    virtual int SetBaudrateName(const char* name);
    virtual int SetBaudrate(uint32_t bitsPerSecond);
    virtual int ReadStatus(uint32_t* statusFlags);
    virtual int Read(CanRxFrame* out);
    virtual int ResetAcceptance();
    virtual int SetAcceptance(uint32_t code, uint32_t mask);
    virtual int FlushReceive();
    // Received frames the driver lost since the channel was created because its receive queue
    // was full: exact where the driver counts them, else at least one per overrun it reports.
    uint64_t LostFrames() const { return m_lostFrames; }
    // Overruns the driver marked without telling how many frames each lost: each counts one
    // lost frame, so the lost frames are a lower bound while there are any.
    uint64_t Overruns() const { return m_overruns; }
    // The channel's name in a can-utils log: the kernel's interface name where there is one, else a
    // short name of the vendor channel that stays the same for the same hardware.
    virtual std::string LogInterfaceName() const { return m_name; }
    // What the driver knows of the bus or interface that makes writes and reads fail right now
    // (bus off, error-passive, no acknowledgement, interface down or gone, transmit queue full);
    // empty while it knows of nothing wrong.
    virtual std::string FaultCause() const { return {}; }

    const char* Name() const { return m_name; }
    int BaudrateCode() const { return m_baudrateCode; }
    const CanChannelInfo& Info() const { return m_info; }
    void SetInfo(const CanChannelInfo& info) { m_info = info; }
    bool IsStarted() const { return m_started != 0; }
    bool IsInitialized() const { return m_initialized != 0; }
    bool IsBusOn() const { return m_busOn != 0; }
    bool DlcError() const { return m_dlcError != 0; }
    int Handle() const { return m_handle; }
    uint32_t ChannelIndex() const { return m_channelIndex; }
    const char* DriverErrorText() const { return m_driverErrorText; }

protected:
    // The checks every Write makes before the driver is called: 0 when the frame may go, else
    // Write's result (-1 not open or not bus-on, -2 not started, -3 no data, 1 dlc above 8).
    int RefuseWrite(bool ready, const uint8_t* data, uint8_t dlc);
    // A frame marked as the first after an overrun: the lost frames count at least one.
    void TakeOverrunMark();
    // A vendor channel's log name: the prefix, the serial number (or "v" and the card of hardware
    // without one) and "c" with the 1-based channel; at most 15 characters, as an interface name.
    std::string VendorLogName(const char* prefix) const;

    char m_name[kNameSize] = {};
    int32_t m_baudrateCode = -2;
    CanChannelInfo m_info;
    uint8_t m_started = 0;
    uint32_t m_channelIndex = 0;
    int32_t m_handle = -1;
    uint8_t m_initialized = 0;
    uint8_t m_busOn = 0;
    char m_driverErrorText[80] = {};
    uint8_t m_dlcError = 0;
    uint64_t m_lostFrames = 0;
    uint64_t m_overruns = 0;
};

// The wall clock now, in nanoseconds since 1970.
uint64_t WallClockNanoseconds();
