/*
 * Holds the state and creation step shared by the listener kinds: a kind allocates, runs init,
 * then passes both results to finishCreate.
 */
#include "runtime/GXEventListener.h"

namespace gx {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable()
{
    return static_cast<bool>(_onEvent);
}

EventListener* EventListener::finishCreate(EventListener* made, bool initOk)
{
    // A failed allocation arrives as null, and deleting null does nothing, so both failures share
    // one path.
    if (made && initOk) {
        made->autorelease();
        return made;
    }
    delete made;
    return nullptr;
}

}  // namespace gx
