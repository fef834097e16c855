/*
 * Tests CSampleStore, which keeps a ring of timed values per signal fed frame by frame, together
 * with CColumnGrid, which maps millisecond times to plot columns. Also covered are CFrameClock,
 * the plot range helpers and the path from a fake channel through a device to a live sink. Samples
 * generates inputs, and Feed pushes them one value per frame. Column summaries from
 * CSampleRing::Columns are compared against BruteColumns, which rounds each sample to a
 * millisecond and sums it into its column. The cases cover retention by age and count, bounded
 * memory, column starts, gaps and lookups by time.
 */
#include "ModelTestSupport.h"
#include "SampleStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Fed {
    double seconds;
    double value;
};

// A signal sampled at rate Hz for the time, its values a saw tooth with a spike now and then,
// so the minimum and maximum of any span are easy to get wrong.
std::vector<Fed> Samples(double rate, double seconds)
{
    std::vector<Fed> samples;
    // For example, 100 Hz for 30 s gives 3000 samples at i / 100, from 0 to 29.99 s.
    const auto count = static_cast<std::size_t>(rate * seconds);
    for (std::size_t i = 0; i < count; ++i) {
        // Values run from -40 to 56 and wrap every 97 samples. Every 1013th sample, starting at
        // index 500, becomes 1000 + i, so the spikes differ from one another.
        double value = static_cast<double>(i % 97) - 40.0;
        if (i % 1013 == 500)
            value = 1000.0 + static_cast<double>(i);
        samples.push_back({static_cast<double>(i) / rate, value});
    }
    return samples;
}

// Each sample goes in its own OnFrame call as a one-element span for the given signal number.
void Feed(CSampleStore& store, const std::vector<Fed>& samples, uint32_t signal = 1)
{
    for (const Fed& sample : samples) {
        const LiveValue value{signal, sample.value};
        store.OnFrame(sample.seconds, std::span(&value, 1));
    }
}

// The columns of the grid worked out sample by sample.
std::vector<SampleColumn> BruteColumns(const std::vector<Fed>& samples, const CColumnGrid& grid, int64_t first,
                                       std::size_t n, double until)
{
    // Result index c is grid column first + c. Samples outside that window, or whose rounded time
    // is past until, are skipped. Values are kept as float so the exact comparisons match the
    // ring.
    std::vector<SampleColumn> columns(n);
    for (const Fed& sample : samples) {
        const int64_t ms = std::llround(sample.seconds * 1000.0);
        const int64_t c = grid.ColumnOf(ms) - first;
        if (c < 0 || c >= static_cast<int64_t>(n) || static_cast<double>(ms) / 1000.0 > until)
            continue;
        const auto v = static_cast<float>(sample.value);
        SampleColumn& column = columns[static_cast<std::size_t>(c)];
        column.first = column.count == 0 ? v : column.first;
        column.min = column.count == 0 ? v : std::min(column.min, v);
        column.max = column.count == 0 ? v : std::max(column.max, v);
        column.last = v;
        ++column.count;
    }
    return columns;
}

// Min, max, first and last are compared only where the expected count is non-zero.
void ExpectColumns(const std::vector<SampleColumn>& columns, const std::vector<SampleColumn>& expected)
{
    ASSERT_EQ(columns.size(), expected.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "column " << i);
        ASSERT_EQ(columns[i].count, expected[i].count);
        if (expected[i].count == 0)
            continue;
        ASSERT_EQ(columns[i].min, expected[i].min);
        ASSERT_EQ(columns[i].max, expected[i].max);
        ASSERT_EQ(columns[i].first, expected[i].first);
        ASSERT_EQ(columns[i].last, expected[i].last);
    }
}

