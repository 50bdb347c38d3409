// Map: GridAction; Grid3DAction; TiledGrid3DAction; the amplitude wrappers;
// StopGrid and ReuseGrid.
#include "actions/GXActionGrid.h"

#include <cmath>
#include <new>

#include "actions/GXActionFactory.h"
#include "actions/GXGrid.h"
#include "scene/GXNodeGrid.h"

namespace gx {

namespace {

// Gives null both for a null target and for a node that is not a NodeGrid, so callers need one
// check to cover the two cases.
NodeGrid* asGridNode(Node* target)
{
    return dynamic_cast<NodeGrid*>(target);
}

}  // namespace

// ---- GridAction ---------------------------------------------------------------------------

bool GridAction::initWithDuration(float duration, const Size& gridSize)
{
    // The duration is set first, so a failure there leaves _gridSize as it was.
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _gridSize = gridSize;
    return true;
}

// The typed pointer is taken from _target, so the base startWithTarget must have run before this.
void GridAction::cacheTargetAsGridNode()
{
    _gridNodeTarget = asGridNode(_target);
}

// The clone, not this action, is what runs backwards. A class whose clone gives null, such as the
// abstract bases, therefore has no reverse either.
ActionInterval* GridAction::reverse() const
{
    GridAction* copy = clone();
    return copy == nullptr ? nullptr : ReverseTime::create(copy);
}

// The order matters: the base stores the target, then the cast is cached, and only then may
// getGrid run, because its overrides read the grid rectangle from _gridNodeTarget.
void GridAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    cacheTargetAsGridNode();
    if (_gridNodeTarget == nullptr) {
        return;
    }
    GridBase* targetGrid = _gridNodeTarget->getGrid();
    // A marked grid is never replaced here, even when it is inactive or its size differs. With a
    // marked 10x10 grid and a 16x12 effect, the node keeps the 10x10 grid, and workingGrid then
    // gives null to this effect.
    if (targetGrid != nullptr && targetGrid->getReuseGrid() > 0) {
        if (targetGrid->isActive() && targetGrid->getGridSize().width == _gridSize.width &&
            targetGrid->getGridSize().height == _gridSize.height) {
            targetGrid->reuse();
        }
        return;
    }
    GridBase* grid = getGrid();
    // This check comes before the old grid is touched, so a failed creation leaves the node with
    // its old grid still active.
    if (grid == nullptr) {
        return;
    }
    if (targetGrid != nullptr && targetGrid->isActive()) {
        targetGrid->setActive(false);
    }
    _gridNodeTarget->setGrid(grid);
    grid->setActive(true);
}

