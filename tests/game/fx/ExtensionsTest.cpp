// The game's own actions, stepped by hand: whole-pixel moves, flickers
// from the seeded table, spirals, parallax, sinking and sliding pictures,
// tallies, the global draw order and a burning particle's burn-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/GXActionInstant.h"
#include "actions/GXActionManager.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "fx/Extensions.h"
#include "fx/Extensions_testing.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "scene/GXNode.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/Owned.h"
#include "text/GXLabel.h"

namespace {

// Tests here install stage callbacks through Lens::setStage, which outlive the test body. TearDown
// puts a default Stage back, also after an ASSERT has left the body early, so a transition or
// parallax set by one test can't colour the next.
class Actions : public ::testing::Test {
protected:
    void TearDown() override { Lens::setStage(Lens::Stage()); }
};

// An action held for the test, started on the target.
template <class A>
testsupport::Owned<A> startOn(A* action, gx::Node* target)
{
    // No action manager is involved: the action is bound to its target directly, and from then on
    // it moves only when the test calls update with a progress between 0 and 1.
    action->startWithTarget(target);
    return testsupport::retained(action);
}

TEST_F(Actions, AWholePixelMoveLandsOnWholeNumbersAndKeepsOtherMoves)
{
    auto node = testsupport::retained(gx::Node::create());
    // The start is off the whole pixel on purpose. Steps of a twentieth move x by 0.5, so
    // unrounded positions would run 0.9, 1.4, 1.9 and so on. The y axis starts whole and has no
    // delta, so it must stay exactly 2.
    node.get()->setPosition(0.4f, 2.0f);
    auto move = startOn(MoveByInt::create(1.0f, gx::Vec2(10, 0)), node.get());
    for (int step = 1; step <= 20; ++step) {
        move.get()->update(step / 20.0f);
        const gx::Vec2& at = node.get()->getPosition();
        ASSERT_EQ(at.x, std::round(at.x)) << step;
        ASSERT_EQ(at.y, 2.0f) << step;
    }
    // 0.4 + 10 is 10.4, which rounds to 10.
    EXPECT_EQ(node.get()->getPosition().x, 10.0f) << "ends on the rounded target";

    // Another action pushes the node by 3 halfway: the move keeps that.
    node.get()->setPosition(0, 0);
    auto again = startOn(MoveByInt::create(1.0f, gx::Vec2(10, -4)), node.get());
    again.get()->update(0.5f);
    EXPECT_EQ(node.get()->getPosition(), gx::Vec2(5, -2));
    // The push takes (5, -2) to (8, -2). The second half of the move then adds its own (5, -2) and
    // ends at (13, -4). A move that wrote start plus delta would end at (10, -4) and lose the
    // push.
    node.get()->setPosition(node.get()->getPosition() + gx::Vec2(3, 0));
    again.get()->update(1.0f);
    EXPECT_EQ(node.get()->getPosition(), gx::Vec2(13, -4));
    // The reverse carries the delta (-10, 4), so from (13, -4) it reaches (3, 0). The 3 left over
    // is the outside push, which the reverse knows nothing of.
    auto back = testsupport::retained(again.get()->reverse());
    back.get()->startWithTarget(node.get());
    back.get()->update(1.0f);
    EXPECT_EQ(node.get()->getPosition(), gx::Vec2(3, 0)) << "the reverse moves back by the delta";
}

TEST_F(Actions, SetGlobalZSetsTheOrderOnceAndItsCopiesKeepIt)
{
    auto node = testsupport::retained(gx::Node::create());
    auto set = startOn(SetGlobalZ::create(2005.5f), node.get());
    set.get()->update(1.0f);
    EXPECT_FLOAT_EQ(node.get()->getGlobalZOrder(), 2005.5f);
    // For this action reverse() yields a copy with the same value, not an opposite. The order is
    // set to 0 in between, so the last check can pass only if the copy writes 2005.5 itself.
    auto copy = testsupport::retained(set.get()->reverse());
    node.get()->setGlobalZOrder(0);
    copy.get()->startWithTarget(node.get());
    copy.get()->update(1.0f);
    EXPECT_FLOAT_EQ(node.get()->getGlobalZOrder(), 2005.5f);
}

// What a burning particle shows after one frame.
struct ParticleLook {
    // Compared by address, so both runs must be given the same animation objects. The pointer
    // holds no reference: the tests keep both animations retained until the looks have been
    // compared.
    const gx::SpriteFrame* frame;
    int opacity;
    float globalZ;
    gx::Vec2 position;
    bool onStage;
    // Floats are compared exactly, with no tolerance. The single action therefore has to arrive at
    // the same position and order values as the separate actions, bit for bit.
    bool operator==(const ParticleLook& o) const
    {
        return frame == o.frame && opacity == o.opacity && globalZ == o.globalZ && position == o.position &&
               onStage == o.onStage;
    }
};

// Each frame is a one-by-one rectangle whose x is firstX plus its index, so the x printed in a
// failure names the frame: 0 to 2 for the loop, 10 to 13 for the ending. No texture is needed, and
// each frame lasts 0.1 seconds.
gx::Animation* sheetAnimation(float firstX, int count)
{
    gx::Vector<gx::SpriteFrame*> frames;
    for (int i = 0; i < count; ++i) {
        frames.pushBack(gx::SpriteFrame::createWithTexture(nullptr, gx::Rect(firstX + static_cast<float>(i), 0, 1, 1)));
    }
    return gx::Animation::createWithSpriteFrames(frames, 0.1f);
}

// One particle's timing in the side-by-side tables below.
struct BurnCase {
    const char* name;
    // Seconds, in the order the steps run. The ending animation plays between wait and fade and
    // takes its length from its own frames.
    float flight, burn, wait, fade;
    // Frame times in seconds, reused from the front when the list runs out. It must not be empty,
    // as its size is the divisor that picks the entry.
    std::vector<float> dts;
    // How many updates to run. It has to cover the whole life, since the tests expect the particle
    // gone in the last look: the even case needs 0.618 + 2.618 + 0.37 + 0.4 + 1.0 = 5.006 seconds,
    // about 301 of its 400 frames.
    int frames;
};

// The arc fields are left at their defaults here. throwParticle fills them in on its own copy when
// the arc is to run inside the action.
BurnOut::Steps burnSteps(const BurnCase& c, gx::Animation* loop, gx::Animation* end)
{
    BurnOut::Steps steps;
    steps.flightTime = c.flight;
    steps.groundZ = -503.0f;
    steps.burnTime = c.burn;
    steps.loop = loop;
    steps.wait = c.wait;
    steps.end = end;
    steps.fadeTime = c.fade;
    return steps;
}

// Whether the one action showed every frame what the steps showed; the first
// frame that differs, told in full, when not.
testing::AssertionResult sameLooks(const BurnCase& c, const std::vector<ParticleLook>& now,
                                   const std::vector<ParticleLook>& before)
{
    // Lengths are compared first because the loop below indexes both lists by the size of one.
    if (now.size() != before.size()) {
        return testing::AssertionFailure() << c.name << ": " << now.size() << " frames against " << before.size();
    }
    for (size_t i = 0; i < now.size(); ++i) {
        if (!(now[i] == before[i])) {
            return testing::AssertionFailure()
                   << c.name << ", frame " << i << ": frame x " << now[i].frame->getRect().origin.x << " against "
                   << before[i].frame->getRect().origin.x << ", opacity " << now[i].opacity << " against "
                   << before[i].opacity << ", z " << now[i].globalZ << " against " << before[i].globalZ << ", at "
                   << now[i].position.x << "," << now[i].position.y << " against " << before[i].position.x << ","
                   << before[i].position.y << ", on stage " << now[i].onStage << " against " << before[i].onStage;
        }
    }
    return testing::AssertionSuccess();
}

// A particle thrown as the explosions throw it: its life after the throw
// and an arc, stepped frame by frame with dts from the list taken round and
// round. As eight steps in a row, its burning loop runs as an action of its
// own ahead of them, tagged for the step that stops it. The arc runs as an
// action of its own after them, or inside the one action when arcInside.
std::vector<ParticleLook> throwParticle(bool oneAction, const BurnOut::Steps& steps, const std::vector<float>& dts,
                                        int frames, bool arcInside = false)
{
    constexpr int kLoopTag = 7;
    // A manager of its own keeps the particle away from any running scheduler, so time passes just
    // by the update calls below. It is declared before the sprite's holder and so is destroyed
    // after it.
    auto manager = testsupport::Owned<gx::ActionManager>(new gx::ActionManager());
    auto stage = testsupport::retained(gx::Node::create());
    auto* sprite = new Sprite();
    // This reference keeps the sprite alive once the last step takes it off the stage. The frames
    // after that still read its look.
    testsupport::Owned<Sprite> held(sprite);
    sprite->setActionManager(manager.get());
    stage.get()->addChild(sprite);
    // Both ways start from the loop's first picture, so a look taken before the animation first
    // changes the frame is the same in each.
    sprite->setSpriteFrame(steps.loop->getFrames().at(0)->getSpriteFrame());
    if (oneAction) {
        BurnOut::Steps given = steps;
        if (arcInside) {
            // Height and distance must match the JumpBy further down, or the two runs would follow
            // different arcs.
            given.jumpHeight = 20;
            given.jumpBy = gx::Vec2(30, 12);
        }
        sprite->runAction(BurnOut::create(given));
    } else {
        gx::Action* burning = gx::RepeatForever::create(gx::Animate::create(steps.loop));
        burning->setTag(kLoopTag);
        sprite->runAction(burning);
        gx::Vector<gx::FiniteTimeAction*> list(8);
        list.pushBack(gx::DelayTime::create(steps.flightTime));
        list.pushBack(SetGlobalZ::create(steps.groundZ));
        list.pushBack(gx::DelayTime::create(steps.burnTime));
        // The loop repeats for ever and has to be stopped by its tag before the ending plays. Left
        // running, it would go on writing its own frames over the ending's. During the wait the
        // last loop frame stays up.
        list.pushBack(gx::CallFuncN::create([](gx::Node* self) { self->stopActionByTag(kLoopTag); }));
        list.pushBack(gx::DelayTime::create(steps.wait));
        list.pushBack(gx::Animate::create(steps.end));
        list.pushBack(gx::FadeOut::create(steps.fadeTime));
        list.pushBack(gx::RemoveSelf::create());
        sprite->runAction(gx::Sequence::create(list));
    }
    // Without arcInside the arc is a separate action in both ways, so the comparison then concerns
    // the other steps alone.
    if (!arcInside) {
        sprite->runAction(gx::JumpBy::create(steps.flightTime, gx::Vec2(30, 12), 20, 1));
    }
    manager.get()->resumeTarget(sprite);  // the stage is not running: its actions wait paused
    std::vector<ParticleLook> looks;
    for (int i = 0; i < frames; ++i) {
        manager.get()->update(dts[static_cast<size_t>(i) % dts.size()]);
        // Read after the update, so a look shows what the frame would draw. Having no parent means
        // the particle has left the stage.
        looks.push_back({sprite->getSpriteFrame(), sprite->getOpacity(), sprite->getGlobalZOrder(),
                         sprite->getPosition(), sprite->getParent() != nullptr});
    }
    // Drops whatever is still running on the sprite before the locals are released.
    sprite->cleanup();
    return looks;
}

TEST_F(Actions, ABurnOutShowsEveryFrameWhatItsEightStepsInARowShowed)
{
    auto loop = testsupport::retained(sheetAnimation(0, 3));
    // Four frames of 0.1 seconds make the ending 0.4 long, which is the 0.4 among the frame times
    // of the last case. Changing the count here would move that bound.
    auto end = testsupport::retained(sheetAnimation(10, 4));
    // Even and uneven frames, frames that end on the steps' bounds, no wait
    // or flight at all, and one long stall that jumps over every step.
    const std::vector<BurnCase> cases = {
        {"even frames", 0.618f, 2.618f, 0.37f, 1.0f, {1.0f / 60}, 400},
        {"uneven frames", 0.618f, 2.618f, 0.8123f, 1.0f, {0.016f, 0.033f, 0.1f, 0.007f, 0.05f, 0.0f}, 300},
        {"bounds on frames", 0.5f, 2.0f, 0.25f, 0.5f, {0.125f}, 60},
        {"no wait, no flight", 0.0f, 1.0f, 0.0f, 0.3f, {1.0f / 30}, 90},
        {"a stall", 0.618f, 2.618f, 0.5f, 1.0f, {1.0f / 60, 20.0f}, 4},
        // Each frame ends exactly where a step ends, as the steps' sums go.
        {"frames on the bounds", 0.618f, 2.618f, 0.37f, 1.0f, {1.0f / 60, 0.618f, 2.618f, 0.37f, 0.4f, 1.0f}, 6},
    };
    for (const BurnCase& c : cases) {
        const BurnOut::Steps steps = burnSteps(c, loop.get(), end.get());
        const std::vector<ParticleLook> before = throwParticle(false, steps, c.dts, c.frames);
        const std::vector<ParticleLook> now = throwParticle(true, steps, c.dts, c.frames);
        // A difference ends the test at the first case that shows it, since the checks below would
        // then say little more.
        ASSERT_TRUE(sameLooks(c, now, before));
        // The particle went through every step: burnt, ended and left.
        EXPECT_FALSE(now.back().onStage) << c.name;
        EXPECT_EQ(now.back().opacity, 0) << c.name;
        EXPECT_EQ(now.back().globalZ, -503.0f) << c.name;
        // The ending's last picture must still be the one shown after the fade, with no loop frame
        // written over it.
        EXPECT_EQ(now.back().frame, end.get()->getFrames().back()->getSpriteFrame()) << c.name;
    }
}

TEST_F(Actions, ABurnOutWithItsArcInsideShowsEveryFrameWhatTheStepsAndAJumpOfItsOwnShowed)
{
    auto loop = testsupport::retained(sheetAnimation(0, 3));
    auto end = testsupport::retained(sheetAnimation(10, 4));
    // Frames across the arc's end and its top, an arc of no time at all, and
    // a stall that ends the arc and the whole particle in one step (the arc
    // must not move a particle that has gone back to the pool).
    const std::vector<BurnCase> cases = {
        {"even frames", 0.618f, 1.1f, 0.0f, 0.0f, {1.0f / 60}, 200},
        {"uneven frames", 0.618f, 1.1f, 0.37f, 0.2f, {0.016f, 0.033f, 0.1f, 0.007f, 0.05f, 0.0f}, 200},
        {"a frame on the arc's end", 0.5f, 1.0f, 0.1f, 0.1f, {0.125f}, 30},
        {"no flight", 0.0f, 1.0f, 0.0f, 0.3f, {1.0f / 30}, 60},
        {"a stall", 0.618f, 1.1f, 0.5f, 1.0f, {1.0f / 60, 20.0f}, 3},
    };
    for (const BurnCase& c : cases) {
        const BurnOut::Steps steps = burnSteps(c, loop.get(), end.get());
        const std::vector<ParticleLook> before = throwParticle(false, steps, c.dts, c.frames);
        // The last argument puts the arc into the one action. The run above it leaves that at
        // false and so gets a JumpBy beside its steps.
        const std::vector<ParticleLook> now = throwParticle(true, steps, c.dts, c.frames, true);
        ASSERT_TRUE(sameLooks(c, now, before));
        EXPECT_FALSE(now.back().onStage) << c.name;
    }
}

TEST_F(Actions, TheFirstFlickerDrawsItsWholeTableAndAZeroScaleEndIsLeftAlone)
{
    // The table is shared by all flickers and filled once. Forgetting it makes this test's flicker
    // the one that fills it, whatever ran earlier in the process.
    extensions_testing::forgetFlickerTable();
    seedDrands(9);
    // The wall clock stands at 0: the flickers read row 0 of the table.
    Kit::setTimeSource(+[] { return 0.0; });
    auto* sprite = new Sprite();
    testsupport::Owned<Sprite> held(sprite);
    // An x scale of 3 lies outside the flicker's ends of 2 and 0, so a write to it would show.
    sprite->setScale(3.0f, 1.0f);
    auto flicker = startOn(Flicker::create(1.0f, 100, 100, 2.0f, 0.0f, 1.0f, 2.0f, gx::Color3B(10, 20, 30),
                                           gx::Color3B(10, 20, 30)),
                           sprite);
    // The next numbers of the seeded sequence, which the table must take.
    const unsigned before = getDrandIndex();
    float next[3] = {};
    {
        // Peeks at the three numbers to come. The guard's scope closes before the flicker updates,
        // which puts the sequence back in place so that the table draws the same three.
        const Kit::DrandIndexGuard keep(before);
        for (float& value : next) {
            value = drandf01();
        }
    }
    flicker.get()->update(0.5f);
    EXPECT_EQ(getDrandIndex(), before) << "1024 draws, once round the whole sequence";
    // The first row takes its draws in the order opacity, scale x, scale y, each raised to at
    // least 0.001. The wide range of 0 to 1000 keeps three digits of the draw, which a whole
    // number between 0 and 1 would lose.
    EXPECT_EQ(Flicker::flickerOpacity(0, 1000), static_cast<int>(mixf(0, 1000, std::max(next[0], 0.001f))));
    EXPECT_FLOAT_EQ(Flicker::flickerScaleX(0, 1), std::max(next[1], 0.001f));
    EXPECT_FLOAT_EQ(Flicker::flickerScaleY(0, 1), std::max(next[2], 0.001f));
    setDrandIndex(before + 7);
    flicker.get()->update(0.7f);
    // The index wraps at 1024, hence the remainder: from 1020, seven further on is 3.
    EXPECT_EQ(getDrandIndex(), (before + 7) % 1024) << "later flickers draw nothing";

    EXPECT_FLOAT_EQ(sprite->getScaleX(), 3.0f) << "a far end of 0 never changes scale x";
    EXPECT_GE(sprite->getScaleY(), 1.0f);
    EXPECT_LE(sprite->getScaleY(), 2.0f);
    EXPECT_EQ(sprite->getOpacity(), 100) << "equal ends give the constant value";
    EXPECT_EQ(sprite->getColor(), gx::Color3B(10, 20, 30));

    // A transition at its darkest shrinks the scale to an eighth.
    Lens::Stage stage;
    stage.transition = +[] {
        Lens::Transition t;
        t.type = 1;
        t.alpha = 0.0f;
        return t;
    };
    Lens::setStage(stage);
    // Both ends are equal on each axis, so the table has no say and the transition's factor stands
    // alone: 1 becomes 0.125 and 4 becomes 0.5.
    auto still = startOn(Flicker::create(1.0f, 255, 255, 1.0f, 1.0f, 4.0f, 4.0f, gx::Color3B::WHITE, gx::Color3B::WHITE),
                         sprite);
    still.get()->update(0.1f);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 0.125f);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 0.5f);

    // The shared values stay within their ends.
    for (int i = 0; i < 8; ++i) {
        const int o = Flicker::flickerOpacity(40, 80);
        EXPECT_GE(o, 40);
        EXPECT_LE(o, 80);
        const float s = Flicker::flickerScaleX(0.98f, 1.0f);
        EXPECT_GE(s, 0.98f);
        EXPECT_LE(s, 1.0f);
    }
    // TearDown resets the stage but not the clock, so the test clears its time source itself. The
    // checks above are EXPECTs, so a failed one still gets here.
    Kit::setTimeSource(nullptr);
}

