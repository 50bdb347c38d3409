#pragma once
// Four-component single-precision vector: homogeneous points, shader uniform
// values and colours as floats.

#include <cmath>

#include "renderer/GXMathBase.h"

namespace gx {

class Vec4 {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Vec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Vec4(const float* array) { set(array); }
    // The direction from p1 to p2.
    Vec4(const Vec4& p1, const Vec4& p2) { set(p1, p2); }
    Vec4(const Vec4&) = default;
    Vec4& operator=(const Vec4&) = default;

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }
    void set(const Vec4& v) { *this = v; }
    void set(const Vec4& p1, const Vec4& p2) { set(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z, p2.w - p1.w); }

    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
    bool isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f; }

    float length() const { return std::sqrt(lengthSquared()); }
    float lengthSquared() const { return x * x + y * y + z * z + w * w; }
    float distance(const Vec4& v) const { return Vec4(*this, v).length(); }
    float distanceSquared(const Vec4& v) const { return Vec4(*this, v).lengthSquared(); }

    float dot(const Vec4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
    static float dot(const Vec4& u, const Vec4& v) { return u.dot(v); }
    void add(const Vec4& v) { set(x + v.x, y + v.y, z + v.z, w + v.w); }
    static void add(const Vec4& u, const Vec4& v, Vec4* dst) { *dst = u; dst->add(v); }
    void subtract(const Vec4& v) { set(x - v.x, y - v.y, z - v.z, w - v.w); }
    static void subtract(const Vec4& u, const Vec4& v, Vec4* dst) { *dst = u; dst->subtract(v); }
    void negate() { set(-x, -y, -z, -w); }
    void scale(float s) { set(x * s, y * s, z * s, w * s); }

    // Lower bound first, so an inverted range (min > max) yields max.
    void clamp(const Vec4& min, const Vec4& max);
    static void clamp(const Vec4& v, const Vec4& min, const Vec4& max, Vec4* dst);

    // Same rule as Vec2::normalize: unit and near-zero vectors are left alone.
    void normalize();
    Vec4 getNormalized() const;

    // Unsigned angle between u and v in radians; safe for parallel vectors.
    static float angle(const Vec4& u, const Vec4& v);

    // 0xRRGGBBAA to channels in 0..1.
    static Vec4 fromColor(unsigned int color);

    // Exact comparison, for change detection.
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }

    static const Vec4 ZERO;
    static const Vec4 ONE;
    static const Vec4 UNIT_X;
    static const Vec4 UNIT_Y;
    static const Vec4 UNIT_Z;
    static const Vec4 UNIT_W;
};

inline constexpr Vec4 Vec4::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::ONE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Vec4 Vec4::UNIT_X{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_Y{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_Z{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vec4 Vec4::UNIT_W{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace gx
