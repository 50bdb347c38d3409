#pragma once
// Actions that take time, and the compositions that combine actions.
//
// ActionInterval turns the time since its start into a fraction t from 0 to 1
// and hands it to update(); the first step after every start gives 0 whatever
// the frame's delta, so an action run during a frame first shows its starting
// state in the next frame and reaches t = 1 only once its duration has passed.
// A duration of exactly 0 is kept as FLT_EPSILON: such an action takes two
// steps, update(0) and then update(1).
//
// Compositions hold one reference to each child from initialisation to
// destruction and drive their children through update() only (never step()),
// so a child's own elapsed time stays 0 while it runs inside a composition.
//
// Map: ActionInterval; Sequence; Spawn; Repeat; RepeatForever; DelayTime;
// ReverseTime; TargetedAction; ExtraAction.

#include <cstdarg>

#include "actions/GXAction.h"
#include "runtime/GXVector.h"

namespace gx {

class ActionInterval : public FiniteTimeAction {
public:
    float getElapsed() const { return _elapsed; }

    // A duration of exactly 0 is stored as FLT_EPSILON; other values as given.
    bool initWithDuration(float duration);

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    // The strength of effects that have one (waves, jumps), shaped over time
    // by the amplitude wrappers; actions without one ignore it.
    virtual void setAmplitudeRate(float amp) {}
    virtual float getAmplitudeRate() { return 0.0f; }

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = true;
};

// Runs the first action, then the second.
class Sequence : public ActionInterval {
public:
    // Null-ended list: create(a, b, c, nullptr) gives Sequence(Sequence(a, b), c).
    // A lone action is paired with an ExtraAction. Null for a null first action.
    static Sequence* create(FiniteTimeAction* action1, ...);
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    // The same fold over a vector; null for an empty one.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    // Null when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    // Null when a child cannot be cloned or reversed.
    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence() = default;
    ~Sequence() override;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;
};

// Runs both actions at once; the shorter is padded with a delay.
class Spawn : public ActionInterval {
public:
    // Null-ended list, folded from the left like Sequence::create.
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);
    // Null when either action is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;
    ~Spawn() override;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Runs an action the given number of times, an instant action included.
class Repeat : public ActionInterval {
public:
    // Null when the action is null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    bool initWithAction(FiniteTimeAction* action, unsigned int times);
    FiniteTimeAction* getInnerAction() const { return _innerAction; }

    Repeat* clone() const override;
    Repeat* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Repeat() = default;
    ~Repeat() override;

    unsigned int _times = 0;
    unsigned int _total = 0;
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Runs an interval action again and again until it is removed. Overshoot past
// the end of a run is carried into the next one, so the period stays exact.
// It is stepped, not updated: run it directly on a node, not inside another
// composition or an ease.
class RepeatForever : public ActionInterval {
public:
    // Null when the action is null.
    static RepeatForever* create(ActionInterval* action);

    bool initWithAction(ActionInterval* action);
    ActionInterval* getInnerAction() const { return _innerAction; }

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    RepeatForever() = default;
    ~RepeatForever() override;

    ActionInterval* _innerAction = nullptr;
};

// Waits for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;

protected:
    DelayTime() = default;
};

// Plays a copy of an action backwards (t becomes 1 - t).
class ReverseTime : public ActionInterval {
public:
    // Null when the action is null or cannot be cloned.
    static ReverseTime* create(FiniteTimeAction* action);

    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    // A copy of the held action; an instant one comes inside a one-action
    // Sequence, so the reverse is still an interval action.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ReverseTime() = default;
    ~ReverseTime() override;

    FiniteTimeAction* _other = nullptr;
};

// Runs an action on a fixed node instead of the node it is run on.
class TargetedAction : public ActionInterval {
public:
    // Null when the action is null.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    bool initWithTarget(Node* target, FiniteTimeAction* action);
    void setForcedTarget(Node* forcedTarget);
    Node* getForcedTarget() const { return _forcedTarget; }

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    // Stops the held action only; this action keeps its target.
    void stop() override;
    void update(float t) override;

protected:
    TargetedAction() = default;
    ~TargetedAction() override;

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
};

// Does nothing and takes no time: the partner of a lone action in a Sequence
// or a Spawn.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override {}
    void update(float time) override {}

protected:
    ExtraAction() = default;
};

}  // namespace gx
