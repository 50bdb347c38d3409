// An area's terrain at world creation: generating the tiles of every area
// of the 16 x 8 overworld and of a 4 x 4 dungeon level, then the pattern
// layouts and each pass that world creation runs over them, one benchmark
// per pass. setTileZs is
// expected to dominate (eight casts of up to 168 steps from every boundary
// tile) and is reported on its own.
//
// Run by hand in a Release build:
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   build-release/halvaron_bench --benchmark_filter=Terrain --benchmark_repetitions=5
// Times are per level (128 or 16 areas); items/s counts areas. Each pass
// starts from the same generated tiles, restored outside the timing; the
// restore-only run is the baseline.
#include <benchmark/benchmark.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Kit.h"
#include "world/Maze.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

using worldstate::world;

struct Level {
    int z, areasX, areasY;
};
const Level kOverworld{0, 16, 8};
const Level kDungeon{3, 4, 4};

// The level's areas with their tiles generated.
void buildLevel(const Level& level)
{
    World::clearWorld();
    seedDrands(1234);
    world.gateTiles = {{1, kTileFirePillar}, {2, kTileAcidPillar}};
    Blocks::alloc(level.z, level.areasX, level.areasY, 21, 20);
    if (level.z == 0) {
        Maze& maze = world.mazes[0];
        maze.setup(level.areasX, level.areasY, 7, 0);
        for (int y = 0; y < level.areasY; ++y) {
            for (int x = 0; x < level.areasX; ++x) {
                const StyleType styles[] = {kStyleLight1, kStyleDark1, kStyleMountain1, kStyleLake, kStyleRiver};
                maze.setFourStyles(x, y, styles[(x / 3 + y) % 5]);
                maze.setOpenings(x, y, y > 0, x > 0, y + 1 < level.areasY, x + 1 < level.areasX);
            }
        }
    }
    for (int y = 0; y < level.areasY; ++y) {
        for (int x = 0; x < level.areasX; ++x) {
            const V3i pos(x, y, level.z);
            Area& area = world.areas.emplace(pos.hash(), Area()).first;
            std::vector<DungeonDoor> doors;
            for (int d = 0; d < 4; ++d) {
                V3i to = pos;
                addDir(static_cast<Dir>(d), to.x, to.y);
                if (to.x >= 0 && to.y >= 0 && to.x < level.areasX && to.y < level.areasY) {
                    doors.emplace_back(1, kDoorRegular, pos, to);
                }
            }
            // Some areas lead elsewhere or hide an item, so the stairs and
            // hidden-item passes have work.
            const V3i exit = (x + y) % 4 == 0 ? V3i(0, 0, -8) : V3i::INVALID;
            const uint64_t flags = (x + y) % 3 == 0 ? uint64_t(kFlagChestHidden) : uint64_t(0);
            area.setup(21, 20, 1, '1', level.z == 0 ? kStyleLight1 : 0, 0, {}, pos, exit, flags, 1.0f, 1.0f);
            area.setDoors(doors);
            area.generateTiles();
        }
    }
}

std::vector<Blocks::Cell> snapshot(int z)
{
    const Blocks::Level& l = Blocks::level(z);
    return std::vector<Blocks::Cell>(l.cells, l.cells + static_cast<size_t>(l.width) * l.height);
}

void restore(int z, const std::vector<Blocks::Cell>& cells)
{
    std::memcpy(Blocks::level(z).cells, cells.data(), cells.size() * sizeof(Blocks::Cell));
}

void BM_TerrainGenerate(benchmark::State& state, Level level)
{
    int areas = 0;
    for (auto _ : state) {
        buildLevel(level);
        areas += level.areasX * level.areasY;
    }
    state.SetItemsProcessed(areas);
    World::clearWorld();
}

using Pass = void (Area::*)();

