/*
 * Copies the name, so an event can outlive the caller's string.
 */
#include "runtime/GXEventCustom.h"

namespace gx {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName)
{
}

}  // namespace gx
