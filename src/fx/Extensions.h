#pragma once
// The game's own actions, stepped by the engine's action manager like its
// own. Main thread only.

#include <functional>
#include <string>

#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXPropertyActions.h"
#include "renderer/GXGeometry.h"
#include "runtime/gxTypes.h"
#include "renderer/GXVec2.h"

namespace gx {
class Animation;
class FadeOut;
class GLProgramState;
class Sprite;
}  // namespace gx

// Sets the target's global draw order once.
class SetGlobalZ : public gx::ActionInstant {
public:
    static SetGlobalZ* create(float z);

    SetGlobalZ* clone() const override;
    SetGlobalZ* reverse() const override;
    void update(float time) override;

protected:
    SetGlobalZ() = default;

    float _z = -1.0f;
};

// A burning particle's life after it is thrown, in one action: it plays its
// burning loop over and over while it waits out its flight, drops to the
// ground's draw order and burns; then the loop stops, and it waits, plays its
// end animation, fades out and leaves its parent. The timing is, to the last
// bit, that of the loop run as a RepeatForever of its own stepped just before
// eight steps folded into nested two-step Sequences (each level splitting its
// time by the float ratio of its first part), which is what the particles
// were drawn with. The loop and the end animation are played inside the
// action; the fade is made as an action only when its turn comes, so a burst
// of hundreds of particles makes few objects for each of them. The arc of a
// thrown particle can be played inside it too, stepped as a JumpBy of its
// own run just after it was.
class BurnOut : public gx::ActionInterval {
public:
    struct Steps {
        float flightTime = 0;
        float groundZ = 0;
        float burnTime = 0;
        gx::Animation* loop = nullptr;  // played until the burn ends; null plays none
        float wait = 0;
        gx::Animation* end = nullptr;  // null plays nothing for its step
        float fadeTime = 0;
        // Above 0: one jump of that height over the flight, moving by jumpBy.
        float jumpHeight = 0;
        gx::Vec2 jumpBy;
    };
    static BurnOut* create(const Steps& steps);
    // Runs a new one on target, held by the target alone: a burst of
    // hundreds leaves the autorelease pool nothing to let go.
    static void run(gx::Node& target, const Steps& steps);

    void startWithTarget(gx::Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float time) override;

protected:
    BurnOut() = default;
    ~BurnOut() override;

private:
    static constexpr int kSteps = 8;
    // A new one with the caller's reference.
    static BurnOut* made(const Steps& steps);
    // Level k (1 to 7) runs level k-1 (step 0 for level 1), then step k.
    void startLevel(int level);
    void updateLevel(int level, float t);
    void stopLevel(int level);
    void startPart(int level, int part);
    void updatePart(int level, int part, float t);
    void stopPart(int level, int part);
    bool partDone(int level, int part) const;

    Steps _steps;
    float _stepTime[kSteps] = {};   // each step's duration as an action keeps it
    float _split[kSteps] = {};      // per level, its first part's share
    int _last[kSteps] = {};         // per level, the part that ran last (-1: none)
    // The burning loop, held here rather than made as an action of its own.
    gx::Animate _loop;
    bool _looping = false;
    // The arc, held here rather than run as an action of its own.
    gx::JumpBy _jump;
    bool _jumping = false;
    bool _left = false;  // the particle left its parent in this step
    // The end animation, held here too, made when its turn first comes: the
    // particles of one burst all reach it in the same frame.
    gx::Animate _endAction;
    bool _endMade = false;
    gx::FadeOut* _fadeAction = nullptr;
};

// Random flicker of colour, opacity and scale between two ends. The values
// come from one table of 1024 numbers drawn from the game's seeded
// generator when the first flicker of the run asks, read by a row that
// changes 20 times a second of wall-clock time. A scale whose far end is 0
// is left alone; transitions shrink the scales towards an eighth.
class Flicker : public gx::ActionInterval {
public:
    static Flicker* create(float duration, int opacityFrom, int opacityTo, float scaleXFrom, float scaleXTo,
                           float scaleYFrom, float scaleYTo, const gx::Color3B& colorFrom, const gx::Color3B& colorTo);
    bool initWithDuration(float duration, int opacityFrom, int opacityTo, float scaleXFrom, float scaleXTo,
                          float scaleYFrom, float scaleYTo, const gx::Color3B& colorFrom, const gx::Color3B& colorTo);

    Flicker* clone() const override;
    Flicker* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

    // The flicker's current value between a and b, each from its own
    // column of the current row; shadows flicker with them too.
    static int flickerOpacity(int a, int b);
    static float flickerScaleX(float a, float b);
    static float flickerScaleY(float a, float b);
    static gx::Color3B flickerColor(const gx::Color3B& a, const gx::Color3B& b);

protected:
    Flicker() = default;

