// The overworld's passes over a fixed list of seeds: set-up alone (the
// baseline: filling the maze's table), then set-up with the pass before
// carving, with the carving, and with the pass after carving. The
// differences between the runs are the per-pass times. Seeds whose attempt
// fails stop where they fail, as world creation does.
//
// Run by hand in a Release build:
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   build-release/halvaron_bench --benchmark_filter=Overworld --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include "base/Kit.h"
#include "world/Maze.h"

namespace {

constexpr unsigned kSeeds = 32;
constexpr unsigned kFirstSeed = 279061952u;

// stage 0: set-up; 1: + pass before carving; 2: + carving; 3: + pass after.
void runOverworlds(benchmark::State& state, int stage)
{
    int finished = 0;
    for (auto _ : state) {
        finished = 0;
        for (unsigned s = 0; s < kSeeds; ++s) {
            seedDrands(kFirstSeed + s * 7919u);
            Maze maze;
            maze.setup(16, 8, 7, 0);
            if (stage >= 1 && !maze.generateOverworldPre()) {
                continue;
            }
            if (stage >= 2) {
                maze.generate();
            }
            if (stage >= 3 && maze.generateOverworldPost()) {
                ++finished;
            }
            benchmark::DoNotOptimize(maze.getFlags(7, 0));
        }
    }
    state.counters["overworlds"] = static_cast<double>(kSeeds);
    state.counters["finished"] = finished;
}

void BM_OverworldSetupOnly(benchmark::State& state)
{
    runOverworlds(state, 0);
}
BENCHMARK(BM_OverworldSetupOnly)->Unit(benchmark::kMillisecond);

void BM_OverworldPre(benchmark::State& state)
{
    runOverworlds(state, 1);
}
BENCHMARK(BM_OverworldPre)->Unit(benchmark::kMillisecond);

void BM_OverworldPreCarve(benchmark::State& state)
{
    runOverworlds(state, 2);
}
BENCHMARK(BM_OverworldPreCarve)->Unit(benchmark::kMillisecond);

void BM_OverworldPreCarvePost(benchmark::State& state)
{
    runOverworlds(state, 3);
}
BENCHMARK(BM_OverworldPreCarvePost)->Unit(benchmark::kMillisecond);

}  // namespace
