// One fixed step of a fight: the health, collision and attack ticks over 200
// active entities (100 foes with contact damage and 100 heroes' allies, half
// of them swinging swords) crowded in one area. Each step is timed on its
// own; the median and the 99th percentile are reported as counters (us).
// Baseline in the same run: the three ticks over the same area with nobody
// fighting (every mask 0), so the ratio shows what the fight itself costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "base/Kit_random.h"
#include "play/Tick.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"

namespace {

constexpr int kFighters = 200;

void makeArea()
{
    World::clearWorld();
    Entity::dealloc();
    seedDrands(3);
    Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
    worldstate::world.pos = V3i::ZERO;
}

std::vector<uint32_t> makeFight(bool fighting)
{
    std::vector<uint32_t> eids;
    for (int i = 0; i < kFighters; ++i) {
        const bool foe = i % 2 == 0;
        const uint32_t eid = Entity::create();
        const V3f pos(40.0f + static_cast<float>(drandu(256)), 40.0f + static_cast<float>(drandu(240)), 0.0f);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        const uint64_t category = foe ? CollisionComponent::kFoe : CollisionComponent::kFriend;
        const uint64_t mask = !fighting ? 0
                              : foe    ? CollisionComponent::kFriend | CollisionComponent::kSword
                                       : CollisionComponent::kFoe;
        auto* collision = new CollisionComponent(category, mask, V3f(12, 8, 16), foe ? 1 : 0, 0);
        collision->damageRefresh = 1.0;
        Entity::addComponent(CollisionComponent::cid, eid, collision);
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(9999, 9999, 0.5, 3, 0));
        auto* move = new MoveComponent();
        move->active = true;
        move->lastDir = static_cast<CompassDir>(drandu(8));
        Entity::addComponent(MoveComponent::cid, eid, move);
        if (!foe && i % 4 == 1) {
            auto* attack = new AttackComponent(CollisionComponent::kSword, CollisionComponent::kFoe, 2, 0.1, 0.2,
                                               V3f(14, 8, 8), V3f(8, 12, 8));
            Entity::addComponent(AttackComponent::cid, eid, attack);
            attack->createCollision(eid);
        }
        eids.push_back(eid);
    }
    return eids;
}

void BM_CombatStep(benchmark::State& state)
{
    const bool fighting = state.range(0) != 0;
    makeArea();
    const std::vector<uint32_t> eids = makeFight(fighting);
    std::vector<double> times;
    times.reserve(1 << 20);
    const double dt = Tick::kStep;
    size_t step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t eid : eids) {
            System::Ent ent(eid);
            if (ent.attack->full() && !ent.attack->isActive()) {
                AttackSystem::startAttack(ent);
            }
        }
        HealthSystem::tick(dt);
        CollisionSystem::tick(dt);
        AttackSystem::tick(dt);
        const auto end = std::chrono::steady_clock::now();
        if (times.size() < times.capacity()) {
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
        if (++step % 600 == 0) {
            // Nobody dies in the benchmark, and queued effects do not pile up
            // without the clock that would run them.
            state.PauseTiming();
            for (uint32_t eid : eids) {
                auto* health = static_cast<HealthComponent*>(Entity::getComponent(HealthComponent::cid, eid));
                health->hp = health->maxHp;
            }
            Tick::clearFuncs();
            state.ResumeTiming();
        }
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2];
        state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    Tick::clearFuncs();
    Entity::dealloc();
    World::clearWorld();
}
BENCHMARK(BM_CombatStep)->Arg(0)->Arg(1)->ArgName("fighting")->Unit(benchmark::kMicrosecond);

}  // namespace