TEST_F(Actions, ASpiralFromTheOriginTakesItsCentreAtTheSecondStep)
{
    auto node = testsupport::retained(gx::Node::create());
    const float pixel = static_cast<float>(Kit::pixel());
    auto spiral = startOn(Spiral::create(1.0f, 0.0f, 3.14159265f, 8.0f), node.get());
    // Radius and angle both grow with progress: a quarter of the way the radius is 2 of 8 pixels
    // and the angle a quarter of pi.
    spiral.get()->update(0.25f);
    EXPECT_EQ(spiral.get()->getCenter(), gx::Vec2::ZERO) << "the node stood at the origin";
    const gx::Vec2 first = node.get()->getPosition();
    EXPECT_NEAR(first.x, 2.0f * pixel * std::cos(3.14159265f / 4), 1e-4);
    EXPECT_NEAR(first.y, 2.0f * pixel * std::sin(3.14159265f / 4), 1e-4);
    // A centre of zero counts as not taken yet, so this step adopts the node's present position.
    // Halfway the angle is half of pi and the radius 4 pixels, which puts the node straight above
    // that point.
    spiral.get()->update(0.5f);
    EXPECT_EQ(spiral.get()->getCenter(), first) << "the zero centre was taken again";
    EXPECT_NEAR(node.get()->getPosition().x, first.x, 1e-4) << "a quarter turn up from the new centre";
    EXPECT_NEAR(node.get()->getPosition().y, first.y + 4.0f * pixel, 1e-4);

    node.get()->setPosition(50, 20);
    // With both angles 0 there is no turn, so the full radius of 8 pixels lies along x from the
    // node's own place.
    auto away = startOn(Spiral::create(1.0f, 0.0f, 0.0f, 8.0f), node.get());
    away.get()->update(1.0f);
    EXPECT_EQ(node.get()->getPosition(), gx::Vec2(50 + 8.0f * pixel, 20));
}

