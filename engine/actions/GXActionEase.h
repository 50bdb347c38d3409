#pragma once
// Ease actions: wrap an interval action and hand it an eased time. The ease
// owns its inner action (one reference from initialisation to destruction),
// starts and stops it with itself, and drives it with exactly one update per
// step, whose time it takes from one easing curve (GXTweenFunction.h).
//
// The inner action is never stepped, so its own elapsed time and isDone do not
// move; only the ease's count. Its duration is read once, at initialisation.
//
// Every concrete class has a public default constructor: construct, call
// initWithAction, run, release. Reverses wrap the inner action's reverse: the
// in and out classes of the exponential, sine, elastic, bounce and back
// families swap, the others keep their class.
//
// Map: ActionEase; EaseRateAction and EaseIn/Out/InOut; exponential, sine,
// back, quadratic, quartic, quintic, circle and cubic eases; EaseElastic and
// its three; EaseBounce and its three; EaseBezierAction.

#include "actions/GXActionInterval.h"

namespace gx {

// Passes the time through unchanged.
class ActionEase : public ActionInterval {
public:
    ActionEase() = default;

    // False without an inner action.
    bool initWithAction(ActionInterval* action);

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;
    // Not retained for the caller.
    virtual ActionInterval* getInnerAction() { return _inner; }

protected:
    ~ActionEase() override;

    ActionInterval* _inner = nullptr;
};

// Passes the time through unchanged; the base of the rate curves.
class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* action, float rate);
    EaseRateAction() = default;

    bool initWithAction(ActionInterval* action, float rate);

protected:
    float _rate = 0.0f;
};

// Declares a rate ease: Name(action, rate).
#define GX_EASE_RATE_DECLARE(Name)                                  \
    class Name : public EaseRateAction {                           \
    public:                                                        \
        static Name* create(ActionInterval* action, float rate);   \
        Name() = default;                                          \
        Name* clone() const override;                              \
        ActionEase* reverse() const override;                      \
        void update(float time) override;                          \
    };

// Reverse with rate 1 / rate.
GX_EASE_RATE_DECLARE(EaseIn)
GX_EASE_RATE_DECLARE(EaseOut)
// Reverse with the same rate.
GX_EASE_RATE_DECLARE(EaseInOut)

// Declares an ease without parameters: Name(action).
#define GX_EASE_DECLARE(Name, Base)                   \
    class Name : public Base {                        \
    public:                                           \
        static Name* create(ActionInterval* action);  \
        Name() = default;                             \
        Name* clone() const override;                 \
        ActionEase* reverse() const override;         \
        void update(float time) override;             \
    };

// The exponential eases hand their inner action exactly 1 at the end, though
// their curves stop just short of it.
GX_EASE_DECLARE(EaseExponentialIn, ActionEase)
GX_EASE_DECLARE(EaseExponentialOut, ActionEase)
GX_EASE_DECLARE(EaseExponentialInOut, ActionEase)
GX_EASE_DECLARE(EaseSineIn, ActionEase)
GX_EASE_DECLARE(EaseSineOut, ActionEase)
GX_EASE_DECLARE(EaseSineInOut, ActionEase)
GX_EASE_DECLARE(EaseBackIn, ActionEase)
GX_EASE_DECLARE(EaseBackOut, ActionEase)
GX_EASE_DECLARE(EaseBackInOut, ActionEase)
GX_EASE_DECLARE(EaseQuadraticActionIn, ActionEase)
GX_EASE_DECLARE(EaseQuadraticActionOut, ActionEase)
GX_EASE_DECLARE(EaseQuadraticActionInOut, ActionEase)
GX_EASE_DECLARE(EaseQuarticActionIn, ActionEase)
GX_EASE_DECLARE(EaseQuarticActionOut, ActionEase)
GX_EASE_DECLARE(EaseQuarticActionInOut, ActionEase)
GX_EASE_DECLARE(EaseQuinticActionIn, ActionEase)
GX_EASE_DECLARE(EaseQuinticActionOut, ActionEase)
GX_EASE_DECLARE(EaseQuinticActionInOut, ActionEase)
GX_EASE_DECLARE(EaseCircleActionIn, ActionEase)
GX_EASE_DECLARE(EaseCircleActionOut, ActionEase)
GX_EASE_DECLARE(EaseCircleActionInOut, ActionEase)
GX_EASE_DECLARE(EaseCubicActionIn, ActionEase)
GX_EASE_DECLARE(EaseCubicActionOut, ActionEase)
GX_EASE_DECLARE(EaseCubicActionInOut, ActionEase)

// The base of the elastic eases; the period defaults to 0.3.
class EaseElastic : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float period = 0.3f);

protected:
    EaseElastic() = default;

    float _period = 0.3f;
};

#define GX_EASE_ELASTIC_DECLARE(Name)                                      \
    class Name : public EaseElastic {                                     \
    public:                                                               \
        static Name* create(ActionInterval* action);                      \
        static Name* create(ActionInterval* action, float period);        \
        Name() = default;                                                 \
        Name* clone() const override;                                     \
        ActionEase* reverse() const override;                             \
        void update(float time) override;                                 \
    };

GX_EASE_ELASTIC_DECLARE(EaseElasticIn)
GX_EASE_ELASTIC_DECLARE(EaseElasticOut)
GX_EASE_ELASTIC_DECLARE(EaseElasticInOut)

// The base of the bounce eases.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

GX_EASE_DECLARE(EaseBounceIn, EaseBounce)
GX_EASE_DECLARE(EaseBounceOut, EaseBounce)
GX_EASE_DECLARE(EaseBounceInOut, EaseBounce)

// A cubic Bézier of four control values (0 until set).
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    EaseBezierAction() = default;

    EaseBezierAction* clone() const override;
    // The control values in reverse order around the reversed inner action.
    EaseBezierAction* reverse() const override;
    void update(float time) override;
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

protected:
    float _p0 = 0.0f;
    float _p1 = 0.0f;
    float _p2 = 0.0f;
    float _p3 = 0.0f;
};

#undef GX_EASE_RATE_DECLARE
#undef GX_EASE_DECLARE
#undef GX_EASE_ELASTIC_DECLARE

}  // namespace gx
