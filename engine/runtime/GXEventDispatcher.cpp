/*
 * Delivers events to registered listeners in priority order, and keeps that order and the
 * listeners' references correct while callbacks add and remove listeners. Registration files a
 * listener under its ID, by node or by a nonzero number, and marks that ID dirty; sorting waits
 * until an event for the ID arrives. dispatchEvent then sorts, runs negative priorities,
 * scene-graph listeners and positive priorities, and ends with updateListeners. The shared count
 * _inDispatch decides whether a change applies at once or waits in _toAddedListeners or
 * _toRemovedListeners. A registration holds one reference, given back when it ends.
 */
#include "runtime/GXEventDispatcher.h"

// Map of this file: the per-id listener record; construction; registration;
// dirty marking and sorting; dispatch (plain, then touch); applying deferred
// changes; removal; pausing and priorities.
//
// The rule that keeps re-entrant callbacks safe: while a dispatch runs, no
// list is ever shortened or freed; removals only unregister, and the outermost
// dispatch tidies up at its end. Releases come after the lists are consistent
// again, because a listener's last release may run code that calls back here.

#include <algorithm>

#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventListenerAcceleration.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXEventListenerFocus.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXEventListenerMouse.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXEventTouch.h"
#include "scene/GXCamera.h"
#include "scene/GXNode.h"
#include "scene/GXScene.h"

namespace gx {

namespace {

// Lists start with room for a typical scene, so registrations rarely reallocate.
constexpr size_t kListenerListCapacity = 100;
// Room for changes waiting on a running dispatch; like the one above, a starting size and not a
// limit.
constexpr size_t kPendingListCapacity = 50;

// Ids whose listeners belong to the engine itself and survive removeAllEventListeners.
const char* const kInternalCustomListenerIDs[] = {
    "event_come_to_foreground",
    "event_come_to_background",
    "event_renderer_recreated",
};

// An enum class has no bit operators, so flags are combined and tested as ints.
int flagBits(EventDispatcher::DirtyFlag flag)
{
    return static_cast<int>(flag);
}

bool contains(const std::vector<EventListener*>& list, EventListener* listener)
{
    return std::find(list.begin(), list.end(), listener) != list.end();
}

// Takes the first occurrence out; answers whether there was one.
bool eraseOne(std::vector<EventListener*>& list, EventListener* listener)
{
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end()) {
        return false;
    }
    // Erasing keeps the order of the rest, so a sorted list stays sorted after a removal.
    list.erase(it);
    return true;
}

// Pass a local list only: iterating a member list here would break if a release reached back and
// changed it.
void releaseAll(const std::vector<EventListener*>& dropped)
{
    for (EventListener* listener : dropped) {
        listener->release();
    }
}

// The ID is returned by reference, so it has to outlive the call: the type IDs are static, and a
// custom event's ID is the name stored in the event itself, valid as long as the event is.
const EventListener::ListenerID& listenerIDFor(Event* event)
{
    static const EventListener::ListenerID kNoListeners;
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS:
        return EventListenerFocus::LISTENER_ID;
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:  // touches have two ids; their dispatch names them itself
    case Event::Type::GAME_CONTROLLER:
        break;
    }
    return kNoListeners;
}

// Counts a dispatch for as long as it runs, however it ends.
class InDispatchScope {
public:
    // Counting in the constructor and destructor keeps the count balanced through early returns
    // and exceptions from callbacks. A count stuck above zero would keep later registrations
    // waiting for good.
    explicit InDispatchScope(int& count) : _count(count) { ++_count; }
    ~InDispatchScope() { --_count; }
    // A copy would take the count down twice for one increment.
    InDispatchScope(const InDispatchScope&) = delete;
    InDispatchScope& operator=(const InDispatchScope&) = delete;

private:
    int& _count;
};

}  // namespace

// ---- the per-id listener record

EventDispatcher::EventListenerVector::EventListenerVector() = default;

EventDispatcher::EventListenerVector::~EventListenerVector() = default;

// Either list may be missing, as each is created by its first listener and freed once emptied.
// Listeners unregistered during a dispatch still count until they are swept out.
size_t EventDispatcher::EventListenerVector::size() const
{
    size_t total = 0;
    if (_fixedListeners) {
        total += _fixedListeners->size();
    }
    if (_sceneGraphListeners) {
        total += _sceneGraphListeners->size();
    }
    return total;
}

// A missing list and a list without elements both count as empty; dropEmptyEntries and
// removeEventListener rely on this to delete a record.
bool EventDispatcher::EventListenerVector::empty() const
{
    return (!_fixedListeners || _fixedListeners->empty()) && (!_sceneGraphListeners || _sceneGraphListeners->empty());
}

