// The game's own actions.
//
//   Flash, MoveByInt
//   SetGlobalZ
//   BurnOut
//   Flicker and its table
//   Spiral, Parallax
//   Sink, Slide
//   Tally
#include "fx/Extensions.h"
#include "fx/Extensions_testing.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

#include "actions/GXActionInterval_repeat.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "fx/Lens.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "text/GXLabel.h"

// The game's own actions: each turns a progress value, or a shared clock, into a visible change of
// its target node. The create() functions that can fail delete the new action and return null when
// its init refuses; on success they hand it to the autorelease pool. A run then goes through
// startWithTarget(), which takes what has to be remembered from the target, and repeated update()
// calls, which compute the state from those saved values. BurnOut differs: it runs a whole chain
// of steps inside one action, as nested two-part levels. The Flicker actions share one table of
// random values, so they flicker in time with each other. MoveByInt negates its delta in
// reverse(), while the other reverse() methods here return a plain clone.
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
    // At least one flash, since update() divides by this count.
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

// Remembers the target's own shader state before update() swaps in the flash one, so that it can
// be put back between flashes and at the end.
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
    // The run splits into _times equal periods, each showing the flash state in its first half and
    // the own state in its second. With 2 flashes the period is 0.5, so the flash shows from 0 to
    // 0.25 and from 0.5 to 0.75. The test for time < 1 matters because fmod(1, 0.5) is 0, which
    // would otherwise end the run on the flash state.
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
        // _start is the exact origin of the move and _previous the last position this action set;
        // they agree only until something is rounded or another mover interferes.
        _start = _previous = target->getPosition();
    }
}

void MoveByInt::update(float time)
{
    if (_target == nullptr) {
        return;
    }
    // Whatever moved the node since the last update is added to the origin, so this move combines
    // with others instead of overwriting them. With a start of x = 10, a delta of 5 and time 0.5,
    // the exact 12.5 is set as 13. If something else then moves the node to 16, the origin becomes
    // 13 and the move ends at 18.
    _start += _target->getPosition() - _previous;
    const gx::Vec2 p = _start + _delta * time;
    // Only the position set is rounded; _start stays exact, so rounding errors do not add up over
    // the updates. _previous has to be the rounded value, or the rounding itself would look like a
    // foreign move next time.
    _previous = gx::Vec2(std::round(p.x), std::round(p.y));
    _target->setPosition(_previous);
}

// ---- SetGlobalZ ------------------------------------------------------------------------------

SetGlobalZ* SetGlobalZ::create(float z)
{
    auto* action = new SetGlobalZ();
    action->_z = z;
    action->autorelease();
    return action;
}

SetGlobalZ* SetGlobalZ::clone() const
{
    return SetGlobalZ::create(_z);
}

SetGlobalZ* SetGlobalZ::reverse() const
{
    return clone();
}

// Progress plays no part: every update sets the same order, so repeating it changes nothing.
void SetGlobalZ::update(float /*time*/)
{
    if (_target != nullptr) {
        _target->setGlobalZOrder(_z);
    }
}

// ---- BurnOut ---------------------------------------------------------------------------------

namespace {

// The steps of a burn-out, in order.
enum BurnStep { kFlight, kGround, kBurn, kStopLoop, kWait, kEnd, kFade, kLeave };

// A duration as an interval action stores it: exactly 0 becomes FLT_EPSILON.
float keptDuration(float d)
{
    return d == 0.0f ? FLT_EPSILON : d;
}

}  // namespace

// The caller gets an autoreleased action and must retain it or run it to keep it.
BurnOut* BurnOut::create(const Steps& steps)
{
    BurnOut* action = made(steps);
    action->autorelease();
    return action;
}

// Starts the action without the autorelease pool: the reference from made() is given up once the
// target has been handed the action.
void BurnOut::run(gx::Node& target, const Steps& steps)
{
    BurnOut* action = made(steps);
    target.runAction(action);
    action->release();
}

