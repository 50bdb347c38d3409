// Node services: actions and scheduled callbacks forwarded to the director's
// managers (registered paused while the node is not running), the node's
// components, the program state its draw uses, and opacity and colour
// cascading down the tree.

#include "actions/GXActionManager.h"
#include "renderer/GXGLProgramState.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXScheduler.h"
#include "scene/GXComponent.h"
#include "scene/GXComponentContainer.h"
#include "scene/GXNode.h"

namespace gx {

// ---- program state -------------------------------------------------------------------

void Node::setGLProgram(GLProgram* glprogram)
{
    if (_glProgramState != nullptr && _glProgramState->getGLProgram() == glprogram) {
        return;  // keeps the state and the uniforms set on it
    }
    // A null program ends with no state at all, and getGLProgram() then answers null.
    GX_SAFE_RELEASE_NULL(_glProgramState);
    _glProgramState = glprogram != nullptr ? GLProgramState::getOrCreateWithGLProgram(glprogram) : nullptr;
    if (_glProgramState != nullptr) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    // This check also protects the state: the old one is released before the new one is retained,
    // so setting the same state again could otherwise destroy it.
    if (glProgramState == _glProgramState) {
        return;
    }
    GX_SAFE_RELEASE(_glProgramState);
    _glProgramState = glProgramState;
    if (_glProgramState != nullptr) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

// ---- managers -------------------------------------------------------------------------

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher != _eventDispatcher) {
        // Listeners are taken off the old dispatcher while it is still held. They are not carried
        // over to the new one, so the caller has to register them again.
        _eventDispatcher->removeEventListenersForTarget(this, false);
        GX_SAFE_RETAIN(dispatcher);
        GX_SAFE_RELEASE(_eventDispatcher);
        _eventDispatcher = dispatcher;
    }
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager != _actionManager) {
        // Must run before the swap, since stopAllActions() works on whatever _actionManager points
        // to. Actions of the old manager end here and are not moved.
        stopAllActions();
        GX_SAFE_RETAIN(actionManager);
        GX_SAFE_RELEASE(_actionManager);
        _actionManager = actionManager;
    }
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler != _scheduler) {
        // Callbacks are dropped from the old scheduler, which the call reaches through _scheduler,
        // and have to be scheduled again on the new one.
        unscheduleAllCallbacks();
        GX_SAFE_RETAIN(scheduler);
        GX_SAFE_RELEASE(_scheduler);
        _scheduler = scheduler;
    }
}

// ---- actions ---------------------------------------------------------------------------

Action* Node::runAction(Action* action)
{
    GX_ASSERT(action != nullptr, "runAction needs an action");
    // Running state is sampled at this moment only. The same action is handed back so the caller
    // can keep it for stopAction().
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    // Only the action is passed, not this node, unlike the removals by tag and by flags, which are
    // limited to this node.
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag)
{
    _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag)
{
    _actionManager->removeAllActionsByTag(tag, this);
}

void Node::stopActionsByFlags(unsigned int flags)
{
    // A mask of zero selects no flag, so the manager is not asked.
    if (flags > 0) {
        _actionManager->removeActionsByFlags(flags, this);
    }
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager->getActionByTag(tag, this);
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

// ---- scheduling ------------------------------------------------------------------------------

bool Node::isScheduled(SEL_SCHEDULE selector) const
{
    // The scheduler takes a mutable target even for a lookup, hence the cast in this const method.
    return _scheduler->isScheduled(selector, const_cast<Node*>(this));
}

bool Node::isScheduled(const std::string& key) const
{
    return _scheduler->isScheduled(key, const_cast<Node*>(this));
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    _scheduler->unscheduleUpdate(this);
}

void Node::update(float delta)
{
    // Components get their time step from here, so a subclass that replaces update() has to call
    // this one to keep them going.
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->visit(delta);
    }
}

// ---- components ----------------------------------------------------------------------

bool Node::addComponent(Component* component)
{
    if (component == nullptr) {
        return false;
    }
    // The container is made with the first component, so nodes without any carry only a null
    // pointer, which the other component methods check for.
    if (_componentContainer == nullptr) {
        _componentContainer = new ComponentContainer(this);
    }
    // Every time, as the container may have stopped it when it was emptied.
    scheduleUpdate();
    // The update stays scheduled, with priority 0, even when the container refuses the component
    // and false is returned.
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer != nullptr && _componentContainer->remove(component);
}

void Node::removeAllComponents()
{
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name)
{
    return _componentContainer != nullptr ? _componentContainer->get(name) : nullptr;
}

void Node::schedule(SEL_SCHEDULE selector)
{
    // An interval of 0 with endless repeats and no delay; the selector overloads all end in the
    // four-argument one, which holds the null check.
    schedule(selector, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, Scheduler::REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    GX_ASSERT(selector != nullptr, "schedule needs a method");
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    // One call is written as a repeat count of 0, not 1.
    schedule(selector, 0.0f, 0, delay);
}

void Node::schedule(const std::function<void(float)>& callback, const std::string& key)
{
    // The key names the callback, as a std::function cannot be compared with another; unschedule()
    // and isScheduled() need the same key.
    _scheduler->schedule(callback, this, 0.0f, !_running, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key)
{
    _scheduler->schedule(callback, this, interval, !_running, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat, float delay,
                    const std::string& key)
{
    _scheduler->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key)
{
    _scheduler->schedule(callback, this, 0.0f, 0, delay, !_running, key);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    // A null selector is quietly ignored here, whereas schedule() asserts on it.
    if (selector == nullptr) {
        return;
    }
    _scheduler->unschedule(selector, this);
}

void Node::unschedule(const std::string& key)
{
    _scheduler->unschedule(key, this);
}

void Node::unscheduleAllCallbacks()
{
    _scheduler->unscheduleAllForTarget(this);
}

// ---- opacity and colour ----------------------------------------------------------------------

void Node::setOpacity(uint8_t opacity)
{
    // The displayed value set here is provisional: updateCascadeOpacity() works it out again from
    // the parent's opacity and passes it to the children.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Scaled by the parent and cut down to a whole number: 128 under a parent of 128 gives 64.25,
    // stored as 64. A parent value of 255 leaves the node's own opacity exactly as it is. The
    // multiplication is done in double, so it cannot overflow the byte.
    _displayedOpacity = static_cast<uint8_t>(static_cast<double>(_realOpacity) * parentOpacity / 255.0);
    updateColor();
    // Children receive the displayed value, not the real one, so the opacities of all cascading
    // ancestors multiply down the tree. A node that does not cascade ends the walk.
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) {
        return;
    }
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity()
{
    // 255 stands for no influence, used for a root and under a parent that does not cascade. The
    // parent's displayed opacity already includes its own ancestors, so one step up is enough.
    uint8_t parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        // Passing 255 returns each child to its own real opacity; a child that cascades then hands
        // its new value on to its own children.
        child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color)
{
    // The real colour keeps what the caller asked for, and the displayed one is derived from it,
    // so later parent changes lose nothing.
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    // Each channel is scaled like the opacity: a red of 200 under a parent red of 100 gives 78.4,
    // stored as 78.
    _displayedColor.r = static_cast<uint8_t>(static_cast<double>(_realColor.r) * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(static_cast<double>(_realColor.g) * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(static_cast<double>(_realColor.b) * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (_cascadeColorEnabled == cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor()
{
    // White multiplies every channel by 255/255, so a node without a cascading parent shows its
    // own colour.
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    for (Node* child : _children) {
        // White removes this node's tint, which leaves each child with its real colour.
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

}  // namespace gx
