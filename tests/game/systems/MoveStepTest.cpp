/*
 * Runs walkers, walls and pushable blocks through the movement system one sixtieth of a second at
 * a time and compares where they end with worked numbers. A test places boxes, holds a button on a
 * walker, steps the clock by hand and reads the components back. Entities, the current area,
 * pending effects and the fake time are global, so they are reset around each test and again
 * between cases that share one. A second fixture adds the clock's own loop, for knock-backs,
 * footsteps and other calls that arrive some frames later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "game/AreaTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "support/HandClock.h"
#include "support/Owned.h"
#include "systems/CollisionSystem.h"
#include "systems/GearSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem_testing.h"

namespace {

constexpr double kStep = Tick::kStep;
constexpr uint64_t kStatic = CollisionComponent::kStatic;
constexpr uint64_t kNeutral = CollisionComponent::kNeutral;

using testsupport::fakeNow;

// A 21 x 20 area of empty tiles at level 1, the current one, and a
// hand-stepped clock; each step rebuilds the broadphase as the collision
// tick does.
class MoveStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        // A fixed starting time, set before the fake clock is handed out, makes the age of a
        // record the same in every run.
        fakeNow = 10;
        Kit::setTimeSource(&testsupport::fakeClock);
        Area::blockSize = V3f(16, 16, 16);
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
    }
    void TearDown() override
    {
        reset();
        Kit::setTimeSource(nullptr);
    }
    // Clears the entities and throws away effects still waiting. It builds nothing, so a loop that
    // calls it adds its area and sets the world's position again.
    static void reset()
    {
        gametest::clearEntities();
        Anims::takeEffects();
    }

    // Makes any box, not just a wall: walkers and switches start from it with another category. In
    // the cases below, a box is centred on its position in x but begins at it in y, so size 16 at
    // (100, 100) covers x 92 to 108 and y 100 to 116.
    static uint32_t wall(const V3f& pos, const V3f& size, uint64_t category = kStatic, uint64_t flags = 0)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(category, 0, size, 0, static_cast<uint32_t>(flags)));
        return eid;
    }
    // A walker stopped by static things, reaching its speed in one step.
    static uint32_t walker(const V3f& pos, const V3f& size, const gx::Vec2& speed, uint64_t flags = 0,
                           uint64_t mask = kStatic)
    {
        const uint32_t eid = wall(pos, size, kNeutral);
        // The two times of 0.001 s are far shorter than a step, so a walker is at full speed in
        // its first step and distances can be worked out as speed / 60.
        auto* move = new MoveComponent(mask, speed, 0.001, 0.001);
        move->flags = flags;
        Entity::addComponent(MoveComponent::cid, eid, move);
        auto* input = new InputComponent();
        input->active = true;
        input->flags = kCompassAll;
        Entity::addComponent(InputComponent::cid, eid, input);
        return eid;
    }
    static void hold(uint32_t eid, ButtonType b)
    {
        InputComponent& input = Entity::getWritable<InputComponent>(eid);
        // Cleared first, so that exactly one button is down and a new direction does not mix with
        // the one before.
        input.clear();
        input.setButtonDown(b, true);
    }
    static void letGo(uint32_t eid) { Entity::getWritable<InputComponent>(eid).clear(); }
    static void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Has to come before each tick: tests move and add boxes between steps, and an old
            // cache would still have them at their former place.
            CollisionSystem::clearCache();
            MoveSystem::tick(kStep);
            // The time moves on after the tick, so the first step of a test still runs at the time
            // it started with.
            fakeNow += kStep;
        }
    }
    // Gives back a reference, so tests also use it to put an entity somewhere by assignment.
    static V3f& pos(uint32_t eid) { return Entity::getWritable<PositionComponent>(eid).pos; }
    static MoveComponent& move(uint32_t eid) { return Entity::getWritable<MoveComponent>(eid); }
    static int count(const std::vector<Anims::Effect>& effects, const std::string& kind)
    {
        int n = 0;
        for (const auto& e : effects) {
            n += kind == e.kind ? 1 : 0;
        }
        return n;
    }

    Area* area = nullptr;
};

TEST_F(MoveStep, AWalkerLettingGoOnIceSlidesOnAlongItsFacing)
{
    area->friction = 0.2f;
    const uint32_t e = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(100, 100));
    // The fade time lies between the two durations according to the friction: 1.0 - 0.2 x (1.0 -
    // 0.2) = 0.84.
    move(e).decelDuration = V2f(0.2f, 1.0f);  // 0.84 s to fade at this friction
    hold(e, kButtonRight);
    steps(3);
    // The slide's expected size holds for a walker at full speed, so that is made sure of before
    // letting go.
    ASSERT_EQ(move(e).accel, 1.0f);
    ASSERT_EQ(move(e).lastDir, kCompassE);

    letGo(e);
    const float before = pos(e).x;
    steps(1);
    EXPECT_NEAR(move(e).slide.x, 129.44f, 1e-3);
    EXPECT_EQ(move(e).slide.y, 0.0f);
    EXPECT_NE(move(e).flags & MoveComponent::kSliding, 0u);
    // The first step already fades the slide by its share of the 0.84 s: 1 - 0.01667 / 0.84 =
    // 0.980. The walker therefore moves 129.44 x 0.980 / 60 = 2.11 units in it.
    const float decel = 1.0f - float(kStep / 0.84);
    EXPECT_NEAR(pos(e).x - before, 129.44f * decel * kStep, 1e-3);

    // The slide fades out over 0.84 s: 51 steps in all.
    steps(49);
    EXPECT_NE(move(e).slide.x, 0.0f);
    // 0.84 s is 50.4 steps, so the slide is still there after 50 and gone after the 51st.
    steps(1);
    EXPECT_EQ(move(e).slide.x, 0.0f);
    EXPECT_EQ(move(e).flags & MoveComponent::kSliding, 0u);

    // Full grip: letting go stops at once.
    area->friction = 1.0f;
    hold(e, kButtonRight);
    steps(2);
    letGo(e);
    const float stopped = pos(e).x;
    steps(2);
    EXPECT_EQ(pos(e).x, stopped);
}

TEST_F(MoveStep, FastMovesAreCutIntoUpToFourSubSteps)
{
    // A post whose left edge stands at x 133; the walker starts at x 100.
    struct Case {
        float width;
        float speed;  // units per second east; a step is a sixtieth
        float endX;
    };
    // A walker 16 wide reaches 8 to each side, so its centre has to stay short of 125. At speed
    // 2400 it gets to 110 and 120, and 130 is blocked. At 3000 the second sub-step would end at
    // exactly 125, and touching the post already counts as blocked, so it stays at 112.5.
    const Case cases[] = {
        {16, 2400, 120},  // 40 units in four sub-steps of 10: two fit
        {16, 180, 103},   // 3 units in one
        {16, 3000, 112.5f},  // 50 units: at most four sub-steps, of 12.5
        {0, 2400, 130},   // a box without width: four sub-steps, not a broken count
        {64, 2400, 100},  // two sub-steps of 20: the first is blocked
    };
    for (const Case& c : cases) {
        reset();
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
        // Centred at x 138 and 10 wide, which puts its left edge at 133.
        wall(V3f(138, 100, 0), V3f(10, 16, 16));
        const uint32_t e = walker(V3f(100, 100, 0), V3f(c.width, 16, 16), gx::Vec2(c.speed, 0));
        hold(e, kButtonRight);
        steps(1);
        EXPECT_NEAR(pos(e).x, c.endX, 1e-3) << "width " << c.width << ", speed " << c.speed;
    }

    // Moving north with no width at all still takes its sub-steps in y.
    reset();
    area = &gametest::addArea(V3i(0, 0, 1));
    worldstate::world.pos = area->pos;
    wall(V3f(100, 140, 0), V3f(10, 10, 16));
    // Speed north is scaled by 0.707, so 3394.1 x 0.707 / 60 is just under 40 units, in four
    // sub-steps of 10. The walker's top edge is 16 above its position: at y 120 it reaches 136 and
    // fits, while at 130 it would cut into the post that begins at 140. The wider tolerance takes
    // up the rounding in the speed.
    const uint32_t e = walker(V3f(100, 100, 0), V3f(0, 16, 16), gx::Vec2(0, 3394.1f));  // 40 units of y
    hold(e, kButtonUp);
    steps(1);
    EXPECT_NEAR(pos(e).y, 120, 1e-2);
}

// The walker's top edge is half a unit below the wall and a step is 1.18 units, so the first step
// is blocked. A pathfinding walker turns that step into a move sideways; any other stays put, and
// both note that they were stuck.
TEST_F(MoveStep, BlockedWalkersSlideAlongWallsOnlyWhenTheyPathfind)
{
    for (bool pathfind : {true, false}) {
        reset();
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
        wall(V3f(100, 116.5f, 0), V3f(40, 10, 16));
        const uint32_t e = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(0, 100),
                                  pathfind ? uint64_t(MoveComponent::kPathfind) : 0);
        hold(e, kButtonUp);
        steps(1);
        // The distance north that the wall denies the walker: 0.707 x 100 / 60 = 1.18 units.
        const float blockedY = 0.707f * 100 * float(kStep);
        EXPECT_EQ(pos(e).y, 100.0f);
        if (pathfind) {
            // Sideways by the side factor 1.4144272 x 0.707: one blocked y step.
            EXPECT_NEAR(pos(e).x - 100, blockedY, 1e-4);
            // The time spent sliding is counted up from the first blocked step; a walker without
            // the flag keeps it at 0.
            EXPECT_NEAR(move(e).pathfindTime, kStep, 1e-9);
        } else {
            EXPECT_EQ(pos(e).x, 100.0f);
            EXPECT_EQ(move(e).pathfindTime, 0.0);
        }
        // The count is asserted because the next line reads the first record.
        ASSERT_EQ(move(e).stucks.size(), 1u);
        EXPECT_EQ(move(e).stucks[0].dir, kCompassN);
    }
}

TEST_F(MoveStep, AWalkerInsideABoxWalksOutOfItButIntoNothingElseNorDeeper)
{
    // A chest turned solid round the walker (x 90..110, y 100..112) at the
    // foot of a wall (y 112..124); the walker's box is 14 x 8.
    struct Case {
        const char* what;
        V3f start;
        ButtonType button;
        bool (*ends)(const V3f& at);
    };
    // A step north or south is 0.707 units, so 30 steps would cover 21 if nothing stood in the
    // way. From y 102 the walker has 2 units to the wall and takes two steps of them. Southward it
    // must be wholly clear of the chest, its top edge below 100. The last three cases start
    // touching or half inside and may not gain any ground north, but may still move along the
    // wall.
    const Case cases[] = {
        {"inside the chest, walking north: stops short of the wall", V3f(100, 102, 0), kButtonUp,
         [](const V3f& at) { return at.y > 102 && at.y + 8 <= 112; }},
        {"inside the chest, walking south: out of it", V3f(100, 102, 0), kButtonDown,
         [](const V3f& at) { return at.y + 8 < 100; }},
        {"half into the chest from below, walking north: no deeper", V3f(100, 96, 0), kButtonUp,
         [](const V3f& at) { return at.y == 96; }},
        {"touching the wall beside the chest, walking north: stays out", V3f(120, 104, 0), kButtonUp,
         [](const V3f& at) { return at.y == 104; }},
        {"touching the wall, walking east: along it", V3f(120, 104, 0), kButtonRight,
         [](const V3f& at) { return at.x > 125 && at.y == 104; }},
    };
    for (const Case& c : cases) {
        reset();
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
        wall(V3f(100, 100, 0), V3f(20, 12, 16));
        wall(V3f(100, 112, 0), V3f(60, 12, 16));
        const uint32_t e = walker(c.start, V3f(14, 8, 16), gx::Vec2(60, 60));
        hold(e, c.button);
        steps(30);
        EXPECT_TRUE(c.ends(pos(e))) << c.what << ": ends at " << pos(e).x << ", " << pos(e).y;
    }
}

TEST_F(MoveStep, StuckRecordsAreCappedAndForgottenAfterASecondAndAHalf)
{
    wall(V3f(100, 116.5f, 0), V3f(40, 10, 16));
    const uint32_t e = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(0, 100));
    hold(e, kButtonUp);
    // Blocked in each of the 60 steps, the walker would gather 60 records; the list stops at 44.
    steps(60);
    EXPECT_EQ(move(e).stucks.size(), 44u);
    letGo(e);
    // At step 88 the oldest record, from step 1, is 87 steps or 1.45 s old, just short of the
    // limit.
    steps(28);
    EXPECT_EQ(move(e).stucks.size(), 44u);  // none is 1.5 s old yet
    // The list is empty at step 148 only because a full list takes no new records. The newest kept
    // is from step 44, 104 steps or 1.73 s old, whereas one from step 60 would be 1.47 s old and
    // still there.
    steps(60);
    EXPECT_TRUE(move(e).stucks.empty());
}

TEST_F(MoveStep, PushingNeedsTheMoverInLineWithTheBlock)
{
    // In line: the push stops the mover without a stuck record.
    const uint32_t block = wall(V3f(117, 100, 0), V3f(16, 16, 16), kStatic, CollisionComponent::kActivatePush);
    const uint32_t e = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(120, 0), MoveComponent::kCanPush);
    // Given a value beforehand, so that the push can be seen to set it back to 0.
    move(e).pathfindTime = 0.2;
    hold(e, kButtonRight);
    steps(1);
    EXPECT_EQ(pos(e), V3f(100, 100, 0));
    EXPECT_TRUE(move(e).stucks.empty());
    EXPECT_EQ(move(e).pathfindTime, 0.0);

    // Off the block's centre line by more than half its depth: the mover
    // edges towards that line instead.
    pos(block).y = 88;
    // The block now covers y 88 to 104 and its centre is at 96, while the mover's is at 108. The
    // 12 units between them are more than half the block's depth, 8, yet the boxes still overlap
    // in y, so the block is in the way but cannot be pushed.
    steps(1);
    EXPECT_EQ(pos(e).x, 100.0f);
    EXPECT_LT(pos(e).y, 100.0f);
    EXPECT_NEAR(move(e).pathfindTime, kStep, 1e-9);
}

// A walker whose mask stops it at switches (the hero's) steps onto a floor
// button, a switch no taller than its stride, to press it; a switch that
// stands taller, anything else low, and whatever stands on a plate still
// stop it. The area's routes for the walker open and close the same tiles.
TEST_F(MoveStep, AWalkerStepsOntoAFloorPlateButNotPastAStandingSwitchAndIsRoutedAlike)
{
    constexpr uint64_t kSwitch = CollisionComponent::kSwitch;
    struct Case {
        const char* what;
        float height;
        uint64_t category;
        bool wallOnIt;
        bool passes;
    };
    // The stride is a quarter of a 16-unit block: a height of 4 passes and 5 does not. Height
    // alone is not enough, as the low wall shows: the box also has to be a switch.
    const Case cases[] = {
        {"a floor button a quarter block high", 4, kSwitch, false, true},
        {"a switch a little taller than a stride", 5, kSwitch, false, false},
        {"a standing switch", 16, kSwitch, false, false},
        {"a low wall", 4, kStatic, false, false},
        {"a wall standing on a floor button", 4, kSwitch, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
        wall(V3f(130, 100, 0), V3f(16, 16, c.height), c.category);
        if (c.wallOnIt) {
            // Stands on the button from height 4 up to 16. The button by itself would let the
            // walker pass, so it is the wall above it that has to stop it.
            wall(V3f(130, 100, 4), V3f(16, 16, 12));
        }
        const uint32_t e = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(600, 0), 0, kStatic | kSwitch);
        // No step has run since the boxes were made, so the cache is cleared by hand before the
        // routes are asked for.
        CollisionSystem::clearCache();
        // The area answers for the walker named here, with that walker's own mask and size; it is
        // set back to 0 before the walk.
        area->pathfindEid = e;
        // The switch at (130, 100) lies in column 8, row 6: 130 / 16 = 8.1 and 100 / 16 = 6.25.
        // The answer has to match what the walk below does.
        EXPECT_EQ(area->pathfindCanEnter(8, 6), c.passes) << "the tile it lies on";
        EXPECT_TRUE(area->pathfindCanEnter(4, 6)) << "the walker's own tile";
        area->pathfindEid = 0;
        hold(e, kButtonRight);
        steps(6);
        // Ten units a step for six steps lead to x 160 if nothing stops the walker.
        if (c.passes) {
            EXPECT_GT(pos(e).x, 150.0f) << "stopped at " << pos(e).x;
        } else {
            // The switch begins at x 122 and the walker reaches 8 to its right, so a blocked one
            // cannot get past 114.
            EXPECT_LT(pos(e).x, 115.0f) << "walked on to " << pos(e).x;
        }
    }
}

TEST_F(MoveStep, TheHeroPutsADrawnSwordAwayBeforeItPushes)
{
    wall(V3f(117, 100, 0), V3f(16, 16, 16), kStatic, CollisionComponent::kActivatePush);
    const uint32_t e = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(120, 0), MoveComponent::kCanPush);
    auto* gear = new GearComponent();
    gear->active = true;
    gear->counts[9] = 1;
    gear->equipped[2] = 9;  // the sword, on slot 2, drawn
    gear->ready[2] = true;
    Entity::addComponent(GearComponent::cid, e, gear);
    auto stage = testsupport::retained(gx::Node::create());
    auto* render = new RenderComponent();
    render->sprite = new Sprite();
    stage->addChild(render->sprite);
    render->setAnimation("run", -1);
    Entity::addComponent(RenderComponent::cid, e, render);

    // Another pusher leaves the hero's sword out.
    const uint32_t other = walker(V3f(100, 200, 0), V3f(16, 16, 16), gx::Vec2(120, 0), MoveComponent::kCanPush);
    wall(V3f(117, 200, 0), V3f(16, 16, 16), kStatic, CollisionComponent::kActivatePush);
    hold(other, kButtonRight);
    System::Ent hero(e);
    GameScene::addHero(hero);
    // In this step just the other walker pushes, while the hero stands with no button held; its
    // sword has to stay out.
    steps(1);
    EXPECT_TRUE(gear->ready[2]);

    // The first push is spent on putting the sword away: the hero does not move, and the push
    // itself has to wait.
    hold(e, kButtonRight);
    steps(1);
    EXPECT_EQ(pos(e), V3f(100, 100, 0));
    EXPECT_FALSE(gear->ready[2]);
    EXPECT_EQ(render->animName, "sheath");
    EXPECT_EQ(render->nextAnimName, "idle");
    EXPECT_EQ(render->nextAnimLoops, -1);
    // While the sheathing plays it must not be overridden and input is locked, so a held button
    // cannot cut it short with a run.
    EXPECT_EQ(render->flags & RenderComponent::kAnimOverridable, 0u);
    EXPECT_NE(render->flags & RenderComponent::kAnimInputLocked, 0u);

    // Put away, the next push is a push; without a sprite nothing is put away.
    render->setAnimation("run", -1);
    // With the sword already away there is nothing to do: the call answers false and leaves the
    // running animation alone.
    EXPECT_FALSE(GearSystem::sheathSword());
    EXPECT_EQ(render->animName, "run");
    gear->ready[2] = true;
    // The component still points to the sprite, but out of the tree it does not count as shown.
    stage->removeAllChildren();
    EXPECT_FALSE(GearSystem::sheathSword());
    EXPECT_TRUE(gear->ready[2]);
}

TEST_F(MoveStep, SoundsAreHeardFromWhereTheLocalPlayerStands)
{
    const uint32_t me = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(120, 0));
    // Placed at another height and walking the other way, so a listener that followed the wrong
    // walker would differ in both x and y.
    const uint32_t other = walker(V3f(300, 140, 0), V3f(16, 16, 16), gx::Vec2(120, 0));
    Game::setMyPlayerEid(me, 0);
    hold(me, kButtonRight);
    hold(other, kButtonLeft);
    steps(2);
    ASSERT_GT(pos(me).x, 100.0f);
    EXPECT_EQ(musicsystem::listenerPos.x, pos(me).x);
    EXPECT_EQ(musicsystem::listenerPos.y, pos(me).y);
    Game::setMyPlayerEid(0, 0);
}

// The mover's mask is 0, so nothing stops it. In one step it goes up 600 x 0.707 / 60 = 7.07 units
// and its top edge, at 123.07, overlaps the creature standing at 120.
TEST_F(MoveStep, ShovedCreaturesLandPastTheMoverOrAreCrushed)
{
    for (bool boxedIn : {false, true}) {
        reset();
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
        const uint32_t mover = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(0, 600),
                                      MoveComponent::kPushOthers, 0);
        const uint32_t creature = walker(V3f(100, 120, 0), V3f(16, 8, 16), gx::Vec2(10, 10));
        auto* health = new HealthComponent(8, 8, 0.5, 0, 0);
        health->shieldHp = 4;
        Entity::addComponent(HealthComponent::cid, creature, health);
        if (boxedIn) {
            wall(V3f(100, 130, 0), V3f(16, 10, 16));
        }
        hold(mover, kButtonUp);
        steps(1);
        // The creature is set one unit beyond the mover's top edge, at 124.07, whether or not
        // there is room. Being 8 deep it reaches 132.07, so a wall that begins at 130 leaves it no
        // space and it loses its shield and health together.
        EXPECT_NEAR(pos(creature).y, pos(mover).y + 16 + 1, 1e-4);
        EXPECT_EQ(health->shieldHp, boxedIn ? 0 : 4);
        EXPECT_EQ(health->hp, boxedIn ? 0 : 8);
    }
}

TEST_F(MoveStep, FallersLandOnTheGroundOnce)
{
    const uint32_t e = walker(V3f(100, 100, 10), V3f(16, 16, 16), gx::Vec2(100, 100));
    int landings = 0;
    for (int i = 0; i < 40; ++i) {
        steps(1);
        // The effects are taken after every step, so each is counted once. The steps left after
        // the landing show that resting on the ground does not count as landing again.
        landings += count(Anims::takeEffects(), "ripple");
    }
    EXPECT_EQ(pos(e).z, 0.0f);
    EXPECT_EQ(move(e).zStep, 0.0f);
    EXPECT_EQ(landings, 1);

    // Fliers keep their height.
    const uint32_t flier = walker(V3f(200, 100, 10), V3f(16, 16, 16), gx::Vec2(100, 100), MoveComponent::kNoGravity);
    steps(10);
    EXPECT_EQ(pos(flier).z, 10.0f);
}

TEST_F(MoveStep, StairsSlowAndDeflectWalkers)
{
    struct Case {
        TileType tile;
        ButtonType button;
        float dx, dy;  // of one step, relative to the plain move
    };
    // A step on flat ground is 2 units east or west, and 0.707 times that, 1.41, north or south.
    const float plain = 120 * float(kStep);
    const float plainY = 0.707f * plain;
    // Tile 0 gives the plain step to compare with. Tile 45 halves the way up and leaves three
    // quarters of the way down. Tiles 46 and 47 halve the sideways step to 1 unit and add one unit
    // of y: walking east goes down on 46 and up on 47, and walking west on 46 goes up.
    const Case cases[] = {
        {0, kButtonUp, 0, plainY},
        {45, kButtonUp, 0, plainY * 0.5f},
        {45, kButtonDown, 0, -plainY * 0.75f},
        {46, kButtonRight, plain * 0.5f, -1},
        {46, kButtonLeft, -plain * 0.5f, 1},
        {47, kButtonRight, plain * 0.5f, 1},
    };
    for (const Case& c : cases) {
        Blocks::set(area->pos, 5, 5, c.tile);
        const uint32_t e = walker(V3f(88, 80, 0), V3f(8, 8, 16), gx::Vec2(120, 120), MoveComponent::kTerrainSpeed);
        hold(e, c.button);
        steps(1);
        EXPECT_NEAR(pos(e).x - 88, c.dx, 1e-4) << "tile " << c.tile << " button " << c.button;
        EXPECT_NEAR(pos(e).y - 80, c.dy, 1e-4) << "tile " << c.tile << " button " << c.button;
        // Removed at once, because the next case puts its walker on the same spot.
        Entity::destroyNow(e);
    }
}

// A band of side stairs is laid on the open rows of an area's west or east
// edge, where the way goes on to the neighbour: its tiles, built from the
// game's own templates, must let a walker climb across them to the edge,
// never stand in the way like a wall.
TEST_F(MoveStep, ASideStairBandOnAnEdgeIsClimbedNotAWall)
{
    // The stairs come from the game's own templates, so these are loaded afresh here and cleared
    // again at the end; other tests would otherwise find them.
    worldstate::entityData.clear();
    ASSERT_TRUE(worldstate::entityData.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Entities.txt"));
    const int w = area->width;
    struct Case {
        TileType tile;
        int firstColumn;
        ButtonType button;
    };
    // The band is two columns wide and ends at the area's edge: the last two columns for stairs
    // climbed eastward, the first two for the other side.
    const Case cases[] = {{kTileStairsRight, w - 2, kButtonRight}, {kTileStairsLeft, 0, kButtonLeft}};
    for (const Case& c : cases) {
        for (int y = 8; y <= 12; ++y) {
            for (int x = c.firstColumn; x < c.firstColumn + 2; ++x) {
                Blocks::set(area->pos, x, y, c.tile);
                ASSERT_TRUE(area->createTile(c.tile, x, y));
            }
        }
        // Five rows of two columns. The count also shows that the case before left no stairs
        // behind.
        ASSERT_EQ(area->entities.size(), 10u) << "tile " << c.tile << ": one stair entity a tile";
        // From the middle row, two tiles in from the band.
        const float startX = c.button == kButtonRight ? 16.0f * float(w - 4) + 8 : 16.0f * 3 + 8;
        // A y of 160 is row 10, the middle of the band's rows 8 to 12, so a drift up or down the
        // stairs still has stairs on both sides.
        const uint32_t e = walker(V3f(startX, 160, 0), V3f(8, 8, 16), gx::Vec2(120, 120), MoveComponent::kTerrainSpeed);
        hold(e, c.button);
        steps(90);
        const float reached = c.button == kButtonRight ? pos(e).x - startX : startX - pos(e).x;
        // The band begins 24 units from the walker's start. A band that blocked like a wall would
        // stop it there, while 40 units bring its centre to the band's second column.
        EXPECT_GT(reached, 40.0f) << "tile " << c.tile << ": the walker stopped at x " << pos(e).x;
        Entity::destroyNow(e);
        for (const uint32_t stair : area->entities) {
            Entity::destroyNow(stair);
        }
        // Emptied after the loop, as the list is read while its entities are destroyed.
        area->entities.clear();
        for (int y = 8; y <= 12; ++y) {
            for (int x = c.firstColumn; x < c.firstColumn + 2; ++x) {
                Blocks::set(area->pos, x, y, kTileEmpty);
            }
        }
    }
    worldstate::entityData.clear();
}

TEST_F(MoveStep, CarriedChainsFollowAndALoopEnds)
{
    const uint32_t a = Entity::create();
    const uint32_t b = Entity::create();
    const uint32_t c = Entity::create();
    for (uint32_t eid : {a, b, c}) {
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(0, 0, 0)));
    }
    // The links make two loops: a to b and back, and a to b to c and back. Each link holds the
    // carried entity and its offset from the carrier.
    Entity::getWritable<PositionComponent>(a).chain.emplace_back(b, V3f(5, 0, 0));
    Entity::getWritable<PositionComponent>(b).chain.emplace_back(a, V3f(-5, 0, 0));  // back to a
    Entity::getWritable<PositionComponent>(b).chain.emplace_back(c, V3f(0, 7, 0));
    Entity::getWritable<PositionComponent>(c).chain.emplace_back(a, V3f(1, 1, 1));   // a loop of three
    pos(a) = V3f(50, 60, 0);
    System::Ent owner(a);
    // Only a was moved by hand, and the others follow by their offsets: b goes to 50 + 5 and c to
    // 60 + 7. The link from c would put a at (56, 68, 1), so an unchanged a shows that the walk
    // ends when it comes back to something already moved.
    MoveSystem::moveChain(owner);
    EXPECT_EQ(pos(a), V3f(50, 60, 0));
    EXPECT_EQ(pos(b), V3f(55, 60, 0));
    EXPECT_EQ(pos(c), V3f(55, 67, 0));
}

TEST_F(MoveStep, AStepInABusyAreaAllocatesNothingOnceItsListsHaveGrown)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted only in the sanitized build";
    }
    // The factors spread the boxes over the area in a fixed pattern, so every run meets the same
    // crowd.
    for (int i = 0; i < 100; ++i) {
        wall(V3f(float(20 + (i * 37) % 300), float((i * 53) % 300), 0), V3f(14, 10, 16));
    }
    std::vector<uint32_t> walkers;
    for (int i = 0; i < 30; ++i) {
        walkers.push_back(walker(V3f(float(30 + (i * 71) % 280), float((i * 29) % 280), 0), V3f(12, 8, 16),
                                 gx::Vec2(90, 90), MoveComponent::kPathfind));
        hold(walkers.back(), static_cast<ButtonType>(i % 4));
    }
    // Two seconds, longer than the second and a half a stuck record lives, so records are both
    // added and dropped before the counting starts.
    steps(120);  // stuck records and scratch lists reach their size
    // Counting starts where this object is made, so it has to stand after the warm-up.
    testsupport::AllocationCount count;
    steps(30);
    EXPECT_EQ(count.allocations(), 0u);
}

}  // namespace

namespace {

// The clock's own loop, stepped by hand, runs the calls the movement
// services leave for later.
class DelayedMoves : public MoveStep {
protected:
    void SetUp() override
    {
        // Runs first, because it sets the fake time and the time source that the loop below is
        // stepped with.
        MoveStep::SetUp();
        tickDrive().isActiveWindow = [] { return true; };
        // Calls still waiting from another test would otherwise arrive in this one's frames.
        Tick::clear();
        Tick::clearFuncs();
        _loop = new TickScheduler();
        frame();
    }
    void TearDown() override
    {
        _loop->release();
        // Calls not yet due are dropped before the entities go, and the global drive is given back
        // to the game's own after that.
        Tick::clearFuncs();
        tickDrive() = TickDrive::game();
        MoveStep::TearDown();
    }
    void frame()
    {
        // The time moves before the loop runs, so a call that falls due in this step is carried
        // out in it. The 0 passed to update carries no time: the loop goes by the fake clock.
        fakeNow += kStep;
        _loop->update(0);
    }

    TickScheduler* _loop = nullptr;
};

TEST_F(DelayedMoves, AKnockBackSlidesATenthOfASecondLaterAndTheLatestOneWins)
{
    const uint32_t e = walker(V3f(100, 100, 0), V3f(8, 8, 8), gx::Vec2(60, 60));
    System::Ent target(e);
    // A blow from the west with strength 400, which would push the walker east. Two frames pass,
    // well short of the tenth of a second it takes to land.
    MoveSystem::knockBack(target, 0, V3f(90, 100, 0), 400, 0);
    frame();
    frame();
    // A second hit before the first lands replaces it.
    MoveSystem::knockBack(target, 0, V3f(100, 90, 0), 200, 0);
    int frames = 0;
    // The limit of 30 frames keeps a slide that does not come from hanging the test; it then fails
    // on the time below.
    while (move(e).slide == V2f(0, 0) && frames < 30) {
        frame();
        ++frames;
    }
    // Counted from the second blow, the tenth of a second is 6 frames, with 2 either way. The
    // slide has to be the second blow's, straight north at 200, without a trace of the first.
    EXPECT_NEAR(frames * kStep, 0.1, 2 * kStep);
    EXPECT_EQ(move(e).slide, V2f(0, 200));
    EXPECT_EQ(move(e).zVelocity, 25.0f);
    // Nothing else arrives.
    move(e).slide = V2f(0, 0);
    // Twenty frames are a third of a second, more than three times the delay, so a first blow that
    // had merely been put off would show.
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(move(e).slide, V2f(0, 0));

    // A target gone before its slide: its id, now another entity's, is left
    // alone.
    MoveSystem::knockBack(target, 0, V3f(90, 100, 0), 400, 0);
    Entity::destroyNow(e);
    const uint32_t other = walker(V3f(100, 100, 0), V3f(8, 8, 8), gx::Vec2(60, 60));
    // The test proves something only if the new walker was given the old one's id, so this is
    // asserted and not taken for granted.
    ASSERT_EQ(other, e);
    for (int i = 0; i < 20; ++i) {
        frame();
    }
    EXPECT_EQ(move(other).slide, V2f(0, 0));
}

TEST_F(DelayedMoves, TheFirstFootstepSoundsHalfAPeriodAfterTheStep)
{
    const uint32_t e = walker(V3f(100, 100, 0), V3f(8, 8, 8), gx::Vec2(60, 60));
    move(e).footstepDuration = 0.3f;
    move(e).footstepSound = 7;  // the sound call writes its answer here
    // The movement tick is not run here, so the direction and the distance walked are supplied by
    // hand.
    move(e).dir = kCompassE;
    System::Ent walking(e);
    int soundFrame = -1;
    for (int i = 1; i <= 60 && soundFrame < 0; ++i) {
        pos(e).x += 1;
        MoveSystem::playFootsteps(walking, kStep);
        // Brought up to date after the call, so that each call finds the walker one unit further
        // on than last time. Done before it, the walker would seem to stand still.
        Entity::getWritable<PositionComponent>(e).lastPos = pos(e);
        frame();
        if (move(e).footstepSound != 7) {
            soundFrame = i;
        }
    }
    // 0.3 s of walking and half a period: 0.45 s.
    EXPECT_NEAR(soundFrame * kStep, 0.45, 2 * kStep);
}

TEST_F(DelayedMoves, StepsOnAMooringDipTheNearPostsEveryEighthTick)
{
    Area::blockSize = V3f(16, 16, 16);
    const gx::Vec2 tile = Area::getTilePos(5, 5);
    const V3f on(tile.x, tile.y + 4, 0);
    Blocks::set(area->pos, 5, 5, kTileMooring);
    const float pixel = static_cast<float>(Kit::pixel());
    auto stage = testsupport::retained(gx::Node::create());
    // A post whose top (tag 1) dips, a post without one, and a far post.
    const auto post = [&](const V3f& at, bool withTop) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(NameComponent::cid, eid, new NameComponent("Gate2"));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        // The posts have no position component; where they stand is told by the sprite alone, in
        // pixels, so the place is scaled.
        render->sprite->setPosition(gx::Vec2(at.x * pixel, at.y * pixel));
        stage->addChild(render->sprite);
        if (withTop) {
            render->sprite->addChild(gx::Node::create(), 0, 1);
        }
        Entity::addComponent(RenderComponent::cid, eid, render);
        return render->sprite;
    };
    // The offsets mark the reach: 11 units still count and 12 do not. The first post is 11 away in
    // both x and y, about 15.6 in a straight line, so the reach is measured along each axis and
    // not as a circle.
    Sprite* topped = post(on + V3f(11, -11, 0), true);
    Sprite* plain = post(on + V3f(-11, 0, 0), false);
    Sprite* far = post(on + V3f(12, 0, 0), false);
    gx::Node* top = topped->getChildByTag(1);

    const uint32_t e = walker(on, V3f(8, 8, 8), gx::Vec2(60, 60));
    move(e).dir = kCompassE;
    System::Ent treader(e);
    // Says where the walker came from and treads once. Since no frame runs in between, several
    // calls can be made on the same tick.
    const auto tread = [&](const V3f& from) {
        Entity::getWritable<PositionComponent>(e).lastPos = from;
        MoveSystem::tread(*area, treader);
    };
    // Moves off a multiple of 8 first, so that the refusal on other ticks is tested whatever the
    // tick stood at.
    while (Tick::getTick() % 8 == 0) {
        frame();
    }
    tread(on - V3f(1, 0, 0));
    EXPECT_EQ(top->getNumberOfRunningActions() + plain->getNumberOfRunningActions(), 0) << "not an eighth tick";
    while (Tick::getTick() % 8 != 0) {
        frame();
    }
    tread(on);
    EXPECT_EQ(top->getNumberOfRunningActions() + plain->getNumberOfRunningActions(), 0) << "standing still";
    tread(on - V3f(1, 0, 0));
    // Where there is a top, the top dips and the post's sprite stays still; a post without one
    // dips as a whole.
    EXPECT_EQ(top->getNumberOfRunningActions(), 1);
    EXPECT_EQ(topped->getNumberOfRunningActions(), 0);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 1);
    EXPECT_EQ(far->getNumberOfRunningActions(), 0);
    // A post still dipping is not dipped again.
    tread(on - V3f(1, 0, 0));
    EXPECT_EQ(top->getNumberOfRunningActions(), 1);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 1);
    // Off the mooring nothing dips.
    top->stopAllActions();
    // The running dips are stopped first, so that any action counted after the tread would be a
    // new one.
    plain->stopAllActions();
    Blocks::set(area->pos, 5, 5, kTileWater);
    tread(on - V3f(1, 0, 0));
    EXPECT_EQ(top->getNumberOfRunningActions() + plain->getNumberOfRunningActions(), 0);
}

}  // namespace

namespace {

TEST_F(MoveStep, IdleTimeCountsStandingStillButNotPosesOrHolds)
{
    const uint32_t e = walker(V3f(100, 100, 0), V3f(8, 8, 8), gx::Vec2(60, 60));
    // Thirty steps without a button are half a second of idling.
    steps(30);
    EXPECT_NEAR(move(e).idleTime, 30 * kStep, 1e-6);
    hold(e, kButtonRight);
    steps(2);  // the first step still starts from where it stood
    EXPECT_EQ(move(e).idleTime, 0.0);

    letGo(e);
    // The pose bit is set with no button held, so the walker stands still just as before and the
    // pose alone keeps the time at 0.
    Entity::getWritable<InputComponent>(e).flags |= 0x100;  // sitting
    steps(5);
    EXPECT_EQ(move(e).idleTime, 0.0);

    Entity::getWritable<InputComponent>(e).flags &= ~0x100u;
    // A negative time is a hold: five steps of standing do not count it up, and walking, which
    // sets an ordinary idle time to 0, leaves it alone too.
    move(e).idleTime = -2;
    steps(5);
    EXPECT_EQ(move(e).idleTime, -2.0);
    hold(e, kButtonRight);
    steps(2);
    EXPECT_EQ(move(e).idleTime, -2.0);
}


// The test writes marks of its own into the log between the steps and then checks that each report
// stands at the right place among them, with the position the walker had at that moment.
TEST_F(MoveStep, TheLocalHeroesPlaceIsLoggedOnceEachWalkStops)
{
    const std::string log = gametest::capturedLog([] {
        const uint32_t me = walker(V3f(100, 100, 0), V3f(16, 16, 16), gx::Vec2(120, 0));
        // Walks and stops as well, but is not the local player's, so a report of its stop would
        // make the count wrong.
        const uint32_t other = walker(V3f(100, 200, 0), V3f(16, 16, 16), gx::Vec2(120, 0));
        wall(V3f(200, 100, 0), V3f(16, 16, 16));
        Game::setMyPlayerEid(me, 0);
        steps(5);  // standing: nothing to tell
        hold(me, kButtonRight);
        hold(other, kButtonRight);
        steps(5);  // walking: nothing yet
        // Written with one decimal, so the text can be cut out later and searched for as it
        // stands.
        Kit::log("let go at %.1f", static_cast<double>(pos(me).x));
        letGo(me);
        steps(5);
        // Against the wall the walk stops once, however long it pushes.
        hold(me, kButtonRight);
        // The wall begins at x 192 and the walker reaches 8 to its right, so it stops by 184. At 2
        // units a step that takes about 40 of the 60 steps; the others push against the wall and
        // must report nothing more.
        steps(60);
        Kit::log("at the wall at %.1f", static_cast<double>(pos(me).x));
        letGo(me);
        letGo(other);
        steps(5);
        Game::setMyPlayerEid(0, 0);
    });
    const auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    // Two stops of the local hero, none of the other walker's.
    EXPECT_EQ(count("Hero at "), 2u) << log;
    const size_t letGo = log.find("let go at ");
    const size_t wall = log.find("at the wall at ");
    ASSERT_NE(letGo, std::string::npos) << log;
    ASSERT_NE(wall, std::string::npos) << log;
    // The 10 and the 15 below are the lengths of the two marks, so what is left up to the line's
    // end is the x written after each.
    const std::string x1 = log.substr(letGo + 10, log.find('\n', letGo) - letGo - 10);
    const std::string x2 = log.substr(wall + 15, log.find('\n', wall) - wall - 15);
    const size_t first = log.find("Hero at " + x1 + " 100.0 0.0 in 0 0 1 after a walk");
    const size_t second = log.find("Hero at " + x2 + " 100.0 0.0 in 0 0 1 after a walk");
    // The first report has to come after the button was let go and before the mark at the wall.
    EXPECT_TRUE(letGo < first && first < wall) << log;
    // The second has to stand before its mark, which was written with the button still held:
    // running into the wall ends the walk, not the release.
    EXPECT_TRUE(second != std::string::npos && second < wall) << log;
}

}  // namespace
