/*
 * Records the touch's id, then passes the position to movePointTo.
 */
#include "runtime/GXTouch.h"

namespace gx {

Touch::Touch() = default;

Touch::~Touch() = default;

void Touch::setTouchInfo(int id, float x, float y)
{
    _id = id;
    movePointTo(x, y, true);
}

}  // namespace gx
