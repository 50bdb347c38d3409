// The two lookups every system makes many times a tick: the current area
// (Area::area()) and the current position (World::getPos), and the area at
// a coordinate (Area::area(V3i)), on a world with as many areas as a real
// one. The baseline is a bare hash-map lookup of the same keys.
//
// Run by hand in a Release build:
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   build-release/halvaron_bench --benchmark_filter=World --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true   (one command line)
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "area/Area.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

using worldstate::world;

// The overworld, ten dungeon levels of 8 x 8 rooms and 400 one-area side
// levels: about the count of a finished world.
std::vector<V3i> fillWorld()
{
    World::clearWorld();
    std::vector<V3i> coordinates;
    auto add = [&coordinates](const V3i& pos) {
        Area& area = world.areas.emplace(pos.hash(), Area()).first;
        area.width = 21;
        area.height = 20;
        area.pos = pos;
        coordinates.push_back(pos);
    };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            add(V3i(x, y, 0));
        }
    }
    for (int z = 1; z <= 10; ++z) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                add(V3i(x, y, z));
            }
        }
    }
    for (int z = -1; z >= -81; --z) {
        for (int x = 0; x < 5; ++x) {
            add(V3i(x, 0, z));
        }
    }
    World::setPos(V3i(7, 3, 0));
    return coordinates;
}

void BM_WorldCurrentArea(benchmark::State& state)
{
    fillWorld();
    for (auto _ : state) {
        benchmark::DoNotOptimize(&Area::area());
    }
    World::clearWorld();
}
BENCHMARK(BM_WorldCurrentArea);

void BM_WorldGetPos(benchmark::State& state)
{
    fillWorld();
    for (auto _ : state) {
        benchmark::DoNotOptimize(World::getPos().x);
    }
    World::clearWorld();
}
BENCHMARK(BM_WorldGetPos);

void BM_WorldAreaAt(benchmark::State& state)
{
    const std::vector<V3i> coordinates = fillWorld();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&Area::area(coordinates[i]));
        i = (i + 97) % coordinates.size();
    }
    World::clearWorld();
}
BENCHMARK(BM_WorldAreaAt);

// Baseline: the same keys in a bare hash map of pointers.
void BM_WorldBaselineHashLookup(benchmark::State& state)
{
    const std::vector<V3i> coordinates = fillWorld();
    std::unordered_map<uint64_t, const Area*> index;
    for (const AreaMap::Entry& entry : world.areas) {
        index.emplace(entry.first, &entry.second);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.find(coordinates[i].hash())->second);
        i = (i + 97) % coordinates.size();
    }
    World::clearWorld();
}
BENCHMARK(BM_WorldBaselineHashLookup);

}  // namespace
