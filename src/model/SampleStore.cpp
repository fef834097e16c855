/*
 * Keeps each signal's live samples by number and reduces them to per-pixel-column summaries and
 * value ranges for a plot. CSampleStore::OnFrame hands each value to its signal's CSampleRing. The
 * ring's Add appends the value to the newest chunk, updates the run, chunk and bucket summaries
 * and the gap marks, and drops the oldest samples past the count bound; the store then trims by
 * kept time. Reads turn a time into a chunk and index with FirstAtOrAfter, a search over the chunk
 * summaries. Columns then walks the samples or merges bucket summaries, by the grid's column
 * width.
 */
#include "SampleStore.h"

#include <algorithm>
#include <cmath>

// For newest 3 and window 10 the span is 0..10; for newest 25 it is 15..25, so the axis stays
// fixed until a full window has arrived.
TimeRange VisibleTimeRange(double newest, double windowSeconds)
{
    if (newest < windowSeconds)
        return {0.0, windowSeconds};
    return {newest - windowSeconds, newest};
}

// The negated test also catches high equal to low, or values that do not compare: {3, 3} gives {2,
// 4}, while {2, 4} gets a 0.1 margin and gives {1.9, 4.1}.
ValueRange PaddedRange(ValueRange range)
{
    if (!(range.high > range.low))
        return {range.low - 1.0, range.low + 1.0};
    const double margin = (range.high - range.low) * 0.05;
    return {range.low - margin, range.high + margin};
}

namespace {

// Whole milliseconds from the floor of a division, for times before 0 too.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    // Integer division truncates toward zero, so a negative value needs one step down: -1 / 64 is
    // 0, and 0 > -1 gives -1. Expects a positive divisor.
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// The first whole millisecond whose time in seconds is not before the time.
int64_t CeilMs(double seconds)
{
    // Times beyond 1e15 seconds either way are clamped so the product below fits int64_t; NaN
    // takes the upper clamp.
    constexpr double kFar = 1e15;
    if (!(seconds < kFar))
        return static_cast<int64_t>(kFar);
    if (!(seconds > -kFar))
        return -static_cast<int64_t>(kFar);
    // The two loops correct the rounding of the product so the result obeys the same division by
    // 1000 used elsewhere in this file: ms / 1000 is at least the time, (ms - 1) / 1000 is below
    // it.
    auto ms = static_cast<int64_t>(std::ceil(seconds * 1000.0));
    while (static_cast<double>(ms - 1) / 1000.0 >= seconds)
        --ms;
    while (static_cast<double>(ms) / 1000.0 < seconds)
        ++ms;
    return ms;
}

// The last whole millisecond whose time in seconds is not after the time.
int64_t FloorMs(double seconds)
{
    constexpr double kFar = 1e15;
    if (!(seconds < kFar))
        return static_cast<int64_t>(kFar);
    // From the ceiling, one step back when it lies after the time: 1.0005 s has ceiling 1001 and
    // floor 1000; 1.001 s gives 1001 for both.
    const int64_t ms = CeilMs(seconds);
    return static_cast<double>(ms) / 1000.0 > seconds ? ms - 1 : ms;
}

void Track(float& low, float& high, bool first, float value)
{
    // With first set, both ends start from the value and the previous contents are discarded.
    low = first ? value : std::min(low, value);
    high = first ? value : std::max(high, value);
}

void Merge(SampleColumn& column, float first, float last, float low, float high, uint32_t count, bool afterGap)
{
    // A column's first value and gap mark come from its first contribution only, so contributions
    // must be merged in time order; last is overwritten each time.
    if (column.count == 0) {
        column.first = first;
        column.min = low;
        column.max = high;
        column.afterGap = afterGap;
    } else {
        column.min = std::min(column.min, low);
        column.max = std::max(column.max, high);
    }
    column.last = last;
    column.count += count;
}

} // namespace

// The width is held at 1e-3 ms at least so the reciprocal stays finite; columns of 128 ms or more
// go by buckets, e.g. 0.2 s per column is 200 ms, by buckets.
CColumnGrid::CColumnGrid(double columnSeconds)
    : m_columnMs(std::max(columnSeconds * 1000.0, 1e-3)), m_columnsPerMs(1.0 / m_columnMs),
      m_byBuckets(m_columnMs >= 2.0 * kBucketMs)
{
}

