#pragma once

#include "CsvRecorder.h"
#include "ZelDevice.h"
#include "ZelTaskList.h"

#include <algorithm>
#include <string>
#include <vector>

// Switched-on 16-bit signals "AI1".."AIn" in volts, 0..10 V, placed four to a frame from firstId.
inline void AddBenchSignals(CZelDevice& device, uint32_t signals, uint32_t firstId)
{
    for (uint32_t s = 1; s <= signals; ++s) {
        CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
        signal.SetName("AI" + std::to_string(s));
        signal.SetUnit("V");
        signal.SetTo(10.0);
        signal.SetScaleMode(1);
        signal.SetOn(1);
    }
    uint32_t canId = firstId;
    uint32_t offset = 0;
    for (uint32_t s = 1; s <= signals; ++s)
        AutoPlace(*device.Signals().GetAt(s), canId, offset, s == 1);
}

// A device of bench signals on the channel, with the CCP settings a device needs.
class CBenchDevice {
public:
    CBenchDevice(uint32_t signals, uint32_t firstId, CCanChannel& channel)
    {
        AddBenchSignals(device, signals, firstId);
        device.Recalculate();
        device.SetChannel(&channel);
    }
    ~CBenchDevice() { device.SetChannel(nullptr); }
    CBenchDevice(const CBenchDevice&) = delete;
    CBenchDevice& operator=(const CBenchDevice&) = delete;

    CZelDevice device{1, CZelDevice::kUserKind};
};

// A CSV column per bench signal.
inline std::vector<CCsvRecorder::Column> BenchColumns(uint32_t signals)
{
    std::vector<CCsvRecorder::Column> columns;
    for (uint32_t s = 1; s <= signals; ++s)
        columns.push_back({s, CCsvRecorder::Heading("AI" + std::to_string(s), "V")});
    return columns;
}

struct BenchTimes {
    double median;
    double worst;
};

// Median and worst of the measured times.
inline BenchTimes MedianAndWorst(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}
