// The animate pass of a busy area with its weather: the music, the camera
// stack and the render system's frame over 200 entities with shadows and 15
// lights, plus a storm's rain and four particle boxes stepping (goal: 2 ms
// for the whole pass). Arg 0 is the baseline in the same run: the same
// frame without rain and boxes. Headless: the music is not started, there
// are no lighting programs to feed, and fog sprites, which need the game's
// frames, are left out; the entities stand still, so after the first frame
// the render system places none of them again.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchArea.h"
#include "base/Kit_random.h"
#include "components/LightComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "entity/Entity.h"
#include "fx/Lens.h"
#include "fx/Particles.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "scene/GXNode.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "world/World.h"
#include "StepTimes.h"

namespace {

constexpr double kWeatherFrame = 1.0 / 60;

struct BusyArea {
    gx::Node* stage = nullptr;
    std::vector<Particles*> weather;
};

BusyArea buildBusyArea(bool withWeather)
{
    BusyArea busy;
    Area& area = benchsupport::freshArea();
    seedDrands(13);
    Kit::seedDeterministicRand(13);
    RenderSystem::setPerformance(0);
    RenderSystem::setFluxAlpha(1.0f);
    busy.stage = gx::Node::create();
    busy.stage->retain();
    for (int i = 0; i < 200; ++i) {
        const uint32_t eid = Entity::create();
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        render->sprite->setTextureRect(gx::Rect(0, 0, 16, 24));
        busy.stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        Entity::addComponent(PositionComponent::cid, eid,
                             new PositionComponent(V3f(8 + drandf01() * 320, drandf01() * 300, 0)));
        auto* shadow = new ShadowComponent(true, -2);
        for (int j = 0; j < ShadowComponent::kSprites; ++j) {
            shadow->sprites.push_back(new Sprite());
        }
        shadow->spriteCount = ShadowComponent::kSprites;
        Entity::addComponent(ShadowComponent::cid, eid, shadow);
        area.entities.push_back(eid);
    }
    for (int i = 0; i < 15; ++i) {
        const uint32_t eid = Entity::create();
        const uint32_t flags = LightComponent::kCastShadows | (i % 4 == 0 ? LightComponent::kFlicker : 0u);
        Entity::addComponent(LightComponent::cid, eid,
                             new LightComponent(V3f(0.3f, 0.3f, 0), V3f(0, 0, 0), gx::Color4F(1, 1, 1, 0.8f), flags));
        Entity::addComponent(PositionComponent::cid, eid,
                             new PositionComponent(V3f(8 + drandf01() * 320, drandf01() * 300, 8)));
        area.entities.push_back(eid);
    }
    if (withWeather) {
        // A storm over the area, as the area's build makes it.
        const gx::Color3B pale(200, 220, 255);
        busy.weather.push_back(Particles::create(4, area.size.x, 1.5f * area.size.y, gx::Vec2(0.6f, -1), 2.5f, 2, 1, 1,
                                                 62, 85, 128, pale, pale, pale, nullptr));
        for (int i = 0; i < 4; ++i) {
            busy.weather.push_back(Particles::create(i % 2 == 0 ? 1 : 2, 64, 64, gx::Vec2(0, 1), 0.5f, 2, 1, 1, 0,
                                                     128, 255, pale, pale, pale, nullptr));
        }
        for (Particles* node : busy.weather) {
            node->retain();
            node->createMotes();
            node->update(0);
        }
    }
    return busy;
}

void tearDownBusyArea(BusyArea& busy)
{
    for (Particles* node : busy.weather) {
        node->release();
    }
    Entity::dealloc();
    World::clearWorld();
    busy.stage->release();
}

void BM_WeatherFrame(benchmark::State& state)
{
    BusyArea busy = buildBusyArea(state.range(0) != 0);
    size_t motes = 0;
    for (Particles* node : busy.weather) {
        motes += node->getMotes().size();
    }
    auto frame = [&busy] {
        MusicSystem::animate(kWeatherFrame, 1.0);
        Lens::animate(kWeatherFrame);
        RenderSystem::animate(kWeatherFrame, 1.0);
        for (Particles* node : busy.weather) {
            node->update(static_cast<float>(kWeatherFrame));
        }
    };
    frame();  // the first frame places every sprite
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportStepTimes(state, times);
    state.counters["motes"] = static_cast<double>(motes);
    tearDownBusyArea(busy);
}
BENCHMARK(BM_WeatherFrame)->Arg(0)->Arg(1);

}  // namespace
