// Point arrays, the cardinal spline curve, and the spline actions moving a
// node (updated by hand after a start, or stepped through a manager).

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXCardinalSpline.h"
#include "actions/GXPropertyActions.h"

namespace {

using gx::CardinalSplineBy;
using gx::CardinalSplineTo;
using gx::PointArray;
using gx::Vec2;

// The size passed to create only makes room; the array holds just the points added after it, in
// the given order.
PointArray* pointsOf(const std::vector<Vec2>& points)
{
    PointArray* array = PointArray::create(static_cast<ssize_t>(points.size()));
    for (const Vec2& p : points) {
        array->addControlPoint(p);
    }
    return array;
}

// Returns a copy, so the result stays as it was when the array is changed later.
std::vector<Vec2> contents(const PointArray* array)
{
    return array->getControlPoints();
}

// Curve points are sums of weighted floats, so they are compared within a tolerance; exact
// equality could fail on rounding.
void expectNear(const Vec2& actual, const Vec2& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

using SplineTest = actiontest::ActionFixture;

// Reads and writes treat a bad index differently: a read takes the nearest end point, while a
// write throws. An empty array has no nearest point, so there even a read throws.
TEST_F(SplineTest, PointArraysClampReadsAndRefuseBadWrites)
{
    PointArray* points = pointsOf({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(points->getControlPointAtIndex(-3), Vec2(1, 1));
    EXPECT_EQ(points->getControlPointAtIndex(points->count() + 5), Vec2(3, 3));
    // Index 3 is one past the last of three points.
    EXPECT_THROW(points->replaceControlPoint(Vec2(9, 9), 3), std::out_of_range);
    EXPECT_THROW(PointArray::create(0)->getControlPointAtIndex(0), std::out_of_range);

    points->insertControlPoint(Vec2(0, 0), 0);
    // An index equal to the count is allowed and appends. The array is then 0 to 4 in order, so
    // removing index 2 drops (2, 2).
    points->insertControlPoint(Vec2(4, 4), points->count());
    points->removeControlPointAtIndex(2);
    EXPECT_EQ(contents(points), (std::vector<Vec2>{{0, 0}, {1, 1}, {3, 3}, {4, 4}}));

    EXPECT_EQ(contents(points->reverse()), (std::vector<Vec2>{{4, 4}, {3, 3}, {1, 1}, {0, 0}}));
    PointArray* copy = points->clone();
    copy->replaceControlPoint(Vec2(8, 8), 0);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(0, 0));  // copies share no points
    PointArray* three = pointsOf({{1, 0}, {2, 0}, {3, 0}});
    // Changes the array itself, unlike reverse, which returns another one. With an odd count the
    // middle point stays in place.
    three->reverseInline();
    EXPECT_EQ(contents(three), (std::vector<Vec2>{{3, 0}, {2, 0}, {1, 0}}));
}

// The curve runs from the second point to the third; the outer two only shape the tangents. So t =
// 0 and t = 1 must hit the inner points at any tension.
TEST_F(SplineTest, TheCurvePassesThroughItsInnerPoints)
{
    const Vec2 p0(0, 0), p1(1, 0), p2(2, 0), p3(3, 0);
    // Both tangents are equal on this evenly spaced line, so they cancel at the midpoint and leave
    // (1 + 2) / 2 = 1.5.
    expectNear(gx::gxCardinalSplineAt(p0, p1, p2, p3, 0.5f, 0.5f), Vec2(1.5f, 0), "midway on a line");
    const Vec2 q0(0, 0), q1(1, 2), q2(4, -1), q3(5, 5);
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        expectNear(gx::gxCardinalSplineAt(q0, q1, q2, q3, tension, 0.0f), q1, "t = 0");
        expectNear(gx::gxCardinalSplineAt(q0, q1, q2, q3, tension, 1.0f), q2, "t = 1");
    }
    // Tension 1 is a straight line between p1 and p2 (in Hermite timing).
    const Vec2 straight = gx::gxCardinalSplineAt(q0, q1, q2, q3, 1.0f, 0.5f);
    expectNear(straight, (q1 + q2) * 0.5f, "tension 1 midway");
}

TEST_F(SplineTest, ActionsFindTheSegmentAndLocalTime)
{
    // Five points make four segments of 0.25 each. At 0.6 the quotient is 2.4, so the curve runs
    // from five[2] to five[3] with five[1] and five[4] as neighbours.
    const std::vector<Vec2> five = {{0, 0}, {10, 0}, {20, 10}, {30, 0}, {40, 20}};
    auto* to = CardinalSplineTo::create(1.0f, pointsOf(five), 0.3f);
    to->startWithTarget(node);
    to->update(0.6f);  // delta t 0.25: segment 2, local t 0.4
    expectNear(node->getPosition(), gx::gxCardinalSplineAt(five[1], five[2], five[3], five[4], 0.3f, 0.4f),
               "t = 0.6");
    // At the very end, dividing by 0.25 gives segment 4, one past the last, so this time needs its
    // own handling to land on the last point.
    to->update(1.0f);
    expectNear(node->getPosition(), five[4], "t = 1");

    // Relative: from where the node stands.
    node->setPosition(100, 50);
    PointArray* path = pointsOf({{0, 0}, {10, 0}, {10, 10}});
    auto* by = run(CardinalSplineBy::create(1.0f, path, 0.5f));
    // The first step shows t = 0 and the next four cover the second; the sixth is spare.
    for (int i = 0; i < 6; ++i) {
        step(0.25f);
    }
    EXPECT_FALSE(running());
    expectNear(node->getPosition(), Vec2(110, 60), "relative end");
    // The reverse undoes the moves last to first: (0, 10) becomes (0, -10), then (10, 0) adds
    // (-10, 0). The path still starts at (0, 0), as a relative one must.
    EXPECT_EQ(contents(by->reverse()->getPoints()), (std::vector<Vec2>{{0, 0}, {0, -10}, {-10, -10}}));
    EXPECT_NE(by->clone()->getPoints(), by->getPoints());

    // Catmull-Rom versions: tension 0.5, same classes back.
    gx::CatmullRomTo* rom = gx::CatmullRomTo::create(2.0f, pointsOf(five));
    EXPECT_FLOAT_EQ(rom->getTension(), 0.5f);
    EXPECT_FLOAT_EQ(rom->reverse()->getTension(), 0.5f);
    // A "To" spline holds positions, so its reverse is the same points back to front, with no
    // signs changed.
    EXPECT_EQ(contents(rom->reverse()->getPoints()).front(), five.back());
    // Uses the same path as the relative spline above, so the equal result also shows that
    // reversing left the caller's points alone.
    gx::CatmullRomBy* romBy = gx::CatmullRomBy::create(2.0f, path);
    EXPECT_EQ(contents(romBy->reverse()->getPoints()), (std::vector<Vec2>{{0, 0}, {0, -10}, {-10, -10}}));
    EXPECT_FLOAT_EQ(romBy->clone()->getDuration(), 2.0f);
}

TEST_F(SplineTest, OutsideMovesAreKeptInEveryLaterUpdate)
{
    const std::vector<Vec2> line = {{0, 0}, {100, 0}, {200, 0}};
    // Gives the undisturbed position at time t by running the same spline on a fresh node that
    // nothing else moves. The tests below compare against this plus the expected push.
    auto path = [&](float t) {
        auto* probe = gx::Node::create();
        auto* spline = CardinalSplineTo::create(1.0f, pointsOf(line), 0.0f);
        spline->startWithTarget(probe);
        spline->update(t);
        return probe->getPosition();
    };

    // One push of (0, 5): the node stays pushed from then on.
    auto* spline = CardinalSplineTo::create(1.0f, pointsOf(line), 0.0f);
    spline->startWithTarget(node);
    spline->update(0.25f);
    node->setPosition(node->getPosition() + Vec2(0, 5));
    for (float t : {0.5f, 0.75f, 1.0f}) {
        spline->update(t);
        expectNear(node->getPosition(), path(t) + Vec2(0, 5), "after one push");
    }

    // Another action moving it every frame: the sum of its moves is kept.
    node->setPosition(0, 0);
    run(CardinalSplineTo::create(1.0f, pointsOf(line), 0.0f));
    run(gx::MoveBy::create(1.0f, Vec2(0, 40)));
    step(0.0f);
    for (int i = 1; i <= 4; ++i) {
        step(0.25f);
        // After i quarter steps the other action has added 40 * 0.25 * i = 10 * i to y.
        expectNear(node->getPosition(), path(0.25f * static_cast<float>(i)) + Vec2(0, 10.0f * static_cast<float>(i)),
                   "pushed every frame");
    }

    // A restart forgets earlier pushes.
    spline->startWithTarget(node);
    spline->update(0.5f);
    expectNear(node->getPosition(), path(0.5f), "after a restart");
}

// One point places the node on that point, while an empty array leaves it where it is. A null
// array is refused at creation instead.
TEST_F(SplineTest, FewerThanTwoPointsHoldStill)
{
    auto* one = CardinalSplineTo::create(1.0f, pointsOf({{3, 4}}), 0.5f);
    one->startWithTarget(node);
    one->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));
    node->setPosition(1, 1);
    auto* none = CardinalSplineTo::create(1.0f, PointArray::create(0), 0.5f);
    none->startWithTarget(node);
    none->update(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(1, 1));
    EXPECT_EQ(CardinalSplineTo::create(1.0f, nullptr, 0.5f), nullptr);
}

}  // namespace
