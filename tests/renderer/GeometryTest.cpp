/*
 * Pins down the value semantics of sizes and rectangles: layout, conversions, tolerant equality,
 * and which boundary cases count as inside or touching. Rectangles are closed, so a shared edge or
 * corner is a hit. The last test separates two ways of combining rectangles that differ once a
 * width or height is negative.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "renderer/GXGeometry.h"

namespace {

using gx::Rect;
using gx::Size;
using gx::Vec2;

static_assert(std::is_trivially_copyable_v<Size> && std::is_trivially_copyable_v<Rect>,
              "sizes and rectangles are copied bitwise");
static_assert(sizeof(Rect) == 4 * sizeof(float), "origin then size, four floats");
// Only implicit conversion is ruled out; explicit construction and assignment from a Vec2 still
// compile, as the first test shows.
static_assert(!std::is_convertible_v<Size, Vec2> && !std::is_convertible_v<Vec2, Size>,
              "a size is not silently taken for a position");

void expectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(Size, ArithmeticConversionsAndEquality)
{
    const Size s(3, 4);
    const Size sum = s + Size(1, 1);
    EXPECT_EQ(sum.width, 4.0f);
    EXPECT_EQ((s - Size(1, 1)).height, 3.0f);
    EXPECT_EQ((s * 2.0f).width, 6.0f);
    EXPECT_EQ((s / 2.0f).height, 2.0f);
    const Vec2 v(s);
    EXPECT_EQ(v, Vec2(3, 4));
    Size t;
    t = Vec2(5, 6);
    EXPECT_TRUE(t.equals(Size(Vec2(5, 6))));

    EXPECT_TRUE(Size(1, 1).equals(Size(1 + 1e-8f, 1)));
    EXPECT_FALSE(Size(1, 1).equals(Size(1.0001f, 1)));
    EXPECT_TRUE(Size::ZERO.equals(Size()));
}

TEST(Rect, EdgesAndContainment)
{
    const Rect r(0, 0, 10, 10);
    EXPECT_FLOAT_EQ(r.getMidX(), 5.0f);
    EXPECT_FLOAT_EQ(r.getMaxY(), 10.0f);
    EXPECT_TRUE(r.containsPoint(Vec2(0, 0)));
    EXPECT_TRUE(r.containsPoint(Vec2(10, 10)));
    EXPECT_TRUE(r.containsPoint(Vec2(10, 0)));
    EXPECT_FALSE(r.containsPoint(Vec2(10.001f, 5)));
    EXPECT_FALSE(r.containsPoint(Vec2(5, -0.001f)));

    EXPECT_TRUE(r.intersectsRect(Rect(10, 0, 5, 5)));  // shared edge
    EXPECT_TRUE(r.intersectsRect(Rect(-5, -5, 5, 5)));  // shared corner
    EXPECT_FALSE(r.intersectsRect(Rect(10.5f, 0, 5, 5)));
    // This one spans y from -6 to -1, leaving a gap of 1 below r.
    EXPECT_FALSE(r.intersectsRect(Rect(0, -6, 5, 5)));

    // 1e-8 and 0 are different floats, so this passes only through a tolerance, one that the 0.001
    // height difference below exceeds.
    EXPECT_TRUE(r.equals(Rect(Vec2(1e-8f, 0), Size(10, 10))));
    EXPECT_FALSE(r.equals(Rect(0, 0, 10, 10.001f)));
}

TEST(Rect, IntersectsCircle)
{
    const Rect r(0, 0, 10, 10);
    const struct {
        Vec2 center;
        float radius;
        bool hits;
    } cases[] = {
        {{13, 13}, 4.0f, false},  // the corner is 4.24 away
        {{13, 13}, 4.3f, true},
        {{5, 13}, 3.0f, true},  // above the middle, reaching the top edge
        {{5, 13}, 2.9f, false},
        {{5, 5}, 0.1f, true},   // inside
        {{-3, 5}, 3.0f, true},  // left edge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.intersectsCircle(c.center, c.radius), c.hits)
            << c.center.x << "," << c.center.y << " r " << c.radius;
    }
}

TEST(Rect, MergeKeepsCornersWhileUnionOrdersThem)
{
    Rect merged(0, 0, 10, 10);
    // merge takes the far edge as origin plus size without sorting: x runs from 5 to -5, so the
    // minimum stays 0 and the maximum 10, while y grows to 15.
    merged.merge(Rect(5, 5, -10, 10));
    expectRect(merged, 0, 0, 10, 15);

    const Rect original(0, 0, 10, 10);
    // Here the negative width is put in order first, to x from -5 to 5, so the union runs from -5
    // to 10 and is 15 wide.
    expectRect(original.unionWithRect(Rect(5, 5, -10, 10)), -5, 0, 15, 15);
    expectRect(original, 0, 0, 10, 10);

    Rect grown(0, 0, 1, 1);
    grown.merge(Rect(-2, 3, 1, 1));
    expectRect(grown, -2, 0, 3, 4);
    // The first rectangle covers 0 to 2 on both axes once its edges are ordered.
    expectRect(Rect(2, 2, -2, -2).unionWithRect(Rect(5, 5, 1, 1)), 0, 0, 6, 6);
}

}  // namespace
