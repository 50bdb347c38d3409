// The behaviour actions on a creature's own state and looks and on the world
// around it, each node built from tree text and run on a creature made of
// the components it reads: timers and modes, collision words, the shield,
// animation, facing, the sprite, camera shakes, the lens, rumble, exit
// locks and the named set pieces.
#include <gtest/gtest.h>

#include "game/FakePads.h"

#include <cmath>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/Input.h"
#include "base/Kit_random.h"
#include "fx/Lens.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "actions/GXAction.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "game/AreaTestSupport.h"
#include "renderer/GXVec2.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "systems/AISystem_testing.h"
#include "systems/ExitSystem.h"
#include "systems/InputSystem.h"

namespace {

using AIBehave::Node;

// A creature's profile: animations "wave" (4 frames of 0.2 s), its skinned
// form (2 frames of 0.25 s), "idle", "idleN" and "waveN" for facing north.
const char kProfile[] =
    "profile  Stater\n"
    "\tanimations\n"
    "\t\twave\n"
    "\t\t\tformat  StateWave#.png\n"
    "\t\t\tdelay  0.2\n"
    "\t\twave-red\n"
    "\t\t\tformat  StateWave#.png\n"
    "\t\t\tdelay  0.25\n"
    "\t\t\tframes  0,1\n"
    "\t\twaveN\n"
    "\t\t\tformat  StateWave#.png\n"
    "\t\tidle\n"
    "\t\t\tformat  StateWave#.png\n"
    "\t\tidleN\n"
    "\t\t\tformat  StateWave#.png\n";

// Turns one line of behaviour text into a node. The tree is gone when this returns, so the node
// must not depend on it afterwards.
Node parse(const std::string& line)
{
    ValTree tree;
    tree.parseData(line + "\n");
    Node node;
    node.parse(tree.getFirstChild());
    return node;
}

// Gives each test a fresh world with one area and one creature, eid, that has the components the
// nodes work on. Entities, effects, lenses, rumbles and the exit lock are kept outside the fixture
// and outlive a test, which is why reset runs both before and after each one. A test sets up
// components through the accessors, lets a line act through run and then reads the same components
// again.
class BehaviorState : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        gametest::setBlockSize(V3f(16, 16, 16));
        area = &gametest::addArea(V3i(0, 0, 1));
        // Makes the new area the current one, so that a node acting on the area, such as lock,
        // changes the one that the tests look at.
        worldstate::world.pos = area->pos;
        // Supplies StateWave0.png to StateWave3.png, the names that the # in the profile's formats
        // stands for. Four frames are what makes wave 0.8 s long in the timer test.
        for (int i = 0; i < 4; ++i) {
            auto* frame = gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(i), 0, 1, 1));
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(frame, "StateWave" + std::to_string(i) + ".png");
        }
        stage = gx::Node::create();
        // Keeps the stage alive on the fixture's own account until TearDown releases it.
        stage->retain();
        ValTree profile;
        profile.parseData(kProfile);
        eid = creature(V3f(100, 50, 0), profile.getFirstChild());
    }
    void TearDown() override
    {
        // The entities go first, while the stage and the sprites hanging on it still exist;
        // releasing the stage before would leave render components pointing at dead sprites.
        reset();
        stage->release();
    }
    static void reset()
    {
        Entity::dealloc();
        World::clearWorld();
        // Taking the effects empties their list. The result is dropped, as only the emptying is
        // wanted.
        Anims::takeEffects();
        Lens::clearAll();
        Input::clearRumbles();
        ExitSystem::lockExits(false);
    }

    // A creature with every component the nodes touch, its sprite shown.
    uint32_t creature(const V3f& pos, const ValTree& profile)
    {
        const uint32_t e = Entity::create();
        Entity::addComponent(PositionComponent::cid, e, new PositionComponent(pos));
        Entity::addComponent(AIComponent::cid, e, new AIComponent(kMoodAlert));
        Entity::addComponent(MoveComponent::cid, e, new MoveComponent(0, gx::Vec2(60, 60), 0.1, 0.1));
        Entity::addComponent(CollisionComponent::cid, e,
                             new CollisionComponent(CollisionComponent::kFoe, 0, V3f(12, 8, 16), 0, 0));
        Entity::addComponent(HealthComponent::cid, e, new HealthComponent(8, 8, 0, 0, 0));
        Entity::addComponent(ProfileComponent::cid, e, new ProfileComponent(profile));
        auto* sprite = new Sprite();
        // The sprite becomes a child of the stage before the render component gets its plain
        // pointer, so the stage is what keeps it alive.
        stage->addChild(sprite);
        auto* render = new RenderComponent();
        render->sprite = sprite;
        Entity::addComponent(RenderComponent::cid, e, render);
        return e;
    }
    // A bare entity standing somewhere.
    static uint32_t marker(const V3f& pos)
    {
        // A position is all that a target needs for the nodes that turn, measure or reach towards
        // it.
        const uint32_t e = Entity::create();
        Entity::addComponent(PositionComponent::cid, e, new PositionComponent(pos));
        return e;
    }

    // Runs one node on the creature; the node must belong to this family.
    bool run(const std::string& line, double dt = 1.0 / 60)
    {
        // Two results come back from stateAction: whether the word belongs to this family, which
        // must be true here, and the node's own answer, which is passed on. A line that is known
        // but fails therefore gives false without failing the test by itself.
        const Node node = parse(line);
        // Built anew for every run, so a component removed or added between two runs is seen by
        // the next one.
        System::Ent ent(eid);
        bool answer = false;
        EXPECT_TRUE(AIBehave::stateAction(dt, ent, node, 0, "root", answer)) << line;
        return answer;
    }

    // The accessors fetch the component on each call and the tests keep no reference, so nothing
    // stale is left after a component is removed.
    AIComponent& ai() { return Entity::getWritable<AIComponent>(eid); }
    RenderComponent& render() { return Entity::getWritable<RenderComponent>(eid); }
    MoveComponent& move() { return Entity::getWritable<MoveComponent>(eid); }
    CollisionComponent& collision() { return Entity::getWritable<CollisionComponent>(eid); }
    HealthComponent& health() { return Entity::getWritable<HealthComponent>(eid); }
    Sprite& sprite() { return *render().sprite; }

    Area* area = nullptr;
    gx::Node* stage = nullptr;
    uint32_t eid = 0;
};

