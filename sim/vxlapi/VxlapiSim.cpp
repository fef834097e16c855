// Stand-in for the Vector XL Driver Library on the simulated world: a channel table of its
// own whose channels reach the world's buses through ports, with the records and values the
// adapter declares. A port's notification is readable from the moment its next frame becomes
// visible, so a reader waiting on it wakes as soon as a reply is there.

#include "CanVectorXl.h"
#include "SimWorld.h"
#include "ZelSimVector.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <type_traits>

// C linkage and default visibility keep each entry point's plain name visible, so a loader that
// looks symbols up by name finds them.
#define XL_SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Status that each stub made by XL_SIM_NOT_IMPLEMENTED returns.
constexpr XLstatus kNotImplemented = 129;
// Reported as dllVersion by FillConfig when no configuration image is set.
constexpr uint32_t kDllVersion = 0x0B000000;
// Hardware type of the middle channel in the default table that Reset builds.
constexpr uint8_t kHwTypeVirtual = 1;
// Largest 11-bit identifier; xlCanTransmit refuses any message above it.
constexpr uint32_t kMaxStandardId = 0x7FF;

CSimWorld& World()
{
    return CSimWorld::Instance();
}

// One pollable descriptor over a flag set at once (an event counter) and a wake-up at a later
// moment (a timer); it tracks both, so a port that stays signalled costs no system call.
class CXlNotification {
public:
    // Creates the epoll set and registers both the event counter and the timer for readability, so
    // the set's own descriptor becomes readable when either is. Both members are nonblocking, so
    // the reads in ClearFlag never wait.
    CXlNotification()
        : m_set(epoll_create1(EPOLL_CLOEXEC)), m_flag(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
          m_timer(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        for (int member : {m_flag, m_timer}) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = member;
            epoll_ctl(m_set, EPOLL_CTL_ADD, member, &event);
        }
    }
    ~CXlNotification()
    {
        for (int descriptor : {m_set, m_flag, m_timer})
            close(descriptor);
    }
    CXlNotification(const CXlNotification&) = delete;
    CXlNotification& operator=(const CXlNotification&) = delete;

    // The epoll descriptor handed to the caller to wait on; it is readable while the counter holds
    // a count or the timer has expired.
    XLhandle Handle() const { return m_set; }

    // m_signalled caches whether the counter already holds a count, so repeated signals cost one
    // write; if the write fails it stays false and the next call tries again.
    void SignalNow()
    {
        if (m_signalled)
            return;
        const uint64_t one = 1;
        m_signalled = write(m_flag, &one, sizeof one) == sizeof one;
    }
    // Switches to a timed signal: the flag is emptied first so the set does not read as ready
    // before the due time. A due time already past still arms the timer for 1 ns, because a zero
    // value would disarm it instead.
    void SignalAt(SimClock::time_point due)
    {
        ClearFlag();
        const long long ns = std::max<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(due - SimClock::now()).count(), 1);
        SetTimer(ns);
    }
    // Leaves nothing pending: the counter is drained and an armed timer is disarmed, which also
    // drops an expiry not yet read.
    void Clear()
    {
        ClearFlag();
        if (m_timerArmed)
            SetTimer(0);
    }

private:
    // Reading an eventfd returns its whole count and resets it to zero; m_signalled stays true
    // only when that read fails.
    void ClearFlag()
    {
        if (!m_signalled)
            return;
        uint64_t count = 0;
        m_signalled = read(m_flag, &count, sizeof count) != sizeof count;
    }
    // Zero disarms the timer and forgets an expiry not yet read.
    void SetTimer(long long ns)
    {
        // it_interval stays zero, so the timer fires once. Example: 1500000000 ns splits into 1 s
        // and 500000000 ns.
        itimerspec timer{};
        timer.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        timer.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        timerfd_settime(m_timer, 0, &timer, nullptr);
        // Lets Clear skip the system call when no timer was armed; it stays true after an expiry
        // until the timer is set again.
        m_timerArmed = ns != 0;
    }

    int m_set;
    int m_flag;
    int m_timer;
    bool m_signalled = false;
    bool m_timerArmed = false;
};

