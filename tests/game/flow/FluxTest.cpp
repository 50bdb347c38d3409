// Transitions on the fixed-step clock: the queue of phases, the changes a
// running queue takes, the input lock, the phase table and its hooks, the
// segments of a phase, and the heroes moved between the positions a phase
// sets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "flow/Phase.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/HealthComponent.h"
#include "fx/Anims.h"
#include "systems/RenderSystem.h"
#include "actions/GXActionManager.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "game/AreaTestSupport.h"
#include "support/CapturedLog.h"
#include "support/SteppedClock.h"

namespace {

const double kStep = Tick::kStep;

// What the phases saw, in order: "begin 5", "end 5", ... each with the
// step it happened in.
struct Event {
    std::string what;
    int tick;
    bool operator==(const Event& o) const { return what == o.what && tick == o.tick; }
};
std::vector<Event> events;

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const Event& e : events) {
        out.push_back(e.what);
    }
    return out;
}

// A phase that records its calls, lasts duration seconds and runs the
// test's functions at its begin and its steps.
class ScriptedPhase : public Phase {
public:
    explicit ScriptedPhase(int kind) : kind(kind) {}

    void begin(System::Ent& ent) override
    {
        entity = ent.eid;
        ticks = 0;
        progress.clear();
        events.push_back({"begin " + std::to_string(kind), Tick::getTick()});
        Flux::fluxDuration = duration;
        if (onBegin) {
            onBegin();
        }
    }
    void tick(double) override
    {
        ++ticks;
        if (onTick) {
            onTick();
        }
    }
    void animate(double alpha) override { progress.push_back(alpha); }
    void end(System::Ent&) override { events.push_back({"end " + std::to_string(kind), Tick::getTick()}); }

    int kind;
    double duration = 3 * kStep;
    uint32_t entity = 0;
    int ticks = 0;
    std::vector<double> progress;
    std::function<void()> onBegin;
    std::function<void()> onTick;
};

class FluxTest : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        TickDrive drive = silentDrive();
        drive.fluxTick = &Flux::tick;
        drive.fluxAnimate = &Flux::animate;
        tickDrive() = drive;
        Tick::clearFuncs();
        gametest::clearEntities();
        Area::blockSize = V3f(16, 16, 16);
        gametest::addArea(V3i(0, 0, 1));
        gametest::addArea(V3i(1, 0, 1));
        worldstate::world.pos = V3i(0, 0, 1);
        events.clear();

        // The table as the game makes it, then a scripted phase in every slot.
        if (phases[0] == nullptr) {
            for (int kind = 0; kind < kPhaseCount; ++kind) {
                phases[kind] = Phase::create(kind);
            }
        }
        for (int kind = 0; kind < kPhaseCount; ++kind) {
            _game[kind] = phases[kind];
            _scripted[kind] = std::make_unique<ScriptedPhase>(kind);
            phases[kind] = kind == 0 ? _game[0] : _scripted[kind].get();
        }
        _stage = gx::Node::create();
        _stage->retain();
        startLoop();
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        for (int kind = 0; kind < kPhaseCount; ++kind) {
            phases[kind] = _game[kind];
        }
        gametest::clearEntities();
        _stage->release();
    }

    ScriptedPhase& phase(int kind) { return *_scripted[kind]; }

    // A hero with a drawn sprite standing at pos.
    uint32_t addHero(const V3f& pos, uint64_t moveFlags = 0)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        auto* move = new MoveComponent();
        move->active = true;
        move->flags = moveFlags;
        Entity::addComponent(MoveComponent::cid, eid, move);
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        _stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        auto* ai = new AIComponent();
        ai->active = true;
        Entity::addComponent(AIComponent::cid, eid, ai);
        System::Ent hero(eid);
        GameScene::addHero(hero);
        return eid;
    }
    static const V3f& pos(uint32_t eid) { return System::Ent::getPosition(eid).pos; }
    static const V3f& lastPos(uint32_t eid) { return System::Ent::getPosition(eid).lastPos; }

    // Frames of one step until the transition is over (at most limit).
    static int runToEnd(int limit = 600)
    {
        int n = 0;
        while (Flux::isFluxing() && n < limit) {
            frame(kStep);
            ++n;
        }
        return n;
    }

    static void start(FluxType type, uint32_t eid = 0, const V3i& area = V3i(0, 0, 1))
    {
        Flux::transition(area, eid, type);
    }

