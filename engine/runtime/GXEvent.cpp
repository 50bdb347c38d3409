/*
 * Fixes an event's kind at construction; nothing changes it here.
 */
#include "runtime/GXEvent.h"

namespace gx {

Event::Event(Type type) : _type(type)
{
}

Event::~Event() = default;

}  // namespace gx
