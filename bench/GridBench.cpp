// One live-value tick of the main view for a 32-signal device: decode the frames waiting on
// the channel, then refresh the live columns of the signals grid. Prints the median and the
// worst time in milliseconds, for the model alone and with the grid's repaint on screen.
#include "BenchDevice.h"
#include "CanChannel.h"
#include "GridTools.h"
#include "ZelDevices.h"
#include "ZelGridBase.h"
#include "ZelGridSignals.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kSignals = 32;
constexpr uint32_t kFirstId = 0x100;
constexpr uint32_t kFramesPerTick = 10; // what one receive takes at most
constexpr int kTicks = 2000;

using Clock = std::chrono::steady_clock;

// Always has a full tick's frames of the device's identifiers waiting, with changing values.
class CBusyChannel : public CCanChannel {
public:
    CBusyChannel() : CCanChannel("Kvaser_Leaf_1_1") { m_busOn = 1; }
    int Read(CanRxFrame* out) override
    {
        if (m_served == kFramesPerTick)
            return -2;
        *out = {};
        out->id = static_cast<int32_t>(kFirstId + m_next++ % (kSignals / 4));
        out->dlc = 8;
        for (uint8_t& byte : out->data)
            byte = static_cast<uint8_t>(m_next * 7 + (&byte - out->data));
        ++m_served;
        return 0;
    }
    int FlushReceive() override
    {
        m_served = 0;
        return 0;
    }
    int ReadStatus(uint32_t* flags) override
    {
        *flags = 0;
        return 0;
    }

private:
    uint32_t m_served = 0;
    uint32_t m_next = 0;
};

template <class Tick>
BenchTimes Measure(Tick tick)
{
    std::vector<double> times;
    for (int n = 0; n < kTicks; ++n) {
        const Clock::time_point start = Clock::now();
        tick();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return MedianAndWorst(std::move(times));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    CZelDevices configuration;
    configuration.Add(nullptr, CZelDevice::kUserKind);
    configuration.Select(1);
    CZelDevice& device = *configuration.GetAt(1);
    AddBenchSignals(device, kSignals, kFirstId);
    device.Recalculate();
    CBusyChannel channel;
    device.SetChannel(&channel);

    CGridColumnSetup setup;
    DefineSignalsSetup(setup);
    CZelGridSignals grid(configuration, &setup);
    grid.ApplyColumnSetup();
    CGridView view;
    view.setModel(&grid);
    view.resize(1900, 1000); // every row and every column on screen
    view.show();
    QApplication::processEvents();

    const BenchTimes model = Measure([&] {
        device.Receive();
        grid.RefreshValues();
    });
    const BenchTimes painted = Measure([&] {
        device.Receive();
        grid.RefreshValues();
        // The view paints what the refresh marked dirty: the live cells only.
        QApplication::processEvents();
    });
    device.SetChannel(nullptr);
    std::printf("live tick, %u signals, %u frames: model %.3f ms median, %.3f ms worst; "
                "with the view's repaint %.3f ms median, %.3f ms worst; %u frames decoded for signal 1\n",
                kSignals, kFramesPerTick, model.median, model.worst, painted.median, painted.worst,
                device.Signals().GetAt(1)->FrameCounter());
    return 0;
}
