/*
 * Drives CAN channels over Linux SocketCAN raw sockets. The driver asks its ISocketCanKernel for
 * interface names and lists one channel per interface; a channel's Start brings the link to the
 * needed rate, opens a socket through that kernel object, subscribes to bus error frames and
 * enlarges the receive buffer. Write sends one standard frame with a bounded wait for queue room;
 * Read, ReadSpecific and FlushReceive all take frames through ReceiveOne, which updates the bus
 * status from error frames, counts kernel drops and applies the acceptance check. A vanished
 * interface is kept in m_lost, refused by Write and ReadSpecific until the next Start, and
 * reported first by FaultCause.
 */
#include "CanSocketCan.h"

#include "TextFormat.h"

#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/raw.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Write and ReceiveOne move exactly this many bytes per frame, and ReceiveOne's size checks depend
// on it.
static_assert(sizeof(can_frame) == 16, "one packet is one struct can_frame");

using Clock = std::chrono::steady_clock;

// ReadSpecific accepts a reply only when its first data byte equals this value.
constexpr uint8_t kCommandReturnPacket = 0xFF;
// The kernel wakes no writer when a device queue drains, so a full queue is looked at again this often.
constexpr int kQueueFullRetryMs = 2;
// Exactly the error classes TakeErrorFrame interprets; other classes are not delivered to the
// socket.
constexpr can_err_mask_t kErrorFrames = CAN_ERR_TX_TIMEOUT | CAN_ERR_CRTL | CAN_ERR_ACK | CAN_ERR_BUSOFF |
                                        CAN_ERR_RESTARTED;

// At least 2000 frames, a 100 ms tick at the highest frame rate of a 1 Mbit/s bus (about 800
// frames) twice over; the kernel charges up to 1 KiB of buffer per queued frame.
constexpr int kReceiveBufferBytes = 2000 * 1024;

