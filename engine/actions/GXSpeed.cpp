/*
 * Wraps one retained interval action and forwards start, stop, step and the done test to it,
 * scaling only the time handed to step, so its progress and end are those of the inner action.
 */
#include "actions/GXSpeed.h"

#include "actions/GXActionInterval.h"

namespace gx {

Speed* Speed::create(ActionInterval* action, float speed)
{
    if (action == nullptr) {
        return nullptr;
    }
    auto* result = new Speed();
    result->initWithAction(action, speed);
    result->autorelease();
    return result;
}

Speed::~Speed()
{
    GX_SAFE_RELEASE(_innerAction);
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    setInnerAction(action);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action)
{
    if (_innerAction != action) {
        // Retaining first keeps the new action alive even when the old one held the last other
        // reference to it.
        GX_SAFE_RETAIN(action);
        GX_SAFE_RELEASE(_innerAction);
        _innerAction = action;
    }
}

Speed* Speed::clone() const
{
    return create(_innerAction->clone(), _speed);
}

Speed* Speed::reverse() const
{
    // A "To" action reverses to null, which create passes on as null.
    return create(_innerAction->reverse(), _speed);
}

bool Speed::isDone() const
{
    return _innerAction->isDone();
}

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt)
{
    _innerAction->step(dt * _speed);
}

}  // namespace gx
