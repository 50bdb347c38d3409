#pragma once
// Hears mouse buttons, movement and the wheel.

#include <functional>
#include <string>

#include "runtime/GXEventListener.h"

namespace gx {

class EventMouse;

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerMouse* create();

    // Always registrable: a listener without callbacks just ignores events.
    bool checkAvailable() override;
    [[nodiscard]] EventListenerMouse* clone() override;

    std::function<void(EventMouse*)> onMouseDown;
    std::function<void(EventMouse*)> onMouseUp;
    std::function<void(EventMouse*)> onMouseMove;
    std::function<void(EventMouse*)> onMouseScroll;

protected:
    EventListenerMouse();
    ~EventListenerMouse() override;
    bool init();
};

}  // namespace gx
