#pragma once

#include "ZelDevice.h"

#include <cstdint>
#include <vector>

// Everything of a device that a read or a compare with the module could change: its records byte
// for byte, its modified and changed state and its checksums.
struct DeviceState {
    std::vector<uint8_t> records;
    bool modified = false;
    int changed = 0;
    uint16_t changeChecksum = 0;
    uint16_t configurationChecksum = 0;
    uint16_t moduleChecksum = 0;
    bool parametersEqual = false;

    bool operator==(const DeviceState&) const = default;
};

inline DeviceState StateOf(const CZelDevice& device)
{
    DeviceState state;
    const uint8_t* block = device.ConfigBlock().Data();
    state.records.assign(block, block + CZelConfigBlock::kSize);
    for (uint32_t k = 1; k <= device.Signals().Count(); ++k) {
        const uint8_t* record = device.Signals().GetAt(k)->Record().Data();
        state.records.insert(state.records.end(), record, record + CZelSignalRecord::kSize);
    }
    state.modified = device.IsModified();
    state.changed = device.Changed();
    state.changeChecksum = device.ChangeChecksum();
    state.configurationChecksum = device.ConfigurationChecksum();
    state.moduleChecksum = device.ModuleChecksum();
    state.parametersEqual = device.ParametersEqual();
    return state;
}
