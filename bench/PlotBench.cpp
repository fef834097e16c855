// The live plot's worst case: 32 signals with 5 minutes of samples at a 1.5 kHz frame rate.
// Prints the memory of the sample store, the processor time of one whole repaint of the plot
// (targets in a Release build: under 100 MB; for the 5-minute span at most 5 ms median and 16 ms
// at worst) for the 5-minute and the 10-second span, and of one live tick: a tenth of a second of
// new frames drawn onto the curves drawn before (target: at most 1 ms median).
// As in the program, where the plot window opens after the main window has drawn text, some text
// is drawn once before anything is measured: Qt's one-time loading of the font is not counted. The
// plot paints into an image drawn before, as a shown window's backing store is. The plot's own
// first paint, which draws the labels it keeps and makes its buffers, is the first of the 5-minute
// repaints and counts in their worst time.
#include "BenchClock.h"
#include "BenchDevice.h"
#include "PlotWidget.h"
#include "SampleStore.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

constexpr uint32_t kSignals = 32;
constexpr double kFrameRate = 1500.0;
constexpr double kSeconds = 300.0;
constexpr int kRepaints = 50;

using Clock = std::chrono::steady_clock;

// Resident memory of this process in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

// Frames from..to - 1 of the module, kFrameRate a second.
void Fill(CSampleStore& store, std::size_t from, std::size_t to)
{
    std::vector<LiveValue> values(kSignals);
    for (std::size_t f = from; f < to; ++f) {
        const double seconds = static_cast<double>(f) / kFrameRate;
        for (uint32_t s = 0; s < kSignals; ++s)
            values[s] = {s + 1, std::sin(seconds * (s + 1)) * 5.0 + s + 0.01 * static_cast<double>(f % 17)};
        store.OnFrame(seconds, values);
    }
}

// The program's main window has drawn text before a plot window opens.
void DrawTextOnce()
{
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    painter.drawText(4, 30, QStringLiteral("Signals AI1 [V]"));
}

// What the plot paints into: a window's backing store, there before the plot paints.
QImage ShownWindow(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Median and worst time of one whole repaint into an image of the widget's size.
BenchTimes Repaint(CPlotWidget& plot)
{
    QImage image = ShownWindow(plot.size());
    std::vector<double> times;
    for (int n = 0; n < kRepaints; ++n) {
        plot.SetWindowSeconds(plot.WindowSeconds()); // draws the curves whole
        const double start = ThreadMilliseconds();
        plot.render(&image);
        times.push_back(ThreadMilliseconds() - start);
    }
    return MedianAndWorst(std::move(times));
}

// Median and worst time of a repaint after each tenth of a second of new frames.
BenchTimes LiveTicks(CSampleStore& store, CPlotWidget& plot, std::size_t& frames)
{
    const auto perTick = static_cast<std::size_t>(kFrameRate / 10.0);
    QImage image = ShownWindow(plot.size());
    plot.render(&image);
    std::vector<double> times;
    for (int n = 0; n < kRepaints; ++n) {
        Fill(store, frames, frames + perTick);
        frames += perTick;
        const double start = ThreadMilliseconds();
        plot.render(&image);
        times.push_back(ThreadMilliseconds() - start);
    }
    return MedianAndWorst(std::move(times));
}

// Median and worst time of the column summaries alone, for every signal over the span.
BenchTimes Summaries(const CSampleStore& store, int width, double seconds)
{
    std::vector<SampleColumn> columns(static_cast<std::size_t>(width));
    const double perColumn = seconds / width;
    const CColumnGrid grid(perColumn);
    const auto end = static_cast<int64_t>(std::ceil(VisibleTimeRange(store.NewestTime(), seconds).end / perColumn));
    std::vector<double> times;
    for (int n = 0; n < kRepaints; ++n) {
        const double start = ThreadMilliseconds();
        for (uint32_t s = 1; s <= kSignals; ++s)
            store.Find(s)->Columns(grid, end - width, columns);
        times.push_back(ThreadMilliseconds() - start);
    }
    return MedianAndWorst(std::move(times));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    DrawTextOnce();
    const double before = ResidentBytes();
    CSampleStore store;
    const Clock::time_point fillStart = Clock::now();
    auto frames = static_cast<std::size_t>(kFrameRate * kSeconds);
    Fill(store, 0, frames);
    const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();
    const double resident = ResidentBytes() - before;

    std::vector<PlotSignal> plotted;
    for (uint32_t s = 1; s <= kSignals; ++s)
        plotted.push_back({s, QStringLiteral("AI%1").arg(s), QStringLiteral("V"), 0.0, 40.0, {}});
    CPlotWidget plot(store, plotted);
    plot.resize(1600, 900);
    plot.SetWindowSeconds(300.0);
    const auto [wholeMedian, wholeWorst] = Repaint(plot);
    plot.SetWindowSeconds(10.0);
    const auto [shortMedian, shortWorst] = Repaint(plot);
    const BenchTimes wholeSummaries = Summaries(store, plot.width(), 300.0);
    const BenchTimes shortSummaries = Summaries(store, plot.width(), 10.0);
    const BenchTimes shortTicks = LiveTicks(store, plot, frames);
    plot.SetWindowSeconds(300.0);
    const BenchTimes wholeTicks = LiveTicks(store, plot, frames);

    std::printf("sample store: %u signals x %.0f s at %.0f Hz = %zu samples; %.1f MB counted, %.1f MB resident; "
                "filled in %.2f s\n",
                kSignals, kSeconds, kFrameRate, store.Find(1)->Size() * kSignals,
                static_cast<double>(store.MemoryBytes()) / 1e6, resident / 1e6, fillSeconds);
    std::printf("plot repaint %dx%d: 5 min span %.2f ms median, %.2f ms worst; 10 s span %.2f ms median, "
                "%.2f ms worst\n",
                plot.width(), plot.height(), wholeMedian, wholeWorst, shortMedian, shortWorst);
    std::printf("of which the column summaries of all signals: 5 min span %.2f ms median, 10 s span %.2f ms median\n",
                wholeSummaries.median, shortSummaries.median);
    std::printf("plot live tick (0.1 s of new frames): 5 min span %.2f ms median, %.2f ms worst; 10 s span %.2f ms "
                "median, %.2f ms worst\n",
                wholeTicks.median, wholeTicks.worst, shortTicks.median, shortTicks.worst);
    return 0;
}