TEST(SampleStore, KeepsOnlyTheLastKeptSecondsAndAtMostTheMaximumCount)
{
    // A 10 s store fed 100 Hz for 30 s is expected to keep 19.99 to 29.99 s, which is 1001
    // samples. The capped store keeps 300 s but at most 1000 samples, so of 5000 at 1 kHz it keeps
    // the last 1000, from 4.0 s.
    CSampleStore store(10.0);
    Feed(store, Samples(100.0, 30.0));
    const CSampleRing* ring = store.Find(1);
    ASSERT_NE(ring, nullptr);
    EXPECT_DOUBLE_EQ(ring->LastTime(), 29.99);
    EXPECT_DOUBLE_EQ(ring->FirstTime(), 19.99);
    EXPECT_EQ(ring->Size(), 1001u);
    EXPECT_DOUBLE_EQ(store.NewestTime(), 29.99);

    CSampleStore capped(300.0, 1000);
    Feed(capped, Samples(1000.0, 5.0));
    EXPECT_EQ(capped.Find(1)->Size(), 1000u);
    EXPECT_DOUBLE_EQ(capped.Find(1)->FirstTime(), 4.0);
}

TEST(SampleStore, MemoryStaysBoundedHoweverLongItRuns)
{
    // Two minutes at 500 Hz fill the 60 s window. The next two minutes start at index 60000 (120
    // s), and may add at most sizeof(float) * 2 * kChunkSize bytes.
    CSampleStore store(60.0);
    Feed(store, Samples(500.0, 120.0));
    const std::size_t afterTwoMinutes = store.MemoryBytes();
    std::vector<Fed> later = Samples(500.0, 240.0);
    later.erase(later.begin(), later.begin() + 60000);
    Feed(store, later);
    EXPECT_LE(store.MemoryBytes(), afterTwoMinutes + sizeof(float) * 2 * CSampleRing::kChunkSize);
    // A signal that stopped arriving is dropped once the others have moved on.
    const LiveValue late{2, 1.0};
    // Signal 2 gets one value at 240 s. Once signal 1 has reached 302 and 303 s, more than 60 s
    // later, Find(2) is expected to be null.
    store.OnFrame(240.0, std::span(&late, 1));
    Feed(store, {{302.0, 1.0}, {303.0, 2.0}});
    EXPECT_EQ(store.Find(2), nullptr);
}

// Column k of a grid starts k column widths after time 0: to the millisecond for narrow columns,
// at a whole bucket near it for wide ones.
TEST(SampleStore, GridColumnsStartAtWholeMultiplesOfTheirWidth)
{
    // Widths below 2 * kBucketMs ms are expected to start columns on exact milliseconds, and wider
    // ones on whole buckets. Columns 1449, 1450 and 98765 catch drift from rounding.
    for (const double seconds : {0.0004, 0.001, 0.0068966, 0.041379, 0.127, 0.128, 0.2069, 1.5}) {
        const CColumnGrid grid(seconds);
        const double columnMs = seconds * 1000.0;
        EXPECT_EQ(grid.ByBuckets(), columnMs >= 2.0 * CColumnGrid::kBucketMs) << seconds;
        for (const int64_t column : {int64_t{0}, int64_t{1}, int64_t{7}, int64_t{1449}, int64_t{1450}, int64_t{98765}}) {
            SCOPED_TRACE(testing::Message() << seconds << " s, column " << column);
            const int64_t start = grid.StartMs(column);
            // StartMs gives the first millisecond of the column. That millisecond maps to the
            // column or a later one, because columns narrower than 1 ms can share a millisecond.
            // The millisecond before maps to an earlier column.
            EXPECT_GE(grid.ColumnOf(start), column);
            EXPECT_LT(grid.ColumnOf(start - 1), column);
            const double exact = static_cast<double>(column) * columnMs;
            if (grid.ByBuckets()) {
                EXPECT_EQ(start % CColumnGrid::kBucketMs, 0);
                EXPECT_LE(std::abs(static_cast<double>(start) - exact), CColumnGrid::kBucketMs / 2.0);
            } else {
                // The exact start rounded up to a whole millisecond, with 1e-9 absorbing floating
                // error. For example, 0.0004 s and column 7 give 2.8 ms, which becomes 3.
                EXPECT_EQ(start, static_cast<int64_t>(std::ceil(exact - 1e-9)));
            }
        }
    }
}

