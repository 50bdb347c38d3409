// Area geometry: tile and world positions, walls, margins, quadrants and
// sides, neighbouring areas, edge positions and position texts.
//
// Neighbour lookups step one area only: a tile index below -width or at
// 2 x width and beyond lands in the direct neighbour with an index that is
// still outside. Callers pass indices at most one area away.
#include "area/Area.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "systems/CollisionSystem.h"

namespace {

// Turns tile indices into world positions and back, and tells where a tile or point lies: within
// the walls, the margins, a quadrant, a side or a neighbouring area. Several point overloads first
// get the tile from getTilePos and then call the index version. The neighbour lookups share
// adjustPos and differ in what they return when no neighbour is there. For entries, a maze route
// tells through which side to leave, and the open border tiles of that side give the position.
constexpr int kEdgeRouteSteps = 2048;

// The part without the blanks around it: " rand" reads as "rand".
std::string trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isWhitespace(text[first])) {
        ++first;
    }
    while (last > first && isWhitespace(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

}  // namespace

// ---- tile and world positions -----------------------------------------------------

gx::Vec2 Area::getTilePos(int x, int y)
{
    return gx::Vec2((static_cast<float>(x) + 0.5f) * blockSize.x, static_cast<float>(y) * blockSize.y);
}

void Area::getTilePos(const V2f& p, int& x, int& y)
{
    // Takes off the half tile that the other overload adds, then rounds: 3.5 tile widths give
    // column 3. Heights have no such half, so a row reaches from half a tile below its base line
    // to half a tile above: 2.4 tile heights are row 2, 2.6 are row 3.
    x = static_cast<int>(lroundf(p.x / Blocks::blockSizeX - 0.5f));
    y = static_cast<int>(lroundf(p.y / Blocks::blockSizeY));
}

void Area::getTilePos(const V3f& p, int& x, int& y)
{
    getTilePos(V2f(p.x, p.y), x, y);
}

gx::Vec2 Area::snapTilePos(const V3f& p)
{
    int x = 0;
    int y = 0;
    getTilePos(p, x, y);
    return getTilePos(x, y);
}

float Area::getTileDist(int x1, int y1, int x2, int y2)
{
    const float dx = static_cast<float>(x1 - x2);
    const float dy = static_cast<float>(y1 - y2);
    return std::sqrt(dx * dx + dy * dy);
}

int Area::getTileMaxZ(const V3f& p) const
{
    int x = 0;
    int y = 0;
    getTilePos(p, x, y);
    return Blocks::getZ(pos, x, y) + Blocks::getHeight(pos, x, y);
}

int Area::getTileMaxZClamped(const V3f& p) const
{
    return static_cast<int>(clampf(static_cast<float>(getTileMaxZ(p)), -blockSize.y, 60.0f));
}

// ---- walls -------------------------------------------------------------------------------

bool Area::isWithinWalls(int x, int y, int extra) const
{
    // With width 20, height 15 and t = 2, x runs from 3 to 16 and y from 2 to 10. clampWithinWalls
    // writes the same limits as inclusive ends, so change both together.
    const int t = wallThickness + extra;
    return t < x && x < width - t - 1 && t <= y && y < height - t - 2;
}

void Area::clampWithinWalls(int& x, int& y, int extra) const
{
    const int t = wallThickness + extra;
    x = clampi(x, t + 1, width - t - 2);
    y = clampi(y, t, height - t - 3);
}

namespace {

// Steps 1..7 from (x, y) by (dx, dy) until a tile is neither a wall nor the
// hidden stairs; that count, or -1.
int stepsOutOfWall(const Area& area, int x, int y, int dx, int dy)
{
    for (int j = 1; j <= 7; ++j) {
        const V3i tile(x + j * dx, y + j * dy, 0);
        if (!Blocks::is(area.pos, tile.x, tile.y, kTileWall) && area.hiddenStairs != tile) {
            return j;
        }
    }
    return -1;
}

}  // namespace

int Area::getWallThicknessX(int x, int y) const
{
    // Walks towards the middle column, and west from centerX itself. An open tile right beside (x,
    // y) gives 1; -1 means that seven steps found no way out.
    return stepsOutOfWall(*this, x, y, x < centerX ? 1 : -1, 0);
}

int Area::getWallThicknessY(int x, int y) const
{
    return stepsOutOfWall(*this, x, y, 0, y < centerY ? 1 : -1);
}

// ---- margins and visibility ----------------------------------------------------------------

void Area::setMargins(float x0, float x1, float y0, float y1)
{
    marginX0 = x0;
    marginX1 = x1;
    marginY0 = y0;
    marginY1 = y1;
}

bool Area::isWithinMargin(const V3f& p, const V3f& box) const
{
    const float halfWidth = box.x / 2.0f;
    return margin.getMinX() < p.x - halfWidth && p.x + halfWidth < margin.getMaxX() &&
           margin.getMinY() < p.y && p.y + box.y < margin.getMaxY();
}

CompassDir Area::getMarginDir(const gx::Vec2& p) const
{
    // x is tested before y, so a point beyond a corner gives west or east. The lower limits still
    // count as inside, the upper ones as outside.
    if (p.x < margin.getMinX()) {
        return kCompassW;
    }
    if (p.x >= margin.getMaxX()) {
        return kCompassE;
    }
    if (p.y < margin.getMinY()) {
        return kCompassS;
    }
    if (p.y >= margin.getMaxY()) {
        return kCompassN;
    }
    return kCompassNone;
}

bool Area::isWithinArea(const V3f& p, float shrink) const
{
    if (size.x <= 0.0f || size.y <= 0.0f) {
        return false;
    }
    const float up = p.y / size.y;
    // The shrink comes off both sides in width but only off the top in height: with 0.2, x may lie
    // from 10 to 90 percent and y from 0 to 80 percent.
    return std::fabs(p.x - size.x / 2.0f) / size.x <= (1.0f - shrink) / 2.0f && up >= 0.0f &&
           up <= 1.0f - shrink;
}

bool Area::isOffscreen(const System::Ent& ent) const
{
    if (size.x <= 0.0f || size.y <= 0.0f) {
        return true;
    }
    float w = ent.collision->size.x;
    float h = ent.collision->size.y;
    if (ent.render->full()) {
        w = static_cast<float>(ent.render->width);
        h = static_cast<float>(ent.render->height);
    }
    const V3f& p = ent.position->pos;
    const bool across = -w / 2.0f - 1.0f <= p.x && p.x <= size.x + w / 2.0f + 1.0f;
    // The position is the middle of the lower edge, so an entity is gone at the bottom only after
    // its full height, but at the top once its base is past the area by half a tile and one unit.
    const bool up = -h - 1.0f <= p.y && p.y <= size.y + 1.0f + blockSize.y / 2.0f;
    return !(across && up);
}

// ---- quadrants, sides and directions ---------------------------------------------------------

Quadrant Area::getQuadrant(int x, int y) const
{
    // Half the size is the middle here, not centerX: with width 21 it is 10.5, so tile 10 is west
    // and tile 11 east. A tile exactly on the middle counts as east or north.
    const float fx = static_cast<float>(x) - static_cast<float>(width) / 2.0f;
    const float fy = static_cast<float>(y) - static_cast<float>(height) / 2.0f;
    if (fx < 0.0f) {
        return fy < 0.0f ? kQuadrantSW : kQuadrantNW;
    }
    return fy < 0.0f ? kQuadrantSE : kQuadrantNE;
}

Quadrant Area::getQuadrant(const V3f& p) const
{
    int x = 0;
    int y = 0;
    getTilePos(p, x, y);
    return getQuadrant(x, y);
}

CompassDir Area::getCompassDir(int x, int y, unsigned mask) const
{
    if (x == centerX && y == centerY) {
        return kCompassNone;
    }
    return compassDirectionFromVector(static_cast<float>(x - centerX), static_cast<float>(y - centerY),
                                      mask);
}

CompassDir Area::getCompassDir(const V3f& p, unsigned mask) const
{
    int x = 0;
    int y = 0;
    getTilePos(p, x, y);
    return getCompassDir(x, y, mask);
}

Dir Area::getDir(int x, int y) const
{
    const float w2 = static_cast<float>(width) / 2.0f;
    const float fx = static_cast<float>(x) - w2;
    const float fy = static_cast<float>(y) - static_cast<float>(height) / 2.0f;
    const float m = std::fabs(fx) * static_cast<float>(height) / static_cast<float>(width);
    const float d = m - std::fabs(fy);
    // Far out, the answer is the side the tile lies towards; nearer in, it is a side of the other
    // axis. With width 20 and height 16, tile (18, 4) has fx 8, fy -4 and m 6.4, so 10 - 4 - 6.4
    // is below 0 and gives east. Tile (10, 1) has m 0 and fy -7, so 10 - 7 is 3 and gives west.
    if (w2 - std::fabs(fy) - m < 0.0f) {
        if (d < 0.0f) {
            return fy >= 0.0f ? kDirNorth : kDirSouth;
        }
        return fx >= 0.0f ? kDirEast : kDirWest;
    }
    if (d < 0.0f) {
        return fx < 0.0f ? kDirEast : kDirWest;
    }
    return fy < 0.0f ? kDirNorth : kDirSouth;
}

// ---- neighbouring areas -------------------------------------------------------------------------

void Area::adjustPos(V3i& p, int& x, int& y) const
{
    // x and y are handled apart, so an index past a corner ends in the diagonal neighbour. With
    // width 20, x = -1 becomes 19 one area west and x = 20 becomes 0 one area east.
    if (x < 0) {
        p.x -= 1;
        x += width;
    } else if (x >= width) {
        p.x += 1;
        x -= width;
    }
    if (y < 0) {
        p.y -= 1;
        y += height;
    } else if (y >= height) {
        p.y += 1;
        y -= height;
    }
}

Area& Area::area(int& x, int& y)
{
    V3i p = pos;
    adjustPos(p, x, y);
    if (p != pos) {
        Area& other = area(p);
        if (other.width >= 1) {
            return other;
        }
    }
    return *this;
}

Area* Area::getAreaXY(int& x, int& y) const
{
    V3i p = pos;
    adjustPos(p, x, y);
    if (p == pos) {
        return const_cast<Area*>(this);
    }
    // Negative places are refused before area() is asked. Even when nullptr is returned, x and y
    // have already been moved over the border, so a caller that needs the old indices must keep a
    // copy.
    if (p.x >= 0 && p.y >= 0) {
        Area& other = area(p);
        if (other.width >= 1) {
            return &other;
        }
    }
    return nullptr;
}

Area* Area::getArea(int x, int y) const
{
    Area* self = const_cast<Area*>(this);
    V3i p = pos;
    adjustPos(p, x, y);
    if (p == pos || p.x < 0 || p.y < 0) {
        return self;
    }
    Area& other = area(p);
    return other.width >= 1 ? &other : self;
}

Area* Area::getArea(const V3f& p) const
{
    int x = 0;
    int y = 0;
    getTilePos(p, x, y);
    return getArea(x, y);
}

Area* Area::getArea(CompassDir d)
{
    if (d == kCompassNone) {
        return this;
    }
    V3i target = pos;
    addCompassDir(d, target.x, target.y);
    // Without a usable area there, the target is pulled back into the maze: north-west from place
    // (0, 3) aims at (-1, 4), which becomes (0, 4), the area to the north. West from (0, 3) ends
    // on its own place and returns this.
    if (area(target).width < 1) {
        if (World::hasMaze(pos.z)) {
            const Maze& maze = World::getMaze(pos.z);
            target.x = clampi(target.x, 0, maze.getSizeX() - 1);
            target.y = clampi(target.y, 0, maze.getSizeY() - 1);
            if (!maze.isValidPos(target.x, target.y)) {
                target = pos;
            }
        } else {
            target = pos;
        }
    }
    return target != pos ? &area(target) : this;
}

// ---- entry positions ----------------------------------------------------------------------------------

void Area::findEdgePositionFor(const V3i& target, Quadrant from, Quadrant& outQuadrant,
                               CompassDir& outDir) const
{
    // These defaults stand when the path is empty or does not leave the area, so kCompassNone
    // tells the caller that there is no exit.
    outQuadrant = kQuadrantSW;
    outDir = kCompassNone;
    Cell start(2 * pos.x, 2 * pos.y);
    addQuadrant(from, start.first, start.second);
    CellList path;
    World::getMaze(pos.z).getPath(start, Cell(2 * target.x, 2 * target.y), path, kEdgeRouteSteps);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Cell& current = path[i];
        const Cell& next = path[i + 1];
        // The route runs on 2 x 2 cells per area, so halving a cell gives its area: a step from
        // (3, 4) to (4, 4) leaves area (1, 2), and (3, 4) gives the quadrant.
        if (next.first / 2 != pos.x || next.second / 2 != pos.y) {
            outQuadrant = quadrant(current.first, current.second);
            // Doubling maps four directions onto eight. The added 8 keeps a direction of -1 from
            // giving a negative result: -2 + 8 is 6.
            outDir = static_cast<CompassDir>((2 * Pathfinder::getDir(current, next) + 8) % 8);
            return;
        }
    }
}

