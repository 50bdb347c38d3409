/*
 * Evaluates cardinal splines over a list of control points and moves a node along them during an
 * action. Control goes from startWithTarget, which fixes each segment's share of the time and the
 * reference position, to update, which turns the time into a segment and a local parameter,
 * evaluates the curve there and hands the result to updatePosition. That virtual step is where
 * absolute and relative paths part. It must record the position it sets, since the next update
 * measures outside moves against it. Cloning or reversing an action copies its points, so the new
 * one can be edited without touching the old.
 */
#include "actions/GXCardinalSpline.h"

#include <algorithm>

#include "scene/GXNode.h"

namespace gx {

// ---- PointArray -------------------------------------------------------------------------

PointArray* PointArray::create(ssize_t capacity)
{
    auto* points = new PointArray();
    points->initWithCapacity(capacity);
    points->autorelease();
    return points;
}

bool PointArray::initWithCapacity(ssize_t /*capacity*/)
{
    // Initialising an array again drops the points it held.
    _controlPoints.clear();
    return true;
}

void PointArray::addControlPoint(const Vec2& controlPoint)
{
    _controlPoints.push_back(controlPoint);
}

void PointArray::insertControlPoint(const Vec2& controlPoint, ssize_t index)
{
    // Out-of-range indices are pulled in rather than refused: with three points, -2 inserts in
    // front and 9 appends.
    const ssize_t at = std::clamp<ssize_t>(index, 0, count());
    _controlPoints.insert(_controlPoints.begin() + at, controlPoint);
}

void PointArray::replaceControlPoint(const Vec2& controlPoint, ssize_t index)
{
    _controlPoints.at(static_cast<size_t>(index)) = controlPoint;
}

void PointArray::removeControlPointAtIndex(ssize_t index)
{
    // An index outside the array is ignored here, while replaceControlPoint throws for one.
    if (index >= 0 && index < count()) {
        _controlPoints.erase(_controlPoints.begin() + index);
    }
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const
{
    // On an empty array the clamped index is -1, which at() refuses.
    const ssize_t clamped = std::min(count() - 1, std::max<ssize_t>(index, 0));
    return _controlPoints.at(static_cast<size_t>(clamped));
}

PointArray* PointArray::reverse() const
{
    PointArray* reversed = create(count());
    reversed->_controlPoints.assign(_controlPoints.rbegin(), _controlPoints.rend());
    return reversed;
}

void PointArray::reverseInline()
{
    std::reverse(_controlPoints.begin(), _controlPoints.end());
}

PointArray* PointArray::clone() const
{
    PointArray* copy = create(count());
    copy->_controlPoints = _controlPoints;
    return copy;
}

// ---- the curve --------------------------------------------------------------------------

Vec2 gxCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Scales the neighbours' pull: tension 0 gives 0.5, tension 1 gives 0 and leaves only p1 and
    // p2 in the sum.
    const float s = (1.0f - tension) / 2.0f;

    // The four weights add up to 1 whatever t is, so shifting all four points shifts the curve by
    // the same amount. With tension 0 and t = 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);

    const float x = (p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4);
    const float y = (p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
    return Vec2(x, y);
}

Vec2 cardinalSplineSegmentAt(const PointArray& points, ssize_t p, float tension, float lt)
{
    // At the ends the clamped point stands in for the neighbour that does not exist: p = 0 reads
    // points 0, 0, 1 and 2 when there are at least three.
    return gxCardinalSplineAt(points.getControlPointAtIndex(p - 1), points.getControlPointAtIndex(p),
                              points.getControlPointAtIndex(p + 1), points.getControlPointAtIndex(p + 2), tension,
                              lt);
}

std::vector<Vec2> cardinalSplinePoints(const PointArray& points, float tension, unsigned int segments)
{
    std::vector<Vec2> out;
    const ssize_t count = points.count();
    if (count == 0 || segments == 0) {
        return out;
    }
    out.reserve(segments + 1);
    // A part is 1 / count here, while the action uses 1 / (count - 1). With 4 points and 8
    // segments, i = 5 gives dt = 0.625, p = 2 and lt = 0.5.
    const float delta = 1.0f / static_cast<float>(count);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ssize_t p = count - 1;
        float lt = 1.0f;
        if (dt != 1.0f) {
            p = static_cast<ssize_t>(dt / delta);
            lt = (dt - delta * static_cast<float>(p)) / delta;
        }
        out.push_back(cardinalSplineSegmentAt(points, p, tension, lt));
    }
    return out;
}

// ---- CardinalSplineTo -------------------------------------------------------------------

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension)
{
    if (points == nullptr) {
        return nullptr;
    }
    auto* action = new CardinalSplineTo();
    action->initWithDuration(duration, points, tension);
    action->autorelease();
    return action;
}

CardinalSplineTo::~CardinalSplineTo()
{
    GX_SAFE_RELEASE(_points);
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    setPoints(points);
    _tension = tension;
    return true;
}

