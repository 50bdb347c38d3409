// Carving every maze of a world: the 16 x 8 overworld (regions, sections,
// gates, rooms, carving, joining, measuring, style repair, flag candidates)
// and the 181 small maze levels a world builds (caves, entrances, the ship,
// secret levels, stores, places of interest, extra levels, trips, tunnels).
//
// Run by hand in a Release build:
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   build-release/halvaron_bench --benchmark_filter=Maze
// The counters give the median and the slowest world of 100 seeds; the
// setup-only run is the baseline (filling each maze's table from the
// world's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "world/Edges.h"
#include "base/Kit.h"
#include "world/Maze.h"

namespace {

struct LevelSize {
    int count, w, h, x, y;
};

// The maze-shaped levels of one world, in the order a world builds them.
const LevelSize kLevels[] = {
    {1, 1, 1, 0, 0},    // sword cave
    {10, 1, 2, 0, 0},   // underground entrances
    {1, 3, 3, 1, 1},    // ship
    {32, 1, 1, 0, 0},   // secret levels
    {5, 1, 1, 0, 0},    // stores
    {1, 3, 2, 1, 0},    // the first place of interest
    {15, 1, 1, 0, 0},   // the other places of interest
    {40, 2, 1, 0, 0},   // extra levels 1..4 of each dungeon
    {60, 1, 1, 0, 0},   // the other extra levels
    {10, 1, 1, 0, 0},   // trips
    {6, 3, 1, 0, 0},    // world tunnels
};

void buildOverworld(Maze& maze)
{
    maze.setup(16, 8, 7, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const StyleType style = y < 3 ? (x >= 4 && x < 11 ? kStyleLight1 : kStyleSand)
                                          : (x < 6 ? kStyleDark1 : kStyleMountain1);
            maze.setFourStyles(x, y, style);
            maze.setSection(x, y, Constants::getStyleNumber(style));
        }
    }
    Edges edges(maze, [&maze](int x, int y, Dir dir, int n) { maze.setGate(x, y, dir, n); });
    const struct {
        std::vector<StyleType> from, to;
        std::vector<int> numbers;
    } batches[] = {
        {{kStyleLight1}, {kStyleDark1, kStyleMountain1, kStyleSand}, {2, 2, 2, 2}},
        {{kStyleSand}, {kStyleDark1, kStyleMountain1}, {3, 3}},
        {{kStyleDark1}, {kStyleMountain1}, {4, 4}},
    };
    for (const auto& batch : batches) {
        edges.clear();
        edges.fromStyles = batch.from;
        edges.toStyles = batch.to;
        edges.gateNumbers = batch.numbers;
        if (edges.findGates(0, "bench")) {
            edges.placeGates();
        }
    }
    maze.setRoomsEnabled(true);
    maze.generate();
    maze.connectUnconnected();
    maze.setDistances();
    maze.fixOrphanedStyles();
    std::vector<V3i> candidates;
    maze.getPossibleFlagLocations(candidates, 1.0f);
    maze.chooseFlagLocations(candidates, 3, 3.0f);
}

// Returns a checksum so the work cannot be dropped.
int buildWorld(unsigned seed, bool carve)
{
    seedDrands(seed);
    int sum = 0;
    {
        Maze overworld;
        if (carve) {
            buildOverworld(overworld);
        } else {
            overworld.setup(16, 8, 7, 0);
        }
        sum += overworld.getDistanceSq(5, 5);
    }
    for (const LevelSize& level : kLevels) {
        for (int i = 0; i < level.count; ++i) {
            Maze maze;
            maze.setup(level.w, level.h, level.x, level.y);
            if (carve) {
                maze.generate();
                maze.setDistances();
            }
            sum += maze.isOpenSq(1, 0, kDirSouth) ? 1 : 0;
        }
    }
    return sum;
}

void runWorlds(benchmark::State& state, bool carve)
{
    std::vector<double> perWorld;
    for (auto _ : state) {
        perWorld.clear();
        for (unsigned seed = 0; seed < 100; ++seed) {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(buildWorld(279061952u + 13u * seed * seed, carve));
            perWorld.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
    }
    std::sort(perWorld.begin(), perWorld.end());
    state.counters["median_us_per_world"] = perWorld[perWorld.size() / 2];
    state.counters["max_us_per_world"] = perWorld.back();
}

void BM_MazeWorlds(benchmark::State& state)
{
    runWorlds(state, true);
}
BENCHMARK(BM_MazeWorlds)->Unit(benchmark::kMillisecond);

void BM_MazeWorldsSetupOnly(benchmark::State& state)
{
    runWorlds(state, false);
}
BENCHMARK(BM_MazeWorldsSetupOnly)->Unit(benchmark::kMillisecond);

void BM_MazeOverworld(benchmark::State& state)
{
    unsigned seed = 0;
    for (auto _ : state) {
        seedDrands(279061952u + 13u * ++seed);
        Maze maze;
        buildOverworld(maze);
        benchmark::DoNotOptimize(maze.getDistanceSq(3, 3));
    }
}
BENCHMARK(BM_MazeOverworld)->Unit(benchmark::kMicrosecond);

}  // namespace