// Library state shared by every entry point: the channel table, open ports by handle, the driver
// open count and the byte images set through the ZelSimVector interface. Entry points go through
// Find or FindWithAccess, which drop ports the world has already ended.
class CXlStandIn : public ZelSimVector {
public:
    struct Port {
        int channel = 0;
        // The mask given at open; calls that need access must pass exactly this mask.
        XLaccess access = 0;
        // True only for the port that took the channel at open; FindWithAccess refuses the others
        // with kInvalidAccess.
        bool initAccess = false;
        // The world's connection for this port; once the world no longer knows it, Find closes
        // this port.
        int worldPort = -1;
        std::unique_ptr<CXlNotification> notification;
        uint32_t bitrate = 0;
        uint32_t acceptanceCode = 0;
        uint32_t acceptanceMask = 0; // 0 accepts every identifier
        // World time subtracted from received timestamps; set at open, by xlResetClock and by
        // activation with the reset-clock flag.
        uint64_t clockOriginNs = 0;
    };

    // A function-local static, built on first use by the private constructor, which runs Reset to
    // fill the default channel table.
    static CXlStandIn& Instance()
    {
        static CXlStandIn standIn;
        return standIn;
    }

    // Closes every port through ClosePort, which also closes its world port, clears the images and
    // the driver count, then restores the default three-channel table. Port handles are not
    // restarted.
    void Reset() override
    {
        // Each ClosePort erases the first entry, so the loop ends once the map is empty.
        while (!m_ports.empty())
            ClosePort(m_ports.begin()->first);
        m_driverOpens = 0;
        m_configImage.clear();
        m_eventImages.clear();
        m_lastTransmitted.clear();
        m_channels = {
            {21, 0, 0, 0x0101, 40001, 0},
            {kHwTypeVirtual, 0, 0, 0, 0, -1},
            {21, 0, 1, 0x0101, 40001, 1},
        };
    }
    void SetChannels(const std::vector<ZelSimXlChannel>& channels) override { m_channels = channels; }
    std::vector<ZelSimXlChannel> Channels() const override { return m_channels; }
    uint32_t PortBitrate(int port) const override
    {
        const auto found = m_ports.find(port);
        return found != m_ports.end() ? found->second.bitrate : 0;
    }

    // Counts only ports whose world connection is still live; a port the world has ended stays in
    // the map until Find or Reset removes it.
    int OpenPortCount() const override
    {
        return static_cast<int>(std::count_if(m_ports.begin(), m_ports.end(),
                                              [](const auto& entry) { return World().IsPort(entry.second.worldPort); }));
    }
    int OpenDriverCount() const override { return m_driverOpens; }
    void SetDriverConfigImage(const std::vector<uint8_t>& bytes) override { m_configImage = bytes; }
    // Every port with a notification is rearmed, and Rearm signals at once while any image is
    // queued, so a waiting reader wakes to take it.
    void QueueEventImage(const std::vector<uint8_t>& bytes) override
    {
        m_eventImages.push_back(bytes);
        for (const auto& [handle, port] : m_ports)
            Rearm(port);
    }
    std::vector<uint8_t> LastTransmitted() const override { return m_lastTransmitted; }

