/*
 * Builds, combines, inverts and applies 2D affine transforms, and converts them to and from
 * 16-float matrices. A point maps to (a*x + c*y + tx, b*x + d*y + ty), and the other formulas here
 * follow from that layout. Rectangles go corner by corner through the point functions, then get an
 * upright box around the result. Nothing is kept between calls: results are returned by value or
 * written through the caller's pointer.
 */
#include "renderer/GXAffineTransform.h"

#include <algorithm>
#include <cmath>

#include "renderer/GXMat4.h"

namespace gx {

namespace {

// Bounding rectangle of the rectangle's four corners after apply.
template <typename Apply>
Rect transformedBounds(const Rect& rect, Apply apply)
{
    const float minX = rect.getMinX();
    const float minY = rect.getMinY();
    const float maxX = rect.getMaxX();
    const float maxY = rect.getMaxY();
    // All four corners are needed, since a rotation or flip can make any of them the extreme one.
    // A quarter turn (a=0, b=1, c=-1, d=0) takes the 2 by 1 rectangle at the origin to x -1..0, y
    // 0..2.
    const Vec2 p[4] = {apply(Vec2(minX, minY)), apply(Vec2(maxX, minY)), apply(Vec2(minX, maxY)),
                       apply(Vec2(maxX, maxY))};
    const float left = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
    const float right = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const float bottom = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
    const float top = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    return Rect(left, bottom, right - left, top - bottom);
}

}  // namespace

AffineTransform __GXAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform{a, b, c, d, tx, ty};
}

AffineTransform AffineTransformMakeIdentity()
{
    return AffineTransform::IDENTITY;
}

Vec2 __GXPointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = point.x;
    const double y = point.y;
    // Products and sums run in double and are narrowed once, which limits rounding error.
    return Vec2(static_cast<float>(double(t.a) * x + double(t.c) * y + t.tx),
                static_cast<float>(double(t.b) * x + double(t.d) * y + t.ty));
}

Size __GXSizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    const double w = size.width;
    const double h = size.height;
    // A size has no position, so tx and ty are left out. A flip gives a negative extent: d = -1
    // turns height 5 into -5.
    return Size(static_cast<float>(double(t.a) * w + double(t.c) * h),
                static_cast<float>(double(t.b) * w + double(t.d) * h));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& m)
{
    Vec3 r;
    // With w = 1 the matrix's translation takes part; the resulting z is dropped.
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &r);
    return Vec2(r.x, r.y);
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    return transformedBounds(rect, [&t](const Vec2& p) { return __GXPointApplyAffineTransform(p, t); });
}

Rect RectApplyTransform(const Rect& rect, const Mat4& m)
{
    return transformedBounds(rect, [&m](const Vec2& p) { return PointApplyTransform(p, m); });
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty)
{
    // The new offset goes through t's axes, so it acts before t: with a = 2 and t.tx = 10, moving
    // by 3 gives tx 16.
    return AffineTransform{t.a, t.b, t.c, t.d, t.a * tx + t.tx + t.c * ty,
                           t.b * tx + t.ty + t.d * ty};
}

AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy)
{
    return AffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle)
{
    const float s = std::sin(angle);
    const float co = std::cos(angle);
    // The turn, in radians, also acts before t, so the translation stays as it was.
    return AffineTransform{t.a * co + t.c * s, t.b * co + t.d * s, t.c * co - t.a * s,
                           t.d * co - t.b * s, t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // t1 acts first, then t2, so t1's translation is carried through t2's axes; swapping the
    // arguments generally changes the result.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2)
{
    Mat4 r(m1);
    r.multiply(m2);
    return r;
}

bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2)
{
    // Exact comparison without tolerance: results that differ only by rounding are unequal.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx &&
           t1.ty == t2.ty;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // Holds the reciprocal of the determinant, so a*d - b*c must not be zero. For a = d = 2, tx =
    // 6 it is 0.25, giving scale 0.5 and tx -3.
    const float det = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{det * t.d,  -det * t.b, -det * t.c, det * t.a,
                           det * (t.c * t.ty - t.d * t.tx), det * (t.b * t.tx - t.a * t.ty)};
}

// Needs room for 16 floats in m, laid out by columns with the translation in 12 and 13.
void CGAffineToGL(const AffineTransform& t, float* m)
{
    // 3rd column and 3rd row stay those of the identity, so depth is untouched.
    m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0.0f;
    m[10] = m[15] = 1.0f;
    m[0] = t.a;
    m[4] = t.c;
    m[12] = t.tx;
    m[1] = t.b;
    m[5] = t.d;
    m[13] = t.ty;
}

// Reads back only the six elements CGAffineToGL takes from t; anything else in the matrix, such as
// depth, is lost.
void GLToCGAffine(const float* m, AffineTransform* t)
{
    t->a = m[0];
    t->c = m[4];
    t->tx = m[12];
    t->b = m[1];
    t->d = m[5];
    t->ty = m[13];
}

}  // namespace gx
