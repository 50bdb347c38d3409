// Whole worlds from a fixed list of 20 seeds, as a new game makes them: the
// median and 95th-percentile wall time of one world, the attempts each seed
// needed, and where the time went (summed over a seed's attempts, averaged
// over the seeds; the passes and heights partly on the second thread, and
// wait_ms the main thread waiting for it). The goal is a median of at most
// 16.7 ms per world (one frame) on two cores. The pinned seeds among them
// must yield the pinned world hashes that the tests check too, so an
// optimised build makes the same worlds as the sanitized one; a mismatch
// stops the benchmark with the hash it got.
//
// Run by hand in a Release build (two cores, as CI may have):
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target halvaron_bench
//   taskset -c 0,1 build-release/halvaron_bench --benchmark_filter='BM_WorldCreate/'
//       --benchmark_repetitions=3   (one command line)
//
// Measured with our data (g++ -O2, cores 0 and 1 shared with other work at
// a load of about 20-25, the old and new programs alternately, 8 rounds of 3
// repetitions each): median 55 ms a world (p95 76 ms) against 62 ms (p95
// 81 ms) before the strict accessors were inline, random bytes came from a
// byte table and the height pass tested tiles by a byte per type; the
// height pass (tileZs) about 18 ms of it, the layouts and per-area passes
// most of the rest. Far from the goal still.
//
// Instructions (callgrind, g++ -O2 -g, this benchmark's 20 seeds, 22
// attempts, inclusive), before and after the noise field reused its column
// axes and corner hashes and picked gradients from a table, paths were
// searched on a flat grid instead of hash maps, and the height pass set up
// its eight directions once per area:
//   createWorld 6,035 M -> 5,761 M; noise field 480 M -> 324 M; getPath
//   176 M -> 91 M (the dungeon's door paths 158 M -> 84 M); fromEdges
//   965 M -> 933 M.
// Wall time at a load of 36-39 (cores 6 and 7, old and new alternately, 4
// rounds of 3): the medians (161 ms old, 171 ms new) are the machine's
// noise; the processor time of a run fell from 749 ms to 692 ms (0.92x).
// Then, with the exits' lines to the area's middle drawn once per pass, the
// wall clearing's near tiles read once per area, path marks, exit points
// and the quadrant fill on the level's rows through one view of the area's
// cells, the height levelling's steps worked out once per level, and the
// maze distances read off the path finder's grid:
//   createWorld 5,761 M -> 5,127 M (0.89); the tile passes (generateTiles)
//   1,576 M -> 1,257 M; wall conversion 554 M -> 324 M; open paths 339 M ->
//   156 M; the connector 501 M -> 389 M; maze distances 106 M -> 62 M. The
//   height casts (fromEdges, 933 M) are unchanged and now the largest part.
// Wall time at a load of 21-24 (cores 6 and 7, 4 rounds of 3 alternately):
// median of the 12 medians 171.5 ms old, 125.6 ms new, p95 241 and 200 ms,
// mostly the machine's noise; processor time of a run 910 ms -> 863 ms
// (0.95x). The one-frame goal is still far off.
// Then, with the height pass's edge test read from a byte map of the set's
// tiles made once per area and its rises worked on the stored level byte
// without a branch, mountain depths from bit masks of whole rows, an area's
// lowest and highest levels read off its rows, the noise field blended along
// each run of columns in one lattice cell, rectangles and the level walls
// written row by row, and a maze's random table copied in one piece:
//   createWorld 5,127 M -> 4,449 M (0.87); the height pass (setTileZs)
//   1,568 M -> 1,467 M, its mountain depths 170 M -> 85 M, its casts
//   (fromEdges) 933 M -> 968 M (no branch a step, a few more instructions);
//   the tile passes 1,257 M -> 1,095 M; the noise field 324 M -> 225 M;
//   room layouts 234 M -> 187 M.
// Wall time at a load of 45-47 (cores 0 and 1, old and new alternately, 8
// rounds): median of the medians 42.1 ms old, 35.5 ms new (0.84x), p95 53.8
// and 41.7 ms; processor time of a run 871 ms -> 736 ms (0.85x). The casts
// with and without a branch a step took the same processor time (803 and
// 801 ms, 10 rounds each at a load of 50-57). The one-frame goal is still
// twice off: the height pass is about a third of a world, the tile passes
// and the layouts most of the rest, and the levels are built one after
// another.
//
// Then, with each level's last passes (a maze level's tile passes, a
// dungeon's bulldozed walls and hidden places, every level's heights)
// finished on a second thread while the main thread lays out the next level,
// and both threads finishing what is left once the last level is laid out
// (World_finish.cpp): the 20 seeds take 4,413 M instructions against 4,389 M
// (the queue and the lock on the world's maps), and creation's 4,257 M split
// into 2,128 M on the main thread and 2,152 M on the second (callgrind,
// threads apart, before the end was shared). Wall time on cores 0 and 1
// shared at a load of 28-34, the old program, the new one on one thread and
// on two in turn, 8 rounds of 3 repetitions: median of the medians 30.4 ms,
// 30.3 ms and 24.9 ms (0.82x), p95 33.2, 33.4 and 34.7 ms; processor time
// the same. With free cores for the second thread (all 15 of the machine,
// load 26, 3 rounds): 31.0 ms on one thread, 22.8 ms on two (0.73x). The
// main thread still waits 4.5 to 8 ms a world at the end (wait_ms): the
// second thread idles while the dungeons are laid out, whose finishes are
// small, and the overworld's finish, the largest, starts only once its
// layout ends. The one-frame goal is not reached yet.
//
// BM_WorldHashSweep's fingerprint of 220 worlds (0x1aff4dbcc28cb76d with our
// data) is the same before and after each of these changes, on one thread
// and on two.
//
// HALVARON_CREATION_THREADS=1 builds every level on the calling thread, to
// time the same program without the second thread.
//
// HALVARON_WORLD_DATA names another data folder (say the world data of an
// older commit) to time the same seeds with it as a baseline; the pinned
// hashes only hold for the game's own data, so they are not checked then.
//
// Check mode: BM_WorldCreateInvariants builds the worlds of all the checked
// seeds (the sanitized tests build the first few) and fails with the
// problems found (--benchmark_filter=WorldCreateInvariants).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "look/Kit_display.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "platform/GXFileUtils.h"
#include "support/WorldChecks.h"
#include "support/WorldHash.h"