// Priority 0 is what marks a scene-graph listener, so the priority must be set before the listener
// gets here. It is appended unsorted; forceAddEventListener marks the ID dirty so that the next
// dispatch puts it in place.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    auto& list = listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list.reset(new ListenerList());
        list->reserve(kListenerListCapacity);
    }
    list->push_back(listener);
}

// Destroys the list but releases no listener: the caller must have dealt with the references
// already. Pointers obtained from getSceneGraphPriorityListeners dangle afterwards.
void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    _sceneGraphListeners.reset();
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    // The split index is left as it is: the next sort of a new list sets it.
    _fixedListeners.reset();
}

void EventDispatcher::EventListenerVector::clear()
{
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---- construction

EventDispatcher::EventDispatcher()
{
    _toAddedListeners.reserve(kPendingListCapacity);
    _toRemovedListeners.reserve(kPendingListCapacity);
    for (const char* id : kInternalCustomListenerIDs) {
        _internalCustomListenerIDs.insert(id);
    }
}

EventDispatcher::~EventDispatcher()
{
    // Without the internal ids, removing everything really removes everything.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
}

// ---- registration

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    GX_ASSERT(listener && node, "a scene-graph listener needs a listener and a node");
    // A listener has room for one node, one priority and one registered flag, so a second
    // registration would overwrite the first.
    GX_ASSERT(!listener->isRegistered(), "the listener is registered already: remove it first");
    // Checked before anything is changed: a listener that fails keeps its old state and gains no
    // reference.
    if (!listener->checkAvailable()) {
        return;
    }
    listener->setAssociatedNode(node);
    // Zero selects the scene-graph list in push_back and overwrites a number left from an earlier
    // fixed-priority registration.
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    // Paused until its node is seen running, also when an earlier
    // registration had unpaused it.
    listener->setPaused(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    GX_ASSERT(listener, "no listener to register");
    GX_ASSERT(fixedPriority != 0, "fixed priority 0 means scene-graph order: use a node for that");
    GX_ASSERT(!listener->isRegistered(), "the listener is registered already: remove it first");
    if (!listener->checkAvailable()) {
        return;
    }
    // Without a node the event's current target is null for this listener, and pausing or removing
    // by node does not reach it.
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // Resuming works by node, so a listener without one has to start unpaused.
    listener->setPaused(false);
    addEventListener(listener);
}

// Priority 1 puts the listener after the scene-graph listeners of the same event. The pointer is
// returned even when checkAvailable fails and nothing was registered.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener && listener->checkAvailable()) {
        addEventListenerWithFixedPriority(listener, 1);
    }
    return listener;
}

// While a dispatch runs the lists must not change under it, so the listener waits for
// updateListeners. The reference taken here covers both cases: a queued listener is not retained
// again when it moves to its list.
void EventDispatcher::addEventListener(EventListener* listener)
{
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
    listener->retain();
}

// Files the listener in its list, at once or at the end of a dispatch. It takes no reference
// itself, because addEventListener accounts for that.
void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const EventListener::ListenerID& id = listener->getListenerID();
    auto& entry = _listenerMap[id];
    if (!entry) {
        entry.reset(new EventListenerVector());
    }
    entry->push_back(listener);

    if (listener->getFixedPriority() != 0) {
        setDirty(id, DirtyFlag::FIXED_PRIORITY);
        return;
    }
    setDirty(id, DirtyFlag::SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    GX_ASSERT(node, "a scene-graph listener without a node");
    associateNodeAndEventListener(node, listener);
    // A scene-graph listener starts paused and is woken here only if its node is running;
    // otherwise that is left to a later resumeEventListenersForTarget. The call reaches the node's
    // other listeners as well and marks the subtree for a new ranking.
    if (node->isRunning()) {
        resumeEventListenersForTarget(node);
    }
}

// Null means there is no record for the ID. The map owns the record, so the pointer must be
// fetched again after anything that may erase entries.
EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const
{
    auto it = _listenerMap.find(listenerID);
    return it == _listenerMap.end() ? nullptr : it->second.get();
}

// Answers whether a record exists, not whether someone would hear the event: paused and disabled
// listeners count, while additions still waiting for a dispatch to end do not.
bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const
{
    return getListeners(listenerID) != nullptr;
}

bool EventDispatcher::canHear(EventListener* listener) const
{
    if (!listener->isEnabled() || listener->isPaused() || !listener->isRegistered()) {
        return false;
    }
    // Removed and registered again during this dispatch: this is its old
    // place in the list, and it hears nothing before the next event.
    return _toRemovedListeners.empty() || !contains(_toRemovedListeners, listener);
}

