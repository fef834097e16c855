#pragma once

#include "ByteImage.h"
#include "ZelDevice.h"

class CCcpSettings;

#include <cstdint>
#include <vector>

// The CCP settings a configuration file carries with its devices.
struct ZelCcpValues {
    uint16_t stationAddress = 0;
    uint32_t croId = 0;
    uint32_t dtoId = 0;
    bool operator==(const ZelCcpValues&) const = default;

    static ZelCcpValues Of(const CCcpSettings& ccp);
    void Restore(CCcpSettings& ccp) const;
};

// Everything an edit of one device can change, as held: its settings, its signal records and
// the CCP settings. The rest of the device (task list, bus load, the signals' scaling) follows
// from these by recalculation.
struct ZelDeviceRecords {
    CZelDevice::Settings settings;
    std::vector<ByteImage<143>> signals;
    ZelCcpValues ccp;
    bool operator==(const ZelDeviceRecords&) const = default;

    static ZelDeviceRecords Of(const CZelDevice& device, const CCcpSettings& ccp);
};

// What one edit changed in a device: the old and new settings and CCP values and only the
// signal records that differ, so that the device can be put into either state exactly.
class CZelDeviceChange {
public:
    CZelDeviceChange(const ZelDeviceRecords& before, const ZelDeviceRecords& after);

    bool IsEmpty() const;
    void Undo(CZelDevice& device, CCcpSettings& ccp) const { Apply(device, ccp, false); }
    void Redo(CZelDevice& device, CCcpSettings& ccp) const { Apply(device, ccp, true); }

private:
    struct SignalChange {
        uint32_t number;
        ByteImage<143> before;
        ByteImage<143> after;
    };

    void Apply(CZelDevice& device, CCcpSettings& ccp, bool after) const;

    CZelDevice::Settings m_settingsBefore;
    CZelDevice::Settings m_settingsAfter;
    ZelCcpValues m_ccpBefore;
    ZelCcpValues m_ccpAfter;
    std::size_t m_countBefore;
    std::size_t m_countAfter;
    // Every signal when the count changed, else the changed ones.
    std::vector<SignalChange> m_signals;
};