int64_t CColumnGrid::BucketColumn(int64_t bucket) const
{
    // A bucket goes to the column of its middle: bucket 3 spans 192..255 ms, middle 224, and with
    // 200 ms columns lands in column 1.
    return static_cast<int64_t>(
        std::floor((static_cast<double>(bucket * kBucketMs) + kBucketMs / 2.0) * m_columnsPerMs));
}

int64_t CColumnGrid::ColumnOf(int64_t ms) const
{
    if (m_byBuckets)
        return BucketColumn(FloorDivide(ms, kBucketMs));
    // Floor, not truncation, keeps times before 0 in negative columns: with 10 ms columns, -5 ms
    // is column -1.
    return static_cast<int64_t>(std::floor(static_cast<double>(ms) * m_columnsPerMs));
}

int64_t CColumnGrid::StartMs(int64_t column) const
{
    // From the estimate to the exact border of the same arithmetic as ColumnOf.
    if (m_byBuckets) {
        // With 200 ms columns, column 1: the estimate is ceil((200 - 32) / 64) = 3; bucket 2 maps
        // to column 0 and bucket 3 to column 1, so the start is 192 ms, a bucket border.
        auto bucket = static_cast<int64_t>(
            std::ceil((static_cast<double>(column) * m_columnMs - kBucketMs / 2.0) / kBucketMs));
        while (BucketColumn(bucket - 1) >= column)
            --bucket;
        while (BucketColumn(bucket) < column)
            ++bucket;
        return bucket * kBucketMs;
    }
    // The start is the smallest millisecond that ColumnOf puts in the column, so
    // StartMs(ColumnOf(t)) <= t < StartMs(ColumnOf(t) + 1).
    auto ms = static_cast<int64_t>(std::ceil(static_cast<double>(column) * m_columnMs));
    while (ColumnOf(ms - 1) >= column)
        --ms;
    while (ColumnOf(ms) < column)
        ++ms;
    return ms;
}

// Up to kChunkSize samples whose times are 16-bit offsets from baseMs, so one chunk spans at most
// 65535 ms; with runs of 32 it keeps 128 run summaries.
struct CSampleRing::Chunk {
    static constexpr std::size_t kRuns = kChunkSize / kRunSize;
    static constexpr int64_t kMaxOffsetMs = 0xFFFF;

    // What a search within the chunk asks first, together in one cache line.
    int64_t baseMs = 0;
    int64_t lastMs = 0;
    std::size_t count = 0;
    std::array<uint16_t, kChunkSize> offsetMs;
    std::array<float, kChunkSize> values;
    std::array<uint16_t, kRuns> runFirstMs; // offsetMs of each run's first sample: a small index of the times
    std::array<float, kRuns> runMin, runMax;

