// The gear screen's rebuild, as it runs 0.1 s after every equip: the widget
// cleared and the screen built anew with its entries, pictures, slot
// markers and information panel. Arg 1: a full inventory (every item at
// its maximum) beside the map of the whole explored overworld of a world
// made from the game's data, its rooms all markers; baseline arg 0: an
// empty inventory and nothing explored. Goal: inside one 16.7 ms frame.
// Needs a display: run under `scripts/with-xvfb.sh` with
// LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <string>

#include "BenchContext.h"
#include "base/Constants.h"
#include "components/GearComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "front/Interface.h"
#include "front/Interfaces.h"
#include "play/GameScene.h"
#include "world/Maze.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXAutoreleasePool.h"
#include "scene/GXLayer.h"

namespace {

bool makeGearWorld()
{
    gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/"});
    gx::FileUtils::getInstance()->purgeCachedEntries();
    World::setVerbosity(-1);
    World::init();
    return World::createWorld("BADGER") > 0 && World::getMaze(0).getSizeX() == 16;
}

void BM_GearScreenRebuild(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (!GameScene::createScene(0) || !makeGearWorld()) {
        state.SkipWithError("no world");
        return;
    }
    Entity::dealloc();
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    Entity::alloc();
    const bool full = state.range(0) != 0;
    const uint32_t eid = Entity::create();
    auto* gear = new GearComponent("Vod");
    if (full) {
        for (ItemType type = 1; type <= kNumItemTypes; ++type) {
            gear->counts[type] = static_cast<int>(Constants::getItemMax(type));
        }
    }
    Entity::addComponent(GearComponent::cid, eid, gear);
    System::Ent hero(eid);
    GameScene::addHero(hero);

    const V3i p(8, 4, 0);
    World::setPos(p);
    GameScene::setMapPositions({});
    if (full) {
        for (const auto& entry : worldstate::world.areas) {
            if (entry.second.pos.z == 0) {
                GameScene::addMapPos(entry.second.pos, true);
            }
        }
    }
    gx::Layer* panel = gx::Layer::create();
    panel->setContentSize(gx::Size(420, 240));
    GameScene::getMainLayer()->addChild(panel);
    gx::Layer* map = gx::Layer::create();
    panel->addChild(map, 10002);
    GameScene::setMap(map, gx::Vec2(319, 131), gx::Vec2(8, 8));
    GameScene::drawMap(p);

    Interface* widget = Interface::get();
    widget->show(&Interfaces::gear, panel);
    // The game drains the autorelease pool at the end of every frame, the
    // rebuild's frame included; left full, the screens of all the earlier
    // rounds would stay alive and every round would pay for them.
    gx::AutoreleasePool* pool = gx::PoolManager::getInstance()->getCurrentPool();
    pool->clear();
    for (auto _ : state) {
        widget->clear(0);
        widget->show(&Interfaces::gear, panel);
        pool->clear();
    }
    state.counters["entries"] = static_cast<double>(widget->choices.size());
    widget->clear(0);
    GameScene::setMap(nullptr, gx::Vec2::ZERO, gx::Vec2::ZERO);
    GameScene::clearScene();
    Entity::dealloc();
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
}
BENCHMARK(BM_GearScreenRebuild)->Arg(0)->Arg(1)->Iterations(100)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
