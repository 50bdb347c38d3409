#pragma once
// An axis-aligned box in 3D, from its lowest corner to its highest.

#include "renderer/GXVec3.h"

namespace gx {

class AABB {
public:
    AABB() = default;
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    Vec3 _min;
    Vec3 _max;
};

}  // namespace gx
