#pragma once
// Actions that show their target as a camera would see it: a look-at matrix
// from an eye, a centre and an up vector (in the node's space, measured from
// its anchor point) becomes the node's additional transform.
//
// ActionCamera applies its vectors whenever one is set and does nothing over
// time; OrbitCamera moves the eye over a sphere around the centre (radius,
// zenith angle from +z, azimuth in the x-y plane from +x), turning the
// node's picture in depth. A NaN radius or start angle given to an
// OrbitCamera is taken from where the eye is when the action starts. Neither
// removes the matrix from its target when it ends: whoever ran it clears it
// with setAdditionalTransform(nullptr).
//
// Map: ActionCamera; OrbitCamera.

#include "actions/GXActionInterval.h"
#include "renderer/GXVec3.h"

namespace gx {

class ActionCamera : public ActionInterval {
public:
    // Eye (0, 0, FLT_EPSILON), centre (0, 0, 0), up (0, 1, 0); duration 0.
    ActionCamera();

    // Each setter stores the vector and applies the matrix: the action must
    // have a target (without one only the vector is stored).
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }
    // The default vectors again, without applying them.
    void restore();

    // A new default camera: nothing of this one is copied.
    ActionCamera* clone() const override;
    // This action played backwards (through a copy).
    ActionInterval* reverse() const override;
    // Starts the interval only; the matrix is applied by a setter or an update.
    void startWithTarget(Node* target) override;

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

class OrbitCamera : public ActionCamera {
public:
    // Angles in degrees; the radius in units of the default eye distance.
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);

    OrbitCamera() = default;

    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                          float deltaAngleX);

    // Where the eye is now, seen from the centre: radius (in units of the
    // default eye distance), zenith and azimuth (radians).
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    // The values of this action (NaNs as derived by a start).
    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

}  // namespace gx