    // Keeps the raw bytes of each event passed to xlCanTransmit before it is checked, so a
    // rejected event is recorded too.
    void KeepTransmitted(const XLevent& event)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&event);
        m_lastTransmitted.assign(bytes, bytes + sizeof event);
    }

    // Copies the next queued event image into the event; false when none is queued.
    bool TakeEventImage(XLevent& event)
    {
        if (m_eventImages.empty())
            return false;
        const std::vector<uint8_t>& image = m_eventImages.front();
        std::memset(&event, 0, sizeof event);
        // A short image leaves the rest of the event zero; a longer one is cut to the size of
        // XLevent.
        std::memcpy(&event, image.data(), std::min(image.size(), sizeof event));
        m_eventImages.pop_front();
        return true;
    }

    void OpenDriver() { ++m_driverOpens; }
    void CloseDriver() { m_driverOpens = std::max(m_driverOpens - 1, 0); }

    // A configuration image, when set, replaces the whole answer: it is copied over a zeroed
    // struct, cut or zero-padded to its size. Otherwise channelCount reports every channel while
    // only the first kMaxChannels entries are filled.
    void FillConfig(XLdriverConfig& config) const
    {
        std::memset(&config, 0, sizeof config);
        if (!m_configImage.empty()) {
            std::memcpy(&config, m_configImage.data(), std::min(m_configImage.size(), sizeof config));
            return;
        }
        config.dllVersion = kDllVersion;
        config.channelCount = static_cast<uint32_t>(m_channels.size());
        const std::size_t filled = std::min<std::size_t>(m_channels.size(), XLdriverConfig::kMaxChannels);
        for (std::size_t i = 0; i < filled; ++i) {
            const ZelSimXlChannel& channel = m_channels[i];
            XLchannelConfig& entry = config.channel[i];
            // Names count from 1 while channelIndex counts from 0: entry 0 is named Channel 1.
            std::snprintf(entry.name, sizeof entry.name, "Channel %zu", i + 1);
            entry.hwType = channel.hwType;
            entry.hwIndex = channel.hwIndex;
            entry.hwChannel = channel.hwChannel;
            entry.transceiverType = channel.transceiverType;
            entry.serialNumber = channel.serialNumber;
            entry.channelIndex = static_cast<uint8_t>(i);
            // Bit i of the access mask; MaskOf gives 0 for indices 64 and above.
            entry.channelMask = MaskOf(static_cast<int>(i));
        }
    }

    // The first channel whose type, index and hardware channel all match; 0 when none does, which
    // OpenPort then refuses.
    XLaccess ChannelMask(int hwType, int hwIndex, int hwChannel) const
    {
        for (std::size_t i = 0; i < m_channels.size(); ++i) {
            const ZelSimXlChannel& channel = m_channels[i];
            if (channel.hwType == hwType && channel.hwIndex == hwIndex && channel.hwChannel == hwChannel)
                return MaskOf(static_cast<int>(i));
        }
        return 0;
    }

    // The one channel of a mask; -1 unless the mask names exactly one known channel.
    int ChannelOfMask(XLaccess mask) const
    {
        // mask & (mask - 1) clears the lowest set bit, so it is nonzero when more than one bit is
        // set: 0b0100 gives index 2, 0b0110 gives -1.
        if (mask == 0 || (mask & (mask - 1)) != 0)
            return -1;
        const int index = __builtin_ctzll(mask);
        return index < static_cast<int>(m_channels.size()) ? index : -1;
    }

    // Opens a world port on the channel's bus with the receive queue size, then records a port
    // under a new handle. A port that cannot get init access is still opened and its handle
    // returned alongside kInvalidAccess, so the caller must still close it.
    XLstatus OpenPort(XLportHandle* handle, XLaccess access, XLaccess* permission, unsigned rxQueueSize)
    {
        *handle = VectorXl::kNoPort;
        const int channel = ChannelOfMask(access);
        if (channel < 0)
            return VectorXl::kWrongParameter;
        // A negative world port fails the open before any handle is taken.
        const int worldPort = World().OpenPort(m_channels[static_cast<std::size_t>(channel)].bus);
        if (worldPort < 0)
            return VectorXl::kWrongParameter;
        World().SetPortQueueSize(worldPort, rxQueueSize);
        // Checked before the new entry is added, so the new port does not count itself.
        const bool taken = ChannelHeld(channel);
        // Handles start at 1 and only grow, so a closed handle is not given out again.
        const XLportHandle id = m_nextPort++;
        Port& port = m_ports[id];
        port.channel = channel;
        port.access = access;
        port.worldPort = worldPort;
        // Init access needs the caller to ask for it through a permission mask overlapping the
        // access mask; a null permission opens a port without it.
        port.initAccess = !taken && permission != nullptr && (*permission & access) != 0;
        port.clockOriginNs = World().Nanoseconds();
        if (permission != nullptr)
            *permission = port.initAccess ? access : 0;
        *handle = id;
        // Another port holds the channel: this one is open but may not use it.
        return taken ? VectorXl::kInvalidAccess : VectorXl::kSuccess;
    }

    // Erasing the entry also destroys its notification, which closes its descriptors.
    XLstatus ClosePort(XLportHandle handle)
    {
        const auto found = m_ports.find(handle);
        if (found == m_ports.end())
            return VectorXl::kInvalidPort;
        World().ClosePort(found->second.worldPort);
        m_ports.erase(found);
        return VectorXl::kSuccess;
    }

    // The port while the world still has its connection; a world reset ends every port.
    Port* Find(XLportHandle handle)
    {
        const auto found = m_ports.find(handle);
        if (found == m_ports.end())
            return nullptr;
        // Closing here frees the entry, so later calls with this handle return kInvalidPort.
        if (!World().IsPort(found->second.worldPort)) {
            ClosePort(handle);
            return nullptr;
        }
        return &found->second;
    }

    // A port that may drive the channels of the mask.
    Port* FindWithAccess(XLportHandle handle, XLaccess access, XLstatus* status)
    {
        // Checks in order: a live port, the exact access mask it was opened with, then init
        // access. Example: a port opened with 0b01 and called with 0b11 gets kWrongParameter.
        Port* port = Find(handle);
        *status = VectorXl::kSuccess;
        if (port == nullptr)
            *status = VectorXl::kInvalidPort;
        else if (access != port->access)
            *status = VectorXl::kWrongParameter;
        else if (!port->initAccess)
            *status = VectorXl::kInvalidAccess;
        return *status == VectorXl::kSuccess ? port : nullptr;
    }

    XLhandle Notification(Port& port)
    {
        // Created on first request and kept until the port closes, so each call returns the same
        // descriptor, rearmed to the current queue state.
        if (port.notification == nullptr)
            port.notification = std::make_unique<CXlNotification>();
        Rearm(port);
        return port.notification->Handle();
    }

    // Readable from when the next queued frame becomes visible; idle while none is queued.
    void Rearm(const Port& port) const
    {
        if (port.notification == nullptr)
            return;
        SimClock::time_point due;
        // Queued event images come first, as xlReceive returns them before frames. Otherwise the
        // notification follows the world's next due time for this port: none clears it, a past
        // time signals now, a later one arms the timer.
        if (!m_eventImages.empty())
            port.notification->SignalNow();
        else if (!World().NextDue(port.worldPort, &due))
            port.notification->Clear();
        else if (due <= SimClock::now())
            port.notification->SignalNow();
        else
            port.notification->SignalAt(due);
    }

    // Rearms every port whose world connection is on the bus, since a frame just transmitted may
    // become due on any of them.
    void RearmBus(int bus)
    {
        for (auto& [handle, port] : m_ports) {
            if (World().PortChannel(port.worldPort) == bus)
                Rearm(port);
        }
    }

    static bool Accepts(const Port& port, uint32_t id)
    {
        // Mask bits that are set must match the code; cleared bits are free. With code 0x100 and
        // mask 0x700, identifiers 0x100 to 0x1FF pass; mask 0 passes all.
        return (id & port.acceptanceMask) == (port.acceptanceCode & port.acceptanceMask);
    }

