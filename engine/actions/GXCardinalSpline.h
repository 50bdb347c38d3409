#pragma once
// Smooth paths through control points.
//
// PointArray holds the points (copies, in order); gxCardinalSplineAt gives a
// point of one cardinal spline segment; CardinalSplineTo moves a node along
// such a path through absolute points, CardinalSplineBy through points
// relative to where the node stood at the start, and the Catmull-Rom
// versions do the same with the tension fixed at 0.5.
//
// A spline action keeps what other actions move the node by: every change of
// the node's position it did not make itself is summed, and the sum is added
// to the path in every later update, so the node carries on from where it
// was pushed rather than snapping back.
//
// Map: PointArray; gxCardinalSplineAt; CardinalSplineTo; CardinalSplineBy;
// CatmullRomTo; CatmullRomBy.

#include <sys/types.h>

#include <utility>
#include <vector>

#include "actions/GXActionInterval.h"
#include "renderer/GXVec2.h"

namespace gx {

class PointArray : public Ref, public Clonable {
public:
    // The capacity is only a hint.
    static PointArray* create(ssize_t capacity);

    PointArray() = default;
    ~PointArray() override = default;

    bool initWithCapacity(ssize_t capacity);

    void addControlPoint(const Vec2& controlPoint);
    // Before the point at the index; the count appends.
    void insertControlPoint(const Vec2& controlPoint, ssize_t index);
    // Throws std::out_of_range for an index not below the count.
    void replaceControlPoint(const Vec2& controlPoint, ssize_t index);
    void removeControlPointAtIndex(ssize_t index);
    // The index is clamped into 0 .. count - 1: negative gives the first
    // point, too large the last. Throws std::out_of_range when empty.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_controlPoints.size()); }

    // A new array with the points last to first.
    PointArray* reverse() const;
    void reverseInline();
    PointArray* clone() const override;

    const std::vector<Vec2>& getControlPoints() const { return _controlPoints; }
    void setControlPoints(std::vector<Vec2> controlPoints) { _controlPoints = std::move(controlPoints); }

private:
    std::vector<Vec2> _controlPoints;
};

// The point at t (0 gives p1, 1 gives p2) of the cardinal spline segment
// between p1 and p2; tension 0 is Catmull-Rom, 1 straight lines.
Vec2 gxCardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

// The point at lt of the segment that starts at control point p, its
// neighbours taken with the array's clamping.
Vec2 cardinalSplineSegmentAt(const PointArray& points, ssize_t p, float tension, float lt);

// segments + 1 points along the whole path, for drawing: the path is cut in
// as many equal parts as there are control points, and the last sample is
// the last control point. Empty without control points or segments.
std::vector<Vec2> cardinalSplinePoints(const PointArray& points, float tension, unsigned int segments);

class CardinalSplineTo : public ActionInterval {
public:
    // Null for null points.
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    CardinalSplineTo() = default;
    ~CardinalSplineTo() override;

    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points; }
    // Retains the new points and releases the old ones.
    void setPoints(PointArray* points);
    float getTension() const { return _tension; }

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    // With fewer than two points the node stays on the one point there is
    // (none: nothing happens).
    void update(float time) override;
    // Places the node and remembers where.
    virtual void updatePosition(const Vec2& newPos);

protected:
    PointArray* _points = nullptr;  // retained
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy() = default;

    CardinalSplineBy* clone() const override;
    // The same path walked backwards from its end, relative to the node.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& newPos) override;

protected:
    // The points of the reverse of a relative path.
    static PointArray* reversedSteps(const PointArray* points);

    Vec2 _startPosition;
};

class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);

    CatmullRomTo() = default;
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);

    CatmullRomBy() = default;
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;
};

}  // namespace gx
