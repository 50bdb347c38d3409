/*
 * Implements rotation quaternion arithmetic and four ways to blend. The constructors and set()
 * overloads for matrices and axis-angle pairs go through the two createFrom functions. lerp() is a
 * plain weighted sum, slerp() approximates the spherical blend with polynomials, and squad()
 * combines three runs of the trigonometric slerpForSquad(). The blends do not normalise their
 * inputs, and both spherical ones read the dot product as a cosine, so they expect unit
 * quaternions.
 */
#include "renderer/GXQuaternion.h"

#include <cmath>

#include "renderer/GXMat4.h"

namespace gx {

Quaternion::Quaternion(const Mat4& m) : Quaternion()
{
    set(m);
}

const Quaternion& Quaternion::identity()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

const Quaternion& Quaternion::zero()
{
    static const Quaternion value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    m.getRotation(dst);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    // Half the angle goes in because a quaternion acts twice on a vector: 90 degrees about z gives
    // sin 45 = cos 45 = 0.7071, so (0, 0, 0.7071, 0.7071).
    const double half = angle * 0.5f;
    const float s = static_cast<float>(std::sin(half));
    const Vec3 n = axis.getNormalized();
    dst->x = n.x * s;
    dst->y = n.y * s;
    dst->z = n.z * s;
    dst->w = static_cast<float>(std::cos(half));
}

bool Quaternion::inverse()
{
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        conjugate();
        return true;
    }
    // The tolerance meets the squared length here, so the cut-off is a length of about 0.001, far
    // above the one in normalize().
    if (n < kMathTolerance) {
        return false;
    }
    // The inverse is the conjugate over the squared length: (0, 0, 0, 2) has n = 4 and becomes (0,
    // 0, 0, 0.5).
    const float r = 1.0f / n;
    x = -x * r;
    y = -y * r;
    z = -z * r;
    w = w * r;
    return true;
}

Quaternion Quaternion::getInversed() const
{
    Quaternion q(*this);
    // The result is ignored, so a quaternion too short to invert comes back as an unchanged copy.
    q.inverse();
    return q;
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst)
{
    // All four products are held in locals before dst is written, which is what lets dst be one of
    // the operands.
    const float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->set(rx, ry, rz, rw);
}

void Quaternion::normalize()
{
    // Unlike vectors, quaternions count anything shorter than 1e-6 as zero.
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    if (n < kMathTolerance) {
        return;
    }
    n = 1.0f / n;
    set(x * n, y * n, z * n, w * n);
}

Quaternion Quaternion::getNormalized() const
{
    Quaternion q(*this);
    q.normalize();
    return q;
}

void Quaternion::set(const Mat4& m)
{
    createFromRotationMatrix(m, this);
}

void Quaternion::set(const Vec3& axis, float angle)
{
    createFromAxisAngle(axis, angle, this);
}

