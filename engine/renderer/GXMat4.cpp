/*
 * Builds, combines, inverts and splits column-major 4x4 matrices. The create functions write their
 * result into dst, and the in-place rotate, scale and translate calls build such a matrix in a
 * temporary and multiply it on from the right. Element-wise arithmetic, products and vector
 * transforms go through MathUtil, often with the same matrix as input and output. The determinant
 * and the inverse share one set of 2x2 minors, and decompose uses the determinant's sign to find a
 * mirroring. Angles are in radians, except the field of view of createPerspective, which is in
 * degrees.
 */
#include "renderer/GXMat4.h"

#include <cmath>
#include <cstring>

#include "renderer/GXMathUtil.h"
#include "renderer/GXQuaternion.h"

namespace gx {

namespace {

// Sine and cosine in double precision, stored as floats.
struct SinCos {
    float s;
    float c;
    explicit SinCos(float angle)
        : s(static_cast<float>(std::sin(static_cast<double>(angle)))),
          c(static_cast<float>(std::cos(static_cast<double>(angle))))
    {
    }
};

}  // namespace

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

// Builds three perpendicular axes with z pointing from the target back to the eye, so the view
// looks down negative z. With the eye at (0, 0, 5), the target at the origin and y up, the axes
// are the standard ones and m[14] is -5, which puts the target at z = -5. The up direction must
// not be parallel to the line of sight, because their cross product is then zero and gives no x
// axis.
void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                        float targetZ, float upX, float upY, float upZ, Mat4* dst)
{
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis(eyeX - targetX, eyeY - targetY, eyeZ - targetZ);
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    // The y axis is derived again from z and x, since the given up direction need not be
    // perpendicular to the line of sight; up only decides the roll.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* m = dst->m;
    // The axes go into the rows, not the columns: for perpendicular unit axes the transpose is the
    // inverse, and a view matrix undoes the camera's own rotation.
    m[0] = xaxis.x;
    m[1] = yaxis.x;
    m[2] = zaxis.x;
    m[3] = 0.0f;
    m[4] = xaxis.y;
    m[5] = yaxis.y;
    m[6] = zaxis.y;
    m[7] = 0.0f;
    m[8] = xaxis.z;
    m[9] = yaxis.z;
    m[10] = zaxis.z;
    m[11] = 0.0f;
    // The negated dot products give the translation after rotation, so that the eye itself lands
    // on the origin.
    m[12] = -xaxis.dot(eye);
    m[13] = -yaxis.dot(eye);
    m[14] = -zaxis.dot(eye);
    m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                             float zFarPlane, Mat4* dst)
{
    // Converts degrees to radians and halves the angle, because the tangent below relates half the
    // view height to the distance.
    const float halfAngle = fieldOfView * 0.017453292f * 0.5f;
    const double theta = halfAngle;
    // A half angle at a multiple of a right angle has no finite tangent or a
    // zero one; rather than fill dst with infinities, leave it alone.
    const double quarterTurn = static_cast<double>(1.5707963705062866);
    if (std::fabs(std::fmod(theta, quarterTurn)) < static_cast<double>(kMathTolerance)) {
        return;
    }
    const float factor = 1.0f / static_cast<float>(std::tan(theta));
    const float fn = 1.0f / (zFarPlane - zNearPlane);

    // Cleared only after the angle test, so a rejected angle leaves dst intact. Nothing is
    // reported to the caller, who must have put a usable matrix in dst beforehand.
    dst->setZero();
    float* m = dst->m;
    m[0] = (1.0f / aspectRatio) * factor;
    m[5] = factor;
    // Depth runs from -1 at the near plane to 1 at the far plane after the division by w. With
    // near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    m[10] = -(zFarPlane + zNearPlane) * fn;
    // Copies -z into w, so the later division by w shrinks things with distance; m[15] has to stay
    // zero for that.
    m[11] = -1.0f;
    m[14] = -2.0f * zFarPlane * zNearPlane * fn;
}

void Mat4::createOrthographic(float width, float height, float zNearPlane, float zFarPlane,
                              Mat4* dst)
{
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNearPlane,
                                zFarPlane, dst);
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top,
                                       float zNearPlane, float zFarPlane, Mat4* dst)
{
    dst->setZero();
    float* m = dst->m;
    // Each axis is scaled to a length of 2 and then shifted. For left 0 and right 800, m[0] is
    // 0.0025 and m[12] is -1, so x = 0 maps to -1 and x = 800 to 1.
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = 2.0f / (zNearPlane - zFarPlane);
    m[12] = (left + right) / (left - right);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    m[15] = 1.0f;
}

