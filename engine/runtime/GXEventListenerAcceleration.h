#pragma once
// Hears accelerometer samples.

#include <functional>
#include <string>

#include "runtime/GXEventListener.h"

namespace gx {

struct Acceleration;

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    // The callback must be set: it is called without a check.
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    bool checkAvailable() override;
    [[nodiscard]] EventListenerAcceleration* clone() override;

protected:
    EventListenerAcceleration();
    ~EventListenerAcceleration() override;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

}  // namespace gx
