/*
 * Keeps the one simulated CAN world of the process: per-channel transceiver types, the modules on
 * each channel, open ports with their receive queues, bus-off channels and a bounded frame log.
 * Frames enter through Transmit (a port's tool frame, which also draws module replies) or Inject.
 * Deliver copies each frame into the queue of every other active port on the channel, together
 * with the time it falls due. Readers use Receive, ReceiveId, WaitFor or NextDue; Receive and
 * WaitFor first Pump the channel's modules for their timed frames, and reads take only entries
 * whose due time has passed. Module content comes from the state file and goes back to it through
 * the callback each module gets.
 */
#include "SimWorld.h"

#include <algorithm>
#include <thread>

namespace {

// Reset starts with this many channels; channels added later by SetChannelCount get
// kDefaultTransceiver.
constexpr int kDefaultChannels = 2;
// Any transceiver type other than 0 makes a channel usable.
constexpr uint32_t kDefaultTransceiver = 2;

} // namespace

// A function-local static, so the world is built, and Reset runs, on the first call from any
// library in the process.
CSimWorld& CSimWorld::Instance()
{
    static CSimWorld world;
    return world;
}

// m_start is the zero point of every time stamp and Reset does not move it, so stamps keep rising
// across resets.
CSimWorld::CSimWorld() : m_start(SimClock::now()), m_state(CSimStateFile::DefaultPath())
{
    Reset();
}

void CSimWorld::Reset()
{
    // The state file object is rebuilt from DefaultPath at each reset rather than kept from
    // construction.
    m_state = CSimStateFile(CSimStateFile::DefaultPath());
    // Clearing the map closes every port, but m_nextPort is kept, so ids handed out before the
    // reset stay invalid.
    m_ports.clear();
    m_busOff.clear();
    m_log.clear();
    m_modules.clear();
    m_transceivers.assign(kDefaultChannels, kDefaultTransceiver);

    // Demo content starts from the defaults; LoadDemoContent's result is not checked, and whatever
    // it leaves in demo and frequencyHz is used.
    SimPersisted demo = DefaultModuleContent();
    uint32_t frequencyHz = ZelSimModuleSetup{}.frequencyHz;
    LoadDemoContent(&demo, &frequencyHz);
    ZelSimModuleSetup setup;
    setup.frequencyHz = frequencyHz;
    // The demo module sits on channel 0 at the default station; an intact record in the state file
    // wins over the demo content.
    m_modules.push_back(std::make_unique<CSimModule>(
        0, setup, ContentFor(0, setup.station, demo), [this](const CSimModule& module) { StoreModule(module); }));
}

void CSimWorld::PowerCycle()
{
    // A module without an intact record restarts from its own current persisted content, which is
    // the fallback passed to ContentFor.
    for (auto& module : m_modules)
        module->Restart(ContentFor(module->Channel(), module->Setup().station, module->Persisted()));
    // Queued frames are discarded, but ports stay open and keep their active state and onBusSince.
    for (auto& [id, port] : m_ports)
        port.queue.clear();
}

SimPersisted CSimWorld::ContentFor(int channel, uint16_t station, const SimPersisted& fallback) const
{
    SimPersisted content;
    // content is used only when Load reports an intact record; otherwise the caller's fallback is
    // returned.
    return m_state.Load(channel, station, &content) ? content : fallback;
}

void CSimWorld::StoreModule(const CSimModule& module)
{
    // Handed to each module as its store callback; the result of Save is dropped here.
    m_state.Save(module.Channel(), module.Setup().station, module.Persisted());
}

void CSimWorld::SetChannelCount(int count)
{
    // Clamped to 0..kMaxChannels: 200 gives 128 channels, -3 gives none. Added channels get
    // kDefaultTransceiver; modules and ports on removed channels stay in their lists.
    m_transceivers.resize(static_cast<std::size_t>(std::clamp(count, 0, kMaxChannels)), kDefaultTransceiver);
}

uint32_t CSimWorld::TransceiverType(int channel) const
{
    // Channels out of range report type 0, the value that marks a channel as unusable.
    if (channel < 0 || channel >= ChannelCount())
        return 0;
    return m_transceivers[static_cast<std::size_t>(channel)];
}

void CSimWorld::SetTransceiverType(int channel, uint32_t type)
{
    if (channel >= 0 && channel < ChannelCount())
        m_transceivers[static_cast<std::size_t>(channel)] = type;
}

ZelSimModule* CSimWorld::AddModule(int channel, const ZelSimModuleSetup& setup)
{
    if (channel < 0 || channel >= ChannelCount())
        return nullptr;
    // The default content carries the setup's serial number; a stored record for the same channel
    // and station replaces it.
    const SimPersisted content = ContentFor(channel, setup.station, DefaultModuleContent(setup.serialNumber));
    // No check for duplicates: a second module at the same channel and station is added, and
    // FindModule returns the first one.
    m_modules.push_back(std::make_unique<CSimModule>(channel, setup, content,
                                                     [this](const CSimModule& module) { StoreModule(module); }));
    return m_modules.back().get();
}