    int _opacityFrom = 255;
    int _opacityTo = 255;
    float _scaleXFrom = 1;
    float _scaleXTo = 0;
    float _scaleYFrom = 1;
    float _scaleYTo = 0;
    gx::Color3B _colorFrom;
    gx::Color3B _colorTo;
};

// Moves the target along a path that spirals out from where it stood at
// the first step: the angle runs from start over span radians, the radius
// from 0 to radiusSpan game pixels.
class Spiral : public gx::ActionInterval {
public:
    static Spiral* create(float duration, float startAngle, float angleSpan, float radiusSpan);
    bool initWithDuration(float duration, float startAngle, float angleSpan, float radiusSpan);

    Spiral* clone() const override;
    Spiral* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

    const gx::Vec2& getCenter() const { return _center; }

protected:
    Spiral() = default;

    float _startAngle = 0;
    float _angleSpan = 0;
    float _radiusSpan = 0;
    // Zero until the first step takes the target's place; a target at the
    // origin keeps it zero, so the next step takes its place again.
    gx::Vec2 _center;
};

// Shifts the target's anchor by offset points per unit of the parallax the
// hero's place gives (Lens::Stage::parallax), so it drifts against the
// scene without moving.
class Parallax : public gx::ActionInterval {
public:
    static Parallax* create(float duration, const gx::Vec2& offset);
    bool initWithDuration(float duration, const gx::Vec2& offset);

    Parallax* clone() const override;
    Parallax* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

protected:
    Parallax() = default;

    // Points until the start, anchor units after.
    gx::Vec2 _offset;
    gx::Vec2 _baseAnchor{0.5f, 0.0f};
};

// A sprite sinking into the ground: its picture loses its lower part while
// its box shrinks by a quarter. Other targets are left alone.
class Sink : public gx::ActionInterval {
public:
    static Sink* create(float duration);

    Sink* clone() const override;
    Sink* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

protected:
    Sink() = default;

    gx::Rect _rect;
    gx::Size _size;
    bool _isSprite = false;
};

// An image scrolling down across two sprites (a waterfall): the target
// shows the upper part of the frame, shrinking, the second sprite the lower
// part, growing, placed under position. The second sprite is not retained:
// whoever made it keeps it alive. A frame name no cached frame has draws
// empty rectangles.
class Slide : public gx::ActionInterval {
public:
    static Slide* create(float duration, const gx::Vec2& position, const gx::Vec2& direction,
                         const std::string& frameName, gx::Sprite* second);
    bool initWithDuration(float duration, const gx::Vec2& position, const gx::Vec2& direction,
                          const std::string& frameName, gx::Sprite* second);

    Slide* clone() const override;
    Slide* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

    // The direction kept to one axis, each part -1, 0 or 1.
    const gx::Vec2& getDirection() const { return _direction; }

protected:
    Slide() = default;

    gx::Vec2 _direction;
    gx::Sprite* _second = nullptr;
    std::string _frameName;
    gx::Rect _frameRect;
    gx::Vec2 _position;
    gx::Vec2 _given;
};

// A label whose text the function makes from the progress (a score that
// counts up). Other targets are left alone.
class Tally : public gx::ActionInterval {
public:
    static Tally* create(float duration, std::function<std::string(float)> text);
    bool initWithDuration(float duration, std::function<std::string(float)> text);

    Tally* clone() const override;
    Tally* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

protected:
    Tally() = default;

    std::function<std::string(float)> _text;
};

// Blinks a sprite with the "Flash" shader: the flash shows in the first
// half of each of times equal periods, and the sprite ends with its own
// shader. Without a "Flash" shader the sprite keeps its own; targets that
// are not sprites are left alone.
class Flash : public gx::ActionInterval {
public:
    static Flash* create(float duration, int times);
    bool initWithDuration(float duration, int times);

    Flash* clone() const override;
    Flash* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

protected:
    Flash() = default;

    int _times = 1;
    // Neither is retained: the program cache keeps the flash state, the
    // target its own.
    gx::GLProgramState* _flashState = nullptr;
    gx::GLProgramState* _ownState = nullptr;
};

// A relative move that keeps the target on whole-number positions: each
// step lands on the rounded point (halves away from zero), and moves made by
// other actions meanwhile are kept.
class MoveByInt : public gx::ActionInterval {
public:
    static MoveByInt* create(float duration, const gx::Vec2& delta);
    bool initWithDuration(float duration, const gx::Vec2& delta);

    MoveByInt* clone() const override;
    MoveByInt* reverse() const override;
    void startWithTarget(gx::Node* target) override;
    void update(float time) override;

protected:
    MoveByInt() = default;

    gx::Vec2 _delta;
    gx::Vec2 _start;
    gx::Vec2 _previous;
};
