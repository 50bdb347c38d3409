/*
 * Builds a plane from points, a normal or both, and sorts points by signed distance; the unit
 * normal that initPlane() makes is what turns dist2Plane() into a true length.
 */
#include "renderer/GXPlane.h"

#include <cmath>

namespace gx {

Plane::Plane() : _normal(0.0f, 0.0f, 1.0f) {}

Plane::Plane(const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    initPlane(p1, p2, p3);
}

Plane::Plane(const Vec3& normal, float dist)
{
    initPlane(normal, dist);
}

Plane::Plane(const Vec3& normal, const Vec3& point)
{
    initPlane(normal, point);
}

void Plane::initPlane(const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    Vec3::cross(p2 - p1, p3 - p2, &_normal);
    _normal.normalize();
    _dist = _normal.dot(p1);
}

void Plane::initPlane(const Vec3& normal, float dist)
{
    // The distance shrinks with the normal to keep the same plane: (0, 0, 2) with 4 becomes (0, 0,
    // 1) with 2.
    const float scale = 1.0f / std::sqrt(normal.dot(normal));
    _normal = normal * scale;
    _dist = dist * scale;
}

void Plane::initPlane(const Vec3& normal, const Vec3& point)
{
    _normal = normal;
    _normal.normalize();
    _dist = _normal.dot(point);
}

float Plane::dist2Plane(const Vec3& p) const
{
    return _normal.dot(p) - _dist;
}

PlaneSide Plane::getSide(const Vec3& point) const
{
    // The comparison with zero is exact, so rounding can put a point meant to be on the plane on
    // either side.
    const float d = dist2Plane(point);
    if (d > 0.0f) {
        return PlaneSide::FRONT;
    }
    if (d < 0.0f) {
        return PlaneSide::BEHIND;
    }
    return PlaneSide::ON;
}

}  // namespace gx