// Room for more than a tick, the count of frames the kernel drops when the room runs out, and the
// kernel's own time stamp of each frame in nanoseconds (what candump shows). Beyond the system's
// limit only the privileged may go; others get the limit.
void PrepareReceiving(int fd)
{
    const int bytes = kReceiveBufferBytes;
    // The forced size needs network-admin privilege; without it the plain option is capped by the
    // system's maximum. Failures are ignored and the socket keeps working at the smaller size.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    const int on = 1;
    // The drop count then arrives as control data with each frame, read by TakeControlData.
    setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

// The kind bits of a received can_id.
uint32_t FrameKind(canid_t canId)
{
    // The error flag wins: an error frame gets no extended or remote bits.
    if ((canId & CAN_ERR_FLAG) != 0)
        return kCanFrameError;
    // Example: 0x80000123 has the extended flag only, so it is extended data; 0x40000123 is a
    // standard remote frame.
    return ((canId & CAN_EFF_FLAG) != 0 ? kCanFrameExtended : 0u) | ((canId & CAN_RTR_FLAG) != 0 ? kCanFrameRemote : 0u);
}

uint32_t IdentifierOf(canid_t canId)
{
    // An error frame keeps its class bits; a data frame keeps 29 or 11 identifier bits by its
    // format, so 0x40000123 gives 0x123.
    if ((canId & CAN_ERR_FLAG) != 0)
        return canId & CAN_ERR_MASK;
    return canId & ((canId & CAN_EFF_FLAG) != 0 ? CAN_EFF_MASK : CAN_SFF_MASK);
}

int MillisecondsLeft(Clock::time_point deadline)
{
    // Rounding up keeps 0.3 ms left from reading as 0; a passed deadline gives 0, the only value
    // callers treat as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// These mean the interface or its peer is gone, not that one call failed; FailSocket then keeps
// the channel lost.
bool IsLostInterface(int error)
{
    // A stand-in bus whose server has gone reports it like a socket peer would.
    return error == ENETDOWN || error == ENODEV || error == ENXIO || error == EPIPE || error == ECONNRESET ||
           error == ENOTCONN;
}

} // namespace

CCanSocketCanDriver::CCanSocketCanDriver(std::unique_ptr<ISocketCanKernel> kernel) : m_kernel(std::move(kernel)) {}

int CCanSocketCanDriver::Open(CCanList& list)
{
    uint32_t index = 0;
    // Index counts in the kernel's order; the list sorts by name, so channelNumber shows discovery
    // order, not list position.
    for (const std::string& name : m_kernel->Interfaces()) {
        CanChannelInfo info;
        std::strncpy(info.hardwareTypeName, "SocketCAN", sizeof info.hardwareTypeName - 1);
        info.channelNumber = index;
        info.transceiverType = 1;
        list.Add(std::make_unique<CCanSocketCanChannel>(*this, name, index), info);
        ++index;
    }
    // Always 0, also when no interface exists, since none found is no error.
    return 0;
}

// The base channel keeps the prefixed name; m_interface keeps the bare name every kernel call
// needs.
CCanSocketCanChannel::CCanSocketCanChannel(CCanSocketCanDriver& driver, std::string interfaceName,
                                           uint32_t channelIndex)
    : CCanChannel((CCanSocketCanDriver::kChannelPrefix + interfaceName).c_str()), m_driver(driver),
      m_interface(std::move(interfaceName))
{
    m_channelIndex = channelIndex;
}

CCanSocketCanChannel::~CCanSocketCanChannel()
{
    // Closes the socket when the list drops the channel.
    Stop();
}

// Returns result unchanged so callers can return through it. Errors that are no loss only add
// text; a loss is kept in m_lost until Stop.
int CCanSocketCanChannel::FailSocket(int error, const char* action, int result)
{
    const char* name = m_interface.c_str();
    if (!IsLostInterface(error)) {
        Append(Format("SocketCAN %s: %s failed: %s", name, action, std::strerror(error)));
        return result;
    }
    // A lost interface stays lost until the next Start: live reading stops, transfers tell why.
    // A deleted interface goes down first.
    SocketCanLink link;
    // Only ENETDOWN with a link still readable counts as down; any other loss, or a link no longer
    // there, counts as disappeared.
    const bool down = error == ENETDOWN && m_driver.Kernel().ReadLink(m_interface, &link) == 0;
    // Write and ReadSpecific set m_inTransfer, Read clears it, so the text tells which kind of
    // reading met the loss.
    const char* during = m_inTransfer ? " during the transfer" : "";
    m_lost = down
        ? Format("SocketCAN %s went down%s: check it with: ip -details link show %s", name, during, name)
        : Format("SocketCAN %s has disappeared%s: check the adapter and its cable", name, during);
    m_busOn = 0;
    Append(m_lost);
    return result;
}

// Returns 0 when the link is ready, -4 when it cannot be read and -5 when it refuses the rate.
int CCanSocketCanChannel::PrepareBitrate(uint32_t bitsPerSecond)
{
    ISocketCanKernel& kernel = m_driver.Kernel();
    const char* name = m_interface.c_str();
    SocketCanLink link;
    if (kernel.ReadLink(m_interface, &link) != 0) {
        Append(Format("SocketCAN %s is not present: connect the adapter and check it with: ip link show %s", name,
                      name));
        return -4;
    }
    // A link without bit timing reports 0 and fits any rate. Example: up at 250000 with 500000
    // needed does not fit and is set again.
    const bool rateFits = link.bitsPerSecond == 0 || link.bitsPerSecond == bitsPerSecond;
    if (link.up && rateFits)
        return 0;
    const int error = kernel.SetBitrate(m_interface, bitsPerSecond);
    if (error == 0)
        return 0;
    Append(BitrateRefusal(link, bitsPerSecond, error));
    return -5;
}

// The text is chosen by errno so it names the way out: a missing privilege gets the commands to
// run, and a refused rate lists the device's fixed rates when it has any, e.g. {125000, 250000}
// gives "it offers 125000, 250000 bit/s".
std::string CCanSocketCanChannel::BitrateRefusal(const SocketCanLink& link, uint32_t needed, int error) const
{
    const char* name = m_interface.c_str();
    const unsigned rate = needed;
    if ((error == EPERM || error == EACCES) && !link.up)
        return Format("SocketCAN %s is down, the device needs %u bit/s: sudo ip link set %s up type can bitrate %u",
                      name, rate, name, rate);
    if (error == EPERM || error == EACCES)
        return Format("SocketCAN %s runs at %u bit/s, the device needs %u: sudo ip link set %s down; sudo ip link "
                      "set %s up type can bitrate %u",
                      name, static_cast<unsigned>(link.bitsPerSecond), rate, name, name, rate);
    if (error == EINVAL || error == ERANGE || error == EOPNOTSUPP) {
        std::string offered;
        for (const uint32_t each : m_driver.Kernel().OfferedBitrates(m_interface))
            offered += (offered.empty() ? "" : ", ") + std::to_string(each);
        if (!offered.empty())
            return Format("SocketCAN %s does not offer the %u bit/s the device needs; it offers %s bit/s", name, rate,
                          offered.c_str());
        return Format("SocketCAN %s does not take the %u bit/s the device needs (%s); its limits: ip -details link "
                      "show %s",
                      name, rate, std::strerror(error), name);
    }
    if (error == EBUSY)
        return Format("SocketCAN %s is busy and keeps its bit rate: end the program that holds it, then connect "
                      "again",
                      name);
    return Format("SocketCAN %s cannot start at %u bit/s: %s", name, rate, std::strerror(error));
}

bool CCanSocketCanChannel::LinkStillUp() const
{
    SocketCanLink link;
    // A link that cannot be read counts as not up.
    return m_driver.Kernel().ReadLink(m_interface, &link) == 0 && link.up;
}

uint32_t CCanSocketCanChannel::NeededBitrate(uint32_t bitsPerSecond) const
{
    if (bitsPerSecond > 0)
        return bitsPerSecond;
    // With no rate given, the channel's stored code is looked up: code -2 gives 500000, an unknown
    // code gives 0.
    const auto rate = std::find_if(CanBaudrateTable().begin(), CanBaudrateTable().end(),
                                   [&](const CanBaudrate& row) { return row.code == m_baudrateCode; });
    return rate != CanBaudrateTable().end() ? rate->bitsPerSecond : 0;
}

bool CCanSocketCanChannel::RateChanges(uint32_t needed) const
{
    SocketCanLink link;
    // True only for a known need, a readable link with bit timing and a different rate: up at
    // 250000 with 500000 needed gives true, a link reporting 0 gives false.
    return needed > 0 && m_driver.Kernel().ReadLink(m_interface, &link) == 0 && link.bitsPerSecond != 0 &&
           link.bitsPerSecond != needed;
}

// Returns 1 when running or started, -4 or -5 on failure, the same codes PrepareBitrate and socket
// opening use.
int CCanSocketCanChannel::Start(uint32_t bitsPerSecond)
{
    if (bitsPerSecond > 0)
        SetBaudrate(bitsPerSecond);
    // Stored before NeededBitrate runs; with no explicit rate the stored code decides.
    const uint32_t needed = NeededBitrate(bitsPerSecond);
    // An open socket on an interface taken down or deleted since is opened anew; one whose
    // interface must change its rate too, as the interface goes down for that.
    if (m_initialized != 0 && m_lost.empty() && LinkStillUp() && !RateChanges(needed))
        return 1;
    // The loss was told where it was noticed; this start tells only its own failure.
    if (!m_lost.empty())
        ClearError();
    // Closes any old socket and clears m_lost before the link is changed and opened again.
    Stop();
    if (const int prepared = PrepareBitrate(needed); prepared < 0)
        return prepared;
    int fd = -1;
    if (const int error = m_driver.Kernel().OpenSocket(m_interface, &fd); error != 0) {
        Append(Format("SocketCAN %s cannot be opened: %s%s", m_interface.c_str(), std::strerror(error),
                      error == EAFNOSUPPORT ? " (this kernel has no CAN support: sudo modprobe can_raw)" : ""));
        // A socket that cannot be opened gives -4, like an interface that is not there.
        return -4;
    }
    // A stand-in bus has no socket options: the adapter filters by itself and reads error frames anyway.
    const can_err_mask_t errors = kErrorFrames;
    setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errors, sizeof errors);
    PrepareReceiving(fd);
    // The drop count is measured again for the new socket.
    m_kernelDrops = 0;
    m_handle = fd;
    m_initialized = 1;
    m_busOn = 1;
    m_started = 1;
    m_status = 0;
    m_busError.clear();
    m_queueFull.clear();
    // Must follow setting m_handle: SetAcceptance installs no socket filter while the handle is
    // negative.
    ResetAcceptance();
    return 1;
}

