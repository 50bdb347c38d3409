#pragma once
// A change of one or more touches. The GL view fills in the code and the
// touches and dispatches it; the touches are borrowed, not retained.

#include <vector>

#include "runtime/GXEvent.h"

namespace gx {

class Touch;

class EventTouch : public Event {
public:
    // The most touches one event carries.
    static const int MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();
    ~EventTouch() override;

    EventCode getEventCode() const { return _eventCode; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace gx
