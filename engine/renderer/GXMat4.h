#pragma once
// 4x4 single-precision matrix: node transforms, the model-view and projection
// stacks, camera views and projections, and the matrices sent to shaders.
//
// Storage is column-major and transforms column vectors: m[0..3] is the first
// column (the transformed x axis) and m[12], m[13], m[14] hold the translation.
// Operations post-multiply, so translate() then rotateZ() on one matrix turns
// the object first and moves it second. The matrix stays 16-byte aligned
// because the renderer pushes every vertex through it with four-lane kernels.

#include "renderer/GXVec3.h"
#include "renderer/GXVec4.h"

namespace gx {

class Quaternion;

class alignas(16) Mat4 {
public:
    alignas(16) float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Values given row by row (mRC is row R, column C), stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                   float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                   float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }
    // Sixteen floats in storage (column-major) order.
    explicit Mat4(const float* mat) { set(mat); }
    Mat4(const Mat4&) = default;
    Mat4& operator=(const Mat4&) = default;

    // View matrix looking from eye toward target with the given up direction.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                             float targetZ, float upX, float upY, float upZ, Mat4* dst);
    // Field of view in degrees. A view angle that is a whole multiple of 180
    // degrees has no projection: dst is then left as it was.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane,
                                  float zFarPlane, Mat4* dst);
    static void createOrthographic(float width, float height, float zNearPlane, float zFarPlane,
                                   Mat4* dst);
    // Maps the box (left..right, bottom..top, -near..-far) onto the unit cube.
    // Equal bounds give infinities; nothing is checked.
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    // A matrix that turns an object at objectPosition to face the camera.
    static void createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition,
                                const Vec3& cameraUpVector, Mat4* dst);
    // As above; when the camera sits on the object, faces along cameraForwardVector.
    static void createBillboard(const Vec3& objectPosition, const Vec3& cameraPosition,
                                const Vec3& cameraUpVector, const Vec3& cameraForwardVector,
                                Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    // The quaternion is used as given, not normalised.
    static void createRotation(const Quaternion& quat, Mat4* dst);
    // Angle in radians about axis (normalised first unless nearly zero).
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation,
                                  Mat4* dst);

    void add(float scalar) { add(scalar, this); }
    void add(float scalar, Mat4* dst) const;
    void add(const Mat4& mat) { add(*this, mat, this); }
    static void add(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void subtract(const Mat4& mat) { subtract(*this, mat, this); }
    static void subtract(const Mat4& m1, const Mat4& m2, Mat4* dst);
    void multiply(float scalar) { multiply(scalar, this); }
    void multiply(float scalar, Mat4* dst) const { multiply(*this, scalar, dst); }
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);
    // this = this x mat; mat may be this matrix itself.
    void multiply(const Mat4& mat) { multiply(*this, mat, this); }
    // dst = m1 x m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    void negate();
    Mat4 getNegated() const;
    void transpose();
    Mat4 getTransposed() const;

    float determinant() const;
    // Inverts in place. A singular matrix (|determinant| <= 2e-37) is left
    // unchanged and the answer is false.
    bool inverse();
    // The inverse, or an unchanged copy when this matrix is singular.
    Mat4 getInversed() const;

    // Bit-for-bit the identity: a -0.0 anywhere makes it false.
    bool isIdentity() const;

    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
             float m24, float m31, float m32, float m33, float m34, float m41, float m42,
             float m43, float m44);
    void set(const float* mat);
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity();
    void setZero();

    // Splits into scale, rotation and translation; any output may be null. The
    // z scale carries the sign of a mirroring (negative determinant). False
    // when the rotation was asked for and a scale vanishes; the other outputs
    // are still written then.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    void getScale(Vec3* scale) const;
    bool getRotation(Quaternion* rotation) const;
    void getTranslation(Vec3* translation) const;

    Vec3 getUpVector() const { return Vec3(m[4], m[5], m[6]); }
    Vec3 getDownVector() const { return -getUpVector(); }
    Vec3 getRightVector() const { return Vec3(m[0], m[1], m[2]); }
    Vec3 getLeftVector() const { return -getRightVector(); }
    Vec3 getBackVector() const { return Vec3(m[8], m[9], m[10]); }
    Vec3 getForwardVector() const { return -getBackVector(); }

    // Each of these post-multiplies: this = this x (the transform).
    void rotate(const Quaternion& q);
    void rotate(const Vec3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void scale(float value);
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);
    void translate(const Vec3& t);

    // Transforms a direction (w = 0) in place, or into dst.
    void transformVector(Vec3* vector) const { transformVector(*vector, vector); }
    void transformVector(const Vec3& vector, Vec3* dst) const
    {
        transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
    }
    // Transforms (x, y, z, w) and keeps the first three results, without a
    // division by w; pass w = 1 to transform a point.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const { transformVector(*vector, vector); }
    void transformVector(const Vec4& vector, Vec4* dst) const;

    Mat4 operator+(const Mat4& mat) const { Mat4 r; add(*this, mat, &r); return r; }
    Mat4 operator-(const Mat4& mat) const { Mat4 r; subtract(*this, mat, &r); return r; }
    Mat4 operator*(const Mat4& mat) const { Mat4 r; multiply(*this, mat, &r); return r; }
    Mat4& operator*=(const Mat4& mat) { multiply(mat); return *this; }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

private:
    // cameraForwardVector may be null: the camera sitting on the object then
    // leaves only the object's position in dst.
    static void createBillboardHelper(const Vec3& objectPosition, const Vec3& cameraPosition,
                                      const Vec3& cameraUpVector, const Vec3* cameraForwardVector,
                                      Mat4* dst);
};

inline constexpr Mat4 Mat4::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Mat4 Mat4::ZERO{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

static_assert(sizeof(Mat4) == 16 * sizeof(float), "Mat4 is sixteen packed floats");
static_assert(alignof(Mat4) == 16, "Mat4 feeds four-lane kernels and must stay 16-byte aligned");

}  // namespace gx
