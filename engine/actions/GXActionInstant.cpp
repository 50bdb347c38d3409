/*
 * Applies one-shot effects to a node: visibility, flips, position, removal and callbacks. The
 * create functions build an action, store its arguments and return it autoreleased; once started
 * on a node, step calls the virtual update(1), which does the work. No update here reads its time
 * argument, so the result depends on the stored fields and on _target at that moment. Callback
 * kinds share CallFunc::update, which calls the virtual execute, and share _selectorTarget, whose
 * reference CallFunc alone takes and gives up.
 */
#include "actions/GXActionInstant.h"

#include "scene/GXNode.h"
#include "scene/GXSprite.h"

namespace gx {

namespace {

// Hands the reference that came with new to the autorelease pool, so whoever wants to keep the
// action must retain it, as the compositions do with their children.
template <typename T>
T* autoreleased(T* action)
{
    action->autorelease();
    return action;
}

}  // namespace

void ActionInstant::step(float dt)
{
    update(1.0f);
}

// ---- visibility --------------------------------------------------------------------------

Show* Show::create()
{
    return autoreleased(new Show());
}

Show* Show::clone() const
{
    return create();
}

// The reverse is a fixed Hide, not a return to the earlier state: a node that was already visible
// before Show ends up hidden.
ActionInstant* Show::reverse() const
{
    return Hide::create();
}

void Show::update(float time)
{
    if (_target != nullptr) {
        _target->setVisible(true);
    }
}

Hide* Hide::create()
{
    return autoreleased(new Hide());
}

Hide* Hide::clone() const
{
    return create();
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

void Hide::update(float time)
{
    if (_target != nullptr) {
        _target->setVisible(false);
    }
}

ToggleVisibility* ToggleVisibility::create()
{
    return autoreleased(new ToggleVisibility());
}

ToggleVisibility* ToggleVisibility::clone() const
{
    return create();
}

// A toggle undoes itself, so the reverse is simply another toggle.
ToggleVisibility* ToggleVisibility::reverse() const
{
    return create();
}

void ToggleVisibility::update(float time)
{
    if (_target != nullptr) {
        // Reads the flag when it runs, so a second update cancels the first. This is why a
        // composition must update it only once per run.
        _target->setVisible(!_target->isVisible());
    }
}

// ---- RemoveSelf and Place ----------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp)
{
    auto* action = new RemoveSelf();
    action->init(isNeedCleanUp);
    return autoreleased(action);
}

bool RemoveSelf::init(bool isNeedCleanUp)
{
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

RemoveSelf* RemoveSelf::clone() const
{
    return create(_isNeedCleanUp);
}

// Removal has no inverse here: the reverse removes the node as well. In a reversed Sequence the
// removal therefore comes at its mirrored place, so one that was last happens first.
RemoveSelf* RemoveSelf::reverse() const
{
    return create(_isNeedCleanUp);
}

void RemoveSelf::update(float time)
{
    if (_target != nullptr) {
        // Removal gives up the parent's hold on the node, so nothing after this call uses _target.
        _target->removeFromParentAndCleanup(_isNeedCleanUp);
    }
}

// ---- flips ------------------------------------------------------------------------------

FlipX* FlipX::create(bool x)
{
    auto* action = new FlipX();
    action->initWithFlipX(x);
    return autoreleased(action);
}

bool FlipX::initWithFlipX(bool x)
{
    _flipX = x;
    return true;
}

FlipX* FlipX::clone() const
{
    return create(_flipX);
}

// Based on the stored flag, not on the sprite's earlier state: FlipX(true) reverses to
// FlipX(false) even if the sprite was flipped beforehand.
FlipX* FlipX::reverse() const
{
    return create(!_flipX);
}

void FlipX::update(float time)
{
    // The cast gives null both for a missing target and for a node that is not a sprite, so one
    // test covers both.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
        sprite->setFlippedX(_flipX);
    }
}

FlipY* FlipY::create(bool y)
{
    auto* action = new FlipY();
    action->initWithFlipY(y);
    return autoreleased(action);
}

bool FlipY::initWithFlipY(bool y)
{
    _flipY = y;
    return true;
}

FlipY* FlipY::clone() const
{
    return create(_flipY);
}

FlipY* FlipY::reverse() const
{
    return create(!_flipY);
}

void FlipY::update(float time)
{
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
        sprite->setFlippedY(_flipY);
    }
}

Place* Place::create(const Vec2& pos)
{
    auto* action = new Place();
    action->initWithPosition(pos);
    return autoreleased(action);
}

bool Place::initWithPosition(const Vec2& pos)
{
    _position = pos;
    return true;
}

Place* Place::clone() const
{
    return create(_position);
}

// The position before the move is not recorded, so the reverse places the node at the same point
// again.
Place* Place::reverse() const
{
    return clone();
}

void Place::update(float time)
{
    if (_target != nullptr) {
        _target->setPosition(_position);
    }
}

// ---- CallFunc ------------------------------------------------------------------------------

CallFunc* CallFunc::create(const std::function<void()>& func)
{
    auto* action = new CallFunc();
    action->initWithFunction(func);
    return autoreleased(action);
}

CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector)
{
    auto* action = new CallFunc();
    action->initWithTarget(target);
    // Set directly because the base initWithTarget takes no selector. With a null target the
    // action is still made, but execute then calls nothing.
    action->_callFunc = selector;
    return autoreleased(action);
}

