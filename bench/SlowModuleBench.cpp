// The longest time the window would go without a repaint during a Read from a slow module
// (40 ms per reply), through the session's exchange check: the desktop program repaints in that
// check once kRepaintMs have passed since its last repaint, so the gaps measured here between
// such repaints are the window's. The module's handshake waits are real.
#include "CcpSettings.h"
#include "DeviceTransfer.h"
#include "Platform.h"
#include "ReportFile.h"
#include "SimBus.h"
#include "ZelDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr uint32_t kReplyDelayMs = 40;
constexpr uint32_t kSignals = 4;
constexpr double kRepaintMs = 50.0;
constexpr double kTargetGapMs = 200.0;

class CPrintingPrompt : public IPrompt {
public:
    PromptAnswer Show(const std::string& text, PromptButtons, PromptIcon) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return PromptAnswer::Cancel;
    }
};

} // namespace

int main()
{
    CPrintingPrompt prompt;
    CPlatform platform;
    platform.prompt = &prompt;
    ProgramWide<CPlatform>::Scope platformScope(platform);
    CReportFile report;
    ProgramWide<CReportFile>::Scope reportScope(report);

    CSimBus bus(SimVendor::Kvaser);
    if (!bus.Failure().empty()) {
        std::fprintf(stderr, "simulated bus not ready: %s\n", bus.Failure().c_str());
        return 1;
    }
    CZelDevice device(1, CZelDevice::kUserKind);
    FillDevice(device, kSignals, 1);
    CCcpZelCan session;
    BindSession(session, bus);
    if (!WriteDevice(session, device).Ok()) {
        std::fprintf(stderr, "the configuration could not be written first\n");
        return 1;
    }

    ZelSimFaults slow;
    slow.replyDelayMs = kReplyDelayMs;
    bus.Module().SetFaults(slow);
    using Clock = std::chrono::steady_clock;
    auto lastRepaint = Clock::now();
    double longestGapMs = 0.0;
    std::size_t repaints = 0;
    session.SetExchangeCheck([&] {
        const auto now = Clock::now();
        const double gapMs = std::chrono::duration<double, std::milli>(now - lastRepaint).count();
        if (gapMs >= kRepaintMs) {
            longestGapMs = std::max(longestGapMs, gapMs);
            lastRepaint = now;
            ++repaints;
        }
        return true;
    });
    const auto start = Clock::now();
    lastRepaint = start;
    const ZelResult read = ReadDevice(session, device);
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(Clock::now() - lastRepaint).count());
    if (!read.Ok()) {
        std::fprintf(stderr, "read failed: %d\n", read.code);
        return 1;
    }
    std::printf("Read of %u signals with %u ms per reply: %.0f ms, %zu repaints\n", kSignals, kReplyDelayMs, totalMs,
                repaints);
    std::printf("longest gap between repaints: %.1f ms (target < %.0f ms)\n", longestGapMs, kTargetGapMs);
    std::printf("%s\n", longestGapMs < kTargetGapMs ? "target met" : "target missed");
    return 0;
}
