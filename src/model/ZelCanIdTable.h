#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CZelSignal;

// For every 11-bit identifier the switched-on signals a received frame is decoded into.
// Only identifiers in use hold an entry, so a device costs little and clears quickly.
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
        uint16_t canId = 0;
        uint8_t count = 0;
        std::array<CZelSignal*, kSignalsPerId> signals{};
    };
    const Entry* Find(uint32_t canId) const;

    std::array<uint16_t, kIdentifiers> m_slot{}; // 1-based position in m_entries, 0 for none
    std::vector<Entry> m_entries;
};
