// One frame of the play scene's own work: a step (the drone countdowns)
// and the animate pass (every ambient loop's volume from the hero's
// distance), with 16 playing loops in range and 32 drones in flight over a
// level of 64 areas. Baseline: the same frame with no loops and no drones.
// The counter "nodes" is the play scene's tree after the run minus before:
// a warm frame makes no node. The sound engine is not started, so the
// volumes go to the sound layer's id lookup and no further. Needs a
// display: run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchContext.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "look/Kit_nodes.h"
#include "play/Tick.h"
#include "world/World.h"
#include "components/PositionComponent.h"
#include "game/AreaTestSupport.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"

namespace {

// The scene built, a hero at the middle of a level of 8 x 8 areas.
void prepare(bool busy)
{
    (void)GameScene::createScene(0);  // the scene without a game: no world to fail
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            gametest::addArea(V3i(x, y, 1), 0, 8);
        }
    }
    World::setPos(V3i(4, 4, 1));
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(gx::Vec2(200, 120)));
    System::Ent hero(eid);
    GameScene::addHero(hero);
    if (!busy) {
        return;
    }
    for (int i = 0; i < 16; ++i) {
        const std::string name = "Loop" + std::to_string(i) + ".wav";
        GameScene::loopPositions[name] = gx::Vec2(100.0f + 12 * i, 100.0f);
        GameScene::loopIds[name] = 100 + i;  // playing
    }
}

void BM_SceneFrame(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool busy = state.range(0) != 0;
    prepare(busy);
    const int nodes = Kit::countNode(GameScene::getMainScene());
    for (auto _ : state) {
        if (busy && GameScene::getDroneCount() == 0) {
            GameScene::setMapPositions({});
            GameScene::launchDrones();
            GameScene::launchDrones();
        }
        GameScene::tick(Tick::kStep);
        GameScene::animate(Tick::kStep);
    }
    state.counters["nodes"] = Kit::countNode(GameScene::getMainScene()) - nodes;
    state.counters["loops"] = static_cast<double>(GameScene::loopIds.size());
    GameScene::clearScene();
}
BENCHMARK(BM_SceneFrame)->Arg(0)->Arg(1);

}  // namespace