// A second index, from a node to its listeners, used for pausing, removing and ranking by node. It
// holds plain pointers; the registration's one reference belongs to the list in _listenerMap.
void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto& list = _nodeListenersMap[node];
    if (!list) {
        list.reset(new ListenerList());
    }
    list->push_back(listener);
}

// The node's entry goes with its last listener, because setDirtyForNode and visitTarget take the
// presence of an entry to mean that the node has listeners.
void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto it = _nodeListenersMap.find(node);
    if (it == _nodeListenersMap.end()) {
        return;
    }
    eraseOne(*it->second, listener);
    if (it->second->empty()) {
        _nodeListenersMap.erase(it);
    }
}

// ---- dirty marking and sorting

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag)
{
    // A missing ID starts with the enum's zero value. Flags add up until the next sort, so a fixed
    // and a scene-graph change to one ID are both honoured.
    DirtyFlag& current = _priorityDirtyFlagMap[listenerID];
    current = static_cast<DirtyFlag>(flagBits(current) | flagBits(flag));
}

// The walk goes through the whole subtree, also below nodes without listeners, since moving a node
// moves its descendants in the drawing order too. Only nodes are noted here; turning them into
// listener IDs waits for the next dispatch, so many changes between two events cost one sort per
// ID.
void EventDispatcher::setDirtyForNode(Node* node)
{
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        _dirtyNodes.insert(node);
    }
    for (Node* child : node->getChildren()) {
        setDirtyForNode(child);
    }
}

