#pragma once
// What code holds to receive events: the callbacks of one kind of event, the
// id that tells the dispatcher which events it wants, and the flags with which
// the dispatcher and the owner control delivery.
//
// Made by a kind's `create` (autoreleased), configured by assigning callbacks,
// then handed to the EventDispatcher, which keeps a reference while the
// listener is registered. Only the dispatcher sets the registered and paused
// flags, the priority and the node; the owner may switch `enabled`.

#include <functional>
#include <string>

#include "runtime/GXRef.h"

namespace gx {

class Event;
class Node;

class EventListener : public Ref {
public:
    // Numbers 0 and 7 name no kind; they keep the values of the others fixed.
    enum class Type : int {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    typedef std::string ListenerID;

    // Whether the listener has what it needs to be of use; the dispatcher
    // silently refuses to register one that answers false. The base answer
    // (an event callback is set) serves kinds that route through it.
    virtual bool checkAvailable() = 0;
    // A fresh, unregistered listener of the same kind with the same callbacks
    // (autoreleased), or null when memory runs out.
    [[nodiscard]] virtual EventListener* clone() = 0;

    // A disabled listener stays registered but hears nothing.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    // 0 for a listener ordered by its node's place in the scene graph.
    int getFixedPriority() const { return _fixedPriority; }
    // The node of a scene-graph listener; null otherwise.
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();
    ~EventListener() override;

    // Stores what every kind has and puts the flags in their made state
    // (unregistered, paused, enabled).
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    // Finishes a kind's `create` or `clone`: autoreleases a listener whose
    // init succeeded; deletes it otherwise and answers null.
    static EventListener* finishCreate(EventListener* made, bool initOk);

    friend class EventDispatcher;
    void setRegistered(bool registered) { _isRegistered = registered; }
    void setPaused(bool paused) { _paused = paused; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    void setAssociatedNode(Node* node) { _node = node; }

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;  // not retained: the node unregisters itself when it dies
    bool _paused = true;
    bool _isEnabled = true;
};

}  // namespace gx
