// The inventory's completion figure and the gear system's step, each against
// a baseline measured in the same run: a plain pass over the same counts,
// and a plain pass over the same store items.
//
// Measured in a Release build (g++ -O3), seven repetitions, medians, on a
// shared 8-core machine at a load of 9 to 11: getPercent 7.8 µs against its
// baseline's 5.8 (goal: at most 20 µs); the step with two heroes and 40
// store items 0.36 µs against 0.15 (goal: at most 5 µs).
#include <benchmark/benchmark.h>

#include <vector>

#include "area/Area.h"
#include "components/GearComponent.h"
#include "components/ItemComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Sprites.h"
#include "scene/GXNode.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "systems/GearSystem.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

// Every item that counts placed in the overworld, every other one held.
GearComponent gearBenchInventory()
{
    World::clearWorld();
    World::setVerbosity(-1);
    GearComponent gear("Vod");
    int n = 0;
    for (ItemType t = 0; t <= kNumItemTypes; ++t) {
        if (Constants::countsForPercentage(t)) {
            World::setItemLocation(t, V3i(n % 8, n / 8, 0));
            if (n % 2 == 0) {
                gear.counts[t] = 1;
            }
            ++n;
        }
    }
    return gear;
}

void BM_GearPercent(benchmark::State& state)
{
    const GearComponent gear = gearBenchInventory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gear.getPercent());
    }
    World::clearWorld();
}
BENCHMARK(BM_GearPercent);

// Baseline: the held share of the same items read straight off the counts.
void BM_GearPercentBaseline(benchmark::State& state)
{
    const GearComponent gear = gearBenchInventory();
    for (auto _ : state) {
        int held = 0;
        int total = 0;
        for (ItemType t = 0; t <= kNumItemTypes; ++t) {
            if (Constants::countsForPercentage(t)) {
                ++total;
                held += gear.count(t) > 0 ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(total == 0 ? 0.0f : static_cast<float>(held) / static_cast<float>(total));
    }
    World::clearWorld();
}
BENCHMARK(BM_GearPercentBaseline);

// What the benchmark's sprites hang on: a sprite counts as shown only with
// a parent.
gx::Node* gearBenchStage = nullptr;

Sprite* gearBenchSprite()
{
    if (gearBenchStage == nullptr) {
        gearBenchStage = gx::Node::create();
        gearBenchStage->retain();
    }
    auto* sprite = new Sprite();
    gearBenchStage->addChild(sprite);
    sprite->release();  // the stage holds it
    return sprite;
}

// A store area with two shown heroes and 40 items on offer, each drawn.
void gearBenchStore()
{
    Entity::dealloc();
    World::clearWorld();
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    Entity::alloc();
    const V3i store(0, 0, -3);
    if (Blocks::level(store.z).width == 0) {
        Blocks::alloc(store.z, 2, 2, 21, 20);
    }
    Area& area = worldstate::world.areas.emplace(store.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, store, V3i::INVALID, kFlagStore, 1.0f, 1.0f);
    World::setPos(store);
    for (int i = 0; i < 2; ++i) {
        const uint32_t eid = Entity::create();
        auto* gear = new GearComponent("Vod");
        gear->equipped[0] = kItemSword;
        gear->counts[kItemSword] = 1;
        gear->ready[0] = true;
        Entity::addComponent(GearComponent::cid, eid, gear);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 100, 0)));
        auto* render = new RenderComponent();
        render->sprite = gearBenchSprite();
        Entity::addComponent(RenderComponent::cid, eid, render);
        System::Ent hero(eid);
        GameScene::addHero(hero);
        Game::setMyPlayerEid(eid, i);
    }
    for (int i = 0; i < 40; ++i) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(20.0f * i, 70, 0)));
        Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(kItemBomb, 10));
        auto* render = new RenderComponent();
        render->sprite = gearBenchSprite();
        render->sprite->setTag(i % 3);
        Entity::addComponent(RenderComponent::cid, eid, render);
    }
}

void gearBenchClear()
{
    // The stage owns every sprite; the components only point at them.
    for (uint32_t eid : Entity::getAll(RenderComponent::cid)) {
        Entity::getWritable<RenderComponent>(eid).sprite = nullptr;
    }
    if (gearBenchStage != nullptr) {
        gearBenchStage->removeAllChildren();
    }
    GameScene::_heroes.clear();
    GameScene::_heroEids.clear();
    Entity::dealloc();
    World::clearWorld();
}

void BM_GearTick(benchmark::State& state)
{
    gearBenchStore();
    for (auto _ : state) {
        GearSystem::tick(1.0 / 60);
    }
    gearBenchClear();
}
BENCHMARK(BM_GearTick);

// Baseline: one read of each offered item's position, the least a pass over
// the store's items does.
void BM_GearTickBaseline(benchmark::State& state)
{
    gearBenchStore();
    for (auto _ : state) {
        float sum = 0;
        for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
            sum += System::Ent::getPosition(eid).pos.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    gearBenchClear();
}
BENCHMARK(BM_GearTickBaseline);

}  // namespace
