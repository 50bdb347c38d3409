/*
 * Delivers events to a callback typed for EventCustom. The name given to create becomes the
 * listener id, and a relay held by the base class casts the event before the call.
 */
#include "runtime/GXEventListenerCustom.h"

#include <new>

#include "runtime/GXEventCustom.h"

namespace gx {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const ListenerID& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* made = new (std::nothrow) EventListenerCustom();
    return static_cast<EventListenerCustom*>(finishCreate(made, made && made->init(eventName, callback)));
}

bool EventListenerCustom::init(const ListenerID& eventName, const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    auto relay = [this](Event* event) {
        if (_onCustomEvent) {
            _onCustomEvent(static_cast<EventCustom*>(event));
        }
    };
    return EventListener::init(Type::CUSTOM, eventName, relay);
}

bool EventListenerCustom::checkAvailable()
{
    // The base test passes as soon as init has stored the relay, even when the caller's callback
    // is empty; the second test catches that case.
    return EventListener::checkAvailable() && static_cast<bool>(_onCustomEvent);
}

EventListenerCustom* EventListenerCustom::clone()
{
    return create(_listenerID, _onCustomEvent);
}

}  // namespace gx
