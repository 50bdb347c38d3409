#pragma once
// The interval action that plays an Animation on a sprite.
//
// Its duration is one pass times the loops, and where in a pass each entry
// begins (its split time, a fraction of the pass) is worked out once when
// the action is made; each update then shows, in order, every entry of the
// current pass whose split time has been reached. An entry with user info
// sends "GXAnimationFrameDisplayedNotification" (an EventCustom whose user
// data is an AnimationFrame::DisplayedEventInfo) through the director's
// dispatcher each time it is shown.
//
// With the animation's restore flag the sprite gets back, when the action
// stops, the frame it showed when the action started. A target that is not
// a sprite is left alone.

#include <vector>

#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"

namespace gx {

class EventCustom;
class Sprite;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    static const char* const FRAME_DISPLAYED_EVENT;  // "GXAnimationFrameDisplayedNotification"

    static Animate* create(Animation* animation);

    Animate() = default;
    ~Animate() override;

    // False for a null animation (the action then plays nothing).
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // Retains the new animation and releases the old one.
    void setAnimation(Animation* animation);
    // When a pass begins, as fractions of one pass, one per entry.
    const std::vector<float>& getSplitTimes() const { return _splitTimes; }
    int getCurrentFrameIndex() const { return _nextFrame; }

    Animate* clone() const override;
    // Plays cloned entries last to first.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sprite* targetSprite();

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;  // retained
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;  // retained
    EventCustom* _frameDisplayedEvent = nullptr;  // made on first need
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;
    bool _cast = false;           // _targetSprite cast since the start
    Node* _castTarget = nullptr;  // the target it was cast from
    Sprite* _targetSprite = nullptr;
};

}  // namespace gx