TEST_F(Actions, ParallaxShiftsTheAnchorByPointsPerUnitExceptAlongAnEmptySide)
{
    Lens::Stage stage;
    stage.parallax = +[] { return gx::Vec2(1.0f, -0.5f); };
    Lens::setStage(stage);
    const struct {
        gx::Size size;
        float scale;
        gx::Vec2 anchor;
    } cases[] = {
        {gx::Size(40, 20), 1.0f, gx::Vec2(0.5f + 0.25f, 0.5f - 0.25f)},
        {gx::Size(20, 10), 2.0f, gx::Vec2(0.5f + 0.25f, 0.5f - 0.25f)},  // the scaled size counts
        {gx::Size(0, 20), 1.0f, gx::Vec2(0.5f, 0.5f - 0.25f)},           // no width: x stays at its base
    };
    for (const auto& c : cases) {
        auto node = testsupport::retained(gx::Node::create());
        node.get()->setContentSize(c.size);
        node.get()->setScale(c.scale);
        node.get()->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
        // The stage's (1, -0.5) times 10 points gives a shift of 10 and -5 points. Divided by a
        // drawn size of 40 by 20, that is 0.25 and -0.25 of the anchor. A side of 0 can't be
        // divided by, so that axis keeps its base.
        auto parallax = startOn(Parallax::create(1.0f, gx::Vec2(10, 10)), node.get());
        parallax.get()->update(0.3f);
        EXPECT_FLOAT_EQ(node.get()->getAnchorPoint().x, c.anchor.x) << c.size.width;
        EXPECT_FLOAT_EQ(node.get()->getAnchorPoint().y, c.anchor.y) << c.size.width;
        EXPECT_EQ(node.get()->getPosition(), gx::Vec2::ZERO) << "the node itself stays";
    }
}