// Can be called any number of times; always returns 1.
int CCanSocketCanChannel::Stop()
{
    if (m_handle >= 0)
        close(m_handle);
    m_handle = -1;
    m_initialized = 0;
    m_busOn = 0;
    m_started = 0;
    m_lost.clear();
    return 1;
}

// The loss text is added again so each refused transfer carries it; -1 like other refusals.
int CCanSocketCanChannel::RefuseLost()
{
    Append(m_lost);
    return -1;
}

// The flags argument is not used. Returns 0 when sent, -4 for an extended identifier, -5 for
// another socket error and -6 when the queue stayed full until the deadline.
int CCanSocketCanChannel::Write(uint32_t id, const uint8_t* data, uint8_t dlc, uint8_t, uint32_t waitMs)
{
    m_inTransfer = true;
    if (!m_lost.empty())
        return RefuseLost();
    if (const int refused = RefuseWrite(IsReady(), data, dlc); refused != 0)
        return refused;
    if (id > CAN_SFF_MASK) {
        Append(Format("SocketCAN %s: identifier 0x%X is no standard 11-bit identifier", m_interface.c_str(),
                      static_cast<unsigned>(id)));
        return -4;
    }
    can_frame frame{};
    frame.can_id = id;
    frame.len = dlc;
    std::memcpy(frame.data, data, dlc);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : kDefaultWriteWaitMs);
    for (;;) {
        // MSG_DONTWAIT keeps send from blocking so the deadline holds; MSG_NOSIGNAL turns a gone
        // peer into an error instead of a SIGPIPE.
        if (send(m_handle, &frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof frame)) {
            m_queueFull.clear();
            return 0;
        }
        const int error = errno;
        // ENOBUFS is a full device queue and EAGAIN a full socket buffer; both are waited out, any
        // other error ends the write.
        if (error != ENOBUFS && error != EAGAIN)
            return FailSocket(error, "write", -5);
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            m_queueFull = Format("SocketCAN %s: the transmit queue stays full - no node acknowledges the frames "
                                 "(module unpowered, wrong bit rate or missing termination?)",
                                 m_interface.c_str());
            Append(m_queueFull);
            return -6;
        }
        // A stand-in bus wakes the writer when its server reads; the kernel's device queue does not.
        pollfd room{m_handle, static_cast<short>(error == EAGAIN ? POLLOUT : 0), 0};
        // For ENOBUFS no event is asked for, so poll only sleeps at most 2 ms: with 10 ms left it
        // sleeps 2 and retries. For EAGAIN it waits for room up to the time left.
        poll(&room, 1, error == EAGAIN ? left : std::min(left, kQueueFullRetryMs));
    }
}