private:
    Phase* _game[kPhaseCount] = {};
    std::unique_ptr<ScriptedPhase> _scripted[kPhaseCount];
    gx::Node* _stage = nullptr;
};

constexpr FluxType kDowntairs = 2;
constexpr FluxType kLiftSword2 = 7;
constexpr FluxType kCutscene = 14;
constexpr FluxType kDrink = 19;
constexpr FluxType kWalkTo = 23;
constexpr FluxType kDownToSwordless = 24;
constexpr FluxType kSegue = 25;

// ---- the queue on the clock ----------------------------------------------------------

TEST_F(FluxTest, RunsTheQueueInOrderOnTheStepsAndHandsControlBack)
{
    const uint32_t hero = addHero(V3f(100, 100, 0));
    Flux::setItem(54);
    Flux::setString("SceneX");
    start(kSegue, hero);
    // The first phase begins before the call returns; input is locked from
    // the end of the frame's update.
    EXPECT_EQ(names(), std::vector<std::string>{"begin 5"});
    EXPECT_TRUE(Flux::isFluxing());
    EXPECT_TRUE(Flux::is(kSegue));
    EXPECT_FALSE(Game::isPaused());
    frame(kStep);
    EXPECT_TRUE(Game::isPaused());

    runToEnd();
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 5", "end 5", "begin 6", "end 6", "begin 34", "end 34",
                                                 "begin 5", "end 5", "begin 6", "end 6"}));
    // Each next phase begins in the step in which the one before ended.
    for (size_t i = 1; i + 1 < events.size(); i += 2) {
        EXPECT_EQ(events[i].tick, events[i + 1].tick) << events[i].what;
    }
    // Every phase had its steps and frames, its progress rising to 1, and
    // was about the transition's entity.
    for (int kind : {5, 6, 34}) {
        const ScriptedPhase& p = phase(kind);
        EXPECT_GE(p.ticks, 3) << kind;
        ASSERT_FALSE(p.progress.empty()) << kind;
        EXPECT_TRUE(std::is_sorted(p.progress.begin(), p.progress.end())) << kind;
        EXPECT_DOUBLE_EQ(p.progress.back(), 1.0) << kind;
        EXPECT_EQ(p.entity, hero) << kind;
    }
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_EQ(Flux::getType(), kFluxNone);
    EXPECT_FALSE(Game::isPaused());
    EXPECT_EQ(Flux::getString(), "");
    EXPECT_EQ(Flux::getItem(), 54);
    EXPECT_EQ(Flux::fluxPreviousPhase, kPhaseFadein);
    // Idle again: nothing runs on the next frames.
    frames(3);
    EXPECT_EQ(events.size(), 10u);
}

