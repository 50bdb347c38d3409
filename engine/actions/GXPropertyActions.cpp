/*
 * Animates one property of a node over time: create builds the action, startWithTarget reads the
 * node's present value, and update(t) applies the change reached at progress t. startWithTarget
 * must therefore run before update, and the node's state at that moment, not at creation, decides
 * the path. MoveTo, JumpTo and BezierTo turn their absolute goal into an offset at the start and
 * leave the moving to their By class. Position changes go through stackedPosition, so they add up
 * with other movers, while rotation, skew, scale, opacity and colour are overwritten at each step.
 * ActionFloat passes its value to a callback instead.
 */
#include "actions/GXPropertyActions.h"

#include <cmath>

#include "actions/GXTweenFunction.h"
#include "scene/GXNode.h"

namespace gx {

namespace {

// Ignores what init returns, so a negative jump or blink count still yields an action and not
// null. Since init runs once, before this function returns, the lambdas can capture the parameters
// of create by reference and even move out of them.
template <typename T, typename Init>
T* madeAnyway(T* action, Init init)
{
    // These initialisers report bad counts but still leave a usable action,
    // which the create functions hand out all the same.
    init(action);
    // Gives up the reference that new made, so a caller that wants to keep the action must retain
    // it.
    action->autorelease();
    return action;
}

// Stacking: whatever moved the node since this action last placed it is added
// to the action's start, then the node goes to start + offset.
template <typename V>
V stackedPosition(V& start, V& previous, const V& current, const V& offset)
{
    // Example on one axis: start 10, previous 60, but something else has pushed the node to 65.
    // The start becomes 10 + (65 - 60) = 15, and with an offset of 60 the node goes to 75, push
    // included. With nobody interfering the difference is zero and the start stays put.
    start = start + (current - previous);
    // Must be the position handed to the node: if previous lagged behind, the next step would take
    // this action's own movement for somebody else's and add it twice.
    previous = start + offset;
    return previous;
}

// The low 8 bits of the truncated from + delta x t: values outside 0..255 wrap.
uint8_t channel(float delta, float from, float t)
{
    // Going through int gives the wrap: 200 + 100 x 1 is 300, which is stored as 44, and -10 is
    // stored as 246. A progress within 0..1 between two values in 0..255 stays in range.
    return static_cast<uint8_t>(static_cast<int>(delta * t + from));
}

// In the 2D case x and y carry the two rotation skew angles and z is a plain 0, so one Vec3 start
// serves both modes. writeRotation is its counterpart and must be given the same is3D.
Vec3 readRotation(const Node* node, bool is3D)
{
    return is3D ? node->getRotation3D() : Vec3(node->getRotationSkewX(), node->getRotationSkewY(), 0.0f);
}

// Works from the fixed start at each step, not from the node's present angle, so rounding does not
// build up and any rotation set by others meanwhile is overwritten. In 2D mode the z parts are
// ignored.
void writeRotation(Node* node, bool is3D, const Vec3& start, const Vec3& delta, float t)
{
    if (is3D) {
        node->setRotation3D(Vec3(delta.x * t + start.x, delta.y * t + start.y, delta.z * t + start.z));
    } else {
        node->setRotationSkewX(start.x + delta.x * t);
        node->setRotationSkewY(start.y + delta.y * t);
    }
}

// Wraps the start into (-turn, turn) and picks the short way to the end.
void shortestTurn(float& start, float& delta, float end, float turn)
{
    // fmod takes the sign of its first argument, so a negative start stays negative: -400 with a
    // turn of 360 becomes -40.
    start = start > 0.0f ? std::fmod(start, turn) : std::fmod(start, -turn);
    delta = end - start;
    // From 350 to 10 the difference is -340, which becomes +20, so the angle runs up to 370 and
    // not back through 180. At most one full turn is added or taken away: from 0 to 720 still
    // travels 360. A difference of exactly 180 is kept as it is.
    if (delta > 180.0f) {
        delta -= 360.0f;
    }
    if (delta < -180.0f) {
        delta += 360.0f;
    }
}

}  // namespace

// ---- MoveBy / MoveTo -------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition)
{
    return madeAnyway(new MoveBy(), [&](MoveBy* a) { return a->initWithDuration(duration, deltaPosition); });
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition)
{
    return initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        // With both set to the same position, the first update finds no outside movement unless
        // the node was moved after the start.
        _previousPosition = _startPosition = target->getPosition3D();
    }
}

