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

// One frame of the bulk read (field order differs from CanMessage).
struct CanRxFrame {
    int32_t id = 0;
    uint8_t data[8] = {};
    uint32_t dlc = 0;
    uint32_t flags = 0;
    uint32_t time = 0;
};
static_assert(sizeof(CanRxFrame) == 24);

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
    // The unit of the time stamps Read gives: ticks per second (milliseconds unless the driver says otherwise).
    virtual uint32_t TimeStampTicksPerSecond() const { return 1000; }
    // Received frames the driver lost since the channel was created because its receive queue
    // was full (at least one per overrun the driver reports).
    uint64_t LostFrames() const { return m_lostFrames; }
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
};
