#pragma once
// Hears key presses and releases.

#include <functional>
#include <string>

#include "runtime/GXEventKeyboard.h"
#include "runtime/GXEventListener.h"

namespace gx {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerKeyboard* create();

    // Registered only when at least one of the two callbacks is set.
    bool checkAvailable() override;
    [[nodiscard]] EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    ~EventListenerKeyboard() override;
    bool init();
};

}  // namespace gx
