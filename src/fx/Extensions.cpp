// The game's own actions.
#include "fx/Extensions.h"

#include <cmath>

#include "look/Kit_nodes.h"
#include "scene/GXSprite.h"

Flash* Flash::create(float duration, int times)
{
    auto* action = new Flash();
    if (!action->initWithDuration(duration, times)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Flash::initWithDuration(float duration, int times)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _times = times > 0 ? times : 1;
    _flashState = Kit::getShader("Flash");
    return true;
}

Flash* Flash::clone() const
{
    return Flash::create(_duration, _times);
}

Flash* Flash::reverse() const
{
    return clone();
}

void Flash::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
    _ownState = target != nullptr ? target->getGLProgramState() : nullptr;
}

void Flash::update(float time)
{
    auto* sprite = dynamic_cast<gx::Sprite*>(_target);
    if (sprite == nullptr) {
        return;
    }
    const float period = 1.0f / static_cast<float>(_times);
    gx::GLProgramState* state = time < 1.0f && std::fmod(time, period) < period / 2 ? _flashState : _ownState;
    if (state != nullptr) {
        sprite->setGLProgramState(state);
    }
}

MoveByInt* MoveByInt::create(float duration, const gx::Vec2& delta)
{
    auto* action = new MoveByInt();
    if (!action->initWithDuration(duration, delta)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool MoveByInt::initWithDuration(float duration, const gx::Vec2& delta)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _delta = delta;
    return true;
}

MoveByInt* MoveByInt::clone() const
{
    return MoveByInt::create(_duration, _delta);
}

MoveByInt* MoveByInt::reverse() const
{
    return MoveByInt::create(_duration, -_delta);
}

void MoveByInt::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _start = _previous = target->getPosition();
    }
}

void MoveByInt::update(float time)
{
    if (_target == nullptr) {
        return;
    }
    _start += _target->getPosition() - _previous;
    const gx::Vec2 p = _start + _delta * time;
    _previous = gx::Vec2(std::round(p.x), std::round(p.y));
    _target->setPosition(_previous);
}
