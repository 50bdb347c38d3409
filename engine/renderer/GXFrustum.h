#pragma once
// The six planes of a camera's view volume (left, right, bottom, top, near,
// far), normals pointing out, and the test whether a box lies wholly outside
// one of them. A frustum that was never initialised holds every box inside;
// with clip Z off only the four side planes are tested, so depth never culls.

#include "renderer/GXPlane.h"

namespace gx {

class AABB;
class Camera;
class OBB;

class Frustum {
public:
    Frustum() = default;

    // Builds the planes from the camera's view-projection.
    bool initFrustum(const Camera* camera);
    bool isOutOfFrustum(const AABB& aabb) const;
    bool isOutOfFrustum(const OBB& obb) const;

    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }
    bool isInitialized() const { return _initialized; }
    const Plane& getPlane(int index) const { return _planes[index]; }

protected:
    void createPlane(const Camera* camera);

    Plane _planes[6];
    bool _clipZ = true;
    bool _initialized = false;
};

}  // namespace gx
