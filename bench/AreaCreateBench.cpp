// The scene build of a 21 x 20 area (Area::create) on a real context, with
// every tile kind that builds something so far laid over it and the
// textures already in the frame cache. Three parts are timed apart as well:
// the tile cells alone (margins included), and the two masks; the rest of
// the whole build is the population (exits, items, layers, beams, weather,
// map). Each iteration tears the scene down outside the timing. Needs a
// display: run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "area/Area.h"
#include "area/AreaCreation.h"
#include "base/ValTree.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "BenchArea.h"

namespace {

bool hasContext()
{
    gx::Director* director = gx::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 420, 240), 1.0f);
        if (view == nullptr) {
            return false;
        }
        director->setOpenGLView(view);
    }
    return true;
}

// One white texture the frames of every template are cut from, so that the
// build finds each frame in the cache as a game with loaded sheets does.
void cacheFrames(int z)
{
    static gx::Texture2D* white = [] {
        auto* texture = new gx::Texture2D();
        std::vector<unsigned char> opaque(16 * 16 * 4, 255);
        if (!texture->initWithData(opaque.data(), static_cast<ssize_t>(opaque.size()),
                                   gx::Texture2D::PixelFormat::RGBA8888, 16, 16, gx::Size(16, 16))) {
            texture->release();
            return static_cast<gx::Texture2D*>(nullptr);
        }
        return texture;
    }();
    std::vector<std::string> names = {"TileMask.png", "Light0.png", "Light1.png", "Empty.png", "Stairs.png"};
    for (const auto& entry : *kAutoEntities) {
        std::string image = World::getAnyEntityData(entry.second, '0').query("render.image").getStr();
        if (!image.empty()) {
            World::format(image, z, 0, 0);
            names.push_back(image);
        }
    }
    if (white == nullptr) {
        return;
    }
    for (const std::string& name : names) {
        gx::SpriteFrameCache::getInstance()->addSpriteFrame(
            gx::SpriteFrame::createWithTexture(white, gx::Rect(0, 0, 16, 16)), name);
    }
}

// The fresh area with the template kinds laid in rows over its middle and
// walls of "static" round its edge; the sky row gives the masks work.
Area& prepare()
{
    static bool once = [] {
        gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/"});
        World::setVerbosity(-1);
        World::init();
        // The masks are render textures the size of the frame buffer: a
        // 1280 x 720 window here, so their drawing is measured too.
        Kit::setFramebufferSize(gx::Size(1280, 720));
        (void)GameScene::createScene(0);
        Sprites::dealloc(true);
        Sprites::alloc(2048);
        Sprites::addChildren(GameScene::getMainLayer());
        return true;
    }();
    (void)once;
    Area& area = benchsupport::freshArea();
    Entity::alloc();
    // The margins a 420 x 240 window gives: 23 x 29 cells, 667 in all.
    Area::tileMarginX0 = 1;
    Area::tileMarginX1 = 1;
    Area::tileMarginY0 = 4;
    Area::tileMarginY1 = 5;
    cacheFrames(area.pos.z);
    std::vector<TileType> kinds;
    for (const auto& entry : *kAutoEntities) {
        kinds.push_back(entry.first);
    }
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            TileType t = kTileEmpty;
            if (x == 0 || y == 0 || x == area.width - 1 || y == area.height - 1) {
                t = kTileStatic;
            } else if (y == 3) {
                t = kTileSky;
            } else if (y % 4 == 1) {
                t = kinds[static_cast<size_t>(x) % kinds.size()];
            }
            Blocks::set(area.pos, x, y, t);
        }
    }
    return area;
}

void tearDown(Area& area)
{
    area.deleteEntities();
    Entity::destroyAll();
}

void BM_AreaCreate(benchmark::State& state)
{
    if (!hasContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Area& area = prepare();
    size_t entities = 0;
    for (auto _ : state) {
        area.create();
        state.PauseTiming();
        entities = area.entities.size();
        tearDown(area);
        state.ResumeTiming();
    }
    state.counters["entities"] = static_cast<double>(entities);
}
BENCHMARK(BM_AreaCreate)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AreaTiles(benchmark::State& state)
{
    if (!hasContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Area& area = prepare();
    int cells = 0;
    for (auto _ : state) {
        cells = 0;
        for (int y = area.height + Area::tileMarginY1 - 1; y >= -Area::tileMarginY0; --y) {
            for (int x = -Area::tileMarginX0; x <= area.width + Area::tileMarginX1 - 1; ++x) {
                area.createTile(Blocks::get(area.pos, x, y), x, y);
                ++cells;
            }
        }
        state.PauseTiming();
        area.active = true;
        tearDown(area);
        state.ResumeTiming();
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_AreaTiles)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AreaMasks(benchmark::State& state)
{
    if (!hasContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Area& area = prepare();
    area.create();
    if (area.shadowMask == nullptr || area.reflectionMask == nullptr) {
        state.SkipWithError("the masks were not made");
        tearDown(area);
        return;
    }
    for (auto _ : state) {
        area.prepReflections();
        area.prepShadows();
    }
    tearDown(area);
}
BENCHMARK(BM_AreaMasks)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
