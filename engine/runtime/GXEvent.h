#pragma once
// The common part of every event the dispatcher carries: its kind, whether a
// listener stopped it, and the node of the listener being served right now.
//
// Senders usually make events on their own stack, dispatch them and drop them;
// a listener's event pointer is only good inside its callback.

#include "runtime/GXRef.h"

namespace gx {

class Node;

class Event : public Ref {
public:
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Ends the dispatch after the current callback; there is no way back.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node the serving listener is bound to; null for fixed-priority
    // listeners and outside a dispatch's first callback.
    Node* getCurrentTarget() const { return _currentTarget; }

protected:
    friend class EventDispatcher;
    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

}  // namespace gx