bool CCanSocketCanChannel::Accepts(uint32_t canId) const
{
    // A zero mask passes every frame.
    if (m_acceptanceMask == 0)
        return true;
    // With a mask only standard data frames pass, and only when their masked bits match: code
    // 0x100 and mask 0x700 pass 0x123 but not 0x223.
    return (canId & (CAN_EFF_FLAG | CAN_RTR_FLAG | CAN_ERR_FLAG)) == 0 &&
           (canId & m_acceptanceMask) == (m_acceptanceCode & m_acceptanceMask);
}

void CCanSocketCanChannel::TakeErrorFrame(uint32_t canId, const uint8_t* data)
{
    // Clearing comes before setting, so a frame reporting both a restart and new errors ends with
    // the errors set.
    if ((canId & CAN_ERR_RESTARTED) != 0)
        m_status &= ~(kSocketCanBusOff | kSocketCanErrorPassive);
    // Byte 1 of an error frame holds the controller's detail bits.
    if ((canId & CAN_ERR_CRTL) != 0 && (data[1] & CAN_ERR_CRTL_ACTIVE) != 0)
        m_status &= ~kSocketCanErrorPassive;
    if ((canId & (CAN_ERR_ACK | CAN_ERR_TX_TIMEOUT)) != 0)
        m_status |= kSocketCanNoAck;
    if ((canId & CAN_ERR_CRTL) != 0 && (data[1] & (CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE)) != 0)
        m_status |= kSocketCanErrorPassive;
    // The controller's own receive buffer overflowed: at least one frame is lost.
    if ((canId & CAN_ERR_CRTL) != 0 && (data[1] & CAN_ERR_CRTL_RX_OVERFLOW) != 0)
        TakeOverrunMark();
    if ((canId & CAN_ERR_BUSOFF) != 0)
        m_status |= kSocketCanBusOff;
    // The text is rebuilt after every error frame, so it always shows the current status.
    m_busError = BusStateText();
}