TEST(SampleStore, ColumnsGiveMinimumMaximumFirstAndLastOfTheirSpan)
{
    // 20 s at 1.5 kHz gives 30000 samples, more than there are milliseconds, so some rounded times
    // repeat.
    const std::vector<Fed> samples = Samples(1500.0, 20.0);
    CSampleStore store;
    Feed(store, samples);
    const CSampleRing& ring = *store.Find(1);
    constexpr double kAll = std::numeric_limits<double>::infinity();
    struct Case {
        double columnSeconds;
        int64_t first;
        std::size_t columns;
        double until; // a paused plot leaves out what came later
    } const cases[] = {{0.0068966, 0, 1450, kAll},   {0.0068966, 1200, 1450, kAll}, {0.041379, -20, 640, kAll},
                       {0.0004, 8000, 3000, kAll},    {0.0068966, 0, 1450, 7.3456},  {0.2069, 0, 97, kAll},
                       {0.2069, -3, 1450, kAll},      {0.2069, 10, 20, 12.345},      {1.5, 0, 14, 9.0},
                       {25.0, 0, 1, kAll}};
    // The cases include negative first columns, windows past the end of the data, widths below a
    // millisecond, bucketed widths, and until values that cut a column short.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columnSeconds << " s from column " << c.first << " until " << c.until);
        const CColumnGrid grid(c.columnSeconds);
        std::vector<SampleColumn> columns(c.columns);
        ring.Columns(grid, c.first, columns, c.until);
        ExpectColumns(columns, BruteColumns(samples, grid, c.first, c.columns, c.until));
    }
    // Over all 20 s, the low is the sawtooth bottom of -40 and the high is the largest spike. A
    // span after the data gives nothing. The zero-length span at 3.0 s holds only sample 4500,
    // since 3.0 * 1500 = 4500.
    const std::optional<ValueRange> range = ring.Range(0.0, 20.0);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->low, -40.0);
    const auto highest = std::max_element(samples.begin(), samples.end(),
                                          [](const Fed& a, const Fed& b) { return a.value < b.value; });
    EXPECT_EQ(range->high, highest->value);
    EXPECT_FALSE(ring.Range(30.0, 40.0).has_value());
    EXPECT_EQ(ring.Range(3.0, 3.0)->low, static_cast<float>(samples[4500].value));
}

// Dropping the oldest samples cuts a bucket in two: the columns count only the samples kept.
TEST(SampleStore, ColumnsAfterTheOldestSamplesWereDroppedHoldOnlyThoseKept)
{
    const std::vector<Fed> samples = Samples(1000.0, 30.0);
    // 30 s at 1 kHz into a 10 s store keeps the samples from 19.999 s on. The columns from
    // ColumnOf(19000) therefore start in buckets that are only partly kept, and kept is the
    // matching tail of samples.
    CSampleStore store(10.0);
    Feed(store, samples);
    const CSampleRing& ring = *store.Find(1);
    ASSERT_EQ(ring.FirstTime(), 19.999);
    const std::vector<Fed> kept(samples.end() - static_cast<std::ptrdiff_t>(ring.Size()), samples.end());
    for (const double seconds : {0.2069, 0.0068966}) {
        const CColumnGrid grid(seconds);
        std::vector<SampleColumn> columns(200);
        const int64_t first = grid.ColumnOf(19000);
        ring.Columns(grid, first, columns);
        ExpectColumns(columns, BruteColumns(kept, grid, first, columns.size(), 1e9));
    }
}

// The value range of a span counts its samples only: not those before or after it, nor those
// dropped from a chunk that still holds kept ones (here a spike at 19.751 s).
TEST(SampleStore, ValueRangeOfASpanHoldsOnlyItsKeptSamples)
{
    const std::vector<Fed> samples = Samples(1000.0, 30.0);
    CSampleStore store(10.0);
    Feed(store, samples);
    const CSampleRing& ring = *store.Find(1);
    const std::vector<Fed> kept(samples.end() - static_cast<std::ptrdiff_t>(ring.Size()), samples.end());
    const struct {
        double begin, end;
    } spans[] = {{0.0, 30.0}, {19.0, 20.5}, {20.0, 20.0}, {20.7, 29.5}, {25.3, 25.9}, {24.5761, 28.672}};
    for (const auto& span : spans) {
        SCOPED_TRACE(testing::Message() << span.begin << " .. " << span.end << " s");
        std::optional<ValueRange> expected;
        for (const Fed& sample : kept) {
            if (sample.seconds < span.begin || sample.seconds > span.end)
                continue;
            const auto v = static_cast<float>(sample.value);
            expected = expected ? ValueRange{std::min<double>(expected->low, v), std::max<double>(expected->high, v)}
                                : ValueRange{v, v};
        }
        const std::optional<ValueRange> range = ring.Range(span.begin, span.end);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->low, expected->low);
        EXPECT_EQ(range->high, expected->high);
    }
    EXPECT_FALSE(ring.Range(30.5, 40.0).has_value());
    // A span that ends before the first kept sample at 19.999 s gives no range.
    EXPECT_FALSE(ring.Range(5.0, 19.0).has_value());
}

