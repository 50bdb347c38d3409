#pragma once
// An oriented box in 3D: a centre, three unit axes and the half extents
// along each.

#include "renderer/GXVec3.h"

namespace gx {

class OBB {
public:
    OBB() : _xAxis(1, 0, 0), _yAxis(0, 1, 0), _zAxis(0, 0, 1) {}
    OBB(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents)
        : _center(center), _xAxis(xAxis), _yAxis(yAxis), _zAxis(zAxis), _extents(extents)
    {
    }

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _extents;  // half sizes along the x, y and z axes
};

}  // namespace gx