namespace {

const char* const kSeeds[] = {"ABCDEF", "QWERTY", "HALVAR", "MAZEUP", "DUNGEO", "ZZZZZZ", "AAAAAA",
                              "KEYSTO", "RIVERS", "CLIFFS", "TOWERS", "SHIPYD", "POISON", "GHOSTS",
                              "BOMBER", "WATERF", "SECRET", "STORES", "VELLEO", "BRUTUS"};

// The folder of the world data timed, when it is not the game's own.
const char* otherWorldData()
{
    const char* folder = std::getenv("HALVARON_WORLD_DATA");
    return folder != nullptr && folder[0] != '\0' ? folder : nullptr;
}

void useGameData()
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const char* other = otherWorldData();
    files->setSearchPaths({other != nullptr ? std::string(other) + "/"
                                            : std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/"});
    files->purgeCachedEntries();
    World::setVerbosity(-1);
    World::init();
    const char* threads = std::getenv("HALVARON_CREATION_THREADS");
    World::setCreationThreads(threads != nullptr && threads[0] == '1' ? 1 : 2);
}

void BM_WorldCreate(benchmark::State& state)
{
    useGameData();
    std::vector<double> times;
    std::string mismatch;
    int checked = 0;
    double attempts = 0;
    worldstate::CreationStages sum;
    for (auto _ : state) {
        times.clear();
        mismatch.clear();
        checked = 0;
        attempts = 0;
        sum = worldstate::CreationStages();
        for (const char* seed : kSeeds) {
            const double t0 = Kit::time();
            benchmark::DoNotOptimize(World::createWorld(seed));
            times.push_back((Kit::time() - t0) * 1000.0);
            for (const worldhash::Golden& golden : worldhash::kGolden) {
                if (std::string(golden.seed) != seed) {
                    continue;
                }
                const uint64_t hash = worldhash::worldHash();
                if (hash != golden.hash) {
                    mismatch += std::string(seed) + " " + worldhash::hashText(hash) + " ";
                }
                ++checked;
            }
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
            sum.waits += s.waits;
        }
    }
    if (otherWorldData() != nullptr) {
        // Another data set makes other worlds: nothing pinned to compare.
    } else if (checked != static_cast<int>(std::size(worldhash::kGolden))) {
        state.SkipWithError("the seed list lacks pinned seeds");
    } else if (!mismatch.empty()) {
        state.SkipWithError(("world hashes differ from the pinned ones: " + mismatch).c_str());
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
    state.counters["wait_ms"] = sum.waits * perSeed;
    World::clearWorld();
}
BENCHMARK(BM_WorldCreate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WorldCreateInvariants(benchmark::State& state)
{
    useGameData();
    std::string problems;
    int failed = 0;
    for (auto _ : state) {
        for (int n = 0; n < worldcheck::kCheckedSeeds; ++n) {
            const std::string seed = worldcheck::seedFor(n);
            std::vector<std::string> found;
            if (World::createWorld(seed) <= 0.0) {
                found.push_back("no world: " + World::getError());
            } else {
                found = worldcheck::worldProblems();
            }
            failed += found.empty() ? 0 : 1;
            for (size_t i = 0; i < found.size() && problems.size() < 2000; ++i) {
                problems += seed + ": " + found[i] + "\n";
            }
        }
    }
    state.counters["seeds"] = worldcheck::kCheckedSeeds;
    state.counters["failed"] = failed;
    if (failed > 0) {
        state.SkipWithError(("the world invariants fail:\n" + problems).c_str());
    }
    World::clearWorld();
}
BENCHMARK(BM_WorldCreateInvariants)->Iterations(1)->Unit(benchmark::kMillisecond);

// Fingerprint mode: the worlds of the checked seeds and this benchmark's
// seeds, each hashed whole, folded into one value shown as the label. Only
// five worlds are pinned; a change meant to make the same worlds faster
// compares this label with the old build's over all of them
// (--benchmark_filter=WorldHashSweep). HALVARON_WORLD_HASHES=1 prints each
// seed's hash too, to find the first world that differs.
void BM_WorldHashSweep(benchmark::State& state)
{
    useGameData();
    std::vector<std::string> seeds(std::begin(kSeeds), std::end(kSeeds));
    for (int n = 0; n < worldcheck::kCheckedSeeds; ++n) {
        seeds.push_back(worldcheck::seedFor(n));
    }
    const char* each = std::getenv("HALVARON_WORLD_HASHES");
    worldhash::Hasher folded;
    for (auto _ : state) {
        for (const std::string& seed : seeds) {
            const uint64_t hash = World::createWorld(seed) > 0.0 ? worldhash::worldHash() : 0;
            folded.add(hash);
            if (each != nullptr && each[0] == '1') {
                std::printf("%s %s\n", seed.c_str(), worldhash::hashText(hash).c_str());
            }
        }
    }
    state.counters["seeds"] = static_cast<double>(seeds.size());
    state.SetLabel(worldhash::hashText(folded.value()));
    World::clearWorld();
}
BENCHMARK(BM_WorldHashSweep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
