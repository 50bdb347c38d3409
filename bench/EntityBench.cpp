// The entity store under churn at nearly full occupancy, and the cost of
// building an entity handle, each against a baseline measured in the same
// run: the same component allocations without the store, and the ten
// lookups a handle makes done by hand.
#include <benchmark/benchmark.h>

#include <vector>

#include "entity/Entity.h"
#include "base/Kit_random.h"
#include "entity/System.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "renderer/GXVec2.h"

namespace {

constexpr uint32_t kLive = 8000;

void attachThree(uint32_t eid)
{
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(1.0f, 2.0f, 0.0f));
    Entity::addComponent(MoveComponent::cid, eid, new MoveComponent(0x2, gx::Vec2(60.0f, 60.0f), 0.1, 0.1));
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(0x40, 0x2, V3f(8.0f, 8.0f, 8.0f), 1, 0));
}

void fillStore(uint32_t live = kLive)
{
    Entity::dealloc();
    for (uint32_t i = 0; i < live; ++i) {
        attachThree(Entity::create());
    }
}

// One entity out, one in, with three components, in a store of 8,000 (and
// of 300, a busy area): the eid freed is drawn from the seeded table, so
// removals hit every part of the kind lists.
void BM_EntityChurn(benchmark::State& state)
{
    const auto live = static_cast<uint32_t>(state.range(0));
    fillStore(live);
    seedDrands(7);
    for (auto _ : state) {
        const uint32_t gone = 1 + static_cast<uint32_t>(drandu(live));
        Entity::destroyNow(gone);
        const uint32_t eid = Entity::create();
        attachThree(eid);
        benchmark::DoNotOptimize(eid);
    }
    Entity::dealloc();
}
BENCHMARK(BM_EntityChurn)->Arg(300)->Arg(kLive);

// Baseline: the same three components made and deleted without the store.
void BM_EntityChurnBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        Entity::Component* made[] = {
            new PositionComponent(1.0f, 2.0f, 0.0f),
            new MoveComponent(0x2, gx::Vec2(60.0f, 60.0f), 0.1, 0.1),
            new CollisionComponent(0x40, 0x2, V3f(8.0f, 8.0f, 8.0f), 1, 0),
        };
        benchmark::DoNotOptimize(made);
        for (Entity::Component* component : made) {
            delete component;
        }
    }
}
BENCHMARK(BM_EntityChurnBaseline);

// Filling an empty store with 8,000 entities and clearing it again.
void BM_EntityFillAndClear(benchmark::State& state)
{
    Entity::dealloc();
    Entity::alloc();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kLive; ++i) {
            attachThree(Entity::create());
        }
        Entity::destroyAll();
    }
    Entity::dealloc();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLive);
}
BENCHMARK(BM_EntityFillAndClear)->Unit(benchmark::kMillisecond);

// A handle of each of 8,000 entities, reading one eager kind so the work
// cannot be dropped.
void BM_HandleBuild(benchmark::State& state)
{
    fillStore();
    uint32_t eid = 1;
    for (auto _ : state) {
        const System::Ent ent(eid);
        benchmark::DoNotOptimize(ent.gear);
        eid = eid == kLive ? 1 : eid + 1;
    }
    Entity::dealloc();
}
BENCHMARK(BM_HandleBuild);

// Baseline: the ten lookups of the eager kinds made by hand.
void BM_HandleBuildBaseline(benchmark::State& state)
{
    fillStore();
    uint32_t eid = 1;
    for (auto _ : state) {
        for (uint32_t cid : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u}) {
            benchmark::DoNotOptimize(Entity::getComponent(cid, eid));
        }
        eid = eid == kLive ? 1 : eid + 1;
    }
    Entity::dealloc();
}
BENCHMARK(BM_HandleBuildBaseline);

}  // namespace
