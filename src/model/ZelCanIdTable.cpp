/*
 * Keeps up to 8 signal pointers for each 11-bit identifier in use. m_slot maps an identifier to a
 * 1-based position in m_entries, so a lookup is one array index. Clear resets only the slots that
 * entries use, not all 2048.
 */
#include "ZelCanIdTable.h"

int CZelCanIdTable::Register(uint32_t canId, CZelSignal* signal)
{
    if (canId < 1 || canId >= kIdentifiers)
        return -1;
    if (m_slot[canId] == 0) {
        m_entries.push_back(Entry{static_cast<uint16_t>(canId)});
        // Set after push_back, so the 1-based slot equals the new size, and 0 keeps meaning "no
        // entry".
        m_slot[canId] = static_cast<uint16_t>(m_entries.size());
    }
    Entry& entry = m_entries[m_slot[canId] - 1];
    if (entry.count >= kSignalsPerId)
        return -5;
    entry.signals[entry.count++] = signal;
    return 1;
}

void CZelCanIdTable::Clear()
{
    for (const Entry& entry : m_entries)
        m_slot[entry.canId] = 0;
    m_entries.clear();
}

const CZelCanIdTable::Entry* CZelCanIdTable::Find(uint32_t canId) const
{
    return canId < kIdentifiers && m_slot[canId] != 0 ? &m_entries[m_slot[canId] - 1] : nullptr;
}

uint8_t CZelCanIdTable::Count(uint32_t canId) const
{
    const Entry* entry = Find(canId);
    return entry ? entry->count : 0;
}

CZelSignal* CZelCanIdTable::At(uint32_t canId, uint8_t k) const
{
    const Entry* entry = Find(canId);
    return entry && k < entry->count ? entry->signals[k] : nullptr;
}