V3f Area::getEdgePosition(Quadrant q, Dir side, float left, float right, float bottom, float top) const
{
    int middleX = 0;
    int middleY = 0;
    switch (side) {
    case kDirSouth: middleX = centerX; middleY = 0; break;
    case kDirWest: middleX = 0; middleY = centerY; break;
    case kDirNorth: middleX = centerX; middleY = height - 1; break;
    case kDirEast: middleX = width - 1; middleY = centerY; break;
    default: break;
    }
    // An open tile in the middle of the side wins over the quadrant and is returned without the
    // inset added at the end.
    if (side >= kDirSouth && side <= kDirEast && Blocks::is(pos, middleX, middleY, kTilesOpen)) {
        return V3f(V2f(getTilePos(middleX, middleY)), 0.0f);
    }

    // The strip of the side in the quarter's half; a side outside 0..3 scans
    // tile (0, 0) alone.
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const bool westHalf = q == kQuadrantSW || q == kQuadrantNW;
    const bool southHalf = q == kQuadrantSE || q == kQuadrantSW;
    if (side == kDirSouth || side == kDirNorth) {
        y0 = y1 = side == kDirSouth ? 0 : height - 1;
        x0 = westHalf ? 0 : centerX;
        x1 = westHalf ? centerX : 2 * centerX;
    } else if (side == kDirWest || side == kDirEast) {
        x0 = x1 = side == kDirWest ? 0 : width - 1;
        y0 = southHalf ? 0 : centerY - 1;
        y1 = southHalf ? centerY : 2 * centerY - 1;
    }

    float sumX = 0.0f;
    float sumY = 0.0f;
    int count = 0;
    bool runOver = false;
    // Averages the first run of open tiles and stops at the closed tile after it, so that two
    // openings do not average to a point in the wall between them. Open columns 2, 3 and 4 give
    // (2.5 + 3.5 + 4.5) / 3 = 3.5 tile widths, the middle of column 3.
    for (int y = y0; y <= y1 && !runOver; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (Blocks::is(pos, x, y, kTilesOpen)) {
                const gx::Vec2 p = getTilePos(x, y);
                sumX += p.x;
                sumY += p.y;
                ++count;
            } else if (count > 0) {
                runOver = true;
                break;
            }
        }
    }
    V3f result;
    if (count > 0) {
        result = V3f(sumX / static_cast<float>(count), sumY / static_cast<float>(count), 0.0f);
    }
    switch (side) {
    case kDirWest: result.x += left; break;
    case kDirEast: result.x -= right; break;
    case kDirSouth: result.y += bottom; break;
    case kDirNorth: result.y -= top; break;
    default: break;
    }
    return result;
}