// A node can lose its last listener after it was marked, so a missing entry is skipped. One node
// may mark several IDs, for example those of its touch and its keyboard listeners.
void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    for (Node* node : _dirtyNodes) {
        auto it = _nodeListenersMap.find(node);
        if (it == _nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *it->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID)
{
    auto it = _priorityDirtyFlagMap.find(listenerID);
    if (it == _priorityDirtyFlagMap.end() || it->second == DirtyFlag::NONE) {
        return;
    }
    const int dirty = flagBits(it->second);
    // Cleared before sorting, so that the case without a running scene can put its flag back
    // below.
    it->second = DirtyFlag::NONE;

    if (dirty & flagBits(DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (dirty & flagBits(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        Scene* scene = Director::getInstance()->getRunningScene();
        if (scene) {
            sortEventListenersOfSceneGraphPriority(listenerID, scene);
        } else {
            // Keep the old order until there is a scene to rank the nodes in.
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

// With priorities 3, -2, 1 and -5 the list becomes -5, -2, 1, 3 and the split is 2: indexes 0 and
// 1 run before the scene graph, 2 and 3 after it. Equal priorities have no guaranteed order among
// themselves, as std::sort is not stable.
void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID)
{
    EventListenerVector* listeners = getListeners(listenerID);
    ListenerList* fixed = listeners ? listeners->getFixedPriorityListeners() : nullptr;
    if (!fixed) {
        return;
    }
    std::sort(fixed->begin(), fixed->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    ssize_t negatives = 0;
    while (negatives < static_cast<ssize_t>(fixed->size()) && (*fixed)[negatives]->getFixedPriority() < 0) {
        ++negatives;
    }
    listeners->setGt0Index(negatives);
}

// Ranks are rebuilt from nothing each time, as any node may have moved. A higher rank means drawn
// later, so the descending sort lets the topmost node hear first.
void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode)
{
    EventListenerVector* listeners = getListeners(listenerID);
    ListenerList* sceneGraph = listeners ? listeners->getSceneGraphPriorityListeners() : nullptr;
    if (!sceneGraph) {
        return;
    }
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Nodes outside the running scene's tree rank 0: their listeners come last.
    for (EventListener* listener : *sceneGraph) {
        // emplace leaves a rank from the walk untouched and adds only missing nodes. This also
        // covers listeners unregistered during an outer dispatch, whose node is null by then;
        // without an entry, at() in the comparison below would throw.
        _nodePriorityMap.emplace(listener->getAssociatedNode(), 0);
    }
    std::sort(sceneGraph->begin(), sceneGraph->end(), [this](const EventListener* a, const EventListener* b) {
        return _nodePriorityMap.at(a->getAssociatedNode()) > _nodePriorityMap.at(b->getAssociatedNode());
    });
}

// Collects the nodes that have listeners in drawing order, grouped by global z, and lets the root
// call turn the groups into ranks. Inner calls pass false, since ranks can be given only when the
// whole tree has been seen.
void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    // Ranks follow the drawing order: children below zero, the node, the rest.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    const ssize_t count = children.size();
    ssize_t i = 0;
    // Relies on sortAllChildren having put negative local z first: this loop stops at the first
    // child at zero or above, and the second loop goes on from the same index.
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (!child || child->getLocalZOrder() >= 0) {
            break;
        }
        visitTarget(child, false);
    }
    // Nodes without listeners get no rank, because the sort looks up only nodes that listeners are
    // bound to.
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }
    for (; i < count; ++i) {
        Node* child = children.at(i);
        if (child) {
            visitTarget(child, false);
        }
    }

    if (isRootNode) {
        // Global z outranks drawing order: hand out ranks z by z, ascending.
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap) {
            globalZOrders.push_back(entry.first);
        }
        // Example: A and then B are collected at global z 0, and C at -1. Ascending order gives C
        // rank 1, A rank 2 and B rank 3, so their listeners are served B, A, C.
        std::sort(globalZOrders.begin(), globalZOrders.end());
        for (float z : globalZOrders) {
            for (Node* ranked : _globalZOrderNodeMap[z]) {
                _nodePriorityMap[ranked] = ++_nodePriorityIndex;
            }
        }
        // The groups serve this one walk; left in place, they would be ranked again by the next
        // sort, with nodes that may be gone.
        _globalZOrderNodeMap.clear();
    }
}

// ---- dispatch

void EventDispatcher::dispatchEvent(Event* event)
{
    // While disabled, events are dropped and not queued; the marks in _dirtyNodes stay for the
    // next dispatch that runs.
    if (!_isEnabled) {
        return;
    }
    // Node marks have to become ID flags first, because sortEventListeners looks only at the
    // flags.
    if (!_dirtyNodes.empty()) {
        updateDirtyFlagForSceneGraph();
    }
    InDispatchScope scope(_inDispatch);

    // Touches serve two listener IDs, so they take their own route. The scope above still counts
    // them, and dispatchTouchEvent calls updateListeners itself.
    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIDFor(event);
    sortEventListeners(listenerID);

    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners) {
        // Returning true ends the passes, so a stop takes effect right after the callback that
        // asked for it.
        auto onEvent = [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            listener->_onEvent(event);
            return event->isStopped();
        };
        // Mouse listeners are tried camera by camera, as touches are; the remaining types go
        // straight down the sorted list.
        if (event->getType() == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(listeners, onEvent);
        } else {
            dispatchEventToListeners(listeners, onEvent);
        }
    }
    // The count is still raised at this point, which is how updateListeners tells the outermost
    // dispatch (1) from a nested one (2 or more).
    updateListeners(event);
}

// The event lives on this stack and is gone when the call returns, so a callback must copy what it
// wants to keep of it.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Leaves *next where dispatchPositiveFixed takes over; after a stop it returns true and the later
// passes are skipped. The test for a missing list comes before the split is read, since
// clearFixedListeners leaves an old split behind.
bool EventDispatcher::dispatchNegativeFixed(EventListenerVector* listeners,
                                            const std::function<bool(EventListener*)>& onEvent, ssize_t* next)
{
    ListenerList* fixed = listeners->getFixedPriorityListeners();
    if (!fixed || fixed->empty()) {
        return false;
    }
    // The split is read again after every callback: a nested dispatch may re-sort.
    for (; *next < listeners->getGt0Index(); ++*next) {
        EventListener* listener = (*fixed)[*next];
        if (canHear(listener) && onEvent(listener)) {
            return true;
        }
    }
    return false;
}

bool EventDispatcher::dispatchPositiveFixed(EventListenerVector* listeners,
                                            const std::function<bool(EventListener*)>& onEvent, ssize_t next)
{
    ListenerList* fixed = listeners->getFixedPriorityListeners();
    if (!fixed) {
        return false;
    }
    // The length can be read once: a running dispatch does not shorten the list, and additions
    // wait until it ends.
    const ssize_t count = static_cast<ssize_t>(fixed->size());
    for (; next < count; ++next) {
        EventListener* listener = (*fixed)[next];
        if (canHear(listener) && onEvent(listener)) {
            return true;
        }
    }
    return false;
}

// The passes run in a set order: below zero, scene graph, above zero. A true from onEvent in one
// pass skips the rest.
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent)
{
    ssize_t next = 0;
    if (dispatchNegativeFixed(listeners, onEvent, &next)) {
        return;
    }
    if (ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners()) {
        // By index: the list keeps its length during a dispatch.
        const size_t count = sceneGraph->size();
        for (size_t i = 0; i < count; ++i) {
            EventListener* listener = (*sceneGraph)[i];
            if (canHear(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    dispatchPositiveFixed(listeners, onEvent, next);
}

// Runs the same three passes, but goes through the scene-graph listeners once per visible camera.
// Without a running scene there are no cameras, and those listeners hear nothing while the fixed
// ones still do.
void EventDispatcher::dispatchTouchEventToListeners(EventListenerVector* listeners,
                                                    const std::function<bool(EventListener*)>& onEvent)
{
    ssize_t next = 0;
    if (dispatchNegativeFixed(listeners, onEvent, &next)) {
        return;
    }
    Scene* scene = Director::getInstance()->getRunningScene();
    ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners();
    if (scene && sceneGraph) {
        // Who can hear is settled once for all cameras, so a listener paused or disabled by a
        // callback is still tried in the rest of this camera pass.
        ListenerList hearing;
        for (EventListener* listener : *sceneGraph) {
            if (canHear(listener)) {
                hearing.push_back(listener);
            }
        }
        // Cameras drawn last see the pointer first; listeners may ask which
        // camera is trying them through the visiting camera.
        const std::vector<Camera*> cameras = scene->getCameras();
        bool stopped = false;
        for (auto it = cameras.rbegin(); it != cameras.rend() && !stopped; ++it) {
            Camera* camera = *it;
            if (!camera->isVisible()) {
                continue;
            }
            Camera::_visitingCamera = camera;
            const unsigned short cameraFlag = camera->getCameraFlag();
            // A listener is tried under each visible camera that its node's mask selects, so it
            // can be called more than once: mask 3 matches a camera with flag 1 and another with
            // flag 2.
            for (EventListener* listener : hearing) {
                Node* node = listener->getAssociatedNode();
                // Removal clears the associated node, so the null test also passes over a listener
                // that an earlier callback removed and that is still in this snapshot.
                if (!node || (node->getCameraMask() & cameraFlag) == 0) {
                    continue;
                }
                // Removed and registered again by an earlier callback of
                // this dispatch: it waits for the next event.
                if (contains(_toRemovedListeners, listener)) {
                    continue;
                }
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        // Reset before the early return as well, so that after a stopped event no camera still
        // appears to be visiting.
        Camera::_visitingCamera = nullptr;
        if (stopped) {
            return;
        }
    }
    dispatchPositiveFixed(listeners, onEvent, next);
}

// One-by-one listeners run first, touch by touch, and may claim or swallow; all-at-once listeners
// then receive the touches that are left as one list. Both lists are sorted before the first
// callback.
void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (!oneByOneListeners && !allAtOnceListeners) {
        return;
    }
    // A swallowed touch is only hidden from all-at-once listeners; with none
    // of them the touch list stays whole.
    const bool needsMutableSet = oneByOneListeners && allAtOnceListeners;
    const std::vector<Touch*> originalTouches = event->getTouches();
    // Two copies are needed: the loop below walks one while the callback wrapper shortens the
    // other. Erasing from the list being walked would invalidate the loop.
    std::vector<Touch*> mutableTouches = originalTouches;
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOneListeners) {
        size_t mutableIndex = 0;  // walks mutableTouches in step with originalTouches
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;
            auto onTouchEvent = [&](EventListener* l) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                // The camera pass works from a snapshot, so a listener can have been removed since
                // it was chosen.
                if (!listener->isRegistered()) {
                    return false;
                }
                event->setCurrentTarget(listener->getAssociatedNode());
                bool isClaimed = false;
                // A listener gets the later phases of a touch only if its onTouchBegan returned
                // true for it; one without that callback claims nothing here.
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // The callback may have removed its own listener, and a claim noted then
                        // would outlast the registration. The object itself is still alive,
                        // because its list keeps the reference until the dispatch ends.
                        if (isClaimed && listener->isRegistered()) {
                            listener->_claimedTouches.push_back(touch);
                        }
                    }
                } else if (std::find(listener->_claimedTouches.begin(), listener->_claimedTouches.end(), touch) !=
                           listener->_claimedTouches.end()) {
                    isClaimed = true;
                    // ENDED and CANCELLED close a claim, while MOVED keeps it open. Without this a
                    // reused Touch object would still look claimed at its next use.
                    bool finished = false;
                    switch (code) {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved) {
                            listener->onTouchMoved(touch, event);
                        }
                        break;
                    case EventTouch::EventCode::ENDED:
                        if (listener->onTouchEnded) {
                            listener->onTouchEnded(touch, event);
                        }
                        finished = true;
                        break;
                    case EventTouch::EventCode::CANCELLED:
                        if (listener->onTouchCancelled) {
                            listener->onTouchCancelled(touch, event);
                        }
                        finished = true;
                        break;
                    default:
                        break;
                    }
                    if (finished && listener->isRegistered()) {
                        // Looked up again: the callback may have changed the list.
                        auto& claimed = listener->_claimedTouches;
                        // Takes out all copies: a listener tried under two cameras may have
                        // claimed the same touch twice.
                        claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
                    }
                }
                // On a stop the tidying has to happen here, as the code after the passes returns
                // early. It may free the very lists being served, so true is returned at once and
                // no pass looks at them again.
                if (event->isStopped()) {
                    updateListeners(event);
                    return true;
                }
                // Swallowing needs both a claim and the listener's swallow setting. It ends this
                // touch's round among the one-by-one listeners even when there is no all-at-once
                // listener to hide it from.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (needsMutableSet) {
                        // Example: with touches A, B, C and only B swallowed, A moves the index to
                        // 1, B is erased there and the index stays, so it now points at C in the
                        // remaining A, C.
                        mutableTouches.erase(mutableTouches.begin() + static_cast<ssize_t>(mutableIndex));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };
            dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
            // A stop ends the whole event, the remaining touches and the all-at-once listeners
            // included; the callback wrapper has already tidied up.
            if (event->isStopped()) {
                return;
            }
            if (!isSwallowed) {
                ++mutableIndex;
            }
        }
    }

    // Looked up again: a removal in a one-by-one callback drops entries that
    // were already empty, and this one may have been among them.
    allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    // When all touches were swallowed, no all-at-once callback is made with an empty list.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        auto onTouchesEvent = [&](EventListener* l) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered()) {
                return false;
            }
            event->setCurrentTarget(listener->getAssociatedNode());
            const std::function<void(const std::vector<Touch*>&, Event*)>* callback = nullptr;
            switch (code) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            }
            if (callback && *callback) {
                (*callback)(mutableTouches, event);
            }
            // All-at-once listeners cannot swallow, so only a stopped event keeps the touches from
            // the next one. The tidying comes before the return for the same reason as in the
            // one-by-one case.
            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            return false;
        };
        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            return;
        }
    }
    updateListeners(event);
}

