/*
 * Bends the time an interval action sees: an ease wraps an inner action and feeds it curve(time)
 * in place of time. initWithAction takes a reference to the inner action and copies its duration;
 * after that startWithTarget, update and stop are passed on to it. Three macros write out create,
 * clone, reverse and update for the classes that differ only in curve, extra parameter and
 * reverse. Clones and reverses wrap what the inner action's own clone or reverse returns, and are
 * null when there is no inner action.
 */
#include "actions/GXActionEase.h"

#include <new>

#include "actions/GXTweenFunction.h"
#include "runtime/GXCreateWith.h"

namespace gx {

namespace {

// The exponential-in curves stop short of 1 (0.999 and 1 - 2^-11); a wrapped
// fade or move must still land on its end value.
float expoInLanding(float t)
{
    // Only an exact 1 is replaced; earlier times follow the curve. Without this, a move over 1000
    // points would end 1 point short at 0.999.
    return t == 1.0f ? 1.0f : tweenfunc::expoEaseIn(t);
}

float expoInOutLanding(float t)
{
    // Here the gap is 2^-11, about 0.0005, or roughly half a point in a move over 1000.
    return t == 1.0f ? 1.0f : tweenfunc::expoEaseInOut(t);
}

}  // namespace

// ---- ActionEase ----------------------------------------------------------------------------

bool ActionEase::initWithAction(ActionInterval* action)
{
    // A null action is refused before anything changes, so an inner action and duration set
    // earlier stay in place.
    if (action == nullptr) {
        return false;
    }
    // The duration is copied at this moment; a later setDuration on either action does not reach
    // the other.
    ActionInterval::initWithDuration(action->getDuration());
    // The new action is retained before the old one is released, as they may be the same object: a
    // count of 1 goes to 2 and back to 1, while the other order would destroy it at 0 and leave
    // _inner dangling.
    action->retain();
    GX_SAFE_RELEASE(_inner);
    _inner = action;
    return true;
}

ActionEase::~ActionEase()
{
    GX_SAFE_RELEASE(_inner);
}

void ActionEase::startWithTarget(Node* target)
{
    // The base goes first because it sets _target, which is then handed to the inner action.
    ActionInterval::startWithTarget(target);
    if (_inner != nullptr) {
        _inner->startWithTarget(_target);
    }
}

void ActionEase::stop()
{
    // The inner action was given the target at the start, so it has to be stopped as well; it goes
    // first, the reverse of the starting order.
    if (_inner != nullptr) {
        _inner->stop();
    }
    ActionInterval::stop();
}

void ActionEase::update(float time)
{
    // Time goes through unbent here; the classes made by the macros and EaseBezierAction override
    // this to apply their curves.
    if (_inner != nullptr) {
        _inner->update(time);
    }
}

// ---- rate eases ------------------------------------------------------------------------------

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate)
{
    return createWith<EaseRateAction>([&](EaseRateAction* e) { return e->initWithAction(action, rate); });
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    if (!ActionEase::initWithAction(action)) {
        return false;
    }
    // The rate is stored as given, without a range check. EaseIn and EaseOut use 1 / _rate when
    // reversed, so a rate of 0 has no usable reverse.
    _rate = rate;
    return true;
}

// curve and reverseRate are pasted in as text, so reverseRate is worked out inside reverse() from
// this object's _rate at the time of the call. clone() passes the rate on unchanged but takes the
// duration afresh from the copied inner action, so one set on the ease itself is not carried over.
// update() hands on the curve's result unclamped.
#define GX_EASE_RATE_DEFINE(Name, curve, reverseRate)                                                   \
    Name* Name::create(ActionInterval* action, float rate)                                             \
    {                                                                                                  \
        return createWith<Name>([&](Name* e) { return e->initWithAction(action, rate); });               \
    }                                                                                                  \
    Name* Name::clone() const                                                                          \
    {                                                                                                  \
        return _inner != nullptr ? create(_inner->clone(), _rate) : nullptr;                           \
    }                                                                                                  \
    ActionEase* Name::reverse() const                                                                  \
    {                                                                                                  \
        return _inner != nullptr ? create(_inner->reverse(), reverseRate) : nullptr;                   \
    }                                                                                                  \
    void Name::update(float time)                                                                      \
    {                                                                                                  \
        if (_inner != nullptr) {                                                                       \
            _inner->update(curve(time, _rate));                                                        \
        }                                                                                              \
    }

