// The animate pass of a busy area with its weather: the music, the camera
// stack and the render system's frame over 200 entities with shadows and 15
// lights, plus a storm's rain, four particle boxes and twelve fog sprites
// (their turning, drifting and breathing actions stepped too) (goal: 2 ms
// for the whole pass). Arg 0 is the baseline in the same run: the same
// frame without rain, boxes and fog. The music is not started and there
// are no lighting programs to feed; the entities stand still, so after the
// first frame the render system places none of them again. The fog's
// frames are plain textures of a small window (run under
// scripts/with-xvfb.sh).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchArea.h"
#include "BenchContext.h"
#include "actions/GXActionManager.h"
#include "fx/Anims.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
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

// The fog's two patterns, four frames each, of one plain texture; made once.
void addFogFrames()
{
    static bool made = false;
    if (made) {
        return;
    }
    made = true;
    std::vector<unsigned char> texels(8 * 8 * 4, 255);
    auto* texture = new gx::Texture2D();
    if (!texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                               gx::Texture2D::PixelFormat::RGBA8888, 8, 8, gx::Size(8, 8))) {
        texture->release();
        return;  // no frames: the fog makes nothing
    }
    for (const char* pattern : {"SmokeCircle%d.png", "SpiralGradient%d.png"}) {
        for (int i = 0; i < 4; ++i) {
            char name[40];
            std::snprintf(name, sizeof(name), pattern, i);
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 8, 8)), name);
        }
    }
    texture->release();
}

struct BusyArea {
    gx::Node* stage = nullptr;
    std::vector<Particles*> weather;
    int fog = 0;  // fog sprites made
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
        // Fog over a dozen bushes, each varied as a tile's bytes would.
        addFogFrames();
        Sprites::alloc(64);
        Sprites::addChildren(busy.stage);
        for (int i = 0; i < 12; ++i) {
            const float f1 = drandf01();
            const float f2 = drandf01();
            const float f3 = drandf01();
            const gx::Vec2 at(16 + 24 * static_cast<float>(i), 40 + 16 * static_cast<float>(i % 5));
            if (Anims::fogSprite(area, at, gx::Vec2(16, 16), 1, 0.25f, pale, f1, f2, f3) != 0) {
                ++busy.fog;
            }
        }
    }
    // On stage as in a running scene, so the fog's actions and callbacks run.
    busy.stage->onEnter();
    return busy;
}

void tearDownBusyArea(BusyArea& busy)
{
    for (Particles* node : busy.weather) {
        node->release();
    }
    busy.stage->onExit();
    gx::Director::getInstance()->getActionManager()->removeAllActions();
    Sprites::dealloc(true);
    Entity::dealloc();
    World::clearWorld();
    busy.stage->release();
}

void BM_WeatherFrame(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no display: run under scripts/with-xvfb.sh");
        return;
    }
    BusyArea busy = buildBusyArea(state.range(0) != 0);
    size_t motes = 0;
    for (Particles* node : busy.weather) {
        motes += node->getMotes().size();
    }
    // The director's scheduler steps the actions and the fog's callbacks.
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    auto frame = [&busy, scheduler] {
        MusicSystem::animate(kWeatherFrame, 1.0);
        Lens::animate(kWeatherFrame);
        RenderSystem::animate(kWeatherFrame, 1.0);
        for (Particles* node : busy.weather) {
            node->update(static_cast<float>(kWeatherFrame));
        }
        scheduler->update(static_cast<float>(kWeatherFrame));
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
    state.counters["fog"] = busy.fog;
    tearDownBusyArea(busy);
}
BENCHMARK(BM_WeatherFrame)->Arg(0)->Arg(1);

}  // namespace
