// One AI step in a busy area: 30 creatures run a behaviour tree of the size
// the game's foes have (a select over sequences of targeting, distance,
// timer, health, touching and counting conditions) and 20 run hard-coded
// moods; 40 static things stand about. Reported: the step's median and 99th
// percentile over the run, the heap allocations per step (counted by this
// program's own operator new), and in the same run a baseline: the same
// step with every creature dormant, which pays the timers, target checks,
// paths and buttons but runs no mind.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "area/Area.h"
#include "BenchArea.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "base/Kit_random.h"
#include "play/Tick.h"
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

namespace {

std::atomic<size_t> gAllocations{0};

}  // namespace

// Every allocation of the program is counted; the step's share is the
// difference around it.
void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The nothrow form too: memory it gives is freed by the delete below (the
// sprite store allocates this way), so it must come from the same heap.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// A foe's mind: flee when hurt, close in on a target in line, circle when
// stuck, else wander on a timer.
const char kTree[] =
    "behavior\n"
    "\tselect\n"
    "\t\tsequence  hurt\n"
    "\t\t\tif  hp < 0.25\n"
    "\t\t\tif  target near 60\n"
    "\t\t\tif  count foe > 3\n"
    "\t\tsequence  chase\n"
    "\t\t\tif  target any\n"
    "\t\t\tif  target alive\n"
    "\t\t\tif  target-in-a-line\n"
    "\t\t\tnot\n"
    "\t\t\t\tif  touching not 4\n"
    "\t\tsequence  unstick\n"
    "\t\t\tif  stuck 0.5\n"
    "\t\t\tif  rand 2-4 intelligent\n"
    "\t\tsequence  wander\n"
    "\t\t\tif  timer < 0\n"
    "\t\t\tif  rand smart\n"
    "\t\t\tif  dir any\n"
    "\t\t\tif  position edge\n"
    "\t\tsucceed\n"
    "\t\t\tif  target far 200\n"
    "\t\t\tif  category foe\n";

uint32_t thing(const V3f& pos, uint64_t category)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
    Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, V3f(12, 8, 16), 0, 0));
    return eid;
}

uint32_t creature(const V3f& pos, AIComponent* ai)
{
    const uint32_t eid = thing(pos, CollisionComponent::kFoe);
    Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(8, 8, 0.5, 4, 0));
    Entity::addComponent(MoveComponent::cid, eid,
                         new MoveComponent(CollisionComponent::kStatic, gx::Vec2(60, 60), 0.2, 0.2));
    auto* input = new InputComponent();
    input->active = true;
    input->flags = kCompassAll;
    Entity::addComponent(InputComponent::cid, eid, input);
    Entity::addComponent(AIComponent::cid, eid, ai);
    return eid;
}

void buildArea(bool dormant)
{
    benchsupport::freshArea();
    seedDrands(5);
    for (int i = 0; i < 40; ++i) {
        thing(V3f(8 + drandf01() * 320, drandf01() * 300, 0), CollisionComponent::kStatic);
    }
    ValTree tree;
    tree.parseData(kTree);
    const uint32_t hero = thing(V3f(168, 160, 0), CollisionComponent::kFriend);
    for (int i = 0; i < 30; ++i) {
        auto* ai = new AIComponent("BenchFoe", tree.getFirstChild(), ValTree());
        ai->target = hero;
        ai->timer = drandf01();
        creature(V3f(20 + drandf01() * 300, drandf01() * 290, 0), ai);
    }
    // Moods without a mind of their own yet log a line and do nothing.
    const MoodType moods[] = {kMoodAlert, kMoodOffscreen, kMoodCrow, kMoodBirds, kMoodBoomerang};
    for (int i = 0; i < 20; ++i) {
        creature(V3f(20 + drandf01() * 300, drandf01() * 290, 0), new AIComponent(moods[i % 5]));
    }
    if (dormant) {
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            Entity::getWritable<AIComponent>(eid).flags |= AIComponent::kDormant;
        }
    }
    CollisionSystem::clearCache();
}

void tearDown()
{
    Entity::dealloc();
    World::clearWorld();
    AIComponent::purge();
}

void runSteps(benchmark::State& state, bool dormant)
{
    buildArea(dormant);
    for (int i = 0; i < 120; ++i) {
        AISystem::tick(Tick::kStep);  // scratch lists reach their size
    }
    std::vector<double> times;
    times.reserve(1 << 20);
    const size_t allocationsBefore = gAllocations.load();
    size_t steps = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        AISystem::tick(Tick::kStep);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++steps;
    }
    // The timing list grew inside the loop only when it outgrew its room.
    const size_t allocations = gAllocations.load() - allocationsBefore;
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2];
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps);
    tearDown();
}

void BM_AIStep(benchmark::State& state)
{
    runSteps(state, false);
}
BENCHMARK(BM_AIStep);

void BM_AIStepDormant(benchmark::State& state)
{
    runSteps(state, true);
}
BENCHMARK(BM_AIStepDormant);

}  // namespace
