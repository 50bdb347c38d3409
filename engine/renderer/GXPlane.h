#pragma once
// A plane in 3D: a unit normal and the distance along it from the origin, so
// a point p lies on the plane when dot(normal, p) == dist. The normal's side
// is the plane's front.

#include "renderer/GXVec3.h"

namespace gx {

enum class PlaneSide { ON = 0, FRONT = 1, BEHIND = 2 };

class Plane {
public:
    // normal (0, 0, 1), dist 0
    Plane();
    // Through three points, the normal by the right-hand rule from p1 to p2
    // to p3; collinear points leave a zero normal.
    Plane(const Vec3& p1, const Vec3& p2, const Vec3& p3);
    // Both scaled by 1 / |normal|: the normal must not be zero.
    Plane(const Vec3& normal, float dist);
    // Through the point, with the normal normalised.
    Plane(const Vec3& normal, const Vec3& point);

    void initPlane(const Vec3& p1, const Vec3& p2, const Vec3& p3);
    void initPlane(const Vec3& normal, float dist);
    void initPlane(const Vec3& normal, const Vec3& point);

    // Signed: positive in front.
    float dist2Plane(const Vec3& p) const;
    PlaneSide getSide(const Vec3& point) const;

    const Vec3& getNormal() const { return _normal; }
    float getDist() const { return _dist; }

private:
    Vec3 _normal;
    float _dist = 0.0f;
};

}  // namespace gx
