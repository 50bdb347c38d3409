// Profile look-ups the frame pass makes for every entity every frame: a
// cached profile by name, and a skinned animation ("chargeAttack" +
// "-sword", 12 and 6 characters, so the joined name would not fit a short
// string). Each is timed against a baseline in the same run: one search of
// a plain map of 17 names, and the skinned look-ups done the old way,
// joining the name on the heap first. Read the medians of the repetitions;
// the tests check that both look-ups allocate nothing. Run by hand in a
// Release build:
//   halvaron_bench --benchmark_filter=Profile
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "base/ValTree.h"
#include "look/Profile.h"

namespace {

// The kind's animations, the look-ups' neighbours in its map: as many
// entries as a creature with a few skins carries.
const char* const kProfileBenchAnimations[] = {
    "idle", "idle-sword", "walk", "walk-sword", "run", "run-sword", "attack", "attack-sword",
    "chargeAttack", "chargeAttack-sword", "hurt", "hurt-sword", "death", "death-sword", "jump", "fall",
};

Profile* profileBenchKind()
{
    static Profile* kind = [] {
        std::string text = "profile  BenchKnightX\n\tanimations\n";
        for (const char* name : kProfileBenchAnimations) {
            text += std::string("\t\t") + name + "\n\t\t\tformat  BenchKnight" + name + "#.png\n";
        }
        ValTree tree;
        tree.parseData(text);
        return Profile::get("BenchKnightX", tree.getFirstChild());
    }();
    return kind;
}

void BM_ProfileGetCached(benchmark::State& state)
{
    const std::string name = "BenchKnightX";  // 12 characters
    if (profileBenchKind()->empty()) {
        state.SkipWithError("the bench profile did not load");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Profile::get(name));
    }
}
BENCHMARK(BM_ProfileGetCached)->Repetitions(9)->ReportAggregatesOnly(true);

// Baseline: one search of a plain name-keyed map of 17 names.
void BM_ProfileGetBaselineMapFind(benchmark::State& state)
{
    std::map<std::string, int> names;
    for (const char* each : kProfileBenchAnimations) {
        names[std::string("Bench") + each] = 1;
    }
    names["BenchKnightX"] = 2;
    const std::string name = "BenchKnightX";
    for (auto _ : state) {
        benchmark::DoNotOptimize(names.find(name));
    }
}
BENCHMARK(BM_ProfileGetBaselineMapFind)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_ProfileSkinnedAnimation(benchmark::State& state)
{
    const Profile* kind = profileBenchKind();
    const std::string name = "chargeAttack";
    const std::string skin = "-sword";
    if (kind->getAnimation(name, skin) == kind->getAnimation(name)) {
        state.SkipWithError("the skinned animation is missing");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(kind->getAnimation(name, skin));
        benchmark::DoNotOptimize(kind->hasAnimation(name, skin));
    }
}
BENCHMARK(BM_ProfileSkinnedAnimation)->Repetitions(9)->ReportAggregatesOnly(true);

// Baseline: the same two look-ups with the joined name built on the heap
// each time, in a plain map of the same entries.
void BM_ProfileSkinnedBaselineJoined(benchmark::State& state)
{
    std::map<std::string, int> animations;
    for (const char* each : kProfileBenchAnimations) {
        animations[each] = 1;
    }
    const std::string name = "chargeAttack";
    const std::string skin = "-sword";
    for (auto _ : state) {
        benchmark::DoNotOptimize(animations.find(name + skin));
        benchmark::DoNotOptimize(animations.count(name + skin));
    }
}
BENCHMARK(BM_ProfileSkinnedBaselineJoined)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
