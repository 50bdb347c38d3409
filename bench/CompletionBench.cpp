// The share of an area's named foes defeated (Area::getCompletionFactor),
// which the music asks every frame, against the number of names the area
// lists: half of them living kinds of the game's own profiles, half their
// dead entries. The baseline in the same run is the work the answers
// replace: each name's profile looked up and its health flags searched for
// "noLock" on every call.
//
// In a Release build: build-release/halvaron_bench --benchmark_filter=Completion

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "area/Area.h"
#include "look/Profile.h"
#include "platform/GXFileUtils.h"

namespace {

// The game's creature kinds, by name, found once.
const std::vector<std::string>& completionKinds()
{
    static const std::vector<std::string> kinds = [] {
        const std::string folder = std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/profiles";
        gx::FileUtils::getInstance()->setSearchPaths({folder + "/"});
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".txt") {
                names.push_back(entry.path().stem().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }();
    return kinds;
}

// An area listing n names: living kinds and, every other one, a dead entry.
Area namedArea(int n)
{
    const std::vector<std::string>& kinds = completionKinds();
    Area area;
    for (int i = 0; i < n; ++i) {
        const std::string& kind = kinds[static_cast<size_t>(i / 2) % kinds.size()];
        if (i % 2 == 0) {
            area.names[kind] = 2;
        } else {
            area.names[kind + ",dead," + std::to_string(i) + ",0,0"] = 1;
        }
    }
    return area;
}

void BM_CompletionFactor(benchmark::State& state)
{
    const Area area = namedArea(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(area.getCompletionFactor());
    }
}
BENCHMARK(BM_CompletionFactor)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_CompletionProfileLookups(benchmark::State& state)
{
    const Area area = namedArea(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int noLock = 0;
        for (const auto& entry : area.names) {
            if (entry.first.find(",dead") == std::string::npos) {
                const Profile* profile = Profile::get(entry.first);
                noLock += profile->getAttribute("health.flags").getStr().find("noLock") != std::string::npos ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(noLock);
    }
}
BENCHMARK(BM_CompletionProfileLookups)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