// An EaseIn with rate 2 reverses to an EaseIn with rate 0.5 around the reversed inner action, and
// reversing that gives 2 again; EaseInOut keeps its rate, so 3 stays 3. The class does not change,
// unlike the exponential, sine, back and bounce eases below, where In reverses to Out and Out to
// In.
GX_EASE_RATE_DEFINE(EaseIn, tweenfunc::easeIn, 1.0f / _rate)
GX_EASE_RATE_DEFINE(EaseOut, tweenfunc::easeOut, 1.0f / _rate)
GX_EASE_RATE_DEFINE(EaseInOut, tweenfunc::easeInOut, _rate)

// ---- eases without parameters ----------------------------------------------------------------

#define GX_EASE_DEFINE(Name, curve, Reverse)                                                            \
    Name* Name::create(ActionInterval* action)                                                         \
    {                                                                                                  \
        return createWith<Name>([&](Name* e) { return e->initWithAction(action); });                     \
    }                                                                                                  \
    Name* Name::clone() const                                                                          \
    {                                                                                                  \
        return _inner != nullptr ? create(_inner->clone()) : nullptr;                                  \
    }                                                                                                  \
    ActionEase* Name::reverse() const                                                                  \
    {                                                                                                  \
        return _inner != nullptr ? Reverse::create(_inner->reverse()) : nullptr;                       \
    }                                                                                                  \
    void Name::update(float time)                                                                      \
    {                                                                                                  \
        if (_inner != nullptr) {                                                                       \
            _inner->update(curve(time));                                                               \
        }                                                                                              \
    }

GX_EASE_DEFINE(EaseExponentialIn, expoInLanding, EaseExponentialOut)
GX_EASE_DEFINE(EaseExponentialOut, tweenfunc::expoEaseOut, EaseExponentialIn)
GX_EASE_DEFINE(EaseExponentialInOut, expoInOutLanding, EaseExponentialInOut)
GX_EASE_DEFINE(EaseSineIn, tweenfunc::sineEaseIn, EaseSineOut)
GX_EASE_DEFINE(EaseSineOut, tweenfunc::sineEaseOut, EaseSineIn)
GX_EASE_DEFINE(EaseSineInOut, tweenfunc::sineEaseInOut, EaseSineInOut)
GX_EASE_DEFINE(EaseBackIn, tweenfunc::backEaseIn, EaseBackOut)
GX_EASE_DEFINE(EaseBackOut, tweenfunc::backEaseOut, EaseBackIn)
GX_EASE_DEFINE(EaseBackInOut, tweenfunc::backEaseInOut, EaseBackInOut)
GX_EASE_DEFINE(EaseBounceIn, tweenfunc::bounceEaseIn, EaseBounceOut)
GX_EASE_DEFINE(EaseBounceOut, tweenfunc::bounceEaseOut, EaseBounceIn)
GX_EASE_DEFINE(EaseBounceInOut, tweenfunc::bounceEaseInOut, EaseBounceInOut)
GX_EASE_DEFINE(EaseQuadraticActionIn, tweenfunc::quadraticIn, EaseQuadraticActionIn)
GX_EASE_DEFINE(EaseQuadraticActionOut, tweenfunc::quadraticOut, EaseQuadraticActionOut)
GX_EASE_DEFINE(EaseQuadraticActionInOut, tweenfunc::quadraticInOut, EaseQuadraticActionInOut)
GX_EASE_DEFINE(EaseQuarticActionIn, tweenfunc::quartEaseIn, EaseQuarticActionIn)
GX_EASE_DEFINE(EaseQuarticActionOut, tweenfunc::quartEaseOut, EaseQuarticActionOut)
GX_EASE_DEFINE(EaseQuarticActionInOut, tweenfunc::quartEaseInOut, EaseQuarticActionInOut)
GX_EASE_DEFINE(EaseQuinticActionIn, tweenfunc::quintEaseIn, EaseQuinticActionIn)
GX_EASE_DEFINE(EaseQuinticActionOut, tweenfunc::quintEaseOut, EaseQuinticActionOut)
GX_EASE_DEFINE(EaseQuinticActionInOut, tweenfunc::quintEaseInOut, EaseQuinticActionInOut)
GX_EASE_DEFINE(EaseCircleActionIn, tweenfunc::circEaseIn, EaseCircleActionIn)
GX_EASE_DEFINE(EaseCircleActionOut, tweenfunc::circEaseOut, EaseCircleActionOut)
GX_EASE_DEFINE(EaseCircleActionInOut, tweenfunc::circEaseInOut, EaseCircleActionInOut)
GX_EASE_DEFINE(EaseCubicActionIn, tweenfunc::cubicEaseIn, EaseCubicActionIn)
GX_EASE_DEFINE(EaseCubicActionOut, tweenfunc::cubicEaseOut, EaseCubicActionOut)
GX_EASE_DEFINE(EaseCubicActionInOut, tweenfunc::cubicEaseInOut, EaseCubicActionInOut)