TEST_F(BehaviorState, TimersDelaysSpacingAndModes)
{
    struct Case {
        const char* line;
        double intelligence;
        bool answer;
        // A pointer to a member picks the one field that a case is about, so timer, delay and
        // frequency can share the table.
        double AIComponent::*field;
        double expected;
        unsigned draws;  // from the seeded table
    };
    // With intelligent, the place in the range comes from the creature and no draw is made: 1-3 at
    // 0.5 is 1 + 2 × 0.5 = 2, and at 1 it is 3. Otherwise one draw is used even for a fixed number
    // or a missing one. A timer without a length fails and stays unstarted, while delay and
    // frequency without a number succeed and set 0.
    const Case cases[] = {
        {"timer  2", 1, true, &AIComponent::timer, 2, 1},
        {"timer  1-3 intelligent", 0.5, true, &AIComponent::timer, 2, 0},
        {"timer  boss", 1, true, &AIComponent::timer, 4.5, 1},
        {"timer", 1, false, &AIComponent::timer, AIComponent::kTimerNotStarted, 0},
        {"delay  1-3 intelligent", 1, true, &AIComponent::delay, 3, 0},
        {"delay", 1, true, &AIComponent::delay, 0, 1},
        {"frequency  0.5", 1, true, &AIComponent::frequency, 0.5, 1},
        {"frequency", 1, true, &AIComponent::frequency, 0, 1},
    };
    for (const Case& c : cases) {
        ai().timer = AIComponent::kTimerNotStarted;
        // No case expects 7, so a node that leaves the field alone is noticed.
        ai().delay = 7;
        ai().frequency = 7;
        ai().intelligence = c.intelligence;
        // Seeding sets the draw index back to 0, so the index read after the run is the number of
        // draws made by this case alone.
        seedDrands(3);
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        EXPECT_DOUBLE_EQ(ai().*c.field, c.expected) << c.line;
        EXPECT_EQ(getDrandIndex(), c.draws) << c.line;
    }

    // A range without "intelligent" lands where the draw puts it.
    seedDrands(3);
    // Takes the first draw after seeding. With the same seed again the node gets the same number
    // t, and 2-4 must land at 2 + 2t.
    const float t = drandf01();
    seedDrands(3);
    run("delay  2-4");
    EXPECT_NEAR(ai().delay, 2 + 2 * t, 1e-5);

    // The mode is rounded to the nearest whole number, so 2.6 is 3 and -1.2 is -1. Without a
    // number it becomes 0, and the 99 set before each run shows that it was written.
    const std::pair<const char*, int> modes[] = {{"mode  2.6", 3}, {"mode  -1.2", -1}, {"mode", 0}};
    for (const auto& m : modes) {
        ai().mode = 99;
        EXPECT_TRUE(run(m.first));
        EXPECT_EQ(ai().mode, m.second) << m.first;
    }
}

TEST_F(BehaviorState, TimerCopiesTheLengthOfThePlayingAnimation)
{
    render().animName = "wave";
    EXPECT_TRUE(run("timer  animate"));
    EXPECT_NEAR(ai().timer, 0.8, 1e-5) << "four frames of 0.2 s";
    // The skin is added to the animation's name, so the length now comes from the profile's
    // wave-red.
    render().skin = "-red";
    EXPECT_TRUE(run("timer  animate"));
    EXPECT_NEAR(ai().timer, 0.5, 1e-5) << "the skinned form: two frames of 0.25 s";
    // An animation that the profile doesn't have gives a timer of 0 and still answers true, so a
    // branch goes on without waiting.
    render().animName = "missing";
    EXPECT_TRUE(run("timer  animate"));
    EXPECT_EQ(ai().timer, 0);
}

