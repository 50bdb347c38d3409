// The fixed-step clock driven frame by frame by a hand-stepped wall clock,
// with recorders in place of the game's systems.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXScene.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "support/ShippedStory.h"
#include "support/SteppedClock.h"
#include "support/TestGLView.h"

namespace {

const double kStep = Tick::kStep;
const double kTiny = 2.220446049250313e-16;  // the shortest frame the clock accepts

bool windowActive = true;
bool fakeActiveWindow()
{
    return windowActive;
}

std::vector<std::string> trace;

#define RECORD_STEP(name) [](double dt) { trace.push_back(name); }
#define RECORD_ANIMATE(name) [](double frameTime, double alpha) { trace.push_back(name); }
#define RECORD_FRAME(name) [](double frameTime) { trace.push_back(name); }

TickDrive recorders()
{
    TickDrive drive{};
    drive.inputPreTick = RECORD_STEP("input.pre");
    drive.fluxTick = RECORD_STEP("flux");
    drive.inputTick = RECORD_STEP("input");
    drive.gameSceneTick = RECORD_STEP("scene");
    drive.layerTick = RECORD_STEP("layer");
    drive.storyTick = RECORD_STEP("story");
    drive.gearTick = RECORD_STEP("gear");
    drive.healthTick = RECORD_STEP("health");
    drive.collisionTick = RECORD_STEP("collision");
    drive.attackTick = RECORD_STEP("attack");
    drive.doorTick = RECORD_STEP("door");
    drive.moveTick = RECORD_STEP("move");
    drive.collisionTickTouching = RECORD_STEP("touching");
    drive.secretTick = RECORD_STEP("secret");
    drive.aiTick = RECORD_STEP("ai");
    drive.systemTick = RECORD_STEP("system");
    drive.inputPostTick = RECORD_STEP("input.post");
    drive.renderTick = RECORD_STEP("poses");
    drive.communityUpdate = [] { trace.push_back("community"); };
    drive.healthAnimate = RECORD_ANIMATE("~health");
    drive.systemAnimate = RECORD_ANIMATE("~system");
    drive.collisionAnimate = RECORD_ANIMATE("~collision");
    drive.attackAnimate = RECORD_ANIMATE("~attack");
    drive.fluxAnimate = RECORD_FRAME("~flux");
    drive.musicAnimate = RECORD_ANIMATE("~music");
    drive.gameSceneAnimate = RECORD_FRAME("~scene");
    drive.lensAnimate = RECORD_FRAME("~lens");
    drive.renderAnimate = RECORD_ANIMATE("~render");
    drive.isActiveWindow = &fakeActiveWindow;
    return drive;
}

const std::vector<std::string> kFullStep = {"input.pre", "flux",   "input", "scene",    "layer",  "story",
                                            "gear",      "health", "collision", "attack", "door",  "move",
                                            "touching",  "secret", "ai",    "system",   "input.post", "poses", "community"};
const std::vector<std::string> kBareStep = {"input.pre", "flux",   "input",      "scene",
                                            "layer",     "system", "input.post", "community"};
const std::vector<std::string> kFullAnimate = {"~health", "~system", "~collision", "~attack", "~flux",
                                               "~music",  "~scene",  "~lens",      "~render"};
const std::vector<std::string> kReducedAnimate = {"~flux", "~music"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

class TickTest : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        windowActive = true;
        tickDrive() = recorders();
        Tick::clearFuncs();
        Flux::fluxType = kFluxNone;
        Flux::fluxPhase = 0;
        Flux::fluxPreviousPhase = 0;
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        Game::setMyPlayerEid(0, 0);
        GameLocal::testingRelease = false;
        // The player stands in one area of an otherwise empty world.
        World::clearWorld();
        Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
        worldstate::world.pos = V3i::ZERO;
        // The scene starts running, then the clock's first update: it has
        // no previous frame to measure from.
        startLoop();
        trace.clear();
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        Flux::fluxType = kFluxNone;
        Flux::fluxPhase = 0;
        GameLocal::testingRelease = false;
        World::clearWorld();
    }

    // A player entity that is also hero 0.
    uint32_t addPlayer()
    {
        uint32_t eid = Entity::create();
        Entity::addComponent(InputComponent::cid, eid, new InputComponent());
        Entity::addComponent(GearComponent::cid, eid, new GearComponent());
        System::Ent hero(eid);
        GameScene::addHero(hero);
        Game::setMyPlayerEid(eid, 0);
        return eid;
    }