// Runs the pass over every area of the level; areas take the listed
// patterns in turn when there are any (the layouts' benchmark).
void runPass(benchmark::State& state, const Level& level, Pass pass, const std::vector<PatternType>& patterns)
{
    buildLevel(level);
    size_t i = 0;
    for (AreaMap::Entry& e : world.areas) {
        e.second.countTiles();
        if (!patterns.empty()) {
            e.second.pattern = patterns[i++ % patterns.size()];
        }
    }
    const std::vector<Blocks::Cell> cells = snapshot(level.z);
    // What the passes choose once per area is put back with the tiles.
    std::vector<std::pair<V3i, V3i>> chosen;
    for (const AreaMap::Entry& e : world.areas) {
        chosen.emplace_back(e.second.hiddenStairs, e.second.hiddenPos);
    }
    int areas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        restore(level.z, cells);
        for (size_t i = 0; i < chosen.size(); ++i) {
            world.areas.at(i).second.hiddenStairs = chosen[i].first;
            world.areas.at(i).second.hiddenPos = chosen[i].second;
        }
        state.ResumeTiming();
        if (pass != nullptr) {
            for (AreaMap::Entry& e : world.areas) {
                (e.second.*pass)();
            }
        }
        areas += static_cast<int>(world.areas.size());
    }
    state.SetItemsProcessed(areas);
    World::clearWorld();
}

void BM_TerrainPass(benchmark::State& state, Level level, Pass pass)
{
    runPass(state, level, pass, {});
}

// The pattern layouts drawn over the generated base: the overworld's named
// places, decorations, secrets and entrances, and the dungeon's rooms and
// arrival halls (the maze room among them, with its local maze).
std::vector<PatternType> patternRange(std::initializer_list<std::pair<PatternType, PatternType>> ranges)
{
    std::vector<PatternType> out;
    for (const auto& r : ranges) {
        for (PatternType p = r.first; p <= r.second; ++p) {
            out.push_back(p);
        }
    }
    return out;
}

void BM_TerrainLayouts(benchmark::State& state, Level level)
{
    const std::vector<PatternType> patterns =
        level.z == 0 ? patternRange({{57, 85}, {112, 117}, {135, 156}}) : patternRange({{1, 14}, {86, 95}});
    runPass(state, level, &Area::addPattern, patterns);
}

// The set pieces at a dungeon's end (boss switch and before-boss rooms,
// arenas, the goal, the frozen foe's hall) and the special places (velle,
// the ship, the sky, the tunnels, the first trip), on the dungeon level.
void BM_TerrainEndLayouts(benchmark::State& state, Level level)
{
    runPass(state, level, &Area::addPattern, patternRange({{25, 56}, {118, 134}, {157, 157}}));
}

}  // namespace

BENCHMARK_CAPTURE(BM_TerrainGenerate, overworld, kOverworld)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerrainGenerate, dungeon, kDungeon)->Unit(benchmark::kMillisecond);

#define TERRAIN_PASS(name)                                                                               \
    BENCHMARK_CAPTURE(BM_TerrainPass, name##_overworld, kOverworld, &Area::name)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_TerrainPass, name##_dungeon, kDungeon, &Area::name)->Unit(benchmark::kMillisecond)

BENCHMARK_CAPTURE(BM_TerrainPass, baseline_overworld, kOverworld, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerrainPass, baseline_dungeon, kDungeon, nullptr)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerrainLayouts, overworld, kOverworld)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerrainLayouts, dungeon, kDungeon)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerrainEndLayouts, dungeon, kDungeon)->Unit(benchmark::kMillisecond);
TERRAIN_PASS(bushesToTrees);
TERRAIN_PASS(rocksToPillars);
TERRAIN_PASS(rocksToMountains);
TERRAIN_PASS(convertWalls);
TERRAIN_PASS(addRiver);
TERRAIN_PASS(addLake);
TERRAIN_PASS(addCliffs);
TERRAIN_PASS(blendEdges);
TERRAIN_PASS(addGates);
TERRAIN_PASS(placeDoors);
TERRAIN_PASS(placeStairs);
TERRAIN_PASS(rocksToBushes);
TERRAIN_PASS(placeHiddenPosition);
TERRAIN_PASS(chooseStyles);
TERRAIN_PASS(setTileZs);