private:
    CXlStandIn() { Reset(); }

    static XLaccess MaskOf(int index) { return index < 64 ? XLaccess{1} << index : 0; }

    // Ports the world has ended no longer hold the channel, so a new port can take it.
    bool ChannelHeld(int channel)
    {
        for (auto& [handle, port] : m_ports) {
            if (port.channel == channel && port.initAccess && World().IsPort(port.worldPort))
                return true;
        }
        return false;
    }

    // A channel's position in this table is its index and the bit of its access mask.
    std::vector<ZelSimXlChannel> m_channels;
    std::vector<uint8_t> m_configImage;
    // Events that xlReceive returns ahead of any bus frame, oldest first.
    std::deque<std::vector<uint8_t>> m_eventImages;
    std::vector<uint8_t> m_lastTransmitted;
    std::map<XLportHandle, Port> m_ports;
    XLportHandle m_nextPort = 1;
    // Never below zero: closes beyond the opens are ignored.
    int m_driverOpens = 0;
};

CXlStandIn& StandIn()
{
    return CXlStandIn::Instance();
}

// Both acceptance calls: the filter of a port for standard identifiers.
XLstatus SetPortAcceptance(XLportHandle handle, XLaccess access, uint32_t code, uint32_t mask, unsigned idRange)
{
    XLstatus status;
    CXlStandIn::Port* port = StandIn().FindWithAccess(handle, access, &status);
    if (port == nullptr)
        return status;
    // Only standard identifiers are filtered; any other range is refused without changing the
    // filter. Reset passes code 0 and mask 0, which accepts every identifier.
    if (idRange != VectorXl::kStandardIdentifiers)
        return VectorXl::kWrongParameter;
    port->acceptanceCode = code;
    port->acceptanceMask = mask;
    return VectorXl::kSuccess;
}

} // namespace

XL_SIM_EXPORT ZelSimWorld* zelsim_world()
{
    return &World();
}

XL_SIM_EXPORT ZelSimVector* zelsim_vector()
{
    return &StandIn();
}

// The entry points the adapter calls.

