/*
 * Builds the focus change record, storing both node pointers as given.
 */
#include "runtime/GXEventFocus.h"

namespace gx {

EventFocus::EventFocus(Node* gainsFocus, Node* losesFocus)
    : Event(Type::FOCUS), _gainsFocus(gainsFocus), _losesFocus(losesFocus)
{
}

EventFocus::~EventFocus() = default;

}  // namespace gx