void MoveBy::update(float t)
{
    if (_target != nullptr) {
        // The node's position is read afresh at each step, since its distance from
        // _previousPosition is what tells stackedPosition how far others have moved it. The helper
        // also updates both stored positions.
        _target->setPosition3D(
            stackedPosition(_startPosition, _previousPosition, _target->getPosition3D(), _positionDelta * t));
    }
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    // The 2D form also has a goal for depth: z is brought to 0 from wherever the node stands.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    return madeAnyway(new MoveTo(), [&](MoveTo* a) { return a->initWithDuration(duration, position); });
}

bool MoveTo::initWithDuration(float duration, const Vec2& position)
{
    return initWithDuration(duration, Vec3(position.x, position.y, 0.0f));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const
{
    // Copies the absolute goal and not _positionDelta, which belongs to the node and place of the
    // last start.
    return create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (target != nullptr) {
        // Turns the goal into an offset for MoveBy::update: from (20, 0) to (100, 50) it is (80,
        // 50). Movement added by others during the run is kept on top, so the node then ends that
        // much away from _endPosition.
        _positionDelta = _endPosition - target->getPosition3D();
    }
}

// ---- RotateBy / RotateTo -----------------------------------------------------------------

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return madeAnyway(new RotateBy(), [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle); });
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    return madeAnyway(new RotateBy(),
                [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngleZ_X, deltaAngleZ_Y); });
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D)
{
    return madeAnyway(new RotateBy(), [&](RotateBy* a) { return a->initWithDuration(duration, deltaAngle3D); });
}

