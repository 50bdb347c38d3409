// Creatures steering every step: one AI step of a busy area whose 30
// creatures (among 100 static posts) each run a tree of movement and
// targeting actions: the nearest friend as target, a direction and a vector
// towards it, a random direction, a slide and a speed wave. Reported: the
// step's median and 99th percentile, and in the same run the baseline of
// the same step with every creature dormant (timers, targets, paths and
// buttons, but no tree).
//
// That these actions allocate nothing once warm is checked by a test (the
// sanitized build counts allocations); this program only times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "base/Kit_random.h"
#include "look/Kit_display.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
#include "StepTimes.h"

namespace {

double fakeNow = 1.0;
double fakeClock()
{
    return fakeNow;
}

constexpr const char* kSteering =
    "behavior\n"
    "\tsequence\n"
    "\t\ttarget  nearest friend\n"
    "\t\tdir  target\n"
    "\t\tvector  target\n"
    "\t\tdir  rand\n"
    "\t\tvelocity  rand,10\n"
    "\t\tspeed  sine 2\n"
    "\t\tvector  rand,0.5,0\n";

uint32_t box(const V3f& pos, uint64_t category)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
    Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, V3f(12, 8, 16), 0, 0));
    return eid;
}

std::vector<uint32_t> buildArea()
{
    Kit::setTimeSource(&fakeClock);
    Entity::dealloc();
    World::clearWorld();
    Area::blockSize = V3f(16, 16, 16);
    Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
    worldstate::world.pos = V3i::ZERO;
    seedDrands(5);
    for (int i = 0; i < 100; ++i) {
        box(V3f(8 + drandf01() * 320, drandf01() * 300, 0), CollisionComponent::kStatic);
    }
    std::vector<uint32_t> creatures;
    for (int i = 0; i < 30; ++i) {
        const uint32_t eid = box(V3f(20 + drandf01() * 300, drandf01() * 290, 0),
                                 i < 5 ? CollisionComponent::kFriend : CollisionComponent::kFoe);
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(8, 8, 0.1, 0, 0));
        auto* move = new MoveComponent(CollisionComponent::kStatic, gx::Vec2(60, 60), 0.2, 0.2);
        move->speed.z = 50;
        Entity::addComponent(MoveComponent::cid, eid, move);
        auto* input = new InputComponent();
        input->active = true;
        input->flags = kCompassAll;
        Entity::addComponent(InputComponent::cid, eid, input);
        ValTree tree;
        tree.parseData(kSteering);
        Entity::addComponent(AIComponent::cid, eid,
                             new AIComponent("Steerer", tree.getFirstChild(), ValTree()));
        creatures.push_back(eid);
    }
    CollisionSystem::clearCache();
    return creatures;
}

void tearDown()
{
    Entity::dealloc();
    World::clearWorld();
    AIComponent::purge();
    Kit::setTimeSource(nullptr);
}

void oneStep()
{
    CollisionSystem::clearCache();  // as the collision tick does
    AISystem::tick(1.0 / 60);
    fakeNow += 1.0 / 60;
}

template <class Step>
void timeSteps(benchmark::State& state, Step step)
{
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportStepTimes(state, times);
}

void BM_AISteeringStep(benchmark::State& state)
{
    buildArea();
    for (int i = 0; i < 60; ++i) {
        oneStep();  // scratch lists grow to their size
    }
    timeSteps(state, oneStep);
    tearDown();
}
BENCHMARK(BM_AISteeringStep);

// The baseline in the same run: every creature dormant.
void BM_AISteeringDormant(benchmark::State& state)
{
    for (uint32_t eid : buildArea()) {
        Entity::getWritable<AIComponent>(eid).flags |= AIComponent::kDormant;
    }
    for (int i = 0; i < 60; ++i) {
        oneStep();
    }
    timeSteps(state, oneStep);
    tearDown();
}
BENCHMARK(BM_AISteeringDormant);

}  // namespace