// A sample that comes more than four periods after the one before is marked; the jitter and the
// millisecond steps of a fast signal and one or two lost frames are not.
TEST(SampleStore, ASampleAfterAGapOfMoreThanFourPeriodsIsMarked)
{
    const struct {
        const char* what;
        std::vector<double> times;
        std::vector<double> marked;
    } cases[] = {
        {"1 Hz with a pause", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22}, {20}},
        {"100 Hz, three frames lost", {0, 0.01, 0.02, 0.03, 0.04, 0.08, 0.09}, {}},
        {"100 Hz, four frames lost", {0, 0.01, 0.02, 0.03, 0.04, 0.09, 0.10}, {0.09}},
        {"1.5 kHz stamped to the millisecond",
         {0, 0.0007, 0.0013, 0.002, 0.0027, 0.0033, 0.004, 0.0047, 0.0053, 0.006, 0.0067}, {}},
        {"1.5 kHz, 4 ms without a frame", {0, 0.0007, 0.0013, 0.002, 0.0027, 0.0067, 0.008}, {}},
        {"1.5 kHz, 6 ms without a frame", {0, 0.0007, 0.0013, 0.002, 0.0027, 0.0087, 0.01}, {0.009}},
        {"a second sample long after the first", {0, 100}, {}},
    };
    // The columns are 0.5 ms wide, so each mark is reported as its column's start time. At 100 Hz,
    // a 40 ms step is four periods, not more, and stays unmarked, while 50 ms is marked. At 1.5
    // kHz, a 4 ms hole is expected unmarked and a 6 ms hole marked, at 0.009 s because 0.0087
    // rounds to 9 ms.
    const CColumnGrid grid(0.0005);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSampleStore store(1000.0);
        std::vector<Fed> samples;
        for (double t : c.times)
            samples.push_back({t, 1.0});
        Feed(store, samples);
        // Enough columns to reach the last sample's rounded millisecond.
        std::vector<SampleColumn> columns(static_cast<std::size_t>(grid.ColumnOf(std::llround(c.times.back() * 1000)) + 1));
        store.Find(1)->Columns(grid, 0, columns);
        std::vector<double> marked;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].afterGap)
                marked.push_back(static_cast<double>(grid.StartMs(static_cast<int64_t>(i))) / 1000.0);
        }
        ASSERT_EQ(marked.size(), c.marked.size());
        for (std::size_t i = 0; i < marked.size(); ++i)
            EXPECT_DOUBLE_EQ(marked[i], c.marked[i]);
    }
    // The mark stays with its sample whichever columns sum it up.
    CSampleStore store;
    std::vector<Fed> withPause;
    // Fifty samples 50 ms apart, then fifty more starting at 32.5 s. With 0.2069 s columns, only
    // the column holding 32500 ms may carry the mark.
    for (int i = 0; i < 100; ++i)
        withPause.push_back({i * 0.05 + (i >= 50 ? 30.0 : 0.0), 1.0});
    Feed(store, withPause);
    const CColumnGrid wide(0.2069);
    std::vector<SampleColumn> columns(200);
    store.Find(1)->Columns(wide, 0, columns);
    const auto firstAfter = static_cast<std::size_t>(wide.ColumnOf(32500));
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_EQ(columns[i].afterGap, i == firstAfter) << i;
}

