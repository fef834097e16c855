/*
 * Forwards each decoded and raw frame to every registered sink in the order added, and turns
 * 64-bit nanosecond stamps into elapsed seconds that never decrease.
 */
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

double CFrameClock::Seconds(uint64_t stampNs)
{
    if (!m_started) {
        m_started = true;
        m_last = stampNs;
        m_elapsedNs = 0;
    }
    // Only forward steps add up: stamps 5e9, 4e9, 6e9 give 0, 0 and 2 seconds.
    if (stampNs > m_last)
        m_elapsedNs += stampNs - m_last;
    m_last = stampNs;
    return static_cast<double>(m_elapsedNs) / 1e9;
}
