#pragma once
// Two-component single-precision vector: node positions, anchor points, offsets,
// directions, and the 2D line and segment tests built on them.
//
// A plain value: copied freely, never allocates. The small operations live here
// so they inline; the trigonometric and line-test ones live in GXVec2.cpp.

#include <cmath>

#include "renderer/GXMathBase.h"

namespace gx {

class Vec2 {
public:
    float x;
    float y;

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}
    explicit Vec2(const float* array) : x(array[0]), y(array[1]) {}

    void set(float xx, float yy) { x = xx; y = yy; }
    void set(const float* array) { x = array[0]; y = array[1]; }

    // Exact comparison; use equals or fuzzyEquals for a tolerance.
    bool isZero() const { return x == 0.0f && y == 0.0f; }

    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const { return Vec2(v.x - x, v.y - y).length(); }
    float distanceSquared(const Vec2& v) const { return Vec2(v.x - x, v.y - y).lengthSquared(); }

    static float dot(const Vec2& u, const Vec2& v) { return u.x * v.x + u.y * v.y; }
    static void add(const Vec2& u, const Vec2& v, Vec2* dst) { dst->set(u.x + v.x, u.y + v.y); }
    static void subtract(const Vec2& u, const Vec2& v, Vec2* dst) { dst->set(u.x - v.x, u.y - v.y); }

    // Lower bound first, so an inverted range (min > max) yields max.
    void clamp(const Vec2& min, const Vec2& max);
    static void clamp(const Vec2& v, const Vec2& min, const Vec2& max, Vec2* dst);

    // A vector of length exactly 1 stays bit-identical; a vector shorter than
    // 2e-37 (the zero vector among them) is left as it is.
    void normalize();
    Vec2 getNormalized() const;

    // Strict per-component tolerance of FLT_EPSILON.
    bool equals(const Vec2& v) const;
    // Inclusive per-component tolerance.
    bool fuzzyEquals(const Vec2& v, float variance) const;

    // The vector's own direction, atan2(y, x).
    float getAngle() const { return std::atan2(y, x); }
    // Signed angle from this vector to other in (-pi, pi], counter-clockwise
    // positive; near-zero results snap to exactly 0.
    float getAngle(const Vec2& other) const;
    // Unsigned angle between u and v; safe for parallel vectors.
    static float angle(const Vec2& u, const Vec2& v);
    static Vec2 forAngle(float a);

    Vec2 getPerp() const { return Vec2(-y, x); }
    Vec2 getRPerp() const { return Vec2(y, -x); }

    // Turns this point in place about point, counter-clockwise, in radians.
    void rotate(const Vec2& point, float angle);
    // Returns this point turned about pivot; the receiver stays unchanged.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Tests on the line through A and B against the line through C and D.
    // A degenerate line (A == B or C == D) answers false and writes nothing.
    // S is the crossing's parameter along A->B, T along C->D; both optional.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);
    static bool isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static bool isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    static bool isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);
    // S and E receive the start and end of the shared stretch; both optional.
    static bool isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                 Vec2* S = nullptr, Vec2* E = nullptr);
    // The crossing of the two lines, or ZERO when they do not cross.
    static Vec2 getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
    Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison, for change detection; equals() allows for rounding.
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ONE;
    static const Vec2 UNIT_X;
    static const Vec2 UNIT_Y;
    // Anchor points: fractions of a node's content size from its bottom-left corner.
    static const Vec2 ANCHOR_MIDDLE;
    static const Vec2 ANCHOR_BOTTOM_LEFT;
    static const Vec2 ANCHOR_TOP_LEFT;
    static const Vec2 ANCHOR_BOTTOM_RIGHT;
    static const Vec2 ANCHOR_TOP_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_RIGHT;
    static const Vec2 ANCHOR_MIDDLE_LEFT;
    static const Vec2 ANCHOR_MIDDLE_TOP;
    static const Vec2 ANCHOR_MIDDLE_BOTTOM;
};

inline Vec2 operator*(float s, const Vec2& v) { return Vec2(v.x * s, v.y * s); }

// Constant-initialised, so they are valid even in other files' static initialisers.
inline constexpr Vec2 Vec2::ZERO{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ONE{1.0f, 1.0f};
inline constexpr Vec2 Vec2::UNIT_X{1.0f, 0.0f};
inline constexpr Vec2 Vec2::UNIT_Y{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_RIGHT{1.0f, 0.0f};
inline constexpr Vec2 Vec2::ANCHOR_TOP_RIGHT{1.0f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_RIGHT{1.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_LEFT{0.0f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_TOP{0.5f, 1.0f};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM{0.5f, 0.0f};

// (B - A) x (D - C): zero when the two directions are parallel.
inline float crossProduct2Vector(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    return (B.x - A.x) * (D.y - C.y) - (B.y - A.y) * (D.x - C.x);
}

// Overlap of the intervals spanned by A, B and by C, D (either order);
// S and E receive the shared interval when given.
bool isOneDimensionSegmentOverlap(float A, float B, float C, float D, float* S = nullptr,
                                  float* E = nullptr);

}  // namespace gx