XL_SIM_EXPORT XLstatus xlOpenDriver()
{
    // Only counts opens; ports open and work whether or not the driver has been opened.
    StandIn().OpenDriver();
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLstatus xlCloseDriver()
{
    StandIn().CloseDriver();
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLstatus xlGetDriverConfig(XLdriverConfig* config)
{
    if (config == nullptr)
        return VectorXl::kWrongParameter;
    StandIn().FillConfig(*config);
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLaccess xlGetChannelMask(int hwType, int hwIndex, int hwChannel)
{
    return StandIn().ChannelMask(hwType, hwIndex, hwChannel);
}

XL_SIM_EXPORT XLstatus xlOpenPort(XLportHandle* port, const char* userName, XLaccess accessMask,
                                  XLaccess* permissionMask, unsigned rxQueueSize, unsigned interfaceVersion,
                                  unsigned busType)
{
    // Only the one interface version and the CAN bus type are accepted; a missing name or a zero
    // queue size is refused before any port is opened.
    if (port == nullptr || userName == nullptr || rxQueueSize == 0 || interfaceVersion != VectorXl::kInterfaceVersion ||
        busType != VectorXl::kBusTypeCan)
        return VectorXl::kWrongParameter;
    return StandIn().OpenPort(port, accessMask, permissionMask, rxQueueSize);
}

XL_SIM_EXPORT XLstatus xlClosePort(XLportHandle port)
{
    return StandIn().ClosePort(port);
}

XL_SIM_EXPORT XLstatus xlCanSetChannelBitrate(XLportHandle handle, XLaccess access, uint32_t bitsPerSecond)
{
    XLstatus status;
    CXlStandIn::Port* port = StandIn().FindWithAccess(handle, access, &status);
    // The rate is only recorded, for PortBitrate to report.
    if (port != nullptr)
        port->bitrate = bitsPerSecond;
    return status;
}

XL_SIM_EXPORT XLstatus xlResetClock(XLportHandle handle)
{
    CXlStandIn::Port* port = StandIn().Find(handle);
    if (port == nullptr)
        return VectorXl::kInvalidPort;
    port->clockOriginNs = World().Nanoseconds();
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLstatus xlSetNotification(XLportHandle handle, XLhandle* notification, int queueLevel)
{
    CXlStandIn::Port* port = StandIn().Find(handle);
    if (port == nullptr)
        return VectorXl::kInvalidPort;
    // Only queue level 1 is accepted: the notification reads as ready as soon as one event is
    // waiting.
    if (notification == nullptr || queueLevel != 1)
        return VectorXl::kWrongParameter;
    *notification = StandIn().Notification(*port);
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLstatus xlCanResetAcceptance(XLportHandle handle, XLaccess access, unsigned idRange)
{
    return SetPortAcceptance(handle, access, 0, 0, idRange);
}

XL_SIM_EXPORT XLstatus xlCanSetChannelAcceptance(XLportHandle handle, XLaccess access, uint32_t code,
                                                 uint32_t mask, unsigned idRange)
{
    return SetPortAcceptance(handle, access, code, mask, idRange);
}

XL_SIM_EXPORT XLstatus xlCanFlushTransmitQueue(XLportHandle handle, XLaccess access)
{
    // Frames go out at once: nothing ever waits for transmission.
    XLstatus status;
    // Checks handle and access only, returning the status FindWithAccess sets.
    StandIn().FindWithAccess(handle, access, &status);
    return status;
}

XL_SIM_EXPORT XLstatus xlFlushReceiveQueue(XLportHandle handle)
{
    CXlStandIn::Port* port = StandIn().Find(handle);
    if (port == nullptr)
        return VectorXl::kInvalidPort;
    // Rearmed after the flush so a reader does not wake for frames already discarded.
    World().Flush(port->worldPort);
    StandIn().Rearm(*port);
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLstatus xlActivateChannel(XLportHandle handle, XLaccess access, unsigned busType, unsigned flags)
{
    XLstatus status;
    CXlStandIn::Port* port = StandIn().FindWithAccess(handle, access, &status);
    if (port == nullptr)
        return status;
    if (busType != VectorXl::kBusTypeCan)
        return VectorXl::kWrongParameter;
    if ((flags & VectorXl::kActivateResetClock) != 0)
        port->clockOriginNs = World().Nanoseconds();
    // Activation is what lets xlCanTransmit send; a port never activated gets kInvalidAccess on
    // transmit.
    World().SetPortActive(port->worldPort, true);
    return VectorXl::kSuccess;
}

XL_SIM_EXPORT XLstatus xlDeactivateChannel(XLportHandle handle, XLaccess access)
{
    XLstatus status;
    CXlStandIn::Port* port = StandIn().FindWithAccess(handle, access, &status);
    if (port != nullptr)
        World().SetPortActive(port->worldPort, false);
    return status;
}

XL_SIM_EXPORT XLstatus xlCanTransmit(XLportHandle handle, XLaccess access, unsigned* messageCount, void* messages)
{
    XLstatus status;
    CXlStandIn::Port* port = StandIn().FindWithAccess(handle, access, &status);
    if (port == nullptr)
        return status;
    if (messageCount == nullptr || messages == nullptr)
        return VectorXl::kWrongParameter;
    if (!World().IsPortActive(port->worldPort))
        return VectorXl::kInvalidAccess;
    const XLevent* events = static_cast<const XLevent*>(messages);
    const int bus = World().PortChannel(port->worldPort);
    // Nothing acknowledges a controller that is bus off: its transmit queue stays full.
    if (World().IsBusOff(bus))
        return VectorXl::kQueueIsFull;
    // Sends events in order until one is invalid; messageCount becomes the number sent. With three
    // events and the second bad, it is 1 and the status kWrongParameter.
    unsigned sent = 0;
    for (; sent < *messageCount; ++sent) {
        const XLevent& event = events[sent];
        const XLcanMsg& message = event.tagData.msg;
        StandIn().KeepTransmitted(event);
        // Only transmit tags with at most 8 data bytes and an 11-bit identifier go out; the check
        // follows KeepTransmitted, so a refused event is still recorded.
        if (event.tag != VectorXl::kTagTransmitMessage || message.dlc > 8 || message.id > kMaxStandardId) {
            status = VectorXl::kWrongParameter;
            break;
        }
        ZelSimFrame frame;
        frame.id = message.id;
        frame.dlc = static_cast<uint8_t>(message.dlc);
        // Copies only dlc bytes of the message data.
        std::memcpy(frame.data, message.data, frame.dlc);
        World().Transmit(port->worldPort, frame);
    }
    *messageCount = sent;
    // Rearms every port on the bus, so readers on other ports wake for the frames just sent.
    StandIn().RearmBus(bus);
    return status;
}

XL_SIM_EXPORT XLstatus xlReceive(XLportHandle handle, unsigned* eventCount, XLevent* events)
{
    // Returns at most one event per call, whatever the buffer size: a queued image first, else the
    // next frame passing the acceptance filter. Frames the filter refuses are taken from the queue
    // and lost.
    CXlStandIn::Port* port = StandIn().Find(handle);
    if (port == nullptr)
        return VectorXl::kInvalidPort;
    if (eventCount == nullptr || events == nullptr || *eventCount == 0)
        return VectorXl::kWrongParameter;
    if (StandIn().TakeEventImage(events[0])) {
        *eventCount = 1;
        return VectorXl::kSuccess;
    }
    SimReceived received;
    while (World().Receive(port->worldPort, &received)) {
        if (!CXlStandIn::Accepts(*port, received.frame.id))
            continue;
        XLevent& event = events[0];
        std::memset(&event, 0, sizeof event);
        event.tag = VectorXl::kTagReceiveMessage;
        event.chanIndex = static_cast<uint8_t>(port->channel);
        event.portHandle = static_cast<uint16_t>(handle);
        // Nanoseconds since the port's clock was reset.
        event.timeStamp = received.timeNs - std::min(received.timeNs, port->clockOriginNs);
        XLcanMsg& message = event.tagData.msg;
        message.id = received.frame.id;
        message.dlc = received.frame.dlc;
        message.flags = received.afterOverrun ? VectorXl::kMessageOverrun : 0;
        std::memcpy(message.data, received.frame.data, sizeof message.data);
        *eventCount = 1;
        return VectorXl::kSuccess;
    }
    *eventCount = 0;
    // Rearmed only on an empty queue, so after a successful read the notification keeps its state
    // until a call finds nothing left.
    StandIn().Rearm(*port);
    return VectorXl::kQueueIsEmpty;
}

// Both sides must agree on every signature the adapter calls.
static_assert(std::is_same_v<decltype(&xlOpenDriver), XlOpenDriverFn>);
static_assert(std::is_same_v<decltype(&xlCloseDriver), XlCloseDriverFn>);
static_assert(std::is_same_v<decltype(&xlGetDriverConfig), XlGetDriverConfigFn>);
static_assert(std::is_same_v<decltype(&xlGetChannelMask), XlGetChannelMaskFn>);
static_assert(std::is_same_v<decltype(&xlOpenPort), XlOpenPortFn>);
static_assert(std::is_same_v<decltype(&xlCanSetChannelBitrate), XlCanSetChannelBitrateFn>);
static_assert(std::is_same_v<decltype(&xlResetClock), XlResetClockFn>);
static_assert(std::is_same_v<decltype(&xlSetNotification), XlSetNotificationFn>);
static_assert(std::is_same_v<decltype(&xlCanResetAcceptance), XlCanResetAcceptanceFn>);
static_assert(std::is_same_v<decltype(&xlCanSetChannelAcceptance), XlCanSetChannelAcceptanceFn>);
static_assert(std::is_same_v<decltype(&xlCanFlushTransmitQueue), XlCanFlushTransmitQueueFn>);
static_assert(std::is_same_v<decltype(&xlFlushReceiveQueue), XlFlushReceiveQueueFn>);
static_assert(std::is_same_v<decltype(&xlActivateChannel), XlActivateChannelFn>);
static_assert(std::is_same_v<decltype(&xlDeactivateChannel), XlDeactivateChannelFn>);
static_assert(std::is_same_v<decltype(&xlClosePort), XlClosePortFn>);
static_assert(std::is_same_v<decltype(&xlCanTransmit), XlCanTransmitFn>);
static_assert(std::is_same_v<decltype(&xlReceive), XlReceiveFn>);

// The library's other published entry points: present, never called by the adapter.
#define XL_SIM_NOT_IMPLEMENTED(name)                                                                                  \
    XL_SIM_EXPORT XLstatus name()                                                                                     \
    {                                                                                                                 \
        return kNotImplemented;                                                                                       \
    }

// Each expands to an exported function taking no arguments that returns kNotImplemented.
XL_SIM_NOT_IMPLEMENTED(xlGetApplConfig)
XL_SIM_NOT_IMPLEMENTED(xlSetApplConfig)
XL_SIM_NOT_IMPLEMENTED(xlGetChannelIndex)
XL_SIM_NOT_IMPLEMENTED(xlSetTimerRate)
XL_SIM_NOT_IMPLEMENTED(xlGetReceiveQueueLevel)
XL_SIM_NOT_IMPLEMENTED(xlGetEventString)
XL_SIM_NOT_IMPLEMENTED(xlGetErrorString)
XL_SIM_NOT_IMPLEMENTED(xlGenerateSyncPulse)
XL_SIM_NOT_IMPLEMENTED(xlGetSyncTime)
XL_SIM_NOT_IMPLEMENTED(xlPopupHwConfig)
XL_SIM_NOT_IMPLEMENTED(xlSetTimerBasedNotify)
XL_SIM_NOT_IMPLEMENTED(xlSetTimerRateAndChannel)
XL_SIM_NOT_IMPLEMENTED(xlCanSetChannelOutput)
XL_SIM_NOT_IMPLEMENTED(xlCanSetChannelMode)
XL_SIM_NOT_IMPLEMENTED(xlCanSetReceiveMode)
XL_SIM_NOT_IMPLEMENTED(xlCanSetChannelTransceiver)
XL_SIM_NOT_IMPLEMENTED(xlCanSetChannelParams)
XL_SIM_NOT_IMPLEMENTED(xlCanSetChannelParamsC200)
XL_SIM_NOT_IMPLEMENTED(xlCanAddAcceptanceRange)
XL_SIM_NOT_IMPLEMENTED(xlCanRemoveAcceptanceRange)
XL_SIM_NOT_IMPLEMENTED(xlCanRequestChipState)
XL_SIM_NOT_IMPLEMENTED(xlLinSetChannelParams)
XL_SIM_NOT_IMPLEMENTED(xlLinSetDLC)
XL_SIM_NOT_IMPLEMENTED(xlLinSetSlave)
XL_SIM_NOT_IMPLEMENTED(xlLinSendRequest)
XL_SIM_NOT_IMPLEMENTED(xlLinSetSleepMode)
XL_SIM_NOT_IMPLEMENTED(xlLinWakeUp)
XL_SIM_NOT_IMPLEMENTED(xlLinSetChecksum)
XL_SIM_NOT_IMPLEMENTED(xlLinSwitchSlave)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetPWMOutput)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetDigitalOutput)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetAnalogOutput)
XL_SIM_NOT_IMPLEMENTED(xlDAIORequestMeasurement)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetDigitalParameters)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetAnalogParameters)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetAnalogTrigger)
XL_SIM_NOT_IMPLEMENTED(xlDAIOSetMeasurementFrequency)
XL_SIM_NOT_IMPLEMENTED(xlMostReceive)
XL_SIM_NOT_IMPLEMENTED(xlMostCtrlTransmit)
XL_SIM_NOT_IMPLEMENTED(xlMostSwitchEventSources)
XL_SIM_NOT_IMPLEMENTED(xlMostSetAllBypass)
XL_SIM_NOT_IMPLEMENTED(xlMostGetAllBypass)
XL_SIM_NOT_IMPLEMENTED(xlMostSetTimingMode)
XL_SIM_NOT_IMPLEMENTED(xlMostGetTimingMode)
XL_SIM_NOT_IMPLEMENTED(xlMostSetFrequency)
XL_SIM_NOT_IMPLEMENTED(xlMostGetFrequency)
XL_SIM_NOT_IMPLEMENTED(xlMostWriteRegister)
XL_SIM_NOT_IMPLEMENTED(xlMostReadRegister)
XL_SIM_NOT_IMPLEMENTED(xlMostWriteRegisterBit)
XL_SIM_NOT_IMPLEMENTED(xlMostSyncGetAllocTable)
XL_SIM_NOT_IMPLEMENTED(xlMostCtrlSyncAudio)
XL_SIM_NOT_IMPLEMENTED(xlMostCtrlSyncAudioEx)
XL_SIM_NOT_IMPLEMENTED(xlMostSyncVolume)
XL_SIM_NOT_IMPLEMENTED(xlMostSyncMute)
XL_SIM_NOT_IMPLEMENTED(xlMostSyncGetVolumeStatus)
XL_SIM_NOT_IMPLEMENTED(xlMostSyncGetMuteStatus)
XL_SIM_NOT_IMPLEMENTED(xlMostGetRxLight)
XL_SIM_NOT_IMPLEMENTED(xlMostSetTxLight)
XL_SIM_NOT_IMPLEMENTED(xlMostGetTxLight)
XL_SIM_NOT_IMPLEMENTED(xlMostSetLightPower)
XL_SIM_NOT_IMPLEMENTED(xlMostGetLockStatus)
XL_SIM_NOT_IMPLEMENTED(xlMostGenerateLightError)
XL_SIM_NOT_IMPLEMENTED(xlMostGenerateLockError)
XL_SIM_NOT_IMPLEMENTED(xlMostCtrlRxBuffer)
XL_SIM_NOT_IMPLEMENTED(xlMostTwinklePowerLed)
XL_SIM_NOT_IMPLEMENTED(xlMostAsyncTransmit)
XL_SIM_NOT_IMPLEMENTED(xlMostCtrlConfigureBusload)
XL_SIM_NOT_IMPLEMENTED(xlMostCtrlGenerateBusload)
XL_SIM_NOT_IMPLEMENTED(xlMostAsyncConfigureBusload)
XL_SIM_NOT_IMPLEMENTED(xlMostAsyncGenerateBusload)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamOpen)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamClose)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamStart)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamStop)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamBufferAllocate)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamBufferDeallocateAll)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamBufferSetNext)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamGetInfo)
XL_SIM_NOT_IMPLEMENTED(xlMostStreamBufferClearAll)
XL_SIM_NOT_IMPLEMENTED(xlFrSetConfiguration)
XL_SIM_NOT_IMPLEMENTED(xlFrGetChannelConfiguration)
XL_SIM_NOT_IMPLEMENTED(xlFrSetMode)
XL_SIM_NOT_IMPLEMENTED(xlFrInitStartupAndSync)
XL_SIM_NOT_IMPLEMENTED(xlFrSetupSymbolWindow)
XL_SIM_NOT_IMPLEMENTED(xlFrReceive)
XL_SIM_NOT_IMPLEMENTED(xlFrTransmit)
XL_SIM_NOT_IMPLEMENTED(xlFrSetTransceiverMode)
XL_SIM_NOT_IMPLEMENTED(xlFrSendSymbolWindow)
#ifndef ZELSIM_XL_WITHOUT_FR_ACTIVATE_SPY
XL_SIM_NOT_IMPLEMENTED(xlFrActivateSpy)
#endif