bool RotateBy::initWithDuration(float duration, float deltaAngle)
{
    // A single angle is the 2D case with the same change on both rotation axes.
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y)
{
    ActionInterval::initWithDuration(duration);
    _deltaAngle = Vec3(deltaAngleZ_X, deltaAngleZ_Y, 0.0f);
    // Selects 2D mode for the whole life of the action: reading, writing, clone and reverse all
    // follow this flag, so it has to be set together with _deltaAngle.
    _is3D = false;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D)
{
    ActionInterval::initWithDuration(duration);
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const
{
    // The overload chosen sets _is3D in the copy, which is how the mode is carried over; the 2D
    // form drops z, which is 0 there.
    return _is3D ? create(_duration, _deltaAngle) : create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const
{
    return _is3D ? create(_duration, -_deltaAngle) : create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _startAngle = readRotation(target, _is3D);
    }
}

void RotateBy::update(float t)
{
    if (_target != nullptr) {
        // Unlike RotateTo, the change is used as given, with no short way: 720 makes two full
        // turns.
        writeRotation(_target, _is3D, _startAngle, _deltaAngle, t);
    }
}

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY)
{
    return madeAnyway(new RotateTo(), [&](RotateTo* a) { return a->initWithDuration(duration, dstAngleX, dstAngleY); });
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D)
{
    return madeAnyway(new RotateTo(), [&](RotateTo* a) { return a->initWithDuration(duration, dstAngle3D); });
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = Vec3(dstAngleX, dstAngleY, 0.0f);
    _is3D = false;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D)
{
    ActionInterval::initWithDuration(duration);
    _dstAngle = dstAngle3D;
    _is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const
{
    return _is3D ? create(_duration, _dstAngle) : create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startAngle = readRotation(target, _is3D);
    // Each axis picks its short way on its own, so two axes may turn in opposite directions. In 2D
    // mode the z start and goal are both 0, which leaves its difference at 0.
    shortestTurn(_startAngle.x, _diffAngle.x, _dstAngle.x, 360.0f);
    shortestTurn(_startAngle.y, _diffAngle.y, _dstAngle.y, 360.0f);
    shortestTurn(_startAngle.z, _diffAngle.z, _dstAngle.z, 360.0f);
}

void RotateTo::update(float t)
{
    if (_target != nullptr) {
        // At t = 1 this writes start + difference, which can be a whole turn away from the
        // requested number: 350 to 10 ends at 370, the same direction.
        writeRotation(_target, _is3D, _startAngle, _diffAngle, t);
    }
}

// ---- SkewTo / SkewBy ---------------------------------------------------------------------

SkewTo* SkewTo::create(float t, float sx, float sy)
{
    return madeAnyway(new SkewTo(), [&](SkewTo* a) { return a->initWithDuration(t, sx, sy); });
}

bool SkewTo::initWithDuration(float t, float sx, float sy)
{
    ActionInterval::initWithDuration(t);
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const
{
    return create(_duration, _endSkewX, _endSkewY);
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    // X wraps by a half turn, Y by a whole one.
    _startSkewX = target->getSkewX();
    // The start is replaced by its wrapped value, and update counts from that. A node skewed by
    // 200 starts from 20, and with a goal of 30 it moves by 10.
    shortestTurn(_startSkewX, _deltaX, _endSkewX, 180.0f);
    _startSkewY = target->getSkewY();
    shortestTurn(_startSkewY, _deltaY, _endSkewY, 360.0f);
}

void SkewTo::update(float t)
{
    if (_target != nullptr) {
        _target->setSkewX(t * _deltaX + _startSkewX);
        _target->setSkewY(_startSkewY + t * _deltaY);
    }
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY)
{
    return madeAnyway(new SkewBy(), [&](SkewBy* a) { return a->initWithDuration(t, deltaSkewX, deltaSkewY); });
}

bool SkewBy::initWithDuration(float t, float deltaSkewX, float deltaSkewY)
{
    // The base class receives the changes as if they were goals; startWithTarget replaces them
    // once the node's skew is known. _skewX and _skewY keep the changes themselves, and clone and
    // reverse rely on these since the end fields are overwritten.
    SkewTo::initWithDuration(t, deltaSkewX, deltaSkewY);
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const
{
    return create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const
{
    return create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target)
{
    SkewTo::startWithTarget(target);
    // The base call is needed for the wrapped starts, but its short-way differences must give way
    // to the requested change, or a skew by 300 would turn into one by -60. These lines therefore
    // have to follow it.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

// ---- JumpBy / JumpTo ---------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps)
{
    return madeAnyway(new JumpBy(), [&](JumpBy* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    // A negative count leaves offset, height and jump count as they were, though the duration is
    // already set. Zero is accepted and gives a straight slide, since the arc below stays flat.
    if (jumps < 0) {
        return false;
    }
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const
{
    return create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const
{
    return create(_duration, Vec2(-_delta.x, -_delta.y), _height, _jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _previousPos = _startPosition = target->getPosition();
    }
}

void JumpBy::update(float t)
{
    if (_target != nullptr) {
        // Position within the current jump, 0 at take-off and close to 1 before landing. With 2
        // jumps, t = 0.25 gives 0.5, the middle of the first.
        float frac = std::fmod(static_cast<float>(_jumps) * t, 1.0f);
        // The product f(1 - f) peaks at 0.25 in mid-jump, so the factor 4 makes the peak equal to
        // _height: 4 x 100 x 0.5 x 0.5 = 100. The straight climb _delta.y x t is added to it. At t
        // = 1 the fraction is 0 again, so the node lands on the offset itself.
        float y = 4.0f * _height * frac * (1.0f - frac) + _delta.y * t;
        float x = _delta.x * t;
        _target->setPosition(stackedPosition(_startPosition, _previousPos, _target->getPosition(), Vec2(x, y)));
    }
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return madeAnyway(new JumpTo(), [&](JumpTo* a) { return a->initWithDuration(duration, position, height, jumps); });
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    if (jumps < 0) {
        return false;
    }
    _endPosition = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const
{
    return create(_duration, _endPosition, _height, _jumps);
}

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    // Uses the _startPosition that the base call has just recorded, so the order matters. clone
    // passes on _endPosition, as this offset only fits the current start.
    _delta = _endPosition - _startPosition;
}

// ---- BezierBy / BezierTo -----------------------------------------------------------------

BezierBy* BezierBy::create(float t, const gxBezierConfig& c)
{
    return madeAnyway(new BezierBy(), [&](BezierBy* a) { return a->initWithDuration(t, c); });
}

bool BezierBy::initWithDuration(float t, const gxBezierConfig& c)
{
    ActionInterval::initWithDuration(t);
    _config = c;
    return true;
}

BezierBy* BezierBy::clone() const
{
    return create(_duration, _config);
}

BezierBy* BezierBy::reverse() const
{
    gxBezierConfig r;
    r.endPosition = -_config.endPosition;
    // Running the curve backwards swaps the control points and measures them from the old end.
    // With an end at (100, 0) and controls (20, 50) and (80, 50), the reverse has controls (-20,
    // 50) and (-80, 50) and an end at (-100, 0).
    r.controlPoint_1 = _config.controlPoint_2 + (-_config.endPosition);
    r.controlPoint_2 = _config.controlPoint_1 + (-_config.endPosition);
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _previousPosition = _startPosition = target->getPosition();
    }
}

void BezierBy::update(float t)
{
    if (_target != nullptr) {
        // The curve begins at 0 because the configuration is relative to the start;
        // stackedPosition adds the start position afterwards.
        float x = tweenfunc::bezieratFunction(0.0f, _config.controlPoint_1.x, _config.controlPoint_2.x,
                                              _config.endPosition.x, t);
        float y = tweenfunc::bezieratFunction(0.0f, _config.controlPoint_1.y, _config.controlPoint_2.y,
                                              _config.endPosition.y, t);
        _target->setPosition(
            stackedPosition(_startPosition, _previousPosition, _target->getPosition(), Vec2(x, y)));
    }
}

BezierTo* BezierTo::create(float t, const gxBezierConfig& c)
{
    return madeAnyway(new BezierTo(), [&](BezierTo* a) { return a->initWithDuration(t, c); });
}

bool BezierTo::initWithDuration(float t, const gxBezierConfig& c)
{
    ActionInterval::initWithDuration(t);
    _toConfig = c;
    return true;
}

BezierTo* BezierTo::clone() const
{
    // Hands over the absolute points. _config holds offsets from the last start and would bend the
    // copy's path wrongly if taken for positions.
    return create(_duration, _toConfig);
}

void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    // All three points are made relative to the node's start, as BezierBy::update expects.
    // _toConfig is left untouched, so a later start from another place works out its own offsets.
    _config.controlPoint_1 = _toConfig.controlPoint_1 - _startPosition;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// ---- ScaleTo / ScaleBy -------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy)
{
    // The two-axis form also has a goal for z: its scale is brought to 1, whatever the node had.
    return create(duration, sx, sy, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz)
{
    return madeAnyway(new ScaleTo(), [&](ScaleTo* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target == nullptr) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // A difference taken from the node's scale at the start: going from 2 to 0.5 it is -1.5, so
    // half way the scale is 1.25.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t)
{
    if (_target != nullptr) {
        _target->setScaleX(t * _deltaX + _startScaleX);
        _target->setScaleY(t * _deltaY + _startScaleY);
        _target->setScaleZ(t * _deltaZ + _startScaleZ);
    }
}

ScaleBy* ScaleBy::create(float duration, float s)
{
    return create(duration, s, s, s);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy)
{
    // Here 1 is a factor and not a goal, so the z scale stays as it is.
    return create(duration, sx, sy, 1.0f);
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz)
{
    return madeAnyway(new ScaleBy(), [&](ScaleBy* a) { return a->initWithDuration(duration, sx, sy, sz); });
}

ScaleBy* ScaleBy::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const
{
    // Reciprocal factors undo the scaling: 4 is answered by 0.25. The factors must not be 0 for
    // this.
    return create(_duration, 1.0f / _endScaleX, 1.0f / _endScaleY, 1.0f / _endScaleZ);
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // For this class the end fields hold factors, so the differences set by the base call are
    // replaced: a scale of 2 with a factor of 3 gives 6 - 2 = 4 and ends at 6. The end fields
    // themselves are not changed, which lets clone and reverse read the factors at any time.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

// ---- Blink -----------------------------------------------------------------------------------

Blink* Blink::create(float duration, int blinks)
{
    return madeAnyway(new Blink(), [&](Blink* a) { return a->initWithDuration(duration, blinks); });
}

bool Blink::initWithDuration(float duration, int blinks)
{
    ActionInterval::initWithDuration(duration);
    // On a negative count _times keeps its earlier value, while the new duration stands.
    if (blinks < 0) {
        return false;
    }
    _times = blinks;
    return true;
}

Blink* Blink::clone() const
{
    return create(_duration, _times);
}

Blink* Blink::reverse() const
{
    // Blinking has no direction, so the reverse is simply another copy.
    return create(_duration, _times);
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        // Remembered for stop, since the blinking itself overwrites the node's visibility.
        _originalState = target->isVisible();
    }
}

void Blink::stop()
{
    if (_target != nullptr) {
        // Puts back the visibility found at the start, also when the action is cut short in a
        // hidden phase. It comes before the base call, while _target is still at hand.
        _target->setVisible(_originalState);
    }
    ActionInterval::stop();
}

void Blink::update(float t)
{
    // The last step leaves the visibility to stop, which restores it.
    if (_target != nullptr && !isDone()) {
        // The share of the progress that one blink takes: 4 blinks give slices of 0.25.
        float slice = 1.0f / static_cast<float>(_times);
        float m = std::fmod(t, slice);
        // Each blink is hidden in its first half and shown in its second. With slices of 0.25, t =
        // 0.3 lies 0.05 into a slice and hides the node, while t = 0.45 lies 0.2 into it and shows
        // it.
        _target->setVisible(m > slice * 0.5f);
    }
}

// ---- FadeTo / FadeIn / FadeOut -----------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return madeAnyway(new FadeTo(), [&](FadeTo* a) { return a->initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
    }
}

// Shared start of FadeIn and FadeOut. The goal is settled only now, because a linked action knows
// its own starting opacity only once it has been started; that action must therefore have run
// first. Without a link the default, fully opaque or fully transparent, is used. It calls the
// ActionInterval start directly and records the opacity itself.
void FadeTo::startTowards(Node* target, const FadeTo* link, uint8_t defaultOpacity)
{
    ActionInterval::startWithTarget(target);
    _toOpacity = link != nullptr ? link->_fromOpacity : defaultOpacity;
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float time)
{
    if (_target != nullptr) {
        // The difference may be negative, for fading down. A progress above 1, as an overshooting
        // easing can give, may wrap: from 200 to 255 at t = 1.1 the sum is 260.5, stored as 4.
        _target->setOpacity(channel(static_cast<float>(_toOpacity - _fromOpacity), _fromOpacity, time));
    }
}

FadeIn* FadeIn::create(float d)
{
    return madeAnyway(new FadeIn(), [&](FadeIn* a) { return a->initWithDuration(d, 255); });
}

FadeIn* FadeIn::clone() const
{
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    FadeOut* action = FadeOut::create(_duration);
    // Links the fade-out to this action so that it returns to the opacity this one started from: a
    // fade-in begun at 80 is undone back to 80 and not to 0. The cast is needed because reverse is
    // const while the setter takes a non-const pointer.
    action->setReverseAction(const_cast<FadeIn*>(this));
    return action;
}

void FadeIn::startWithTarget(Node* target)
{
    // The goal is 255 unless this action was made by FadeOut::reverse, in which case it is the
    // opacity that fade-out started from.
    startTowards(target, _reverseAction, 255);
}

FadeOut* FadeOut::create(float d)
{
    return madeAnyway(new FadeOut(), [&](FadeOut* a) { return a->initWithDuration(d, 0); });
}

FadeOut* FadeOut::clone() const
{
    // Only the duration is copied; a link set by reverse is not, so the copy fades all the way to
    // 0.
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    FadeIn* action = FadeIn::create(_duration);
    // The mirror of FadeIn::reverse: a fade-out begun at 120 is answered by a fade-in that stops
    // at 120.
    action->setReverseAction(const_cast<FadeOut*>(this));
    return action;
}

void FadeOut::startWithTarget(Node* target)
{
    startTowards(target, _reverseAction, 0);
}

// ---- TintTo / TintBy ---------------------------------------------------------------------

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return madeAnyway(new TintTo(), [&](TintTo* a) { return a->initWithDuration(duration, red, green, blue); });
}

TintTo* TintTo::create(float duration, const Color3B& color)
{
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const
{
    return create(_duration, _to);
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _from = target->getColor();
    }
}

void TintTo::update(float time)
{
    if (_target != nullptr) {
        // Each channel moves on its own from the colour read at the start. The subtraction is done
        // in int, so going from 200 to 50 gives -150 and not a wrapped byte.
        _target->setColor(Color3B(channel(static_cast<float>(_to.r - _from.r), _from.r, time),
                                  channel(static_cast<float>(_to.g - _from.g), _from.g, time),
                                  channel(static_cast<float>(_to.b - _from.b), _from.b, time)));
    }
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return madeAnyway(new TintBy(),
                [&](TintBy* a) { return a->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

// The changes are signed 16-bit so that they can darken as well as brighten, and can span the full
// range from -255 to 255.
bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const
{
    return create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const
{
    // Negating an int16_t yields an int, hence the casts back to the parameter type.
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        const Color3B& color = target->getColor();
        _fromR = color.r;
        _fromG = color.g;
        _fromB = color.b;
    }
}

void TintBy::update(float time)
{
    if (_target != nullptr) {
        // Nothing is clamped: a red of 200 with a change of 100 passes 255 on the way and ends at
        // 44. The changes have to suit the node's colour at the start.
        _target->setColor(Color3B(channel(_deltaR, _fromR, time), channel(_deltaG, _fromG, time),
                                  channel(_deltaB, _fromB, time)));
    }
}

// ---- ActionFloat -------------------------------------------------------------------------

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback)
{
    // callback is this function's own by-value copy, so it can be moved on into the action.
    return madeAnyway(new ActionFloat(),
                [&](ActionFloat* a) { return a->initWithDuration(duration, from, to, std::move(callback)); });
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback)
{
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const
{
    // The callback is copied, so the original and the clone each call their own function object.
    // reverse does the same with the two ends exchanged.
    return create(_duration, _from, _to, _callback);
}

ActionFloat* ActionFloat::reverse() const
{
    return create(_duration, _to, _from, _callback);
}

void ActionFloat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

// The parameter is the progress; the distance between the two ends is _delta. From 10 to 30 at
// 0.25 the value is 30 - 20 x 0.75 = 15. The target is not consulted, so the callback runs even
// without a node.
void ActionFloat::update(float delta)
{
    // Reaches `to` exactly at the end.
    float value = _to - _delta * (1.0f - delta);
    // An empty std::function would throw when called, so an action without a callback just runs
    // out its time.
    if (_callback) {
        _callback(value);
    }
}

}  // namespace gx