TEST_F(Actions, ASinkingSpriteLosesItsPictureAndAQuarterOfItsBox)
{
    auto* sprite = new Sprite();
    testsupport::Owned<Sprite> held(sprite);
    sprite->setTextureRect(gx::Rect(8, 16, 24, 40));
    auto sink = startOn(Sink::create(1.0f), sprite);
    // Halfway the picture keeps half its height, 40 to 20, with its origin unmoved. The box loses
    // a quarter of its height over the whole action, so by now an eighth: 40 to 35.
    sink.get()->update(0.5f);
    EXPECT_TRUE(sprite->getTextureRect().equals(gx::Rect(8, 16, 24, 20)));
    EXPECT_TRUE(sprite->getContentSize().equals(gx::Size(24, 35)));
    sink.get()->update(1.0f);
    EXPECT_TRUE(sprite->getTextureRect().equals(gx::Rect(8, 16, 24, 0)));
    EXPECT_TRUE(sprite->getContentSize().equals(gx::Size(24, 30))) << "three quarters of the start";

    // A node that is no sprite is left alone.
    auto node = testsupport::retained(gx::Node::create());
    node.get()->setContentSize(gx::Size(10, 10));
    auto other = startOn(Sink::create(1.0f), node.get());
    other.get()->update(1.0f);
    EXPECT_TRUE(node.get()->getContentSize().equals(gx::Size(10, 10)));
}

