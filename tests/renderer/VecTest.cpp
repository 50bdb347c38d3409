/*
 * Checks the two-, three- and four-component float vectors: layout, normalising, clamping, angles,
 * rotation, line and segment tests, packed colours and basic arithmetic. Each test builds its own
 * values, so the tests can run in any order. Exact comparison is used where the float result must
 * be exact, EXPECT_FLOAT_EQ where the last few bits may differ, and EXPECT_NEAR mainly for results
 * around zero, where a tolerance relative to the value would shrink to almost nothing. Where a
 * failed call must leave its outputs alone, they are preset to sentinels such as -7 or -9.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "renderer/GXVec2.h"
#include "renderer/GXVec3.h"
#include "renderer/GXVec4.h"

namespace {

using gx::Vec2;
using gx::Vec3;
using gx::Vec4;

constexpr float kPi = 3.14159265358979f;

static_assert(std::is_trivially_copyable_v<Vec2> && std::is_trivially_copyable_v<Vec3> &&
                  std::is_trivially_copyable_v<Vec4>,
              "vectors are copied bitwise");
static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16,
              "vectors are packed floats, as vertex arrays expect");
// An implicit conversion would let any float pointer pass as a Vec2, with nothing checking that
// two floats are behind it.
static_assert(!std::is_convertible_v<const float*, Vec2>, "arrays convert only on purpose");

// Stricter than ==: it tells 0.0f from -0.0f, so it proves that a value was left untouched rather
// than recomputed to an equal one.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Vec, NormalizeLeavesUnitAndTinyVectorsAlone)
{
    Vec2 zero2;
    zero2.normalize();
    EXPECT_TRUE(zero2.isZero());
    Vec3 zero3;
    zero3.normalize();
    EXPECT_TRUE(zero3.isZero());
    Vec4 zero4;
    zero4.normalize();
    EXPECT_TRUE(zero4.isZero());

    // The square of 1e-38f underflows to zero in float, so dividing by a length computed that way
    // would give infinity. The vector has to come back unchanged instead.
    Vec2 tiny(1e-38f, 0.0f);
    tiny.normalize();
    EXPECT_TRUE(sameBits(tiny.x, 1e-38f));

    Vec2 unit(1.0f, 0.0f);
    unit.normalize();
    EXPECT_TRUE(sameBits(unit.x, 1.0f) && sameBits(unit.y, 0.0f));

    // (0.6, 0.8) squares to a sum that is not exactly 1 in floats, yet must
    // come back as a unit vector.
    const Vec2 n = Vec2(3.0f, 4.0f).getNormalized();
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.8f);

    const Vec3 n3 = Vec3(0.0f, 0.0f, -5.0f).getNormalized();
    EXPECT_EQ(n3, Vec3(0.0f, 0.0f, -1.0f));
    // The length is sqrt(4 * 4) = 4, so each component becomes 2 / 4 = 0.5.
    const Vec4 n4 = Vec4(2.0f, 2.0f, 2.0f, 2.0f).getNormalized();
    EXPECT_FLOAT_EQ(n4.x, 0.5f);
    EXPECT_FLOAT_EQ(n4.w, 0.5f);
}

TEST(Vec, ClampAppliesLowerBoundFirst)
{
    // The bounds for x are crossed on purpose, minimum 10 and maximum 0, to expose the order: 5 is
    // raised to 10, then cut to 0. The other order would end at 10. For y the bounds are normal
    // and 5 is cut to 3.
    Vec2 v(5.0f, 5.0f);
    v.clamp(Vec2(10.0f, 0.0f), Vec2(0.0f, 3.0f));
    EXPECT_EQ(v, Vec2(0.0f, 3.0f));

    Vec3 d;
    Vec3::clamp(Vec3(-1.0f, 2.0f, 9.0f), Vec3::ZERO, Vec3(1.0f, 1.0f, 1.0f), &d);
    EXPECT_EQ(d, Vec3(0.0f, 1.0f, 1.0f));

    Vec4 e;
    Vec4::clamp(Vec4(5.0f, -5.0f, 0.5f, 2.0f), Vec4(10.0f, 0.0f, 0.0f, 0.0f), Vec4(0.0f, 1.0f, 1.0f, 1.0f), &e);
    EXPECT_EQ(e, Vec4(0.0f, 0.0f, 0.5f, 1.0f));
}

TEST(Vec2, SignedAndUnsignedAngles)
{
    // The member getAngle is signed, counter-clockwise positive: turning from +x to +y gives pi/2,
    // and the way back gives -pi/2.
    EXPECT_FLOAT_EQ(Vec2(1, 0).getAngle(Vec2(0, 1)), kPi / 2);
    EXPECT_FLOAT_EQ(Vec2(0, 1).getAngle(Vec2(1, 0)), -kPi / 2);
    // (4, 6) is twice (2, 3), so the cross product 2 * 6 - 3 * 4 is exactly 0 and the angle can be
    // compared without a tolerance.
    EXPECT_EQ(Vec2(2, 3).getAngle(Vec2(4, 6)), 0.0f);
    EXPECT_FLOAT_EQ(Vec2(0, -2).getAngle(), -kPi / 2);

    // The static angle is unsigned: swapping the arguments or turning clockwise must not make it
    // negative, even for a turn as slight as -1e-30.
    EXPECT_FLOAT_EQ(Vec2::angle(Vec2(1, 0), Vec2(-1, 0)), kPi);
    EXPECT_FLOAT_EQ(Vec2::angle(Vec2(0, 1), Vec2(1, 0)), kPi / 2);
    EXPECT_GE(Vec2::angle(Vec2(1, 0), Vec2(1, -1e-30f)), 0.0f);
    EXPECT_GE(Vec2::angle(Vec2(0, 1), Vec2(1, 0)), 0.0f);

    EXPECT_FLOAT_EQ(Vec3::angle(Vec3::UNIT_X, Vec3::UNIT_Y), kPi / 2);
    EXPECT_NEAR(Vec3::angle(Vec3(1, 1, 0), Vec3(2, 2, 0)), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Vec3::angle(Vec3::UNIT_Z, -Vec3::UNIT_Z), kPi);
    EXPECT_FLOAT_EQ(Vec4::angle(Vec4::UNIT_X, Vec4::UNIT_Y), kPi / 2);
    EXPECT_NEAR(Vec4::angle(Vec4::ONE, Vec4::ONE), 0.0f, 1e-6f);

    const Vec2 dir = Vec2::forAngle(kPi / 2);
    // kPi / 2 is a rounded float, so its cosine is about -4e-8 rather than 0.
    EXPECT_NEAR(dir.x, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(dir.y, 1.0f);
    EXPECT_EQ(Vec2(2, 3).getPerp(), Vec2(-3, 2));
    EXPECT_EQ(Vec2(2, 3).getRPerp(), Vec2(3, -2));
}

TEST(Vec2, RotationsAboutAPivot)
{
    Vec2 p(2.0f, 0.0f);
    // Relative to the pivot the point is (1, 0). A quarter turn makes that (0, 1), and adding the
    // pivot back gives (1, 1).
    p.rotate(Vec2(1.0f, 0.0f), kPi / 2);
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);

    Vec2 q(0.0f, 3.0f);
    q.rotate(Vec2::ZERO, -kPi / 2);
    EXPECT_NEAR(q.x, 3.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);

    const Vec2 r(1.0f, 0.0f);
    const Vec2 turned = r.rotateByAngle(Vec2::ZERO, kPi);
    EXPECT_NEAR(turned.x, -1.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
    // rotateByAngle returns the turned point and leaves its object alone, unlike rotate, which
    // works in place.
    EXPECT_EQ(r, Vec2(1.0f, 0.0f));
}

TEST(Vec2, EqualityTolerances)
{
    // Floats next to 1 are about 1.2e-7 apart, so 1 + 1e-8f rounds back to exactly 1.
    EXPECT_TRUE(Vec2(1, 1).equals(Vec2(1 + 1e-8f, 1)));
    EXPECT_FALSE(Vec2(1, 1).equals(Vec2(1.0001f, 1)));
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(FLT_EPSILON, 0)));  // strict bound
    EXPECT_TRUE(Vec2(1, 1).fuzzyEquals(Vec2(1.5f, 0.5f), 0.5f));  // inclusive bounds
    EXPECT_FALSE(Vec2(1, 1).fuzzyEquals(Vec2(1.5f, 0.49f), 0.5f));
}

TEST(Vec2, LineIntersection)
{
    float s = -7.0f;
    float t = -7.0f;
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    s = t = -7.0f;
    // The first line has two equal ends and so no direction. The call fails and must not write to
    // s or t.
    EXPECT_FALSE(Vec2::isLineIntersect(Vec2(1, 1), Vec2(1, 1), Vec2(1, -1), Vec2(1, 1), &s, &t));
    EXPECT_EQ(s, -7.0f);
    EXPECT_EQ(t, -7.0f);

    // Lines cross beyond the end of the second segment.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, 1), Vec2(1, 2)));
    // The lines meet at (1, 0), but the second segment only covers y from 1 to 2.
    EXPECT_FALSE(Vec2::isSegmentIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(1, 1), Vec2(1, 2)));
    // Sharing just the end point (2, 0) counts as intersecting.
    EXPECT_TRUE(Vec2::isSegmentIntersect(Vec2(0, 0), Vec2(2, 0), Vec2(2, 0), Vec2(2, 2)));

    const Vec2 p = Vec2::getIntersectPoint(Vec2(0, 0), Vec2(4, 4), Vec2(0, 4), Vec2(4, 0));
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST(Vec2, CollinearAndParallelLines)
{
    const Vec2 a(0, 0), b(2, 0), c(1, 0), d(3, 0);
    EXPECT_TRUE(Vec2::isLineOverlap(a, b, c, d));
    // Overlap and parallel exclude each other: lines that coincide are reported as overlapping
    // only.
    EXPECT_FALSE(Vec2::isLineParallel(a, b, c, d));
    Vec2 s, e;
    EXPECT_TRUE(Vec2::isSegmentOverlap(a, b, c, d, &s, &e));
    EXPECT_EQ(s, Vec2(1, 0));
    EXPECT_EQ(e, Vec2(2, 0));
    EXPECT_TRUE(Vec2::isSegmentOverlap(a, b, c, d));  // outputs optional
    // Without a single crossing point the answer is ZERO, which a caller cannot tell from a real
    // crossing at the origin.
    EXPECT_EQ(Vec2::getIntersectPoint(a, b, Vec2(0, 1), Vec2(2, 1)), Vec2::ZERO);

    EXPECT_TRUE(Vec2::isLineParallel(a, b, Vec2(0, 1), Vec2(2, 1)));
    EXPECT_FALSE(Vec2::isLineOverlap(a, b, Vec2(0, 1), Vec2(2, 1)));
    EXPECT_FALSE(Vec2::isSegmentOverlap(a, b, Vec2(3, 0), Vec2(5, 0)));
}

TEST(Vec2, OneDimensionOverlap)
{
    struct Case {
        float a, b, c, d;
        bool overlaps;
        // Read only when overlaps is true; the zeros in the "apart" row are filler.
        float s, e;
    };
    const Case cases[] = {
        {0, 4, 1, 2, true, 1, 2},   // second inside first
        {0, 1, 1, 2, true, 1, 1},   // touching
        {0, 1, 2, 3, false, 0, 0},  // apart
        {3, 1, 2, 5, true, 2, 3},   // reversed ends, partial overlap
        {1, 2, 0, 4, true, 1, 2},   // first inside second
    };
    for (const Case& c : cases) {
        float s = -9.0f;
        float e = -9.0f;
        EXPECT_EQ(gx::isOneDimensionSegmentOverlap(c.a, c.b, c.c, c.d, &s, &e), c.overlaps)
            << c.a << " " << c.b << " " << c.c << " " << c.d;
        if (c.overlaps) {
            EXPECT_EQ(s, c.s);
            EXPECT_EQ(e, c.e);
        } else {
            EXPECT_EQ(s, -9.0f);
        }
    }
}

TEST(Vec, ColoursFromPackedIntegers)
{
    // Vec3 ignores the top byte, here AA, and takes x, y and z from FF, 80 and 00. Vec4 below
    // starts at the top byte instead and takes w from the lowest.
    const Vec3 c = Vec3::fromColor(0xAAFF8000u);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_EQ(Vec4::fromColor(0x000000FFu), Vec4(0, 0, 0, 1));
    const Vec4 d = Vec4::fromColor(0xFF336600u);
    EXPECT_FLOAT_EQ(d.x, 1.0f);
    EXPECT_FLOAT_EQ(d.y, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(d.z, 0x66 / 255.0f);
}

TEST(Vec3, CrossAndSmooth)
{
    Vec3 a = Vec3::UNIT_X;
    a.cross(Vec3::UNIT_Y);
    EXPECT_EQ(a, Vec3::UNIT_Z);
    Vec3 b(1, 2, 3);
    // Components must not be stored before all are computed: with x already overwritten by -3, y
    // would become 3 * 4 + 3 * 6 = 30 instead of 6.
    Vec3::cross(b, Vec3(4, 5, 6), &b);  // output aliases an input
    EXPECT_EQ(b, Vec3(-3, 6, -3));

    Vec3 v(0, 0, 0);
    v.smooth(Vec3(10, 10, 10), 0.0f, 1.0f);
    v.smooth(Vec3(10, 10, 10), -1.0f, 1.0f);
    EXPECT_EQ(v, Vec3::ZERO);
    // The step covers elapsed / (elapsed + response) of the remaining way: 1 / (1 + 3) is a
    // quarter, so 10 becomes 2.5. With a response of 0, as below, the fraction is 1 and the target
    // is reached at once.
    v.smooth(Vec3(10, 20, 30), 1.0f, 3.0f);
    EXPECT_EQ(v, Vec3(2.5f, 5.0f, 7.5f));
    v.smooth(Vec3(10, 20, 30), 0.5f, 0.0f);
    EXPECT_EQ(v, Vec3(10, 20, 30));
}

TEST(Vec4, SettersAndArithmetic)
{
    // Two points give the vector from the first to the second, here (2 - 1, 4 - 2, 6 - 3, 8 - 4).
    Vec4 v(Vec4(1, 2, 3, 4), Vec4(2, 4, 6, 8));
    EXPECT_EQ(v, Vec4(1, 2, 3, 4));
    v.negate();
    EXPECT_EQ(v, Vec4(-1, -2, -3, -4));
    v.scale(-2);
    EXPECT_EQ(v, Vec4(2, 4, 6, 8));
    v.subtract(Vec4::ONE);
    EXPECT_EQ(v, Vec4(1, 3, 5, 7));
    EXPECT_FLOAT_EQ(v.dot(Vec4::ONE), 16.0f);
    EXPECT_FLOAT_EQ(Vec4::ZERO.distanceSquared(Vec4(1, 2, 2, 4)), 25.0f);
    EXPECT_TRUE(Vec4::ONE.isOne());
    EXPECT_FALSE(Vec4::UNIT_W.isOne());
    EXPECT_FLOAT_EQ(Vec3(1, 2, 2).distance(Vec3::ZERO), 3.0f);
}

}  // namespace
