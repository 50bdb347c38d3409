/*
 * Stores each cursor position twice, as raw coordinates here and as the inherited trail's current
 * point.
 */
#include "runtime/GXEventMouse.h"

namespace gx {

EventMouse::EventMouse(MouseEventType mouseEventType) : Event(Type::MOUSE), _mouseEventType(mouseEventType)
{
}

EventMouse::~EventMouse() = default;

void EventMouse::setCursorPosition(float x, float y)
{
    _x = x;
    _y = y;
    movePointTo(x, y, false);
}

}  // namespace gx