TEST(SampleStore, LastBeforeGivesTheColumnAndValueOfTheSampleBeforeAColumn)
{
    CSampleStore store;
    // With 0.1 s columns, the samples lie in columns 10, 20, 20 and 50. LastBefore(c) gives the
    // last column with samples before c, and that column's last value. For 21 this is column 20
    // with 25, the later of its two samples. Nothing lies before column 10.
    Feed(store, {{1.0, 10.0}, {2.0, 20.0}, {2.0004, 25.0}, {5.0, 50.0}});
    const CSampleRing& ring = *store.Find(1);
    const CColumnGrid grid(0.1);
    EXPECT_FALSE(ring.LastBefore(grid, 10).has_value());
    const struct {
        int64_t column;
        int64_t lastColumn;
        float value;
    } cases[] = {{11, 10, 10.0f}, {20, 10, 10.0f}, {21, 20, 25.0f}, {50, 20, 25.0f}, {51, 50, 50.0f}, {900, 50, 50.0f}};
    for (const auto& c : cases) {
        const std::optional<ColumnPoint> point = ring.LastBefore(grid, c.column);
        ASSERT_TRUE(point.has_value()) << c.column;
        EXPECT_EQ(point->column, c.lastColumn) << c.column;
        EXPECT_EQ(point->value, c.value) << c.column;
    }
}

TEST(SampleStore, ValueAtGivesTheLastSampleAtOrBeforeTheTime)
{
    CSampleStore store;
    // Times that run backwards are taken as the newest time.
    Feed(store, {{1.0, 10.0}, {2.0, 20.0}, {1.5, 30.0}, {100.0, 40.0}});
    const CSampleRing& ring = *store.Find(1);
    EXPECT_FALSE(ring.ValueAt(0.5).has_value());
    EXPECT_EQ(ring.ValueAt(1.0), 10.0f);
    EXPECT_EQ(ring.ValueAt(1.9), 10.0f);
    EXPECT_EQ(ring.ValueAt(2.0), 30.0f);
    EXPECT_EQ(ring.ValueAt(99.0), 30.0f);
    EXPECT_EQ(ring.ValueAt(500.0), 40.0f);
    EXPECT_EQ(ring.LastValue(), 40.0f);
    EXPECT_EQ(ring.Size(), 4u);
}

TEST(SampleStore, FramesReachTheRingOfEachSignalTheyCarry)
{
    CSampleStore store;
    const LiveValue values[] = {{3, 1.5}, {0, 9.0}, {1, -2.0}};
    // Only the signals in the frame get rings, and Find(0) is expected to be null even though
    // signal 0 was in the frame. Clear leaves the store empty.
    store.OnFrame(0.25, values);
    EXPECT_EQ(store.Find(3)->LastValue(), 1.5f);
    EXPECT_EQ(store.Find(1)->LastValue(), -2.0f);
    EXPECT_EQ(store.Find(2), nullptr);
    EXPECT_EQ(store.Find(0), nullptr);
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(store.Find(1), nullptr);
}

TEST(SampleStore, TimeAndValueRangesOfThePlot)
{
    const struct {
        double newest, window, begin, end;
    } times[] = {{0.0, 10.0, 0.0, 10.0}, {5.0, 10.0, 0.0, 10.0}, {75.0, 60.0, 15.0, 75.0}, {300.0, 300.0, 0.0, 300.0}};
    for (const auto& t : times) {
        const TimeRange range = VisibleTimeRange(t.newest, t.window);
        EXPECT_EQ(range.begin, t.begin) << t.newest << " / " << t.window;
        EXPECT_EQ(range.end, t.end) << t.newest << " / " << t.window;
    }
    const ValueRange flat = PaddedRange({3.0, 3.0});
    EXPECT_EQ(flat.low, 2.0);
    EXPECT_EQ(flat.high, 4.0);
    const ValueRange wide = PaddedRange({0.0, 10.0});
    EXPECT_EQ(wide.low, -0.5);
    EXPECT_EQ(wide.high, 10.5);
}

