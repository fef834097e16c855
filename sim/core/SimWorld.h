#pragma once

#include "SimModule.h"
#include "SimState.h"
#include "ZelSimWorld.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#define ZELSIM_API __attribute__((visibility("default")))

// A received frame as a port holds it until read.
struct SimReceived {
    ZelSimFrame frame;
    // Nanoseconds since the world began, when the frame was on the bus.
    uint64_t timeNs = 0;
    // The port's queue was full and lost frames since the previous frame read.
    bool afterOverrun = false;
};

// The one simulated world of the process, shared by every stand-in driver library.
// Stand-ins reach a bus through ports: a port is one open connection of a driver to a
// channel and holds that connection's receive queue. Nothing here knows a vendor.
class ZELSIM_API CSimWorld : public ZelSimWorld {
public:
    static constexpr std::size_t kMaxQueue = 1024;
    static constexpr std::size_t kMaxLog = 100000;

    static CSimWorld& Instance();

    void Reset() override;
    void PowerCycle() override;
    std::string StatePath() const override { return m_state.Path(); }
    int ChannelCount() const override { return static_cast<int>(m_transceivers.size()); }
    void SetChannelCount(int count) override;
    uint32_t TransceiverType(int channel) const override;
    void SetTransceiverType(int channel, uint32_t type) override;
    void RemoveModules() override { m_modules.clear(); }
    ZelSimModule* AddModule(int channel, const ZelSimModuleSetup& setup) override;
    ZelSimModule* FindModule(int channel, uint16_t station) override;
    bool Inject(int channel, const ZelSimFrame& frame) override;
    void SetBusOff(int channel, bool off) override;
    bool IsBusOff(int channel) const override { return m_busOff.count(channel) != 0; }
    std::vector<ZelSimLogEntry> FrameLog() const override;
    void ClearFrameLog() override { m_log.clear(); }

    // Ports. Ids are never reused, so a stale id stays invalid after a reset.
    int OpenPort(int channel);
    bool ClosePort(int port);
    bool IsPort(int port) const { return m_ports.count(port) != 0; }
    int PortChannel(int port) const;
    bool SetPortActive(int port, bool active);
    // How many frames the port's receive queue holds (kMaxQueue unless a driver sets it); a
    // frame arriving at a full queue is lost and counted.
    bool SetPortQueueSize(int port, std::size_t frames);
    // Frames the port lost to a full queue since it was opened.
    uint64_t PortOverruns(int port) const;
    bool IsPortActive(int port) const;
    bool Transmit(int port, const ZelSimFrame& frame);
    // The next frame visible on the port; false when none.
    bool Receive(int port, SimReceived* received);
    // The first visible frame with the id; the frames before it are dropped.
    bool ReceiveId(int port, uint32_t id, SimReceived* received);
    // Waits at most the time-out for a visible frame with the id.
    bool WaitFor(int port, uint32_t id, uint32_t timeoutMs);
    bool Flush(int port);
    // When the port's next queued frame becomes visible (now or past when one already is);
    // false when none is queued. Lets a stand-in signal a waiting reader on time.
    bool NextDue(int port, SimClock::time_point* due) const;
    // Milliseconds since the world began.
    uint32_t Milliseconds() const;
    // Nanoseconds since the world began; the time stamp of received frames.
    uint64_t Nanoseconds() const;

private:
    struct Pending {
        SimReceived received;
        SimClock::time_point due;
    };
    struct Port {
        int channel = 0;
        bool active = false;
        // A controller receives only what is on the bus while it is on the bus.
        SimClock::time_point onBusSince{};
        std::deque<Pending> queue;
        std::size_t queueSize = kMaxQueue;
        uint64_t overruns = 0;
        bool overrunUntold = false;
    };

    CSimWorld();
    void Deliver(int channel, int fromPort, const ZelSimFrame& frame, SimClock::time_point due);
    void Log(int channel, ZelSimOrigin origin, const ZelSimFrame& frame);
    void Pump(int channel);
    void StoreModule(const CSimModule& module);
    SimPersisted ContentFor(int channel, uint16_t station, const SimPersisted& fallback) const;
    Port* FindPort(int port);

    SimClock::time_point m_start;
    CSimStateFile m_state;
    std::vector<uint32_t> m_transceivers;
    std::vector<std::unique_ptr<CSimModule>> m_modules;
    std::map<int, Port> m_ports;
    std::set<int> m_busOff;
    int m_nextPort = 0;
    std::deque<ZelSimLogEntry> m_log;
};

// Demo configuration of the default module; false when no hardware model could be read.
bool LoadDemoContent(SimPersisted* content, uint32_t* frequencyHz);
