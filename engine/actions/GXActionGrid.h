#pragma once
// Effects that run on a NodeGrid and move its grid's mesh. When an effect
// starts it gives the node a fresh grid of the effect's size and activates it
// (deactivating the one there), unless the grid there is marked for reuse
// (ReuseGrid): then, when that grid is active and of the same size, the effect
// keeps it and starts from the shape the previous effect left.
//
// An effect started on a node that is not a NodeGrid does nothing, and so
// does one whose node holds a grid of another size or kind (a marked grid that
// was inactive or of another size at the start): effects never write outside
// the grid that is there.
//
// The amplitude wrappers run an inner effect and hand it an envelope through
// setAmplitudeRate on every update, then pass the update on: AccelAmplitude
// t^rate, DeccelAmplitude (1-t)^rate, AccelDeccelAmplitude rising to 1 at the
// middle and falling back.
//
// StopGrid switches the node's grid off (the node draws normally again);
// ReuseGrid marks it for the next effects. Main thread only.

#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "renderer/GXGeometry.h"

namespace gx {

class GridBase;
class Grid3D;
class NodeGrid;
class TiledGrid3D;
struct Quad3;
class Vec3;

class GridAction : public ActionInterval {
public:
    bool initWithDuration(float duration, const Size& gridSize);

    const Size& getGridSize() const { return _gridSize; }

    // The abstract bases have no clone; reverse runs a clone backwards in time.
    GridAction* clone() const override { return nullptr; }
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

    // A new autoreleased grid of the effect's kind and size (none here).
    virtual GridBase* getGrid() { return nullptr; }

protected:
    GridAction() = default;

    void cacheTargetAsGridNode();
    // The grid the effect may work on: the node's grid when it is one the
    // effect started with (or took over) and of the effect's size; else null.
    GridBase* workingGrid() const;

    Size _gridSize;
    NodeGrid* _gridNodeTarget = nullptr;  // not retained: the target
};

class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    Grid3DAction* clone() const override { return nullptr; }

    Vec3 getVertex(const Vec2& position) const;
    Vec3 getOriginalVertex(const Vec2& position) const;
    void setVertex(const Vec2& position, const Vec3& vertex);
    Rect getGridRect() const;

protected:
    Grid3DAction() = default;
    // The target's grid as a Grid3D of the effect's size, or null.
    Grid3D* grid3D() const;
};

class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    TiledGrid3DAction* clone() const override { return nullptr; }

    Quad3 getTile(const Vec2& position) const;
    Quad3 getOriginalTile(const Vec2& position) const;
    void setTile(const Vec2& position, const Quad3& coords);

protected:
    TiledGrid3DAction() = default;
    // The target's grid as a TiledGrid3D of the effect's size, or null:
    // updates do nothing without one.
    TiledGrid3D* tiledGrid() const;
};

// The shared part of the three amplitude wrappers: the inner action and the rate.
class AmplitudeEnvelope : public ActionInterval {
public:
    bool initWithAction(Action* action, float duration);

    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }
    Action* getInnerAction() const { return _other; }

    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    AmplitudeEnvelope() = default;
    ~AmplitudeEnvelope() override;

    virtual float envelope(float time) const = 0;

    float _rate = 1.0f;
    Action* _other = nullptr;  // retained
};

class AccelDeccelAmplitude : public AmplitudeEnvelope {
public:
    static AccelDeccelAmplitude* create(Action* action, float duration);
    AccelDeccelAmplitude* clone() const override;
    AccelDeccelAmplitude* reverse() const override;

protected:
    AccelDeccelAmplitude() = default;
    float envelope(float time) const override;
};

class AccelAmplitude : public AmplitudeEnvelope {
public:
    static AccelAmplitude* create(Action* action, float duration);
    AccelAmplitude* clone() const override;
    AccelAmplitude* reverse() const override;

protected:
    AccelAmplitude() = default;
    float envelope(float time) const override;
};

class DeccelAmplitude : public AmplitudeEnvelope {
public:
    static DeccelAmplitude* create(Action* action, float duration);
    DeccelAmplitude* clone() const override;
    DeccelAmplitude* reverse() const override;

protected:
    DeccelAmplitude() = default;
    float envelope(float time) const override;
};

class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    StopGrid() = default;
    void cacheTargetAsGridNode();

    NodeGrid* _gridNodeTarget = nullptr;  // not retained
};

class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);

    bool initWithTimes(int times);
    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

protected:
    ReuseGrid() = default;
    void cacheTargetAsGridNode();

    NodeGrid* _gridNodeTarget = nullptr;  // not retained
    int _times = 0;
};

}  // namespace gx
