// A frame of the close's tower rising, the heaviest cut-scene: its five
// layers, the letterbox, and from 6 s the 98 smoke bursts (one every tenth
// of a second) while the tower shakes and climbs. Each timed iteration is
// one whole director frame (the game's step, animate and draw, then
// glFinish so the rasteriser's work is counted) over seconds 8 to 16 of the
// scene, where the smoke is thickest. Arg 0 is the baseline in the same run:
// the same frames of the play scene over an empty area with no cut-scene.
// The scene's sheet is packed from the repository's art, its profile read
// from the game's data, and the clock stepped by hand, 1/60 s a frame.
// Needs a display: run under `scripts/with-xvfb.sh` with
// LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "BenchArea.h"
#include "BenchPlayStage.h"
#include "StepTimes.h"
#include "base/Kit_random.h"
#include "base/ValTree.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetBuilder.h"
#include "halvaron_assets/SheetPacker.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "world/World.h"

namespace {

constexpr double kTowerFrame = 1.0 / 60;
constexpr int kTowerSkipFrames = 8 * 60;   // the scene's first 8 s, untimed
constexpr int kTowerTimedFrames = 8 * 60;  // seconds 8 to 16
constexpr int kTowerSmokeTag = 7;

// A sheet of the game's art packed from its sources into the folder; with
// load, its frames join the frame cache.
bool packTowerSheet(const std::string& folder, const std::string& name, bool load)
{
    const std::string source = std::string(HALVARON_FIXTURES_DIR) + "/../../assets/art/";
    assets::PaletteLibrary palettes(source + "palettes");
    std::vector<assets::ArtFrame> frames;
    std::string error;
    assets::PackedSheet sheet;
    std::string png;
    if (!assets::readSheetSources(source + name, palettes, frames, error) ||
        !assets::packSheet(name, frames, sheet, error) || !assets::encodePng(sheet.page, png, error)) {
        return false;
    }
    std::ofstream(folder + "/" + name + ".png", std::ios::binary) << png;
    std::ofstream(folder + "/" + name + ".plist") << assets::sheetPlist(sheet);
    if (load) {
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder + "/" + name + ".plist");
    }
    return true;
}

struct TowerStage : BenchPlayStage {
    uint32_t hero = 0;

    // The play scene as the game makes it for a window of one buffer drawn
    // straight to the screen.
    TowerStage()
        : BenchPlayStage("halvaron-towerbench",
                         [] {
                             Kit::setFramebufferSize(gx::Size(0, 0));
                             Kit::setCameraFlag(static_cast<uint16_t>(1));
                             Game::setIntSetting("graphicsPerformance", 1);
                             (void)Game::cacheShaders(true);
                         })
    {
        if (!ready) {
            return;
        }
        ready = false;
        // The scene's own sheet, and the shared one with the smoke's puffs.
        if (!packTowerSheet(folder, "SceneTowerRising", false) || !packTowerSheet(folder, "NoShadow", true)) {
            return;
        }
        const std::string data = std::string(HALVARON_FIXTURES_DIR) + "/../../assets/data/";
        gx::FileUtils::getInstance()->addSearchPath(data);
        gx::FileUtils::getInstance()->addSearchPath(data + "profiles/");
        gx::FileUtils::getInstance()->purgeCachedEntries();
        Game::loadStrings("en");
        Profile* common = Profile::get(kCommon);
        if (common == nullptr || (common->empty() && !common->loadProfile("Common", ValTree()))) {
            return;
        }
        gx::Scene* running = gx::Director::getInstance()->getRunningScene();
        testsupport::useHandClock(true);
        tickDrive().isActiveWindow = [] { return true; };
        Tick::scheduleUpdate(running);
        ready = true;
    }

    // A fresh empty area with the hero in it.
    void freshArea()
    {
        benchsupport::freshArea();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        hero = Entity::create();
        Entity::addComponent(PositionComponent::cid, hero, new PositionComponent(V3f(100, 100, 0)));
        auto* input = new InputComponent(0, 0);
        input->active = true;
        Entity::addComponent(InputComponent::cid, hero, input);
        Entity::addComponent(HealthComponent::cid, hero, new HealthComponent(12, 12, 1, 4, 0));
        auto* gear = new GearComponent();
        gear->active = true;
        Entity::addComponent(GearComponent::cid, hero, gear);
        System::Ent ent(hero);
        GameScene::addHero(ent);
        Game::setMyPlayerEid(hero, 0);
    }

    static void frame()
    {
        testsupport::fakeNow += kTowerFrame;
        gx::Director::getInstance()->mainLoop();
        glFinish();
    }
};

TowerStage& towerStage()
{
    static TowerStage made;
    return made;
}

int smokeNodes()
{
    int n = 0;
    if (gx::Layer* layer = GameScene::getMainLayer()) {
        for (gx::Node* child : layer->getChildren()) {
            n += child->getTag() == kTowerSmokeTag ? 1 : 0;
        }
    }
    return n;
}

void BM_TowerRisingFrame(benchmark::State& state)
{
    TowerStage& stage = towerStage();
    if (!stage.ready) {
        state.SkipWithError("no display, fonts, sheet or shaders");
        return;
    }
    const bool tower = state.range(0) != 0;
    stage.freshArea();
    seedDrands(7);
    Kit::seedDeterministicRand(7);
    if (tower) {
        Flux::fluxString = "SceneTowerRising1";
        Flux::transition(World::getPos(), stage.hero, kFluxCutscene);
        if (!Flux::is(kFluxCutscene)) {
            state.SkipWithError("the tower's cut-scene did not start");
            return;
        }
    }
    for (int i = 0; i < kTowerSkipFrames; ++i) {
        TowerStage::frame();
    }
    std::vector<double> times;
    times.reserve(kTowerTimedFrames);
    int smoke = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TowerStage::frame();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        smoke = std::max(smoke, smokeNodes());
    }
    const bool stillRunning = !tower || Flux::is(kFluxCutscene);
    reportStepTimes(state, times);
    state.counters["smoke_nodes_max"] = smoke;
    Flux::forceEndPhase();
    Flux::fluxType = 0;
    Flux::fluxString.clear();
    for (int i = 0; i < 2; ++i) {
        TowerStage::frame();
    }
    if (!stillRunning) {
        state.SkipWithError("the cut-scene ended inside the timed frames");
    }
}
BENCHMARK(BM_TowerRisingFrame)->Arg(0)->Arg(1)->Iterations(kTowerTimedFrames)->Unit(benchmark::kMillisecond);

}  // namespace