    int64_t Ms(std::size_t i) const { return baseMs + offsetMs[i]; }
    // A chunk refuses a sample when full or when the offset would not fit 16 bits; it relies on ms
    // never being below baseMs, which Add's clamp to the newest time gives.
    bool Takes(int64_t ms) const { return count < kChunkSize && ms - baseMs <= kMaxOffsetMs; }
    void Append(int64_t ms, float value)
    {
        // A sample at a run border starts that run's minimum and maximum afresh and records its
        // offset as the run's first time.
        Track(runMin[count / kRunSize], runMax[count / kRunSize], count % kRunSize == 0, value);
        offsetMs[count] = static_cast<uint16_t>(ms - baseMs);
        if (count % kRunSize == 0)
            runFirstMs[count / kRunSize] = offsetMs[count];
        values[count] = value;
        lastMs = ms;
        ++count;
    }
    // The first index in from..to whose time is at least the time. A column ends a few runs on:
    // the runs' first times find its run without touching the samples between.
    std::size_t FirstAtLeast(std::size_t from, std::size_t to, int64_t ms) const
    {
        // After these exits the time lies past Ms(from) and at most at the last time in range, so
        // its offset fits 16 bits.
        if (from >= to || ms <= Ms(from))
            return from;
        if (ms > (to == count ? lastMs : Ms(to - 1)))
            return to;
        const auto offset = static_cast<uint16_t>(ms - baseMs);
        // Walks the runs after from's run until one starts at or after the time or reaches to; the
        // answer then lies in the run before it, searched by lower_bound.
        std::size_t run = from / kRunSize + 1;
        while (run * kRunSize < to && runFirstMs[run] < offset)
            ++run;
        // Every sample before the run is earlier than the time; its first one is not.
        const auto begin = offsetMs.begin() + static_cast<std::ptrdiff_t>(std::max(from, (run - 1) * kRunSize));
        const auto end = offsetMs.begin() + static_cast<std::ptrdiff_t>(std::min(to, run * kRunSize));
        return static_cast<std::size_t>(std::lower_bound(begin, end, offset) - offsetMs.begin());
    }
    // The same by halving, for a time that may lie anywhere in the chunk.
    std::size_t Find(std::size_t from, int64_t ms) const
    {
        // Same early exits as FirstAtLeast, then a plain binary search of the offsets from from to
        // count.
        if (from >= count || ms <= Ms(from))
            return from;
        if (ms > lastMs)
            return count;
        const auto offset = static_cast<uint16_t>(ms - baseMs);
        return static_cast<std::size_t>(
            std::lower_bound(offsetMs.begin() + static_cast<std::ptrdiff_t>(from),
                             offsetMs.begin() + static_cast<std::ptrdiff_t>(count), offset) - offsetMs.begin());
    }
    // Lowest and highest value of the samples from..to, from the run summaries where they fit.
    void MinMax(std::size_t from, std::size_t to, float& low, float& high) const
    {
        // Needs from < to: values[from] seeds both ends. For from 30 and to 100 it takes samples
        // 30 and 31, runs 32..63 and 64..95 by their summaries, then samples 96..99.
        low = values[from];
        high = values[from];
        const auto take = [&](float min, float max) {
            low = std::min(low, min);
            high = std::max(high, max);
        };
        while (from < to && from % kRunSize != 0)
            take(values[from], values[from]), ++from;
        while (from + kRunSize <= to)
            take(runMin[from / kRunSize], runMax[from / kRunSize]), from += kRunSize;
        while (from < to)
            take(values[from], values[from]), ++from;
    }
};

// The samples of one bucket: its number counts from the ring's base bucket.
struct CSampleRing::Bucket {
    // number fits 32 bits because it counts from m_bucketBase rather than from time 0.
    uint32_t number = 0;
    uint32_t count = 0;
    float min = 0.0f, max = 0.0f, first = 0.0f, last = 0.0f;
    bool afterGap = false;
};

// A bound of 0 is raised to 1 so Add always keeps the newest sample.
CSampleRing::CSampleRing(std::size_t maxSamples) : m_maxSamples(std::max<std::size_t>(maxSamples, 1)) {}

CSampleRing::~CSampleRing() = default;

void CSampleRing::Add(double seconds, double value)
{
    // Rounded to the millisecond and never below the newest time, so offsets, run first times,
    // chunk summaries and m_gaps stay sorted for the searches; e.g. 1.2344 s becomes 1234 ms.
    int64_t ms = std::llround(seconds * 1000.0);
    if (m_added > 0)
        ms = std::max(ms, m_recent[(m_added - 1) % kRecent]);
    // Checked before the time enters m_recent, so the period comes from the earlier samples only.
    const bool afterGap = FollowsGap(ms);
    const auto stored = static_cast<float>(value);
    // A new chunk also opens once 65.535 s have passed since its base, even if not full; its
    // summary starts at the value, so the Track below leaves it unchanged.
    if (m_chunks.empty() || !m_chunks.back()->Takes(ms)) {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_chunks.back()->baseMs = ms;
        m_summaries.push_back({ms, stored, stored});
    }
    m_chunks.back()->Append(ms, stored);
    ChunkSummary& summary = m_summaries.back();
    summary.lastMs = ms;
    Track(summary.min, summary.max, false, stored);
    AddToBucket(ms, stored, afterGap);
    if (afterGap)
        m_gaps.push_back(ms);
    m_recent[m_added % kRecent] = ms;
    ++m_added;
    ++m_size;
    // Once maxSamples is reached, each new sample drops exactly the oldest one.
    if (m_size > m_maxSamples)
        DropFront(m_size - m_maxSamples);
}

