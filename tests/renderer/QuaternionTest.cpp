/*
 * Checks quaternion arithmetic against hand-worked values, rotation matrices and a reference
 * interpolation written out here. Exact results, such as interpolation end points, are compared
 * bit by bit with sameBits, and rounded ones with expectNear. Slerp results go through
 * expectSameRotation, because either sign stands for the same rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "renderer/GXMat4.h"
#include "renderer/GXQuaternion.h"

namespace {

using gx::Mat4;
using gx::Quaternion;
using gx::Vec3;

constexpr float kPi = 3.14159265358979f;

// Stricter than comparing floats: 0.0 and -0.0 count as different here.
bool sameBits(const Quaternion& a, const Quaternion& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares component by component, so q and -q do not match; use it only where the sign is
// settled.
void expectNear(const Quaternion& a, const Quaternion& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// q and -q are the same rotation.
void expectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A negative dot product means the two lie on opposite hemispheres, so a is negated before the
    // comparison.
    expectNear(dot >= 0 ? a : Quaternion(-a.x, -a.y, -a.z, -a.w), b, tolerance);
}

// Reference: spherical interpolation by its defining trigonometry, the short way.
Quaternion trueSlerp(Quaternion a, Quaternion b, double t)
{
    // Worked in double, so that the reference adds little error of its own to the tolerance.
    double c = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    if (c < 0) {
        b = Quaternion(-b.x, -b.y, -b.z, -b.w);
        c = -c;
    }
    // Needs unit inputs that are not the same rotation. With c = 1 the angle and its sine are 0
    // and the weights become 0 / 0.
    const double omega = std::acos(c);
    const double s = std::sin(omega);
    const double wa = std::sin((1 - t) * omega) / s;
    const double wb = std::sin(t * omega) / s;
    return Quaternion(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y),
                      float(wa * a.z + wb * b.z), float(wa * a.w + wb * b.w));
}

TEST(Quaternion, ConstantsAndConstruction)
{
    EXPECT_TRUE(Quaternion().isIdentity());
    EXPECT_TRUE(Quaternion::identity().isIdentity());
    EXPECT_TRUE(Quaternion::zero().isZero());
    EXPECT_TRUE(Quaternion::ZERO.isZero());

    // Half of pi goes into the sine and cosine, giving z = 1 and w close to 0.
    const Quaternion half(Vec3(0, 0, 2), kPi);  // the axis is normalised
    expectNear(half, Quaternion(0, 0, 1, 0), 1e-7f);

    Mat4 r;
    Mat4::createRotationY(0.5f, &r);
    expectNear(Quaternion(r), Quaternion(Vec3::UNIT_Y, 0.5f), 1e-6f);
    // No rotation to take from a flattened matrix: stays the identity.
    EXPECT_TRUE(Quaternion(Mat4::ZERO).isIdentity());
}

TEST(Quaternion, InverseAndConjugate)
{
    Quaternion zero = Quaternion::ZERO;
    // Zero has no inverse: the call reports false and leaves the value as it was.
    EXPECT_FALSE(zero.inverse());
    EXPECT_TRUE(zero.isZero());

    const Quaternion unit(0, 0, 1, 0);  // squared length exactly 1
    Quaternion inv = unit;
    EXPECT_TRUE(inv.inverse());
    // For an exact unit length the inverse is the conjugate bit for bit, with no rounding from a
    // division.
    EXPECT_TRUE(sameBits(inv, unit.getConjugated()));
    // Zero tolerance still lets -0.0 pass for 0.0, which sameBits would reject.
    expectNear(inv, Quaternion(0, 0, -1, 0), 0.0f);

    // The squared length is 30, so the inverse is (-1, -2, -3, 4) / 30, and w of the product is
    // (16 + 1 + 4 + 9) / 30 = 1.
    const Quaternion q(1, 2, 3, 4);
    const Quaternion product = q * q.getInversed();
    expectNear(product, Quaternion::identity(), 1e-6f);
}

TEST(Quaternion, HamiltonProductComposesRotations)
{
    // Two quarter turns about z make a half turn; i*j = k.
    const Quaternion quarter(Vec3::UNIT_Z, kPi / 2);
    expectNear(quarter * quarter, Quaternion(Vec3::UNIT_Z, kPi), 1e-6f);
    Quaternion ij(1, 0, 0, 0);
    // Multiplies in place from the right. The order matters, as j*i would give -k.
    ij.multiply(Quaternion(0, 1, 0, 0));
    EXPECT_TRUE(sameBits(ij, Quaternion(0, 0, 1, 0)));

    // Matches the matrix product of the two rotations.
    const Quaternion a(Vec3(1, 2, 3), 0.4f);
    const Quaternion b(Vec3(-2, 1, 0.5f), 1.3f);
    Mat4 ma, mb, mab;
    Mat4::createRotation(a, &ma);
    Mat4::createRotation(b, &mb);
    Mat4::createRotation(a * b, &mab);
    // The same order as a * b. The axes are not parallel, so swapping the factors would give
    // another matrix.
    const Mat4 expected = ma * mb;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mab.m[i], expected.m[i], 1e-6f) << i;
    }
}

TEST(Quaternion, NormalizeAndAxisAngle)
{
    // The length is 5, hence 3 / 5 and 4 / 5.
    Quaternion q(0, 3, 0, 4);
    q.normalize();
    expectNear(q, Quaternion(0, 0.6f, 0, 0.8f), 1e-7f);
    Quaternion tiny(1e-7f, 0, 0, 0);
    tiny.normalize();
    // Too short to normalise, so it stays as it is; dividing by its length would have made x equal
    // to 1.
    EXPECT_EQ(tiny.x, 1e-7f);

    Vec3 axis;
    // The identity has no axis of its own, so the result is angle 0 with a zero vector. Callers
    // must not normalise that axis.
    EXPECT_EQ(Quaternion::identity().toAxisAngle(&axis), 0.0f);
    EXPECT_TRUE(axis.isZero());

    // The input has length 2, yet the axis comes back as a unit vector and the angle as 2 *
    // acos(0) = pi.
    const float angle = Quaternion(0, 0, 2, 0).toAxisAngle(&axis);
    EXPECT_FLOAT_EQ(angle, kPi);
    EXPECT_EQ(axis, Vec3::UNIT_Z);
}

TEST(Quaternion, LerpEndPointsAreExact)
{
    const Quaternion a(0.1f, 0.2f, 0.3f, 0.9f);
    const Quaternion b(-0.7f, 0.1f, 0.1f, 0.7f);
    Quaternion r;
    Quaternion::lerp(a, b, 0.0f, &r);
    EXPECT_TRUE(sameBits(r, a));
    Quaternion::lerp(a, b, 1.0f, &r);
    EXPECT_TRUE(sameBits(r, b));
    Quaternion::lerp(a, b, 0.25f, &r);
    // Lerp blends the components without normalising: x is 0.75 * 0.1 + 0.25 * -0.7 = -0.1.
    expectNear(r, Quaternion(-0.1f, 0.175f, 0.25f, 0.85f), 1e-6f);
}

TEST(Quaternion, SlerpEndPointsAndSelf)
{
    const Quaternion a = Quaternion(Vec3(1, 1, 0), 0.3f);
    const Quaternion b = Quaternion(Vec3(0, 1, 1), 2.0f);
    Quaternion r;
    Quaternion::slerp(a, b, 0.0f, &r);
    EXPECT_TRUE(sameBits(r, a));
    Quaternion::slerp(a, b, 1.0f, &r);
    EXPECT_TRUE(sameBits(r, b));
    // Equal ends have an angle of 0, where the plain sine formula would divide by zero.
    Quaternion::slerp(a, a, 0.37f, &r);
    EXPECT_TRUE(sameBits(r, a));
}

// The polynomial slerp must stay close to the true one across the range,
// including the short-way flip when the two lie on opposite hemispheres.
TEST(Quaternion, SlerpFollowsTheGreatArc)
{
    // The last pair has a dot product of -0.8, so the short way runs towards (0, 0, 0.6, 0.8).
    const struct {
        Quaternion a, b;
    } pairs[] = {
        {Quaternion::identity(), Quaternion(Vec3::UNIT_Z, kPi / 2)},
        {Quaternion(Vec3(1, 2, 3), 0.5f), Quaternion(Vec3(-1, 0, 2), 2.5f)},
        {Quaternion::identity(), Quaternion(0, 0, -0.6f, -0.8f)},  // opposite hemisphere
    };
    for (const auto& p : pairs) {
        for (float t : {0.1f, 0.25f, 0.5f, 0.8f, 0.95f}) {
            Quaternion r;
            Quaternion::slerp(p.a, p.b, t, &r);
            expectSameRotation(r, trueSlerp(p.a, p.b, t), 2e-5f);
            EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-3f);
        }
    }
}

TEST(Quaternion, SquadPassesThroughItsKeys)
{
    const Quaternion q1(Vec3::UNIT_X, 0.2f);
    const Quaternion q2(Vec3::UNIT_X, 1.2f);
    Quaternion r;
    // The outer keys also serve as the inner ones, so both arcs that squad blends are the same
    // arc.
    Quaternion::squad(q1, q2, q1, q2, 0.0f, &r);
    expectNear(r, q1, 1e-6f);
    Quaternion::squad(q1, q2, q1, q2, 1.0f, &r);
    expectNear(r, q2, 1e-6f);
    // With the inner keys on the arc, squad runs along it.
    Quaternion::squad(q1, q2, q1, q2, 0.5f, &r);
    // Halfway between the angles 0.2 and 1.2 about one axis is 0.7.
    expectNear(r, Quaternion(Vec3::UNIT_X, 0.7f), 1e-5f);
}

}  // namespace