float Quaternion::toAxisAngle(Vec3* axis) const
{
    const Quaternion q = getNormalized();
    axis->set(q.x, q.y, q.z);
    axis->normalize();
    // w is the cosine of half the angle, hence the doubling: w = 0.7071 gives 2 * 45 = 90 degrees,
    // in radians.
    return static_cast<float>(2.0 * std::acos(static_cast<double>(q.w)));
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    // There is no short-way flip here: halfway between (0, 0, 0, 1) and (0, 0, 0, -1), the same
    // rotation, the sum is all zero.
    const float t1 = 1.0f - t;
    dst->set(t * q2.x + t1 * q1.x, t * q2.y + t1 * q1.y, t * q2.z + t1 * q1.z,
             t * q2.w + t1 * q1.w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    // The components are passed by value, so dst may be q1 or q2.
    slerp(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &dst->x, &dst->y, &dst->z, &dst->w);
}

void Quaternion::slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y,
                       float q2z, float q2w, float t, float* dstx, float* dsty, float* dstz,
                       float* dstw)
{
    if (t == 0.0f || (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w)) {
        *dstx = q1x;
        *dsty = q1y;
        *dstz = q1z;
        *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x;
        *dsty = q2y;
        *dstz = q2z;
        *dstw = q2w;
        return;
    }

    // The sine ratios of a true slerp, replaced by polynomials in the cosine
    // of the angle between the two: no trigonometry and no division by a
    // vanishing sine. One Newton step of 1/sqrt renormalises the result.
    const float h = t - 0.5f;
    // The blend is split at the midpoint: the distance from t = 0.5 decides how much of the nearer
    // end is mixed with the midpoint of the two.
    const float ah = std::fabs(h);
    const float ct = q1x * q2x + q1w * q2w + q1y * q2y + q1z * q2z;
    // Blend toward -q2 when that is the shorter way round.
    const float sign = ct >= 0.0f ? 1.0f : -1.0f;
    // For unit inputs c lies between 1 and 2, the range the estimate of r below has to cover.
    const float c = 1.0f + ct * sign;

    const float r0 = 1.09f - (0.476537f - 0.0903321f * c) * c;
    // One Newton step brings r close to 1 / sqrt(2c), the factor that gives the sum of the two
    // unit quaternions unit length. For equal directions c = 2 and r is about 0.5.
    const float r = r0 * (1.5f - c * r0 * r0);
    // k is 1 minus the cosine of half the angle between the two; near 0, p1 tends to 1 and the
    // blend becomes linear.
    const float k = 1.0f - c * r;

    const float c1 = 0.33333334f;
    const float c2 = 0.033333335f;
    const float c3 = 0.0015873016f;
    const float c4 = 4.409171e-5f;
    const auto poly = [&](float u) {
        return ((c4 * k * (u - 16.0f) - c3) * (u - 9.0f) * k + c2) * (u - 4.0f) * k - c1;
    };

    const float twoAh = 2.0f * ah;
    const float u1 = twoAh * twoAh;
    const float p1 = 1.0f + (u1 - 1.0f) * k * poly(u1);
    const float g = 1.0f - twoAh;
    const float u2 = g * g;
    const float p2 = (1.0f + (u2 - 1.0f) * k * poly(u2)) * r * g;

    // One of h + ah and ah - h is zero, so p1 reaches only the nearer end. At t = 0.5 both vanish
    // and both weights have size r; at t = 0.75 q2 gets 0.5 * p1 + p2 and q1 just p2, with the
    // sign.
    const float alpha = p1 * (h + ah) + p2;
    const float beta = sign * (p1 * (ah - h) + p2);

    const float rx = beta * q1x + alpha * q2x;
    const float ry = beta * q1y + alpha * q2y;
    const float rz = beta * q1z + alpha * q2z;
    const float rw = beta * q1w + alpha * q2w;
    const float s = 1.5f - 0.5f * (rx * rx + rw * rw + ry * ry + rz * rz);
    *dstx = rx * s;
    *dsty = ry * s;
    *dstz = rz * s;
    *dstw = rw * s;
}

void Quaternion::slerpForSquad(const Quaternion& q1, const Quaternion& q2, float t,
                               Quaternion* dst)
{
    const float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // Rounding can push the dot product past 1, where acos has no result. Opposite quaternions
    // also end here and give q1.
    if (std::fabs(c) >= 1.0f) {
        *dst = q1;
        return;
    }
    const float omega = static_cast<float>(std::acos(static_cast<double>(c)));
    const float s = std::sqrt(1.0f - c * c);
    // s is the sine of omega and divides both weights below, so nearly parallel inputs must leave
    // first.
    if (std::fabs(s) <= 1e-5f) {
        *dst = q1;
        return;
    }
    const float r1 = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * omega))) / s;
    const float r2 = static_cast<float>(std::sin(static_cast<double>(t * omega))) / s;
    dst->set(r1 * q1.x + r2 * q2.x, r1 * q1.y + r2 * q2.y, r1 * q1.z + r2 * q2.z,
             r1 * q1.w + r2 * q2.w);
}

void Quaternion::squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1,
                       const Quaternion& s2, float t, Quaternion* dst)
{
    Quaternion dstQ;
    Quaternion dstS;
    slerpForSquad(q1, q2, t, &dstQ);
    slerpForSquad(s1, s2, t, &dstS);
    // The weight is 0 at both ends and peaks at 0.5 for t = 0.5, so s1 and s2 bend the middle of
    // the curve while it still starts at q1 and ends at q2.
    slerpForSquad(dstQ, dstS, 2.0f * t * (1.0f - t), dst);
}

}  // namespace gx
