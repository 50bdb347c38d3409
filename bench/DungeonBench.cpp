// Generating every dungeon-shaped level of a world: the ten dungeons and the
// extra levels with styles of their own (tests/fixtures/DungeonStyles.txt),
// each with the world's loop of up to ten tries.
//
// Run by hand in a Release build:
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   build-release/halvaron_bench --benchmark_filter=Dungeon
// The counters give the median and the slowest world of 100 seeds. The
// baseline makes the same calls with a room budget that refuses each level
// at once, which is what a level costs before any room is grown.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "support/DungeonStyles.h"

namespace {

const std::vector<dungeonstyles::Level>& levels()
{
    static const std::vector<dungeonstyles::Level> list = dungeonstyles::readLevels(dungeonstyles::readFixture());
    return list;
}

// Returns a checksum so the work cannot be dropped.
int buildWorld(unsigned seed, bool refuse)
{
    seedDrands(seed);
    int sum = 0;
    for (const dungeonstyles::Level& level : levels()) {
        dungeonstyles::Style style = level.style;
        if (refuse) {
            style.numPuzzles = style.numRooms + 1;
        }
        Dungeon dungeon;
        int tries = 0;
        if (dungeonstyles::generateWithRetries(dungeon, style, level.z, &tries)) {
            sum += static_cast<int>(dungeon.getRooms().size()) + dungeon.getWidth();
        }
        sum += tries;
    }
    return sum;
}

void runWorlds(benchmark::State& state, bool refuse)
{
    std::vector<double> perWorld;
    for (auto _ : state) {
        perWorld.clear();
        for (unsigned seed = 0; seed < 100; ++seed) {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(buildWorld(279061952u + 13u * seed * seed, refuse));
            perWorld.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
    }
    std::sort(perWorld.begin(), perWorld.end());
    state.counters["median_us_per_world"] = perWorld[perWorld.size() / 2];
    state.counters["max_us_per_world"] = perWorld.back();
}

void BM_DungeonWorlds(benchmark::State& state)
{
    runWorlds(state, false);
}
BENCHMARK(BM_DungeonWorlds)->Unit(benchmark::kMillisecond);

void BM_DungeonWorldsRefused(benchmark::State& state)
{
    runWorlds(state, true);
}
BENCHMARK(BM_DungeonWorldsRefused)->Unit(benchmark::kMillisecond);

}  // namespace
