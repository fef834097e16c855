#pragma once

// The simulated CAN world as tests see it: buses per channel, Zel modules on them,
// faults to inject and the log of every frame. The stand-in driver libraries share one
// world per process and hand it out through their extra entry point zelsim_world().

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ZelSimFrame {
    uint32_t id = 0;
    uint8_t dlc = 0;
    uint8_t data[8] = {};
};

enum class ZelSimOrigin { Tool, Module, Injected };

struct ZelSimLogEntry {
    int channel = 0;
    ZelSimOrigin origin = ZelSimOrigin::Tool;
    ZelSimFrame frame;
};

// The configuration part of a module's memory as CCP reaches it.
struct ZelSimModuleMemory {
    static constexpr int kHeaderSize = 42;
    static constexpr int kBlockSize = 83;
    static constexpr int kSignalSize = 143;
    static constexpr int kFrameSize = 6;
    static constexpr int kTaskSize = 17;
    static constexpr int kMaxSignals = 32;
    static constexpr int kMaxFrames = 10;
    static constexpr int kMaxTasks = 32;

    std::array<uint8_t, kBlockSize> block{};
    std::array<std::array<uint8_t, kSignalSize>, kMaxSignals> signals{};
    std::array<std::array<uint8_t, kFrameSize>, kMaxFrames> frames{};
    std::array<std::array<uint8_t, kTaskSize>, kMaxTasks> tasks{};
    uint8_t signalCount = 0;
    uint8_t taskCount = 0;
    uint8_t frameCount = 0;
};

using ZelSimServiceBlock = std::array<uint8_t, 78>;

struct ZelSimModuleSetup {
    uint16_t station = 100;
    uint32_t croId = 1639;
    uint32_t dtoId = 2017;
    // Sampling frequency; the frames go out at this rate times group repeat, divided by the reduction.
    uint32_t frequencyHz = 100;
    // In the service block of a module that has stored nothing yet.
    uint32_t serialNumber = 999;
};

struct ZelSimFaults {
    bool noReplies = false;
    uint32_t replyDelayMs = 0;
    std::string idText;      // answered to EXCHANGE_ID instead of "ZEL_CAN" when not empty
    bool refuseLoad = false; // the load request flag stays set
    bool refuseStore = false;
    bool wrongChecksum = false; // BUILD_CHECKSUM answers a wrong value
    // Carried by replies instead of the module's own code. A busy code (0x10..0x12) means the
    // command was not carried out; with any other code it was.
    uint8_t returnCode = 0;
    uint32_t returnCodeFrom = 0;  // the first reply after setting the faults that carries it; 0 or 1: from the first
    uint32_t returnCodeCount = 0; // how many replies carry it; 0: all from returnCodeFrom on
    uint32_t dropReply = 0;     // the n-th reply after setting the faults is not sent; 0 drops none
    uint32_t dropCount = 0;     // how many replies from dropReply on are not sent; 0 or 1: that one
    uint32_t silentFrom = 0;    // from the n-th reply after setting the faults on nothing is sent; 0 never
    uint32_t lateReply = 0;     // the n-th reply after setting the faults comes only just before the next one; 0 none
};

class ZelSimModule {
public:
    virtual const ZelSimModuleSetup& Setup() const = 0;
    virtual void SetFrequency(uint32_t frequencyHz) = 0;
    virtual void SetFaults(const ZelSimFaults& faults) = 0;
    // What CCP reads and writes right now.
    virtual const ZelSimModuleMemory& Working() const = 0;
    // What the last accepted store request kept (what the module runs and sends frames for).
    virtual const ZelSimModuleMemory& Stored() const = 0;
    virtual const std::array<uint8_t, ZelSimModuleMemory::kHeaderSize>& Header() const = 0;
    virtual const ZelSimServiceBlock& ServiceBlock() const = 0;
    // Takes the content over as if it had been downloaded and stored.
    virtual void Preload(const ZelSimModuleMemory& memory) = 0;
    // The module checksum over the stored block and signal records.
    virtual uint16_t Checksum() const = 0;
    virtual uint16_t CommandWord() const = 0;
    virtual bool InSession() const = 0;

protected:
    ~ZelSimModule() = default;
};

class ZelSimWorld {
public:
    static constexpr int kMaxChannels = 128;

    // The default setup: two channels and the demo module on the first; the state file is
    // ZELCAN_SIM_STATE or the user's cache folder. Closes every open port.
    virtual void Reset() = 0;
    // Every module restarts from what its state file record holds.
    virtual void PowerCycle() = 0;
    virtual std::string StatePath() const = 0;

    virtual int ChannelCount() const = 0;
    virtual void SetChannelCount(int count) = 0;
    virtual uint32_t TransceiverType(int channel) const = 0;
    virtual void SetTransceiverType(int channel, uint32_t type) = 0;

    virtual void RemoveModules() = 0;
    // A module with its stored content from the state file, else the default content; null
    // for a channel that does not exist.
    virtual ZelSimModule* AddModule(int channel, const ZelSimModuleSetup& setup) = 0;
    virtual ZelSimModule* FindModule(int channel, uint16_t station) = 0;

    // A frame sent by some other node on the bus.
    virtual bool Inject(int channel, const ZelSimFrame& frame) = 0;
    // The tool's controller on the channel went bus off: its frames reach nobody, and the
    // stand-ins report the state. Reset ends it.
    virtual void SetBusOff(int channel, bool off) = 0;
    virtual bool IsBusOff(int channel) const = 0;
    virtual std::vector<ZelSimLogEntry> FrameLog() const = 0;
    virtual void ClearFrameLog() = 0;

protected:
    ~ZelSimWorld() = default;
};

// The extra entry point of the stand-in libraries.
extern "C" {
using ZelSimWorldEntry = ZelSimWorld* (*)();
}
constexpr const char* kZelSimWorldEntryName = "zelsim_world";
