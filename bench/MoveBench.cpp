// One move step in a busy area: 300 entities, of which 50 walk about and
// 200 are static colliders (walls, posts, pots) and 50 are grass to tread
// on. Reported: the step's median and 99th percentile over the run, and in
// the same run the broadphase alone: getCollision calls per second, and the
// cache rebuild that the collision tick pays once per step.
//
// The step's allocations are checked by a test (the sanitized build counts
// them); this program only times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "area/Area.h"
#include "BenchArea.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "base/Kit_random.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/CollisionComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"
#include "StepTimes.h"

namespace {

double fakeNow = 1.0;
double fakeClock()
{
    return fakeNow;
}

uint32_t box(const V3f& pos, const V3f& size, uint64_t category)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
    Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, size, 0, 0));
    return eid;
}

// The area of 21 x 20 tiles of 16 units, filled as described above.
void buildArea()
{
    Kit::setTimeSource(&fakeClock);
    benchsupport::freshArea();
    seedDrands(5);
    for (int i = 0; i < 200; ++i) {
        box(V3f(8 + drandf01() * 320, drandf01() * 300, 0), V3f(12 + drandf01() * 12, 10, 16),
            CollisionComponent::kStatic);
    }
    for (int i = 0; i < 50; ++i) {
        box(V3f(8 + drandf01() * 320, drandf01() * 300, 0), V3f(16, 8, 4), CollisionComponent::kGround);
    }
    for (int i = 0; i < 50; ++i) {
        const uint32_t eid = box(V3f(20 + drandf01() * 300, drandf01() * 290, 0), V3f(12, 8, 16),
                                 i < 5 ? CollisionComponent::kFriend : CollisionComponent::kFoe);
        auto* move = new MoveComponent(CollisionComponent::kStatic | CollisionComponent::kFoe, gx::Vec2(60, 60),
                                       0.2, 0.2);
        move->flags = MoveComponent::kPathfind;
        Entity::addComponent(MoveComponent::cid, eid, move);
        auto* input = new InputComponent();
        input->active = true;
        input->flags = kCompassAll;
        input->setButtonDown(static_cast<ButtonType>(i % 4), true);
        Entity::addComponent(InputComponent::cid, eid, input);
    }
}

void tearDown()
{
    Entity::dealloc();
    World::clearWorld();
    Kit::setTimeSource(nullptr);
}

// Steps whose walkers turn now and then, so they keep meeting things.
void oneStep(int i)
{
    if (i % 30 == 0) {
        for (uint32_t eid : Entity::getAll(InputComponent::cid)) {
            InputComponent& input = Entity::getWritable<InputComponent>(eid);
            input.clear();
            input.setButtonDown(static_cast<ButtonType>(drand(4)), true);
        }
    }
    CollisionSystem::clearCache();  // as the collision tick does
    MoveSystem::tick(1.0 / 60);
    fakeNow += 1.0 / 60;
}

void BM_MoveStep(benchmark::State& state)
{
    buildArea();
    for (int i = 0; i < 120; ++i) {
        oneStep(i);  // the lists grow to their size
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        oneStep(i++);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportStepTimes(state, times);
    tearDown();
}
BENCHMARK(BM_MoveStep);

// The baseline in the same run: only the cache rebuild of each step.
void BM_CacheRebuild(benchmark::State& state)
{
    buildArea();
    for (auto _ : state) {
        CollisionSystem::clearCache();
        CollisionSystem::cacheObjects();
    }
    tearDown();
}
BENCHMARK(BM_CacheRebuild);

// Box queries against the built cache, as the sub-steps make them.
void BM_GetCollision(benchmark::State& state)
{
    buildArea();
    CollisionSystem::clearCache();
    std::vector<V3f> probes;
    for (int i = 0; i < 1024; ++i) {
        probes.emplace_back(drandf01() * 336, drandf01() * 320, 0);
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            CollisionSystem::getCollision(0, CollisionComponent::kStatic | CollisionComponent::kFoe, probes[i & 1023],
                                          V3f(12, 8, 16)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    tearDown();
}
BENCHMARK(BM_GetCollision);

}  // namespace
