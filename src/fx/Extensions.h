#pragma once
// The game's own actions, stepped by the engine's action manager like its
// own. Main thread only.

#include "actions/GXActionInterval.h"
#include "renderer/GXVec2.h"

namespace gx {
class GLProgramState;
}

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
