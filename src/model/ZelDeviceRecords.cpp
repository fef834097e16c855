/*
 * Takes a device's settings, signal records and CCP values as one snapshot and builds, from a
 * snapshot before and one after an edit, a change that can put the device back into either state.
 * The constructor keeps every signal position when the counts differ, otherwise only the records
 * that differ. Apply restores the CCP values first, rebuilds the signal list only when its size
 * differs, writes the kept records, and restores the settings last.
 */
#include "ZelDeviceRecords.h"

#include "CcpSettings.h"

#include <algorithm>

ZelCcpValues ZelCcpValues::Of(const CCcpSettings& ccp)
{
    return {ccp.GetStationAddress(), ccp.GetCroId(), ccp.GetDtoId()};
}

void ZelCcpValues::Restore(CCcpSettings& ccp) const
{
    ccp.SetStationAddress(stationAddress);
    ccp.SetCroId(croId);
    ccp.SetDtoId(dtoId);
}

ZelDeviceRecords ZelDeviceRecords::Of(const CZelDevice& device, const CCcpSettings& ccp)
{
    // The signal list starts empty and is filled in 1-based device order, so position k of the
    // vector is signal k + 1.
    ZelDeviceRecords records{device.HeldSettings(), {}, ZelCcpValues::Of(ccp)};
    const CZelSignals& signals = device.Signals();
    records.signals.reserve(signals.Count());
    for (uint32_t n = 1; n <= signals.Count(); ++n)
        records.signals.push_back(signals.GetAt(n)->Record());
    return records;
}

// With differing counts every position up to the larger count is kept, and a missing side becomes
// a default ByteImage<143>. Example: 3 signals before and 2 after record changes for 1, 2 and 3,
// and signal 3's after-image is a default one.
CZelDeviceChange::CZelDeviceChange(const ZelDeviceRecords& before, const ZelDeviceRecords& after)
    : m_settingsBefore(before.settings),
      m_settingsAfter(after.settings),
      m_ccpBefore(before.ccp),
      m_ccpAfter(after.ccp),
      m_countBefore(before.signals.size()),
      m_countAfter(after.signals.size())
{
    const bool countChanged = m_countBefore != m_countAfter;
    const std::size_t count = std::max(m_countBefore, m_countAfter);
    for (std::size_t k = 0; k < count; ++k) {
        const ByteImage<143> old = k < m_countBefore ? before.signals[k] : ByteImage<143>();
        const ByteImage<143> now = k < m_countAfter ? after.signals[k] : ByteImage<143>();
        if (countChanged || !(old == now))
            m_signals.push_back({static_cast<uint32_t>(k + 1), old, now});
    }
}

// An empty m_signals already means equal counts, since a count change always records at least one
// position.
bool CZelDeviceChange::IsEmpty() const
{
    return m_signals.empty() && m_settingsBefore == m_settingsAfter && m_ccpBefore == m_ccpAfter;
}

void CZelDeviceChange::Apply(CZelDevice& device, CCcpSettings& ccp, bool after) const
{
    (after ? m_ccpAfter : m_ccpBefore).Restore(ccp);
    CZelSignals& signals = device.Signals();
    const std::size_t count = after ? m_countAfter : m_countBefore;
    // Only a different size rebuilds the list; the rebuilt list then gets every record, because
    // the constructor kept all positions for that case.
    if (signals.Count() != count) {
        signals.Clear();
        for (std::size_t k = 0; k < count; ++k)
            signals.Add();
    }
    for (const SignalChange& change : m_signals) {
        if (CZelSignal* signal = signals.GetAt(change.number))
            signal->SetRecord(after ? change.after : change.before);
    }
    // Last: it recalculates what follows from the signals as well.
    device.RestoreSettings(after ? m_settingsAfter : m_settingsBefore);
}