// Builds the action and works out the timing of all its steps. The result carries one reference
// that the caller must release or autorelease.
BurnOut* BurnOut::made(const Steps& steps)
{
    auto* action = new BurnOut();
    action->_steps = steps;
    // The end animation is first used when its step begins, long after the caller may have let go
    // of it, so it is held until the destructor.
    GX_SAFE_RETAIN(action->_steps.end);
    // The result of the init decides whether there is a loop at all; without a usable animation
    // step() leaves it out.
    action->_looping = action->_loop.initWithAnimation(steps.loop);
    if (steps.jumpHeight > 0) {
        action->_jump.initWithDuration(steps.flightTime, steps.jumpBy, steps.jumpHeight, 1);
    }
    float* time = action->_stepTime;
    time[kFlight] = keptDuration(steps.flightTime);
    // Instant steps keep a true zero, so that the split of their level comes out as exactly 1 and
    // they act only when everything before them is complete.
    time[kGround] = 0.0f;
    time[kBurn] = keptDuration(steps.burnTime);
    time[kStopLoop] = 0.0f;
    time[kWait] = keptDuration(steps.wait);
    // The end step lasts for all loops of its animation; without an animation it shrinks to the
    // tiny kept duration.
    time[kEnd] = keptDuration(steps.end != nullptr
                                  ? steps.end->getDuration() * static_cast<float>(steps.end->getLoops())
                                  : 0.0f);
    time[kFade] = keptDuration(steps.fadeTime);
    time[kLeave] = 0.0f;
    // Each level lasts its first part plus its step, and splits there.
    float first = time[kFlight];
    // Level n joins everything before step n, as its first part, to step n itself, as its second.
    // With a flight of 1, a burn of 1 and a wait of 2, level 1 splits at 1, level 2 at 1/2, level
    // 3 at 1 and level 4 at 2/4. The last level spans the whole action, and its length becomes the
    // duration.
    for (int level = 1; level < kSteps; ++level) {
        const float whole = keptDuration(first + time[level]);
        action->_split[level] = first / whole;
        first = whole;
    }
    action->initWithDuration(first);
    return action;
}

BurnOut::~BurnOut()
{
    GX_SAFE_RELEASE(_steps.end);
    GX_SAFE_RELEASE(_fadeAction);
}

void BurnOut::startWithTarget(gx::Node* target)
{
    gx::ActionInterval::startWithTarget(target);
    // Resetting the outermost level is enough, because each inner level is reset by startPart()
    // when its outer level enters it. -1 means that no part has begun.
    _last[kSteps - 1] = -1;
    if (_looping) {
        _loop.startWithTarget(target);
    }
    _jumping = _steps.jumpHeight > 0;
    if (_jumping) {
        _jump.startWithTarget(target);
    }
}

// The loop steps first, as it did when it ran as an action of its own ahead
// of the steps: in the frame the burn ends it still shows its next frame.
// The arc steps last, as its own action run after this one did, and ends as
// the action manager ended it; a particle that has left has no arc to step.
void BurnOut::step(float dt)
{
    if (_looping) {
        gx::stepRepeating(_loop, _target, dt);
    }
    // Cleared before the steps run, since the leaving step sets it during the base step below; the
    // arc then knows not to touch a removed target.
    _left = false;
    gx::ActionInterval::step(dt);
    if (_jumping && !_left) {
        _jump.step(dt);
        if (_jump.isDone()) {
            _jump.stop();
            _jumping = false;
        }
    }
}

// Passes the stop down to the part that is running at the innermost active level, before the base
// action stops.
void BurnOut::stop()
{
    stopLevel(kSteps - 1);
    gx::ActionInterval::stop();
}

void BurnOut::update(float time)
{
    updateLevel(kSteps - 1, time);
}

void BurnOut::startLevel(int level)
{
    _last[level] = -1;
}

void BurnOut::stopLevel(int level)
{
    if (_last[level] != -1) {
        stopPart(level, _last[level]);
    }
}