void CardinalSplineTo::setPoints(PointArray* points)
{
    // Retaining comes first for the case that the same array is set again: releasing it first
    // could destroy it.
    GX_SAFE_RETAIN(points);
    GX_SAFE_RELEASE(_points);
    _points = points;
}

CardinalSplineTo* CardinalSplineTo::clone() const
{
    return create(_duration, _points->clone(), _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const
{
    return create(_duration, _points->reverse(), _tension);
}

void CardinalSplineTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The share of t one segment takes (unused with fewer than two points).
    const ssize_t count = _points->count();
    // Five points make four segments of 0.25 each.
    _deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time)
{
    const ssize_t count = _points->count();
    if (count == 0 || _target == nullptr) {
        return;
    }
    ssize_t p = 0;
    float lt = 0.0f;
    if (count == 1) {
        // One point: every segment is that point.
    } else if (time == 1.0f) {
        // p + 1 is clamped back to the last point, and lt = 1 gives that end of the segment, so
        // the path finishes on the last point.
        p = count - 1;
        lt = 1.0f;
    } else {
        // With five points, time 0.6 gives p = 2 and lt = (0.6 - 0.5) / 0.25 = 0.4.
        p = static_cast<ssize_t>(time / _deltaT);
        lt = (time - _deltaT * static_cast<float>(p)) / _deltaT;
    }

    Vec2 newPos = cardinalSplineSegmentAt(*_points, p, _tension, lt);

    // Moves made by others since the last update are kept for good.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) {
        _accumulatedDiff += diff;
    }
    // The whole sum is added each time because newPos comes from the path alone: a push of (5, 0)
    // shifts this and every later position by 5.
    newPos += _accumulatedDiff;

    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos)
{
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

// ---- CardinalSplineBy -------------------------------------------------------------------

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension)
{
    if (points == nullptr) {
        return nullptr;
    }
    auto* action = new CardinalSplineBy();
    action->initWithDuration(duration, points, tension);
    action->autorelease();
    return action;
}

CardinalSplineBy* CardinalSplineBy::clone() const
{
    return create(_duration, _points->clone(), _tension);
}

// Works on a copy, so the given points stay as they are. Points at 0, 10 and 30 become 0, -20 and
// -30: the steps 10 and 20 are walked as -20, then -10.
PointArray* CardinalSplineBy::reversedSteps(const PointArray* points)
{
    PointArray* copy = points->clone();
    const ssize_t count = copy->count();
    if (count == 0) {
        return copy;
    }
    // The first point, then the step from each point to the next.
    Vec2 p = copy->getControlPointAtIndex(0);
    // p keeps the original previous point, because slot i - 1 already holds a step.
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = copy->getControlPointAtIndex(i);
        copy->replaceControlPoint(current - p, i);
        p = current;
    }

    // The steps backwards, negated and summed from the end point.
    PointArray* reversed = copy->reverse();
    p = reversed->getControlPointAtIndex(count - 1);
    reversed->removeControlPointAtIndex(count - 1);
    p = -p;
    reversed->insertControlPoint(p, 0);
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 absolute = -reversed->getControlPointAtIndex(i) + p;
        reversed->replaceControlPoint(absolute, i);
        p = absolute;
    }
    return reversed;
}

CardinalSplineBy* CardinalSplineBy::reverse() const
{
    return create(_duration, reversedSteps(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target)
{
    CardinalSplineTo::startWithTarget(target);
    _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPos)
{
    // The outside moves are already in newPos. What is recorded must include the start position,
    // or the next update would take that offset for a move made by others.
    const Vec2 p = newPos + _startPosition;
    _target->setPosition(p);
    _previousPosition = p;
}

// ---- Catmull-Rom ------------------------------------------------------------------------

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points)
{
    if (points == nullptr) {
        return nullptr;
    }
    auto* action = new CatmullRomTo();
    action->initWithDuration(duration, points);
    action->autorelease();
    return action;
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomTo* CatmullRomTo::clone() const
{
    return create(_duration, _points->clone());
}

CatmullRomTo* CatmullRomTo::reverse() const
{
    return create(_duration, _points->reverse());
}

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points)
{
    if (points == nullptr) {
        return nullptr;
    }
    auto* action = new CatmullRomBy();
    action->initWithDuration(duration, points);
    action->autorelease();
    return action;
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points)
{
    return CardinalSplineTo::initWithDuration(duration, points, 0.5f);
}

CatmullRomBy* CatmullRomBy::clone() const
{
    return create(_duration, _points->clone());
}

CatmullRomBy* CatmullRomBy::reverse() const
{
    // Relative points cannot simply be listed backwards as in CatmullRomTo: the reverse path has
    // to begin where the node then stands.
    return create(_duration, reversedSteps(_points));
}

}  // namespace gx
