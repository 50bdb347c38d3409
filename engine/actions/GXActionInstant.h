#pragma once
// Actions that do all their work in one step: show, hide, toggle, remove the
// node from its parent, place it, or call back into game code.
//
// An instant action is always done and its step calls update(1) once, so the
// manager runs it once and drops it. It keeps no "already run" state: a second
// step or update runs the effect again (a Sequence relies on isDone to update
// an instant child only once per run).
//
// Map: ActionInstant; Show; Hide; ToggleVisibility; RemoveSelf; FlipX; FlipY; Place;
// CallFunc and its selector kinds CallFuncN, __GXCallFuncND, __GXCallFuncO.

#include <functional>

#include "actions/GXAction.h"
#include "renderer/GXVec2.h"

namespace gx {

// Member functions of a Ref that callback actions call.
typedef void (Ref::*SEL_CallFunc)();
typedef void (Ref::*SEL_CallFuncN)(Node*);
typedef void (Ref::*SEL_CallFuncND)(Node*, void*);
typedef void (Ref::*SEL_CallFuncO)(Ref*);
#define GX_CALLFUNC_SELECTOR(_SELECTOR) static_cast<gx::SEL_CallFunc>(&_SELECTOR)
#define GX_CALLFUNCN_SELECTOR(_SELECTOR) static_cast<gx::SEL_CallFuncN>(&_SELECTOR)
#define GX_CALLFUNCND_SELECTOR(_SELECTOR) static_cast<gx::SEL_CallFuncND>(&_SELECTOR)
#define GX_CALLFUNCO_SELECTOR(_SELECTOR) static_cast<gx::SEL_CallFuncO>(&_SELECTOR)

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override { return true; }
    // Ignores dt: acts once with update(1).
    void step(float dt) override;
    void update(float time) override {}

protected:
    ActionInstant() = default;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show() = default;

    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float time) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide() = default;

    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float time) override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    ToggleVisibility() = default;

    ToggleVisibility* clone() const override;
    ToggleVisibility* reverse() const override;
    void update(float time) override;
};

// Removes the target from its parent; with cleanup, its actions and scheduled
// callbacks stop too.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    RemoveSelf() = default;
    bool init(bool isNeedCleanUp);

    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float time) override;

protected:
    bool _isNeedCleanUp = true;
};

// Sets a sprite's horizontal flip; a target that is not a sprite is left alone.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);
    FlipX() = default;
    bool initWithFlipX(bool x);

    FlipX* clone() const override;
    // The opposite flag.
    FlipX* reverse() const override;
    void update(float time) override;

protected:
    bool _flipX = false;
};

// The same for the vertical flip.
class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);
    FlipY() = default;
    bool initWithFlipY(bool y);

    FlipY* clone() const override;
    FlipY* reverse() const override;
    void update(float time) override;

protected:
    bool _flipY = false;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& pos);
    Place() = default;
    bool initWithPosition(const Vec2& pos);

    Place* clone() const override;
    Place* reverse() const override;
    void update(float time) override;

protected:
    Vec2 _position;
};

// Calls a function, or a member function of a retained object (the selector
// wins when both are set).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);
    // The selector target is retained for as long as the action lives.
    static CallFunc* create(Ref* target, SEL_CallFunc selector);
    CallFunc() = default;

    bool initWithFunction(const std::function<void()>& func);
    // Retains the new selector target and releases the old one.
    bool initWithTarget(Ref* target);

    CallFunc* clone() const override;
    CallFunc* reverse() const override;
    void update(float time) override;
    // Makes the call.
    virtual void execute();

protected:
    ~CallFunc() override;

    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _callFunc = nullptr;
    std::function<void()> _function;
};

// Calls a function or a selector with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);
    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);
    CallFuncN() = default;

    bool initWithFunction(const std::function<void(Node*)>& func);
    bool initWithTarget(Ref* target, SEL_CallFuncN selector);

    CallFuncN* clone() const override;
    void execute() override;

protected:
    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

// Calls a selector with the node and an untyped pointer that it does not own.
class __GXCallFuncND : public CallFunc {
public:
    static __GXCallFuncND* create(Ref* target, SEL_CallFuncND selector, void* d);
    __GXCallFuncND() = default;

    bool initWithTarget(Ref* target, SEL_CallFuncND selector, void* d);

    __GXCallFuncND* clone() const override;
    void execute() override;

protected:
    SEL_CallFuncND _callFuncND = nullptr;
    void* _data = nullptr;
};

// Calls a selector with a retained object.
class __GXCallFuncO : public CallFunc {
public:
    static __GXCallFuncO* create(Ref* target, SEL_CallFuncO selector, Ref* object);
    __GXCallFuncO() = default;

    bool initWithTarget(Ref* target, SEL_CallFuncO selector, Ref* object);
    Ref* getObject() const { return _object; }
    void setObject(Ref* obj);

    __GXCallFuncO* clone() const override;
    void execute() override;

protected:
    ~__GXCallFuncO() override;

    SEL_CallFuncO _callFuncO = nullptr;
    Ref* _object = nullptr;
};

}  // namespace gx