// 64-bit nanosecond stamps: a pause of any length keeps its time; a wall clock set back does
// not run the time backwards.
TEST(FrameClock, CountsSecondsSinceTheFirstStampAcrossPausesAndNeverBackwards)
{
    // Stamps are nanoseconds, and kSecond is 10^9. Going back from 5 s to 3 s holds at 5 s. The
    // next 250 µs add to 5 s. The jump to 4000 s after the start then adds 3996.99975 s, giving
    // 4002 s. After Reset, the next stamp becomes the new zero.
    constexpr uint64_t kStart = 1700000000000000000u;
    constexpr uint64_t kSecond = 1000000000u;
    const struct {
        uint64_t stamp;
        double seconds;
    } steps[] = {
        {kStart, 0.0},
        {kStart + kSecond / 1000, 0.001},
        {kStart + 5 * kSecond, 5.0},
        {kStart + 3 * kSecond, 5.0},
        {kStart + 3 * kSecond + 250000, 5.00025},
        {kStart + 4000 * kSecond, 4002.0},
    };
    CFrameClock clock;
    for (const auto& step : steps)
        EXPECT_NEAR(clock.Seconds(step.stamp), step.seconds, 1e-9) << step.stamp - kStart;
    clock.Reset();
    EXPECT_EQ(clock.Seconds(7), 0.0);
}

// Collects what the live path hands on.
class CFrameLog : public ILiveFrameSink {
public:
    void OnFrame(double seconds, std::span<const LiveValue> values) override
    {
        // The values are copied out of the span so the log keeps them after the call.
        frames.push_back({seconds, std::vector<LiveValue>(values.begin(), values.end())});
    }
    std::vector<std::pair<double, std::vector<LiveValue>>> frames;
};

TEST(DeviceLiveSink, EveryDecodedFrameReachesTheSinkWithItsTimeAndPhysicalValues)
{
    CModelTestEnvironment environment;
    CZelDevice device(1, CZelDevice::kUserKind);
    // Signal 1 is switched off. Signal 2 is the word at bit 0 of 0x120, scaled -5 to 5. Signal 3
    // is the next word, unscaled. Frames carry bytes 00 80 i, so with byte order 0 signal 3 reads
    // i.
    AddSignal(device, 0x300, 32, 8).SetOn(0);
    CZelSignal& first = AddSignal(device, 0x120, 0, 16);
    first.SetScaleMode(1);
    first.SetFrom(-5.0);
    first.SetTo(5.0);
    AddSignal(device, 0x120, 16, 16);
    device.Recalculate();
    device.SetByteOrder(0);
    CFakeChannel channel;
    device.SetChannel(&channel);
    CFrameLog log;
    device.SetLiveSink(&log);
    // Stamped in nanoseconds, 10 ms apart.
    constexpr uint64_t kMillisecond = 1000000;
    for (uint32_t i = 0; i < 12; ++i)
        channel.queue.push_back({0x120, {0x00, 0x80, static_cast<uint8_t>(i)}, 8, 0, (5000 + 10 * i) * kMillisecond});
    // Identifier 0x121 carries no signal. It is read and counted among the 13 frames, but it
    // reaches the sink with nothing.
    channel.queue.push_back({0x121, {}, 8, 0, 9000 * kMillisecond});

    EXPECT_EQ(device.ReceiveWaiting(100), 13);
    ASSERT_EQ(log.frames.size(), 12u) << "every frame with signals, none dropped";
    // Times count from the first stamp: 5000 ms becomes 0, and the twelfth frame at 5110 ms
    // becomes 0.11 s.
    EXPECT_EQ(log.frames[0].first, 0.0);
    EXPECT_DOUBLE_EQ(log.frames[11].first, 0.11);
    const std::vector<LiveValue>& last = log.frames[11].second;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].signal, 2u);
    EXPECT_DOUBLE_EQ(last[0].value, 0.0); // raw 0x8000 of -5..5
    EXPECT_EQ(last[1].signal, 3u);
    EXPECT_DOUBLE_EQ(last[1].value, 11.0);
    EXPECT_EQ(device.Signals().GetAt(3)->RawUnsigned(), 11u);

    device.SetChannel(nullptr);
    EXPECT_EQ(device.ReceiveWaiting(100), -1);
}

} // namespace
