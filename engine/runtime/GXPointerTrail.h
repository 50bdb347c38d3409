#pragma once
// The path of a pointer (a touch or the mouse cursor): where it started, where
// it was before and where it is, in view coordinates (origin at the top left),
// with the same points in the scene's coordinates.

#include "renderer/GXVec2.h"

namespace gx {

class PointerTrail {
public:
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    // The same points in the scene's coordinates (origin at the bottom left).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // How far the point moved since the previous one, in scene coordinates.
    Vec2 getDelta() const;

protected:
    // A new point. The first one becomes the start; when `firstIsPrevious`, it
    // also becomes the previous point, so the first move has no delta.
    void movePointTo(float x, float y, bool firstIsPrevious);

private:
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace gx
