// The scene build of a 21 x 20 area (Area::create) on a real context, with
// every tile kind that builds something so far laid over it and the
// textures already in the frame cache. Three parts are timed apart as well:
// the tile cells alone (margins included), and the two masks; the rest of
// the whole build is the population (exits, items, layers, beams, weather,
// map). Each iteration tears the scene down outside the timing. Needs a
// display: run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

// Frames of the names cut from one white texture, so that the build finds
// each frame in the cache as a game with loaded sheets does.
void addWhiteFrames(const std::vector<std::string>& names)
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
    if (white == nullptr) {
        return;
    }
    for (const std::string& name : names) {
        gx::SpriteFrameCache::getInstance()->addSpriteFrame(
            gx::SpriteFrame::createWithTexture(white, gx::Rect(0, 0, 16, 16)), name);
    }
}

// The frames of every template of the level z, and those the build itself asks for.
void cacheFrames(int z)
{
    std::vector<std::string> names = {"TileMask.png", "Light0.png", "Light1.png", "Empty.png", "Stairs.png"};
    for (const auto& entry : *kAutoEntities) {
        std::string image = World::getAnyEntityData(entry.second, '0').query("render.image").getStr();
        if (!image.empty()) {
            World::format(image, z, 0, 0);
            names.push_back(image);
        }
    }
    addWhiteFrames(names);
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

// Whole builds of the prepared area, each torn down outside the timing.
void timeCreate(benchmark::State& state, Area& (*prepared)())
{
    if (!hasContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Area& area = prepared();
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

void BM_AreaCreate(benchmark::State& state)
{
    timeCreate(state, prepare);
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

// The terrain-heavy area: mountains five tiles high along the north, a lake
// crossed by a bridge each way, walls round the rest and a patch of rocks,
// built from the game's own templates with their frames in the cache.
Area& prepareTerrain()
{
    Area& area = prepare();
    static const bool framed = [] {
        std::vector<std::string> names;
        char name[48];
        for (int i = 0; i < 45; ++i) {
            std::snprintf(name, sizeof name, "Mountain0%02d.png", i);
            names.emplace_back(name);
        }
        for (int i = 0; i < 22; ++i) {
            std::snprintf(name, sizeof name, "Wall0%02d.png", i);
            names.emplace_back(name);
            std::snprintf(name, sizeof name, "Water%02d.png", i);
            names.emplace_back(name);
            std::snprintf(name, sizeof name, "Rock0%02d.png", i);
            names.emplace_back(name);
        }
        for (int piece = 0; piece < 6; ++piece) {
            std::snprintf(name, sizeof name, "Platform1Bridge0%d.png", piece);
            names.emplace_back(name);
            std::snprintf(name, sizeof name, "Platform1BridgeWater0%d.png", piece);
            names.emplace_back(name);
        }
        addWhiteFrames(names);
        return true;
    }();
    (void)framed;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            TileType t = kTileEmpty;
            int h = 0;
            if (y >= 14) {
                t = kTileMountain;
                h = std::min(5, y - 12) * 16;
            } else if (x == 0 || y == 0 || x == area.width - 1) {
                t = kTileWall;
            } else if (x >= 3 && x <= 17 && y >= 4 && y <= 11) {
                t = y == 8 ? kTileBridgeH : (x == 10 ? kTileBridgeV : kTileWater);
            } else if (y == 2 && x % 2 == 0) {
                t = kTileRock;
            }
            Blocks::set(area.pos, x, y, t);
            Blocks::setHeight(area.pos, x, y, h);
        }
    }
    return area;
}

void BM_AreaCreateTerrain(benchmark::State& state)
{
    timeCreate(state, prepareTerrain);
}
BENCHMARK(BM_AreaCreateTerrain)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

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