std::string CCanSocketCanChannel::BusStateText() const
{
    const char* name = m_interface.c_str();
    // Bus off outranks error-passive, which outranks a missing acknowledgement; with none set the
    // text is empty.
    if ((m_status & kSocketCanBusOff) != 0)
        return Format("SocketCAN %s: bus off - the controller stopped after too many errors (wrong bit rate, "
                      "wiring or termination?); restart it with: sudo ip link set %s type can restart",
                      name, name);
    if ((m_status & kSocketCanErrorPassive) != 0)
        return Format("SocketCAN %s: controller error-passive - frames keep failing on the bus (wrong bit "
                      "rate, wiring or termination?)",
                      name);
    if ((m_status & kSocketCanNoAck) != 0)
        return Format("SocketCAN %s: no acknowledgement - no other node receives the frames (module unpowered "
                      "or wrong bit rate?)",
                      name);
    return {};
}

// Returns Empty when nothing is queued, Lost on a read failure or end of file, Error for every
// error frame and Frame for an accepted data frame; frames of another size and data frames that
// fail the acceptance check are skipped and the loop reads again.
CCanSocketCanChannel::Received CCanSocketCanChannel::ReceiveOne(CanRxFrame* out)
{
    for (;;) {
        can_frame frame{};
        // The stand-in bus follows each frame with the kernel's drop count it cannot send as control data.
        uint32_t standInDrops = 0;
        iovec data[] = {{&frame, sizeof frame}, {&standInDrops, sizeof standInDrops}};
        // Room for both control messages the socket was asked for: the drop count and the time
        // stamp.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t)) + CMSG_SPACE(sizeof(timespec))];
        msghdr header{};
        header.msg_iov = data;
        header.msg_iovlen = std::size(data);
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t size = recvmsg(m_handle, &header, MSG_DONTWAIT);
        uint64_t stampNs = 0;
        const bool stamped = size > 0 && TakeControlData(header, &stampNs);
        if (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Received::Empty;
        if (size <= 0) {
            // End of file: the stand-in's server closed the bus.
            FailSocket(size == 0 ? ENODEV : errno, "read", -1);
            return Received::Lost;
        }
        // A record 4 bytes longer than a frame carries a drop count after the frame.
        if (size == static_cast<ssize_t>(sizeof frame + sizeof standInDrops))
            TakeKernelDrops(standInDrops);
        else if (size != static_cast<ssize_t>(sizeof frame))
            continue;
        const bool error = (frame.can_id & CAN_ERR_FLAG) != 0;
        if (error)
            TakeErrorFrame(frame.can_id, frame.data);
        else if (!Accepts(frame.can_id))
            continue;
        // Another node's frame: the bus acknowledges again.
        if (!error && (m_status & kSocketCanNoAck) != 0) {
            m_status &= ~kSocketCanNoAck;
            m_busError = BusStateText();
        }
        out->id = static_cast<int32_t>(IdentifierOf(frame.can_id));
        out->flags = FrameKind(frame.can_id);
        // The length is clamped to 8, so a larger value never makes a reader copy past the data.
        out->dlc = std::min<uint32_t>(frame.len, CAN_MAX_DLEN);
        // Without a kernel stamp the wall clock at reading is used.
        out->time = stamped ? stampNs : WallClockNanoseconds();
        std::memcpy(out->data, frame.data, sizeof out->data);
        return error ? Received::Error : Received::Frame;
    }
}

bool CCanSocketCanChannel::TakeControlData(msghdr& header, uint64_t* stampNs)
{
    bool stamped = false;
    for (cmsghdr* message = CMSG_FIRSTHDR(&header); message != nullptr; message = CMSG_NXTHDR(&header, message)) {
        if (message->cmsg_level != SOL_SOCKET)
            continue;
        // Only SOL_SOCKET messages are read; the drop count and the stamp may come in any order.
        if (message->cmsg_type == SO_RXQ_OVFL) {
            uint32_t drops = 0;
            std::memcpy(&drops, CMSG_DATA(message), sizeof drops);
            TakeKernelDrops(drops);
        } else if (message->cmsg_type == SO_TIMESTAMPNS) {
            timespec arrived{};
            std::memcpy(&arrived, CMSG_DATA(message), sizeof arrived);
            *stampNs = static_cast<uint64_t>(arrived.tv_sec) * 1000000000u + static_cast<uint64_t>(arrived.tv_nsec);
            stamped = true;
        }
    }
    return stamped;
}

void CCanSocketCanChannel::TakeKernelDrops(uint32_t drops)
{
    // The kernel's count only grows (and wraps at 32 bits).
    m_lostFrames += static_cast<uint32_t>(drops - m_kernelDrops);
    m_kernelDrops = drops;
}

// Returns 0 with the reply, -1 when lost, not ready or bus off, and -2 on time-out. Frames that
// are not the reply are read and discarded.
int CCanSocketCanChannel::ReadSpecific(uint32_t id, uint32_t timeoutMs, CanMessage* out)
{
    m_inTransfer = true;
    if (!m_lost.empty())
        return RefuseLost();
    if (!IsReady() || out == nullptr)
        return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        CanRxFrame frame;
        const Received received = ReceiveOne(&frame);
        if (received == Received::Lost)
            return -1;
        // Other error frames do not end the wait; only bus off does.
        if (received == Received::Error && (m_status & kSocketCanBusOff) != 0) {
            Append(m_busError);
            return -1;
        }
        if (received == Received::Frame && frame.IsStandardData() && static_cast<uint32_t>(frame.id) == id &&
            frame.dlc > 0 && frame.data[0] == kCommandReturnPacket) {
            out->id = id;
            out->dlc = frame.dlc;
            out->flags = frame.flags;
            // Nanoseconds become milliseconds, of which the low 32 bits are kept.
            out->time = static_cast<uint32_t>(frame.time / 1000000u);
            std::memcpy(out->data, frame.data, sizeof out->data);
            return 0;
        }
        // After a frame that was not the reply the queue is read again at once, without waiting.
        if (received != Received::Empty)
            continue;
        // With a time-out of 0 the queue is drained once and -2 follows when no reply was in it.
        const int left = MillisecondsLeft(deadline);
        if (left == 0) {
            Append(Format("SocketCAN %s: no reply with identifier %u within %u ms%s%s", m_interface.c_str(),
                          static_cast<unsigned>(id), static_cast<unsigned>(timeoutMs),
                          m_busError.empty() ? "" : " - ", m_busError.c_str()));
            return -2;
        }
        pollfd waiting{m_handle, POLLIN, 0};
        // The result is not checked; the loop reads again and checks the deadline.
        poll(&waiting, 1, left);
    }
}

