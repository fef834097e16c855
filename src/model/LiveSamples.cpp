#include "LiveSamples.h"

#include <algorithm>

void CLiveFanOut::Add(ILiveFrameSink* sink)
{
    if (sink != nullptr && std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void CLiveFanOut::Remove(ILiveFrameSink* sink)
{
    std::erase(m_sinks, sink);
}

void CLiveFanOut::OnFrame(double seconds, std::span<const LiveValue> values)
{
    for (ILiveFrameSink* sink : m_sinks)
        sink->OnFrame(seconds, values);
}

void CLiveFanOut::OnRawFrame(double seconds, const CanRxFrame& frame)
{
    for (ILiveFrameSink* sink : m_sinks)
        sink->OnRawFrame(seconds, frame);
}

double CFrameClock::Seconds(uint32_t stamp, uint32_t ticksPerSecond)
{
    if (!m_started) {
        m_started = true;
        m_last = stamp;
        m_ticks = 0;
    }
    const uint32_t step = stamp - m_last;
    if (step < 0x80000000u) {
        m_ticks += step;
        m_last = stamp;
    }
    return static_cast<double>(m_ticks) / static_cast<double>(ticksPerSecond == 0 ? 1000 : ticksPerSecond);
}
