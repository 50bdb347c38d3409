/*
 * Turns elapsed time into a fraction and passes it down a tree of actions. An action is started on
 * a node, stepped until isDone and then stopped; step computes the fraction, and each
 * composition's update maps it to its children's own fractions. RepeatForever is the exception: it
 * steps its child, which keeps its own clock. Longer lists are built from nested pairs, so
 * Sequence and Spawn handle exactly two children each. Children are retained at initialisation and
 * must be started before they are updated.
 */
#include "actions/GXActionInterval.h"
#include "actions/GXActionInterval_repeat.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "actions/GXActionFactory.h"
#include "actions/GXActionInstant.h"
#include "scene/GXNode.h"

namespace gx {

namespace {

// Folds a list from the left into two-action compositions: a, b, c gives
// T(T(a, b), c); a lone action is paired with an ExtraAction.
template <typename T>
T* foldActions(const std::vector<FiniteTimeAction*>& actions)
{
    // Only the first entry is tested here. A null further on makes createWithTwoActions return
    // null, which ends the loop and makes the whole result null.
    if (actions.empty() || actions.front() == nullptr) {
        return nullptr;
    }
    if (actions.size() == 1) {
        // The filler keeps the rule that both children exist, so the methods of the pair need no
        // null tests.
        return T::createWithTwoActions(actions.front(), ExtraAction::create());
    }
    FiniteTimeAction* folded = actions.front();
    for (size_t i = 1; i < actions.size() && folded != nullptr; ++i) {
        folded = T::createWithTwoActions(folded, actions[i]);
    }
    // The cast holds because with two or more entries the loop has run, so folded is either null
    // or a T made by createWithTwoActions.
    return static_cast<T*>(folded);
}

// Reads arguments up to the first null. The caller must end the list with nullptr, or va_arg reads
// past the real arguments, which is undefined behaviour.
std::vector<FiniteTimeAction*> collect(FiniteTimeAction* first, va_list args)
{
    std::vector<FiniteTimeAction*> actions;
    for (FiniteTimeAction* action = first; action != nullptr; action = va_arg(args, FiniteTimeAction*)) {
        actions.push_back(action);
    }
    return actions;
}

std::vector<FiniteTimeAction*> collect(const Vector<FiniteTimeAction*>& vector)
{
    // Keeps nulls in the middle, whereas the variadic form ends its list at the first one.
    return std::vector<FiniteTimeAction*>(vector.begin(), vector.end());
}

}  // namespace

// ---- ActionInterval ------------------------------------------------------------------

bool ActionInterval::initWithDuration(float duration)
{
    // A zero duration would divide by zero in step.
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    // Looks at this action's own clock, which only step advances. Driven by update alone, an
    // interval with a positive duration never counts as done here.
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    // Clears the last run's time, so the same object can be run again, as Repeat and RepeatForever
    // do.
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt)
{
    // The step after a start shows the starting state, whatever dt is.
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    // The divisor has a floor, so tiny or negative durations cannot blow up the division. The
    // clamp then makes the last update exactly 1: with duration 2 and elapsed 2.1 the ratio is
    // 1.05 and t is 1.
    float ratio = _elapsed / (_duration < FLT_EPSILON ? FLT_EPSILON : _duration);
    // NaN goes to 1, so a broken duration still finishes.
    float t = ratio > 0.0f && ratio < 1.0f ? ratio : (ratio <= 0.0f ? 0.0f : 1.0f);
    update(t);
}

// ---- Sequence -------------------------------------------------------------------------

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldActions<Sequence>(collect(action1, args));
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    return foldActions<Sequence>(collect(actions));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    return madeAction(new Sequence(), [&](Sequence* s) { return s->initWithTwoActions(actionOne, actionTwo); });
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    // Fails before touching any field, so the children already held stay in place.
    if (actionOne == nullptr || actionTwo == nullptr) {
        return false;
    }
    initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    // Both new children are retained before the old ones are released, since a repeated
    // initialisation may pass the same objects.
    actionOne->retain();
    actionTwo->retain();
    GX_SAFE_RELEASE(_actions[0]);
    GX_SAFE_RELEASE(_actions[1]);
    _actions[0] = actionOne;
    _actions[1] = actionTwo;
    return true;
}

