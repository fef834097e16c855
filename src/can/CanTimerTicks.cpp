/*
 * Turns successive 32-bit timer stamps into one running tick count, using host time between stamps
 * to add the wraps the stamp difference cannot show.
 */
#include "CanTimerTicks.h"

void CCanTimerTicks::Start(uint32_t stamp, int64_t hostNs, uint32_t nanosecondsPerTick)
{
    m_ticks = 0;
    m_lastStamp = stamp;
    m_lastHostNs = hostNs;
    m_nanosecondsPerTick = nanosecondsPerTick > 0 ? nanosecondsPerTick : 1;
}

int64_t CCanTimerTicks::Since(uint32_t stamp, int64_t hostNs)
{
    constexpr int64_t kWrap = int64_t{1} << 32;
    // The signed 32-bit difference makes a stamp slightly before the last one a small negative
    // step.
    int64_t step = static_cast<int32_t>(stamp - m_lastStamp);
    const int64_t hostTicks = (hostNs - m_lastHostNs) / m_nanosecondsPerTick;
    if (hostTicks > step)
        step += (hostTicks - step + kWrap / 2) / kWrap * kWrap;
    m_lastStamp = stamp;
    m_lastHostNs = hostNs;
    m_ticks += step;
    return m_ticks;
}
