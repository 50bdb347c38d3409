// Routing over the area's tiles: the grid the shared path finder searches,
// and the search wrapper that snaps both ends to walkable tiles and limits
// how often a search runs (one in any 6 steps, across all areas) and how
// long a path it hands back.
#include "area/Area.h"

#include "world/Blocks.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "play/Tick.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "systems/CollisionSystem.h"

namespace {

constexpr int kSearchSteps = 256;
constexpr size_t kLongestPath = 48;
constexpr int kTicksBetweenSearches = 6;
constexpr uint64_t kFilterFriend = 0x20;
constexpr uint64_t kFilterFire = 0x800000;

// The tick of the last search; 0 lets the next one run at once.
int64_t lastPathfindTick = 0;

}  // namespace

bool Area::pathfindIsOpen(int x, int y, Dir dir) const
{
    addDir(dir, x, y);
    return pathfindCanEnter(x, y);
}

bool Area::pathfindCanEnter(int x, int y) const
{
    if (pathfindEid == 0) {
        return isValidPos(x, y) && Blocks::is(pos, x, y, kTilesOpen);
    }
    // An entity is routed: the cell is open where its own box would touch
    // nothing that stops it.
    const CollisionComponent& body = System::Ent::getCollision(pathfindEid);
    const MoveComponent& move = System::Ent::getMove(pathfindEid);
    uint64_t mask = move.mask & ~kFilterFriend;
    if ((body.mask & kFilterFire) != 0 && (move.flags & MoveComponent::kNoGravity) == 0) {
        mask |= kFilterFire;
    }
    return CollisionSystem::getObstacle(pathfindEid, mask, pathfindPlace(x, y, body.size), body.size) == 0;
}

V3f Area::pathfindPlace(int x, int y, const V3f& size)
{
    return V3f((static_cast<float>(x) + 0.5f) * blockSize.x,
               static_cast<float>(y) * blockSize.y + blockSize.y / 2 - size.y / 2, 0.0f);
}

void Area::findPathfindStart(int& x, int& y) const
{
    const float cx = static_cast<float>(x);
    const float cy = static_cast<float>(y);
    float best = static_cast<float>(width * height * 2);
    for (int ty = 0; ty < height; ++ty) {
        for (int tx = 0; tx < width; ++tx) {
            if (!Blocks::is(pos, tx, ty, kTilesOpen)) {
                continue;
            }
            const float dx = static_cast<float>(tx) - cx;
            const float dy = static_cast<float>(ty) - cy;
            const float d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                x = tx;
                y = ty;
            }
        }
    }
}

void Area::pathfind(const System::Ent& e, const V3f& from, const V3f& to, CellList& path)
{
    path.clear();
    const int64_t now = Tick::getTick();
    if (lastPathfindTick > 0 && now - lastPathfindTick < kTicksBetweenSearches) {
        return;
    }
    lastPathfindTick = now;
    Cell start;
    Cell goal;
    getTilePos(from, start.first, start.second);
    getTilePos(to, goal.first, goal.second);
    findPathfindStart(start.first, start.second);
    findPathfindStart(goal.first, goal.second);
    pathfindEid = e.eid;
    getPath(start, goal, path, kSearchSteps);
    pathfindEid = 0;
    if (path.size() < 2) {
        path.clear();
    } else if (path.size() > kLongestPath) {
        path.resize(kLongestPath);
    }
}

void Area::resetPathfindTimer()
{
    lastPathfindTick = 0;
}

gx::Vec2 Area::getTilePos(const Cell& cell)
{
    return gx::Vec2((static_cast<float>(cell.first) + 0.5f) * blockSize.x,
                    (static_cast<float>(cell.second) + 0.5f) * blockSize.y);
}
