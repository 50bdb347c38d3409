// Redraws of the head-up display's map of the 16 x 8 overworld of a world
// made from the game's data, with warm pools (a first redraw before the
// timing). Arg 1: every cell of the level explored (the window full of
// rooms, joins and markers); baseline arg 0: nothing explored (the blank
// grid and the hero). The counter "nodes" is the play scene's tree after
// the run minus before: a warm redraw makes no node. Needs a display: run
// under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <string>

#include "play/GameScene.h"
#include "look/Kit_nodes.h"
#include "world/Maze.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

namespace {

bool hasContext()
{
    gx::Director* director = gx::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 96, 40), 1.0f);
        if (view == nullptr) {
            return false;
        }
        director->setOpenGLView(view);
    }
    return true;
}

bool makeWorld()
{
    gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/"});
    gx::FileUtils::getInstance()->purgeCachedEntries();
    World::setVerbosity(-1);
    World::init();
    return World::createWorld("BADGER") > 0 && World::getMaze(0).getSizeX() == 16;
}

void BM_HudMapRedraw(benchmark::State& state)
{
    if (!hasContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (!GameScene::createScene(0) || !makeWorld()) {
        state.SkipWithError("no world");
        return;
    }
    const V3i p(8, 4, 0);
    World::setPos(p);
    GameScene::setMapPositions({});
    if (state.range(0) != 0) {
        for (const auto& entry : worldstate::world.areas) {
            if (entry.second.pos.z == 0) {
                GameScene::addMapPos(entry.second.pos, (entry.second.pos.x + entry.second.pos.y) % 2 == 0);
            }
        }
    }
    GameScene::drawMap(p);  // the pools grow once
    const int nodes = Kit::countNode(GameScene::getMainScene());
    for (auto _ : state) {
        GameScene::drawMap(p);
    }
    state.counters["nodes"] = Kit::countNode(GameScene::getMainScene()) - nodes;
    GameScene::clearScene();
}
BENCHMARK(BM_HudMapRedraw)->Arg(0)->Arg(1)->Iterations(1000)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