    float engineTimeScale() { return gx::Director::getInstance()->getScheduler()->getTimeScale(); }
};

// ---- frames into steps ------------------------------------------------------------

struct FrameCase {
    const char* name;
    std::vector<double> frames;  // wall-clock seconds of each frame after the first
    double scale;
    int sleepMs;                 // hit-stop asked before the frames; 0 for none
    int steps;
    double alpha;                // of the last frame's animate pass
};

double alphaSeen = -1;

TEST_F(TickTest, FramesBecomeWholeStepsAndTheRemainderBecomesAlpha)
{
    const FrameCase cases[] = {
        {"no frame after the first", {}, 1, 0, 0, kTiny / kStep},
        // The first frame left 2^-52 s: this one brings the accumulator to
        // exactly one step, which is not enough.
        {"exactly one step owed", {kStep - kTiny}, 1, 0, 0, 1},
        {"a hair more than a step", {kStep}, 1, 0, 1, kTiny / kStep},
        {"a 60 Hz second", std::vector<double>(60, 1.0 / 60), 1, 0, 59, 0.99999},
        // 0.25 s is a hair under 15 steps of the float 1/60: 14, then 15.
        {"stalls are clamped to 0.25 s", {3.0, 1.0}, 1, 0, 29, 0.99999},
        {"double speed", {0.1}, 2, 0, 11, 0.99999},
        {"the largest scale", {0.25}, 100, 0, 269, 0.12998},
        {"the smallest scale", {0.25}, 0, 0, 0, 0.8355},
        {"hit-stop of 0.1 s", {0.06, 0.06, 0.06}, 1, 100, 7, 0.2},
        // The freeze is cut to 0.5 s after its first frame.
        {"a long hit-stop", {0.01, 0.25, 0.25}, 1, 1000, 14, 0.99999},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        tickDrive().musicAnimate = [](double frameTime, double alpha) { alphaSeen = alpha; };
        alphaSeen = -1;
        Tick::clear();
        Tick::setTimeScale(c.scale);
        frame(0);  // the clock starts measuring again
        if (c.sleepMs > 0) {
            Tick::sleep(c.sleepMs);
        }
        for (double seconds : c.frames) {
            frame(seconds);
        }
        EXPECT_EQ(Tick::getTick(), c.steps);
        EXPECT_NEAR(alphaSeen, c.alpha, 1e-4);
        tickDrive() = recorders();
    }
}

TEST_F(TickTest, OneStepCallsTheSystemsInOrderAndPlayerBoundOnesOnlyWithAPlayer)
{
    frame(kStep);
    EXPECT_EQ(trace, joined({kBareStep, kReducedAnimate}));

    addPlayer();
    trace.clear();
    frame(kStep);
    EXPECT_EQ(trace, joined({kFullStep, kFullAnimate}));

    trace.clear();
    frame(kStep / 2);
    EXPECT_EQ(trace, kFullAnimate) << "a frame without a step still animates";
    EXPECT_FALSE(Tick::hasTickThisFrame());
}

TEST_F(TickTest, PauseAndIntroStopThePlayerBoundSystemsButNotTheBaseOnes)
{
    addPlayer();
    Flux::fluxPhase = 1;
    for (FluxType type : {kFluxPause, kFluxIntro}) {
        SCOPED_TRACE(type);
        Flux::fluxType = type;
        trace.clear();
        frame(kStep);
        const std::vector<std::string> animate =
            type == kFluxIntro ? joined({kReducedAnimate, {"~lens", "~render"}}) : kReducedAnimate;
        EXPECT_EQ(trace, joined({kBareStep, animate}));
    }
    // Other transitions keep the player playing.
    Flux::fluxType = kFluxDeath;
    trace.clear();
    frame(kStep);
    EXPECT_EQ(trace, joined({kFullStep, kFullAnimate}));
}

