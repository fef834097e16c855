// Saves and loads a configuration of 100 devices with 32 signals each through the device
// collection and prints the times in milliseconds (best of several runs).
#include "ZelDevices.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Load is checked against this count, so a load that drops or adds devices counts as a failure.
constexpr uint32_t kDevices = 100;
constexpr uint32_t kSignals = 32;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

// Elapsed time on the steady clock, in milliseconds as a fraction, so short saves and loads are
// not rounded away.
double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Devices and signals are numbered from 1, and GetAt(d) takes the device just added, which only
// holds while the collection starts empty.
void FillConfiguration(CZelDevices& devices)
{
    for (uint32_t d = 1; d <= kDevices; ++d) {
        devices.Add(nullptr, CZelDevice::kUserKind);
        CZelDevice& device = *devices.GetAt(d);
        device.SetName("Module " + std::to_string(d));
        device.SetDesc("Bench device");
        device.SetCanChannel("Kvaser_Leaf_1_1");
        for (uint32_t s = 1; s <= kSignals; ++s) {
            CZelSignal& signal = *device.Signals().GetAt(device.Signals().Add());
            signal.SetName("AI" + std::to_string(s));
            signal.SetUnit("V");
            signal.SetTo(10.0);
            signal.SetScaleMode(1);
            // The slot is zero-based, unlike the signal number: signal 1 goes to slot 0.
            signal.SetSlot(static_cast<uint16_t>(s - 1));
            signal.SetComment("channel " + std::to_string(s));
        }
        // The base identifier steps by 8 per device: device 1 starts at 0x108, device 2 at 0x110.
        uint32_t canId = 0x100 + d * 8;
        uint32_t offset = 0;
        for (uint32_t s = 1; s <= kSignals; ++s)
            AutoPlace(*device.Signals().GetAt(s), canId, offset, s == 1);
    }
}

} // namespace

int main()
{
    // The process id in the name keeps two runs at the same time from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zel_model_bench_" + std::to_string(::getpid()) + ".cfg")).string();

    CZelDevices devices;
    FillConfiguration(devices);
    // Starting far above any real time lets the first run's figure become the best so far.
    double save = 1e9;
    double load = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        // Every run saves to a path with no file on it.
        std::filesystem::remove(path);
        auto start = Clock::now();
        // Save and Load report success differently: Save returns 1, Load returns 0.
        if (devices.Save(path, true) != 1) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        save = std::min(save, MillisecondsSince(start));
        // A fresh collection per run, so each load starts empty and the count check sees only this
        // load.
        CZelDevices loaded;
        start = Clock::now();
        if (loaded.Load(path, CZelDevice::kUserKind, true) != 0 || loaded.Count() != kDevices) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
        load = std::min(load, MillisecondsSince(start));
    }
    // The size is read before the file is removed.
    std::printf("device file: %u devices x %u signals, %ju bytes\n", kDevices, kSignals,
                static_cast<uintmax_t>(std::filesystem::file_size(path)));
    std::printf("save: %.2f ms\nload: %.2f ms\n", save, load);
    std::filesystem::remove(path);
    return 0;
}
