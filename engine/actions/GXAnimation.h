#pragma once
// Frame animations: a list of sprite frames, each shown for a number of time
// units, plus the length of a unit in seconds, how many passes to play and
// whether the sprite gets its former frame back at the end. Animate (in
// actions/GXAnimate.h) plays one on a sprite.
//
// Entries and animations are shared by reference counting: cloning an
// animation shares its entries, so changing an entry changes it in both.
// The total of delay units is summed when entries are added; changing an
// entry's units afterwards does not update it.
//
// Map: AnimationFrame; Animation.

#include <string>

#include "renderer/GXGeometry.h"
#include "runtime/GXRef.h"
#include "runtime/GXValue.h"
#include "runtime/GXVector.h"

namespace gx {

class Node;
class SpriteFrame;
class Texture2D;

class AnimationFrame : public Ref, public Clonable {
public:
    // What the "GXAnimationFrameDisplayedNotification" event carries as its
    // user data: the node the entry was shown on and the entry's user info.
    struct DisplayedEventInfo {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    AnimationFrame() = default;
    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // A new entry with a clone of the sprite frame (none stays none).
    AnimationFrame* clone() const override;

protected:
    SpriteFrame* _spriteFrame = nullptr;  // retained
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

class Animation : public Ref, public Clonable {
public:
    // Empty, loops 1, 0 seconds per unit.
    static Animation* create();
    static Animation* create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops = 1);
    // One 1-unit entry per frame, `delay` seconds per unit.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& arrayOfSpriteFrameNames, float delay = 0.0f,
                                             unsigned int loops = 1);

    Animation() = default;
    ~Animation() override;

    bool init();
    // Replaces the list and adds the entries' units to the total.
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                                 unsigned int loops);
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& arrayOfSpriteFrameNames, float delay, unsigned int loops);

    // Each appends a 1-unit entry without user info.
    void addSpriteFrame(SpriteFrame* frame);
    // The whole image from the texture cache; nothing is added when it does
    // not load.
    void addSpriteFrameWithFile(const std::string& filename);
    // A rectangle (in points) of the texture.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    // The length of one pass in seconds: total units times seconds per unit.
    float getDuration() const;

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restoreOriginalFrame) { _restoreOriginalFrame = restoreOriginalFrame; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

    // A new animation sharing this one's entries.
    Animation* clone() const override;

protected:
    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 0;
};

}  // namespace gx
