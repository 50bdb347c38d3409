// The shadow pass of a busy lit area: 200 entities with their eight shadow
// sprites under the sun and 15 shadow-casting lights, placed as the frame
// pass places them. Reported: the median and 99th percentile of one whole
// pass (goal: 0.3 ms), and in the same run the colour pass alone over the
// same shadows as the baseline. The lights stand still, so after the first
// pass every placement setter finds its value unchanged.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchArea.h"
#include "area/Area.h"
#include "base/Kit_random.h"
#include "components/LightComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "scene/GXNode.h"
#include "systems/RenderSystem.h"
#include "systems/RenderSystem_testing.h"
#include "world/World.h"
#include "StepTimes.h"

namespace {

struct ShadowScene {
    gx::Node* stage = nullptr;
    std::vector<std::unique_ptr<LightComponent>> lights;
    std::vector<uint32_t> casters;
};

ShadowScene buildShadowScene()
{
    ShadowScene scene;
    benchsupport::freshArea();
    seedDrands(11);
    RenderSystem::setPerformance(0);
    RenderSystem::setFluxAlpha(1.0f);
    rendersystem::setMaxShadowOpacity(160);
    rendersystem::outdoorLevels().lightNorth = 1;
    rendersystem::outdoorLevels().nightDuration = 0.2f;
    scene.stage = gx::Node::create();
    scene.stage->retain();
    const auto p = static_cast<float>(Kit::pixel());
    for (int i = 0; i < 200; ++i) {
        const uint32_t eid = Entity::create();
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        render->sprite->setTextureRect(gx::Rect(0, 0, 16, 24));
        render->sprite->setPosition((8 + drandf01() * 320) * p, drandf01() * 300 * p);
        scene.stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent());
        auto* shadow = new ShadowComponent(true, -2);
        for (int j = 0; j < ShadowComponent::kSprites; ++j) {
            shadow->sprites.push_back(new Sprite());
        }
        shadow->spriteCount = ShadowComponent::kSprites;
        Entity::addComponent(ShadowComponent::cid, eid, shadow);
        scene.casters.push_back(eid);
    }
    std::vector<SortedLight> sorted(1);  // the sun first
    for (int i = 0; i < 15; ++i) {
        const uint32_t flags = LightComponent::kCastShadows | (i % 4 == 0 ? LightComponent::kFlicker : 0u);
        scene.lights.push_back(
            std::make_unique<LightComponent>(V3f(0.3f, 0.3f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 0.8f), flags));
        SortedLight light;
        light.eid = static_cast<uint32_t>(1000 + i);
        light.x = 8 + drandf01() * 320;
        light.y = drandf01() * 300;
        light.strength = 1.0f - 0.05f * static_cast<float>(i);
        light.light = scene.lights.back().get();
        sorted.push_back(light);
    }
    rendersystem::setSortedLights(sorted);
    return scene;
}

void tearDownShadowScene(ShadowScene& scene)
{
    rendersystem::setSortedLights({});
    Entity::dealloc();
    World::clearWorld();
    scene.stage->release();
}

void shadowPass(const ShadowScene& scene)
{
    Area& area = Area::area();
    for (uint32_t eid : scene.casters) {
        System::Ent ent(eid);
        rendersystem::moveShadow(area, ent, ent.shadow(), 0.0f, 0.3);
    }
}

template <class Pass>
void timeShadowPass(benchmark::State& state, const Pass& pass)
{
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportStepTimes(state, times);
}

void BM_ShadowPass(benchmark::State& state)
{
    ShadowScene scene = buildShadowScene();
    shadowPass(scene);  // the first pass sets every sprite up
    timeShadowPass(state, [&] { shadowPass(scene); });
    tearDownShadowScene(scene);
}
BENCHMARK(BM_ShadowPass);

// The baseline in the same run: only the colour pass over the same shadows.
void BM_ShadowColours(benchmark::State& state)
{
    ShadowScene scene = buildShadowScene();
    shadowPass(scene);
    timeShadowPass(state, [&] {
        for (uint32_t eid : scene.casters) {
            rendersystem::colorShadows(System::Ent(eid).shadow(), 0.0f);
        }
    });
    tearDownShadowScene(scene);
}
BENCHMARK(BM_ShadowColours);

}  // namespace
