/*
 * Adapts the generic event callback to one that also receives the acceleration sample. The
 * listener keeps the caller's callback, and a relay held by the base class unpacks each event and
 * calls it.
 */
#include "runtime/GXEventListenerAcceleration.h"

#include <new>

#include "runtime/GXEventAcceleration.h"

namespace gx {

const std::string EventListenerAcceleration::LISTENER_ID = "__gx_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback)
{
    auto* made = new (std::nothrow) EventListenerAcceleration();
    return static_cast<EventListenerAcceleration*>(finishCreate(made, made && made->init(callback)));
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    // The relay is bound to this listener, so clone goes through create to give the copy its own;
    // a copied relay would call the source's callback.
    auto relay = [this](Event* event) {
        onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, relay)) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    return create(onAccelerationEvent);
}

}  // namespace gx
