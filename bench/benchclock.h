// SPDX-License-Identifier: GPL-3.0-or-later
// Timing for the benchmarks: the calling thread's CPU time, which other work
// on a shared machine disturbs less than the wall clock, and medians.
#pragma once

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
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

// The processor's name as the system gives it, for the figures' heading.
inline std::string Processor()
{
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos)
            return line.substr(line.find(':') + 2);
    return "an unnamed processor";
}

} // namespace benchclock
