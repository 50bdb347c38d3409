#pragma once
// 2D affine transform: a node's transform in its 2D form. It maps (x, y) to
// (a*x + c*y + tx, b*x + d*y + ty); as a Mat4 it fills elements 0, 1, 4, 5,
// 12 and 13 with 10 and 15 set to 1.

#include "renderer/GXGeometry.h"

namespace gx {

class Mat4;

struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr AffineTransform AffineTransformIdentity = AffineTransform::IDENTITY;

AffineTransform __GXAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
AffineTransform AffineTransformMakeIdentity();

// Point and size results are formed in double precision and rounded once.
Vec2 __GXPointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The size as a vector: no translation.
Size __GXSizeApplyAffineTransform(const Size& size, const AffineTransform& t);

// Shorter names for the same three functions.
inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return __GXAffineTransformMake(a, b, c, d, tx, ty);
}
inline Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    return __GXPointApplyAffineTransform(point, t);
}
inline Size SizeApplyAffineTransform(const Size& size, const AffineTransform& t)
{
    return __GXSizeApplyAffineTransform(size, t);
}

// The point (x, y, 0, 1) through m; keeps x and y.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& m);
// Axis-aligned bounds of the rectangle's four corners after the transform.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& m);

// Translation, scale and rotation applied before t (in t's own space).
AffineTransform AffineTransformTranslate(const AffineTransform& t, float tx, float ty);
AffineTransform AffineTransformScale(const AffineTransform& t, float sx, float sy);
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// m1 x m2.
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// Exact comparison of all six values.
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);
// No check for a zero determinant: a singular transform inverts to infinities.
AffineTransform AffineTransformInvert(const AffineTransform& t);

// Writes all sixteen floats of m.
void CGAffineToGL(const AffineTransform& t, float* m);
// Reads the six affine elements; perspective and depth elements are dropped.
void GLToCGAffine(const float* m, AffineTransform* t);

}  // namespace gx
