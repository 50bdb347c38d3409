#pragma once
// One finger on the screen (on the desktop: the left mouse button). The GL
// view owns touches for as long as they last; listeners only borrow them
// during their callbacks and through their claimed-touch lists.
//
// Positions are kept in view coordinates (origin at the top left).

#include "GXRef.h"
#include "GXVec2.h"

namespace gx {

class Touch : public Ref {
public:
    // How a layer wants its touches: every touch of an event in one call, or
    // one touch at a time with claiming and swallowing.
    enum class DispatchMode : int {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    Touch();
    ~Touch() override;

    // A new position. The first one also becomes the start and the previous
    // position, so a fresh touch has no movement.
    void setTouchInfo(int id, float x, float y);

    int getId() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    // The same points in the scene's coordinates (origin at the bottom left).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // How far the point moved since the previous one, in scene coordinates.
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

}  // namespace gx