// ---- elastic eases ---------------------------------------------------------------------------

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    if (!ActionEase::initWithAction(action)) {
        return false;
    }
    _period = period;
    return true;
}

// The create without a period goes through the other one with 0.3, so both share the same set-up.
// clone() and reverse() pass on _period, so an ease made with 0.5 does not fall back to 0.3. The
// class named as Reverse needs a create that takes a period as well.
#define GX_EASE_ELASTIC_DEFINE(Name, curve, Reverse)                                                    \
    Name* Name::create(ActionInterval* action)                                                         \
    {                                                                                                  \
        return create(action, 0.3f);                                                                   \
    }                                                                                                  \
    Name* Name::create(ActionInterval* action, float period)                                           \
    {                                                                                                  \
        return createWith<Name>([&](Name* e) { return e->initWithAction(action, period); });             \
    }                                                                                                  \
    Name* Name::clone() const                                                                          \
    {                                                                                                  \
        return _inner != nullptr ? create(_inner->clone(), _period) : nullptr;                         \
    }                                                                                                  \
    ActionEase* Name::reverse() const                                                                  \
    {                                                                                                  \
        return _inner != nullptr ? Reverse::create(_inner->reverse(), _period) : nullptr;              \
    }                                                                                                  \
    void Name::update(float time)                                                                      \
    {                                                                                                  \
        if (_inner != nullptr) {                                                                       \
            _inner->update(curve(time, _period));                                                      \
        }                                                                                              \
    }

// In and Out name each other: played backwards, a swing at the start becomes one at the end. InOut
// swings about the middle and names itself.
GX_EASE_ELASTIC_DEFINE(EaseElasticIn, tweenfunc::elasticEaseIn, EaseElasticOut)
GX_EASE_ELASTIC_DEFINE(EaseElasticOut, tweenfunc::elasticEaseOut, EaseElasticIn)
GX_EASE_ELASTIC_DEFINE(EaseElasticInOut, tweenfunc::elasticEaseInOut, EaseElasticInOut)

// ---- Bézier ease -----------------------------------------------------------------------------

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    // No control values are given here: the caller sets them with setBezierParamer, as clone()
    // does after its own create.
    return createWith<EaseBezierAction>([&](EaseBezierAction* e) { return e->initWithAction(action); });
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    // The values are stored unchecked, and update() reads them on every call, so a change during a
    // run takes effect at the next update.
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const
{
    EaseBezierAction* copy = _inner != nullptr ? create(_inner->clone()) : nullptr;
    // There is no copy without an inner action; otherwise the four values, which create does not
    // take, are carried over here.
    if (copy != nullptr) {
        copy->setBezierParamer(_p0, _p1, _p2, _p3);
    }
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    EaseBezierAction* reversed = _inner != nullptr ? create(_inner->reverse()) : nullptr;
    if (reversed != nullptr) {
        reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    }
    return reversed;
}

void EaseBezierAction::update(float time)
{
    if (_inner != nullptr) {
        // The control values go in first and time last; the result is passed on without a clamp.
        _inner->update(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time));
    }
}

}  // namespace gx