// The node's grid is looked up on every call instead of being kept from the start, so a grid
// swapped during the run is noticed. Both dimensions must match exactly, since the effect computes
// its positions for _gridSize.
GridBase* GridAction::workingGrid() const
{
    if (_gridNodeTarget == nullptr) {
        return nullptr;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    if (grid == nullptr || grid->getGridSize().width != _gridSize.width ||
        grid->getGridSize().height != _gridSize.height) {
        return nullptr;
    }
    return grid;
}

// ---- Grid3DAction -------------------------------------------------------------------------

GridBase* Grid3DAction::getGrid()
{
    return Grid3D::create(_gridSize, _gridNodeTarget != nullptr ? _gridNodeTarget->getGridRect() : Rect::ZERO);
}

// The cast adds the check of kind to workingGrid's check of size: a tiled grid of equal dimensions
// still gives null.
Grid3D* Grid3DAction::grid3D() const
{
    return dynamic_cast<Grid3D*>(workingGrid());
}

// Without a usable grid the result is a default Vec3, which a caller can't tell apart from a real
// vertex with that value.
Vec3 Grid3DAction::getVertex(const Vec2& position) const
{
    Grid3D* grid = grid3D();
    return grid != nullptr ? grid->getVertex(position) : Vec3();
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const
{
    Grid3D* grid = grid3D();
    return grid != nullptr ? grid->getOriginalVertex(position) : Vec3();
}

// The write is dropped silently when there is no matching grid, so effects can call this on every
// update without checking first.
void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex)
{
    if (Grid3D* grid = grid3D()) {
        grid->setVertex(position, vertex);
    }
}

Rect Grid3DAction::getGridRect() const
{
    Grid3D* grid = grid3D();
    return grid != nullptr ? grid->getGridRect() : Rect::ZERO;
}

// ---- TiledGrid3DAction --------------------------------------------------------------------

GridBase* TiledGrid3DAction::getGrid()
{
    return TiledGrid3D::create(_gridSize,
                               _gridNodeTarget != nullptr ? _gridNodeTarget->getGridRect() : Rect::ZERO);
}

// Null for a plain Grid3D too, even one of the right size, because tiles and shared vertices are
// accessed through different classes.
TiledGrid3D* TiledGrid3DAction::tiledGrid() const
{
    return dynamic_cast<TiledGrid3D*>(workingGrid());
}

Quad3 TiledGrid3DAction::getTile(const Vec2& position) const
{
    TiledGrid3D* grid = tiledGrid();
    return grid != nullptr ? grid->getTile(position) : Quad3();
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const
{
    TiledGrid3D* grid = tiledGrid();
    return grid != nullptr ? grid->getOriginalTile(position) : Quad3();
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords)
{
    if (TiledGrid3D* grid = tiledGrid()) {
        grid->setTile(position, coords);
    }
}

// ---- amplitude wrappers -------------------------------------------------------------------

bool AmplitudeEnvelope::initWithAction(Action* action, float duration)
{
    // A null inner action is refused here because startWithTarget and update use _other without a
    // check.
    if (action == nullptr || !ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _rate = 1.0f;
    // Retaining before releasing keeps the action alive when it is initialised again with the same
    // inner action.
    action->retain();
    GX_SAFE_RELEASE(_other);
    _other = action;
    return true;
}

AmplitudeEnvelope::~AmplitudeEnvelope()
{
    GX_SAFE_RELEASE(_other);
}

void AmplitudeEnvelope::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

// The amplitude is set before the update so that the inner action uses this step's value. The time
// itself goes through unchanged, and an inner action that is not an ActionInterval still gets its
// update, just no amplitude.
void AmplitudeEnvelope::update(float time)
{
    if (auto* interval = dynamic_cast<ActionInterval*>(_other)) {
        interval->setAmplitudeRate(envelope(time));
    }
    _other->update(time);
}

// The second half is folded back onto the first. Time 0.25 gives f = 0.5; time 0.75 gives 1.5,
// then 0.5, then 1 - 0.5 = 0.5. With rate 2 both yield 0.25, and time 0.5 yields the peak of 1.
float AccelDeccelAmplitude::envelope(float time) const
{
    float f = time * 2;
    if (f > 1) {
        f -= 1;
        f = 1 - f;
    }
    return powf(f, _rate);
}

float AccelAmplitude::envelope(float time) const
{
    return powf(time, _rate);
}

// With rate 2, time 0.5 gives 0.25 and time 1 gives 0. A rate of 0 makes the envelope a constant
// 1.
float DeccelAmplitude::envelope(float time) const
{
    return powf(1 - time, _rate);
}

// Reverse turns only the inner action around: the wrapper keeps its class, so a reversed
// AccelAmplitude still grows from start to end. An inner action that can't be cloned or reversed
// makes the wrapper's result null as well.
#define GX_AMPLITUDE_WRAPPER(Name)                                                                   \
    Name* Name::create(Action* action, float duration)                                              \
    {                                                                                                \
        return madeAction(new (std::nothrow) Name(),                                                       \
                    [&](Name* wrapper) { return wrapper->initWithAction(action, duration); });       \
    }                                                                                                \
    Name* Name::clone() const                                                                        \
    {                                                                                                \
        Action* inner = _other->clone();                                                             \
        return inner != nullptr ? create(inner, _duration) : nullptr;                                \
    }                                                                                                \
    Name* Name::reverse() const                                                                      \
    {                                                                                                \
        Action* inner = _other->reverse();                                                           \
        return inner != nullptr ? create(inner, _duration) : nullptr;                                \
    }

GX_AMPLITUDE_WRAPPER(AccelDeccelAmplitude)
GX_AMPLITUDE_WRAPPER(AccelAmplitude)
GX_AMPLITUDE_WRAPPER(DeccelAmplitude)

#undef GX_AMPLITUDE_WRAPPER

// ---- StopGrid and ReuseGrid ---------------------------------------------------------------

StopGrid* StopGrid::create()
{
    return madeAction(new (std::nothrow) StopGrid(), [](StopGrid*) { return true; });
}

void StopGrid::cacheTargetAsGridNode()
{
    _gridNodeTarget = asGridNode(_target);
}

// All the work happens at the start. The grid is only deactivated and stays attached to the node.
void StopGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    cacheTargetAsGridNode();
    if (_gridNodeTarget == nullptr) {
        return;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    if (grid != nullptr && grid->isActive()) {
        grid->setActive(false);
    }
}

StopGrid* StopGrid::clone() const
{
    return create();
}

// Switching a grid off has no opposite here, so the reverse is the same action again.
StopGrid* StopGrid::reverse() const
{
    return clone();
}

ReuseGrid* ReuseGrid::create(int times)
{
    return madeAction(new (std::nothrow) ReuseGrid(), [&](ReuseGrid* action) { return action->initWithTimes(times); });
}

bool ReuseGrid::initWithTimes(int times)
{
    _times = times;
    return true;
}

void ReuseGrid::cacheTargetAsGridNode()
{
    _gridNodeTarget = asGridNode(_target);
}

// The count is added to what is already there, so marks accumulate: 2 on a grid that holds 1 gives
// 3. An inactive grid gets no mark, so this must start while the earlier effect's grid is still
// active.
void ReuseGrid::startWithTarget(Node* target)
{
    ActionInstant::startWithTarget(target);
    cacheTargetAsGridNode();
    if (_gridNodeTarget == nullptr) {
        return;
    }
    GridBase* grid = _gridNodeTarget->getGrid();
    if (grid != nullptr && grid->isActive()) {
        grid->setReuseGrid(grid->getReuseGrid() + _times);
    }
}

ReuseGrid* ReuseGrid::clone() const
{
    return create(_times);
}

ReuseGrid* ReuseGrid::reverse() const
{
    return clone();
}

}  // namespace gx
