// One call of a 3 s fire explosion on each of five entities at once, as five
// crafted bombs going off together make it: every call draws 300 delays from
// the seeded table and schedules 300 keyed bursts on its entity's node
// (goal: 0.2 ms a call). Arg 0 is the baseline in the same run: the 1,500
// draws alone. Headless: no play scene, so the bursts would throw nothing
// when they fire; they are cleared before the next round.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchArea.h"
#include "base/Kit_random.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Sprites.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"
#include "world/World.h"

namespace {

constexpr int kBlasts = 5;
constexpr int kBurstsEach = 300;

void BM_FireExplosionCalls(benchmark::State& state)
{
    const bool explosions = state.range(0) != 0;
    gx::Director::getInstance();
    benchsupport::freshArea();
    seedDrands(17);
    // The bombs' sprites stand on a stage: a sprite without a parent counts
    // as no sprite at all.
    gx::Node* stage = gx::Node::create();
    stage->retain();
    std::vector<uint32_t> bombs;
    for (int i = 0; i < kBlasts; ++i) {
        const uint32_t eid = Entity::create();
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(40.0f + 30.0f * i, 60, 0)));
        bombs.push_back(eid);
    }
    float sink = 0;
    for (auto _ : state) {
        if (explosions) {
            for (const uint32_t eid : bombs) {
                Anims::fireExplosion(eid, 3.0f, 0.618f, 70.0f);
            }
        } else {
            for (int i = 0; i < kBlasts * kBurstsEach; ++i) {
                sink += drandf();
            }
        }
        state.PauseTiming();
        for (const uint32_t eid : bombs) {
            Entity::get<RenderComponent>(eid).sprite->unscheduleAllCallbacks();
        }
        Anims::takeEffects();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.counters["bursts"] = kBlasts * kBurstsEach;
    Entity::dealloc();
    World::clearWorld();
    stage->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
// 0: the draws alone; 1: five whole calls.
BENCHMARK(BM_FireExplosionCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
