#include "SampleStore.h"

#include <algorithm>
#include <cmath>

TimeRange VisibleTimeRange(double newest, double windowSeconds)
{
    if (newest < windowSeconds)
        return {0.0, windowSeconds};
    return {newest - windowSeconds, newest};
}

ValueRange PaddedRange(ValueRange range)
{
    if (!(range.high > range.low))
        return {range.low - 1.0, range.low + 1.0};
    const double margin = (range.high - range.low) * 0.05;
    return {range.low - margin, range.high + margin};
}

struct CSampleRing::Chunk {
    static constexpr std::size_t kFines = kChunkSize / kFineSize;
    static constexpr std::size_t kBlocks = kChunkSize / kBlockSize;
    static constexpr int64_t kMaxOffsetMs = 0xFFFF;

    int64_t baseMs = 0;
    std::size_t count = 0;
    std::array<uint16_t, kChunkSize> offsetMs;
    std::array<float, kChunkSize> values;
    std::array<uint16_t, kFines> fineFirstMs; // offsetMs of each run of 16: a small index of the times
    std::array<float, kFines> fineMin, fineMax;
    std::array<float, kBlocks> blockMin, blockMax;
    float chunkMin = 0.0f, chunkMax = 0.0f; // a fit-to-data axis of a long span asks for whole chunks

    double Time(std::size_t i) const { return static_cast<double>(baseMs + offsetMs[i]) / 1000.0; }
    bool Takes(int64_t ms) const { return count < kChunkSize && ms - baseMs <= kMaxOffsetMs; }
    void Append(int64_t ms, float value)
    {
        Track(fineMin[count / kFineSize], fineMax[count / kFineSize], count % kFineSize == 0, value);
        Track(blockMin[count / kBlockSize], blockMax[count / kBlockSize], count % kBlockSize == 0, value);
        Track(chunkMin, chunkMax, count == 0, value);
        offsetMs[count] = static_cast<uint16_t>(ms - baseMs);
        if (count % kFineSize == 0)
            fineFirstMs[count / kFineSize] = offsetMs[count];
        values[count] = value;
        ++count;
    }
    static void Track(float& low, float& high, bool first, float value)
    {
        low = first ? value : std::min(low, value);
        high = first ? value : std::max(high, value);
    }
    // First index at or after from whose time is not before the time (or after it, when after is set).
    std::size_t Bound(std::size_t from, double seconds, bool after) const
    {
        return FirstWhere(from, count, [&](std::size_t i) { return after ? Time(i) > seconds : Time(i) >= seconds; });
    }
    // The first index in from..to where the condition, false before and true after, holds.
    template <class Condition>
    static std::size_t FirstWhere(std::size_t from, std::size_t to, Condition holds)
    {
        while (from < to) {
            const std::size_t mid = from + (to - from) / 2;
            if (holds(mid))
                to = mid;
            else
                from = mid + 1;
        }
        return from;
    }
    // The first index in from..to whose offset is at least the given one. A column ends a few
    // hundred samples on: the runs' first times find its run without touching the samples
    // between, which keeps a repaint from streaming through every sample's time.
    std::size_t FirstOffsetAtLeast(std::size_t from, std::size_t to, int64_t offset) const
    {
        constexpr std::size_t kRunsPerBlock = kBlockSize / kFineSize;
        std::size_t run = from / kFineSize + 1;
        while ((run + kRunsPerBlock) * kFineSize < to && fineFirstMs[run + kRunsPerBlock] < offset)
            run += kRunsPerBlock;
        while (run * kFineSize < to && fineFirstMs[run] < offset)
            ++run;
        // Every sample before the run is earlier than the offset; its first one is not.
        std::size_t index = std::max(from, (run - 1) * kFineSize);
        const std::size_t end = std::min(to, run * kFineSize);
        while (index < end && offsetMs[index] < offset)
            ++index;
        return index;
    }
    // Lowest and highest value of the samples from..to, from the block summaries where they fit.
    void MinMax(std::size_t from, std::size_t to, float& low, float& high) const
    {
        if (from == 0 && to == count) {
            low = chunkMin;
            high = chunkMax;
            return;
        }
        low = values[from];
        high = values[from];
        const auto take = [&](float min, float max) {
            low = std::min(low, min);
            high = std::max(high, max);
        };
        while (from < to && from % kFineSize != 0)
            take(values[from], values[from]), ++from;
        while (from + kFineSize <= to && from % kBlockSize != 0)
            take(fineMin[from / kFineSize], fineMax[from / kFineSize]), from += kFineSize;
        while (from + kBlockSize <= to)
            take(blockMin[from / kBlockSize], blockMax[from / kBlockSize]), from += kBlockSize;
        while (from + kFineSize <= to)
            take(fineMin[from / kFineSize], fineMax[from / kFineSize]), from += kFineSize;
        while (from < to)
            take(values[from], values[from]), ++from;
    }
};

namespace {

void Merge(SampleColumn& column, float first, float last, float low, float high, uint32_t count)
{
    if (column.count == 0) {
        column.first = first;
        column.min = low;
        column.max = high;
    } else {
        column.min = std::min(column.min, low);
        column.max = std::max(column.max, high);
    }
    column.last = last;
    column.count += count;
}

} // namespace

CSampleRing::CSampleRing(std::size_t maxSamples) : m_maxSamples(std::max<std::size_t>(maxSamples, 1)) {}

CSampleRing::~CSampleRing() = default;

void CSampleRing::Add(double seconds, double value)
{
    int64_t ms = std::llround(seconds * 1000.0);
    if (m_size > 0)
        ms = std::max(ms, m_chunks.back()->baseMs + m_chunks.back()->offsetMs[m_chunks.back()->count - 1]);
    if (m_chunks.empty() || !m_chunks.back()->Takes(ms)) {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_chunks.back()->baseMs = ms;
    }
    m_chunks.back()->Append(ms, static_cast<float>(value));
    ++m_size;
    if (m_size > m_maxSamples)
        DropFront(m_size - m_maxSamples);
}