TEST_F(FluxTest, PhasesOfNoLengthEndAtTheNextStepAfterAFrameAtFullProgress)
{
    const uint32_t hero = addHero(V3f(100, 100, 0));
    phase(kPhaseFadein).duration = 0;
    phase(kPhaseFadein).onBegin = [hero] { Flux::newHeroPos[hero] = V3f(130, 90, 0); };
    phase(kPhaseDrink).duration = 0;
    start(kDrink, hero);  // drink, fade-out, fade-in
    // The drink began with the transition and ends at the first step.
    frame(kStep);
    EXPECT_EQ(phase(kPhaseDrink).ticks, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 31", "end 31", "begin 5"}));
    runToEnd();
    const ScriptedPhase& fadein = phase(kPhaseFadein);
    EXPECT_EQ(fadein.ticks, 1);
    EXPECT_EQ(fadein.progress, std::vector<double>{1.0});
    EXPECT_EQ(pos(hero), V3f(130, 90, 0));
    EXPECT_FALSE(Game::isPaused());
}

TEST_F(FluxTest, PhasesEndThemselvesQueueMorePhasesAndChangeTheType)
{
    // The walk runs open-ended until its second step, and puts a cut-scene
    // in front of the rest, turning the transition into one.
    ScriptedPhase& walk = phase(kPhaseWalkTo);
    walk.duration = 999;
    walk.onBegin = [] {
        Flux::fluxPhases.push_front(kPhaseCutscene);
        Flux::fluxType = kCutscene;
    };
    walk.onTick = [&walk] {
        if (walk.ticks == 2) {
            Flux::fluxTimer = 0;
        }
    };
    start(kWalkTo);
    frames(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 15", "end 15", "begin 22"}));
    EXPECT_EQ(events[1].tick, events[0].tick + 2);
    EXPECT_TRUE(Flux::is(kCutscene));
    runToEnd();
    EXPECT_EQ(names().back(), "end 22");
    EXPECT_EQ(Flux::getType(), kFluxNone);

    // A phase that empties the queue is the last one.
    events.clear();
    phase(kPhaseSheath).onBegin = [] { Flux::fluxPhases.clear(); };
    start(kDowntairs);
    runToEnd();
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 2", "end 2"}));
}

TEST_F(FluxTest, ARunningTransitionTakesOnlyADeathOrASegueCutscene)
{
    start(kSegue);  // fade-out runs; fade-in, segue, fade-out, fade-in wait
    const std::deque<int> queued = Flux::fluxPhases;
    for (FluxType refused : std::vector<FluxType>{kFluxPause, kWalkTo, kFluxOpen, kFluxIntro}) {
        start(refused, 7);
        EXPECT_EQ(Flux::fluxPhases, queued) << refused;
        EXPECT_TRUE(Flux::is(kSegue)) << refused;
        EXPECT_EQ(Flux::fluxEid, 0u) << refused;
    }
    start(kCutscene, 7);
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{22, 6, 34, 5, 6}));
    start(kFluxDeath, 7);
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{22, 6, 34, 5, 6, 18}));
    EXPECT_TRUE(Flux::is(kSegue));
    runToEnd();
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 5", "end 5", "begin 22", "end 22", "begin 6", "end 6",
                                                 "begin 34", "end 34", "begin 5", "end 5", "begin 6", "end 6",
                                                 "begin 18", "end 18"}));

    // Outside a segue a cut-scene is refused while a phase runs.
    start(kDrink);
    start(kCutscene);
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{5, 6}));
    runToEnd();
}

TEST_F(FluxTest, APauseIsRefusedRightAfterTheIntroAndAMissingAreaIgnored)
{
    start(kFluxIntro);
    runToEnd();
    start(kFluxPause);
    EXPECT_FALSE(Flux::isFluxing());
    start(kWalkTo);
    runToEnd();
    start(kFluxPause);
    EXPECT_TRUE(Flux::is(kFluxPause));
    runToEnd();

    events.clear();
    start(kWalkTo, 1, V3i(5, 5, 1));
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_TRUE(events.empty());
}

TEST_F(FluxTest, AQueueThatEndsWithinOneFrameLeavesInputUnlocked)
{
    for (int kind : {kPhaseDrink, kPhaseFadeout, kPhaseFadein}) {
        phase(kind).duration = 0;
    }
    start(kDrink);
    frame(4 * kStep);
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_FALSE(Game::isPaused());
    // The next transition takes the lock as usual and gives it back.
    start(kWalkTo);
    frame(kStep);
    EXPECT_TRUE(Game::isPaused());
    runToEnd();
    EXPECT_FALSE(Game::isPaused());
}

TEST_F(FluxTest, KindsTheGameHasNoObjectForArePassedOver)
{
    phases[kPhaseFadeout] = nullptr;
    start(kDrink);
    runToEnd(20);
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 31", "end 31", "begin 6", "end 6"}));
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_FALSE(Game::isPaused());
}

TEST_F(FluxTest, ASegueChainedIntoARunningTransitionRunsNext)
{
    Flux::pushTransition(kSegue);  // idle: nothing
    EXPECT_TRUE(Flux::fluxPhases.empty());
    start(kDrink);
    Flux::pushTransition(kWalkTo);
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{5, 6}));
    Flux::pushTransition(kSegue);
    EXPECT_EQ(Flux::fluxPhases, (std::deque<int>{6, 34, 5, 6}));
    runToEnd();
}

