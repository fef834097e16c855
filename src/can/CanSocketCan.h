#pragma once

#include "CanChannel.h"
#include "CanList.h"
#include "CanSocketCanKernel.h"

#include <cstdint>
#include <memory>
#include <string>

struct msghdr;

// Linux's own CAN stack: every CAN network interface becomes a channel "SocketCAN_<if>".
class CCanSocketCanDriver : public ICanDriver {
public:
    static constexpr const char* kChannelPrefix = "SocketCAN_";

    explicit CCanSocketCanDriver(std::unique_ptr<ISocketCanKernel> kernel = MakeSocketCanKernel());

    int Open(CCanList& list) override;
    int Close() override { return 0; }

    ISocketCanKernel& Kernel() { return *m_kernel; }

private:
    std::unique_ptr<ISocketCanKernel> m_kernel;
};

// Status bits of ReadStatus, from the error frames the controller sent.
enum SocketCanStatus : uint32_t {
    kSocketCanErrorPassive = 0x01,
    kSocketCanBusOff = 0x02,
    kSocketCanNoAck = 0x04,
};

// One CAN_RAW socket bound to one interface.
class CCanSocketCanChannel : public CCanChannel {
public:
    // How long a write waits for room in a full transmit queue when the caller gives no time.
    static constexpr uint32_t kDefaultWriteWaitMs = 100;

    CCanSocketCanChannel(CCanSocketCanDriver& driver, std::string interfaceName, uint32_t channelIndex);
    ~CCanSocketCanChannel() override;

    int Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t flags, uint32_t waitMs) override;
    int ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out) override;
    int Start(uint32_t bitsPerSecond) override;
    int Stop() override;
    int ReadStatus(uint32_t* statusFlags) override;
    int Read(CanRxFrame* out) override;
    int ResetAcceptance() override;
    int SetAcceptance(uint32_t code, uint32_t mask) override;
    int FlushReceive() override;
    std::string FaultCause() const override;
    std::string LogInterfaceName() const override { return m_interface; }

    const std::string& InterfaceName() const { return m_interface; }
    // The text of the last error frame; empty while the bus is fine.
    const std::string& BusErrorText() const { return m_busError; }

private:
    enum class Received { Frame, Error, Empty, Lost };

    bool IsReady() const { return m_handle >= 0 && m_busOn != 0; }
    bool LinkStillUp() const;
    int PrepareBitrate(uint32_t bitsPerSecond);
    // Why the kernel refused to set the rate, with what to do.
    std::string BitrateRefusal(const SocketCanLink& link, uint32_t needed, int error) const;
    // One packet from the socket: a data frame the acceptance lets through, an error frame
    // (already taken into the status), nothing waiting, or the interface lost (text appended).
    Received ReceiveOne(CanRxFrame* frame);
    void TakeErrorFrame(uint32_t canId, const uint8_t* data);
    // The text of the worst bus state the status holds; empty while the bus is fine.
    std::string BusStateText() const;
    // From a received packet's control data: the kernel's count of frames it dropped for this
    // socket, and the kernel's time stamp of the frame (nanoseconds since 1970); false without it.
    bool TakeControlData(msghdr& header, uint64_t* stampNs);
    // The kernel's running count of frames it dropped for this socket.
    void TakeKernelDrops(uint32_t drops);
    // Whether a received frame (can_id with the kernel's flag bits) reaches the reader: every
    // frame while nothing is filtered, else standard data frames the acceptance lets through.
    bool Accepts(uint32_t canId) const;
    // The rate Start asks for: the given one, else the one set by name.
    uint32_t NeededBitrate(uint32_t bitsPerSecond) const;
    // An open channel started again at a rate the interface does not run at.
    bool RateChanges(uint32_t needed) const;
    // The text for a failed socket call; returns result.
    int FailSocket(int error, const char* action, int result);
    // Write or ReadSpecific on a lost interface: its text again.
    int RefuseLost();

    CCanSocketCanDriver& m_driver;
    std::string m_interface;
    uint32_t m_acceptanceCode = 0;
    uint32_t m_acceptanceMask = 0;
    uint32_t m_status = 0;
    std::string m_busError;
    // Why the interface was lost; empty while it works.
    std::string m_lost;
    // Set by the CCP calls (Write, ReadSpecific), cleared by the live Read: whether a loss
    // happened during a transfer.
    bool m_inTransfer = false;
    // Why the last write found the transmit queue full; cleared by the next frame that goes out.
    std::string m_queueFull;
    uint32_t m_kernelDrops = 0;
};
