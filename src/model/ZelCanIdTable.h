#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CZelSignal;

// For every 11-bit identifier the switched-on signals a received frame is decoded into.
// The table is allocated on first use and cleared in time proportional to what it holds.
class CZelCanIdTable {
public:
    static constexpr uint32_t kIdentifiers = 2048;
    static constexpr uint8_t kSignalsPerId = 8;

    // 1 registered; -1 identifier outside 1..2047; -5 the identifier holds 8 signals already.
    int Register(uint32_t canId, CZelSignal* signal);
    void Clear();
    uint8_t Count(uint32_t canId) const;
    // Signal k (0-based) registered under canId, or none.
    CZelSignal* At(uint32_t canId, uint8_t k) const;

private:
    struct Entry {
        uint8_t count = 0;
        std::array<CZelSignal*, kSignalsPerId> signals{};
    };
    std::unique_ptr<std::array<Entry, kIdentifiers>> m_entries;
    std::vector<uint16_t> m_used;
};
