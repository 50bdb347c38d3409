#pragma once
// Keyboard focus moving from one on-screen object to another. Nothing on the
// desktop makes these events; the record exists so that focus listeners can be
// made and exercised.

#include "runtime/GXEvent.h"

namespace gx {

class EventFocus : public Event {
public:
    EventFocus(Node* gainsFocus, Node* losesFocus);
    ~EventFocus() override;

    Node* getNodeGainingFocus() const { return _gainsFocus; }
    Node* getNodeLosingFocus() const { return _losesFocus; }

protected:
    Node* _gainsFocus;  // neither is retained
    Node* _losesFocus;
};

}  // namespace gx
