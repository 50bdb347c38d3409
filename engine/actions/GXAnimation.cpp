/*
 * Builds the entries and lists that Animate plays and keeps the running total of delay units that
 * getDuration turns into seconds. Sprite frames, image files and texture rectangles all end in
 * addSpriteFrame, which wraps them in 1-unit entries; ready-made entries come in through
 * initWithAnimationFrames, which sums their own units. The static makers and both clone methods
 * return autoreleased objects, so a caller that keeps one must retain it.
 */
#include "actions/GXAnimation.h"

#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXSpriteFrame.h"

namespace gx {

// ---- AnimationFrame ---------------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    auto* frame = new AnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

AnimationFrame::~AnimationFrame()
{
    GX_SAFE_RELEASE(_spriteFrame);
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    // Retain comes before release so that setting the frame already held cannot drop its last
    // reference in between.
    GX_SAFE_RETAIN(frame);
    GX_SAFE_RELEASE(_spriteFrame);
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    SpriteFrame* frame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(frame, _delayUnits, _userInfo);
}

// ---- Animation --------------------------------------------------------------------------

Animation* Animation::create()
{
    auto* animation = new Animation();
    animation->init();
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops)
{
    auto* animation = new Animation();
    animation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& arrayOfSpriteFrameNames, float delay,
                                             unsigned int loops)
{
    auto* animation = new Animation();
    animation->initWithSpriteFrames(arrayOfSpriteFrameNames, delay, loops);
    animation->autorelease();
    return animation;
}

Animation::~Animation() = default;

bool Animation::init()
{
    // A plain new Animation has 0 loops, which would give Animate a duration of 0; this makes an
    // empty animation play one pass.
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                                        float delayPerUnit, unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = arrayOfAnimationFrameNames;  // a no-op for the animation's own list
    for (AnimationFrame* frame : _frames) {
        // Entries must not be null here. Units of 1, 2 and 0.5 add 3.5 to the total, which starts
        // at 0 in a new object.
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& arrayOfSpriteFrameNames, float delay,
                                     unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* frame : arrayOfSpriteFrameNames) {
        // Appends to the list through addSpriteFrame, so list and total grow together: three
        // frames with a delay of 0.2 last 0.6 seconds.
        addSpriteFrame(frame);
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    _frames.pushBack(AnimationFrame::create(frame, 1.0f, ValueMap()));
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr) {
        return;  // the cache has said why
    }
    const Size size = texture->getContentSize();
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

float Animation::getDuration() const
{
    // Loops are left out, as Animate multiplies by them itself: 4 units of 0.25 seconds give 1
    // second here, and 3 loops make the action last 3.
    return _totalDelayUnits * _delayPerUnit;
}

Animation* Animation::clone() const
{
    auto* animation = new Animation();
    // The copy sums the units afresh from the shared entries, so its total can differ from this
    // one's if an entry's units were changed after it was added.
    animation->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    animation->setRestoreOriginalFrame(_restoreOriginalFrame);
    animation->autorelease();
    return animation;
}

}  // namespace gx
