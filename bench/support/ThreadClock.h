#pragma once

#include <time.h>

#include <chrono>

// The calling thread's processor time, in the kernel and out of it. Sides of a ratio that keep
// one core busy are timed by it, so that on a busy machine the time a side waits for a core
// does not enter its share.
struct cThreadClock
{
    using time_point = std::chrono::nanoseconds;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
};

inline double ThreadSecondsOf(auto&& run)
{
    const auto start = cThreadClock::now();
    run();
    return std::chrono::duration<double>(cThreadClock::now() - start).count();
}
