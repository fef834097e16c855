#pragma once

#include <cstdint>

// A vendor library's 32-bit timer stamps as a count that never wraps. The ticks alone cannot tell
// a pause longer than half their range from a step back; the host's clock between two stamps tells
// how many times they wrapped around, whatever the pause.
class CCanTimerTicks {
public:
    // Counting starts at the stamp the timer showed at the host time.
    void Start(uint32_t stamp, int64_t hostNs, uint32_t nanosecondsPerTick);
    // Ticks since the start for a stamp read at the host time; a little below the previous one
    // where a frame was stamped a little earlier than the one before.
    int64_t Since(uint32_t stamp, int64_t hostNs);

private:
    int64_t m_ticks = 0;
    uint32_t m_lastStamp = 0;
    int64_t m_lastHostNs = 0;
    int64_t m_nanosecondsPerTick = 1000000;
};