void Mat4::createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition,
                           const Vec3& cameraUpVector, Mat4* dst)
{
    createBillboardHelper(objectPosition, cameraPosition, cameraUpVector, nullptr, dst);
}

void Mat4::createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition,
                           const Vec3& cameraUpVector, const Vec3& cameraForwardVector,
                           Mat4* dst)
{
    createBillboardHelper(objectPosition, cameraPosition, cameraUpVector, &cameraForwardVector,
                          dst);
}

void Mat4::createBillboardHelper(const Vec3& objectPosition, const Vec3& cameraPosition,
                                 const Vec3& cameraUpVector, const Vec3* cameraForwardVector,
                                 Mat4* dst)
{
    const Vec3 delta(objectPosition, cameraPosition);
    // The tolerance is compared with the squared distance, so the actual cut-off distance is its
    // square root.
    const bool isSufficientDelta = delta.lengthSquared() > kMathTolerance;

    *dst = IDENTITY;
    dst->m[3] = objectPosition.x;
    dst->m[7] = objectPosition.y;
    dst->m[11] = objectPosition.z;

    Vec3 target;
    if (isSufficientDelta) {
        target = cameraPosition;
    } else if (cameraForwardVector) {
        // Stepping back along the forward vector gives the same direction as a real camera
        // position would: from the camera toward the object.
        target = objectPosition - *cameraForwardVector;
    } else {
        return;
    }

    // The look-at rotation, transposed: the object turns to face the camera
    // instead of the world turning in front of it.
    Mat4 lookAt;
    // With the object as the eye, the look-at z axis runs from the camera to the object, so the
    // object's local +z ends up pointing away from the camera. Only the nine rotation elements are
    // copied; the translation in lookAt is dropped.
    createLookAt(objectPosition, target, cameraUpVector, &lookAt);
    float* m = dst->m;
    m[0] = lookAt.m[0];
    m[1] = lookAt.m[4];
    m[2] = lookAt.m[8];
    m[4] = lookAt.m[1];
    m[5] = lookAt.m[5];
    m[6] = lookAt.m[9];
    m[8] = lookAt.m[2];
    m[9] = lookAt.m[6];
    m[10] = lookAt.m[10];
}