// ---- applying deferred changes

void EventDispatcher::updateListeners(Event* event)
{
    // Nested dispatches leave the tidying to the outermost one.
    if (_inDispatch != 1) {
        return;
    }
    // References are collected here and given back as the last step, once the maps and queues are
    // settled.
    ListenerList dropped;
    auto takeOutUnregistered = [this, &dropped](const EventListener::ListenerID& listenerID) {
        EventListenerVector* listeners = getListeners(listenerID);
        if (!listeners) {
            return;
        }
        // The registered flag decides who goes. Taking the listener off _toRemovedListeners as
        // well keeps cleanToRemovedListeners from releasing it a second time. One that was
        // registered again stays here and is left to that function.
        auto sweep = [this, &dropped](ListenerList* list) {
            if (!list) {
                return;
            }
            for (auto it = list->begin(); it != list->end();) {
                EventListener* listener = *it;
                if (listener->isRegistered()) {
                    ++it;
                    continue;
                }
                eraseOne(_toRemovedListeners, listener);
                dropped.push_back(listener);
                it = list->erase(it);
            }
        };
        sweep(listeners->getSceneGraphPriorityListeners());
        const size_t droppedBefore = dropped.size();
        sweep(listeners->getFixedPriorityListeners());
        // Example: priorities -2 and 5 give split 1. Once -2 is gone, an old split of 1 would
        // count 5 as negative and serve it before the scene graph; the new sort sets the split to
        // 0.
        if (dropped.size() != droppedBefore) {
            // A nested dispatch may have sorted the list with these still in
            // it: the split between negative and positive must be found again.
            setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
        }
        if (listeners->getSceneGraphPriorityListeners() && listeners->getSceneGraphPriorityListeners()->empty()) {
            listeners->clearSceneGraphListeners();
        }
        if (listeners->getFixedPriorityListeners() && listeners->getFixedPriorityListeners()->empty()) {
            listeners->clearFixedListeners();
        }
    };
    // Only the IDs of the dispatched event are swept. Listeners of other IDs that were removed
    // meanwhile are in _toRemovedListeners and go below.
    if (event->getType() == Event::Type::TOUCH) {
        takeOutUnregistered(EventListenerTouchOneByOne::LISTENER_ID);
        takeOutUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        takeOutUnregistered(listenerIDFor(event));
    }

    dropEmptyEntries();

    // Removals first: a listener removed and registered again in this
    // dispatch still has its old place, and only that one must go. Once the
    // new place is added, the two could not be told apart.
    if (!_toRemovedListeners.empty()) {
        cleanToRemovedListeners();
    }
    if (!_toAddedListeners.empty()) {
        // The queue is swapped out first, because filing a listener can reach setPausedForTarget,
        // which walks _toAddedListeners itself.
        ListenerList added;
        added.swap(_toAddedListeners);
        _toAddedListeners.reserve(kPendingListCapacity);
        // The reference taken when each was queued becomes the dispatcher's.
        for (EventListener* listener : added) {
            forceAddEventListener(listener);
        }
    }
    releaseAll(dropped);
}