TEST_F(FluxTest, ForcedEndEndsThePhaseAndDropsTheQueue)
{
    start(kSegue);
    Flux::forceEndPhase();
    EXPECT_EQ(names(), (std::vector<std::string>{"begin 5", "end 5"}));
    EXPECT_FALSE(Flux::isFluxing());
    EXPECT_TRUE(Flux::fluxPhases.empty());
    EXPECT_TRUE(Flux::is(kSegue));
    Flux::forceEndPhase();
    EXPECT_EQ(events.size(), 2u);
    Flux::fluxType = kFluxNone;
}

TEST_F(FluxTest, TheLogNamesTheTypeThePhasesLeftAndTheAreas)
{
    const std::string log = gametest::capturedLog([] {
        Flux::transition(V3i(1, 0, 1), 3, 1);  // slide: one phase, taken at once
        runToEnd();
        Flux::transition(V3i(0, 0, 1), 3, kDowntairs);
        runToEnd();
    });
    EXPECT_NE(log.find("Flux slide, 0 phases, eid 3 / "), std::string::npos) << log;
    EXPECT_NE(log.find(V3i(0, 0, 1).desc() + " => " + V3i(1, 0, 1).desc() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Flux slide done, now "), std::string::npos) << log;
    EXPECT_NE(log.find("Flux downstairs, 4 phases, eid 3 / "), std::string::npos) << log;
    EXPECT_EQ(log.find(" => " + V3i(0, 0, 1).desc()), std::string::npos) << log;
    EXPECT_NE(log.find("Flux phase now 15, "), std::string::npos) << log;
}

// ---- the phase table and the hooks ---------------------------------------------------

TEST_F(FluxTest, TheMainPhaseOfEachType)
{
    const struct {
        FluxType type;
        int main;  // -1: none
    } cases[] = {{1, 1}, {2, 3}, {4, -1}, {5, -1}, {6, -1}, {7, -1}, {10, 18}, {17, -1}, {18, -1},
                 {22, 32}, {24, 31}, {25, 34}, {28, 27}, {0, -1}, {29, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(getPhase(c.type), c.main < 0 ? nullptr : phases[c.main]) << c.type;
    }
    // Every queue names only phase kinds.
    for (const auto& [type, queue] : kPhases) {
        for (PhaseType kind : queue) {
            EXPECT_TRUE(Flux::isValidPhase(kind)) << type;
        }
    }
    EXPECT_EQ(kPhases.size(), 28u);
}

TEST_F(FluxTest, HooksRunOnTheMainPhaseOrTheNextQueuedOne)
{
    std::vector<std::string> ran;
    phase(kPhaseDownstairs).onFadeinBegin = [&ran] { ran.push_back("downstairs"); };
    phase(kPhaseFadein).onFadeinBegin = [&ran] { ran.push_back("fadein"); };
    phase(kPhaseSegue).onFadeinBegin = [&ran] { ran.push_back("segue"); };
    phase(kPhaseDrink).onFadeoutEnd = [&ran] { ran.push_back("drink"); };

    Flux::fluxType = kDowntairs;  // main phase hooked
    Flux::fluxPhases = {kPhaseFadein};
    EXPECT_TRUE(runHook(&Phase::onFadeinBegin, HookTarget::kMainOrNext));
    Flux::fluxType = 4;  // no main phase: the next queued one
    Flux::fluxPhases = {kPhaseSegue, kPhaseFadein};
    EXPECT_TRUE(runHook(&Phase::onFadeinBegin, HookTarget::kMainOrNext));
    Flux::fluxType = kDrink;  // main phase without this hook
    EXPECT_TRUE(runHook(&Phase::onFadeinBegin, HookTarget::kMainOrNext));
    Flux::fluxType = kLiftSword2;  // no main phase, nothing queued
    Flux::fluxPhases.clear();
    EXPECT_FALSE(runHook(&Phase::onFadeinBegin, HookTarget::kMainOrNext));
    Flux::fluxPreviousPhase = kPhaseDrink;
    EXPECT_TRUE(runHook(&Phase::onFadeoutEnd, HookTarget::kPrevious));
    EXPECT_FALSE(runHook(&Phase::onFadeoutBegin, HookTarget::kPrevious));
    Flux::fluxType = kDownToSwordless;  // shares the drink's phase object
    Flux::fluxPreviousPhase = kPhaseSheath;
    EXPECT_FALSE(runHook(&Phase::onFadeoutEnd, HookTarget::kPrevious));
    EXPECT_EQ(ran, (std::vector<std::string>{"downstairs", "segue", "segue", "drink"}));
    Flux::fluxType = kFluxNone;
}

TEST(PhaseSegments, WeightsBecomeBoundariesAndEachSegmentIsReportedOnce)
{
    Phase p;
    EXPECT_DOUBLE_EQ(p.setAlphas({1, 1, 2}), 4.0);
    EXPECT_EQ(p.alphas, (std::vector<double>{0.25, 0.5, 1.0}));

    const struct {
        double alpha;
        int segment;
        double local;
        bool first;
    } steps[] = {{0.1, 0, 0.4, true},  {0.2, 0, 0.8, false}, {0.7, 1, 0.0, true}, {0.7, 2, 0.4, true},
                 {1.0, 3, 0.0, true},  {1.0, 3, 0.0, false}};
    for (const auto& s : steps) {
        double local = -1;
        int segment = -1;
        EXPECT_EQ(p.splitAlpha(s.alpha, local, segment), s.first) << s.alpha;
        EXPECT_EQ(segment, s.segment) << s.alpha;
        EXPECT_NEAR(local, s.local, 1e-12) << s.alpha;
    }

    // Shares that sum a rounding above 1 (the companion's fall): the end is
    // still entered at a progress of 1.
    std::vector<double> fall;
    for (int n = 1; n < 12; ++n) {
        fall.push_back(0.2 * n / 12 + 0.1);
    }
    fall.insert(fall.end(), {2.0, 0.2});
    (void)p.setAlphas(fall);
    EXPECT_EQ(p.alphas.back(), 1.0);
    for (int frame = 0; frame < 100; ++frame) {
        double local = 0;
        int segment = 0;
        (void)p.splitAlpha(frame / 100.0, local, segment);
    }
    double local = 0;
    int segment = 0;
    EXPECT_TRUE(p.splitAlpha(1.0, local, segment));
    EXPECT_EQ(segment, 13) << "the end of the fall is never entered";

    // No weights, or weights of no sum: no segments, the sum answered.
    EXPECT_DOUBLE_EQ(p.setAlphas({}), 0.0);
    EXPECT_TRUE(p.alphas.empty());
    EXPECT_DOUBLE_EQ(p.setAlphas({0, 0}), 0.0);
    EXPECT_TRUE(p.alphas.empty());
    // Without boundaries the phase is one segment, reported once.
    Phase fresh;
    local = -1;
    segment = -1;
    EXPECT_TRUE(fresh.splitAlpha(0.5, local, segment));
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(local, 0.0);
    EXPECT_FALSE(fresh.splitAlpha(0.9, local, segment));
}

// ---- the heroes ----------------------------------------------------------------------

TEST_F(FluxTest, HeroesWalkFromTheStartToTheEndAPhaseSets)
{
    const uint32_t hero = addHero(V3f(100, 100, 0));
    const uint32_t other = addHero(V3f(50, 50, 0));
    ScriptedPhase& walk = phase(kPhaseWalkTo);
    walk.duration = 4 * kStep;
    walk.onBegin = [hero] {
        Flux::newHeroPos[hero] = V3f(140, 100, 0);
        EXPECT_FLOAT_EQ(Flux::getHeroMovementDuration(), 0.8f);
    };
    std::vector<float> xs;
    walk.onTick = [&xs, hero] { xs.push_back(pos(hero).x); };
    start(kWalkTo, hero);
    runToEnd();
    // Each step is at 1 - timer/duration of the way; the frame counts down
    // after the step.
    ASSERT_GE(xs.size(), 4u);
    EXPECT_NEAR(xs[0], 100, 1e-3);
    EXPECT_NEAR(xs[1], 110, 1e-3);
    EXPECT_NEAR(xs[2], 120, 1e-3);
    EXPECT_NEAR(xs[3], 130, 1e-3);
    EXPECT_EQ(pos(hero), V3f(140, 100, 0));
    EXPECT_EQ(System::Ent::getMove(hero).lastDir, kCompassE);
    EXPECT_EQ(pos(other), V3f(50, 50, 0));

    // The ending keeps the heroes where they are.
    phase(kPhaseEnding).onBegin = [hero] { Flux::newHeroPos[hero] = V3f(0, 200, 0) + V3f(10, 0, 0); };
    start(kFluxEnding, hero);
    runToEnd();
    EXPECT_EQ(pos(hero), V3f(140, 100, 0));
}

// A transition puts a raised shield down, unless the hero only scrolls on;
// and at its end every hero takes the draw order of where it stands.
TEST_F(FluxTest, AShieldGoesDownUnlessTheScreenSlidesAndHeroesTakeTheirDrawOrder)
{
    struct Case {
        const char* name;
        FluxType type;
        bool lowered;
    };
    const Case cases[] = {{"slide", kFluxSlide, false}, {"walkTo", kWalkTo, true}, {"open", kFluxOpen, true}};
    for (const Case& c : cases) {
        const uint32_t hero = addHero(V3f(100, 100, 0));
        auto* health = new HealthComponent();
        health->shieldHp = 2;
        Entity::addComponent(HealthComponent::cid, hero, health);
        RenderComponent& render = Entity::getWritable<RenderComponent>(hero);
        auto* shield = new Sprite();
        shield->setTag(Anims::kShieldTag);
        shield->setOpacity(170);
        render.sprite->addChild(shield);
        shield->release();
        render.extraSprites.push_back(shield);
        render.sprite->setGlobalZOrder(5);

        start(c.type, hero);
        // The stage is off the scene: its actions wait until resumed.
        gx::ActionManager* actions = gx::Director::getInstance()->getActionManager();
        actions->resumeTarget(shield);
        for (int i = 0; i < 4; ++i) {
            actions->update(0.1f);
        }
        EXPECT_EQ(shield->isVisible(), !c.lowered) << c.name;
        runToEnd();
        EXPECT_EQ(render.sprite->getGlobalZOrder(), RenderSystem::getAutoZ(System::Ent(hero))) << c.name;
        EXPECT_NE(render.sprite->getGlobalZOrder(), 5) << c.name;
        render.extraSprites.clear();
    }
}

TEST_F(FluxTest, MoveHeroEasesByKindAndPhase)
{
    const V3f a(100, 100, 10);
    const V3f b(200, 100, 10);
    const struct {
        const char* name;
        uint64_t flags;
        int phase;
        V3f start;
        V3f end;
        double fraction;
        float expectedX;  // from x 100 towards 200
        float expectedZ;
    } cases[] = {
        {"linear", 0, 0, a, b, 0.25, 125, 10},
        {"arrives exactly", MoveComponent::kNoGravity, kPhaseElevatorUp, a, b, 1.0, 200, 10},
        {"floating eases out", MoveComponent::kNoGravity, 0, a, b, 0.5, 100 + 100 * std::sqrt(0.5f), 10},
        {"floating across levels is linear", MoveComponent::kNoGravity, 0, a, V3f(200, 100, 30), 0.5, 150, 20},
        {"elevator midway", 0, kPhaseElevatorDown, a, b, 0.5, 150, 10},
        {"elevator first quarter", 0, kPhaseElevatorUp, a, b, 0.25, 100 + 100 * 0.1464466f, 10},
        {"no start", 0, 0, V3f(0, 0, 0), b, 0.5, 60, 0},
        {"no end", 0, 0, a, V3f(0, 0, 0), 0.5, 60, 0},
        {"start is end", 0, 0, b, b, 0.3, 200, 10},
    };
    for (const auto& c : cases) {
        const uint32_t eid = addHero(V3f(60, 100, 0), c.flags);
        Flux::fluxPhase = c.phase;
        Flux::moveHero(System::Ent(eid), c.start, c.end, c.fraction);
        EXPECT_NEAR(pos(eid).x, c.expectedX, 1e-3) << c.name;
        EXPECT_NEAR(pos(eid).z, c.expectedZ, 1e-3) << c.name;
        EXPECT_EQ(lastPos(eid), V3f(60, 100, 0)) << c.name;
    }
    Flux::fluxPhase = 0;
    // A hero without a drawn sprite is not touched.
    const uint32_t bare = Entity::create();
    Entity::addComponent(PositionComponent::cid, bare, new PositionComponent(V3f(60, 100, 0)));
    auto* move = new MoveComponent();
    move->active = true;
    Entity::addComponent(MoveComponent::cid, bare, move);
    Flux::moveHero(System::Ent(bare), a, b, 1.0);
    EXPECT_EQ(pos(bare), V3f(60, 100, 0));
}

TEST_F(FluxTest, MoveHeroTurnsAndMirrorsWithTheMotion)
{
    const uint32_t eid = addHero(V3f(100, 100, 0));
    const System::Ent hero(eid);
    // One unit sideways does not mirror; more does.
    Flux::moveHero(hero, V3f(100, 100, 0), V3f(99, 100, 0), 1.0);
    EXPECT_FALSE(hero.render->flipX);
    EXPECT_EQ(hero.move->lastDir, kCompassW);
    Flux::moveHero(hero, V3f(99, 100, 0), V3f(97, 100, 0), 1.0);
    EXPECT_TRUE(hero.render->flipX);
    // Facing stays while the phase turns the heroes itself, and a hero
    // mirrored with noFlipX stays as it is.
    Flux::fluxSetsLastCompassDir = false;
    hero.render->flags |= RenderComponent::kNoFlipX;
    Flux::moveHero(hero, V3f(97, 100, 0), V3f(97, 110, 0), 1.0);
    Flux::moveHero(hero, V3f(97, 110, 0), V3f(120, 110, 0), 1.0);
    EXPECT_EQ(hero.move->lastDir, kCompassW);
    EXPECT_TRUE(hero.render->flipX);
}

TEST_F(FluxTest, ManualMovesWalkAPathAndTakeTheHeroFromTheEngine)
{
    const uint32_t eid = addHero(V3f(10, 10, 0));
    const System::Ent hero(eid);
    const std::vector<V3f> path = {V3f(10, 10, 0), V3f(10, 50, 0), V3f(90, 50, 0)};
    Flux::fluxEid = eid;
    Flux::oldHeroPos[eid] = V3f(10, 10, 0);
    Flux::newHeroPos[eid] = V3f(30, 10, 0);
    Flux::manualMoveHero(hero, path, 1, 0.5);
    EXPECT_EQ(pos(eid), V3f(50, 50, 0));
    EXPECT_EQ(hero.move->lastDir, kCompassE);
    EXPECT_EQ(hero.ai->dir, kCompassNone);
    EXPECT_TRUE(Flux::fluxSetsLastCompassDir);
    EXPECT_EQ(Flux::oldHeroPos[eid], V3f(0, 0, 0));
    EXPECT_EQ(Flux::newHeroPos[eid], V3f(0, 0, 0));
    // Past the last point the hero stays, and still leaves the engine.
    Flux::newHeroPos[eid] = V3f(30, 10, 0);
    Flux::manualMoveHero(hero, path, 2, 0.5);
    EXPECT_EQ(pos(eid), V3f(50, 50, 0));
    EXPECT_EQ(Flux::newHeroPos[eid], V3f(0, 0, 0));
}

TEST_F(FluxTest, TheSecondHeroFollowsAtAnOffsetAndWalksTakeTheirDistance)
{
    Flux::fluxEid = 4;
    Flux::oldHeroPos[4] = V3f(10, 10, 0);
    Flux::newHeroPos[4] = V3f(20, 10, 0);
    Flux::setAltHeroPos(0, V3f(1, 1, 0));
    EXPECT_EQ(Flux::oldHeroPos.size(), 1u);
    Flux::setAltHeroPos(6, V3f(16, 0, 2));
    EXPECT_EQ(Flux::oldHeroPos[6], V3f(26, 10, 2));
    EXPECT_EQ(Flux::newHeroPos[6], V3f(36, 10, 2));

    const struct {
        V3f to;
        float seconds;
    } walks[] = {{V3f(12, 10, 0), 0.1f}, {V3f(70, 90, 50), 2.0f}, {V3f(410, 10, 0), 5.0f}};
    for (const auto& w : walks) {
        Flux::newHeroPos[4] = w.to;
        EXPECT_FLOAT_EQ(Flux::getHeroMovementDuration(), w.seconds);
    }
}

}  // namespace