// As a two-step Sequence updates: the first part is always completed before
// the second begins, even when one update jumps over it; an instant step
// acts once per run.
void BurnOut::updateLevel(int level, float t)
{
    const float split = _split[level];
    int found;
    float partTime;
    if (t < split) {
        found = 0;
        // Rescales to the part's own 0 to 1: with a split of 0.5, t = 0.25 is halfway through the
        // first part and t = 0.75 halfway through the second.
        partTime = split != 0.0f ? t / split : 1.0f;
    } else {
        found = 1;
        // A split of 1 leaves no length to divide by. This is the case for the instant steps, and
        // also for a tiny kept duration that is lost in the float sum, as when FLT_EPSILON is
        // added to 4. Such a part is shown at its end at once.
        partTime = split == 1.0f ? 1.0f : (t - split) / (1.0f - split);
    }
    int& last = _last[level];
    if (found == 1) {
        // The second part is due although the first never began, so the first is started, run to
        // its end and stopped here. Because this recurses through the levels, a single long frame
        // still performs the skipped steps in their order.
        if (last == -1) {
            startPart(level, 0);
            updatePart(level, 0, 1.0f);
            stopPart(level, 0);
        } else if (last == 0) {
            updatePart(level, 0, 1.0f);
            stopPart(level, 0);
        }
    } else if (last == 1) {
        // Time has gone back over the split: the second part is wound back to its start and
        // stopped before the first is started again.
        updatePart(level, 1, 0.0f);
        stopPart(level, 1);
    }
    // Keeps an instant step from acting again on later updates. It must come before the update
    // below, which would otherwise repeat the step.
    if (found == last && partDone(level, found)) {
        return;
    }
    if (found != last) {
        startPart(level, found);
    }
    updatePart(level, found, partTime);
    last = found;
}

// Part 1 of level n is step n; part 0 is the whole level n - 1, except at level 1, where it is the
// flight. updatePart() and stopPart() follow the same mapping. Only the end animation and the fade
// have anything to start.
void BurnOut::startPart(int level, int part)
{
    if (part == 0 && level > 1) {
        startLevel(level - 1);
        return;
    }
    const int step = part == 0 ? kFlight : level;
    if (step == kEnd) {
        // Built when the step is first reached and kept, so a later start uses the same action
        // again.
        if (!_endMade) {
            _endAction.initWithAnimation(_steps.end);
            _endMade = true;
        }
        _endAction.startWithTarget(_target);
    } else if (step == kFade) {
        if (_fadeAction == nullptr) {
            _fadeAction = gx::FadeOut::create(_steps.fadeTime);
            // create() returns an autoreleased action, which would be gone by the next frames
            // without this reference. The destructor gives it up.
            _fadeAction->retain();
        }
        _fadeAction->startWithTarget(_target);
    }
}

void BurnOut::updatePart(int level, int part, float t)
{
    if (part == 0 && level > 1) {
        updateLevel(level - 1, t);
        return;
    }
    switch (part == 0 ? kFlight : level) {
        case kGround:
            if (_target != nullptr) {
                _target->setGlobalZOrder(_steps.groundZ);
            }
            break;
        case kStopLoop:
            // Takes effect from the next step() on, because the loop has already been stepped in
            // this frame.
            _looping = false;
            break;
        case kEnd:
            _endAction.update(t);
            break;
        case kFade:
            _fadeAction->update(t);
            break;
        case kLeave:
            if (_target != nullptr) {
                // Set before the removal so that step() sees it as soon as the base step returns,
                // and leaves the arc alone.
                _left = true;
                _target->removeFromParentAndCleanup(true);
            }
            break;
        default:
            break;  // the waits show nothing
    }
}

void BurnOut::stopPart(int level, int part)
{
    if (part == 0 && level > 1) {
        stopLevel(level - 1);
        return;
    }
    const int step = part == 0 ? kFlight : level;
    if (step == kEnd) {
        _endAction.stop();
    } else if (step == kFade) {
        _fadeAction->stop();
    }
}

// Only the instant steps count as done; a composition or a wait run inside
// another never is, since its own clock is never stepped.
bool BurnOut::partDone(int level, int part) const
{
    if (part == 0) {
        return false;
    }
    // Levels can be compared with step names because part 1 of a level carries the step of the
    // same number.
    return level == kGround || level == kStopLoop || level == kLeave;
}

// ---- Flicker ---------------------------------------------------------------------------------