Sequence::~Sequence()
{
    GX_SAFE_RELEASE(_actions[0]);
    GX_SAFE_RELEASE(_actions[1]);
}

Sequence* Sequence::clone() const
{
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    // Both the order and each child are reversed: A then B becomes reversed B then reversed A.
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The share of the total time that belongs to the first action: 1 s followed by 3 s gives
    // 0.25. An instant first action gives 0, so t = 0 already selects the second.
    _split = _actions[0]->getDuration() / _duration;
    // -1 means that no child has been started in this run; otherwise this is the index of the
    // child updated last.
    _last = -1;
}

void Sequence::stop()
{
    // Only the current child needs stopping, because update stops a child whenever it moves on to
    // the other.
    if (_last != -1) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

// Picks the child for t and rescales t to that child's time. With a split of 0.25, t = 0.1 gives
// the first child 0.4, and t = 0.5 gives the second (0.5 - 0.25) / 0.75, about 0.33.
void Sequence::update(float t)
{
    int found;
    float childTime;
    if (t < _split) {
        found = 0;
        // With a zero split only a negative t gets here, and the test avoids dividing by zero.
        childTime = _split != 0.0f ? t / _split : 1.0f;
    } else {
        found = 1;
        // A split of 1 means the second action takes no share of the time, so it goes straight to
        // its end.
        childTime = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    if (found == 1) {
        // The first action is always completed before the second begins, even
        // when it never ran or one step jumps over it.
        if (_last == -1) {
            // A full run in one go. An instant first action has its effect here, on the first
            // update of the Sequence.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            // The last update may have left it short of the end, say at 0.95, so it is brought to
            // exactly 1 before it stops.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Time went back across the split (a reversed or back-turning ease).
        _actions[1]->update(0.0f);
        // The second action is back at its starting state by now; the first is started again below
        // and continues from childTime.
        _actions[1]->stop();
    }

    // An instant child is updated once per run.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
    }
    _actions[found]->update(childTime);
    _last = found;
}

// ---- Spawn -------------------------------------------------------------------------------

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldActions<Spawn>(collect(action1, args));
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions)
{
    return foldActions<Spawn>(collect(actions));
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    return madeAction(new Spawn(), [&](Spawn* s) { return s->initWithTwoActions(action1, action2); });
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    if (action1 == nullptr || action2 == nullptr) {
        return false;
    }
    float d1 = action1->getDuration();
    float d2 = action2->getDuration();
    initWithDuration(d1 >= d2 ? d1 : d2);
    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // The shorter one waits out the rest of the time.
    if (d1 > d2) {
        // Padding makes both children equally long, so they can share one t. For 3 s and 1 s the
        // second becomes a Sequence of itself and a 2 s delay, and finishes when t reaches one
        // third.
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    }
    // What is held may be the padded Sequence, not the action passed in; that Sequence in turn
    // retains the original.
    one->retain();
    two->retain();
    GX_SAFE_RELEASE(_one);
    GX_SAFE_RELEASE(_two);
    _one = one;
    _two = two;
    return true;
}

Spawn::~Spawn()
{
    GX_SAFE_RELEASE(_one);
    GX_SAFE_RELEASE(_two);
}

Spawn* Spawn::clone() const
{
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    // A padded child reverses to the delay first and the action after it. With 3 s and 1 s, the
    // short one runs during the last second, mirroring the forward order.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both start now, because update only passes time on and never starts a child.
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    _one->update(t);
    _two->update(t);
}

// ---- Repeat --------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return madeAction(new Repeat(), [&](Repeat* r) { return r->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (action == nullptr) {
        return false;
    }
    // An instant action gives 0 here, which is stored as FLT_EPSILON, so the divisions by
    // _duration below stay defined.
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    action->retain();
    GX_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _total = 0;
    return true;
}

