// How many frames per second the live decode path of the command line's monitor takes on one
// core: a 32-signal device on 8 identifiers, every frame read, decoded and handed to the sinks,
// without and with a CSV recording (into /dev/null).
#include "BenchDevice.h"
#include "CanChannel.h"
#include "ZelDevices.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr uint32_t kSignals = 32;
constexpr uint32_t kFirstId = 0x100;
constexpr uint32_t kFrames = 2000000;

using Clock = std::chrono::steady_clock;

// Serves frames of the device's identifiers with changing values, one millisecond apart.
class CStreamChannel : public CCanChannel {
public:
    CStreamChannel() : CCanChannel("Kvaser_Leaf_1_1") { m_busOn = 1; }
    int Read(CanRxFrame* out) override
    {
        *out = {};
        out->id = static_cast<int32_t>(kFirstId + m_next % (kSignals / 4));
        out->dlc = 8;
        out->time = m_next;
        for (uint8_t& byte : out->data)
            byte = static_cast<uint8_t>(m_next * 7 + (&byte - out->data));
        ++m_next;
        return 0;
    }

private:
    uint32_t m_next = 0;
};

double FramesPerSecond(CZelDevice& device)
{
    const Clock::time_point start = Clock::now();
    uint32_t decoded = 0;
    while (decoded < kFrames)
        decoded += static_cast<uint32_t>(device.ReceiveWaiting(10000));
    return decoded / std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main()
{
    CStreamChannel channel;
    CBenchDevice bench(kSignals, kFirstId, channel);
    CZelDevice& device = bench.device;

    CLiveFanOut sinks;
    device.SetLiveSink(&sinks);
    const double decodeOnly = FramesPerSecond(device);

    CCsvRecorder recorder;
    recorder.Open("/dev/null", BenchColumns(kSignals));
    sinks.Add(&recorder);
    const double recorded = FramesPerSecond(device);
    std::printf("monitor decode: %u signals on %u identifiers: %.0f frames/s decoded, %.0f frames/s decoded "
                "and recorded to CSV\n",
                kSignals, kSignals / 4, decodeOnly, recorded);
    return 0;
}
