/*
 * Builds and runs the scene graph: linking and unlinking children, ordering them, searching them
 * by name, drawing them and carrying the running state down the tree. Additions go through
 * addChildHelper and single removals through detachChild, which keep the list, the parent pointer
 * and the enter and exit notices in step. Additions and z changes only mark the list dirty; the
 * sort waits for the next visit, which needs sorted children to draw negative z beneath the node
 * and the rest above it. A node enters after its children and exits before them, and _running
 * decides whether a change to the tree must send those notices at once.
 */
#include "scene/GXNode.h"

#include <algorithm>
#include <regex>

#include "actions/GXActionManager.h"
#include "renderer/GXGLProgramState.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXScheduler.h"
#include "runtime/GXString.h"
#include "scene/GXCamera.h"
#include "scene/GXComponentContainer.h"
#include "scene/GXScene.h"

namespace gx {

// One counter shared by all nodes. addChildHelper and reorderChild each take the next value, so
// the latest child added or reordered has the highest arrival number.
int Node::s_globalOrderOfArrival = 1;

// Arrival 7 at z 0 sorts before arrival 9 at z 0, and both before arrival 3 at z 1. The tie-break
// matters because std::sort does not keep equal elements in order, so siblings with the same z
// could otherwise swap places.
bool nodeComparisonLess(Node* n1, Node* n2)
{
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() && n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// ---- creation --------------------------------------------------------------------

Node::Node()
{
    _director = Director::getInstance();
    _scheduler = _director->getScheduler();
    // The node holds its own reference to each manager because the destructor still calls all
    // three.
    _scheduler->retain();
    _actionManager = _director->getActionManager();
    _actionManager->retain();
    _eventDispatcher = _director->getEventDispatcher();
    _eventDispatcher->retain();
}

Node* Node::create()
{
    auto* node = new Node();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    // Nothing has autoreleased the node yet, so a failed init deletes it directly.
    delete node;
    return nullptr;
}

Node::~Node()
{
    GX_SAFE_RELEASE_NULL(_userObject);
    GX_SAFE_RELEASE_NULL(_glProgramState);
    // A child that is retained elsewhere outlives this node, and its _parent would then point at
    // freed memory.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
        delete _componentContainer;
        _componentContainer = nullptr;
    }
    // Each manager must forget this target before its reference is given up, since that release
    // may be the last.
    _actionManager->removeAllActionsFromTarget(this);
    _scheduler->unscheduleAllForTarget(this);
    _actionManager->release();
    _scheduler->release();
    _eventDispatcher->removeEventListenersForTarget(this, false);
    _eventDispatcher->release();
    // _children releases every child once as it goes.
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// ---- ordering ------------------------------------------------------------------------

void Node::setLocalZOrder(int z)
{
    // Setting the same z again keeps the node's place among its equals, because no new arrival
    // number is taken. Going from 0 to 1 and back to 0 does take new ones, and leaves it after the
    // siblings at z 0.
    if (_localZOrder == z) {
        return;
    }
    _localZOrder = z;
    if (_parent != nullptr) {
        _parent->reorderChild(this, z);
    }
    _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder != globalZOrder) {
        _globalZOrder = globalZOrder;
        _eventDispatcher->setDirtyForNode(this);
    }
}

// ---- children ------------------------------------------------------------------------

void Node::childrenAlloc()
{
    _children.reserve(4);
}

// Appends whatever the z, so until sortAllChildren runs the list can be out of drawing order.
void Node::insertChild(Node* child, int z)
{
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_setLocalZOrder(z);
}

void Node::addChild(Node* child)
{
    GX_ASSERT(child != nullptr, "addChild needs a node");
    // Passing the child's own name on takes the named path, which leaves its tag untouched.
    addChild(child, child->getLocalZOrder(), child->_name);
}

void Node::addChild(Node* child, int localZOrder)
{
    GX_ASSERT(child != nullptr, "addChild needs a node");
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    GX_ASSERT(child != nullptr, "addChild needs a node");
    // With setTag true the empty name is ignored and the child keeps the name it has.
    addChildHelper(child, localZOrder, tag, "", true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    GX_ASSERT(child != nullptr, "addChild needs a node");
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    // Refused in every build: a second parent would list the child twice and
    // release it twice.
    if (child->_parent != nullptr) {
        log("Node: addChild: node already has a parent: remove it first");
        return;
    }
    if (_children.empty() && _children.capacity() < 4) {
        childrenAlloc();
    }
    insertChild(child, localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    // Taken after insertion, which is harmless because the list is sorted only later.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // The child enters only once its parent is set, so its enter callback can already reach the
    // parent and the scene. When this node is not running, the child waits for this node's own
    // onEnter.
    if (_running) {
        child->onEnter();
        // Joining after the transition finished: the child needs the notice too.
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const
{
    // Looks at direct children only. Among duplicates the first in the current list order wins,
    // and a sort can change which one that is.
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    size_t hash = std::hash<std::string>{}(name);
    for (Node* child : _children) {
        // The hash turns away most non-matching names cheaply; the string comparison is still
        // needed because different names can share a hash.
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

// Name and hash must change together: getChildByName would miss a child whose _name was written
// without its hash.
void Node::setName(const std::string& name)
{
    _name = name;
    _hashOfName = std::hash<std::string>{}(name);
}

void Node::setUserObject(Ref* userObject)
{
    // Retaining first matters when the same object is set again: releasing first could destroy it
    // before it is kept.
    GX_SAFE_RETAIN(userObject);
    GX_SAFE_RELEASE(_userObject);
    _userObject = userObject;
}

// Sets only the back pointer, without a reference and without touching either parent's list. A new
// parent means a new place in the world, hence the transform mark.
void Node::setParent(Node* parent)
{
    _parent = parent;
    markTransformChanged();
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent != nullptr) {
        // The parent's list may hold the last reference, so nothing of this node is used after
        // this call.
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (_children.empty()) {
        return;
    }
    // An index of -1 means the node is not a direct child, and the request is ignored.
    ssize_t index = _children.getIndex(child);
    if (index != -1) {
        detachChild(child, index, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    // Removes just the first match; other children with the same tag stay.
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    for (Node* child : _children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
    }
    // Cleared once at the end, so the list's references last until every child has exited and lost
    // its parent.
    _children.clear();
}

// The index must be the child's position in _children. The exit notices go out while the child
// still has its parent, and the erase comes last because it may free the child. Without doCleanup,
// actions and scheduled callbacks are kept, and the next onEnter resumes them.
void Node::detachChild(Node* child, ssize_t index, bool doCleanup)
{
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    _children.erase(index);
}

void Node::reorderChild(Node* child, int zOrder)
{
    GX_ASSERT(child != nullptr, "reorderChild needs a node");
    _reorderChildDirty = true;
    // A fresh arrival number puts the child last among siblings of the same z.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // Stores the value directly, because setLocalZOrder would call back into this method.
    child->_setLocalZOrder(zOrder);
}

void Node::sortAllChildren()
{
    if (_reorderChildDirty) {
        std::sort(_children.getData().begin(), _children.getData().end(), nodeComparisonLess);
        _reorderChildDirty = false;
    }
}

namespace {
// One compiled expression per "/"-separated part of a name pattern.
using NamePattern = std::vector<std::regex>;

// The children of `node` matching part `index`, and below them the rest.
bool enumerateMatching(const Node* node, const NamePattern& pattern, size_t index,
                       const std::function<bool(Node*)>& callback)
{
    for (Node* child : node->getChildren()) {
        // regex_match needs the whole name to fit: "orc" does not match "orc1", while "orc.*"
        // does.
        if (!std::regex_match(child->getName(), pattern[index])) {
            continue;
        }
        // Only the last part reaches the callback; earlier parts go one level down. A true answer
        // ends the search at every level above.
        const bool done = index + 1 == pattern.size() ? callback(child)
                                                      : enumerateMatching(child, pattern, index + 1, callback);
        if (done) {
            return true;
        }
    }
    return false;
}

// Tries the full pattern from this node, then from each descendant in turn. The number of parts is
// fixed, so a given node can be reached from only one starting level and is not reported twice.
bool enumerateMatchingBelow(const Node* node, const NamePattern& pattern, const std::function<bool(Node*)>& callback)
{
    if (enumerateMatching(node, pattern, 0, callback)) {
        return true;
    }
    for (Node* child : node->getChildren()) {
        if (enumerateMatchingBelow(child, pattern, callback)) {
            return true;
        }
    }
    return false;
}
}  // namespace

// For "//a/..", the length 6 loses 2 for the prefix and 3 for the suffix, leaving "a". The
// inserted level makes it "[[:alnum:]]+/a", searched through the whole subtree.
void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const
{
    GX_ASSERT(!name.empty(), "enumerateChildren needs a name pattern");
    GX_ASSERT(callback != nullptr, "enumerateChildren needs a callback");

    size_t length = name.length();
    size_t subStrStartPos = 0;
    size_t subStrLength = length;

    bool searchRecursively = false;
    if (length > 2 && name[0] == '/' && name[1] == '/') {
        searchRecursively = true;
        subStrStartPos = 2;
        subStrLength -= 2;
    }
    bool searchFromParent = false;
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        searchFromParent = true;
        subStrLength -= 3;
    }
    std::string newName = name.substr(subStrStartPos, subStrLength);
    if (searchFromParent) {
        // The extra level is matched downwards from this node; _parent is not consulted. Children
        // whose names are empty or hold other characters, such as an underscore, do not match it.
        newName.insert(0, "[[:alnum:]]+/");
    }

    // Each part is compiled once here, not once per child visited; a part that
    // does not compile is the caller's mistake, logged, and matches nothing.
    NamePattern pattern;
    size_t partStart = 0;
    // Every slash splits, so an expression cannot contain one itself. A trailing slash adds an
    // empty part, which matches only unnamed children.
    while (true) {
        const size_t slash = newName.find('/', partStart);
        const std::string part = newName.substr(partStart, slash == std::string::npos ? std::string::npos
                                                                                       : slash - partStart);
        try {
            pattern.emplace_back(part);
        } catch (const std::regex_error& error) {
            log("Node: enumerateChildren: bad name pattern \"%s\": %s", name.c_str(), error.what());
            return;
        }
        if (slash == std::string::npos) {
            break;
        }
        partStart = slash + 1;
    }

    if (searchRecursively) {
        enumerateMatchingBelow(this, pattern, callback);
    } else {
        enumerateMatching(this, pattern, 0, callback);
    }
}

Scene* Node::getScene() const
{
    if (_parent == nullptr) {
        return nullptr;
    }
    const Node* sceneNode = _parent;
    while (sceneNode->_parent != nullptr) {
        sceneNode = sceneNode->_parent;
    }
    // The cast gives null when the topmost ancestor is not a Scene, as in a subtree not attached
    // to one.
    return dynamic_cast<Scene*>(const_cast<Node*>(sceneNode));
}

// ---- visit and draw --------------------------------------------------------------------

bool Node::isVisitableByVisitingCamera() const
{
    Camera* camera = Camera::getVisitingCamera();
    // With no visiting camera every node passes. Otherwise one shared bit is enough: against the
    // default mask 1, a flag of 3 passes and a flag of 2 does not.
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit()
{
    visit(_director->getRenderer(), _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

void Node::draw()
{
    draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Nothing of a hidden subtree is updated, visited or drawn.
    if (!_visible) {
        return;
    }
    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // Paired with the pop at the end, so a return added in between would leave the stack
    // unbalanced.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Decides only this node's own draw. Children are visited regardless and test their own masks.
    bool visibleByCamera = isVisitableByVisitingCamera();

    if (!_children.empty()) {
        // The split below relies on sorted order. With z values -1, 0 and 2, the first loop stops
        // at index 1, this node draws, and the second loop visits 0 and 2.
        sortAllChildren();
        ssize_t i = 0;
        // Children below zero are drawn underneath this node.
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child != nullptr && child->_localZOrder < 0) {
                child->visit(renderer, _modelViewTransform, flags);
            } else {
                break;
            }
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children) {
            // Overwrites the masks of the whole subtree. Children added later keep their own.
            child->setCameraMask(mask, applyChildren);
        }
    }
}

void Node::setVisible(bool visible)
{
    if (visible != _visible) {
        _visible = visible;
        // A hidden node skips processParentFlags in visit, so it may have missed changes above it;
        // marking it on show makes the next visit catch up.
        if (_visible) {
            markTransformChanged();
        }
    }
}

// ---- running state -------------------------------------------------------------------

void Node::onEnter()
{
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->onEnter();
    }
    _isTransitionFinished = false;
    for (Node* child : _children) {
        child->onEnter();
    }
    this->resume();
    // Set last, so that a child added by the enter callback is not entered by addChildHelper as
    // well as by the loop above.
    _running = true;
}

void Node::onEnterTransitionDidFinish()
{
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    // Set after the callback: a child added there is only entered by addChildHelper and gets its
    // finish notice from the loop below, once.
    _isTransitionFinished = true;
    for (Node* child : _children) {
        child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart()
{
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    for (Node* child : _children) {
        child->onExitTransitionDidStart();
    }
}

void Node::onExit()
{
    if (_onExitCallback) {
        _onExitCallback();
    }
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->onExit();
    }
    this->pause();
    // _isTransitionFinished keeps its old value here; addChildHelper reads it only while running,
    // and onEnter resets it.
    _running = false;
    for (Node* child : _children) {
        child->onExit();
    }
}

// Event listeners are not removed here; the destructor does that.
void Node::cleanup()
{
    stopAllActions();
    unscheduleAllCallbacks();
    for (Node* child : _children) {
        child->cleanup();
    }
}

void Node::resume()
{
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this, false);
}

// Leaves _running and _visible alone, so a node paused by hand is still visited and drawn.
void Node::pause()
{
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this, false);
}

}  // namespace gx