void CSampleRing::DropFront(std::size_t count)
{
    while (count > 0 && !m_chunks.empty()) {
        const std::size_t live = m_chunks.front()->count - m_start;
        if (count < live) {
            m_start += count;
            m_size -= count;
            return;
        }
        m_chunks.pop_front();
        m_start = 0;
        m_size -= live;
        count -= live;
    }
}

void CSampleRing::DropBefore(double seconds)
{
    if (m_size == 0 || FirstTime() >= seconds)
        return;
    std::size_t count = 0;
    std::size_t from = m_start;
    for (const auto& chunk : m_chunks) {
        const std::size_t bound = chunk->Bound(from, seconds, false);
        count += bound - from;
        if (bound < chunk->count)
            break;
        from = 0;
    }
    DropFront(count);
}

void CSampleRing::Clear()
{
    m_chunks.clear();
    m_start = 0;
    m_size = 0;
}

double CSampleRing::FirstTime() const
{
    return m_size == 0 ? 0.0 : m_chunks.front()->Time(m_start);
}

double CSampleRing::LastTime() const
{
    return m_size == 0 ? 0.0 : m_chunks.back()->Time(m_chunks.back()->count - 1);
}

float CSampleRing::LastValue() const
{
    return m_size == 0 ? 0.0f : m_chunks.back()->values[m_chunks.back()->count - 1];
}

std::optional<float> CSampleRing::ValueAt(double seconds) const
{
    if (m_size == 0 || seconds < FirstTime())
        return std::nullopt;
    for (auto chunk = m_chunks.rbegin(); chunk != m_chunks.rend(); ++chunk) {
        const std::size_t from = chunk->get() == m_chunks.front().get() ? m_start : 0;
        if ((*chunk)->Time(from) <= seconds)
            return (*chunk)->values[(*chunk)->Bound(from, seconds, true) - 1];
    }
    return std::nullopt;
}

void CSampleRing::Columns(double begin, double end, std::span<SampleColumn> columns, double until) const
{
    std::fill(columns.begin(), columns.end(), SampleColumn{});
    if (columns.empty() || !(end > begin))
        return;
    std::size_t from = m_start;
    for (const auto& chunk : m_chunks) {
        if (chunk->Time(chunk->count - 1) >= begin && chunk->Time(from) <= std::min(end, until))
            ScanChunk(*chunk, from, begin, end, until, columns);
        from = 0;
    }
}

void CSampleRing::ScanChunk(const Chunk& chunk, std::size_t from, double begin, double end, double until,
                            std::span<SampleColumn> columns) const
{
    const std::size_t last = columns.size() - 1;
    const double scale = static_cast<double>(columns.size()) / (end - begin);
    // The column of a time in whole milliseconds; the same arithmetic as the sample times.
    const auto columnOf = [&](int64_t ms) {
        return std::min(last, static_cast<std::size_t>((static_cast<double>(ms) / 1000.0 - begin) * scale));
    };
    // The first millisecond of the column after this one, from its estimate.
    const auto nextColumnStart = [&](std::size_t column, int64_t from) {
        auto ms = static_cast<int64_t>(std::ceil((begin + static_cast<double>(column + 1) / scale) * 1000.0));
        ms = std::max(ms, from + 1);
        while (ms - 1 > from && columnOf(ms - 1) > column)
            --ms;
        while (columnOf(ms) <= column)
            ++ms;
        return ms;
    };
    const std::size_t stop = chunk.Bound(from, std::min(end, until), true);
    std::size_t i = chunk.Bound(from, begin, false);
    // Column by column: where its samples end, then their minimum and maximum.
    while (i < stop) {
        const int64_t ms = chunk.baseMs + chunk.offsetMs[i];
        const std::size_t column = columnOf(ms);
        std::size_t next = stop;
        if (column < last) {
            const int64_t offset = nextColumnStart(column, ms) - chunk.baseMs;
            next = chunk.FirstOffsetAtLeast(i + 1, stop, offset);
        }
        float low = 0.0f, high = 0.0f;
        chunk.MinMax(i, next, low, high);
        Merge(columns[column], chunk.values[i], chunk.values[next - 1], low, high, static_cast<uint32_t>(next - i));
        i = next;
    }
}

std::optional<ValueRange> CSampleRing::Range(double begin, double end) const
{
    SampleColumn all;
    Columns(begin, end, std::span<SampleColumn>(&all, 1));
    if (all.count == 0)
        return std::nullopt;
    return ValueRange{all.min, all.max};
}

std::size_t CSampleRing::MemoryBytes() const
{
    return sizeof(*this) + m_chunks.size() * (sizeof(Chunk) + sizeof(std::unique_ptr<Chunk>));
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
        if (value.signal == 0 || value.signal > kMaxSignalNumber)
            continue;
        if (m_rings.size() < value.signal)
            m_rings.resize(value.signal);
        auto& ring = m_rings[value.signal - 1];
        if (!ring)
            ring = std::make_unique<CSampleRing>(m_maxSamples);
        ring->Add(seconds, value.value);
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
    if (signal == 0 || signal > m_rings.size() || !m_rings[signal - 1] || m_rings[signal - 1]->Empty())
        return nullptr;
    return m_rings[signal - 1].get();
}

std::size_t CSampleStore::MemoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_rings.capacity() * sizeof(m_rings[0]);
    for (const auto& ring : m_rings) {
        if (ring)
            bytes += ring->MemoryBytes();
    }
    return bytes;
}
