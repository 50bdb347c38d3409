// Dressing an area's scene: the background and ground builders that the
// scene build runs over the tiles, for three areas of the BADGER world on a
// real context, with the game's sheets built from assets/art in the frame
// cache: an overworld area (dirt1 ground: the painted texture, its rocks,
// grass and lily pads, under fog1), a dungeon room of tiles1 ground (a
// sprite a floor tile), and a fogged room. The overworld's dirt texture is
// also timed apart, painted on the CPU alone and painted and uploaded (428
// x 272 pixels at the 420 x 240 frame buffer the game starts with). Every
// iteration starts from the area's stored table position, as the scene
// build does, and tears down what it made outside the timing.
//
// Needs a display; in a Release build:
//   LIBGL_ALWAYS_SOFTWARE=1 scripts/with-xvfb.sh build-release/halvaron_bench
//       --benchmark_filter='AreaDress|GroundTexture'   (one command line)

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "area/Area.h"
#include "area/AreaCreation.h"
#include "base/Kit_random.h"
#include "base/ValTree.h"
#include "entity/Entity.h"
#include "halvaron_assets/SheetBuilder.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "platform/GXFileUtils.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrameCache.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "BenchContext.h"

namespace {

constexpr int kDirt1 = 1;
constexpr int kTiles1 = 2;
constexpr int kFog1 = 3;
constexpr unsigned kDressTablePosition = 100;

// The three areas, found once in the BADGER world; null when the world or
// the context could not be made.
struct DressAreas {
    Area* dirt = nullptr;
    Area* tiles = nullptr;
    Area* fog = nullptr;
};

// The frame buffer of the game's first window, whatever another benchmark
// of the run set: the dirt texture takes its size from it.
void useStartFramebuffer()
{
    Kit::setFramebufferSize(gx::Size(420, 240));
}

// What a build made, let go.
void tearDown(Area& area)
{
    area.active = true;  // as a built scene is; only then does it let go
    area.deleteEntities();
}

// The game's sheets built from its art into a folder of their own and loaded
// into the frame cache; false when any fails.
bool loadGameSheets()
{
    // Removed when the run ends.
    static const struct SheetFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("halvaron-dress-" + std::to_string(getpid()));
        ~SheetFolder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } sheets;
    const std::filesystem::path& folder = sheets.path;
    const std::string source = std::string(HALVARON_FIXTURES_DIR) + "/../../assets/art";
    std::filesystem::create_directories(folder);
    std::vector<assets::SheetReport> reports;
    std::string error;
    bool built = assets::buildSheets(source, folder.string(), "", reports, error);
    if (built) {
        gx::FileUtils::getInstance()->addSearchPath(folder.string() + "/", true);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".plist") {
                gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(entry.path().string());
            }
        }
    } else {
        std::fprintf(stderr, "sheets: %s\n", error.c_str());
    }
    return built;
}

const DressAreas& dressAreas()
{
    static const DressAreas areas = [] {
        DressAreas found;
        if (!benchContext()) {
            return found;
        }
        const std::string data = std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/";
        gx::FileUtils::getInstance()->setSearchPaths({data, data + "profiles/"});
        if (!loadGameSheets()) {
            return found;
        }
        World::setVerbosity(-1);
        World::init();
        useStartFramebuffer();
        (void)GameScene::createScene(0);
        Sprites::dealloc(true);
        Sprites::alloc(2048);
        Sprites::addChildren(GameScene::getMainLayer());
        Entity::dealloc();
        Entity::alloc();
        if (World::createWorld("BADGER") <= 0.0) {
            return found;
        }
        for (auto& entry : worldstate::world.areas) {
            Area& area = entry.second;
            if (found.dirt == nullptr && area.pos.z == 0 && area.groundStyle == kDirt1 && area.bgStyle == kFog1) {
                found.dirt = &area;
            }
            if (found.tiles == nullptr && area.groundStyle == kTiles1) {
                found.tiles = &area;
            }
        }
        // A fogged room whose fog shows: the first whose background makes
        // something (a room may hold its fog back).
        for (auto& entry : worldstate::world.areas) {
            Area& area = entry.second;
            if (found.fog == nullptr && area.pos.z != 0 && area.bgStyle == kFog1) {
                World::setPos(area.pos);
                kBgFuncs->at(kFog1)(area);
                found.fog = area.entities.empty() ? nullptr : &area;
                tearDown(area);
            }
        }
        return found;
    }();
    return areas;
}

// The area's background and ground builders, as the scene build runs them.
void dress(Area& area)
{
    const Kit::DrandIndexGuard keep(kDressTablePosition);
    const auto background = kBgFuncs->find(area.bgStyle);
    if (background != kBgFuncs->end() && background->second != nullptr) {
        background->second(area);
    }
    const auto ground = kGroundFuncs->find(area.groundStyle);
    if (ground != kGroundFuncs->end() && ground->second != nullptr) {
        ground->second(area);
    }
}

void timeDress(benchmark::State& state, Area* DressAreas::*which)
{
    Area* area = dressAreas().*which;
    if (area == nullptr) {
        state.SkipWithError("no such area in the world (or no display)");
        return;
    }
    World::setPos(area->pos);
    useStartFramebuffer();
    size_t made = 0;
    for (auto _ : state) {
        dress(*area);
        state.PauseTiming();
        made = area->entities.size();
        tearDown(*area);
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(made);
}

void BM_AreaDressDirt1(benchmark::State& state)
{
    timeDress(state, &DressAreas::dirt);
}
BENCHMARK(BM_AreaDressDirt1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AreaDressTiles1(benchmark::State& state)
{
    timeDress(state, &DressAreas::tiles);
}
BENCHMARK(BM_AreaDressTiles1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AreaDressFog(benchmark::State& state)
{
    timeDress(state, &DressAreas::fog);
}
BENCHMARK(BM_AreaDressFog)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The overworld area's dirt texture alone: range(0) 0 paints it on the CPU
// only, 1 also uploads and shows it.
void BM_GroundTexture(benchmark::State& state)
{
    Area* area = dressAreas().dirt;
    if (area == nullptr) {
        state.SkipWithError("no dirt1 area in the world (or no display)");
        return;
    }
    World::setPos(area->pos);
    useStartFramebuffer();
    const ValTree& node = area->data->query("ground.texture");
    const bool upload = state.range(0) != 0;
    for (auto _ : state) {
        const Kit::DrandIndexGuard keep(kDressTablePosition);
        if (upload) {
            benchmark::DoNotOptimize(area->createGroundTexture(node));
        } else {
            benchmark::DoNotOptimize(area->paintGroundTexture(node));
        }
        state.PauseTiming();
        area->groundTex.clear();
        tearDown(*area);
        state.ResumeTiming();
    }
    state.counters["pixels"] = static_cast<double>(Kit::getFramebufferSize().width + 8) *
                               static_cast<double>(Kit::getFramebufferSize().height + 32);
}
BENCHMARK(BM_GroundTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
