#include "ZelCanIdTable.h"

int CZelCanIdTable::Register(uint32_t canId, CZelSignal* signal)
{
    if (canId < 1 || canId >= kIdentifiers)
        return -1;
    if (!m_entries)
        m_entries = std::make_unique<std::array<Entry, kIdentifiers>>();
    Entry& entry = (*m_entries)[canId];
    if (entry.count >= kSignalsPerId)
        return -5;
    if (entry.count == 0)
        m_used.push_back(static_cast<uint16_t>(canId));
    entry.signals[entry.count++] = signal;
    return 1;
}

void CZelCanIdTable::Clear()
{
    for (uint16_t canId : m_used)
        (*m_entries)[canId] = Entry{};
    m_used.clear();
}

uint8_t CZelCanIdTable::Count(uint32_t canId) const
{
    return m_entries && canId < kIdentifiers ? (*m_entries)[canId].count : 0;
}

CZelSignal* CZelCanIdTable::At(uint32_t canId, uint8_t k) const
{
    return k < Count(canId) ? (*m_entries)[canId].signals[k] : nullptr;
}
