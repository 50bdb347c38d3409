#pragma once
// Hears the custom events of one name.

#include <functional>
#include <string>

#include "runtime/GXEventListener.h"

namespace gx {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    // The name is the listener id; an empty callback makes a listener that
    // the dispatcher will not register.
    static EventListenerCustom* create(const ListenerID& eventName, const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    [[nodiscard]] EventListenerCustom* clone() override;

protected:
    EventListenerCustom();
    ~EventListenerCustom() override;
    bool init(const ListenerID& eventName, const std::function<void(EventCustom*)>& callback);

    std::function<void(EventCustom*)> _onCustomEvent;
};

}  // namespace gx
