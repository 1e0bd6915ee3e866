// SPDX-License-Identifier: GPL-3.0-or-later
// Timing for the benchmarks: the calling thread's CPU time, which other work
// on a shared machine disturbs less than the wall clock, and medians.
#pragma once

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

namespace benchclock {

inline double CpuNow()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds that work takes.
inline double Seconds(const std::function<void()> &work)
{
    const double start = CpuNow();
    work();
    return CpuNow() - start;
}

inline double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace benchclock