TEST_F(TickTest, HitStopFreezesStepsAndEngineActionsThenTheWakeWindowRefusesAnother)
{
    addPlayer();
    frame(kStep);
    const int before = Tick::getTick();
    Tick::sleep(100);
    trace.clear();
    frame(0.05);
    EXPECT_EQ(Tick::getTick(), before);
    EXPECT_EQ(engineTimeScale(), 0.0f);
    EXPECT_EQ(trace, kReducedAnimate) << "hit-stop animates only the transition and the music";
    frame(0.06);
    EXPECT_GT(Tick::getTick(), before);
    EXPECT_EQ(engineTimeScale(), 1.0f);

    // Inside the wake window (0.808 s) an ordinary hit-stop is refused...
    Tick::sleep(100);
    int ticks = Tick::getTick();
    frame(0.05);
    EXPECT_GT(Tick::getTick(), ticks);
    // ...a forced one is not.
    Tick::forceSleep(100);
    ticks = Tick::getTick();
    frame(0.05);
    EXPECT_EQ(Tick::getTick(), ticks);
    // Once the window closes, sleep works again.
    for (int i = 0; i < 20; ++i) {
        frame(0.05);
    }
    Tick::sleep(100);
    ticks = Tick::getTick();
    frame(0.05);
    EXPECT_EQ(Tick::getTick(), ticks);
}

TEST_F(TickTest, TimeScaleIsClampedAndDrivesTheEngineScheduler)
{
    const double scales[][2] = {{0.01, 0.0557}, {1.5, 1.5}, {100, 17.942}, {-3, 0.0557}};
    for (const auto& scale : scales) {
        Tick::setTimeScale(scale[0]);
        EXPECT_EQ(Tick::getTimeScale(), scale[1]);
        frame(kStep);
        EXPECT_EQ(engineTimeScale(), static_cast<float>(scale[1]));
    }
}

TEST_F(TickTest, AStalledFrameMovesTheEngineActionsNoFurtherThanTheGame)
{
    // A node fading in over 2 s in the running scene; its first frame
    // starts the fade.
    gx::Node* node = gx::Node::create();
    gx::Director::getInstance()->getRunningScene()->addChild(node);
    node->setOpacity(0);
    node->runAction(gx::FadeTo::create(2.0f, 200));
    frame(kStep);
    const uint8_t started = node->getOpacity();

    // A frame stalled for 3 s moves the game 0.25 s, and the fade as far.
    frame(3.0);
    EXPECT_NEAR(node->getOpacity(), started + 25, 1);
    // A frame within the limit is not cut; at double speed a stall moves
    // both twice as far.
    frame(0.1);
    EXPECT_NEAR(node->getOpacity(), started + 35, 1);
    Tick::setTimeScale(2);
    frame(kStep);
    const uint8_t before = node->getOpacity();
    frame(3.0);
    EXPECT_NEAR(node->getOpacity(), before + 50, 1);
}

TEST_F(TickTest, DescShowsTickAndSubTick)
{
    for (int i = 0; i < 42; ++i) {
        frame(kStep);
    }
    ASSERT_EQ(Tick::getTick(), 42);
    frame(kStep * 0.745);  // no step: a little under 0.75 of one owed
    EXPECT_EQ(Tick::getSubTick(), 74) << "truncated";
    EXPECT_EQ(Tick::desc(), "[ 42.74]");
    for (int i = 0; i < 1000; ++i) {
        frame(kStep);
    }
    EXPECT_EQ(Tick::desc().substr(0, 6), "[1042.");
}

// ---- play time ----------------------------------------------------------------------

