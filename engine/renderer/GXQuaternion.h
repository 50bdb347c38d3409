#pragma once
// Rotation quaternion (x, y, z vector part, w scalar part): builds rotation
// matrices, takes them apart, and interpolates between orientations.

#include "renderer/GXVec3.h"

namespace gx {

class Mat4;

class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    // The identity rotation (0, 0, 0, 1).
    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array) { set(array); }
    // The rotation part of m. When m has a vanishing scale there is no
    // rotation to take and the quaternion stays the identity.
    explicit Quaternion(const Mat4& m);
    Quaternion(const Vec3& axis, float angle) { set(axis, angle); }
    Quaternion(const Quaternion&) = default;
    Quaternion& operator=(const Quaternion&) = default;

    static const Quaternion& identity();
    static const Quaternion& zero();

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);
    // A rotation of angle radians about axis (normalised first).
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);

    void conjugate() { x = -x; y = -y; z = -z; }
    Quaternion getConjugated() const { return Quaternion(-x, -y, -z, w); }
    // False (and unchanged) for a quaternion too close to zero to invert.
    bool inverse();
    Quaternion getInversed() const;

    // Hamilton product: this = this x q.
    void multiply(const Quaternion& q) { multiply(*this, q, this); }
    // dst = q1 x q2; dst may be q1 or q2.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    void normalize();
    Quaternion getNormalized() const;

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }
    void set(const Mat4& m);
    void set(const Vec3& axis, float angle);
    void set(const Quaternion& q) { *this = q; }
    void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }

    // Writes the unit rotation axis and returns the angle in radians.
    float toAxisAngle(Vec3* axis) const;

    // Straight blend, not renormalised; the end points are returned exactly.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Spherical blend by a fast polynomial approximation, renormalised once;
    // takes the short way round.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Spherical and quadrangle blend, for smooth curves through several keys.
    static void squad(const Quaternion& q1, const Quaternion& q2, const Quaternion& s1,
                      const Quaternion& s2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const
    {
        Quaternion r;
        multiply(*this, q, &r);
        return r;
    }
    Quaternion& operator*=(const Quaternion& q)
    {
        multiply(q);
        return *this;
    }

    // The component form behind slerp.
    static void slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                      float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw);

    static const Quaternion ZERO;

private:
    // True trigonometric slerp without the short-way flip, as squad needs.
    static void slerpForSquad(const Quaternion& q1, const Quaternion& q2, float t,
                              Quaternion* dst);
};

inline constexpr Quaternion Quaternion::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace gx
