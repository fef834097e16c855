#pragma once

#include <ctime>

// Milliseconds of processor time this thread has used: on a shared, busy machine the wall clock
// would count the other processes' turns too.
inline double ThreadMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