TEST_F(TickTest, PlayTimeGrowsOnlyWhileAPlayerPlays)
{
    struct Case {
        const char* name;
        bool player;
        FluxType type;
        bool fluxing;
        bool finalScene;
        bool waterfall;
        bool counts;
        double gameFactor;
    };
    const Case cases[] = {
        {"playing", true, kFluxNone, false, false, false, true, 1},
        {"by the waterfall", true, kFluxNone, false, false, true, true, 8},
        {"no player", false, kFluxNone, false, false, false, false, 0},
        {"paused", true, kFluxPause, true, false, false, false, 0},
        {"intro", true, kFluxIntro, true, false, false, false, 0},
        {"a pause asked but not running", true, kFluxPause, false, false, false, true, 1},
        {"dying", true, kFluxDeath, true, false, false, false, 0},
        {"outro", true, kFluxOutro, true, false, false, false, 0},
        {"ending", true, kFluxEnding, true, false, false, false, 0},
        {"the final scene", true, kFluxNone, false, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity::dealloc();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        Game::setMyPlayerEid(0, 0);
        if (c.player) {
            addPlayer();
            if (c.finalScene) {
                GameScene::hero(0)->input->flags |= 0x100;  // sitting
                // What the meditation before the great mind hands over.
                GameScene::hero(0)->gear->counts[364] = shippedstory::gives("towerBrain1c", 364);
            }
        }
        Area::area().pattern = c.finalScene ? 136 : 0;  // the brain's tower
        Area::area().flags = c.waterfall ? uint64_t{1} << 19 : 0;
        Flux::fluxType = c.type;
        Flux::fluxPhase = c.fluxing ? 1 : 0;
        const double play = Game::getPlayTime();
        const double game = Game::getGameTime();
        const int ticks = Tick::getTick();
        frame(kStep * 10.5);
        const int steps = Tick::getTick() - ticks;
        ASSERT_GE(steps, 10);
        EXPECT_NEAR(Game::getPlayTime() - play, c.counts ? steps * kStep : 0, 1e-9);
        EXPECT_NEAR(Game::getGameTime() - game, steps * c.gameFactor * kStep, 1e-6);
    }
    // Three of the four ending pieces are not the final scene.
    Area::area().pattern = 136;
    GameScene::hero(0)->input->flags |= 0x100;
    GameScene::hero(0)->gear->counts[364] = 3;
    Flux::fluxType = kFluxNone;
    Flux::fluxPhase = 0;
    const double play = Game::getPlayTime();
    frame(kStep * 1.5);
    EXPECT_GT(Game::getPlayTime(), play);
}

// ---- scheduled functions ------------------------------------------------------------

std::vector<int> runTicks;

TEST_F(TickTest, BeforeTickFunctionsRunAfterTheirCountOfSteps)
{
    // Scheduled between steps, a function is taken in at the end of the
    // next step and runs its count of steps after that one.
    struct Case {
        float delay;
        int tick;
    };
    const Case cases[] = {{0, 2}, {-1, 2}, {0.02f, 2}, {0.025f, 3}, {0.5f, 31}};
    for (const Case& c : cases) {
        Tick::scheduleBeforeTick([] { runTicks.push_back(Tick::getTick()); }, c.delay);
    }
    Tick::scheduleBeforeTick([] { runTicks.push_back(1000 + Tick::getTick()); }, 0, 0.5f, 3);
    Tick::scheduleBeforeTick([] { runTicks.push_back(-1); }, 0, 0.5f, 0);
    runTicks.clear();
    for (int i = 0; i < 70; ++i) {
        frame(kStep);
    }
    EXPECT_EQ(runTicks, (std::vector<int>{2, 2, 2, 1002, 3, 31, 1031, 1061}));
}

TEST_F(TickTest, AFunctionScheduledDuringAStepRunsInTheNthFollowingStep)
{
    tickDrive().inputPreTick = [](double) {
        if (Tick::getTick() == 5) {
            Tick::scheduleBeforeTick([] { runTicks.push_back(Tick::getTick()); }, 3 * Tick::kStep);
            // One that schedules another from inside the walk.
            Tick::scheduleBeforeTick(
                [] {
                    runTicks.push_back(100 + Tick::getTick());
                    Tick::scheduleBeforeTick([] { runTicks.push_back(200 + Tick::getTick()); }, 0);
                },
                0);
        }
    };
    runTicks.clear();
    for (int i = 0; i < 12; ++i) {
        frame(kStep);
    }
    EXPECT_EQ(runTicks, (std::vector<int>{106, 207, 8}));
}

TEST_F(TickTest, PauseAndGearFreezeTheCounts)
{
    for (FluxType type : {kFluxPause, kFluxGear}) {
        SCOPED_TRACE(type);
        runTicks.clear();
        Tick::scheduleBeforeTick([] { runTicks.push_back(Tick::getTick()); }, 3 * Tick::kStep);
        frame(kStep);  // taken in
        const int start = Tick::getTick();
        Flux::fluxType = type;
        for (int i = 0; i < 10; ++i) {
            frame(kStep);
        }
        EXPECT_TRUE(runTicks.empty());
        Flux::fluxType = kFluxDeath;  // any other type counts
        for (int i = 0; i < 5; ++i) {
            frame(kStep);
        }
        EXPECT_EQ(runTicks, std::vector<int>{start + 10 + 3});
        Flux::fluxType = kFluxNone;
    }
}

TEST_F(TickTest, AfterUpdateFunctionsRunAtTheFrameEndThenRefreshTheSprites)
{
    runTicks.clear();
    Tick::scheduleAfterUpdate([] {
        trace.push_back("after");
        Tick::scheduleAfterUpdate([] { trace.push_back("after, next frame"); });
    });
    frame(kStep);
    EXPECT_EQ(trace, joined({kBareStep, kReducedAnimate, {"after", "~render"}}));
    trace.clear();
    frame(0);
    EXPECT_EQ(trace, joined({kReducedAnimate, {"after, next frame", "~render"}}));
    trace.clear();
    frame(0);
    EXPECT_EQ(trace, kReducedAnimate);
}

TEST_F(TickTest, ClearingTheFunctionsFromInsideOneIsSafe)
{
    // The play scene is cleared from a scheduled function: the functions not
    // yet run are dropped, the ones scheduled after the clear survive.
    runTicks.clear();
    for (int round = 0; round < 2; ++round) {
        // Its state lives in the list: the walk must not destroy it while it runs.
        auto clearing = [state = std::vector<int>{1}] {
            Tick::clearFuncs();
            runTicks.push_back(state.front());
            Tick::scheduleBeforeTick([] { runTicks.push_back(3); }, 0);
            Tick::scheduleAfterUpdate([] { runTicks.push_back(4); });
        };
        auto dropped = [] { runTicks.push_back(2); };
        if (round == 0) {
            Tick::scheduleBeforeTick(clearing, 0);
            Tick::scheduleBeforeTick(dropped, 0);
            frame(kStep);  // taken in; they run in the next step
            Tick::scheduleAfterUpdate(dropped);
        } else {
            Tick::scheduleAfterUpdate(clearing);
            Tick::scheduleAfterUpdate(dropped);
            Tick::scheduleBeforeTick(dropped, 0);
        }
        for (int i = 0; i < 4; ++i) {
            frame(kStep);
        }
    }
    EXPECT_EQ(runTicks, (std::vector<int>{1, 4, 3, 1, 4, 3}));
}

// ---- the window check ----------------------------------------------------------------

TEST_F(TickTest, LosingTheFocusPausesAndSlowsTheLoop)
{
    const std::string log = gametest::capturedLog([this] {
        Flux::fluxPreviousPhase = 0;
        frame(0.3);
        windowActive = false;
        frame(0.3);  // the first check happens half a second after the start
        frame(0.3);
        if (Flux::getType() != kFluxPause) {
            Kit::log("no pause");
        }
        Kit::log("interval %.4f", gx::Director::getInstance()->getAnimationInterval());
        for (int i = 0; i < 10; ++i) {
            frame(0.1);
        }
        // A hit-stop does not freeze the engine's actions while inactive.
        Tick::forceSleep(400);
        frame(0.1);
        Kit::log("hit-stop scale %.2f", engineTimeScale());
        windowActive = true;
        for (int i = 0; i < 10; ++i) {
            frame(0.1);
        }
        Kit::log("interval %.4f", gx::Director::getInstance()->getAnimationInterval());
    });
    EXPECT_NE(log.find("] Window is now inactive, 30 fps\ninterval 0.0333\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("no pause"), std::string::npos) << log;
    EXPECT_NE(log.find("hit-stop scale 0.10\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Window is now active, 60 fps\ninterval 0.0167\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Window is now active, 60 fps", log.find("Window is now active, 60 fps") + 1),
              std::string::npos)
        << "logged once per change";
}

// ---- testing releases -----------------------------------------------------------------

TEST_F(TickTest, ATestingReleaseLeavesOnceNinetySecondsHaveBeenStepped)
{
    // The total stepped time is never reset, so other tests in the same
    // process may have added to it: 30 frames of 4.5 s pass 90 s in any case.
    Tick::setTimeScale(17.942);
    for (int i = 0; i < 30; ++i) {
        frame(0.25);
    }
    EXPECT_EQ(_view->ends, 0) << "an ordinary release keeps running";
    GameLocal::testingRelease = true;
    frame(0.25);
    frame(0);
    EXPECT_EQ(_view->ends, 1);
}

// ---- cost ---------------------------------------------------------------------------------

TEST_F(TickTest, StepsAllocateNothingOnceTheListsHaveGrown)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted only in the sanitized build";
    }
    tickDrive() = TickDrive::game();
    tickDrive().isActiveWindow = &fakeActiveWindow;
    addPlayer();
    for (int i = 0; i < 100; ++i) {
        Tick::scheduleBeforeTick([] {}, static_cast<float>(i % 7) * Tick::kStep);
    }
    frame(0.25);
    for (int i = 0; i < 100; ++i) {
        Tick::scheduleBeforeTick([] {}, static_cast<float>(i % 7) * Tick::kStep);
    }
    frame(0.25);
    frame(0.25);  // past the music clock's first beat, which queues its parameters
    testsupport::AllocationCount count;
    for (int i = 0; i < 40; ++i) {
        frame(0.25);
    }
    EXPECT_EQ(count.allocations(), 0u);
}

}  // namespace
