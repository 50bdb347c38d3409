#pragma once
// Runs an interval action at a changed speed: every frame's delta is
// multiplied by the factor before the inner action sees it (2 runs it twice as
// fast, 0 freezes it and it is then never done).

#include "actions/GXAction.h"

namespace gx {

class ActionInterval;

class Speed : public Action {
public:
    // Null for a null inner action.
    static Speed* create(ActionInterval* action, float speed);

    Speed() = default;
    ~Speed() override;

    bool initWithAction(ActionInterval* action, float speed);

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    // Retains the new inner action and releases the old one.
    void setInnerAction(ActionInterval* action);

    // Null when the inner action has no clone or reverse.
    Speed* clone() const override;
    Speed* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

protected:
    float _speed = 0.0f;
    ActionInterval* _innerAction = nullptr;  // retained
};

}  // namespace gx