TEST_F(BehaviorState, CategoriesMasksAndFlagWords)
{
    using C = CollisionComponent;
    // Every case states all six words, so a node that changes the wrong component or one word too
    // many fails as well.
    struct Case {
        const char* line;
        bool answer;
        uint64_t category, collisionMask, moveMask, collisionFlags, moveFlags, healthFlags;
    };
    // Start: category foe, masks 0x2 (static) and flags 0x1 everywhere.
    const Case cases[] = {
        {"category  none", true, 0, 0x2, 0x2, 0x1, 0x1, 0x1},
        {"category  friend,item", true, C::kFriend | C::kItem, 0x2, 0x2, 0x1, 0x1, 0x1},
        {"category", false, C::kFoe, 0x2, 0x2, 0x1, 0x1, 0x1},
        {"mask  move foe", true, C::kFoe, 0x2, 0x2 | C::kFoe, 0x1, 0x1, 0x1},
        {"mask  collision water,sky", true, C::kFoe, 0x2 | 0x4 | 0x8, 0x2, 0x1, 0x1, 0x1},
        {"mask  health foe", true, C::kFoe, 0x2, 0x2, 0x1, 0x1, 0x1},
        {"unmask  collision static", true, C::kFoe, 0, 0x2, 0x1, 0x1, 0x1},
        {"unmask  move", false, C::kFoe, 0x2, 0x2, 0x1, 0x1, 0x1},
        {"flags  move noGravity", true, C::kFoe, 0x2, 0x2, 0x1, 0x41, 0x1},
        {"flags  move ~pathfind", true, C::kFoe, 0x2, 0x2, 0x1, 0x0, 0x1},
        {"flags  collision activateSwitch", true, C::kFoe, 0x2, 0x2, 0x11, 0x1, 0x1},
        {"flags  health !instantRecharge", true, C::kFoe, 0x2, 0x2, 0x1, 0x1, 0x0},
        {"flags  health", false, C::kFoe, 0x2, 0x2, 0x1, 0x1, 0x1},
    };
    for (const Case& c : cases) {
        // The nodes write into these words, so all of them go back to the start values before each
        // case; otherwise a bit set by one line would turn up in the next.
        collision().category = C::kFoe;
        collision().mask = move().mask = 0x2;
        collision().flags = move().flags = health().flags = 0x1;
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        EXPECT_EQ(collision().category, c.category) << c.line;
        EXPECT_EQ(collision().mask, c.collisionMask) << c.line;
        EXPECT_EQ(move().mask, c.moveMask) << c.line;
        EXPECT_EQ(collision().flags, c.collisionFlags) << c.line;
        EXPECT_EQ(move().flags, c.moveFlags) << c.line;
        EXPECT_EQ(health().flags, c.healthFlags) << c.line;
    }
}

TEST_F(BehaviorState, TheShieldGoesUpAndDownWithItsAnimations)
{
    // The flag is set beforehand so that its absence further down shows that raising the shield
    // cleared it. Otherwise another animation could cut in.
    render().flags = RenderComponent::kAnimOverridable;
    EXPECT_TRUE(run("shield  2.9"));
    EXPECT_EQ(health().shieldHp, 2) << "truncated";
    EXPECT_EQ(render().animName, "shieldUp");
    EXPECT_EQ(render().animLoops, 0);
    EXPECT_EQ(render().nextAnimName, "idle-shield");
    EXPECT_EQ(render().nextAnimLoops, -1);
    EXPECT_EQ(render().flags & RenderComponent::kAnimOverridable, 0u);

    // wave stands in as a mark: the second call raises the points from 2 to 5 and must leave the
    // animation alone, because the shield is up already.
    render().setAnimation("wave", 3);
    EXPECT_TRUE(run("shield  5"));
    EXPECT_EQ(health().shieldHp, 5);
    EXPECT_EQ(render().animName, "wave") << "already up: no animation";

    // The creature faces north now. The profile has idleN, so the follow-up takes that form, while
    // shieldDown has no northern form there and keeps its plain name.
    move().lastDir = kCompassN;
    EXPECT_TRUE(run("shield  0"));
    EXPECT_EQ(health().shieldHp, 0);
    EXPECT_EQ(render().animName, "shieldDown");
    EXPECT_EQ(render().nextAnimName, "idleN") << "the idle key for its facing";
    EXPECT_EQ(render().nextAnimLoops, -1);

    EXPECT_FALSE(run("shield"));
    // Without a health component the same line that worked before has to answer false.
    Entity::removeComponent(HealthComponent::cid, eid);
    EXPECT_FALSE(run("shield  1")) << "nothing to shield";
}

