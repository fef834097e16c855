#pragma once

#include "ZelSimWorld.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using SimClock = std::chrono::steady_clock;

// A frame with the moment it goes onto the bus.
struct SimTimedFrame {
    ZelSimFrame frame;
    SimClock::time_point at;
};

// What the module keeps across power cycles.
struct SimPersisted {
    ZelSimModuleMemory memory;
    ZelSimServiceBlock service{};
};

// Default content of a module that never stored anything.
SimPersisted DefaultModuleContent(uint32_t serialNumber = ZelSimModuleSetup{}.serialNumber);

// A Zel module: a CCP 2.1 slave over its memory map, with load and store handshakes,
// and the sender of the measurement frames its stored task list describes.
class CSimModule : public ZelSimModule {
public:
    static constexpr const char* kIdText = "ZEL_CAN";

    using StoreHandler = std::function<void(const CSimModule&)>;

    CSimModule(int channel, const ZelSimModuleSetup& setup, const SimPersisted& content, StoreHandler store);

    const ZelSimModuleSetup& Setup() const override { return m_setup; }
    void SetFrequency(uint32_t frequencyHz) override { m_setup.frequencyHz = frequencyHz; }
    void SetFaults(const ZelSimFaults& faults) override;
    const ZelSimModuleMemory& Working() const override { return m_working; }
    const ZelSimModuleMemory& Stored() const override { return m_persisted.memory; }
    const std::array<uint8_t, ZelSimModuleMemory::kHeaderSize>& Header() const override { return m_header; }
    const ZelSimServiceBlock& ServiceBlock() const override { return m_service; }
    void Preload(const ZelSimModuleMemory& memory) override;
    uint16_t Checksum() const override;
    uint16_t CommandWord() const override;
    bool InSession() const override { return m_connected; }

    int Channel() const { return m_channel; }
    const SimPersisted& Persisted() const { return m_persisted; }
    // Back to power-up: working memory from the persisted content, no session.
    void Restart(const SimPersisted& content);

    // Answers one frame on the bus; returns the replies to send and their delay.
    std::vector<ZelSimFrame> OnFrame(const ZelSimFrame& frame);
    uint32_t ReplyDelayMs() const { return m_faults.replyDelayMs; }

    // The measurement frames due up to now, each with the time its cycle fell due; none while a
    // CCP session is open.
    std::vector<SimTimedFrame> DueFrames(SimClock::time_point now);

private:
    struct Span {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        bool writable = false;
    };
    struct Mta {
        bool valid = false;
        bool idText = false;
        uint8_t extension = 0;
        uint32_t address = 0;
        uint32_t offset = 0;
    };

    // Whether the reply just counted carries the fault's return code.
    bool InjectsReturnCode() const;
    uint8_t Execute(const ZelSimFrame& cro, ZelSimFrame& reply);
    uint8_t ExchangeId(ZelSimFrame& reply);
    uint8_t SetMta(const ZelSimFrame& cro);
    uint8_t Upload(uint32_t size, ZelSimFrame& reply);
    uint8_t Download(const uint8_t* bytes, uint32_t size, ZelSimFrame& reply);
    uint8_t BuildChecksum(uint32_t size, ZelSimFrame& reply);
    Span Resolve(const Mta& mta);
    void AfterDownload(const Mta& mta);
    void HandleLoadRequest();
    void HandleStoreRequest();
    void BuildCycle(std::vector<ZelSimFrame>& frames, double seconds) const;
    double FrameRate() const;
    const std::string& IdText() const;

    int m_channel;
    ZelSimModuleSetup m_setup;
    StoreHandler m_store;
    SimPersisted m_persisted;
    ZelSimModuleMemory m_working;
    std::array<uint8_t, ZelSimModuleMemory::kHeaderSize> m_header{};
    ZelSimServiceBlock m_service{};
    uint8_t m_commandWord[2] = {};
    uint8_t m_checksumBytes[2] = {};
    ZelSimFaults m_faults;
    uint32_t m_repliesSinceFaults = 0;
    bool m_connected = false;
    Mta m_mta;
    std::vector<ZelSimFrame> m_lateReply;
    std::string m_idText;
    SimClock::time_point m_nextCycle{};
    uint64_t m_cycle = 0;
};