Repeat::~Repeat()
{
    GX_SAFE_RELEASE(_innerAction);
}

Repeat* Repeat::clone() const
{
    FiniteTimeAction* inner = _innerAction->clone();
    return inner != nullptr ? create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const
{
    FiniteTimeAction* inner = _innerAction->reverse();
    return inner != nullptr ? create(inner, _times) : nullptr;
}

bool Repeat::isDone() const
{
    // Counts finished runs instead of time, so it also works inside a composition, where the
    // elapsed time stays 0. With zero times it is true from the start.
    return _total == _times;
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    // The fraction at which the current run ends. Four runs of 2 s give 2 / 8 = 0.25; an instant
    // action gives 0.
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

// Walks through the runs that t has passed, then updates the current one. With four runs and a
// jump from 0.2 to 0.6, the ends at 0.25 and 0.5 are passed, two runs are completed, and the third
// gets (0.6 - 0.5) / 0.25 = 0.4.
void Repeat::update(float t)
{
    const float share = _innerAction->getDuration() / _duration;
    if (t < _nextDt) {
        // Still inside the current run: with four runs, t = 0.6 gives 2.4, and the remainder 0.4
        // is the progress within the third.
        _innerAction->update(std::fmod(t * static_cast<float>(_times), 1.0f));
        return;
    }
    // Finish every run that this step passes, starting the next one at once.
    bool lastRunFinished = false;
    // The test is strict, so a run ending exactly at t is not counted yet; it gets its final
    // update below and is counted on a later step. For an instant action every end is 0, so the
    // first t above 0 performs all the runs at once.
    while (t > _nextDt && _total < _times) {
        _innerAction->update(1.0f);
        ++_total;
        _innerAction->stop();
        if (_total == _times) {
            // Rounding may put the last run's end just below 1: it is over, do
            // not start it again.
            lastRunFinished = true;
            break;
        }
        _innerAction->startWithTarget(_target);
        // Computed from the run count, not by adding share each time, so rounding errors do not
        // pile up.
        _nextDt = share * static_cast<float>(_total + 1);
    }
    // The strict test above misses a last run that ends exactly at 1, so it is counted here and
    // completed below.
    if (t >= 1.0f && _total < _times) {
        ++_total;
    }
    // An instant action acts in update(1) alone, which the loop above gave it.
    if (_actionInstant || lastRunFinished) {
        return;
    }
    if (_total == _times) {
        _innerAction->update(1.0f);
        _innerAction->stop();
    } else {
        // How far into the run that has just begun, in the run's own time.
        _innerAction->update((t - (_nextDt - share)) / share);
    }
}

// ---- RepeatForever -------------------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return madeAction(new RepeatForever(), [&](RepeatForever* r) { return r->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (action == nullptr) {
        return false;
    }
    action->retain();
    GX_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    return true;
}

RepeatForever::~RepeatForever()
{
    GX_SAFE_RELEASE(_innerAction);
}

RepeatForever* RepeatForever::clone() const
{
    // If the inner action cannot be cloned, create receives null and returns null.
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    return create(_innerAction->reverse());
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    // Replaces the usual clock: update is not called on this object, and the inner action measures
    // its own time.
    stepRepeating(*_innerAction, _target, dt);
}

