// Speed (an action run at another pace) and Follow (a node kept in view
// within world bounds), stepped through an action manager by hand.

#include <gtest/gtest.h>

#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXFollow.h"
#include "actions/GXPropertyActions.h"
#include "actions/GXSpeed.h"
#include "runtime/GXDirector.h"
#include "support/TestGLView.h"

namespace {

using gx::Rect;
using gx::Vec2;

using SpeedTest = actiontest::ActionFixture;

// The first step only shows t = 0, whatever its length. After it, a one-second move needs 1 /
// (0.25 * speed) steps: 8 at half speed, 4 at normal speed, 2 at double speed.
TEST_F(SpeedTest, TheInnerActionSeesScaledDeltas)
{
    struct Case {
        float speed;
        int stepsToFinish;  // steps of 0.25 s after the first (which shows t = 0)
    };
    for (const Case& c : {Case{0.5f, 8}, Case{2.0f, 2}, Case{1.0f, 4}}) {
        node->setPosition(0, 0);
        run(gx::Speed::create(gx::MoveBy::create(1.0f, Vec2(100, 0)), c.speed));
        step(0.25f);
        // Starts at 1 and so stops one step short of the end. At speed 2 it runs once and leaves x
        // at 50, and the step after the checks brings it to 100.
        for (int i = 1; i < c.stepsToFinish; ++i) {
            step(0.25f);
        }
        EXPECT_TRUE(running()) << c.speed;
        EXPECT_LT(node->getPosition().x, 100.0f) << c.speed;
        step(0.25f);
        EXPECT_FALSE(running()) << c.speed;
        EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f) << c.speed;
    }
}

// Ten one-second steps at factor 0 must leave a one-second move at its start and unfinished.
TEST_F(SpeedTest, ZeroFreezesAndClonesAndReversesKeepTheFactor)
{
    auto* frozen = run(gx::Speed::create(gx::MoveBy::create(1.0f, Vec2(100, 0)), 0.0f));
    for (int i = 0; i < 10; ++i) {
        step(1.0f);
    }
    EXPECT_TRUE(running());
    EXPECT_FALSE(frozen->isDone());
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);
    // A frozen action never ends by itself, and left in place it would keep the node busy when the
    // reverse is checked below.
    manager->removeAllActionsFromTarget(node);

    gx::Speed* speed = gx::Speed::create(gx::MoveBy::create(1.0f, Vec2(100, 0)), 4.0f);
    gx::Speed* back = speed->reverse();
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->getSpeed(), 4.0f);
    run(back);
    step(0.0f);
    // At factor 4, a quarter second covers the whole inner second. The forward action never ran,
    // so the reverse goes from 0 to -100.
    step(0.25f);
    EXPECT_FALSE(running());
    EXPECT_FLOAT_EQ(node->getPosition().x, -100.0f);

    gx::Speed* copy = speed->clone();
    // The copy wraps its own inner action, since a shared one would carry the progress of one
    // Speed into the other.
    EXPECT_NE(copy->getInnerAction(), speed->getInnerAction());
    EXPECT_FLOAT_EQ(copy->getSpeed(), 4.0f);
    // Nothing to wrap: a "To" action has no reverse, and no inner action at all.
    EXPECT_EQ(gx::Speed::create(gx::MoveTo::create(1.0f, Vec2(1, 1)), 1.0f)->reverse(), nullptr);
    EXPECT_EQ(gx::Speed::create(nullptr, 1.0f), nullptr);
}

// The view is 400 by 300, and the expected positions below come from its middle, (200, 150).
class FollowTest : public actiontest::ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        gx::Director::getInstance()->setOpenGLView(testsupport::TestGLView::create(-1, 400, 300));
        followed = gx::Node::create();
        // Holds a reference of the fixture's own, so the node lives until the release in TearDown.
        followed->retain();
        followed->onEnter();  // running, so the follow is not done
    }
    // Undoes SetUp in reverse order: the node leaves the running state while still referenced, and
    // the base fixture goes last.
    void TearDown() override
    {
        followed->onExit();
        followed->release();
        ActionFixture::TearDown();
    }
    gx::Node* followed = nullptr;
};

// The target is placed at (200, 150) minus the followed position, so (50, 20) gives (150, 130).
// With a world, the result is then clamped: following x = 3000 asks for -2800 and gets 400 - 2000
// = -1600, and following x = -500 asks for 700 and gets 0.
TEST_F(FollowTest, TheTargetKeepsTheFollowedNodeInTheMiddleWithinTheWorld)
{
    struct Case {
        const char* what;
        Rect world;
        std::vector<std::pair<Vec2, Vec2>> followedAndTarget;
    };
    const Case cases[] = {
        {"no world", Rect::ZERO, {{{50, 20}, {150, 130}}, {{-10, 400}, {210, -250}}}},
        // Narrower and lower than the screen: the bounds meet, nothing moves.
        {"small world", Rect(0, 0, 100, 100), {{{50, 20}, {7, 9}}, {{1000, -1000}, {7, 9}}}},
        // 2000 wide on a 400-wide screen: x between -1600 and 0; y pinned at 0.
        {"wide world", Rect(0, 0, 2000, 300),
         {{{0, 0}, {0, 0}}, {{1000, 50}, {-800, 0}}, {{3000, 0}, {-1600, 0}}, {{-500, 0}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        // A position none of the formulas gives, so the small world case can show that the node
        // was left alone.
        node->setPosition(7, 9);
        gx::Follow* follow = run(gx::Follow::create(followed, c.world));
        // A zero rectangle stands for "no bounds", not for a world of no size.
        EXPECT_EQ(follow->isBoundarySet(), !c.world.equals(Rect::ZERO)) << c.what;
        for (const auto& [where, expected] : c.followedAndTarget) {
            followed->setPosition(where);
            step(0.1f);
            EXPECT_EQ(node->getPosition(), expected) << c.what << " followed at " << where.x << "," << where.y;
        }
        // The followed node is still running, so the follow would not end before the next case
        // starts its own.
        manager->removeAllActionsFromTarget(node);
    }
}

TEST_F(FollowTest, ItEndsWhenTheFollowedNodeStopsRunning)
{
    gx::Follow* follow = run(gx::Follow::create(followed));
    step(0.1f);
    EXPECT_TRUE(running());
    followed->onExit();
    step(0.1f);
    EXPECT_FALSE(running());
    EXPECT_EQ(follow->getTarget(), nullptr);
    // Evens out the onExit above, as TearDown calls onExit once more.
    followed->onEnter();

    gx::Follow* copy = gx::Follow::create(followed, Rect(0, 0, 2000, 300))->clone();
    // The clone follows the very same node, not a copy of it.
    EXPECT_EQ(copy->getFollowedNode(), followed);
    EXPECT_TRUE(copy->isBoundarySet());
    EXPECT_EQ(gx::Follow::create(nullptr), nullptr);
}

}  // namespace
