// The slide to the next area: Area::moveEntities over 600 entities the area
// owns, a sixth of them owning a child each (as templates' children do), no
// hero and no free entity. Reported: the call's median and 99th percentile,
// and in the same run the baseline of touching the same positions in a
// plain loop, so the ratio shows the walk's own cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchArea.h"
#include "area/Area.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "world/World.h"
#include "StepTimes.h"

namespace {

constexpr int kSlideOwned = 600;

Area& slideScene()
{
    Area& area = benchsupport::freshArea();
    for (int i = 0; i < kSlideOwned; ++i) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid,
                             new PositionComponent(V3f(static_cast<float>(i % 21) * 16, static_cast<float>(i / 21), 0)));
        area.entities.push_back(eid);
        if (i % 6 == 0) {
            const uint32_t child = Entity::create();
            Entity::addComponent(PositionComponent::cid, child, new PositionComponent(V3f(1, 1, 0)));
            auto* name = new NameComponent();
            name->owner = eid;
            Entity::addComponent(NameComponent::cid, child, name);
        }
    }
    return area;
}

void BM_SlideMoveEntities(benchmark::State& state)
{
    Area& area = slideScene();
    std::vector<double> times;
    times.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        area.moveEntities(static_cast<CompassDir>((i++ % 4) * 2), 1.0f);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    reportStepTimes(state, times);
    Entity::dealloc();
    World::clearWorld();
}
BENCHMARK(BM_SlideMoveEntities);

// The baseline: the same entities' positions moved in a plain loop.
void BM_SlidePlainLoop(benchmark::State& state)
{
    Area& area = slideScene();
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        for (uint32_t eid : area.entities) {
            PositionComponent& p = Entity::getWritable<PositionComponent>(eid);
            p.pos += V3f(1, 0, 0);
            p.lastPos = p.pos;
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    reportStepTimes(state, times);
    Entity::dealloc();
    World::clearWorld();
}
BENCHMARK(BM_SlidePlainLoop);

}  // namespace
