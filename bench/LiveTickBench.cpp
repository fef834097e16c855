// One live tick of the desktop program without its repaint: a module sending 8,000 frames per
// second (a busy 1 Mbit/s bus) leaves 800 frames per 100 ms tick, which the device decodes into
// 32 signals and hands to the plot's sample store, and to a CSV and a raw-frame recording
// (into /dev/null). Prints the processor time per tick (target: 5 ms at most in a Release build).
#include "BenchClock.h"
#include "BenchDevice.h"
#include "CanChannel.h"
#include "CanutilsRecorder.h"
#include "SampleStore.h"

#include <cstdio>

namespace {

constexpr uint32_t kSignals = 32;
constexpr uint32_t kFirstId = 0x100;
constexpr uint32_t kFramesPerSecond = 8000;
constexpr uint32_t kFramesPerTick = kFramesPerSecond / 10;
constexpr int kTicks = 300;

// Holds one tick's frames of the device's identifiers, stamped in nanoseconds as they arrived.
class CTickChannel : public CCanChannel {
public:
    CTickChannel() : CCanChannel("Kvaser_Leaf_1_1") { m_busOn = 1; }
    void Arrive() { m_waiting += kFramesPerTick; }
    int Read(CanRxFrame* out) override
    {
        if (m_waiting == 0)
            return -2;
        --m_waiting;
        *out = {};
        out->id = static_cast<int32_t>(kFirstId + m_next % (kSignals / 4));
        out->dlc = 8;
        out->time = uint64_t{m_next} * 1000000000u / kFramesPerSecond;
        for (uint8_t& byte : out->data)
            byte = static_cast<uint8_t>(m_next * 7 + (&byte - out->data));
        ++m_next;
        return 0;
    }

private:
    uint32_t m_waiting = 0;
    uint32_t m_next = 0;
};

BenchTimes Ticks(CZelDevice& device, CTickChannel& channel)
{
    std::vector<double> times;
    for (int tick = 0; tick < kTicks; ++tick) {
        channel.Arrive();
        const double start = ThreadMilliseconds();
        device.Receive();
        times.push_back(ThreadMilliseconds() - start);
    }
    return MedianAndWorst(std::move(times));
}

} // namespace

int main()
{
    CTickChannel channel;
    CBenchDevice bench(kSignals, kFirstId, channel);
    CZelDevice& device = bench.device;

    CSampleStore store;
    CLiveFanOut sinks;
    sinks.Add(&store);
    device.SetLiveSink(&sinks);
    const BenchTimes plotted = Ticks(device, channel);

    CCsvRecorder csv;
    csv.Open("/dev/null", BenchColumns(kSignals));
    CCanutilsRecorder raw;
    raw.Open("/dev/null", "can0");
    sinks.Add(&csv);
    sinks.Add(&raw);
    const BenchTimes recorded = Ticks(device, channel);

    std::printf("live tick: %u frames (%u frames/s) into %u signals and the sample store: %.2f ms median, %.2f ms "
                "worst; also recorded to CSV and raw log: %.2f ms median, %.2f ms worst; %llu decoded, %llu dropped\n",
                kFramesPerTick, kFramesPerSecond, kSignals, plotted.median, plotted.worst, recorded.median,
                recorded.worst, static_cast<unsigned long long>(device.DecodedFrames()),
                static_cast<unsigned long long>(device.DroppedFrames()));
    return 0;
}
