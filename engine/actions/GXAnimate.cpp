#include "actions/GXAnimate.h"

#include <cmath>

#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"

namespace gx {

const char* const Animate::FRAME_DISPLAYED_EVENT = "GXAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation)
{
    auto* animate = new Animate();
    animate->initWithAnimation(animation);
    animate->autorelease();
    return animate;
}

Animate::~Animate()
{
    GX_SAFE_RELEASE(_animation);
    GX_SAFE_RELEASE(_origFrame);
    GX_SAFE_RELEASE(_frameDisplayedEvent);
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (animation == nullptr) {
        initWithDuration(0.0f);
        return false;
    }
    const float singleDuration = animation->getDuration();
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));

    _nextFrame = 0;
    setAnimation(animation);
    GX_SAFE_RELEASE_NULL(_origFrame);
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.reserve(_splitTimes.size() + static_cast<size_t>(frames.size()));
    // Both divisions are kept as they are: 0 seconds per unit (or 0 units in
    // all) gives split times that are not numbers, and then nothing is shown.
    const float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    float accumUnitsOfTime = 0.0f;
    for (AnimationFrame* frame : frames) {
        const float value = (accumUnitsOfTime * newUnitOfTimeValue) / singleDuration;
        accumUnitsOfTime += frame->getDelayUnits();
        _splitTimes.push_back(value);
    }
    return true;
}

void Animate::setAnimation(Animation* animation)
{
    if (_animation != animation) {
        GX_SAFE_RETAIN(animation);
        GX_SAFE_RELEASE(_animation);
        _animation = animation;
    }
}

// Cast once per start, when the first frame is shown: a burst of particles
// starts hundreds of animations in one frame and shows hundreds of frames a
// frame after. A start always casts afresh (a new target may stand where an
// old one stood), and so does a target set some other way.
Sprite* Animate::targetSprite()
{
    if (!_cast || _target != _castTarget) {
        _cast = true;
        _castTarget = _target;
        _targetSprite = dynamic_cast<Sprite*>(_target);
    }
    return _targetSprite;
}

Animate* Animate::clone() const
{
    return create(_animation != nullptr ? _animation->clone() : nullptr);
}

Animate* Animate::reverse() const
{
    if (_animation == nullptr) {
        return create(nullptr);
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (*it == nullptr) {
            break;
        }
        reversed.pushBack((*it)->clone());
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _cast = false;
    GX_SAFE_RELEASE_NULL(_origFrame);
    if (_animation != nullptr && _animation->getRestoreOriginalFrame()) {
        if (Sprite* sprite = targetSprite()) {
            _origFrame = sprite->getSpriteFrame();
            GX_SAFE_RETAIN(_origFrame);
        }
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    // No original frame when the restore flag was switched on during the
    // run, or the target is not a sprite: there is nothing to put back.
    if (_animation != nullptr && _animation->getRestoreOriginalFrame() && _origFrame != nullptr) {
        if (Sprite* sprite = targetSprite()) {
            sprite->setSpriteFrame(_origFrame);
        }
    }
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (_animation == nullptr) {
        return;
    }
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        // One pass more however many boundaries were crossed since the last update.
        const auto loopNumber = t > 0.0f ? static_cast<unsigned int>(t) : 0u;
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Sprite* sprite = nullptr;
    bool spriteLooked = false;
    // Entries added after the split times were worked out have none and are
    // never shown.
    for (int i = _nextFrame; i < frames.size() && static_cast<size_t>(i) < _splitTimes.size(); ++i) {
        if (!(_splitTimes[static_cast<size_t>(i)] <= t)) {
            break;
        }
        AnimationFrame* frame = frames.at(i);
        if (!spriteLooked) {
            sprite = targetSprite();
            spriteLooked = true;
        }
        if (sprite != nullptr && frame->getSpriteFrame() != nullptr) {
            sprite->setSpriteFrame(frame->getSpriteFrame());
        }
        if (!frame->getUserInfo().empty()) {
            if (_frameDisplayedEvent == nullptr) {
                _frameDisplayedEvent = new EventCustom(FRAME_DISPLAYED_EVENT);
            }
            _frameDisplayedEventInfo.target = _target;
            _frameDisplayedEventInfo.userInfo = &frame->getUserInfo();
            _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
            Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
        }
        _nextFrame = i + 1;
    }
}

}  // namespace gx
