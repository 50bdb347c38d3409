/*
 * Turns focus events into calls of onFocusChanged. That callback is assigned after create, so the
 * relay looks it up through the listener when an event arrives.
 */
#include "runtime/GXEventListenerFocus.h"

#include <new>

#include "runtime/GXEventFocus.h"

namespace gx {

const std::string EventListenerFocus::LISTENER_ID = "__gx_focus_event";

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus::~EventListenerFocus() = default;

EventListenerFocus* EventListenerFocus::create()
{
    auto* made = new (std::nothrow) EventListenerFocus();
    return static_cast<EventListenerFocus*>(finishCreate(made, made && made->init()));
}

bool EventListenerFocus::init()
{
    auto relay = [this](Event* event) {
        auto* focus = static_cast<EventFocus*>(event);
        if (onFocusChanged) {
            // Losing comes first here, the reverse of the EventFocus constructor's order.
            onFocusChanged(focus->getNodeLosingFocus(), focus->getNodeGainingFocus());
        }
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, relay);
}

bool EventListenerFocus::checkAvailable()
{
    // Asks about the public callback because the base's own holds the relay, which is set from
    // init on.
    return static_cast<bool>(onFocusChanged);
}

EventListenerFocus* EventListenerFocus::clone()
{
    EventListenerFocus* copy = create();
    if (copy) {
        copy->onFocusChanged = onFocusChanged;
    }
    return copy;
}

}  // namespace gx
