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

// The samples of one signal: the newest ones within the kept time and count, in time order.
// Times are kept to the millisecond (the drivers' stamp resolution), values as float, so a
// sample costs 6 bytes; per block of 16 and of 128 samples the minimum and maximum are kept, and
// per block of 16 its first time, so a column spanning many samples is found and summed up
// without visiting each.
class CSampleRing {
public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kFineSize = 16;
    static constexpr std::size_t kBlockSize = 128;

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
    double FirstTime() const;
    double LastTime() const;
    float LastValue() const;
    // The value of the last sample at or before the time.
    std::optional<float> ValueAt(double seconds) const;
    // Fills one column per element of columns over the span begin..end (samples at end included);
    // samples after until are left out.
    void Columns(double begin, double end, std::span<SampleColumn> columns,
                 double until = std::numeric_limits<double>::infinity()) const;
    // Lowest and highest value within the span; none without samples there.
    std::optional<ValueRange> Range(double begin, double end) const;
    std::size_t MemoryBytes() const;

private:
    struct Chunk;
    void DropFront(std::size_t count);
    void ScanChunk(const Chunk& chunk, std::size_t from, double begin, double end, double until,
                   std::span<SampleColumn> columns) const;

    std::deque<std::unique_ptr<Chunk>> m_chunks;
    std::size_t m_start = 0; // first live sample in the front chunk
    std::size_t m_size = 0;
    std::size_t m_maxSamples;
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