// The period is the mean step of the newest samples, at least the stamps' millisecond.
bool CSampleRing::FollowsGap(int64_t ms) const
{
    // Example: the last nine times 0, 10, ..., 80 give a period of 80 / 8 = 10 ms; a sample at 125
    // ms is 45 ms on, more than 4 periods, and marked; one at 120 ms is not. The 1 ms floor keeps
    // equal stamps from marking every step.
    const auto known = static_cast<std::size_t>(std::min<uint64_t>(m_added, kRecent));
    if (known < 2)
        return false;
    const int64_t last = m_recent[(m_added - 1) % kRecent];
    const int64_t oldest = m_recent[(m_added - known) % kRecent];
    const double period = std::max(1.0, static_cast<double>(last - oldest) / static_cast<double>(known - 1));
    return static_cast<double>(ms - last) > kGapPeriods * period;
}

void CSampleRing::AddToBucket(int64_t ms, float value, bool afterGap)
{
    // Since times never decrease, a sample either adds to the back bucket or opens a newer one;
    // the base is taken afresh whenever the vector is empty.
    const int64_t bucket = FloorDivide(ms, CColumnGrid::kBucketMs);
    if (m_buckets.empty())
        m_bucketBase = bucket;
    const auto number = static_cast<uint32_t>(bucket - m_bucketBase);
    if (m_buckets.empty() || m_buckets.back().number != number) {
        // A quarter more at a time: the buckets of the kept time without doubling them.
        if (m_buckets.size() == m_buckets.capacity())
            m_buckets.reserve(m_buckets.size() + m_buckets.size() / 4 + 16);
        // A new bucket starts with the sample as its min, max, first and last.
        m_buckets.push_back({number, 1, value, value, value, value, afterGap});
        return;
    }
    Bucket& back = m_buckets.back();
    Track(back.min, back.max, false, value);
    back.last = value;
    ++back.count;
}

void CSampleRing::DropFront(std::size_t count)
{
    // Whole front chunks go with their summaries; within the last one reached only m_start moves,
    // so that chunk and its summary stay.
    while (count > 0 && !m_chunks.empty()) {
        const std::size_t live = m_chunks.front()->count - m_start;
        if (count < live) {
            m_start += count;
            m_size -= count;
            break;
        }
        m_chunks.pop_front();
        m_summaries.pop_front();
        m_start = 0;
        m_size -= live;
        count -= live;
    }
    if (m_size == 0) {
        m_buckets.clear();
        m_firstBucket = 0;
        m_gaps.clear();
        return;
    }
    // Buckets before the one holding the first kept sample are skipped; that bucket itself stays
    // though its summary may still count dropped samples.
    const int64_t firstMs = m_chunks.front()->Ms(m_start);
    const int64_t firstBucket = FloorDivide(firstMs, CColumnGrid::kBucketMs) - m_bucketBase;
    while (m_firstBucket < m_buckets.size() && m_buckets[m_firstBucket].number < firstBucket)
        ++m_firstBucket;
    constexpr std::size_t kBatch = 256;
    // Erasing only after 256 skipped buckets spreads the cost of shifting the vector over many
    // drops.
    if (m_firstBucket >= kBatch) {
        m_buckets.erase(m_buckets.begin(), m_buckets.begin() + static_cast<std::ptrdiff_t>(m_firstBucket));
        m_firstBucket = 0;
    }
    // Gap marks older than the first kept sample can no longer be reached by any scan.
    while (!m_gaps.empty() && m_gaps.front() < firstMs)
        m_gaps.pop_front();
}

