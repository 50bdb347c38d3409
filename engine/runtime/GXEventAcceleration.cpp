/*
 * Copies the sample into the event, so the caller's may go.
 */
#include "runtime/GXEventAcceleration.h"

namespace gx {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc)
{
}

EventAcceleration::~EventAcceleration() = default;

}  // namespace gx