int CCanSocketCanChannel::Read(CanRxFrame* out)
{
    // Live reading, so a loss found here is told as not during a transfer.
    m_inTransfer = false;
    if (!IsReady() || out == nullptr)
        return -1;
    switch (ReceiveOne(out)) {
    case Received::Frame:
    case Received::Error:
        // An error frame counts as read, since it is returned in out as well.
        return 0;
    case Received::Empty:
        return -2;
    case Received::Lost:
        break;
    }
    return -1;
}

int CCanSocketCanChannel::ReadStatus(uint32_t* statusFlags)
{
    if (!IsReady())
        return -1;
    // The status comes from error frames already read; the kernel is not asked.
    if (statusFlags != nullptr)
        *statusFlags = m_status;
    return 0;
}

int CCanSocketCanChannel::SetAcceptance(uint32_t code, uint32_t mask)
{
    // Both are cut to 11 bits and kept even without a socket, so Accepts checks them too.
    m_acceptanceCode = code & CAN_SFF_MASK;
    m_acceptanceMask = mask & CAN_SFF_MASK;
    if (m_handle < 0)
        return -1;
    // Without a mask every frame passes; with one standard data frames only, like the adapter's own check.
    const can_filter filter{m_acceptanceCode, m_acceptanceMask == 0 ? 0u : m_acceptanceMask | CAN_EFF_FLAG | CAN_RTR_FLAG};
    setsockopt(m_handle, SOL_CAN_RAW, CAN_RAW_FILTER, &filter, sizeof filter);
    // The filter holds for frames still to come; those queued before it, perhaps a full receive
    // buffer of measurement frames on which the next reply would be dropped, go now.
    if (IsReady())
        FlushReceive();
    return 0;
}

int CCanSocketCanChannel::ResetAcceptance()
{
    return SetAcceptance(0, 0);
}

int CCanSocketCanChannel::FlushReceive()
{
    if (!IsReady())
        return -1;
    CanRxFrame frame;
    Received received = Received::Frame;
    // Error frames read while draining still update the status.
    while (received == Received::Frame || received == Received::Error)
        received = ReceiveOne(&frame);
    // Returns 1 once the queue is empty, -1 if the interface was lost meanwhile.
    return received == Received::Empty ? 1 : -1;
}

std::string CCanSocketCanChannel::FaultCause() const
{
    // A loss outranks a bus error, which outranks a full queue; with none the text is empty.
    if (!m_lost.empty())
        return m_lost;
    return m_busError.empty() ? m_queueFull : m_busError;
}
