/*
 * Turns an eye, a centre and an up vector into a look-at matrix and hands it to the target node as
 * its additional transform. The setters and OrbitCamera::update change the stored vectors, then
 * meet in updateTransform, which rebuilds the whole matrix. An orbit is initialised, started, then
 * updated: the start settles its radius and angles, and each update derives the eye from them.
 */
#include "actions/GXActionCamera.h"

#include <cfloat>
#include <cmath>

#include "renderer/GXMat4.h"
#include "renderer/GXMathBase.h"
#include "scene/GXNode.h"

namespace gx {

namespace {


}  // namespace

// ---- ActionCamera -----------------------------------------------------------------------

ActionCamera::ActionCamera() : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f)
{
    _duration = 0.0f;
}

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z)
{
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    updateTransform();
}

void ActionCamera::restore()
{
    _center = Vec3(0.0f, 0.0f, 0.0f);
    // The tiny offset keeps the eye apart from the centre, so that the look-at has a direction;
    // the same length is the unit of an orbit's radius.
    _eye = Vec3(0.0f, 0.0f, FLT_EPSILON);
    _up = Vec3(0.0f, 1.0f, 0.0f);
}

ActionCamera* ActionCamera::clone() const
{
    auto* camera = new ActionCamera();
    camera->autorelease();
    return camera;
}

ActionInterval* ActionCamera::reverse() const
{
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

void ActionCamera::updateTransform()
{
    if (_target == nullptr) {
        return;
    }
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    // About the anchor point: move it to the origin, look, move it back.
    const Vec2& anchor = _target->getAnchorPointInPoints();
    const bool aroundAnchor = anchor != Vec2::ZERO;
    Mat4 mv = Mat4::IDENTITY;
    if (aroundAnchor) {
        Mat4 t;
        Mat4::createTranslation(anchor.x, anchor.y, 0.0f, &t);
        mv.multiply(t);
    }
    // The factors stand in the order T(anchor), look-at, T(-anchor): with an anchor of (50, 20),
    // the point (50, 20) goes to the origin, is turned there and gets (50, 20) added back.
    mv.multiply(lookAt);
    if (aroundAnchor) {
        Mat4 t;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0.0f, &t);
        mv.multiply(t);
    }
    _target->setAdditionalTransform(&mv);
}

// ---- OrbitCamera ------------------------------------------------------------------------

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    auto* camera = new OrbitCamera();
    if (!camera->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        delete camera;
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    if (!ActionInterval::initWithDuration(t)) {
        return false;
    }
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The angle changes are converted once here; the start angles wait for startWithTarget, as
    // they may still be NaN.
    _radDeltaZ = deltaAngleZ * kDegreesToRadians;
    _radDeltaX = deltaAngleX * kDegreesToRadians;
    return true;
}

// The default vectors give radius 1, zenith 0 and azimuth 0. asin covers only -90 to 90 degrees,
// so for a negative x the azimuth is pi minus it: an eye offset of (-1, 0, 0) gives asin(0) = 0
// and so pi.
void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth)
{
    const float x = _eye.x - _center.x;
    const float y = _eye.y - _center.y;
    const float z = _eye.z - _center.z;

    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // On the z axis y is 0 too; the small divisor turns 0 / 0 into 0, giving azimuth 0 instead of
    // NaN.
    if (s == 0.0f) {
        s = FLT_EPSILON;
    }
    if (r == 0.0f) {
        r = FLT_EPSILON;
    }

    *zenith = std::acos(z / r);
    *azimuth = x < 0.0f ? kPi - std::asin(y / s) : std::asin(y / s);
    *newRadius = r / FLT_EPSILON;
}

OrbitCamera* OrbitCamera::clone() const
{
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);

    float r = 0.0f;
    float zenith = 0.0f;
    float azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    // The derived value replaces the NaN, so a later start of the same action keeps it even if the
    // eye has moved.
    if (std::isnan(_radius)) {
        _radius = r;
    }
    if (std::isnan(_angleZ)) {
        _angleZ = zenith * kRadiansToDegrees;
    }
    if (std::isnan(_angleX)) {
        _angleX = azimuth * kRadiansToDegrees;
    }
    _radZ = _angleZ * kDegreesToRadians;
    _radX = _angleX * kDegreesToRadians;
}

void OrbitCamera::update(float t)
{
    // With radius 1, azimuth 0 and a zenith going from 0 by 90 degrees, the eye's offset from the
    // centre is (0, 0, FLT_EPSILON) at t = 0 and about (FLT_EPSILON, 0, 0) at t = 1.
    const float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;

    const double sinZ = std::sin(static_cast<double>(za));
    const double cosZ = std::cos(static_cast<double>(za));
    const double sinX = std::sin(static_cast<double>(xa));
    const double cosX = std::cos(static_cast<double>(xa));
    const double rho = r;
    _eye.x = static_cast<float>(sinZ * cosX * rho + _center.x);
    _eye.y = static_cast<float>(sinZ * sinX * rho + _center.y);
    _eye.z = static_cast<float>(cosZ * rho + _center.z);
    updateTransform();
}

}  // namespace gx