ZelSimModule* CSimWorld::FindModule(int channel, uint16_t station)
{
    for (auto& module : m_modules) {
        if (module->Channel() == channel && module->Setup().station == station)
            return module.get();
    }
    return nullptr;
}

bool CSimWorld::Inject(int channel, const ZelSimFrame& frame)
{
    if (channel < 0 || channel >= ChannelCount())
        return false;
    // Injected frames reach every active port on the channel at once but no module, since only
    // Transmit hands frames to modules.
    Log(channel, ZelSimOrigin::Injected, frame);
    Deliver(channel, -1, frame, SimClock::now());
    return true;
}

std::vector<ZelSimLogEntry> CSimWorld::FrameLog() const
{
    // A copy, so the caller can keep it while the world goes on logging.
    return {m_log.begin(), m_log.end()};
}

void CSimWorld::Log(int channel, ZelSimOrigin origin, const ZelSimFrame& frame)
{
    // Bounded: at kMaxLog entries the oldest is dropped before the new one goes in.
    if (m_log.size() >= kMaxLog)
        m_log.pop_front();
    m_log.push_back({channel, origin, frame});
}

uint32_t CSimWorld::Milliseconds() const
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(SimClock::now() - m_start).count());
}

uint64_t CSimWorld::Nanoseconds() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SimClock::now() - m_start).count());
}

int CSimWorld::OpenPort(int channel)
{
    if (channel < 0 || channel >= ChannelCount())
        return -1;
    // Ids only grow, also across Reset; the new port starts inactive with a queue limit of
    // kMaxQueue frames.
    const int id = m_nextPort++;
    m_ports[id].channel = channel;
    return id;
}

bool CSimWorld::ClosePort(int port)
{
    return m_ports.erase(port) != 0;
}

CSimWorld::Port* CSimWorld::FindPort(int port)
{
    const auto found = m_ports.find(port);
    return found != m_ports.end() ? &found->second : nullptr;
}

int CSimWorld::PortChannel(int port) const
{
    const auto found = m_ports.find(port);
    return found != m_ports.end() ? found->second.channel : -1;
}

bool CSimWorld::SetPortActive(int port, bool active)
{
    Port* found = FindPort(port);
    if (found == nullptr)
        return false;
    // onBusSince moves only on a switch from inactive to active, so Deliver never queues frames
    // due before that for this port.
    if (active && !found->active)
        found->onBusSince = SimClock::now();
    found->active = active;
    return true;
}

bool CSimWorld::IsPortActive(int port) const
{
    const auto found = m_ports.find(port);
    return found != m_ports.end() && found->second.active;
}

bool CSimWorld::SetPortQueueSize(int port, std::size_t frames)
{
    Port* found = FindPort(port);
    // Zero is refused. A smaller limit keeps frames already queued; new frames are lost until the
    // queue drains below it.
    if (found == nullptr || frames == 0)
        return false;
    found->queueSize = frames;
    return true;
}

uint64_t CSimWorld::PortOverruns(int port) const
{
    const auto found = m_ports.find(port);
    // Unknown ports report 0.
    return found != m_ports.end() ? found->second.overruns : 0;
}

void CSimWorld::Deliver(int channel, int fromPort, const ZelSimFrame& frame, SimClock::time_point due)
{
    // Stamped when it is on the bus, as a controller stamps it.
    const auto timeNs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(due, m_start) - m_start).count());
    // fromPort -1 (injected frames and module output) reaches every active port on the channel; a
    // tool frame skips the port that sent it, so no port reads its own frames.
    for (auto& [id, port] : m_ports) {
        // Frames of a module's catch-up may date from before the port went on the bus: they
        // passed while no one listened there.
        if (id == fromPort || port.channel != channel || !port.active || due < port.onBusSince)
            continue;
        // A full queue keeps what it holds and loses the new frame, as a driver's queue does.
        if (port.queue.size() >= port.queueSize) {
            // overrunUntold carries the loss to the next frame the port reads, through
            // SimReceived::afterOverrun.
            ++port.overruns;
            port.overrunUntold = true;
            continue;
        }
        // Queued in arrival order, not due order, so a delayed reply can sit ahead of frames that
        // fall due earlier.
        port.queue.push_back({{frame, timeNs}, due});
    }
}

void CSimWorld::SetBusOff(int channel, bool off)
{
    if (off)
        m_busOff.insert(channel);
    else
        m_busOff.erase(channel);
}