TEST_F(Actions, ASlideSplitsItsFrameBetweenTwoSpritesAndKeepsOneAxis)
{
    auto frame = testsupport::retained(gx::SpriteFrame::createWithTexture(nullptr, gx::Rect(0, 64, 16, 32)));
    // Slide is given a name and finds the frame through this shared cache, so the frame must be
    // registered before the action starts.
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(frame.get(), "SlideTestFall.png");
    auto* top = new Sprite();
    auto* bottom = new Sprite();
    testsupport::Owned<Sprite> heldTop(top);
    testsupport::Owned<Sprite> heldBottom(bottom);
    auto slide = startOn(Slide::create(1.0f, gx::Vec2(5, 100), gx::Vec2(0, -3), "SlideTestFall.png", bottom), top);
    // A quarter of the 32 high frame, 8, has passed to the lower sprite. The upper one keeps rows
    // 64 to 88 and the lower one starts at 88. The lower sprite stands at y 100 + 24, the height
    // still left to the upper.
    slide.get()->update(0.25f);
    EXPECT_TRUE(top->getTextureRect().equals(gx::Rect(0, 64, 16, 24))) << "the upper part, shrinking";
    EXPECT_TRUE(bottom->getTextureRect().equals(gx::Rect(0, 88, 16, 8))) << "the lower part, growing";
    EXPECT_EQ(bottom->getPosition(), gx::Vec2(5, 124));
    // The cache outlives the test, so the name is taken out again.
    gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName("SlideTestFall.png");

    // Both sprites still carry the rectangles of the slide before, so empty sizes here prove that
    // they were overwritten and not just left alone.
    auto lost = startOn(Slide::create(1.0f, gx::Vec2(5, 100), gx::Vec2(0, -1), "NoSuchFrame.png", bottom), top);
    lost.get()->update(0.5f);
    EXPECT_TRUE(top->getTextureRect().size.equals(gx::Size::ZERO)) << "an unknown frame draws empty rectangles";
    EXPECT_TRUE(bottom->getTextureRect().size.equals(gx::Size::ZERO));

    const struct {
        gx::Vec2 given;
        gx::Vec2 kept;
    } axes[] = {{{3, -5}, {0, -1}}, {{-4, 2}, {-1, 0}}, {{2, 2}, {0, 1}}, {{0, -7}, {0, -1}}, {{0.5f, 0}, {1, 0}}};
    // The axis with the larger absolute value wins and keeps its sign, at length 1; a tie such as
    // (2, 2) goes to y. The direction is settled when the action is created, so neither a frame
    // name nor a second sprite is needed.
    for (const auto& a : axes) {
        auto action = testsupport::retained(Slide::create(1.0f, gx::Vec2::ZERO, a.given, "", nullptr));
        EXPECT_EQ(action.get()->getDirection(), a.kept) << a.given.x << "," << a.given.y;
        auto copy = testsupport::retained(action.get()->reverse());
        EXPECT_EQ(copy.get()->getDirection(), a.kept) << "the copy is given the same direction";
    }
}

TEST_F(Actions, ATallyWritesTheTextOfItsProgressOnLabelsOnly)
{
    auto label = testsupport::retained(gx::Label::create());
    auto tally = startOn(Tally::create(2.0f, [](float t) { return std::to_string(static_cast<int>(t * 500)); }),
                         label.get());
    // The text function receives progress, not seconds: 0.5 times 500 gives 250, whatever the
    // duration of 2.
    tally.get()->update(0.5f);
    EXPECT_EQ(label.get()->getString(), "250");
    tally.get()->update(1.0f);
    EXPECT_EQ(label.get()->getString(), "500");
    auto node = testsupport::retained(gx::Node::create());
    auto idle = startOn(Tally::create(1.0f, [](float) { return std::string("x"); }), node.get());
    idle.get()->update(1.0f);  // nothing to write on, and no harm done
    EXPECT_EQ(Tally::create(1.0f, nullptr), nullptr) << "a tally without a text function is no action";
}

}  // namespace
