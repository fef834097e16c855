/*
 * Computes CRC-16/MCRF4XX one byte at a time from a 256-entry table built at compile time, and
 * CRC16 wraps that loop with a start value and a null check for callers that hold a crc pointer.
 */
#include "CRCTools.h"

#include "ReportFile.h"

#include <array>

namespace {

// Each entry is its index run through eight reflected shift-and-XOR steps with 0x8408: index 0
// gives 0 and index 1 gives 0x1189.
constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t value = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? static_cast<uint16_t>((value >> 1) ^ 0x8408) : static_cast<uint16_t>(value >> 1);
        table[i] = value;
    }
    return table;
}

constexpr auto kTable = MakeTable();

} // namespace

uint16_t Crc16Continue(const void* data, std::size_t length, uint16_t crc)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>(kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

int CRC16(const void* data, uint16_t length, uint16_t* crc, bool start)
{
    if (crc == nullptr)
        return ZEL_REPORT(-1, "Null-Pointer");
    if (start)
        *crc = 0xFFFF;
    if (data != nullptr)
        *crc = Crc16Continue(data, length, *crc);
    return 0;
}
