// The frame pass of a busy lit area: RenderSystem::animate over 1,000
// standing and 200 walking entities with 15 lights, through the real
// lighting programs (goal: a median of at most 0.5 ms). Baseline in the same
// run: the same 1,200 entities all standing, with no light. Reported: the
// median and 99th percentile of one pass (that a steady pass allocates
// nothing is a test of the sanitized build, tests/gl/RenderFrameTest.cpp).
// Needs a display: run under `scripts/with-xvfb.sh` with
// LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "BenchArea.h"
#include "StepTimes.h"
#include "base/ValTree.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "play/Game.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "systems/RenderSystem.h"

namespace {

// Two 2 x 2 frames of a small white texture, and a kind that idles on one
// and walks over both.
ValTree renderBenchKind()
{
    static bool framed = false;
    if (!framed) {
        std::vector<unsigned char> texels(4 * 2 * 4, 255);
        auto* texture = new gx::Texture2D();
        texture->autorelease();
        if (!texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                                   gx::Texture2D::PixelFormat::RGBA8888, 4, 2, gx::Size(4, 2))) {
            return ValTree();
        }
        auto* cache = gx::SpriteFrameCache::getInstance();
        cache->addSpriteFrame(gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 2, 2)), "RbWalk0.png");
        cache->addSpriteFrame(gx::SpriteFrame::createWithTexture(texture, gx::Rect(2, 0, 2, 2)), "RbWalk1.png");
        framed = true;
    }
    ValTree tree;
    tree.parseData("profile  RbKind\n"
                   "\tanimations\n"
                   "\t\tidle\n\t\t\tformat  RbWalk0.png\n"
                   "\t\twalk\n\t\t\tformat  RbWalk#.png\n\t\t\tdelay  0.25\n"
                   "\t\trun\n\t\t\tformat  RbWalk#.png\n\t\t\tdelay  0.25\n");
    return tree.getFirstChild();
}

struct RenderBenchScene {
    gx::Layer* layer = nullptr;
    std::vector<uint32_t> walkers;
};

RenderBenchScene buildRenderBenchScene(int walking, int lights)
{
    RenderBenchScene scene;
    benchsupport::freshArea();
    Sprites::alloc(1300);
    scene.layer = gx::Layer::create();
    scene.layer->retain();
    Sprites::addChildren(scene.layer);
    const ValTree kind = renderBenchKind();
    if (kind.isNull()) {
        return scene;
    }
    const std::string name = kind.getStr();
    (void)Profile::get(name, kind);
    for (int i = 0; i < 1000 + 200; ++i) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(kind));
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent(name, 0.0f, gx::Color3B::WHITE, gx::Vec2::ZERO, false));
        const V3f at(static_cast<float>(8 + (i * 37) % 320), static_cast<float>(8 + (i * 53) % 300), 0);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        if (i >= 1000 && i - 1000 < walking) {
            Entity::addComponent(MoveComponent::cid, eid, new MoveComponent(0, gx::Vec2(60, 60), 0.1, 0.5));
            scene.walkers.push_back(eid);
        }
    }
    for (int i = 0; i < lights; ++i) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(LightComponent::cid, eid,
                             new LightComponent(V3f(0.2f, 0.2f, 0), V3f(0, 0, 0), gx::Color4F(1, 0.9f, 0.7f, 1), 0));
        Entity::addComponent(PositionComponent::cid, eid,
                             new PositionComponent(V3f(static_cast<float>(20 * i), static_cast<float>(10 * i), 0)));
    }
    return scene;
}

void tearDownRenderBenchScene(RenderBenchScene& scene)
{
    Entity::dealloc();
    Sprites::dealloc(true);
    scene.layer->release();
}

// Walkers step a unit east each frame and come back at the west edge.
void renderBenchFrame(const RenderBenchScene& scene)
{
    for (uint32_t eid : scene.walkers) {
        auto& position = Entity::getWritable<PositionComponent>(eid);
        Entity::getWritable<MoveComponent>(eid).dir = kCompassE;
        position.lastPos = position.pos;
        position.pos.x = position.pos.x > 330 ? 8 : position.pos.x + 1;
    }
    RenderSystem::animate(1.0 / 60, 1.0);
}

void BM_RenderFrame(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    if (Game::cacheShaders(false) == 0) {
        state.SkipWithError("no lighting programs");
        return;
    }
    RenderSystem::findPrograms();
    RenderBenchScene scene = buildRenderBenchScene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (Entity::count() == 0) {
        state.SkipWithError("no texture for the entities");
        RenderSystem::forgetPrograms();
        tearDownRenderBenchScene(scene);
        return;
    }
    for (int i = 0; i < 60; ++i) {
        renderBenchFrame(scene);  // every animation has looped, every list has grown
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        renderBenchFrame(scene);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportStepTimes(state, times);
    RenderSystem::forgetPrograms();
    tearDownRenderBenchScene(scene);
}
// 200 walking, 15 lights; and the baseline: all standing, no light.
BENCHMARK(BM_RenderFrame)->Args({200, 15})->Args({0, 0});

}  // namespace
