/*
 * Implements the vector operations too large to inline: clamping, normalizing, angles, rotation
 * and the line tests. The line tests rest on crossProduct2Vector: a zero cross product of the two
 * directions means no single crossing, and two further products tell separate parallels from one
 * shared line. The segment tests narrow the line results, by parameter range for a crossing and by
 * intervals on each axis for an overlap. Comparisons with zero are exact, so nearly parallel lines
 * count as crossing.
 */
#include "renderer/GXVec2.h"

#include <algorithm>
#include <cfloat>

namespace gx {

namespace {

// Shared first step of the line tests: a line needs two distinct points.
inline bool isDegenerate(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    return (A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y);
}

}  // namespace

void Vec2::clamp(const Vec2& min, const Vec2& max)
{
    x = clampComponent(x, min.x, max.x);
    y = clampComponent(y, min.y, max.y);
}

// dst may be v itself but not min or max, because the copy would overwrite that bound before it is
// read.
void Vec2::clamp(const Vec2& v, const Vec2& min, const Vec2& max, Vec2* dst)
{
    *dst = v;
    dst->clamp(min, max);
}

void Vec2::normalize()
{
    float factor;
    // factor is uninitialised until the helper succeeds, so it is used only on true.
    if (normalizingFactor(x * x + y * y, &factor)) {
        x *= factor;
        y *= factor;
    }
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v(*this);
    v.normalize();
    return v;
}

// The tolerance is absolute. From magnitude 1 upwards neighbouring floats lie at least FLT_EPSILON
// apart, so there the test amounts to exact equality.
bool Vec2::equals(const Vec2& v) const
{
    return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

bool Vec2::fuzzyEquals(const Vec2& v, float variance) const
{
    return x - variance <= v.x && v.x <= x + variance && y - variance <= v.y &&
           v.y <= y + variance;
}

// The cross product gives the sign and the dot product the quadrant: from (1, 0) to (0, 1) they
// are 1 and 0, which gives pi/2; swapped, -pi/2.
float Vec2::getAngle(const Vec2& other) const
{
    const Vec2 a = getNormalized();
    const Vec2 b = other.getNormalized();
    const float angle = std::atan2(a.x * b.y - a.y * b.x, dot(a, b));
    return std::fabs(angle) < FLT_EPSILON ? 0.0f : angle;
}

float Vec2::angle(const Vec2& u, const Vec2& v)
{
    // Both terms carry the same factor of the two lengths, so no normalizing is needed: (2, 0) and
    // (0, 3) give 6, plus the bias, and 0, about pi/2. The absolute value makes the order of u and
    // v irrelevant.
    return std::atan2(std::fabs(u.x * v.y - u.y * v.x) + kMathAngleBias, dot(u, v));
}

Vec2 Vec2::forAngle(float a)
{
    const double d = a;
    return Vec2(static_cast<float>(std::cos(d)), static_cast<float>(std::sin(d)));
}

void Vec2::rotate(const Vec2& point, float angle)
{
    const double s = std::sin(static_cast<double>(angle));
    const double c = std::cos(static_cast<double>(angle));
    if (point.isZero()) {
        // Both old components are saved, since x is overwritten before y is computed from it.
        const double px = x;
        const double py = y;
        x = static_cast<float>(px * c - py * s);
        y = static_cast<float>(px * s + py * c);
    } else {
        const double dx = x - point.x;
        const double dy = y - point.y;
        x = static_cast<float>(dx * c - dy * s + point.x);
        y = static_cast<float>(dx * s + dy * c + point.y);
    }
}

// Works in single precision where rotate() uses double, so the two can differ in the last digits.
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S,
                           float* T)
{
    if (isDegenerate(A, B, C, D)) {
        return false;
    }
    // For A (0, 0), B (4, 0), C (1, -1), D (1, 1) this is 8; S becomes 2 / 8 = 0.25 and T 4 / 8 =
    // 0.5, both naming the point (1, 0).
    const float denom = crossProduct2Vector(A, B, C, D);
    if (denom == 0.0f) {
        return false;
    }
    if (S) {
        *S = crossProduct2Vector(C, D, C, A) / denom;
    }
    if (T) {
        *T = crossProduct2Vector(A, B, C, A) / denom;
    }
    return true;
}

bool Vec2::isLineParallel(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if (isDegenerate(A, B, C, D)) {
        return false;
    }
    return crossProduct2Vector(A, B, C, D) == 0.0f && crossProduct2Vector(C, D, C, A) != 0.0f &&
           crossProduct2Vector(A, B, C, A) != 0.0f;
}

// Tests the exact complement of isLineParallel() for lines whose directions have a zero cross
// product, so two non-degenerate lines fall under just one of crossing, parallel or overlapping.
bool Vec2::isLineOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    if (isDegenerate(A, B, C, D)) {
        return false;
    }
    return crossProduct2Vector(A, B, C, D) == 0.0f &&
           (crossProduct2Vector(C, D, C, A) == 0.0f || crossProduct2Vector(A, B, C, A) == 0.0f);
}

bool Vec2::isSegmentIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s;
    float t;
    // s and t are set only when the lines cross, so that call must come first. End points count as
    // hits; collinear segments answer false even where they share points.
    return isLineIntersect(A, B, C, D, &s, &t) && s >= 0.0f && s <= 1.0f && t >= 0.0f &&
           t <= 1.0f;
}

bool Vec2::isSegmentOverlap(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, Vec2* S,
                            Vec2* E)
{
    if (!isLineOverlap(A, B, C, D)) {
        return false;
    }
    if (!isOneDimensionSegmentOverlap(A.x, B.x, C.x, D.x, S ? &S->x : nullptr,
                                      E ? &E->x : nullptr)) {
        return false;
    }
    // Segments on one vertical line always agree in x, so y has to decide whether they meet.
    return isOneDimensionSegmentOverlap(A.y, B.y, C.y, D.y, S ? &S->y : nullptr,
                                        E ? &E->y : nullptr);
}

Vec2 Vec2::getIntersectPoint(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D)
{
    float s;
    if (isLineIntersect(A, B, C, D, &s, nullptr)) {
        return A + (B - A) * s;
    }
    // A real crossing at the origin gives the same value; isLineIntersect() tells the two apart.
    return ZERO;
}

bool isOneDimensionSegmentOverlap(float A, float B, float C, float D, float* S, float* E)
{
    const float abMin = std::min(A, B);
    const float abMax = std::max(A, B);
    const float cdMin = std::min(C, D);
    const float cdMax = std::max(C, D);
    // Strict comparisons let touching intervals pass: 0..2 and 2..4 share 2..2.
    if (cdMin > abMax || abMin > cdMax) {
        return false;
    }
    float start;
    float end;
    // Three cases remain: AB starts inside CD, AB ends inside it, or AB encloses it. For 1..5 and
    // 3..8 the second applies and gives 3..5; for 0..9 and 3..5 the last gives 3..5.
    if (abMin >= cdMin && abMin <= cdMax) {
        start = abMin;
        end = std::min(cdMax, abMax);
    } else if (abMax >= cdMin && abMax <= cdMax) {
        start = cdMin;
        end = abMax;
    } else {
        start = cdMin;
        end = cdMax;
    }
    if (S) {
        *S = start;
    }
    if (E) {
        *E = end;
    }
    return true;
}

}  // namespace gx
