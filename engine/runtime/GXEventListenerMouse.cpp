/*
 * Sends a mouse event to the callback for its type: down, up, move or scroll. The relay installed
 * by init reads the callbacks at delivery time, so they can be assigned or replaced after create.
 */
#include "runtime/GXEventListenerMouse.h"

#include <new>

#include "runtime/GXEventMouse.h"

namespace gx {

const std::string EventListenerMouse::LISTENER_ID = "__gx_mouse";

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse::~EventListenerMouse() = default;

EventListenerMouse* EventListenerMouse::create()
{
    auto* made = new (std::nothrow) EventListenerMouse();
    return static_cast<EventListenerMouse*>(finishCreate(made, made && made->init()));
}

bool EventListenerMouse::init()
{
    auto route = [this](Event* event) {
        auto* mouse = static_cast<EventMouse*>(event);
        // Stays null for an event type that has no case below.
        const std::function<void(EventMouse*)>* callback = nullptr;
        switch (mouse->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN:
            callback = &onMouseDown;
            break;
        case EventMouse::MouseEventType::MOUSE_UP:
            callback = &onMouseUp;
            break;
        case EventMouse::MouseEventType::MOUSE_MOVE:
            callback = &onMouseMove;
            break;
        case EventMouse::MouseEventType::MOUSE_SCROLL:
            callback = &onMouseScroll;
            break;
        default:
            break;
        }
        // The first test covers a type without a case, the second a callback nobody assigned;
        // calling an empty std::function would throw.
        if (callback && *callback) {
            (*callback)(mouse);
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, route);
}

bool EventListenerMouse::checkAvailable()
{
    return true;
}

EventListenerMouse* EventListenerMouse::clone()
{
    // The copy gets its own relay and fresh flags from create, so it is enabled even when the
    // source is disabled.
    EventListenerMouse* copy = create();
    if (copy) {
        copy->onMouseDown = onMouseDown;
        copy->onMouseUp = onMouseUp;
        copy->onMouseMove = onMouseMove;
        copy->onMouseScroll = onMouseScroll;
    }
    return copy;
}

}  // namespace gx
