/*
 * Sets a signal record's default field values and reads or writes a float field through its 32-bit
 * pattern.
 */
#include "ZelSignalRecord.h"

#include <bit>

void CZelSignalRecord::SetDefaults()
{
    // Clear runs first, so every field not set below takes Clear's value and nothing from the
    // record's earlier content remains.
    Clear();
    Set<uint16_t>(kDataLength, 16);
    Set<uint32_t>(kCanId, 100);
    Set<uint8_t>(kOn, 1);
}

float CZelSignalRecord::GetFloat(std::size_t offset) const
{
    return std::bit_cast<float>(Get<uint32_t>(offset));
}

void CZelSignalRecord::SetFloat(std::size_t offset, float value)
{
    Set(offset, std::bit_cast<uint32_t>(value));
}
