// Where a blink lands: getBlinkDist of a hero holding three blink items in
// an area crowded with 200 solid colliders, east and along a diagonal
// (six half-tile probes, each with up to two sideways tries for a straight
// blink). Goal: 50 us a call. Baseline in the same run: one collision
// query of the hero's box, the unit each probe spends, so the ratio shows
// how many queries a blink costs.

#include <benchmark/benchmark.h>

#include "BenchArea.h"
#include "base/Kit_random.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "entity/System.h"
#include "systems/CollisionSystem.h"
#include "systems/InputSystem_testing.h"

namespace {

constexpr int kColliders = 200;

uint32_t makeCrowdedArea()
{
    benchsupport::freshArea();
    CollisionSystem::clearCache();
    seedDrands(7);
    for (int i = 0; i < kColliders; ++i) {
        const uint32_t eid = Entity::create();
        const V3f pos(8.0f + static_cast<float>(drandu(320)), 8.0f + static_cast<float>(drandu(300)), 0.0f);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kStatic, 0, V3f(16, 16, 16), 0, 0));
    }
    const uint32_t hero = Entity::create();
    Entity::addComponent(PositionComponent::cid, hero, new PositionComponent(V3f(160, 150, 0)));
    Entity::addComponent(CollisionComponent::cid, hero,
                         new CollisionComponent(CollisionComponent::kFriend, 0, V3f(8, 8, 8), 0, 0));
    Entity::addComponent(MoveComponent::cid, hero,
                         new MoveComponent(CollisionComponent::kStatic, gx::Vec2(50, 50), 0.1, 0.1));
    return hero;
}

void BM_BlinkLanding(benchmark::State& state)
{
    const uint32_t hero = makeCrowdedArea();
    const System::Ent ent(hero);
    const auto dir = static_cast<CompassDir>(state.range(0));
    V3f target;
    float distance = 0;
    bool flip = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(itemuse::getBlinkDist(ent, dir, 3, target, distance, flip));
        benchmark::DoNotOptimize(target);
    }
    Entity::dealloc();
}
BENCHMARK(BM_BlinkLanding)->Arg(kCompassE)->Arg(kCompassNE)->Unit(benchmark::kMicrosecond);

void BM_BlinkBaselineOneQuery(benchmark::State& state)
{
    const uint32_t hero = makeCrowdedArea();
    const V3f at(176, 150, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CollisionSystem::getCollision(hero, CollisionComponent::kStatic, at, V3f(8, 8, 8)));
    }
    Entity::dealloc();
}
BENCHMARK(BM_BlinkBaselineOneQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
