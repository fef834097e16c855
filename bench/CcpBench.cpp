// A full write of a 32-signal, 10-frame, 32-task configuration and a full read, against the
// zero-latency simulated module through each adapter and its stand-in (the vendor libraries, and
// for SocketCAN the bus server on its own thread behind a Unix socket). Prints the
// number of CCP exchanges and the tool's time per exchange, and of that the processor time of the
// tool's own thread (the rest is the hand-over to the module); the module's mandatory waits are
// left out by a clock whose Sleep returns at once.
#include "BenchClock.h"
#include "CcpSettings.h"
#include "DeviceTransfer.h"
#include "Platform.h"
#include "ReportFile.h"
#include "SimBus.h"
#include "ZelDevice.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr int kRounds = 50;
constexpr double kTargetMicroseconds = 25.0;

class CNoWaitClock : public CSystemClock {
public:
    void Sleep(uint32_t) override {}
};

class CSilentPrompt : public IPrompt {
public:
    PromptAnswer Show(const std::string& text, PromptButtons, PromptIcon) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return PromptAnswer::Cancel;
    }
};

// Prints the figures of one vendor's adapter; false when the transfers could not run.
bool Measure(SimVendor vendor)
{
    CNoWaitClock clock;
    CSilentPrompt prompt;
    CPlatform platform;
    platform.clock = &clock;
    platform.prompt = &prompt;
    ProgramWide<CPlatform>::Scope platformScope(platform);
    CReportFile report;
    ProgramWide<CReportFile>::Scope reportScope(report);

    CSimBus bus(vendor);
    if (!bus.Failure().empty()) {
        std::fprintf(stderr, "%s: simulated bus not ready: %s\n", VendorName(vendor), bus.Failure().c_str());
        return false;
    }
    CZelDevice device(1, CZelDevice::kUserKind);
    FillDevice(device, 32, 10);
    CCcpZelCan session;
    BindSession(session, bus);

    using Clock = std::chrono::steady_clock;
    double writeSeconds = 0;
    double readSeconds = 0;
    std::size_t writeExchanges = 0;
    std::size_t readExchanges = 0;
    const double threadStartMs = ThreadMilliseconds();
    for (int round = 0; round < kRounds; ++round) {
        bus.World().ClearFrameLog();
        const auto writeStart = Clock::now();
        const ZelResult written = WriteDevice(session, device);
        writeSeconds += std::chrono::duration<double>(Clock::now() - writeStart).count();
        writeExchanges += bus.ToolFrames().size();

        bus.World().ClearFrameLog();
        const auto readStart = Clock::now();
        const ZelResult read = ReadDevice(session, device);
        readSeconds += std::chrono::duration<double>(Clock::now() - readStart).count();
        readExchanges += bus.ToolFrames().size();
        if (!written.Ok() || !read.Ok()) {
            std::fprintf(stderr, "%s: transfer failed: write %d, read %d\n", VendorName(vendor), written.code,
                         read.code);
            return false;
        }
    }

    const double threadMs = ThreadMilliseconds() - threadStartMs;
    const double writeUs = writeSeconds * 1e6 / static_cast<double>(writeExchanges);
    const double readUs = readSeconds * 1e6 / static_cast<double>(readExchanges);
    const double allUs = (writeSeconds + readSeconds) * 1e6 / static_cast<double>(writeExchanges + readExchanges);
    std::printf("%s adapter\n", VendorName(vendor));
    std::printf("CCP exchanges: write %zu, read %zu (per round)\n", writeExchanges / kRounds,
                readExchanges / kRounds);
    std::printf("time per exchange: write %.2f us, read %.2f us, all %.2f us (target <= %.0f us)\n", writeUs,
                readUs, allUs, kTargetMicroseconds);
    std::printf("of which processor time of the tool's thread: %.2f us\n",
                threadMs * 1e3 / static_cast<double>(writeExchanges + readExchanges));
    std::printf("%s\n", allUs <= kTargetMicroseconds ? "target met" : "target missed");
    return true;
}

} // namespace

int main()
{
    bool measured = true;
    for (SimVendor vendor : {SimVendor::Kvaser, SimVendor::Vector, SimVendor::SocketCan})
        measured = Measure(vendor) && measured;
    return measured ? 0 : 1;
}
