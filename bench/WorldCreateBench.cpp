// Whole worlds from a fixed list of 20 seeds, as a new game makes them: the
// median and 95th-percentile wall time of one world, the attempts each seed
// needed, and where the time went (summed over a seed's attempts, averaged
// over the seeds). The goal is a median of at most 100 ms per world.
//
// Run by hand in a Release build (two cores, as CI may have):
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   taskset -c 0,1 build-release/halvaron_bench --benchmark_filter=WorldCreate
//       --benchmark_repetitions=3   (one command line)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Kit_display.h"
#include "World.h"
#include "World_local.h"
#include "platform/GXFileUtils.h"

namespace {

const char* const kSeeds[] = {"ABCDEF", "QWERTY", "HALVAR", "MAZEUP", "DUNGEO", "ZZZZZZ", "AAAAAA",
                              "KEYSTO", "RIVERS", "CLIFFS", "TOWERS", "SHIPYD", "POISON", "GHOSTS",
                              "BOMBER", "WATERF", "SECRET", "STORES", "VELLEO", "BRUTUS"};

void useGameData()
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->setSearchPaths({std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/"});
    files->purgeCachedEntries();
    World::setVerbosity(-1);
    World::init();
}

void BM_WorldCreate(benchmark::State& state)
{
    useGameData();
    std::vector<double> times;
    double attempts = 0;
    worldstate::CreationStages sum;
    for (auto _ : state) {
        times.clear();
        attempts = 0;
        sum = worldstate::CreationStages();
        for (const char* seed : kSeeds) {
            const double t0 = Kit::time();
            benchmark::DoNotOptimize(World::createWorld(seed));
            times.push_back((Kit::time() - t0) * 1000.0);
            const worldstate::CreationStages& s = worldstate::creationStages;
            attempts += s.attempts;
            sum.tables += s.tables;
            sum.noise += s.noise;
            sum.overworldPre += s.overworldPre;
            sum.overworldCarve += s.overworldCarve;
            sum.overworldPost += s.overworldPost;
            sum.dungeons += s.dungeons;
            sum.overworldAreas += s.overworldAreas;
            sum.sideLevels += s.sideLevels;
            sum.extraLevels += s.extraLevels;
            sum.tilePasses += s.tilePasses;
            sum.tileZs += s.tileZs;
        }
    }
    std::sort(times.begin(), times.end());
    const double n = static_cast<double>(times.size());
    const double perSeed = 1000.0 / n;  // seconds summed over the seeds to ms per world
    state.counters["median_ms"] = (times[9] + times[10]) / 2;
    state.counters["p95_ms"] = times[18];
    state.counters["attempts"] = attempts / n;
    state.counters["tables_ms"] = sum.tables * perSeed;
    state.counters["noise_ms"] = sum.noise * perSeed;
    state.counters["owPre_ms"] = sum.overworldPre * perSeed;
    state.counters["owCarve_ms"] = sum.overworldCarve * perSeed;
    state.counters["owPost_ms"] = sum.overworldPost * perSeed;
    state.counters["dungeons_ms"] = sum.dungeons * perSeed;
    state.counters["owAreas_ms"] = sum.overworldAreas * perSeed;
    state.counters["side_ms"] = sum.sideLevels * perSeed;
    state.counters["extra_ms"] = sum.extraLevels * perSeed;
    state.counters["passes_ms"] = sum.tilePasses * perSeed;
    state.counters["tileZs_ms"] = sum.tileZs * perSeed;
    World::clearWorld();
}
BENCHMARK(BM_WorldCreate)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
