/*
 * Tests the 4x4 matrix class and the float-array kernels in MathUtil. Expected values come from
 * hand calculation, from the same sums written out in scalar code, or from round trips such as
 * inverse and decompose. Elements are stored by columns and vectors are multiplied on the right,
 * so the transform appended last acts on a point first. Where the rounding itself is part of the
 * contract, results must agree exactly or bit for bit; elsewhere a small tolerance applies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

#include "renderer/GXMat4.h"
#include "renderer/GXMathUtil.h"
#include "renderer/GXQuaternion.h"

namespace {

using gx::Mat4;
using gx::Quaternion;
using gx::Vec3;
using gx::Vec4;

constexpr float kPi = 3.14159265358979f;

static_assert(alignof(Mat4) == 16, "four-lane kernels need aligned columns");
static_assert(std::is_trivially_copyable_v<Mat4>, "matrices are copied bitwise");

// With a tolerance of 0 the values must be equal, yet 0 and -0 still match, unlike in the memcmp
// checks.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

TEST(Mat4, ConstructorsTakeRowsAndStoreColumns)
{
    // Arguments read as rows, so the second one, 2, is row 0 of column 1 and lands in m[4]. The
    // array constructor below takes storage order and copies straight through.
    const Mat4 byRows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float columns[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_EQ(std::memcmp(byRows.m, columns, sizeof columns), 0);
    EXPECT_EQ(std::memcmp(Mat4(columns).m, columns, sizeof columns), 0);
    EXPECT_TRUE(Mat4().isIdentity());
    Mat4 s;
    s.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(std::memcmp(s.m, columns, sizeof columns), 0);
}

TEST(Mat4, IsIdentityComparesBits)
{
    Mat4 m;
    EXPECT_TRUE(m.isIdentity());
    m.m[4] = -0.0f;  // equal to 0 by value, not by bits
    EXPECT_FALSE(m.isIdentity());
    EXPECT_FALSE(Mat4::ZERO.isIdentity());
}

TEST(Mat4, PerspectiveAnchorValues)
{
    Mat4 p = Mat4::ZERO;
    // The 60 degree angle is vertical: m[5] = 1 / tan(30°) = 1.732, and m[0] is that divided by
    // the aspect ratio 2. Depth gives m[10] = -(100 + 10) / (100 - 10) and m[14] = -2 * 100 * 10 /
    // 90. The -1 in m[11] copies -z into w for the perspective divide.
    Mat4::createPerspective(60.0f, 2.0f, 10.0f, 100.0f, &p);
    EXPECT_FLOAT_EQ(p.m[5], 1.7320508f);
    EXPECT_FLOAT_EQ(p.m[0], 0.8660254f);
    EXPECT_FLOAT_EQ(p.m[10], -1.2222222f);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_FLOAT_EQ(p.m[14], -22.222222f);
    EXPECT_EQ(p.m[15], 0.0f);
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) {
        EXPECT_EQ(p.m[i], 0.0f) << i;
    }
}

TEST(Mat4, PerspectiveWithoutAViewAngleLeavesDestination)
{
    // The half angles are 0, 90 and 180 degrees, where the tangent is zero or has no finite value,
    // so no scale can be formed. The destination must then keep its old contents.
    for (float degrees : {0.0f, 180.0f, 360.0f}) {
        Mat4 dst(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        const Mat4 before = dst;
        Mat4::createPerspective(degrees, 1.5f, 1.0f, 10.0f, &dst);
        EXPECT_EQ(std::memcmp(dst.m, before.m, sizeof dst.m), 0) << degrees;
    }
}

TEST(Mat4, OrthographicMapsTheDesignBoxOntoTheUnitCube)
{
    Mat4 o;
    // x from 0 to 420 and y from 0 to 240 each map to -1 to 1; z = 0 is the middle of the depth
    // range and stays 0.
    Mat4::createOrthographicOffCenter(0, 420, 0, 240, -1024, 1024, &o);
    Vec4 lowerLeft(0, 0, 0, 1);
    o.transformVector(&lowerLeft);
    EXPECT_EQ(lowerLeft, Vec4(-1, -1, 0, 1));
    Vec4 upperRight(420, 240, 0, 1);
    o.transformVector(&upperRight);
    EXPECT_EQ(upperRight, Vec4(1, 1, 0, 1));

    Mat4 centred;
    Mat4::createOrthographic(420, 240, -1024, 1024, &centred);
    Vec3 corner;
    // The centred box reaches 210 to the right and 120 down. Depth changes sign, as the view looks
    // along -z: z = 1024 becomes -1.
    centred.transformVector(210, -120, 1024, 1, &corner);
    EXPECT_EQ(corner, Vec3(1, -1, -1));
}

TEST(Mat4, LookAtDownTheZAxis)
{
    // The camera already looks along -z with y up, so the view has no rotation and only moves the
    // world by -10 in z.
    Mat4 view = Mat4::ZERO;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3::ZERO, Vec3(0, 1, 0), &view);
    Mat4 expected;
    expected.m[14] = -10.0f;
    expectMatrixNear(view, expected, 0.0f);

    // Looking along +x from the origin: the target lands on the view's -z axis.
    Mat4::createLookAt(0, 0, 0, 5, 0, 0, 0, 3, 0, &view);
    Vec3 target;
    // The target is 5 units straight ahead of the eye, hence z = -5 with no sideways part.
    view.transformVector(5, 0, 0, 1, &target);
    EXPECT_NEAR(target.x, 0.0f, 1e-6f);
    EXPECT_NEAR(target.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(target.z, -5.0f);
}

TEST(Mat4, MultiplyMatchesTheColumnFormulaAndAllowsAliasing)
{
    // The fixed seed repeats the same matrices on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    Mat4 a, b;
    for (int i = 0; i < 16; ++i) {
        a.m[i] = value(rng);
        b.m[i] = value(rng);
    }
    // The same sums in the same order as the four-lane kernel: exact agreement.
    Mat4 expected;
    // Column c of the product is a's columns weighted by the four entries of b's column c. Float
    // addition rounds at each step, so adding the terms in another order could change the last
    // bits and break the zero-tolerance comparison.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = a.m[r] * b.m[4 * c];
            sum += a.m[4 + r] * b.m[4 * c + 1];
            sum += a.m[8 + r] * b.m[4 * c + 2];
            sum += a.m[12 + r] * b.m[4 * c + 3];
            expected.m[4 * c + r] = sum;
        }
    }
    Mat4 product;
    Mat4::multiply(a, b, &product);
    expectMatrixNear(product, expected, 0.0f);
    // The destination is also the right operand, so its entries must be read before they are
    // overwritten.
    Mat4 intoB = b;
    Mat4::multiply(a, intoB, &intoB);
    expectMatrixNear(intoB, expected, 0.0f);
    EXPECT_EQ(std::memcmp((a * b).m, expected.m, sizeof expected.m), 0);

    // Both operands and the destination are one object. Storing column 0 before the other columns
    // were computed from the old values would spoil them.
    Mat4 squared = a;
    squared.multiply(squared);
    Mat4 twice;
    Mat4::multiply(a, a, &twice);
    expectMatrixNear(squared, twice, 0.0f);
}

TEST(Mat4, TransformsComposeByPostMultiplication)
{
    // translate then rotate: the point turns about the origin first, then moves.
    Mat4 m;
    m.translate(10, 0, 0);
    m.rotateZ(kPi / 2);
    Vec3 p;
    // (1, 0, 0) turns to (0, 1, 0), then moves to (10, 1, 0).
    m.transformVector(1, 0, 0, 1, &p);
    EXPECT_NEAR(p.x, 10.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);

    Vec3 dir(1, 0, 0);
    m.transformVector(&dir);  // a direction ignores the translation
    EXPECT_NEAR(dir.x, 0.0f, 1e-6f);
    EXPECT_NEAR(dir.y, 1.0f, 1e-6f);

    Mat4 s;
    // Successive scales multiply per axis: 2, 3, 4 times 0.5 gives 1, 1.5, 2. The transform below
    // reads and writes the same vector.
    s.scale(2, 3, 4);
    s.scale(0.5f);
    Vec4 v(1, 1, 1, 1);
    s.transformVector(v, &v);
    EXPECT_EQ(v, Vec4(1, 1.5f, 2, 1));
}

TEST(Mat4, RotationCreatorsAgree)
{
    const float angle = 0.7f;
    const struct {
        Vec3 axis;
        void (*create)(float, Mat4*);
    } axes[] = {{Vec3::UNIT_X, &Mat4::createRotationX},
                {Vec3::UNIT_Y, &Mat4::createRotationY},
                {Vec3::UNIT_Z, &Mat4::createRotationZ}};
    // Three routes to one rotation must agree: axis and angle, the dedicated creator for that
    // axis, and a quaternion.
    for (const auto& a : axes) {
        Mat4 byAxis, byCreator, byQuaternion;
        Mat4::createRotation(a.axis * 3.0f, angle, &byAxis);  // the axis is normalised
        a.create(angle, &byCreator);
        Mat4::createRotation(Quaternion(a.axis, angle), &byQuaternion);
        expectMatrixNear(byAxis, byCreator, 1e-6f);
        expectMatrixNear(byQuaternion, byCreator, 1e-6f);
    }
    Mat4 z;
    Mat4::createRotationZ(kPi / 2, &z);
    Vec3 x(1, 0, 0);
    z.transformVector(&x);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);  // counter-clockwise with y up
}

TEST(Mat4, InverseOfKnownMatrices)
{
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    // inverse() works in place and reports through its result whether an inverse existed; on
    // failure the matrix is left as it was.
    ASSERT_TRUE(t.inverse());
    Mat4 back;
    Mat4::createTranslation(-1, -2, -3, &back);
    expectMatrixNear(t, back, 0.0f);

    Mat4 zero = Mat4::ZERO;
    EXPECT_FALSE(zero.inverse());
    EXPECT_EQ(std::memcmp(zero.m, Mat4::ZERO.m, sizeof zero.m), 0);

    // Rank 3: the third column repeats the first.
    const Mat4 singular(1, 2, 1, 0, 3, 4, 3, 0, 5, 6, 5, 0, 0, 0, 0, 1);
    // The entries are small integers, so the products carry no rounding and cancel to exactly 0.
    EXPECT_EQ(singular.determinant(), 0.0f);
    // getInversed has no failure flag: a singular matrix comes back unchanged, so a caller who
    // needs to know must use inverse() or the determinant.
    const Mat4 copy = singular.getInversed();
    EXPECT_EQ(std::memcmp(copy.m, singular.m, sizeof copy.m), 0);

    EXPECT_FLOAT_EQ(Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5).determinant(), 120.0f);
    // Swapping two rows of the identity flips the sign of its determinant.
    EXPECT_FLOAT_EQ(Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).determinant(), -1.0f);
}

// Property: for well-conditioned random matrices, M x M^-1 and M^-1 x M are
// the identity within single-precision rounding.
TEST(Mat4, TimesItsInverseIsTheIdentity)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    for (int trial = 0; trial < 500; ++trial) {
        Mat4 m;
        for (float& e : m.m) {
            e = value(rng);
        }
        // Strengthen the diagonal so the condition number stays reasonable.
        for (int i = 0; i < 4; ++i) {
            // Elements 0, 5, 10 and 15 are the diagonal. Each is pushed away from zero on its own
            // side, 3 to 28 and -3 to -28, so its size is at least 25; adding 25 regardless of
            // sign could cancel a negative entry.
            m.m[5 * i] += (m.m[5 * i] >= 0 ? 25.0f : -25.0f);
        }
        const Mat4 inv = m.getInversed();
        expectMatrixNear(m * inv, Mat4::IDENTITY, 1e-5f);
        expectMatrixNear(inv * m, Mat4::IDENTITY, 1e-5f);
    }
}

TEST(Mat4, DecomposeRecoversScaleRotationAndTranslation)
{
    // Built as translation, rotation, scale, the order that decompose takes apart.
    Mat4 m;
    m.translate(5, -6, 7);
    m.rotate(Vec3(1, 2, 3), 1.1f);
    m.scale(2, 3, 4);
    Vec3 scale, translation;
    Quaternion rotation;
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    // Exact, because rotating and scaling afterwards leave the translation column alone.
    EXPECT_EQ(translation, Vec3(5, -6, 7));
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.y, 3.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 4.0f, 1e-5f);

    // Rebuild from the parts and compare with the original.
    Mat4 rebuilt;
    // The calls must keep this order: scaling before rotating would give a different matrix, since
    // the scale is not uniform.
    rebuilt.translate(translation);
    rebuilt.rotate(rotation);
    rebuilt.scale(scale);
    expectMatrixNear(rebuilt, m, 1e-5f);

    Vec3 axis;
    const float angle = rotation.toAxisAngle(&axis);
    EXPECT_NEAR(angle, 1.1f, 1e-5f);
    // The rotation was built from an axis that is not unit length, but the quaternion gives back a
    // unit axis.
    const Vec3 expectedAxis = Vec3(1, 2, 3).getNormalized();
    EXPECT_NEAR(axis.x, expectedAxis.x, 1e-5f);
    EXPECT_NEAR(axis.z, expectedAxis.z, 1e-5f);
}

TEST(Mat4, DecomposeMirroredAndDegenerateMatrices)
{
    Mat4 mirrored;
    Mat4::createScale(2, 3, -4, &mirrored);
    ASSERT_LT(mirrored.determinant(), 0.0f);
    Vec3 scale;
    // Starts as a non-identity value so that the identity check below proves it was written. The
    // null translation pointer simply skips that output.
    Quaternion rotation(1, 2, 3, 4);
    EXPECT_TRUE(mirrored.decompose(&scale, &rotation, nullptr));
    EXPECT_EQ(scale, Vec3(2, 3, -4));
    EXPECT_TRUE(rotation.isIdentity());

    // Mirroring on x is reported on z, with the rotation making up the rest.
    Mat4 mirrorX;
    Mat4::createScale(-2, 3, 4, &mirrorX);
    // diag(-2, 3, 4) equals diag(-1, 1, -1) times diag(2, 3, -4). The first factor is a half turn
    // about y, so the mirroring can move to z without changing the product.
    mirrorX.decompose(&scale, &rotation, nullptr);
    EXPECT_EQ(scale, Vec3(2, 3, -4));
    Mat4 rebuilt;
    rebuilt.rotate(rotation);
    rebuilt.scale(scale);
    expectMatrixNear(rebuilt, mirrorX, 1e-6f);

    Mat4 flat;
    Mat4::createScale(2, 0, 5, &flat);
    flat.m[12] = 9;
    Vec3 translation;
    Quaternion untouched(1, 2, 3, 4);
    // A zero scale on y leaves no axis to recover a rotation from, so the call returns false.
    // Scale and translation are still written, and the rotation argument keeps its old value.
    EXPECT_FALSE(flat.decompose(&scale, &untouched, &translation));
    EXPECT_EQ(scale, Vec3(2, 0, 5));
    EXPECT_EQ(translation, Vec3(9, 0, 0));
    EXPECT_EQ(untouched.w, 4.0f);
    EXPECT_FALSE(flat.getRotation(&untouched));
    flat.getScale(nullptr);  // allowed: nothing to write

    Vec3 onlyScale;
    flat.getScale(&onlyScale);
    EXPECT_EQ(onlyScale, Vec3(2, 0, 5));
}

TEST(Mat4, BillboardFacesTheCamera)
{
    Mat4 b;
    Mat4::createBillboard(Vec3(1, 2, 3), Vec3(1, 2, 13), Vec3(0, 1, 0), &b);
    EXPECT_EQ(b.m[3], 1.0f);
    EXPECT_EQ(b.m[7], 2.0f);
    EXPECT_EQ(b.m[11], 3.0f);
    // The transposed look-at from the object toward the camera.
    EXPECT_NEAR(b.m[0], -1.0f, 1e-6f);
    // The local z axis points from the camera to the object, along -z here, and y stays up, so x
    // must flip too: a half turn about y.
    EXPECT_NEAR(b.m[5], 1.0f, 1e-6f);
    EXPECT_NEAR(b.m[10], -1.0f, 1e-6f);

    // The camera on the object: only the forward vector says where to face.
    Mat4 f;
    Mat4::createBillboard(Vec3::ZERO, Vec3::ZERO, Vec3(0, 1, 0), Vec3(1, 0, 0), &f);
    // Elements 0 to 2 hold the image of the local x axis and 8 to 10 that of z. With forward (1,
    // 0, 0), z lands on +x and x on -z.
    EXPECT_NEAR(f.m[2], -1.0f, 1e-6f);
    EXPECT_NEAR(f.m[8], 1.0f, 1e-6f);
    EXPECT_NEAR(f.m[10], 0.0f, 1e-6f);
    Mat4 none;
    // With no distance and no forward vector there is no direction to face, so the rotation stays
    // the identity while the position is still stored.
    Mat4::createBillboard(Vec3(4, 5, 6), Vec3(4, 5, 6), Vec3(0, 1, 0), &none);
    EXPECT_EQ(none.m[0], 1.0f);
    EXPECT_EQ(none.m[3], 4.0f);
}

TEST(Mat4, ElementWiseOperations)
{
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat4 t = m.getTransposed();
    EXPECT_EQ(t.m[1], 2.0f);
    EXPECT_EQ(t.m[4], 5.0f);
    t.transpose();
    expectMatrixNear(t, m, 0.0f);

    Mat4 n = m.getNegated();
    EXPECT_EQ(n.m[6], -m.m[6]);
    n.add(m);
    expectMatrixNear(n, Mat4::ZERO, 0.0f);
    Mat4 sum;
    // This overload writes to the destination and leaves m alone, so subtracting m afterwards
    // leaves a 1 in every element, the bottom row included.
    m.add(1.0f, &sum);
    EXPECT_EQ(sum.m[0], 2.0f);
    sum.subtract(m);
    Mat4 ones = Mat4::ZERO;
    ones.add(1.0f);
    expectMatrixNear(sum, ones, 0.0f);
    m.multiply(2.0f);
    EXPECT_EQ(m.m[15], 32.0f);

    // m was doubled just above, so its rows now begin 2, 4, 6, then 10, 12, 14, then 18, 20, 22.
    // Up is the second column; left and forward are the first and third columns negated.
    EXPECT_EQ(m.getUpVector(), Vec3(4, 12, 20));
    EXPECT_EQ(m.getLeftVector(), Vec3(-2, -10, -18));
    EXPECT_EQ(m.getForwardVector(), Vec3(-6, -14, -22));
}

TEST(MathUtil, TransformPointsMapsPositionsInPlaceAndLeavesTheRest)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    Mat4 m;
    for (float& entry : m.m) {
        entry = value(rng) / 100.0f;
    }
    // Points six floats apart, as in a vertex array; the three floats after
    // each position stand for its colour and texture coordinates.
    constexpr size_t kStride = 6;
    // 37 leaves one point over after groups of four, so a kernel that works in groups has its
    // remainder checked too.
    constexpr size_t kCount = 37;
    std::vector<float> points(kCount * kStride);
    for (float& f : points) {
        f = value(rng);
    }
    // The points are transformed in place, so the inputs must be saved first.
    const std::vector<float> before = points;
    gx::MathUtil::transformPoints(m.m, points.data(), kCount, kStride);
    for (size_t i = 0; i < kCount; ++i) {
        const float* p = &before[i * kStride];
        Vec3 expected;
        m.transformVector(p[0], p[1], p[2], 1.0f, &expected);
        // The sums in the order the scalar form takes them: exact agreement.
        EXPECT_EQ(points[i * kStride], m.m[0] * p[0] + m.m[4] * p[1] + m.m[8] * p[2] + m.m[12]) << i;
        EXPECT_EQ(points[i * kStride + 1], m.m[1] * p[0] + m.m[5] * p[1] + m.m[9] * p[2] + m.m[13]) << i;
        EXPECT_EQ(points[i * kStride + 2], m.m[2] * p[0] + m.m[6] * p[1] + m.m[10] * p[2] + m.m[14]) << i;
        // Only a tolerance is asked of transformVector, which need not add its terms in the same
        // order.
        EXPECT_NEAR(points[i * kStride], expected.x, 1e-3f);
        for (size_t k = 3; k < kStride; ++k) {
            EXPECT_EQ(points[i * kStride + k], before[i * kStride + k]) << i << " " << k;
        }
    }
    gx::MathUtil::transformPoints(m.m, points.data(), 0, kStride);  // none: nothing read or written
}

TEST(MathUtil, AScaleAndTranslationMultiplyAsTheWrittenOutMatrixDoesBitForBit)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    Mat4 random;
    for (float& entry : random.m) {
        entry = value(rng) / 100.0f;
    }
    Mat4 withInfinity = random;
    // An infinity times one of the written-out zeros is NaN. A shortcut that dropped the zero
    // terms would give a finite number there instead.
    withInfinity.m[4] = INFINITY;
    const float inf = INFINITY;
    const struct {
        const char* name;
        Mat4 parent;
        float scale[3];
        float move[3];
    } cases[] = {
        {"identity parent", Mat4::IDENTITY, {1, 1, 1}, {3.5f, -2.25f, 0}},
        {"mirrored and squashed", random, {-1, 0.5f, 1}, {10, 20, 0.5f}},
        {"flattened, a negative zero out", Mat4::IDENTITY, {-2, 0, 1}, {-0.0f, 0, 0}},
        {"an infinity meets a zero", withInfinity, {2, 3, 4}, {1, 1, 1}},
        {"an infinite move", random, {1, 1, 1}, {inf, 0, 0}},
    };
    for (const auto& c : cases) {
        // Laid out by columns: the scales on the diagonal, the move in the last four. In the
        // negative zero case 0 * -2 is -0, and adding the remaining zero terms turns it into +0, a
        // step the short form must reproduce.
        const float written[16] = {c.scale[0], 0, 0, 0, 0, c.scale[1], 0, 0, 0, 0, c.scale[2], 0,
                                   c.move[0],  c.move[1], c.move[2], 1};
        float expected[16];
        gx::MathUtil::multiplyMatrix(c.parent.m, written, expected);
        float got[16];
        gx::MathUtil::multiplyScaleTranslate(c.parent.m, c.scale[0], c.scale[1], c.scale[2], c.move[0], c.move[1],
                                             c.move[2], got);
        // Comparing bytes tells -0 from 0 and lets identical NaNs match, which == would not.
        EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << c.name;
    }
}

TEST(MathUtil, ScalarHelpers)
{
    float x = 0.0f;
    // Moves x toward the target by elapsed / (elapsed + response) of the gap: 10 * 1 / (1 + 4) =
    // 2. With no time elapsed, as in the next call, x stays put.
    gx::MathUtil::smooth(&x, 10.0f, 1.0f, 4.0f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    gx::MathUtil::smooth(&x, 10.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    // The five-argument form has separate response times for rising and falling. Rising uses 0, so
    // the whole gap closes; falling from 12 to 2 uses 1, so half of it does, giving 7.
    gx::MathUtil::smooth(&x, 12.0f, 1.0f, 0.0f, 100.0f);  // rising: fast
    EXPECT_FLOAT_EQ(x, 12.0f);
    gx::MathUtil::smooth(&x, 2.0f, 1.0f, 0.0f, 1.0f);  // falling: half way
    EXPECT_FLOAT_EQ(x, 7.0f);
    EXPECT_FLOAT_EQ(gx::MathUtil::lerp(2.0f, 4.0f, 0.25f), 2.5f);
}

}  // namespace