CSampleRing::Place CSampleRing::FirstAtOrAfter(int64_t ms) const
{
    // The first chunk whose last sample is not before the time holds the sample.
    const auto found = std::partition_point(m_summaries.begin(), m_summaries.end(),
                                            [ms](const ChunkSummary& chunk) { return chunk.lastMs < ms; });
    // lastMs rises across chunks because times never decrease, as partition_point needs; chunk 0
    // is searched from m_start, so dropped samples are never found.
    const auto chunk = static_cast<std::size_t>(found - m_summaries.begin());
    if (chunk == m_chunks.size())
        return {chunk, 0};
    return {chunk, m_chunks[chunk]->Find(StartOf(chunk), ms)};
}

void CSampleRing::DropBefore(double seconds)
{
    // Nothing to do when the first kept sample is already at or after the time.
    if (m_size == 0 || FirstTime() >= seconds)
        return;
    // Keeps the first sample at or after CeilMs(seconds) and counts every live sample before it;
    // when no sample is that new, the count covers the whole ring.
    const Place keep = FirstAtOrAfter(CeilMs(seconds));
    std::size_t count = 0;
    for (std::size_t chunk = 0; chunk < keep.chunk && chunk < m_chunks.size(); ++chunk)
        count += m_chunks[chunk]->count - StartOf(chunk);
    if (keep.chunk < m_chunks.size())
        count += keep.index - StartOf(keep.chunk);
    DropFront(count);
}

void CSampleRing::Clear()
{
    m_chunks.clear();
    m_summaries.clear();
    m_buckets.clear();
    m_firstBucket = 0;
    m_gaps.clear();
    m_start = 0;
    m_size = 0;
    m_added = 0;
}

double CSampleRing::FirstTime() const
{
    // The first live sample is at m_start in the front chunk, not at index 0.
    return m_size == 0 ? 0.0 : static_cast<double>(m_chunks.front()->Ms(m_start)) / 1000.0;
}

double CSampleRing::LastTime() const
{
    return m_size == 0 ? 0.0 : static_cast<double>(m_chunks.back()->lastMs) / 1000.0;
}

float CSampleRing::LastValue() const
{
    return m_size == 0 ? 0.0f : m_chunks.back()->values[m_chunks.back()->count - 1];
}

std::optional<float> CSampleRing::ValueAt(double seconds) const
{
    if (m_size == 0 || seconds < FirstTime())
        return std::nullopt;
    // The first sample at or after FloorMs + 1 is the first strictly after the time; the answer is
    // the one before it. Samples at 1.000 and 1.010 s and a time of 1.005 give 1006 ms, hence the
    // sample at 1.000 s.
    const Place after = FirstAtOrAfter(FloorMs(seconds) + 1);
    if (after.index > StartOf(after.chunk))
        return m_chunks[after.chunk]->values[after.index - 1];
    // The check against FirstTime ensures a sample before after exists, so after.chunk is above 0
    // here.
    return m_chunks[after.chunk - 1]->values[m_chunks[after.chunk - 1]->count - 1];
}

std::optional<ColumnPoint> CSampleRing::LastBefore(const CColumnGrid& grid, int64_t column) const
{
    if (m_size == 0)
        return std::nullopt;
    // The answer is the sample before the first one at or after the column's start; there is none
    // when that is the first kept sample.
    const Place after = FirstAtOrAfter(grid.StartMs(column));
    if (after.chunk == 0 && after.index == m_start)
        return std::nullopt;
    const Chunk& chunk = after.index > StartOf(after.chunk) ? *m_chunks[after.chunk] : *m_chunks[after.chunk - 1];
    const std::size_t index = after.index > StartOf(after.chunk) ? after.index - 1 : chunk.count - 1;
    // The returned column is the sample's own, below the asked one.
    return ColumnPoint{grid.ColumnOf(chunk.Ms(index)), chunk.values[index]};
}

void CSampleRing::Columns(const CColumnGrid& grid, int64_t firstColumn, std::span<SampleColumn> columns,
                          double until) const
{
    // Columns without samples keep count 0.
    std::fill(columns.begin(), columns.end(), SampleColumn{});
    if (columns.empty() || m_size == 0)
        return;
    const int64_t fromMs = grid.StartMs(firstColumn);
    // The end is the first millisecond of the column after the span or the first after until,
    // whichever is earlier.
    const int64_t toMs = std::min(grid.StartMs(firstColumn + static_cast<int64_t>(columns.size())), FloorMs(until) + 1);
    const Sweep sweep{grid, firstColumn, columns};
    if (grid.ByBuckets())
        SumBuckets(fromMs, toMs, sweep);
    else
        Scan(fromMs, toMs, sweep);
}

