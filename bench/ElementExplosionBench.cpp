// One call of a 3 s fire explosion on each of five entities at once, as five
// crafted bombs going off together make it: every call draws 300 delays from
// the seeded table and schedules 300 keyed bursts on its entity's node
// (goal: 0.2 ms a call). Arg 0 is the baseline in the same run: the 1,500
// draws alone. Headless: no play scene, so the bursts would throw nothing
// when they fire; they are cleared before the next round.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include "BenchArea.h"
#include "BenchPlayStage.h"
#include "StepTimes.h"
#include "base/Kit_random.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "base/Kit_log.h"
#include "base/Constants.h"
#include "base/ValTree.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "platform/GXFileUtils.h"
#include "play/GameScene.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXScheduler.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"
#include "world/World.h"

namespace {

constexpr int kBlasts = 5;
constexpr int kBurstsEach = 300;

// The bombs: entities with a place and a sprite under parent, in a row.
std::vector<uint32_t> makeBombs(gx::Node& parent)
{
    std::vector<uint32_t> bombs;
    for (int i = 0; i < kBlasts; ++i) {
        const uint32_t eid = Entity::create();
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        parent.addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        Entity::addComponent(PositionComponent::cid, eid,
                             new PositionComponent(V3f(40.0f + 30.0f * static_cast<float>(i), 60, 0)));
        bombs.push_back(eid);
    }
    return bombs;
}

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
    const std::vector<uint32_t> bombs = makeBombs(*stage);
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

// ---- the busiest frame ------------------------------------------------------
// Five 3 s fire explosions thrown at once in the play scene, stepped frame
// by frame on the director's scheduler (the keyed bursts, then the
// particles' actions) and ended by clearing the autorelease pool as the
// director does, 1/60 s a frame, until the last particle has burnt out: each burst takes a sprite from the pool and runs its flight, burn
// and fade on it (goal: at most 1 ms of CPU for the busiest frame, and the
// pool never spent). One iteration is one whole blast; its time is the
// busiest frame's, in this thread's CPU time. The counters give the median
// of those over the iterations, the median and 99th percentile of all the
// frames, the most particles alive at once and the pool's size. Arg 0
// is the baseline in the same run: the same frames without the blasts. The
// particles' frames are plain textures; needs a display (run under
// scripts/with-xvfb.sh with LIBGL_ALWAYS_SOFTWARE=1).

namespace {

constexpr double kBlastFrame = 1.0 / 60;
constexpr int kBlastFrames = 330;  // 5.5 s: the last burst at 3 s burns out by 5.1 s

// The particles' frame families, four of fire and three of its dying, of
// one plain texture; made once.
bool addFlameFrames()
{
    static bool made = false;
    if (made) {
        return true;
    }
    std::vector<unsigned char> texels(8 * 8 * 4, 255);
    auto* texture = new gx::Texture2D();
    if (!texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                               gx::Texture2D::PixelFormat::RGBA8888, 8, 8, gx::Size(8, 8))) {
        texture->release();
        return false;
    }
    const std::pair<const char*, int> families[] = {{"Fire%d.png", 4}, {"FireDie%d.png", 3}};
    for (const auto& [pattern, count] : families) {
        for (int i = 0; i < count; ++i) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 8, 8)), Kit::format(pattern, i));
        }
    }
    texture->release();
    made = true;
    return true;
}

// The CPU time this thread has used: on a loaded machine a frame's wall
// time is mostly other programs' turns.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The play scene, with the shared profile read from the game's data as the
// game has it loaded from its start (each burst plays its sounds).
BenchPlayStage& blastStage()
{
    static BenchPlayStage made("halvaron-blastbench");
    static bool common = false;
    if (made.ready && !common) {
        const std::string data = std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/";
        gx::FileUtils::getInstance()->addSearchPath(data);
        gx::FileUtils::getInstance()->addSearchPath(data + "profiles/");
        gx::FileUtils::getInstance()->purgeCachedEntries();
        Profile* shared = Profile::get(kCommon);
        made.ready = shared != nullptr && (!shared->empty() || shared->loadProfile(kCommon, ValTree()));
        common = true;
    }
    return made;
}

void BM_FireExplosionsBusiestFrame(benchmark::State& state)
{
    BenchPlayStage& stage = blastStage();
    if (!stage.ready || !addFlameFrames()) {
        state.SkipWithError("no display, fonts or shared profile: run under scripts/with-xvfb.sh");
        return;
    }
    const bool blasts = state.range(0) != 0;
    gx::Layer* layer = GameScene::getMainLayer();
    benchsupport::freshArea();
    seedDrands(17);
    const std::vector<uint32_t> bombs = makeBombs(*layer);
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    std::vector<double> busiest;
    std::vector<double> frames;
    unsigned mostAlive = 0;
    unsigned firstBursts = 0;  // thrown by the second frame: every delay drawn below 0 comes due at once
    for (auto _ : state) {
        if (blasts) {
            for (const uint32_t eid : bombs) {
                Anims::fireExplosion(eid, 3.0f, 0.618f, 70.0f);
            }
        }
        double worst = 0;
        int worstFrame = 0;
        for (int frame = 0; frame < kBlastFrames; ++frame) {
            const double start = threadSeconds();
            scheduler->update(static_cast<float>(kBlastFrame));
            // The frame ends as the director ends it, releasing what it made
            // and let go: the actions of particles burnt out are freed then.
            gx::PoolManager::getInstance()->getCurrentPool()->clear();
            const double took = threadSeconds() - start;
            if (took > worst) {
                worst = took;
                worstFrame = frame;
            }
            frames.push_back(took * 1e6);
            mostAlive = std::max(mostAlive, Sprites::count(false) + Sprites::count(true));
            if (frame == 1) {
                firstBursts = Sprites::count(false) + Sprites::count(true);
            }
        }
        state.SetIterationTime(worst);
        state.counters["busiest_at"] = worstFrame;
        busiest.push_back(worst * 1e6);
        Anims::takeEffects();
    }
    reportStepTimes(state, frames);
    std::sort(busiest.begin(), busiest.end());
    state.counters["busiest_median_us"] = busiest[busiest.size() / 2];
    state.counters["alive_max"] = mostAlive;
    state.counters["alive_frame1"] = firstBursts;
    state.counters["pool"] = Sprites::size();
    for (const uint32_t eid : bombs) {
        Entity::get<RenderComponent>(eid).sprite->removeFromParentAndCleanup(true);
    }
    Entity::dealloc();
    World::clearWorld();
}
// 0: the frames alone; 1: five blasts at once.
BENCHMARK(BM_FireExplosionsBusiestFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(12)->Unit(benchmark::kMicrosecond);

}  // namespace