TEST_F(BehaviorState, AnimateForms)
{
    struct Case {
        const char* line;
        const char* name;
        int loops;
        const char* next;
        int nextLoops;
        bool overridable;
    };
    // The operands are the animation, its loops, the follow-up and the follow-up's loops. Loops
    // are rounded, 1.6 to 2, and forever is stored as -1. A plain 0 has no follow-up, while
    // leaving the number out gives 0 loops and then idle. The animation may be overridden when its
    // loops are not 0, unless !overridable is added.
    const Case cases[] = {
        {"animate  wave 0", "wave", 0, "", 0, false},
        {"animate  wave 1", "wave", 1, "idle", -1, true},
        {"animate  wave 1.6", "wave", 2, "idle", -1, true},
        {"animate  wave forever", "wave", -1, "idle", -1, true},
        {"animate  wave", "wave", 0, "idle", -1, false},
        {"animate  wave -2 bow", "wave", 0, "idle", -1, false},  // three: no own follow-up
        {"animate  wave 2 bow 3", "wave", 2, "bow", 3, true},
        {"animate  wave 2 bow forever", "wave", 2, "bow", -1, true},
        {"animate  wave 1 bow 1 !overridable", "wave", 1, "bow", 1, false},
    };
    for (const Case& c : cases) {
        // Name and flag are reset for each case. The flag starts out set, so the cases that expect
        // it to be off show that the node removed it.
        render().setAnimation("", 0);
        render().flags = RenderComponent::kAnimOverridable;
        // The creature walks east before each run; a successful animate stops it, whatever the
        // operands.
        move().dir = kCompassE;
        EXPECT_TRUE(run(c.line)) << c.line;
        EXPECT_EQ(move().dir, kCompassNone) << c.line;
        EXPECT_EQ(render().animName, c.name) << c.line;
        EXPECT_EQ(render().animLoops, c.loops) << c.line;
        EXPECT_EQ(render().nextAnimName, c.next) << c.line;
        EXPECT_EQ(render().nextAnimLoops, c.nextLoops) << c.line;
        EXPECT_EQ((render().flags & RenderComponent::kAnimOverridable) != 0, c.overridable) << c.line;
    }

    // Facing north the keys take their northern forms where the profile has them.
    move().lastDir = kCompassN;
    // dir is none after the runs above, so the facing must come from lastDir, which still
    // remembers north.
    EXPECT_TRUE(run("animate  wave 1"));
    EXPECT_EQ(render().animName, "waveN");
    EXPECT_EQ(render().nextAnimName, "idleN");

    // A behaviour word carries no text: nothing happens.
    render().setAnimation("wave", 0);
    move().dir = kCompassE;
    // Both failing lines have to give up before they touch anything: the animation stays, and so
    // does the walk that a successful animate would have ended.
    EXPECT_FALSE(run("animate  attack 1"));
    EXPECT_FALSE(run("animate"));
    EXPECT_EQ(render().animName, "wave");
    EXPECT_EQ(move().dir, kCompassE);
}

TEST_F(BehaviorState, FaceTurnsAtOnceEvenWhenTheCreatureNeverTurns)
{
    struct Case {
        const char* line;
        float targetX;  // 0: no target
        bool flippedBefore;
        bool answer;
        bool flippedAfter;
    };
    // A flipped sprite looks west. The creature stands at x 100, so a target at 40 turns it to
    // flipped and one at 160 turns it back. A diagonal goes by its west or east part. With no
    // target, no hero or an unknown word the answer is false and the sprite keeps its side.
    const Case cases[] = {
        {"face  target", 40, false, true, true},
        {"face  target", 160, true, true, false},
        {"face  target", 0, false, false, false},
        {"face  opposite", 0, false, true, true},
        {"face  opposite", 0, true, true, false},
        {"face  center", 0, true, true, false},  // x 100 lies west of the middle (168)
        {"face  w", 0, false, true, true},
        {"face  nw", 0, false, true, true},
        {"face  se", 0, true, true, false},
        {"face  hero", 0, true, false, true},
        {"face  somewhere", 0, true, false, true},
    };
    for (const Case& c : cases) {
        // Each case runs twice, the second time with the flag that forbids turning. face has to
        // turn the sprite all the same and leave the flag as it found it.
        for (const uint32_t noFlip : {0u, static_cast<uint32_t>(RenderComponent::kNoFlipX)}) {
            sprite().setFlippedX(c.flippedBefore);
            render().flipX = c.flippedBefore;
            // A cooldown that is still running must not hold the turn back.
            render().flipCooldown = 0.1;  // a turn just happened
            render().flags = noFlip;
            // Entity number 0 means no target, which is why 0 in the table can stand for a case
            // without one.
            ai().target = c.targetX > 0 ? marker(V3f(c.targetX, 50, 0)) : 0;
            EXPECT_EQ(run(c.line), c.answer) << c.line;
            EXPECT_EQ(sprite().isFlippedX(), c.flippedAfter) << c.line << " noFlipX " << noFlip;
            EXPECT_EQ(render().flags, noFlip) << c.line << ": the flag comes back";
        }
    }
    Entity::getWritable<PositionComponent>(eid).pos.x = 200;
    sprite().setFlippedX(false);
    EXPECT_TRUE(run("face  center"));
    EXPECT_TRUE(sprite().isFlippedX()) << "east of the middle it faces west";
}

