/*
 * Tags the event as a touch and reserves room for its list once.
 */
#include "runtime/GXEventTouch.h"

namespace gx {

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    _touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

}  // namespace gx