void CSampleRing::Scan(int64_t fromMs, int64_t toMs, const Sweep& sweep) const
{
    if (fromMs >= toMs)
        return;
    // Each chunk is cut at the first sample at or after toMs; a chunk starting there ends the
    // scan.
    for (Place at = FirstAtOrAfter(fromMs); at.chunk < m_chunks.size(); ++at.chunk, at.index = 0) {
        const Chunk& chunk = *m_chunks[at.chunk];
        if (chunk.Ms(at.index) >= toMs)
            return;
        const std::size_t stop = chunk.Find(at.index, toMs);
        // Column by column: where its samples end, then their minimum and maximum.
        for (std::size_t i = at.index; i < stop;) {
            const int64_t ms = chunk.Ms(i);
            const int64_t column = sweep.grid.ColumnOf(ms);
            // Finds where this column's samples end within the chunk; a column running into the
            // next chunk is merged again from there.
            const std::size_t next = chunk.FirstAtLeast(i + 1, stop, sweep.grid.StartMs(column + 1));
            float low = 0.0f, high = 0.0f;
            chunk.MinMax(i, next, low, high);
            SampleColumn& into = sweep.columns[static_cast<std::size_t>(column - sweep.firstColumn)];
            // m_gaps is sorted, so binary_search tells whether this sample follows a gap; only a
            // column's first contribution can set its mark.
            const bool afterGap = into.count == 0 && std::binary_search(m_gaps.begin(), m_gaps.end(), ms);
            Merge(into, chunk.values[i], chunk.values[next - 1], low, high, static_cast<uint32_t>(next - i), afterGap);
            i = next;
        }
    }
}

void CSampleRing::SumBuckets(int64_t fromMs, int64_t toMs, const Sweep& sweep) const
{
    constexpr int64_t kBucketMs = CColumnGrid::kBucketMs;
    const auto first = m_buckets.begin() + static_cast<std::ptrdiff_t>(m_firstBucket);
    const auto toNumber = [this](int64_t ms) { return FloorDivide(ms, kBucketMs) - m_bucketBase; };
    // The search starts at the first kept bucket, from the bucket number of fromMs.
    auto bucket = std::lower_bound(first, m_buckets.end(), toNumber(fromMs),
                                   [](const Bucket& b, int64_t number) { return b.number < number; });
    SampleColumn* into = nullptr;
    int64_t nextColumn = 0; // the bucket number where the column after into starts
    for (; bucket != m_buckets.end(); ++bucket) {
        const int64_t startMs = (m_bucketBase + bucket->number) * kBucketMs;
        if (startMs >= toMs)
            return;
        // The first kept bucket may have lost samples to a drop, and one reaching past toMs would
        // add samples after the span; both are scanned sample by sample.
        if (bucket == first || startMs + kBucketMs > toMs) {
            Scan(std::max(startMs, fromMs), std::min(startMs + kBucketMs, toMs), sweep);
            continue;
        }
        // nextColumn caches the first bucket number of the next column, so ColumnOf and StartMs
        // run once per column rather than per bucket.
        if (into == nullptr || bucket->number >= nextColumn) {
            const int64_t column = sweep.grid.ColumnOf(startMs);
            into = &sweep.columns[static_cast<std::size_t>(column - sweep.firstColumn)];
            nextColumn = toNumber(sweep.grid.StartMs(column + 1));
        }
        Merge(*into, bucket->first, bucket->last, bucket->min, bucket->max, bucket->count, bucket->afterGap);
    }
}

