#pragma once
// The per-step timings the step benchmarks collect, reported as counters:
// the median and the 99th percentile in microseconds, next to Google
// Benchmark's own mean, since one slow step in a hundred is what a player
// notices.

#include <benchmark/benchmark.h>

#include <ctime>

#include <algorithm>
#include <string>
#include <vector>

// This thread's CPU time in microseconds: what a step costs, less the time
// a loaded machine gave to other programs.
inline double threadCpuMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Sorts the times (microseconds, at least one) and reports "median_us" and
// "p99_us", their names after the prefix.
inline void reportStepTimes(benchmark::State& state, std::vector<double>& times, const std::string& prefix = "")
{
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters[prefix + "median_us"] = times[times.size() / 2];
    state.counters[prefix + "p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}