gx::Vec2 Area::getEdgePosition(const V3f& box, uint64_t mask, const gx::Vec2& away, float minDist,
                               int index) const
{
    std::vector<gx::Vec2> candidates;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x != 0 && x != width - 1 && y != 0 && y != height - 1) {
                continue;
            }
            gx::Vec2 p = getTilePos(x, y);
            if (mask != 0 && CollisionSystem::getCollision(0, mask, V3f(p.x, p.y, 0.0f), box) != 0) {
                continue;
            }
            const float dx = p.x - away.x;
            const float dy = p.y - away.y;
            if (minDist != 0 && dx * dx + dy * dy < minDist * minDist) {
                continue;
            }
            // Moves the point outwards by the box, after the collision and distance tests have
            // used the tile's own position. As x comes first, corner tiles move sideways only.
            if (x == 0) {
                p.x -= box.x;
            } else if (x == width - 1) {
                p.x += box.x;
            } else if (y == 0) {
                p.y -= 3 * box.y;
            } else {
                p.y += box.y;
            }
            candidates.push_back(p);
        }
    }
    if (candidates.empty() || width <= 0) {
        return gx::Vec2(0, 0);
    }
    const int tileIndex = std::max(index, 0);
    // The index is read as a tile number, row by row: 45 in a width of 20 is tile (5, 2). The
    // division needs the width test above.
    const int pick = Blocks::getRand2(pos, tileIndex % width, tileIndex / width);
    return candidates[static_cast<size_t>(pick) % candidates.size()];
}

