#pragma once
// Hears keyboard focus moving between on-screen objects.

#include <functional>
#include <string>

#include "runtime/GXEventListener.h"

namespace gx {

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerFocus* create();

    // Registered only with onFocusChanged set.
    bool checkAvailable() override;
    [[nodiscard]] EventListenerFocus* clone() override;

    // The object losing the focus first, then the one gaining it.
    std::function<void(Node*, Node*)> onFocusChanged;

protected:
    EventListenerFocus();
    ~EventListenerFocus() override;
    bool init();
};

}  // namespace gx