TEST_F(BehaviorState, VisibilityScaleOpacityAndSkin)
{
    EXPECT_TRUE(run("visible  0"));
    EXPECT_FALSE(sprite().isVisible());
    // A fraction such as 0.6 counts as shown, so the operand isn't simply cut to a whole number.
    EXPECT_TRUE(run("visible  0.6"));
    EXPECT_TRUE(sprite().isVisible());

    EXPECT_TRUE(run("scale  2"));
    EXPECT_FLOAT_EQ(sprite().getScaleX(), 2);
    EXPECT_FLOAT_EQ(sprite().getScaleY(), 2);
    // One number scales both axes; two with a comma between them scale x and y apart.
    EXPECT_TRUE(run("scale  1.5,3"));
    EXPECT_FLOAT_EQ(sprite().getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(sprite().getScaleY(), 3);

    EXPECT_TRUE(run("opacity  0.5"));
    // Half of 255 is 127.5, and the fraction is cut off. Above 1 the operand is held at 1, so 7
    // gives 255.
    EXPECT_EQ(sprite().getOpacity(), 127);
    EXPECT_TRUE(run("opacity  7"));
    EXPECT_EQ(sprite().getOpacity(), 255);

    // By the target's distance in 3D: 30, 40 and 0 away is 50 of 200.
    ai().target = marker(V3f(130, 90, 0));
    // The sprite fades with distance: 50 of 200 away leaves three quarters, 191.25 of 255, which
    // is cut to 191.
    EXPECT_TRUE(run("opacity  target 200"));
    EXPECT_EQ(sprite().getOpacity(), 191);
    EXPECT_TRUE(run("opacity  target"));
    EXPECT_EQ(sprite().getOpacity(), 0) << "no radius: gone";
    ai().target = 0;
    // A value that no calculation above gives, to show that a failing node doesn't write the
    // opacity.
    sprite().setOpacity(33);
    EXPECT_FALSE(run("opacity  target 200"));
    EXPECT_EQ(sprite().getOpacity(), 33);

    EXPECT_TRUE(run("skin  -red"));
    EXPECT_EQ(render().skin, "-red");
}

TEST_F(BehaviorState, ABlankRenderComponentIsNeverTouched)
{
    Entity::removeComponent(RenderComponent::cid, eid);
    const RenderComponent& blank = System::Ent::getRender(eid);
    // The rest of the test means something only if this is the blank component. It is handed out
    // for an entity that has none, so a write to it would show up wherever else a render component
    // is missing.
    ASSERT_TRUE(blank.empty());
    const std::string before = blank.animName;
    move().dir = kCompassE;
    // The nodes still answer true without a sprite, so a behaviour tree takes the same path for a
    // creature that can't be seen.
    EXPECT_TRUE(run("animate  wave 0"));
    EXPECT_EQ(move().dir, kCompassNone) << "the walk still stops";
    EXPECT_TRUE(run("face  w"));
    EXPECT_TRUE(run("visible  0"));
    EXPECT_TRUE(run("scale  3"));
    EXPECT_TRUE(run("opacity  0.2"));
    EXPECT_TRUE(run("skin  -red"));
    // The points go up although there is nothing to animate.
    EXPECT_TRUE(run("shield  3"));
    EXPECT_EQ(health().shieldHp, 3);
    EXPECT_TRUE(run("special  fade 1 1 0"));
    EXPECT_TRUE(run("special  lightning-explosion"));
    EXPECT_EQ(blank.animName, before);
    EXPECT_EQ(blank.skin, "");
    EXPECT_EQ(blank.flags, 0u);
    EXPECT_FALSE(blank.flipX);
}

TEST_F(BehaviorState, ScreenShakesAreSoftenedMostOfTheTime)
{
    // Find seeds whose first draw falls on either side of 0.618.
    unsigned below = 0;
    // 0 means that no seed has been found yet, which works because the search starts at seed 1.
    unsigned above = 0;
    for (unsigned seed = 1; below == 0 || above == 0; ++seed) {
        // One draw sorts the seed into one of the two variables, and the loop goes on until both
        // are filled. No fixed seed is written down, so the test holds even if the table of draws
        // changes.
        seedDrands(seed);
        (drandf01() < 0.618f ? below : above) = seed;
    }
    // A first draw above 0.618 leaves the strength at 3. One below it softens the shake to 3 ×
    // 0.618³, about 0.708.
    const std::pair<unsigned, float> runs[] = {{above, 3.0f}, {below, 0.708087f}};
    for (const auto& r : runs) {
        Lens::clearAll();
        seedDrands(r.first);
        EXPECT_TRUE(run("screen  shake 0.5 3"));
        ASSERT_EQ(Lens::getEffects().size(), 1u);
        const auto* shake = dynamic_cast<const Lens::Shake*>(Lens::getEffects()[0]);
        // The cast gives null for any other kind of effect, and stopping here keeps the next lines
        // from reading through it.
        ASSERT_NE(shake, nullptr);
        EXPECT_DOUBLE_EQ(shake->duration, 0.5);
        EXPECT_NEAR(shake->strength, r.second, 1e-5);
    }
    Lens::clearAll();
    // This is the seed that softened the strong shake, so an unchanged 1.5 shows that mild shakes
    // are left out of the softening altogether.
    seedDrands(below);
    EXPECT_TRUE(run("screen  shake 2 1.5"));
    EXPECT_FLOAT_EQ(dynamic_cast<const Lens::Shake*>(Lens::getEffects()[0])->strength, 1.5f) << "not strong";
    EXPECT_EQ(getDrandIndex(), 0u) << "no draw for a mild shake";
    Lens::clearAll();
    // A shake without a strength and an unknown word do nothing, but both answer true and so don't
    // break off a sequence.
    EXPECT_TRUE(run("screen  shake 2"));
    EXPECT_TRUE(run("screen  flash 2 3"));
    EXPECT_TRUE(Lens::getEffects().empty());
}

TEST_F(BehaviorState, ThePsychedelicLensReplacesTheOneBefore)
{
    EXPECT_TRUE(run("lens  psychedelic 3.5"));
    // A second lens takes the place of the first, so its 8 seconds count and lenses don't pile up.
    EXPECT_TRUE(run("lens  psychedelic 8"));
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_DOUBLE_EQ(Lens::getEffects()[0]->duration, 8);
    // The three failing lines leave the running lens as it is. A tree can use such a failure to
    // leave a branch, as the test of whole trees does.
    EXPECT_FALSE(run("lens  psychedelic"));
    EXPECT_FALSE(run("lens  swirl 3"));
    EXPECT_FALSE(run("lens"));
    EXPECT_EQ(Lens::getEffects().size(), 1u);

    // The strength curve needs the lens's full-screen sprite, so a window:
    // tests/gl/LensScreenTest.cpp.
    Lens::clearAll();
}

TEST_F(BehaviorState, RumbleQueuesForPlayerZero)
{
    // Has to live until the end of the test, as the rumbles are queued for the player who holds
    // this pad.
    gametest::PlayerPad pad;
    // The first three operands are times and add up to the duration: 0.1 + 0.2 + 0.3 = 0.6. The
    // fourth is the strength, cut from 2 to 1, and the fifth the jitter.
    EXPECT_TRUE(run("rumble  0.1 0.2 0.3 2 0.5"));
    // Checks the limits of the times: 40 is cut to 30 and -1 is raised to 0.
    EXPECT_TRUE(run("rumble  0.1 40 -1 0.5"));
    ASSERT_EQ(Input::getRumbles().size(), 2u);
    const Input::Rumble& first = Input::getRumbles()[0];
    EXPECT_EQ(first.player, 0);
    EXPECT_FLOAT_EQ(first.duration, 0.6f);
    EXPECT_FLOAT_EQ(first.strength, 1) << "clamped";
    EXPECT_FLOAT_EQ(first.jitter, 0.5f);
    const Input::Rumble& second = Input::getRumbles()[1];
    EXPECT_FLOAT_EQ(second.sustain, 30);
    EXPECT_FLOAT_EQ(second.fade, 0);
    EXPECT_FLOAT_EQ(second.jitter, 0) << "four operands: no jitter";

    InputSystem::setPlaybackMode(kPlaybackPlay);
    EXPECT_TRUE(run("rumble  1 1 1 1"));
    // reset doesn't touch the playback mode or the rumble switch, so both are put back here;
    // otherwise later tests would run with them changed.
    InputSystem::setPlaybackMode(kPlaybackNone);
    Input::enableControllerRumble(false);
    // A rumble that isn't queued still answers true, so a tree behaves the same in playback or
    // with rumble switched off.
    EXPECT_TRUE(run("rumble  1 1 1 1"));
    Input::enableControllerRumble(true);
    EXPECT_EQ(Input::getRumbles().size(), 2u) << "not while playing back or switched off";
}

TEST_F(BehaviorState, ExitsLockOnlyInAnAreaWithTiles)
{
    EXPECT_TRUE(run("lock  exits"));
    // Locking shows in two places, the flag of the area and the state of ExitSystem, and the two
    // have to change together both ways.
    EXPECT_NE(area->flags & kFlagLocked, 0u);
    EXPECT_TRUE(ExitSystem::areExitsLocked());
    EXPECT_TRUE(run("unlock  exits"));
    EXPECT_EQ(area->flags & kFlagLocked, 0u);
    EXPECT_FALSE(ExitSystem::areExitsLocked());
    // Any word but exits locks nothing, yet the answer is still true.
    EXPECT_TRUE(run("lock  doors"));
    EXPECT_FALSE(ExitSystem::areExitsLocked());

    // A width of 0 stands for an area without tiles. The node then answers true and changes
    // neither the flag nor the exit state.
    area->width = 0;
    EXPECT_TRUE(run("lock  exits"));
    EXPECT_EQ(area->flags & kFlagLocked, 0u);
    EXPECT_FALSE(ExitSystem::areExitsLocked());
}

TEST_F(BehaviorState, SpecialsRunTheirEffectOnTheRightEntity)
{
    // Stands away from the creature and carries a name, so the scan below can show that it starts
    // from the named entity and not from the one running the node.
    const uint32_t beacon = marker(V3f(0, 0, 0));
    Entity::addComponent(NameComponent::cid, beacon, new NameComponent("Beacon", 0, 0));
    ai().target = marker(V3f(300, 50, 0));
    // element-explosion picks its effect by the element in the category, so this bit is what makes
    // the table expect a lightning explosion.
    collision().category = CollisionComponent::kFoe | 0x2000000;  // lightning
    struct Case {
        const char* line;
        bool answer;
        std::vector<std::string> kinds;
    };
    // kinds lists the effects in the order they were made; lightning-explosion makes two. Where a
    // name isn't found, an operand is missing or the word is unknown, the answer is false and no
    // effect may be left behind.
    const Case cases[] = {
        {"special  lightning-flash", true, {"lightningFlash"}},
        {"special  lightning-explosion", true, {"smallExplosion", "lightningExplosion"}},
        {"special  element-explosion", true, {"lightningExplosion"}},
        {"special  dash-trail 0.3 40 #ff0000", true, {"dashTrail"}},
        {"special  goal-container 2 1", true, {"goalContainer"}},
        {"special  metatron-grow 2 1", true, {"metatronGrow"}},
        {"special  scan 2 Beacon #00ff00", true, {"scan"}},
        {"special  scan 2 Nobody #00ff00", false, {}},
        {"special  ground-destroy Floor 2.6", true, {"groundDestroy"}},
        {"special  steal", true, {"steal"}},
        {"special  smoke 2.2 3 0.5", true, {"smoke"}},
        {"special  shrink-children", false, {}},
        {"special  fade", false, {}},
        {"special  sparkles", false, {}},
        {"special", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.answer) << c.line;
        std::vector<std::string> kinds;
        // Taking the effects also empties the list, so each case sees only its own.
        for (const Anims::Effect& e : Anims::takeEffects()) {
            kinds.push_back(e.kind);
        }
        EXPECT_EQ(kinds, c.kinds) << c.line;
    }

    run("special  lightning-flash 0.5 2");
    run("special  lightning-flash");
    run("special  scan 2 Beacon #00ff00");
    run("special  ground-destroy Floor 2.6");
    run("special  smoke 2.2 3 0.5 0.3 #102030");
    run("special  lightning-explosion");
    const std::vector<Anims::Effect> effects = Anims::takeEffects();
    // Six lines give seven effects, because the last one makes two, at 5 and 6. The check stops
    // the test before an index could run past the end.
    ASSERT_EQ(effects.size(), 7u);
    EXPECT_FLOAT_EQ(effects[0].duration, 0.5f);
    EXPECT_EQ(effects[0].count, 255) << "opacity clamped to 1";
    EXPECT_FLOAT_EQ(effects[1].duration, 0.01f);
    // Without operands the flash uses its own defaults. 0.38 of 255 is 96.9, and the fraction is
    // cut off.
    EXPECT_EQ(effects[1].count, 96) << "0.38 of 255";
    EXPECT_EQ(effects[2].eid, beacon) << "from the named entity";
    EXPECT_EQ(effects[2].other, ai().target) << "to the target";
    EXPECT_EQ(effects[2].color, 0x00ff00u);
    EXPECT_FLOAT_EQ(effects[2].value, 0.135f);
    EXPECT_FLOAT_EQ(effects[2].duration, 1.75f);
    EXPECT_EQ(effects[3].text, "Floor");
    // The number of pieces is rounded, so 2.6 gives 3, while the smoke puffs below are rounded up
    // even from 2.2.
    EXPECT_EQ(effects[3].count, 3);
    EXPECT_EQ(effects[4].count, 3) << "ceil of 2.2 puffs";
    EXPECT_EQ(effects[4].pos, V3f(100, 62, 0));
    EXPECT_EQ(effects[4].extent, V3f(32, 24, 0));
    // The fourth operand is an opacity: 0.3 of 255 is 76.5, cut to 76.
    EXPECT_EQ(effects[4].other, 76u);
    EXPECT_EQ(effects[4].color, 0x102030u);
    EXPECT_EQ(effects[5].eid, eid);
    EXPECT_EQ(effects[5].color, 0xF8F6EBu);
    EXPECT_FLOAT_EQ(effects[5].value, 0.5f);
    EXPECT_EQ(effects[6].eid, eid);
    EXPECT_FLOAT_EQ(effects[6].duration, 0.15f);
    EXPECT_FLOAT_EQ(effects[6].value, 20);
}

TEST_F(BehaviorState, SpecialFadeAndShrinkRunOnTheSprites)
{
    // Starts at 10, so the 255 after the run can only come from the node, which sets the starting
    // opacity at once and not with the first step of the fade.
    sprite().setOpacity(10);
    EXPECT_TRUE(run("special  fade 2 1 0.25"));
    EXPECT_EQ(sprite().getOpacity(), 255) << "starts from the third";
    gx::Action* fade = sprite().getActionByTag(Anims::kFadeTag);
    ASSERT_NE(fade, nullptr);
    // The first step only starts the action; the second then carries it over its full two seconds.
    // 0.25 of 255 is 63.75, cut to 63.
    fade->step(0);
    fade->step(2.0f);
    EXPECT_EQ(sprite().getOpacity(), 63) << "ends at the fourth";

    ValTree none;
    const uint32_t child = creature(V3f(0, 0, 0), none);
    // The second argument names the creature as the owner of this one, which is how
    // shrink-children finds it.
    Entity::addComponent(NameComponent::cid, child, new NameComponent("", eid, 0));
    Sprite* childSprite = Entity::getWritable<RenderComponent>(child).sprite;
    // The fade may still be on the owner's sprite, so its number of actions is compared with this
    // one and not with 0.
    const ssize_t ownerActions = sprite().getNumberOfRunningActions();
    EXPECT_TRUE(run("special  shrink-children 1"));
    EXPECT_EQ(childSprite->getNumberOfRunningActions(), 1);
    EXPECT_EQ(sprite().getNumberOfRunningActions(), ownerActions) << "the owner does not shrink";
}

TEST_F(BehaviorState, ReachLeansTheSpriteTowardsTheTarget)
{
    ai().target = marker(V3f(100, 150, 0));  // 100 straight north
    ai().vector = V3f(0, 10, 0);
    // The vector is both input and output: its length of 10 is where the easing starts, and the
    // result is written back to it. A step of half a second moves it far enough to measure.
    EXPECT_TRUE(run("special  reach 40 200", 0.5));
    // f = 100² / 200² = 0.25; the length eases from 10 halfway to 40 (25)
    // and breathes by at most 0.618 %.
    EXPECT_NEAR(ai().vector.x, 0, 1e-5);
    // The expected length is 25 × 0.25 = 6.25. The margin is 0.618 % of that, about 0.039, plus a
    // little for float rounding.
    EXPECT_NEAR(ai().vector.y, 25 * 0.25f, 25 * 0.25f * 0.00618f + 1e-4);
    EXPECT_GT(ai().vector.y, 6);
}

// The family takes its own words and leaves the others' nodes alone.
TEST_F(BehaviorState, TakesItsWordsAndNoOthers)
{
    const char* const ours[] = {"timer", "delay", "frequency", "mode", "skin", "category", "mask", "unmask",
                                "flags", "shield", "animate", "face", "visible", "scale", "opacity", "sound",
                                "music", "lens", "screen", "rumble", "lock", "unlock", "special"};
    for (const char* word : ours) {
        // The operand x makes no sense to most of these words, so a node may well fail. Only the
        // return value counts here, which says that the word was taken.
        const Node node = parse(std::string(word) + "  x");
        System::Ent ent(eid);
        bool answer = false;
        EXPECT_TRUE(AIBehave::stateAction(1.0 / 60, ent, node, 0, "root", answer)) << word;
    }
    const char* const others[] = {"attack", "speed", "dir", "button", "target", "spawn", "remove", "launch",
                                  "position", "hp", "jump", "vector", "velocity", "path", "accel", "explode",
                                  "sequence", "if", "continue"};
    for (const char* word : others) {
        const Node node = parse(std::string(word) + "  x");
        System::Ent ent(eid);
        // Starts as true so that a stray false would be noticed. A refused node must leave the
        // answer alone, because that answer belongs to whoever handles the word.
        bool answer = true;
        EXPECT_FALSE(AIBehave::stateAction(1.0 / 60, ent, node, 0, "root", answer)) << word;
        EXPECT_TRUE(answer) << word << ": untouched";
    }
}

}  // namespace