bool CSimWorld::Transmit(int port, const ZelSimFrame& frame)
{
    Port* from = FindPort(port);
    // Frames with dlc above 8 and sends on an unknown or inactive port fail.
    if (from == nullptr || !from->active || frame.dlc > 8)
        return false;
    const int channel = from->channel;
    // Bus off: the send reports success, but the frame is neither logged nor delivered, and no
    // module answers it.
    if (IsBusOff(channel))
        return true;
    Log(channel, ZelSimOrigin::Tool, frame);
    const SimClock::time_point now = SimClock::now();
    Deliver(channel, port, frame, now);
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        CSimModule& module = *m_modules[i];
        // Only modules on the sending port's channel see the frame.
        if (module.Channel() != channel)
            continue;
        for (const ZelSimFrame& reply : module.OnFrame(frame)) {
            Log(channel, ZelSimOrigin::Module, reply);
            // Each reply falls due after its module's ReplyDelayMs; with a delay of 5 it becomes
            // visible 5 ms after the tool frame.
            Deliver(channel, -1, reply, now + std::chrono::milliseconds(module.ReplyDelayMs()));
        }
    }
    return true;
}

void CSimWorld::Pump(int channel)
{
    const SimClock::time_point now = SimClock::now();
    for (auto& module : m_modules) {
        if (module->Channel() != channel)
            continue;
        // Timed frames keep the time the module set for them, which may lie in the past; Deliver
        // stamps them with it and skips ports that went on the bus later.
        for (const SimTimedFrame& timed : module->DueFrames(now)) {
            Log(channel, ZelSimOrigin::Module, timed.frame);
            Deliver(channel, -1, timed.frame, timed.at);
        }
    }
}

bool CSimWorld::Receive(int port, SimReceived* received)
{
    Port* found = FindPort(port);
    if (found == nullptr)
        return false;
    // Pumping first moves timed frames that fell due since the last read into the queue.
    Pump(found->channel);
    const SimClock::time_point now = SimClock::now();
    // Takes the first due entry in queue order, passing over replies still in flight ahead of it.
    for (auto entry = found->queue.begin(); entry != found->queue.end(); ++entry) {
        if (entry->due <= now) {
            *received = entry->received;
            // The overrun flag goes out with this one frame and is then cleared.
            received->afterOverrun = found->overrunUntold;
            found->overrunUntold = false;
            found->queue.erase(entry);
            return true;
        }
    }
    return false;
}

bool CSimWorld::ReceiveId(int port, uint32_t id, SimReceived* received)
{
    Port* found = FindPort(port);
    if (found == nullptr)
        return false;
    const SimClock::time_point now = SimClock::now();
    auto& queue = found->queue;
    // No Pump here: only frames already queued are searched.
    const auto match = std::find_if(queue.begin(), queue.end(), [&](const Pending& pending) {
        return pending.due <= now && pending.received.frame.id == id;
    });
    if (match == queue.end())
        return false;
    *received = match->received;
    // Frames before it are dropped, except replies still on their way.
    const auto end = std::next(match);
    // Erases the due frames up to and including the match; for a queue [A due, R not yet due, B
    // due with the id] only R is left.
    queue.erase(std::remove_if(queue.begin(), end, [&](const Pending& pending) { return pending.due <= now; }), end);
    return true;
}

bool CSimWorld::WaitFor(int port, uint32_t id, uint32_t timeoutMs)
{
    const SimClock::time_point deadline = SimClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The port is looked up on each pass, so a port closed during the wait ends it with false.
        Port* found = FindPort(port);
        if (found == nullptr)
            return false;
        Pump(found->channel);
        const SimClock::time_point now = SimClock::now();
        SimClock::time_point wake = deadline;
        for (const Pending& pending : found->queue) {
            if (pending.received.frame.id != id)
                continue;
            // A due frame with the id ends the wait at once without taking it; a matching frame
            // not yet due moves the wake time forward.
            if (pending.due <= now)
                return true;
            wake = std::min(wake, pending.due);
        }
        // Checked after the scan, so a frame due exactly at the deadline is still reported.
        if (now >= deadline)
            return false;
        // Measurement frames fall due in between, so look again at least every millisecond.
        std::this_thread::sleep_until(std::min(wake, now + std::chrono::milliseconds(1)));
    }
}

bool CSimWorld::Flush(int port)
{
    Port* found = FindPort(port);
    if (found == nullptr)
        return false;
    // Replies still on their way arrive after the flush.
    const SimClock::time_point now = SimClock::now();
    std::erase_if(found->queue, [&](const Pending& pending) { return pending.due <= now; });
    return true;
}

bool CSimWorld::NextDue(int port, SimClock::time_point* due) const
{
    const auto found = m_ports.find(port);
    if (found == m_ports.end() || found->second.queue.empty())
        return false;
    const auto& queue = found->second.queue;
    *due = std::min_element(queue.begin(), queue.end(), [](const Pending& left, const Pending& right) {
               return left.due < right.due;
           })->due;
    return true;
}
