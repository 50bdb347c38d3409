#pragma once
// The per-step timings the step benchmarks collect, reported as counters:
// the median and the 99th percentile in microseconds, next to Google
// Benchmark's own mean, since one slow step in a hundred is what a player
// notices.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Sorts the times (microseconds, at least one) and reports "median_us" and "p99_us".
inline void reportStepTimes(benchmark::State& state, std::vector<double>& times)
{
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}
