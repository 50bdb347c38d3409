#pragma once
// Routes every engine event to the listeners registered for it.
//
// Listeners are grouped by listener id (one per listener kind, or the event
// name for custom events). Within an id a listener has either a fixed priority
// (non-zero) or a scene-graph priority (0, bound to a node). An event is
// offered to the negative fixed priorities in ascending order, then to the
// scene-graph listeners from the node drawn on top down to the node drawn
// first (global z outranks drawing order), then to the positive fixed
// priorities, until a listener stops it.
//
// Lists are sorted lazily, when their id is dispatched after a change.
// Callbacks may add and remove listeners, pause nodes and dispatch further
// events: changes made during a dispatch take effect when the outermost one
// ends, and a listener being removed is never released twice.
//
// Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "runtime/GXEventListener.h"
#include "runtime/GXRef.h"

namespace gx {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Registers the listener ordered by the node's place in the scene graph.
    // It hears nothing while the node is not running, and goes when the node
    // is destroyed. A listener whose checkAvailable says no is ignored.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Registers the listener unbound, with a non-zero priority.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Makes a custom listener for the event name and registers it at priority
    // 1; with an empty callback the listener is returned unregistered.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Null, or a listener that is not registered, is ignored.
    void removeEventListener(EventListener* listener);
    // Built-in kinds only (touch, keyboard, mouse, acceleration).
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the listeners of the engine's own renderer and foreground and
    // background notices.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    // Also marks the node's ordering dirty: it may have moved while paused.
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Changes the priority of a fixed-priority listener; others are left alone.
    void setPriority(EventListener* listener, int fixedPriority);

    // A disabled dispatcher drops every event.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // The node (or one of its descendants) moved in the drawing order.
    void setDirtyForNode(Node* node);

    // Whether any listener (registered or waiting to be taken out) has the id.
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    // The listeners of one id, split by how they are ordered. Owned by the
    // dispatcher; the listeners themselves are retained by the dispatcher, not
    // by this record.
    class EventListenerVector {
    public:
        EventListenerVector();
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners.get(); }
        // How many fixed-priority listeners come before the scene graph.
        ssize_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(ssize_t index) { _gt0Index = index; }

        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

    private:
        std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
        ssize_t _gt0Index = 0;
    };

    // Which lists of an id need sorting before the id is next dispatched.
    enum class DirtyFlag : int {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

private:
    typedef std::vector<EventListener*> ListenerList;

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    // Enabled, unpaused, registered and not on its way out.
    bool canHear(EventListener* listener) const;
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();

    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);

    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEventToListeners(EventListenerVector* listeners,
                                       const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    // The fixed-priority walks shared by both dispatch orders; they answer
    // true when a listener ended the dispatch.
    bool dispatchNegativeFixed(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent,
                               ssize_t* next);
    bool dispatchPositiveFixed(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent,
                               ssize_t next);

    void updateListeners(Event* event);
    void cleanToRemovedListeners();
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    // Drops every entry that has no listener left.
    void dropEmptyEntries();
    // The node's listeners, registered or waiting to be.
    void setPausedForTarget(Node* target, bool paused);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<ListenerList>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    ListenerList _toAddedListeners;
    ListenerList _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace gx