// Handles removed listeners of IDs other than the dispatched one, and those removed and registered
// again. The latter may carry a new priority by now, so both lists are searched instead of going
// by getFixedPriority.
void EventDispatcher::cleanToRemovedListeners()
{
    ListenerList removed;
    removed.swap(_toRemovedListeners);
    _toRemovedListeners.reserve(kPendingListCapacity);
    ListenerList dropped;
    for (EventListener* listener : removed) {
        EventListenerVector* listeners = getListeners(listener->getListenerID());
        if (!listeners) {
            dropped.push_back(listener);
            continue;
        }
        bool found = false;
        ListenerList* sceneGraph = listeners->getSceneGraphPriorityListeners();
        if (sceneGraph && eraseOne(*sceneGraph, listener)) {
            found = true;
            dropped.push_back(listener);
        }
        ListenerList* fixed = listeners->getFixedPriorityListeners();
        if (fixed && eraseOne(*fixed, listener)) {
            found = true;
            dropped.push_back(listener);
            // As in the sweep above: the split may count it.
            setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }
        // Only the lists are freed here. A record left without either counts as empty and can be
        // erased by a later dropEmptyEntries.
        if (sceneGraph && sceneGraph->empty()) {
            listeners->clearSceneGraphListeners();
        }
        if (fixed && fixed->empty()) {
            listeners->clearFixedListeners();
        }
        if (!found) {
            dropped.push_back(listener);
        }
    }
    releaseAll(dropped);
}

