#include "renderer/GXFrustum.h"

#include "renderer/GXAABB.h"
#include "renderer/GXOBB.h"
#include "scene/GXCamera.h"

namespace gx {

bool Frustum::initFrustum(const Camera* camera)
{
    _initialized = true;
    createPlane(camera);
    return true;
}

void Frustum::createPlane(const Camera* camera)
{
    // Each plane is the view-projection's last row plus or minus one of the
    // others (column-major, so row r is m[r], m[4 + r], m[8 + r], m[12 + r]).
    const float* m = camera->getViewProjectionMatrix().m;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = 0; sign < 2; ++sign) {
            const float s = sign == 0 ? 1.0f : -1.0f;
            const Vec3 normal(-(m[3] + s * m[axis]), -(m[7] + s * m[4 + axis]), -(m[11] + s * m[8 + axis]));
            _planes[axis * 2 + sign].initPlane(normal, m[15] + s * m[12 + axis]);
        }
    }
}

bool Frustum::isOutOfFrustum(const AABB& aabb) const
{
    if (!_initialized) {
        return false;
    }
    const int count = _clipZ ? 6 : 4;
    for (int i = 0; i < count; ++i) {
        const Vec3& normal = _planes[i].getNormal();
        // The corner deepest behind the plane: if even it is in front, the whole box is.
        const Vec3 p(normal.x < 0 ? aabb._max.x : aabb._min.x, normal.y < 0 ? aabb._max.y : aabb._min.y,
                     normal.z < 0 ? aabb._max.z : aabb._min.z);
        if (_planes[i].getSide(p) == PlaneSide::FRONT) {
            return true;
        }
    }
    return false;
}

bool Frustum::isOutOfFrustum(const OBB& obb) const
{
    if (!_initialized) {
        return false;
    }
    const Vec3 axes[3] = {obb._xAxis, obb._yAxis, obb._zAxis};
    const Vec3 scaled[3] = {obb._xAxis * obb._extents.x, obb._yAxis * obb._extents.y, obb._zAxis * obb._extents.z};
    const int count = _clipZ ? 6 : 4;
    for (int i = 0; i < count; ++i) {
        const Vec3& normal = _planes[i].getNormal();
        Vec3 p = obb._center;
        for (int a = 0; a < 3; ++a) {
            if (normal.dot(axes[a]) > 0) {
                p -= scaled[a];
            } else {
                p += scaled[a];
            }
        }
        if (_planes[i].getSide(p) == PlaneSide::FRONT) {
            return true;
        }
    }
    return false;
}

}  // namespace gx
