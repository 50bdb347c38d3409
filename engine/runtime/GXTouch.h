#pragma once
// One finger on the screen (on the desktop: the left mouse button). The GL
// view owns touches for as long as they last; listeners only borrow them
// during their callbacks and through their claimed-touch lists.
//
// Positions are kept in view coordinates (origin at the top left).

#include "runtime/GXPointerTrail.h"
#include "runtime/GXRef.h"

namespace gx {

class Touch : public Ref, public PointerTrail {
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

private:
    int _id = 0;
};

}  // namespace gx