// The dirty flag goes with the record, so flags do not pile up for IDs without listeners. It is
// erased first, because it->first is gone once the map entry is.
void EventDispatcher::dropEmptyEntries()
{
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- removal

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener) {
        return;
    }
    // Registered during this dispatch: cancelling the pending add is all there
    // is to do. (A copy of it still in a list from an earlier removal in this
    // dispatch is already queued to go.)
    if (eraseOne(_toAddedListeners, listener)) {
        // There is no node entry to undo: a pending listener enters _nodeListenersMap only in
        // forceAddEventListener. The release gives back the reference taken when it was queued.
        listener->setRegistered(false);
        listener->setAssociatedNode(nullptr);
        listener->release();
        return;
    }
    // Kept alive until this call is done with it, whatever the lists drop.
    listener->retain();
    // Kept apart from the result of removeFrom: a listener that is already unregistered is found
    // but not removed again, and the search must stop for it too.
    bool isFound = false;
    ListenerList dropped;

    auto removeFrom = [&](ListenerList* list) {
        if (!list) {
            return false;
        }
        auto it = std::find(list->begin(), list->end(), listener);
        if (it == list->end()) {
            return false;
        }
        isFound = true;
        if (!listener->isRegistered()) {
            // Already on its way out at the end of this dispatch: a second
            // removal must not release it again.
            return false;
        }
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // Outside a dispatch the list can shrink at once. Inside one the listener keeps its place,
        // unregistered, because a loop further up may be walking this list by index.
        if (_inDispatch == 0) {
            list->erase(it);
            dropped.push_back(listener);
        } else {
            _toRemovedListeners.push_back(listener);
        }
        return true;
    };

    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        EventListenerVector* listeners = it->second.get();
        if (removeFrom(listeners->getSceneGraphPriorityListeners())) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else if (!isFound && removeFrom(listeners->getFixedPriorityListeners())) {
            setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }
        // During a dispatch nothing was erased from the lists above, so a record goes here only if
        // it was empty before the call.
        if (listeners->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
        if (isFound) {
            break;
        }
    }

    // The list's reference goes first; the one taken at the start of the removal follows and may
    // be the last.
    releaseAll(dropped);
    listener->release();
}