void Area::parsePosition(V3f& out, const std::string& text) const
{
    if (text.empty()) {
        out = V3f::ZERO;
        return;
    }
    // None of the keywords holds a 'b', so one in the text means a value for parseBlockSize. It
    // runs first on the whole text, and the loop skips parts that end in 'b' to keep its results.
    if (contains(text, 'b')) {
        Constants::parseBlockSize(text, out);
    }
    std::vector<std::string> parts;
    split(text, ',', parts, true);
    IntValF* const components[3] = {&out.x, &out.y, &out.z};
    const float spans[3] = {size.x, size.y, size.z};
    const float tiles[3] = {blockSize.x, blockSize.y, blockSize.z};
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string part = trimmed(parts[k]);
        if (part == "rand") {
            const float r = drandf();
            // For x and y the old value is replaced: r = 0 gives half the span, r = 1 gives 0.8 of
            // it. For z the random share is added to out.z.
            if (k < 2) {
                *components[k] = (r * 0.5f * 0.6f + 0.5f) * spans[k];
            } else if (k == 2) {
                *components[k] += drandf01() * spans[k];
            }
        } else if (part == "target-rand") {
            // Adds to what out already holds, so the caller must put the target there first.
            if (k < 3) {
                *components[k] += drandf() * 3.0f * tiles[k];
            }
        } else if (part == "ground" && k == 2) {
            // Reads out.x and out.y, so the parts must be handled in order, with z last.
            out.z = static_cast<float>(getTileMaxZ(out));
        } else if (!part.empty() && part.back() != 'b' && k < 3) {
            *components[k] = parseFloat(part);
        }
    }
}