CallFunc::~CallFunc()
{
    GX_SAFE_RELEASE(_selectorTarget);
}

bool CallFunc::initWithFunction(const std::function<void()>& func)
{
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* target)
{
    // Retain before release: if the new target is the one already held, releasing first could
    // destroy it.
    GX_SAFE_RETAIN(target);
    GX_SAFE_RELEASE(_selectorTarget);
    _selectorTarget = target;
    return true;
}

CallFunc* CallFunc::clone() const
{
    // The held target decides which form is copied. The clone takes its own reference to the same
    // target; otherwise it gets a copy of the function, which may be empty.
    if (_selectorTarget != nullptr) {
        return create(_selectorTarget, _callFunc);
    }
    return create(_function);
}

CallFunc* CallFunc::reverse() const
{
    // A callback has no inverse, so the same call is made again. clone is virtual, so the derived
    // callback kinds inherit this and still get an action of their own type.
    return clone();
}

void CallFunc::update(float time)
{
    // Derived kinds change only execute; timing and the single call per update stay here.
    execute();
}

void CallFunc::execute()
{
    // A set selector blocks the function even when its target is null; in that case nothing is
    // called.
    if (_callFunc != nullptr) {
        if (_selectorTarget != nullptr) {
            (_selectorTarget->*_callFunc)();
        }
    } else if (_function) {
        _function();
    }
}

// ---- CallFuncN ---------------------------------------------------------------------------

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func)
{
    auto* action = new CallFuncN();
    action->initWithFunction(func);
    return autoreleased(action);
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector)
{
    auto* action = new CallFuncN();
    action->initWithTarget(target, selector);
    return autoreleased(action);
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func)
{
    // Kept apart from the inherited _function, which this class's execute does not read.
    _functionN = func;
    return true;
}

bool CallFuncN::initWithTarget(Ref* target, SEL_CallFuncN selector)
{
    // The qualified call is needed because this overload hides the base one. The base does the
    // reference counting.
    CallFunc::initWithTarget(target);
    _callFuncN = selector;
    return true;
}

CallFuncN* CallFuncN::clone() const
{
    if (_selectorTarget != nullptr) {
        return create(_selectorTarget, _callFuncN);
    }
    return create(_functionN);
}

void CallFuncN::execute()
{
    if (_callFuncN != nullptr) {
        if (_selectorTarget != nullptr) {
            (_selectorTarget->*_callFuncN)(_target);
        }
    } else if (_functionN) {
        _functionN(_target);
    }
}

// ---- __GXCallFuncND and __GXCallFuncO ------------------------------------------------------

__GXCallFuncND* __GXCallFuncND::create(Ref* target, SEL_CallFuncND selector, void* d)
{
    auto* action = new __GXCallFuncND();
    action->initWithTarget(target, selector, d);
    return autoreleased(action);
}

bool __GXCallFuncND::initWithTarget(Ref* target, SEL_CallFuncND selector, void* d)
{
    CallFunc::initWithTarget(target);
    // Only the pointer is stored, and clones share it, so the data must outlive every action that
    // can still pass it on.
    _data = d;
    _callFuncND = selector;
    return true;
}

__GXCallFuncND* __GXCallFuncND::clone() const
{
    if (_selectorTarget != nullptr) {
        return create(_selectorTarget, _callFuncND, _data);
    }
    // Without a target execute does nothing, so a blank action behaves the same and the selector
    // and data are not copied.
    return autoreleased(new __GXCallFuncND());
}

void __GXCallFuncND::execute()
{
    if (_callFuncND != nullptr && _selectorTarget != nullptr) {
        (_selectorTarget->*_callFuncND)(_target, _data);
    }
}

__GXCallFuncO* __GXCallFuncO::create(Ref* target, SEL_CallFuncO selector, Ref* object)
{
    auto* action = new __GXCallFuncO();
    action->initWithTarget(target, selector, object);
    return autoreleased(action);
}

__GXCallFuncO::~__GXCallFuncO()
{
    // Releases only the argument object; the base destructor, which runs next, releases the
    // selector target.
    GX_SAFE_RELEASE(_object);
}

bool __GXCallFuncO::initWithTarget(Ref* target, SEL_CallFuncO selector, Ref* object)
{
    CallFunc::initWithTarget(target);
    setObject(object);
    _callFuncO = selector;
    return true;
}

void __GXCallFuncO::setObject(Ref* obj)
{
    // Setting the same object again must change nothing: releasing it first could destroy it
    // before the retain.
    if (obj != _object) {
        GX_SAFE_RELEASE(_object);
        _object = obj;
        GX_SAFE_RETAIN(_object);
    }
}

__GXCallFuncO* __GXCallFuncO::clone() const
{
    if (_selectorTarget != nullptr) {
        // The argument object is shared, not copied; the new action adds its own reference through
        // setObject.
        return create(_selectorTarget, _callFuncO, _object);
    }
    return autoreleased(new __GXCallFuncO());
}

void __GXCallFuncO::execute()
{
    // The selector receives the stored object alone, not the node the action runs on. The object
    // may be null.
    if (_callFuncO != nullptr && _selectorTarget != nullptr) {
        (_selectorTarget->*_callFuncO)(_object);
    }
}

}  // namespace gx