void Mat4::createScale(const Vec3& scale, Mat4* dst)
{
    createScale(scale.x, scale.y, scale.z, dst);
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

// The result is a pure rotation only for a unit quaternion, as the diagonal relies on the squares
// adding up to 1. For a quarter turn about z, z and w are both about 0.7071, so zz2 and wz2 are 1:
// m[0] becomes 0 and m[1] becomes 1, turning the x axis onto y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* m = dst->m;
    m[0] = 1.0f - yy2 - zz2;
    m[1] = xy2 + wz2;
    m[2] = xz2 - wy2;
    m[3] = 0.0f;
    m[4] = xy2 - wz2;
    m[5] = 1.0f - xx2 - zz2;
    m[6] = yz2 + wx2;
    m[7] = 0.0f;
    m[8] = xz2 + wy2;
    m[9] = yz2 - wx2;
    m[10] = 1.0f - xx2 - yy2;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

// Blends the axis and angle directly into the columns: c keeps the part across the axis, t the
// part along it, and s adds the sideways turn. The axis must have a direction; a zero axis leaves
// just the cosine on the diagonal, which scales instead of rotating.
void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst)
{
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    // Normalise unless already unit length or too short to carry a direction.
    float n = x * x + y * y + z * z;
    // The exact comparison merely saves the square root for an axis that is already unit length;
    // an axis off by rounding is normalised again.
    if (n != 1.0f) {
        n = std::sqrt(n);
        if (n > kMathTolerance) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    const SinCos sc(angle);
    const float c = sc.c;
    const float s = sc.s;
    const float t = 1.0f - c;
    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* m = dst->m;
    m[0] = c + tx * x;
    m[1] = txy + sz;
    m[2] = txz - sy;
    m[3] = 0.0f;
    m[4] = txy - sz;
    m[5] = c + ty * y;
    m[6] = tyz + sx;
    m[7] = 0.0f;
    m[8] = txz + sy;
    m[9] = tyz - sx;
    m[10] = c + tz * z;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

// A positive angle turns y toward z; in the same way createRotationY turns z toward x and
// createRotationZ turns x toward y.
void Mat4::createRotationX(float angle, Mat4* dst)
{
    const SinCos sc(angle);
    *dst = IDENTITY;
    dst->m[5] = sc.c;
    dst->m[6] = sc.s;
    dst->m[9] = -sc.s;
    dst->m[10] = sc.c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    const SinCos sc(angle);
    *dst = IDENTITY;
    dst->m[0] = sc.c;
    // The minus sign sits in the first column here, unlike in the x and z rotations, because the
    // cyclic order of the axes runs from z to x.
    dst->m[2] = -sc.s;
    dst->m[8] = sc.s;
    dst->m[10] = sc.c;
}

void Mat4::createRotationZ(float angle, Mat4* dst)
{
    const SinCos sc(angle);
    *dst = IDENTITY;
    dst->m[0] = sc.c;
    dst->m[1] = sc.s;
    dst->m[4] = -sc.s;
    dst->m[5] = sc.c;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst)
{
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation,
                             Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

void Mat4::add(float scalar, Mat4* dst) const
{
    MathUtil::addMatrix(m, scalar, dst->m);
}

void Mat4::add(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    // The in-place add passes this matrix as both m1 and dst, so the kernel must allow its output
    // to overlap an input.
    MathUtil::addMatrix(m1.m, m2.m, dst->m);
}

void Mat4::subtract(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::subtractMatrix(m1.m, m2.m, dst->m);
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst)
{
    MathUtil::multiplyMatrix(mat.m, scalar, dst->m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::negate()
{
    MathUtil::negateMatrix(m, m);
}

Mat4 Mat4::getNegated() const
{
    Mat4 r(*this);
    r.negate();
    return r;
}

void Mat4::transpose()
{
    // Input and output are the same array, so transposeMatrix has to keep working in place.
    MathUtil::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const
{
    Mat4 r(*this);
    r.transpose();
    return r;
}

namespace {

// The twelve 2x2 minors of the left pair of columns (a) and the right pair (b);
// the determinant and the inverse are both built from them.
struct Minors {
    // Numbers 0 to 5 stand for the row pairs 01, 02, 03, 12, 13 and 23, in the same order for a
    // and b.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14])
    {
    }

    float determinant() const
    {
        // Pairs each left minor with the right minor of the two remaining rows, such as a0 (rows 0
        // and 1) with b5 (rows 2 and 3). The signs follow the row permutation, so the order of the
        // fields must not change without them.
        return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    }
};

}  // namespace

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

bool Mat4::inverse()
{
    const Minors k(m);
    const float det = k.determinant();
    // The cut-off is tiny so that strongly shrunk matrices still invert: a uniform scale of 0.001
    // has a determinant of about 1e-9 and passes.
    if (std::fabs(det) <= kMathTinyLength) {
        return false;
    }

    // The adjugate (transposed cofactors), then one scale by 1 / det.
    Mat4 inv;
    // The cofactors go into a separate matrix because every line still reads the original m. For a
    // scale of (2, 4, 1), r[0] is 4 and the determinant is 8, which gives 0.5, the inverse of 2.
    float* r = inv.m;
    r[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    r[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    r[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    r[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    r[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    r[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    r[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    r[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    r[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    r[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    r[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    r[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    r[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    r[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    r[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    r[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    multiply(inv, 1.0f / det, this);
    return true;
}

Mat4 Mat4::getInversed() const
{
    Mat4 r(*this);
    r.inverse();
    return r;
}

bool Mat4::isIdentity() const
{
    // There is no tolerance, so a matrix turned forward and back again can fail this test through
    // rounding.
    return std::memcmp(m, IDENTITY.m, sizeof(m)) == 0;
}

void Mat4::set(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
               float m24, float m31, float m32, float m33, float m34, float m41, float m42,
               float m43, float m44)
{
    *this = Mat4(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

void Mat4::set(const float* mat)
{
    // Reads sixteen floats; mat must not partly overlap this matrix, since memcpy does not allow
    // overlapping ranges.
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::setIdentity()
{
    *this = IDENTITY;
}

void Mat4::setZero()
{
    *this = ZERO;
}

// Takes the column lengths as the scale, divides them out and turns the remaining axes into a
// quaternion. This assumes perpendicular columns: shear has no output of its own and would distort
// the rotation. The outputs are written in the order translation, scale, rotation, so a failed
// rotation leaves the first two filled in and the quaternion untouched.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation) {
        translation->set(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirroring cannot be told apart per axis; it is put on z.
    if (determinant() < 0.0f) {
        scaleZ = -scaleZ;
    }
    if (scale) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (!rotation) {
        return true;
    }
    // A column of vanishing length has no direction left, so dividing by it could not recover an
    // axis. The test comes after the scale is stored, because a zero scale is still a valid
    // answer.
    if (scaleX < kMathTinyLength || scaleY < kMathTinyLength ||
        std::fabs(scaleZ) < kMathTinyLength) {
        return false;
    }

    const auto divide = [](Vec3* v, float d) { v->set(v->x / d, v->y / d, v->z / d); };
    divide(&xaxis, scaleX);
    divide(&yaxis, scaleY);
    // Dividing by a negative scaleZ also flips the z axis, which turns a mirrored set of axes into
    // a proper rotation that a quaternion can express.
    divide(&zaxis, scaleZ);

    // Take the quaternion from the largest of the trace and the diagonal
    // elements, so the square root never works on a value near zero.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > kMathTolerance) {
        // For a unit quaternion the trace value is 4w², so s is 1 / (4w) and 0.25 / s gives w
        // back. A quarter turn about z has a trace value of 2: s is about 0.3536, and w and z both
        // come out at about 0.7071.
        const float s = 0.5f / static_cast<float>(std::sqrt(static_cast<double>(trace)));
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // From here on w is close to zero, as in a half turn, so the largest diagonal element
        // supplies the divisor instead. A half turn about x has the diagonal (1, -1, -1): the root
        // is taken of 4, s is 0.25, x is 1 and w is 0.
        const float s = 0.5f / static_cast<float>(
                                   std::sqrt(static_cast<double>(1.0f + xaxis.x - yaxis.y - zaxis.z)));
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / static_cast<float>(
                                   std::sqrt(static_cast<double>(1.0f + yaxis.y - xaxis.x - zaxis.z)));
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / static_cast<float>(
                                   std::sqrt(static_cast<double>(1.0f + zaxis.z - xaxis.x - yaxis.y)));
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

void Mat4::getScale(Vec3* scale) const
{
    if (scale) {
        // The result can be ignored, because decompose fails only when a rotation is asked for.
        decompose(scale, nullptr, nullptr);
    }
}

bool Mat4::getRotation(Quaternion* rotation) const
{
    // On false the quaternion has not been written, so the caller's old value is still in it.
    return decompose(nullptr, rotation, nullptr);
}

void Mat4::getTranslation(Vec3* translation) const
{
    if (translation) {
        translation->set(m[12], m[13], m[14]);
    }
}

namespace {

// this = this x the matrix that create builds.
template <typename Create>
inline void postMultiply(Mat4* self, Create create)
{
    // Multiplying on the right makes the newest transform act first on a vertex. After
    // translate(10, 0, 0) and a rotateZ of a quarter turn, the point (1, 0, 0) turns to (0, 1, 0)
    // and then moves to (10, 1, 0).
    Mat4 r;
    create(&r);
    self->multiply(r);
}

}  // namespace

void Mat4::rotate(const Quaternion& q)
{
    postMultiply(this, [&](Mat4* r) { createRotation(q, r); });
}

void Mat4::rotate(const Vec3& axis, float angle)
{
    postMultiply(this, [&](Mat4* r) { createRotation(axis, angle, r); });
}

void Mat4::rotateX(float angle)
{
    postMultiply(this, [&](Mat4* r) { createRotationX(angle, r); });
}

void Mat4::rotateY(float angle)
{
    postMultiply(this, [&](Mat4* r) { createRotationY(angle, r); });
}

void Mat4::rotateZ(float angle)
{
    postMultiply(this, [&](Mat4* r) { createRotationZ(angle, r); });
}

void Mat4::scale(float value)
{
    scale(value, value, value);
}

// A zero factor collapses an axis and makes the matrix singular; inverse then returns false and
// decompose can no longer deliver a rotation.
void Mat4::scale(float xScale, float yScale, float zScale)
{
    postMultiply(this, [&](Mat4* r) { createScale(xScale, yScale, zScale, r); });
}

void Mat4::scale(const Vec3& s)
{
    scale(s.x, s.y, s.z);
}

void Mat4::translate(float x, float y, float z)
{
    postMultiply(this, [&](Mat4* r) { createTranslation(x, y, z, r); });
}

void Mat4::translate(const Vec3& t)
{
    translate(t.x, t.y, t.z);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    // The components arrive by value, so dst may be the vector they were read from. The result is
    // written through the address of x, which relies on x, y and z lying next to each other.
    MathUtil::transformVec4(m, x, y, z, w, &dst->x);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const
{
    // The in-place overload passes one vector as both source and dst, so the kernel must read all
    // four components before it stores a result.
    MathUtil::transformVec4(m, &vector.x, &dst->x);
}

}  // namespace gx
