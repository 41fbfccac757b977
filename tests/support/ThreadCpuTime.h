#pragma once

#include <ctime>

// Processor time the calling thread has used, in milliseconds: what a test of
// a wait measures instead of wall time.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}