std::optional<ValueRange> CSampleRing::Range(double begin, double end) const
{
    // Exclusive end at the first millisecond after end; with the start at CeilMs(begin), exactly
    // the samples inside begin..end count.
    const int64_t toMs = FloorMs(end) + 1;
    std::optional<ValueRange> range;
    const auto take = [&range](float low, float high) {
        range = range ? ValueRange{std::min<double>(range->low, low), std::max<double>(range->high, high)}
                      : ValueRange{low, high};
    };
    for (Place at = FirstAtOrAfter(CeilMs(begin)); at.chunk < m_chunks.size(); ++at.chunk, at.index = 0) {
        // A chunk whose samples all count needs only its summary; one that ends before the span
        // does needs no search for its end.
        const ChunkSummary& summary = m_summaries[at.chunk];
        const bool toItsEnd = summary.lastMs < toMs;
        // Requiring index 0 also rules out the front chunk after a partial drop, whose summary
        // still holds the dropped samples' minimum and maximum.
        if (toItsEnd && at.index == 0) {
            take(summary.min, summary.max);
            continue;
        }
        const Chunk& chunk = *m_chunks[at.chunk];
        const std::size_t stop = toItsEnd ? chunk.count : chunk.Find(at.index, toMs);
        // No sample of this chunk lies before toMs, and later chunks are later still.
        if (stop == at.index)
            break;
        float low = 0.0f, high = 0.0f;
        chunk.MinMax(at.index, stop, low, high);
        take(low, high);
    }
    return range;
}

std::size_t CSampleRing::MemoryBytes() const
{
    // Chunks are counted whole whether full or not and buckets by capacity, so this is the memory
    // reserved.
    return sizeof(*this) + m_chunks.size() * (sizeof(Chunk) + sizeof(std::unique_ptr<Chunk>) + sizeof(ChunkSummary))
           + m_buckets.capacity() * sizeof(Bucket) + m_gaps.size() * sizeof(int64_t);
}

CSampleStore::CSampleStore(double keptSeconds, std::size_t maxSamplesPerSignal)
    : m_keptSeconds(keptSeconds), m_maxSamples(maxSamplesPerSignal)
{
}

void CSampleStore::OnFrame(double seconds, std::span<const LiveValue> values)
{
    // Signal numbers are list positions; the bound keeps a stray number from growing the table.
    constexpr uint32_t kMaxSignalNumber = 4096;
    for (const LiveValue& value : values) {
        // Signal numbers start at 1, so 0 is skipped along with numbers above the bound.
        if (value.signal == 0 || value.signal > kMaxSignalNumber)
            continue;
        if (m_rings.size() < value.signal)
            m_rings.resize(value.signal);
        auto& ring = m_rings[value.signal - 1];
        // Rings are made on first use; a number that never arrives below the highest seen costs
        // only an empty pointer.
        if (!ring)
            ring = std::make_unique<CSampleRing>(m_maxSamples);
        ring->Add(seconds, value.value);
        // Each ring is trimmed at once by the frame's own time.
        ring->DropBefore(seconds - m_keptSeconds);
        m_empty = false;
    }
    m_newest = std::max(m_newest, seconds);
    // Signals that stopped arriving are trimmed too, once a second.
    if (m_newest - m_lastDrop >= 1.0) {
        DropOld();
        m_lastDrop = m_newest;
    }
}

void CSampleStore::DropOld()
{
    for (const auto& ring : m_rings) {
        if (ring)
            ring->DropBefore(m_newest - m_keptSeconds);
    }
}

void CSampleStore::Clear()
{
    m_rings.clear();
    m_newest = 0.0;
    m_lastDrop = 0.0;
    m_empty = true;
}

const CSampleRing* CSampleStore::Find(uint32_t signal) const
{
    // Also none for a ring that exists but has been emptied.
    if (signal == 0 || signal > m_rings.size() || !m_rings[signal - 1] || m_rings[signal - 1]->Empty())
        return nullptr;
    return m_rings[signal - 1].get();
}

std::size_t CSampleStore::MemoryBytes() const
{
    // Counts the pointer table by capacity plus each ring's own estimate.
    std::size_t bytes = sizeof(*this) + m_rings.capacity() * sizeof(m_rings[0]);
    for (const auto& ring : m_rings) {
        if (ring)
            bytes += ring->MemoryBytes();
    }
    return bytes;
}
