#pragma once
// Three-component single-precision vector: camera eyes, targets and up vectors,
// scales, axes, and colours as floats.

#include <cmath>

#include "renderer/GXMathBase.h"

namespace gx {

class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}
    // The direction from p1 to p2.
    Vec3(const Vec3& p1, const Vec3& p2) : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z) {}
    Vec3(const Vec3&) = default;
    Vec3& operator=(const Vec3&) = default;

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }

    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    float length() const { return std::sqrt(lengthSquared()); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const Vec3& v) const { return Vec3(*this, v).length(); }
    float distanceSquared(const Vec3& v) const { return Vec3(*this, v).lengthSquared(); }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& u, const Vec3& v) { return u.dot(v); }
    static void add(const Vec3& u, const Vec3& v, Vec3* dst) { dst->set(u.x + v.x, u.y + v.y, u.z + v.z); }
    static void subtract(const Vec3& u, const Vec3& v, Vec3* dst) { dst->set(u.x - v.x, u.y - v.y, u.z - v.z); }

    // Lower bound first, so an inverted range (min > max) yields max.
    void clamp(const Vec3& min, const Vec3& max);
    static void clamp(const Vec3& v, const Vec3& min, const Vec3& max, Vec3* dst);

    // Same rule as Vec2::normalize: unit and near-zero vectors are left alone.
    void normalize();
    Vec3 getNormalized() const;

    // Makes this vector this x v.
    void cross(const Vec3& v) { cross(*this, v, this); }
    // dst may be u or v.
    static void cross(const Vec3& u, const Vec3& v, Vec3* dst);

    // Unsigned angle between u and v in radians; safe for parallel vectors.
    static float angle(const Vec3& u, const Vec3& v);

    // 0xRRGGBB to channels in 0..1; the top byte is ignored.
    static Vec3 fromColor(unsigned int color);

    // Moves part of the way to target: the longer the response time against
    // the elapsed time, the smaller the step. Nothing happens unless time passed.
    void smooth(const Vec3& target, float elapsedTime, float responseTime);

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    // Exact comparison, for change detection.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

}  // namespace gx
