// Node property actions: the value each one writes at a given time, stacking
// of moves, and reverses.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"

namespace {

using actiontest::number;
using gx::Node;
using gx::Vec2;
using gx::Vec3;

// Reads the 3D position, so a case about a flat move also shows what happened to z.
std::string position(Node* n)
{
    Vec3 p = n->getPosition3D();
    return "pos " + number(p.x) + "," + number(p.y) + "," + number(p.z);
}

// The z turn is reported through the two rotation skews instead of r.z, since they can differ.
// RotateBy by (10, 20, 30) at half time reads "rot 5,10,15,15", the 15 appearing twice, while
// RotateTo with 90 and -90 reads 45 and -45.
std::string rotation(Node* n)
{
    Vec3 r = n->getRotation3D();
    return "rot " + number(r.x) + "," + number(r.y) + "," + number(n->getRotationSkewX()) + "," +
           number(n->getRotationSkewY());
}

// Includes z because a two-value ScaleTo also changes it: a z of 5 must end at 1.
std::string scale(Node* n)
{
    return "scale " + number(n->getScaleX()) + "," + number(n->getScaleY()) + "," + number(n->getScaleZ());
}

std::string skew(Node* n)
{
    return "skew " + number(n->getSkewX()) + "," + number(n->getSkewY());
}

// The channels are bytes, and std::to_string widens them to int, so they print as numbers and not
// as characters.
std::string color(Node* n)
{
    const gx::Color3B& c = n->getColor();
    return "color " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

std::string opacity(Node* n)
{
    return "opacity " + std::to_string(n->getOpacity());
}

std::string visible(Node* n)
{
    return n->isVisible() ? "shown" : "hidden";
}

// One row of the table. The action is given as a factory, not as a ready object, because the table
// is built during static initialisation, before a fixture or node exists; make is called inside
// the test body. The time t is the value handed straight to update, a fraction of the duration
// from 0 to 1, and expected must match the text of read exactly.
struct ValueCase {
    const char* name;
    std::function<void(Node*)> setup;
    std::function<gx::ActionInterval*()> make;
    float t;
    std::function<std::string(Node*)> read;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in a failure, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// Setup for the cases that start from the node just as the fixture made it.
void none(Node*) {}

// The same config serves both Bezier actions, which read it differently: BezierBy takes the points
// as offsets from the start, BezierTo as positions. From (10, 10), a BezierTo whose end is (110,
// 10) finishes at exactly that point.
gx::gxBezierConfig bezier(Vec2 c1, Vec2 c2, Vec2 end)
{
    gx::gxBezierConfig config;
    config.controlPoint_1 = c1;
    config.controlPoint_2 = c2;
    config.endPosition = end;
    return config;
}

// Halves are cut, not rounded: 127.5 reads 127, and a tint from 130 to 31 reads 80 at halfway.
// Tint sums wrap as bytes, so 200 + 100 gives 300 - 256 = 44. RotateTo from 350 to 10 turns by +20
// and ends at 370. Two jumps of height 50 take half the time each, so they peak at 0.25 and 0.75.
// The Bezier weights at halfway are 1/8, 3/8, 3/8, 1/8, giving x = 37.5 + 12.5 = 50 and y = 75.
// Five blinks make slices of 0.2, hidden for the first 0.1.
const ValueCase kValues[] = {
    {"FadeToHalfway", [](Node* n) { n->setOpacity(0); }, [] { return gx::FadeTo::create(1, 255); }, 0.5f, opacity,
     "opacity 127"},
    {"FadeToEnd", [](Node* n) { n->setOpacity(0); }, [] { return gx::FadeTo::create(1, 255); }, 1, opacity,
     "opacity 255"},
    {"FadeInHalfway", [](Node* n) { n->setOpacity(0); }, [] { return gx::FadeIn::create(1); }, 0.5f, opacity,
     "opacity 127"},
    {"FadeOutEnd", none, [] { return gx::FadeOut::create(1); }, 1, opacity, "opacity 0"},
    {"TintByWrapsAChannel", [](Node* n) { n->setColor(gx::Color3B(200, 10, 20)); },
     [] { return gx::TintBy::create(1, 100, -10, 5); }, 1, color, "color 44,0,25"},
    {"TintToHalfway", [](Node* n) { n->setColor(gx::Color3B(110, 120, 130)); },
     [] { return gx::TintTo::create(1, 10, 20, 31); }, 0.5f, color, "color 60,70,80"},
    {"RotateToTurnsTheShortWayForward", [](Node* n) { n->setRotation(350); },
     [] { return gx::RotateTo::create(1, 10); }, 1, rotation, "rot 0,0,370,370"},
    {"RotateToAFullTurnAwayDoesNotTurn", [](Node* n) { n->setRotation(-350); },
     [] { return gx::RotateTo::create(1, 10); }, 1, rotation, "rot 0,0,-350,-350"},
    {"RotateToBothSkews", none, [] { return gx::RotateTo::create(1, 90, -90); }, 0.5f, rotation,
     "rot 0,0,45,-45"},
    {"RotateBy3D", none, [] { return gx::RotateBy::create(1, Vec3(10, 20, 30)); }, 0.5f, rotation,
     "rot 5,10,15,15"},
    {"RotateBySkews", [](Node* n) { n->setRotation(10); }, [] { return gx::RotateBy::create(1, 20, 40); }, 0.5f,
     rotation, "rot 0,0,20,30"},
    {"ScaleToTwoValuesSetsZToOne", [](Node* n) { n->setScaleZ(5); }, [] { return gx::ScaleTo::create(1, 2, 3); },
     1, scale, "scale 2,3,1"},
    {"ScaleToHalfway", none, [] { return gx::ScaleTo::create(1, 3); }, 0.5f, scale, "scale 2,2,2"},
    {"ScaleByMultiplies", [](Node* n) { n->setScale(3); }, [] { return gx::ScaleBy::create(1, 2); }, 1, scale,
     "scale 6,6,6"},
    {"SkewToWrapsTheStartByAHalfTurn", [](Node* n) { n->setSkewX(200); },
     [] { return gx::SkewTo::create(1, 30, 0); }, 0, skew, "skew 20,0"},
    {"SkewToEnd", [](Node* n) { n->setSkewY(370); }, [] { return gx::SkewTo::create(1, 30, 20); }, 1, skew,
     "skew 30,20"},
    {"SkewByAdds", [](Node* n) { n->setSkewX(5); }, [] { return gx::SkewBy::create(1, 10, 20); }, 1, skew,
     "skew 15,20"},
    {"JumpAtTheTopOfTheFirstJump", none, [] { return gx::JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.25f,
     position, "pos 25,50,0"},
    {"JumpBetweenJumps", none, [] { return gx::JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.5f, position,
     "pos 50,0,0"},
    {"JumpAtTheTopOfTheSecondJump", none, [] { return gx::JumpBy::create(1, Vec2(100, 0), 50, 2); }, 0.75f,
     position, "pos 75,50,0"},
    {"JumpToEnd", [](Node* n) { n->setPosition(10, 10); }, [] { return gx::JumpTo::create(1, Vec2(0, 40), 5, 3); },
     1, position, "pos 0,40,0"},
    {"MoveTo2DTakesZToZero", [](Node* n) { n->setPositionZ(3); }, [] { return gx::MoveTo::create(1, Vec2(4, 8)); },
     0.5f, position, "pos 2,4,1.5"},
    {"MoveBy3D", [](Node* n) { n->setPosition(1, 1); }, [] { return gx::MoveBy::create(1, Vec3(2, 4, 6)); }, 0.5f,
     position, "pos 2,3,3"},
    {"BezierByHalfway", none,
     [] { return gx::BezierBy::create(1, bezier(Vec2(0, 100), Vec2(100, 100), Vec2(100, 0))); }, 0.5f, position,
     "pos 50,75,0"},
    {"BezierToEnd", [](Node* n) { n->setPosition(10, 10); },
     [] { return gx::BezierTo::create(1, bezier(Vec2(0, 100), Vec2(100, 100), Vec2(110, 10))); }, 1, position,
     "pos 110,10,0"},
    {"BlinkHiddenInTheFirstHalfOfASlice", none, [] { return gx::Blink::create(1, 5); }, 0.05f, visible, "hidden"},
    {"BlinkShownInTheSecondHalfOfASlice", none, [] { return gx::Blink::create(1, 5); }, 0.15f, visible, "shown"},
    {"BlinkZeroTimesStaysHidden", none, [] { return gx::Blink::create(1, 0); }, 0.9f, visible, "hidden"},
};

// ActionFixture already derives from the GoogleTest base, so only the parameter interface is mixed
// in; TestWithParam would bring a second test base.
class PropertyValue : public actiontest::ActionFixture, public ::testing::WithParamInterface<ValueCase> {
};

// Setup must come before run, because relative actions count from the state it leaves:
// RotateBySkews starts at 10 and reads 10 + 20 * 0.5 = 20. Calling update directly sets the time
// exactly, with no step sizes to add up.
TEST_P(PropertyValue, NodeReadsThisAtTime)
{
    const ValueCase& c = GetParam();
    c.setup(node);
    gx::ActionInterval* action = run(c.make());
    action->update(c.t);
    EXPECT_EQ(c.read(node), c.expected);
    // No step has carried the action to its end, so it is taken off by hand.
    manager->removeAllActions();
}

// The case name becomes the last part of the test name, so a new row needs a name that is unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Actions, PropertyValue, ::testing::ValuesIn(kValues),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

using PropertyActionTest = actiontest::ActionFixture;

// Four actions change the same position in the same frames. This works only if each adds its own
// share to what it finds instead of writing start plus progress, which would wipe out the moves of
// the others.
TEST_F(PropertyActionTest, MovesStackWithWhateverElseMovesTheNode)
{
    run(gx::MoveBy::create(1, Vec2(10, 0)));
    run(gx::MoveBy::create(1, Vec2(0, 5)));
    run(gx::JumpBy::create(1, Vec2(0, 0), 7, 1));
    run(gx::BezierBy::create(1, bezier(Vec2(0, 0), Vec2(0, 0), Vec2(-1, -1))));
    // The zero step shows the starting state; the other three add up to the full second.
    stepAll({0, 0.25f, 0.5f, 0.25f});
    // The sum of the four ends: x = 10 + 0 + 0 - 1 and y = 0 + 5 + 0 - 1. The jump adds nothing,
    // being back on the ground at its end.
    EXPECT_EQ(position(node), "pos 9,4,0");
    EXPECT_FALSE(running());

    // A MoveTo that something else pushes ends displaced by the push.
    node->setPosition(0, 0);
    run(gx::MoveTo::create(1, Vec2(10, 10)));
    run(gx::MoveBy::create(1, Vec2(3, 0)));
    stepAll({0, 1});
    EXPECT_EQ(position(node), "pos 13,10,0");
}

// Every action here is followed by its reverse, and the node must read as it did at first. The
// reverse is made before the action has started, so it can rest only on the amounts given to
// create, not on a start value read from the node. The scales are undone by division: 3 * 2
// becomes 6, then 3 again.
TEST_F(PropertyActionTest, ByActionsReverseIntoTheChangeUndone)
{
    node->setPosition(1, 2);
    node->setScale(3);
    node->setRotation(5);
    node->setColor(gx::Color3B(10, 20, 30));
    node->setSkewX(4);
    const std::vector<gx::ActionInterval*> actions = {
        gx::MoveBy::create(1, Vec3(5, 6, 7)),
        gx::ScaleBy::create(1, 2, 4, 0.5f),
        gx::RotateBy::create(1, 30, 60),
        gx::RotateBy::create(1, Vec3(1, 2, 3)),
        gx::TintBy::create(1, 100, -20, 7),
        gx::SkewBy::create(1, 10, 12),
        gx::JumpBy::create(1, Vec2(8, 9), 4, 2),
        gx::BezierBy::create(1, bezier(Vec2(1, 5), Vec2(3, 7), Vec2(6, 2))),
    };
    const std::string before = position(node) + scale(node) + rotation(node) + color(node) + skew(node);
    for (gx::ActionInterval* action : actions) {
        // The nullptr ends the variable argument list. The sequence lasts two seconds, so the two
        // steps of 1 finish the action and then its reverse.
        run(gx::Sequence::create(action, action->reverse(), nullptr));
        stepAll({0, 1, 1});
        // Any leftover would also spoil the later rounds, as the node is not reset between them;
        // typeid names the action at fault.
        EXPECT_EQ(position(node) + scale(node) + rotation(node) + color(node) + skew(node), before)
            << typeid(*action).name();
    }
}

// A "To" action names an end and not a change, so there is nothing to negate and reverse gives
// null. Callers that build a sequence from a reverse have to allow for that.
TEST_F(PropertyActionTest, ToActionsHaveNoReverseButClone)
{
    const std::vector<gx::ActionInterval*> actions = {
        gx::MoveTo::create(1, Vec2(1, 1)),    gx::RotateTo::create(1, 10),   gx::SkewTo::create(1, 1, 1),
        gx::JumpTo::create(1, Vec2(), 1, 1),  gx::BezierTo::create(1, {}),   gx::ScaleTo::create(1, 2),
        gx::FadeTo::create(1, 9),             gx::TintTo::create(1, 1, 2, 3),
    };
    for (gx::ActionInterval* action : actions) {
        EXPECT_EQ(action->reverse(), nullptr) << typeid(*action).name();
        gx::ActionInterval* copy = action->clone();
        // Has to stop the test here, since typeid applied to a dereferenced null pointer throws
        // std::bad_typeid.
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, action);
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_EQ(copy->getDuration(), 1.0f);
    }
}

// The reverse of a fade out must climb back to 128, not to a full 255. It is created before the
// fade has run, so it has to look up the starting opacity later, through its link to the original
// action. That is why the original must run first.
TEST_F(PropertyActionTest, AFadeReversedReturnsToWhereItBegan)
{
    node->setOpacity(128);
    auto* fadeOut = gx::FadeOut::create(1);
    run(gx::Sequence::create(fadeOut, fadeOut->reverse(), nullptr));
    stepAll({0, 1, 0.5f});
    EXPECT_EQ(node->getOpacity(), 64);  // halfway back
    step(0.5f);
    EXPECT_EQ(node->getOpacity(), 128);
    // A clone has no link: it fades in to 255.
    auto* fadeIn = gx::FadeIn::create(1);
    // Linked to a fade that began at 128, this action would stop there. The clone reaching 255
    // shows that the link was not copied.
    fadeIn->setReverseAction(fadeOut);
    run(fadeIn->clone());
    stepAll({0, 1});
    EXPECT_EQ(node->getOpacity(), 255);
}

// Both starting states are tried, because a blink that simply ended on "shown" would pass the
// first round and fail only the second.
TEST_F(PropertyActionTest, BlinkRestoresTheVisibilityItFound)
{
    for (bool shown : {true, false}) {
        node->setVisible(shown);
        run(gx::Blink::create(1, 3));
        EXPECT_EQ(stepAll({0, 0.1f, 0.3f, 0.6f}), 4);
        EXPECT_EQ(node->isVisible(), shown);
    }
    // Stopped early by a composition too.
    node->setVisible(true);
    run(gx::Sequence::create(gx::Blink::create(1, 4), gx::DelayTime::create(1), nullptr));
    // The last step jumps from 0.1 to 1.1 seconds, past the end of the blink at 1.0 and into the
    // delay. The sequence has to finish the blink, or the node could be left hidden.
    stepAll({0, 0.1f, 1.0f});
    EXPECT_TRUE(node->isVisible());
}

// The steps add up to 0.4 for a duration of 0.3, so the last one overshoots, and the value must
// still stop at exactly 10. The reverse reports to the same callback, which is why seen is cleared
// before it runs.
TEST_F(PropertyActionTest, ActionFloatReachesItsEndExactlyAndReversesTheRange)
{
    std::vector<float> seen;
    auto* counter = gx::ActionFloat::create(0.3f, 0, 10, [&seen](float v) { seen.push_back(v); });
    run(counter);
    stepAll({0, 0.1f, 0.1f, 0.2f});
    // Must hold before front and back are called, which are undefined on an empty vector.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 10.0f);
    seen.clear();
    run(counter->reverse());
    stepAll({0, 1});
    EXPECT_EQ(seen, (std::vector<float>{10, 0}));
}

// The two entry points report a bad count differently: initWithDuration returns false, while
// create still hands back an action that is not null. That action must be able to run its full
// time and leave the node visible.
TEST_F(PropertyActionTest, NegativeCountsAreRefusedButStillGiveAnAction)
{
    gx::JumpBy* jump = gx::JumpBy::create(1, Vec2(5, 5), 10, 2);
    EXPECT_FALSE(jump->initWithDuration(1, Vec2(5, 5), 10, -1));
    gx::Blink* blink = gx::Blink::create(1, -3);
    ASSERT_NE(blink, nullptr);
    run(blink);
    stepAll({0, 0.5f, 0.5f});
    EXPECT_TRUE(node->isVisible());
}

}  // namespace
