/*
 * Checks the 2D affine transform functions against values worked out by hand. A point maps as x' =
 * a*x + c*y + tx and y' = b*x + d*y + ty, and the tests follow that rule through inversion,
 * concatenation, local edits, bounding rectangles and conversion to and from a 4x4 matrix. Results
 * that come out exactly in floats are compared with ==, while those involving rotation or a less
 * tidy inverse get a tolerance.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "renderer/GXAffineTransform.h"
#include "renderer/GXMat4.h"

namespace {

using namespace gx;

// Rounded to a float, so the cosine of kPi / 2 is only close to 0; rotated results below therefore
// need a tolerance.
constexpr float kPi = 3.14159265358979f;

static_assert(std::is_trivially_copyable_v<AffineTransform> && sizeof(AffineTransform) == 24,
              "six packed floats, copied bitwise");

void expectTransform(const AffineTransform& t, const AffineTransform& e, float tolerance)
{
    EXPECT_NEAR(t.a, e.a, tolerance);
    EXPECT_NEAR(t.b, e.b, tolerance);
    EXPECT_NEAR(t.c, e.c, tolerance);
    EXPECT_NEAR(t.d, e.d, tolerance);
    EXPECT_NEAR(t.tx, e.tx, tolerance);
    EXPECT_NEAR(t.ty, e.ty, tolerance);
}

TEST(AffineTransform, InvertAndConcatenate)
{
    // The determinant is 2 * 4 = 8, so the inverse scales by 0.5 and 0.25 and moves by -10 * 0.5 =
    // -5 and -20 * 0.25 = -5.
    const AffineTransform t = AffineTransformMake(2, 0, 0, 4, 10, 20);
    const AffineTransform inv = AffineTransformInvert(t);
    EXPECT_TRUE(AffineTransformEqualToTransform(inv, AffineTransformMake(0.5f, 0, 0, 0.25f, -5, -5)));
    EXPECT_TRUE(AffineTransformEqualToTransform(AffineTransformConcat(t, inv), AffineTransformIdentity));

    // Concatenation applies t1 first: scale by 2, then move by (1, 0).
    const AffineTransform both =
        AffineTransformConcat(AffineTransformMake(2, 0, 0, 2, 0, 0), AffineTransformMake(1, 0, 0, 1, 1, 0));
    const Vec2 p = PointApplyAffineTransform(Vec2(3, 4), both);
    EXPECT_EQ(p, Vec2(7, 8));

    // Determinant 1*4 - 2*3 = -2, giving the inverse (-2, 1, 1.5, -0.5, 1, -2), which exercises
    // the off-diagonal terms as well.
    const AffineTransform skew = AffineTransformMake(1, 2, 3, 4, 5, 6);
    expectTransform(AffineTransformConcat(skew, AffineTransformInvert(skew)), AffineTransform::IDENTITY, 1e-5f);
}

TEST(AffineTransform, TranslateScaleRotateActInLocalSpace)
{
    const AffineTransform moved = AffineTransformTranslate(AffineTransformMakeIdentity(), 3, 4);
    EXPECT_EQ(__GXPointApplyAffineTransform(Vec2(1, 1), moved), Vec2(4, 5));

    // The new scale acts before the existing move, so tx and ty stay put: (1, 1) scales to (2, 3),
    // then moves to (5, 7).
    const AffineTransform scaled = AffineTransformScale(moved, 2, 3);
    EXPECT_EQ(scaled.tx, 3.0f);
    EXPECT_EQ(scaled.ty, 4.0f);
    EXPECT_EQ(PointApplyAffineTransform(Vec2(1, 1), scaled), Vec2(5, 7));

    // Translating a scaled transform moves in scaled units.
    const AffineTransform local = AffineTransformTranslate(AffineTransformMake(2, 0, 0, 3, 0, 0), 1, 1);
    EXPECT_EQ(local.tx, 2.0f);
    EXPECT_EQ(local.ty, 3.0f);

    const AffineTransform turned = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    const Vec2 q = PointApplyAffineTransform(Vec2(1, 0), turned);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);  // counter-clockwise; nodes flip the sign themselves

    const Size s = SizeApplyAffineTransform(Size(2, 1), AffineTransformMake(1, 0, 0, 1, 50, 50));
    EXPECT_EQ(s.width, 2.0f);  // sizes ignore the translation
    EXPECT_EQ(s.height, 1.0f);
}

TEST(AffineTransform, BoundingRectangles)
{
    // Maps (x, y) to (-y, x).
    const AffineTransform quarter = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    // The corners go to (0, 0), (0, 2), (-1, 2) and (-1, 0); the box around them starts at (-1, 0)
    // and is 1 wide and 2 high.
    const Rect r = RectApplyAffineTransform(Rect(0, 0, 2, 1), quarter);
    EXPECT_NEAR(r.origin.x, -1.0f, 1e-6f);
    EXPECT_NEAR(r.origin.y, 0.0f, 1e-6f);
    EXPECT_NEAR(r.size.width, 1.0f, 1e-6f);
    EXPECT_NEAR(r.size.height, 2.0f, 1e-6f);

    // The last call acts on a point first: corner (2, 1) scales to (4, 2), turns to (-2, 4) and
    // moves to (8, 24).
    Mat4 m;
    m.translate(10, 20, 0);
    m.rotateZ(kPi / 2);
    m.scale(2);
    const Rect viaMatrix = RectApplyTransform(Rect(0, 0, 2, 1), m);
    EXPECT_NEAR(viaMatrix.origin.x, 8.0f, 1e-5f);
    EXPECT_NEAR(viaMatrix.origin.y, 20.0f, 1e-5f);
    EXPECT_NEAR(viaMatrix.size.width, 2.0f, 1e-5f);
    EXPECT_NEAR(viaMatrix.size.height, 4.0f, 1e-5f);

    const Vec2 p = PointApplyTransform(Vec2(1, 0), m);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 22.0f, 1e-5f);
}

TEST(AffineTransform, MatrixRoundTrip)
{
    const AffineTransform t = AffineTransformMake(1, 2, 3, 4, 5, 6);
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);  // every element overwritten
    CGAffineToGL(t, m.m);
    // The constructor takes rows but m holds columns, so tx and ty, written here at the row ends,
    // are m[12] and m[13].
    const Mat4 expected(1, 3, 0, 5, 2, 4, 0, 6, 0, 0, 1, 0, 0, 0, 0, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], expected.m[i]) << i;
    }
    AffineTransform back{};
    GLToCGAffine(m.m, &back);
    EXPECT_TRUE(AffineTransformEqualToTransform(back, t));

    // The matrix form transforms points exactly as the affine form does.
    const Vec2 viaAffine = PointApplyAffineTransform(Vec2(7, -3), t);
    // Both give x = 7 - 9 + 5 = 3 and y = 14 - 12 + 6 = 8, exact in floats.
    const Vec2 viaMatrix = PointApplyTransform(Vec2(7, -3), m);
    EXPECT_EQ(viaAffine, viaMatrix);

    m.m[3] = 0.5f;  // a perspective row is dropped silently
    m.m[14] = 9.0f;
    GLToCGAffine(m.m, &back);
    EXPECT_TRUE(AffineTransformEqualToTransform(back, t));

    const Mat4 product = TransformConcat(m, Mat4::IDENTITY);
    EXPECT_EQ(product.m[14], 9.0f);
}

}  // namespace
