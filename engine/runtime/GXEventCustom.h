#pragma once
// A named event. Listeners subscribe by name, exactly as written (case counts).

#include <string>

#include "runtime/GXEvent.h"

namespace gx {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override = default;

    const std::string& getEventName() const { return _eventName; }

    // Whatever the sender wants to pass along; not owned.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

protected:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace gx
