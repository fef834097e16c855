#pragma once

#include "LiveSamples.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// What one pixel column of a plot shows: the samples that fall into its time span.
struct SampleColumn {
    float min = 0.0f;
    float max = 0.0f;
    float first = 0.0f;
    float last = 0.0f;
    uint32_t count = 0;
    // The first sample came so long after the one before (more than CSampleRing::kGapPeriods of
    // the signal's periods) that a line between them would invent values.
    bool afterGap = false;
};

// A sample of a plot: the pixel column it falls into and its value.
struct ColumnPoint {
    int64_t column = 0;
    float value = 0.0f;
};

struct TimeRange {
    double begin = 0.0;
    double end = 0.0;
};

struct ValueRange {
    double low = 0.0;
    double high = 0.0;
};

// The time span a plot shows: the last window seconds up to the newest sample, or the first
// window seconds while fewer have been received.
TimeRange VisibleTimeRange(double newest, double windowSeconds);
// A value range with a margin that a plot's y axis can show; a single value gets a span of 2.
ValueRange PaddedRange(ValueRange range);

// The pixel columns of a plot on the time axis. Column k holds the samples from k to k + 1 column
// widths after time 0, so a column holds the same samples wherever the plot starts: columns drawn
// a few at a time while live make the picture a whole repaint makes. A column two buckets wide or
// wider takes whole buckets (each to the column of its middle), whose summaries the rings keep.
class CColumnGrid {
public:
    static constexpr int64_t kBucketMs = 64;

    explicit CColumnGrid(double columnSeconds);

    bool ByBuckets() const { return m_byBuckets; }
    // The column of a sample time in whole milliseconds.
    int64_t ColumnOf(int64_t ms) const;
    // The first millisecond of the column.
    int64_t StartMs(int64_t column) const;

private:
    int64_t BucketColumn(int64_t bucket) const;

    double m_columnMs;
    double m_columnsPerMs;
    bool m_byBuckets;
};

// The samples of one signal: the newest ones within the kept time and count, in time order.
// Times are kept to the millisecond (the drivers' stamp resolution), values as float, so a
// sample costs 6 bytes. Per run of 32 samples the minimum, maximum and first time are kept, so a
// column spanning many samples is found and summed up without visiting each; per 64 ms bucket
// holding samples its summary, so a column of a long time span costs a few buckets; per chunk of
// kChunkSize samples its last time, minimum and maximum, so the range of the whole kept time costs
// a few cache lines. Each sample that follows a gap of more than kGapPeriods of the signal's
// periods is marked as it arrives.
class CSampleRing {
public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kRunSize = 32;
    static constexpr double kGapPeriods = 4.0;

    explicit CSampleRing(std::size_t maxSamples);
    ~CSampleRing();
    CSampleRing(const CSampleRing&) = delete;
    CSampleRing& operator=(const CSampleRing&) = delete;

    // A time before the newest one is taken as the newest (times never run backwards).
    void Add(double seconds, double value);
    // Forgets every sample older than the time.
    void DropBefore(double seconds);
    void Clear();

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    // Samples added since the ring was made or cleared: grows with every one, dropped or not.
    uint64_t Added() const { return m_added; }
    double FirstTime() const;
    double LastTime() const;
    float LastValue() const;
    // The value of the last sample at or before the time.
    std::optional<float> ValueAt(double seconds) const;
    // Fills one element per column of the grid from firstColumn on; samples after until are
    // left out.
    void Columns(const CColumnGrid& grid, int64_t firstColumn, std::span<SampleColumn> columns,
                 double until = std::numeric_limits<double>::infinity()) const;
    // The last sample before the column, none without one.
    std::optional<ColumnPoint> LastBefore(const CColumnGrid& grid, int64_t column) const;
    // Lowest and highest value within the span; none without samples there.
    std::optional<ValueRange> Range(double begin, double end) const;
    std::size_t MemoryBytes() const;

private:
    struct Chunk;
    struct Bucket;
    // Where a sample is: its chunk and its index there.
    struct Place {
        std::size_t chunk = 0;
        std::size_t index = 0;
    };
    // Where the summed up columns go.
    struct Sweep {
        const CColumnGrid& grid;
        int64_t firstColumn;
        std::span<SampleColumn> columns;
    };

    bool FollowsGap(int64_t ms) const;
    void AddToBucket(int64_t ms, float value, bool afterGap);
    void DropFront(std::size_t count);
    // The first sample at or after the time; the end place when none.
    Place FirstAtOrAfter(int64_t ms) const;
    std::size_t StartOf(std::size_t chunk) const { return chunk == 0 ? m_start : 0; }
    // Sums up the samples fromMs..toMs - 1 sample by sample (by runs where they fit).
    void Scan(int64_t fromMs, int64_t toMs, const Sweep& sweep) const;
    // The same from the buckets; the first bucket, which may have lost samples, and one that
    // ends after toMs are scanned.
    void SumBuckets(int64_t fromMs, int64_t toMs, const Sweep& sweep) const;

    std::deque<std::unique_ptr<Chunk>> m_chunks;
    // Per chunk the time of its last sample and its lowest and highest value (of the dropped
    // samples too): kept side by side, so a search over the chunks and the range of a long span
    // touch few cache lines and no chunk's own memory.
    struct ChunkSummary {
        int64_t lastMs = 0;
        float min = 0.0f, max = 0.0f;
    };
    std::deque<ChunkSummary> m_summaries;
    std::size_t m_start = 0; // first live sample in the front chunk
    std::size_t m_size = 0;
    std::size_t m_maxSamples;
    // The buckets holding samples, in time order from m_firstBucket on: one block of memory, which
    // a repaint reads straight through; the dropped ones are taken out in batches.
    std::vector<Bucket> m_buckets;
    std::size_t m_firstBucket = 0;
    int64_t m_bucketBase = 0;     // the bucket numbers count from this one
    std::deque<int64_t> m_gaps;   // times of the samples that follow a gap
    static constexpr std::size_t kRecent = 9;
    std::array<int64_t, kRecent> m_recent{}; // times of the newest samples, round robin
    uint64_t m_added = 0;
};

// The live samples of the signals of one device, by signal number; fed by the live decode
// path and read by the plot. Keeps at most the last keptSeconds of every signal.
class CSampleStore : public ILiveFrameSink {
public:
    static constexpr double kKeptSeconds = 300.0;
    // About 7 kHz for the kept time: bounds the memory whatever the frame rate.
    static constexpr std::size_t kMaxSamplesPerSignal = std::size_t{1} << 21;

    explicit CSampleStore(double keptSeconds = kKeptSeconds, std::size_t maxSamplesPerSignal = kMaxSamplesPerSignal);

    void OnFrame(double seconds, std::span<const LiveValue> values) override;
    void Clear();

    // The samples of the signal, none when it has received nothing.
    const CSampleRing* Find(uint32_t signal) const;
    // The time of the newest sample of all signals; 0 when empty.
    double NewestTime() const { return m_newest; }
    bool Empty() const { return m_empty; }
    double KeptSeconds() const { return m_keptSeconds; }
    std::size_t MemoryBytes() const;

private:
    void DropOld();

    std::vector<std::unique_ptr<CSampleRing>> m_rings; // index: signal number - 1
    double m_keptSeconds;
    std::size_t m_maxSamples;
    double m_newest = 0.0;
    double m_lastDrop = 0.0;
    bool m_empty = true;
};