// Steps the inner action and, when a run ends, restarts it on target with the leftover time. The
// inner action must already have been started.
void stepRepeating(ActionInterval& inner, Node* target, float dt)
{
    inner.step(dt);
    if (!inner.isDone()) {
        return;
    }
    // Carry the overshoot into the next run; whole runs beyond it are dropped.
    const float duration = inner.getDuration();
    // With duration 1 and elapsed 3.25 the overshoot is 2.25, and the remainder 0.25 goes into the
    // new run.
    float diff = inner.getElapsed() - duration;
    if (diff > duration) {
        diff = std::fmod(diff, duration);
    }
    inner.startWithTarget(target);
    // Uses up the first tick, which ignores its dt. Without this call the next one would be taken
    // as the first tick and the overshoot would be lost.
    inner.step(0.0f);
    inner.step(diff);
}

// ---- DelayTime ---------------------------------------------------------------------------

DelayTime* DelayTime::create(float duration)
{
    return madeAction(new DelayTime(), [&](DelayTime* d) { return d->initWithDuration(duration); });
}

DelayTime* DelayTime::clone() const
{
    // A zero duration was already stored as FLT_EPSILON, so the copy waits equally long.
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(_duration);
}

// ---- ReverseTime -------------------------------------------------------------------------

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    // Works on a clone, so the caller's action keeps its own state and can be run elsewhere. A
    // null clone makes the initialisation fail.
    FiniteTimeAction* copy = action != nullptr ? action->clone() : nullptr;
    return madeAction(new ReverseTime(), [&](ReverseTime* r) { return r->initWithAction(copy); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (action == nullptr) {
        return false;
    }
    initWithDuration(action->getDuration());
    action->retain();
    GX_SAFE_RELEASE(_other);
    _other = action;
    return true;
}

ReverseTime::~ReverseTime()
{
    GX_SAFE_RELEASE(_other);
}

ReverseTime* ReverseTime::clone() const
{
    // No clone is made here because create already copies the action it is given.
    return create(_other);
}

ActionInterval* ReverseTime::reverse() const
{
    // Reversing twice means playing forwards, so a plain copy of the held action is enough.
    FiniteTimeAction* copy = _other->clone();
    if (auto* interval = dynamic_cast<ActionInterval*>(copy)) {
        return interval;
    }
    return Sequence::create(copy, nullptr);
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop()
{
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t)
{
    // At t = 0 the held action receives 1, so it begins in its end state. A held Sequence thus
    // completes its first child at once, and later crosses its split backwards.
    _other->update(1.0f - t);
}

// ---- TargetedAction ----------------------------------------------------------------------

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return madeAction(new TargetedAction(), [&](TargetedAction* a) { return a->initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (action == nullptr) {
        return false;
    }
    initWithDuration(action->getDuration());
    // Retains the node, so it stays alive as long as this action holds it.
    setForcedTarget(target);
    action->retain();
    GX_SAFE_RELEASE(_action);
    _action = action;
    return true;
}

TargetedAction::~TargetedAction()
{
    GX_SAFE_RELEASE(_forcedTarget);
    GX_SAFE_RELEASE(_action);
}

void TargetedAction::setForcedTarget(Node* forcedTarget)
{
    // Null is accepted and clears the node. A change during a run does not move the held action,
    // which keeps the node it was started with until the next start.
    if (forcedTarget != _forcedTarget) {
        GX_SAFE_RETAIN(forcedTarget);
        GX_SAFE_RELEASE(_forcedTarget);
        _forcedTarget = forcedTarget;
    }
}

TargetedAction* TargetedAction::clone() const
{
    // The copy works on the same node but has its own copy of the action, so the two can progress
    // independently.
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    return create(_forcedTarget, _action->reverse());
}

bool TargetedAction::isDone() const
{
    return _action->isDone();
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // This action records the node it is run on, while the held one is started on the fixed node
    // instead.
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop()
{
    _action->stop();
}

void TargetedAction::update(float t)
{
    _action->update(t);
}

// ---- ExtraAction -------------------------------------------------------------------------

ExtraAction* ExtraAction::create()
{
    // Autoreleased directly, as there is no initialisation that could fail.
    auto* action = new ExtraAction();
    action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

}  // namespace gx