// Removes the filed and the pending listeners of one ID. During a dispatch the record and its
// lists stay, with their listeners unregistered, since an outer loop may still be walking them.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID)
{
    ListenerList dropped;
    auto it = _listenerMap.find(listenerID);
    if (it != _listenerMap.end()) {
        EventListenerVector* listeners = it->second.get();
        auto removeAllFrom = [&](ListenerList* list) {
            if (!list) {
                return;
            }
            for (auto lit = list->begin(); lit != list->end();) {
                EventListener* listener = *lit;
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    dropped.push_back(listener);
                    lit = list->erase(lit);
                } else {
                    // Queued like a single removal, so the end of this
                    // dispatch takes it out whichever id was dispatched;
                    // queued once, so it is released once.
                    if (!contains(_toRemovedListeners, listener)) {
                        _toRemovedListeners.push_back(listener);
                    }
                    ++lit;
                }
            }
        };
        removeAllFrom(listeners->getSceneGraphPriorityListeners());
        removeAllFrom(listeners->getFixedPriorityListeners());
        // There is no order left to restore, as each listener in the record has just been
        // unregistered.
        _priorityDirtyFlagMap.erase(listenerID);
        if (_inDispatch == 0) {
            _listenerMap.erase(it);
        }
    }

    // Pending additions can go at once even during a dispatch, because they are not yet in a list
    // that a dispatch walks.
    for (auto lit = _toAddedListeners.begin(); lit != _toAddedListeners.end();) {
        EventListener* listener = *lit;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            dropped.push_back(listener);
            lit = _toAddedListeners.erase(lit);
        } else {
            ++lit;
        }
    }
    releaseAll(dropped);
}

// Types without a case here are ignored. Custom listeners are removed by event name, through
// removeCustomEventListeners.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType)
{
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    default:
        break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners()
{
    bool onlyRemovable = true;
    // The IDs are copied first, because outside a dispatch each removal erases an entry from the
    // map being read.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first)) {
            onlyRemovable = false;
        } else {
            ids.push_back(entry.first);
        }
    }
    for (const auto& id : ids) {
        removeEventListenersForListenerID(id);
    }
    // Clearing the whole map is allowed only when no internal record was kept and no dispatch
    // holds pointers into it.
    if (_inDispatch == 0 && onlyRemovable) {
        _listenerMap.clear();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    // These containers are keyed by plain node pointers, which must not stay behind when the node
    // goes away.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        // A copy: each removal edits the node's own list.
        const ListenerList listeners = *it->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    ListenerList dropped;
    // Pending listeners are not in _nodeListenersMap yet, so the loop above cannot reach them;
    // they are found by comparing their node.
    for (auto lit = _toAddedListeners.begin(); lit != _toAddedListeners.end();) {
        EventListener* listener = *lit;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            dropped.push_back(listener);
            lit = _toAddedListeners.erase(lit);
        } else {
            ++lit;
        }
    }
    releaseAll(dropped);

    if (recursive) {
        for (Node* child : target->getChildren()) {
            removeEventListenersForTarget(child, true);
        }
    }
}

// ---- pausing and priorities

void EventDispatcher::setPausedForTarget(Node* target, bool paused)
{
    auto it = _nodeListenersMap.find(target);
    if (it != _nodeListenersMap.end()) {
        for (EventListener* listener : *it->second) {
            listener->setPaused(paused);
        }
    }
    // Pending listeners are included, so a pause or resume made in a callback also reaches a
    // listener registered earlier in the same dispatch.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) {
            listener->setPaused(paused);
        }
    }
}

// Pausing marks nothing dirty: the listeners keep their places and canHear passes over them.
void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, true);
    if (recursive) {
        for (Node* child : target->getChildren()) {
            pauseEventListenersForTarget(child, true);
        }
    }
}

// Unpauses and then marks the node for a new ranking, as its place in the tree may have changed
// meanwhile. The marking covers all descendants even when recursive is false; that flag only
// decides whose listeners are unpaused.
void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, false);
    setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren()) {
            resumeEventListenersForTarget(child, true);
        }
    }
}

// Changes the number in place and leaves the move to the next sort of that ID. Only a listener
// already in a fixed-priority list is affected; scene-graph listeners and pending additions are
// left as they are.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority)
{
    if (!listener) {
        return;
    }
    GX_ASSERT(fixedPriority != 0, "fixed priority 0 means scene-graph order: remove and re-add with a node");
    for (const auto& entry : _listenerMap) {
        ListenerList* fixed = entry.second->getFixedPriorityListeners();
        if (!fixed || !contains(*fixed, listener)) {
            continue;
        }
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }
        return;
    }
}

}  // namespace gx
