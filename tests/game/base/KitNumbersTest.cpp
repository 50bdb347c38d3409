/*
 * Feeds the number, colour and shape helpers values with known answers, including swapped limits,
 * infinities and NaN. The clamp tables send one row through several variants of a helper, so that
 * these cannot drift apart. Results that come out exactly are compared with EXPECT_EQ, and those
 * that may carry a rounding error with a tolerance.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/Kit.h"
#include "base/KitTypes.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "renderer/GXVec3.h"
#include "runtime/gxTypes.h"
#include "scene/GXNode.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();
const double kInfD = std::numeric_limits<double>::infinity();
const double kNanD = std::numeric_limits<double>::quiet_NaN();

TEST(KitNumbers, Clamps)
{
    // With the limits swapped the lower one wins: 5 between 10 and 0 gives 10. NaN counts as 0 and
    // is then clamped, so 0.2..1 gives 0.2 and -1..1 gives 0. Either infinity ends at the upper
    // limit.
    struct {
        float x, lo, hi, expected;
    } clamps[] = {
        {5, 0, 10, 5},          {-1, 0, 10, 0},    {11, 0, 10, 10},
        {5, 10, 0, 10},         {-5, 10, 0, 10},   {kNan, 0.2f, 1, 0.2f},
        {kNan, -1, 1, 0},       {-kInf, 0, 1, 1},  {kInf, 0, 1, 1},
        {kInf, 0, FLT_MAX, FLT_MAX},
    };
    for (const auto& c : clamps) {
        EXPECT_EQ(clampf(c.x, c.lo, c.hi), c.expected) << c.x << " in " << c.lo << ".." << c.hi;
        EXPECT_EQ(clampd(c.x, c.lo, c.hi), static_cast<double>(c.expected));
        // Converting NaN or an infinity to int is undefined, so the integer variant gets only the
        // finite rows, which hold whole numbers and lose nothing in the casts.
        if (!std::isnan(c.x) && !std::isinf(c.x)) {
            EXPECT_EQ(clampi(static_cast<int>(c.x), static_cast<int>(c.lo), static_cast<int>(c.hi)),
                      static_cast<int>(c.expected));
        }
    }
    EXPECT_EQ(clampd(kInfD, 0, DBL_MAX), DBL_MAX);
    EXPECT_EQ(clampd(-kInfD, 0, 2), 2);
    EXPECT_EQ(clampd(kNanD, 0.5, 1), 0.5);

    // Minus infinity goes to 1 in the 0..1 form but to 0 in the form without an upper limit.
    struct {
        float x, zeroOne, zeroUp;
    } oneSided[] = {
        {kNan, 0, 0}, {kInf, 1, FLT_MAX}, {-kInf, 1, 0}, {2, 1, 2}, {-2, 0, 0}, {0.5f, 0.5f, 0.5f},
    };
    for (const auto& c : oneSided) {
        EXPECT_EQ(clampf01(c.x), c.zeroOne) << c.x;
        EXPECT_EQ(clampd01(c.x), c.zeroOne) << c.x;
        EXPECT_EQ(clampf0(c.x), c.zeroUp) << c.x;
    }
    EXPECT_EQ(clampd0(kInfD), DBL_MAX);
    EXPECT_EQ(clampd0(-kInfD), 0);
    EXPECT_EQ(clampi0(-3), 0);
    EXPECT_EQ(clampi0(3), 3);
}

TEST(KitNumbers, RangesDefaultsAndRoundings)
{
    for (int x : {3, 5, 7}) {
        EXPECT_TRUE(betweeni(7, 3, x)) << x;
    }
    EXPECT_FALSE(betweeni(7, 3, 8));
    EXPECT_FALSE(betweenf(0, 1, kNan));
    EXPECT_TRUE(betweend(1, -1, 0));
    EXPECT_EQ(defaulti(0, 4), 4);
    EXPECT_EQ(defaulti(-1, 4), -1);
    // The default replaces zero, and -0.0 equals zero; NaN does not, so it is kept.
    EXPECT_EQ(defaultf(-0.0f, 2), 2);
    EXPECT_TRUE(std::isnan(defaultf(kNan, 2)));
    EXPECT_EQ(defaultd(0.25, 2), 0.25);

    // 12.5 goes to 13 and -12.5 to -13: halves round away from zero.
    EXPECT_EQ(x100(0.125f), 13);
    EXPECT_EQ(x100(-0.125f), -13);
    EXPECT_EQ(x100(0.125), 13);
    EXPECT_EQ(ms(0.0015), 2);
    EXPECT_EQ(ms(-0.0025), -3);
    // A range whose first end is the larger gives that end; 2.5 rounds to 3, and a t of 2 counts
    // as 1.
    EXPECT_EQ(withinRange(10, 0, 0.5f), 10);
    EXPECT_EQ(withinRange(0, 10, 0.25f), 3);
    EXPECT_EQ(withinRange(0, 10, 2.0f), 10);
    EXPECT_EQ(squared(65536), 0) << "wraps at 32 bits";
    EXPECT_EQ(squared(-3), 9);
    EXPECT_EQ(manhattanDist(1, 2, -2, 6), 7);
    EXPECT_EQ(reciprocal(0.0f), 0.0f);
    EXPECT_EQ(reciprocal(4.0), 0.25);
    // An exact half is lowered slightly, so that rounding it afterwards gives 2 rather than 3.
    EXPECT_EQ(prepRoundf(2.5f), 2.499f);
    EXPECT_EQ(prepRoundf(2.4f), 2.4f);
}

TEST(KitNumbers, MixesAndWaves)
{
    EXPECT_EQ(mixf(2, 4, 0.5f), 3);
    EXPECT_EQ(mix(2.0, 4.0, 1.5), 5) << "t is never clamped";
    EXPECT_EQ(mix4f(1, 0, 1, 2, 3, 4), 3);
    EXPECT_EQ(mix4f(0.5f, 0.5f, 0, 2, 4, 6), 3);

    EXPECT_EQ(Kit::triangleWave(1, 4), 0.5f);
    EXPECT_EQ(Kit::triangleWave(2, 4), 1);
    EXPECT_EQ(Kit::triangleWave(3, 4), 0.5f);
    EXPECT_EQ(Kit::triangleWave(-1, 4), 0);
    EXPECT_EQ(Kit::sineWave(0, 4), 0);
    EXPECT_EQ(Kit::sineWave(2, 4), 1);
    // The sine form eases in: at a quarter of the period it is at about 0.29 where the triangle is
    // at 0.5, and both peak at half the period.
    EXPECT_NEAR(Kit::sineWave(1, 4), 1 - std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(Kit::sineWave(3, 4), Kit::sineWave(1, 4), 1e-6);
    EXPECT_EQ(Kit::squareWave(1, 4), 0);
    EXPECT_EQ(Kit::squareWave(3, 4), 1);
}

TEST(KitNumbers, ColoursVectorsAndShapes)
{
    const gx::Color3B orange(255, 128, 0);
    EXPECT_EQ(rgb(std::string("#FF8000")), orange);
    EXPECT_EQ(rgb(std::string("ff8000")), orange);
    EXPECT_EQ(rgb(std::string("xff8000")), orange);
    EXPECT_EQ(rgb(std::string("fff")), gx::Color3B(0, 0, 0));
    EXPECT_EQ(rgb(0x123456u), gx::Color3B(0x12, 0x34, 0x56));
    EXPECT_EQ(rgb4(0x123456u), gx::Color4B(0x12, 0x34, 0x56, 255));
    EXPECT_EQ(hex(orange), 0xFF8000u);
    EXPECT_EQ(applyTone(gx::Color3B(200, 100, 0), 1.5f), gx::Color3B(255, 150, 0));
    EXPECT_EQ(applyTone(gx::Color3B(200, 100, 1), -1.0f), gx::Color3B(0, 0, 0));
    EXPECT_EQ(applyTone(gx::Color3B(200, 100, 1), kNan), gx::Color3B(0, 0, 0));
    // The middle of 0 and 255 is 127.5, which is cut to 127 rather than rounded.
    EXPECT_EQ(mix(gx::Color3B(0, 100, 255), gx::Color3B(255, 0, 0), 0.5), gx::Color3B(127, 50, 127));

    gx::Vec2 v(2.5f, -2.5f);
    round(v);
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, -3);
    EXPECT_EQ(roundVec2(0.5f, 1.49f).x, 1);
    EXPECT_EQ(roundVec2(0.5f, 1.49f).y, 1);
    gx::Vec2 scaled = vecScaled(gx::Vec2(3, 4), 10);
    EXPECT_FLOAT_EQ(scaled.x, 6);
    EXPECT_FLOAT_EQ(scaled.y, 8);
    gx::Vec2 half = mix(gx::Vec2(0, 10), gx::Vec2(10, 20), 0.25);
    EXPECT_EQ(half.x, 2.5f);
    EXPECT_EQ(half.y, 12.5f);
    EXPECT_EQ(mix(gx::Vec3(0, 0, 4), gx::Vec3(2, 2, 8), 0.5).z, 6);
    EXPECT_EQ(mix(V3f(0, 1, 4), V3f(2, 3, 8), 0.75), V3f(1.5f, 2.5f, 7));

    // The margin is a share of each side and comes off at both ends: 20 left and right leaves 160
    // of 200.
    gx::Rect inner = Kit::rect(200, 100, 0.1f);
    EXPECT_FLOAT_EQ(inner.origin.x, 20);
    EXPECT_FLOAT_EQ(inner.origin.y, 10);
    EXPECT_FLOAT_EQ(inner.size.width, 160);
    EXPECT_FLOAT_EQ(inner.size.height, 80);

    const std::vector<gx::Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The corner at (5, 5) cuts into the top edge, so at x = 5 the shape reaches only up to y = 5.
    const std::vector<gx::Vec2> notch = {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}};
    EXPECT_TRUE(Kit::isInsidePolygon({5, 5}, square));
    EXPECT_FALSE(Kit::isInsidePolygon({15, 5}, square));
    EXPECT_FALSE(Kit::isInsidePolygon({-1, 5}, square));
    EXPECT_TRUE(Kit::isInsidePolygon({5, 2}, notch));
    EXPECT_FALSE(Kit::isInsidePolygon({5, 8}, notch)) << "inside the notch is outside";
    EXPECT_FALSE(Kit::isInsidePolygon({1, 1}, {}));

    gx::Node* node = gx::Node::create();
    node->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    // Without a size there is nothing to divide by, and the anchor comes back as it is.
    EXPECT_EQ(Kit::anchorOffset(node, gx::Vec2(10, 5)).x, 0.5f) << "no size yet";
    node->setContentSize(gx::Size(100, 50));
    // 10 of 100 adds 0.1 to x, while 5 of 50 takes 0.1 from y.
    gx::Vec2 moved = Kit::anchorOffset(node, gx::Vec2(10, 5));
    EXPECT_FLOAT_EQ(moved.x, 0.6f);
    EXPECT_FLOAT_EQ(moved.y, 0.4f);
}

}  // namespace