namespace {

// 256 rows of opacity, scale x, scale y and colour.
constexpr int kFlickerColumns = 4;
constexpr int kFlickerRows = 256;
std::array<float, kFlickerRows * kFlickerColumns> flickerRands;
bool flickerInit = false;

// The current row's value of one column. The table is drawn from the
// seeded generator at the first read of the run, so replays see the same
// flickers only if that read comes at the same moment.
float flickerValue(int column)
{
    if (!flickerInit) {
        // The table is filled once and then shared by all Flicker actions until the flag is
        // cleared.
        flickerInit = true;
        for (float& value : flickerRands) {
            value = clampf(drandf01(), 0.001f, 1.0f);
        }
    }
    // The clock moves on by 20 rows per unit of Kit::time() and starts over after 256 rows, or
    // 12.8 units. At time 1.0 the row is 20, so column 2 is read from index 20 * 4 + 2 = 82. Reads
    // at the same time get the same row, whichever action asks.
    const long row = std::lround(Kit::time() * 4.0 / 0.2) % kFlickerRows;
    return flickerRands[static_cast<size_t>(row * kFlickerColumns + column)];
}

}  // namespace

Flicker* Flicker::create(float duration, int opacityFrom, int opacityTo, float scaleXFrom, float scaleXTo,
                         float scaleYFrom, float scaleYTo, const gx::Color3B& colorFrom, const gx::Color3B& colorTo)
{
    auto* action = new Flicker();
    if (!action->initWithDuration(duration, opacityFrom, opacityTo, scaleXFrom, scaleXTo, scaleYFrom, scaleYTo,
                                  colorFrom, colorTo)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Flicker::initWithDuration(float duration, int opacityFrom, int opacityTo, float scaleXFrom, float scaleXTo,
                               float scaleYFrom, float scaleYTo, const gx::Color3B& colorFrom,
                               const gx::Color3B& colorTo)
{
    // The duration only limits how long the flicker runs; its look comes from the clock.
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _opacityFrom = opacityFrom;
    _opacityTo = opacityTo;
    _scaleXFrom = scaleXFrom;
    _scaleXTo = scaleXTo;
    _scaleYFrom = scaleYFrom;
    _scaleYTo = scaleYTo;
    _colorFrom = colorFrom;
    _colorTo = colorTo;
    return true;
}

Flicker* Flicker::clone() const
{
    return Flicker::create(_duration, _opacityFrom, _opacityTo, _scaleXFrom, _scaleXTo, _scaleYFrom, _scaleYTo,
                           _colorFrom, _colorTo);
}

Flicker* Flicker::reverse() const
{
    return clone();
}

void Flicker::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
}

// Ignores its progress and reads the current table row instead. Opacity, the two scales and the
// colour each have their own column, so they vary independently of each other.
void Flicker::update(float /*time*/)
{
    if (_target == nullptr) {
        return;
    }
    _target->setColor(flickerColor(_colorFrom, _colorTo));
    _target->setOpacity(static_cast<uint8_t>(flickerOpacity(_opacityFrom, _opacityTo)));
    const Lens::Stage& stage = Lens::getStage();
    // Without a transition function the node keeps its full flickering size.
    const float alpha = stage.transition != nullptr ? stage.transition().alpha : 1.0f;
    // A transition shrinks the flickering thing towards an eighth.
    const float f = clampf01(alpha * 0.875f + 0.125f);
    // A target scale of 0 means that this axis is not to be touched, so neither the flicker nor
    // the transition changes it.
    if (_scaleXTo != 0) {
        _target->setScaleX(flickerScaleX(_scaleXFrom, _scaleXTo) * f);
    }
    if (_scaleYTo != 0) {
        _target->setScaleY(flickerScaleY(_scaleYFrom, _scaleYTo) * f);
    }
}

int Flicker::flickerOpacity(int a, int b)
{
    // The fraction is dropped. update() then narrows the result to eight bits, so both ends should
    // lie within 0 to 255.
    return static_cast<int>(mixf(static_cast<float>(a), static_cast<float>(b), flickerValue(0)));
}

float Flicker::flickerScaleX(float a, float b)
{
    return mixf(a, b, flickerValue(1));
}

float Flicker::flickerScaleY(float a, float b)
{
    return mixf(a, b, flickerValue(2));
}

gx::Color3B Flicker::flickerColor(const gx::Color3B& a, const gx::Color3B& b)
{
    // A single table value drives the whole blend, so the colour moves between the two given
    // colours and its channels do not flicker apart.
    return mix(a, b, flickerValue(3));
}

// Lets a test start afresh: the old values stay in place until the next read draws the table again
// from the generator.
void extensions_testing::forgetFlickerTable()
{
    flickerInit = false;
}

// ---- Spiral ----------------------------------------------------------------------------------

Spiral* Spiral::create(float duration, float startAngle, float angleSpan, float radiusSpan)
{
    auto* action = new Spiral();
    if (!action->initWithDuration(duration, startAngle, angleSpan, radiusSpan)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Spiral::initWithDuration(float duration, float startAngle, float angleSpan, float radiusSpan)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _startAngle = startAngle;
    _angleSpan = angleSpan;
    _radiusSpan = radiusSpan;
    // A zero centre stands for one not taken yet; update() fills it in from the target.
    _center = gx::Vec2::ZERO;
    return true;
}

Spiral* Spiral::clone() const
{
    return Spiral::create(_duration, _startAngle, _angleSpan, _radiusSpan);
}

Spiral* Spiral::reverse() const
{
    return clone();
}

void Spiral::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
}

void Spiral::update(float time)
{
    if (_target == nullptr) {
        return;
    }
    // The centre is taken at the first update rather than at the start, and it must then stay
    // fixed: the node's position moves along the spiral, so reading it again would make the spiral
    // wander.
    if (_center.x == 0 && _center.y == 0) {
        _center = _target->getPosition();
    }
    // Angle and radius both grow evenly with time, and the angle is in radians. From angle 0 with
    // a span of pi and a radius span of 10, the halfway point is at pi/2 and a radius of 5 times
    // Kit::pixel(), so only y differs from the centre.
    const float angle = _startAngle + _angleSpan * time;
    const float radius = _radiusSpan * time * static_cast<float>(Kit::pixel());
    _target->setPosition(_center.x + radius * std::cos(angle), _center.y + radius * std::sin(angle));
}

// ---- Parallax --------------------------------------------------------------------------------

Parallax* Parallax::create(float duration, const gx::Vec2& offset)
{
    auto* action = new Parallax();
    if (!action->initWithDuration(duration, offset)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Parallax::initWithDuration(float duration, const gx::Vec2& offset)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _offset = offset;
    return true;
}

Parallax* Parallax::clone() const
{
    return Parallax::create(_duration, _offset);
}

Parallax* Parallax::reverse() const
{
    return clone();
}

// Turns the offset from a distance into a fraction of the node's scaled size, the unit in which
// anchors are given. An offset of 10 on a node 200 wide at scale 0.5 becomes 10 / 100 = 0.1.
void Parallax::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _baseAnchor = target->getAnchorPoint();
    const gx::Size& size = target->getContentSize();
    const float w = size.width * target->getScaleX();
    const float h = size.height * target->getScaleY();
    // A node without width or height cannot shift its anchor that way.
    _offset.x = w != 0 ? _offset.x / w : 0.0f;
    _offset.y = h != 0 ? _offset.y / h : 0.0f;
}

void Parallax::update(float /*time*/)
{
    if (_target == nullptr) {
        return;
    }
    const Lens::Stage& stage = Lens::getStage();
    // Without a parallax function the shift is zero and the node stays on its base anchor.
    const gx::Vec2 p = stage.parallax != nullptr ? stage.parallax() : gx::Vec2::ZERO;
    // Set from the saved anchor each time, not from the current one, so the shift follows the
    // parallax value and does not build up.
    _target->setAnchorPoint(gx::Vec2(_baseAnchor.x + _offset.x * p.x, _baseAnchor.y + _offset.y * p.y));
}

// ---- Sink ------------------------------------------------------------------------------------

Sink* Sink::create(float duration)
{
    auto* action = new Sink();
    if (!action->initWithDuration(duration)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

Sink* Sink::clone() const
{
    return Sink::create(_duration);
}

Sink* Sink::reverse() const
{
    return clone();
}

void Sink::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<gx::Sprite*>(target);
    // Tells update() that _rect and _size were really taken from a sprite.
    _isSprite = sprite != nullptr;
    if (sprite != nullptr) {
        _rect = sprite->getTextureRect();
        _size = sprite->getContentSize();
    }
}

// Shows less and less of the texture while the node itself loses only a quarter of its height.
// From a height of 40, halfway gives a texture height of 20 and a node height of 35; the end gives
// 0 and 30. Both heights are cut to whole numbers and computed from the saved values, so nothing
// shrinks twice.
void Sink::update(float time)
{
    auto* sprite = dynamic_cast<gx::Sprite*>(_target);
    if (sprite == nullptr || !_isSprite) {
        return;
    }
    gx::Rect rect = _rect;
    rect.size.height = std::trunc(_rect.size.height * (1.0f - time));
    gx::Size size = _size;
    size.height = std::trunc(_size.height * (1.0f - 0.25f * time));
    sprite->setTextureRect(rect, false, size);
}

// ---- Slide -----------------------------------------------------------------------------------

namespace {

float signOf(float v)
{
    return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// One axis only: the larger part keeps its sign (y on a tie).
gx::Vec2 slideAxis(const gx::Vec2& d)
{
    // With a zero part the two signs already give a single axis, and two zeros give no direction
    // at all. Otherwise (3, -5) becomes (0, -1) and (2, 2) becomes (0, 1).
    if (d.x == 0 || d.y == 0) {
        return gx::Vec2(signOf(d.x), signOf(d.y));
    }
    if (std::fabs(d.x) > std::fabs(d.y)) {
        return gx::Vec2(signOf(d.x), 0);
    }
    return gx::Vec2(0, signOf(d.y));
}

}  // namespace

Slide* Slide::create(float duration, const gx::Vec2& position, const gx::Vec2& direction,
                     const std::string& frameName, gx::Sprite* second)
{
    auto* action = new Slide();
    if (!action->initWithDuration(duration, position, direction, frameName, second)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Slide::initWithDuration(float duration, const gx::Vec2& position, const gx::Vec2& direction,
                             const std::string& frameName, gx::Sprite* second)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    // The direction is kept as it was given, so that clone() can pass on the same arguments.
    _given = direction;
    _direction = slideAxis(direction);
    _second = second;
    _frameName = frameName;
    _position = position;
    // The frame is looked up once, here, so it has to be in the cache before the action is
    // created. An unknown name gives an empty rectangle, and the updates then show nothing.
    gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    _frameRect = frame != nullptr ? frame->getRect() : gx::Rect::ZERO;
    return true;
}

Slide* Slide::clone() const
{
    // The clone drives the same second sprite as this action.
    return Slide::create(_duration, _position, _given, _frameName, _second);
}

Slide* Slide::reverse() const
{
    return clone();
}

void Slide::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
}

// Divides the frame between two sprites at a line that moves with time. With a height of 100 and
// time 0.3, the target shows the first 70 rows and the second sprite the remaining 30, placed 70
// above _position. At the end the second sprite shows the whole frame at _position itself.
void Slide::update(float time)
{
    auto* sprite = dynamic_cast<gx::Sprite*>(_target);
    if (sprite == nullptr) {
        return;
    }
    const gx::Rect& r = _frameRect;
    const float upper = (1.0f - time) * r.size.height;
    sprite->setTextureRect(gx::Rect(r.origin.x, r.origin.y, r.size.width, upper));
    // The second sprite is optional; without it the target's part just shrinks away.
    if (_second != nullptr) {
        _second->setTextureRect(gx::Rect(r.origin.x, r.origin.y + upper, r.size.width, time * r.size.height));
        _second->setPosition(_position.x, _position.y + upper);
    }
}

// ---- Tally -----------------------------------------------------------------------------------

Tally* Tally::create(float duration, std::function<std::string(float)> text)
{
    auto* action = new Tally();
    if (!action->initWithDuration(duration, std::move(text))) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool Tally::initWithDuration(float duration, std::function<std::string(float)> text)
{
    // Every tally shows something: without a function it is no action.
    if (!text || !ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _text = std::move(text);
    return true;
}

Tally* Tally::clone() const
{
    // The function is copied, not moved, so this action can still use its own.
    return Tally::create(_duration, _text);
}

Tally* Tally::reverse() const
{
    return clone();
}

void Tally::startWithTarget(gx::Node* target)
{
    ActionInterval::startWithTarget(target);
}

void Tally::update(float time)
{
    // Only a label can show the text; for another target the function is not even called. The
    // function gets the progress and does any counting or formatting itself.
    if (auto* label = dynamic_cast<gx::Label*>(_target)) {
        label->setString(_text(time));
    }
}