namespace {

// Whole trees through the interpreter: the actions' answers steer the
// control nodes, and what they set lasts from one step to the next.
TEST_F(BehaviorState, TreesRunTheActionsAndReadTheirAnswers)
{
    ValTree text;
    // select takes the first branch that answers true, and a sequence ends at its first false.
    // Each branch leaves its own mark, so the values afterwards show which one ran: a timer of 2,
    // mode 9 or mode 4.
    text.parseData(
        "select\n"
        "\tsequence\n"
        "\t\tif  timer begin\n"
        "\t\ttimer  2\n"
        "\t\tanimate  wave 1\n"
        "\tsequence\n"
        "\t\tlens  psychedelic\n"
        "\t\tmode  9\n"
        "\tsequence\n"
        "\t\tmode  4\n"
        "\t\tface  w\n");
    Node root;
    ASSERT_TRUE(root.parse(text.getFirstChild()));
    System::Ent ent(eid);

    EXPECT_TRUE(AIBehave::behave(1.0 / 60, ent, root, 0, "root"));
    EXPECT_EQ(ai().timer, 2);
    EXPECT_EQ(render().animName, "wave");
    // The mode is still 0, so neither of the later branches was tried once the first had answered
    // true.
    EXPECT_EQ(ai().mode, 0) << "the first branch held";

    // The timer no longer begins: the lens without its seconds fails its
    // branch before the mode, and the last branch runs.
    EXPECT_TRUE(AIBehave::behave(1.0 / 60, ent, root, 0, "root"));
    // 4 and not 9 shows that the failing lens ended its branch before the mode after it. The same
    // root is used for both steps, so the difference comes from the timer kept in the creature's
    // component.
    EXPECT_EQ(ai().mode, 4);
    EXPECT_TRUE(sprite().isFlippedX());
    EXPECT_TRUE(Lens::getEffects().empty());
}

}  // namespace
