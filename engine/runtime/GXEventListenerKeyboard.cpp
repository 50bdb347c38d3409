/*
 * Sends each key event to the press or the release callback. Both are assigned after create, so
 * the relay picks between them when the event arrives, and clone has to carry them over by hand.
 */
#include "runtime/GXEventListenerKeyboard.h"

#include <new>

namespace gx {

const std::string EventListenerKeyboard::LISTENER_ID = "__gx_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto* made = new (std::nothrow) EventListenerKeyboard();
    return static_cast<EventListenerKeyboard*>(finishCreate(made, made && made->init()));
}

bool EventListenerKeyboard::init()
{
    auto route = [this](Event* event) {
        auto* key = static_cast<EventKeyboard*>(event);
        // Binds to the chosen member without copying the std::function.
        const auto& callback = key->isPressed() ? onKeyPressed : onKeyReleased;
        // One callback may be missing: with just onKeyPressed set, a release ends here.
        if (callback) {
            callback(key->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, route);
}

bool EventListenerKeyboard::checkAvailable()
{
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* copy = create();
    if (copy) {
        copy->onKeyPressed = onKeyPressed;
        copy->onKeyReleased = onKeyReleased;
    }
    return copy;
}

}  // namespace gx
