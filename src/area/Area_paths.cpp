// Open paths: the marks that join an area's exits through its level's maze,
// the exit points on its edges, and the tests the layout passes use to keep
// those paths clear.
//
// Sections: the marks (setOpenPaths, drawOpenPath), the exit points, and the
// path queries (isOpenPath, isExitPath, isExitPathTo). Nothing here draws
// from the random table: every choice reads a stored byte of a named tile.
#include "area/Area.h"
#include "area/Area_local.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/Blocks.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"
#include "world/World.h"

namespace {

constexpr unsigned kMarkOpenPath = 1;
constexpr unsigned kMarkExterior = 2;
constexpr unsigned kMarkPathway = 4;
constexpr unsigned kStraightDirs = 0x55;  // south, west, north, east

bool isInnerSide(Quadrant q, Dir d)
{
    return d == static_cast<Dir>((q + 5) % 4) || d == static_cast<Dir>((q + 6) % 4);
}

}  // namespace

// ---- the marks ---------------------------------------------------------------------

void Area::setOpenPaths()
{
    const Maze& maze = World::getMaze(pos.z);
    if (maze.getSizeX() < 1) {
        // No maze: a cross three tiles wide from the middle to the four
        // edges, without its middle block.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int dx = std::abs(x - centerX);
                const int dy = std::abs(y - centerY);
                if ((dy >= quarterY && dx <= 1) || (dx >= quarterX && dy <= 1)) {
                    Blocks::setFlags(pos, x, y, kMarkOpenPath | kMarkExterior);
                }
            }
        }
    } else {
        const bool interior = maze.isOpenInterior(pos.x, pos.y);
        bool centred[4];
        int offsets[4];
        int zeros[4] = {0, 0, 0, 0};
        for (int d = 0; d < 4; ++d) {
            const Dir side = static_cast<Dir>(d);
            centred[d] = hasDoor(side, kDoorOpenWall) || maze.areOpeningsCentered(pos.x, pos.y, side);
            offsets[d] = 0;
            if (pos.z == 0) {
                // Both areas of an edge read the same byte: tile (0, 0) of
                // the area south or west of it, unless that is a home or
                // stairs area.
                const Area* owner = this;
                if (side == kDirSouth) {
                    owner = getArea(kCompassS);
                } else if (side == kDirWest) {
                    owner = getArea(kCompassW);
                }
                if (owner->width < 1) {
                    owner = this;  // a missing neighbour reads through this area
                }
                if ((owner->flags & (kFlagHome | kFlagStairs)) == 0) {
                    offsets[d] = Blocks::getRand1(owner->pos, 0, 0);
                }
            }
        }
        drawOpenPath(maze, kMarkOpenPath, true, centred, offsets);
        drawOpenPath(maze, kMarkExterior, false, centred, offsets);
        drawOpenPath(maze, kMarkPathway, true, centred, zeros);
        if (interior) {
            OwnCells(*this).addMarks(quarterX, width - quarterX - 1, quarterY, height - quarterY - 1,
                                 kMarkOpenPath | kMarkExterior);
        }
    }
    recordExitPoints();
}

void Area::drawOpenPath(const Maze& maze, unsigned mark, bool includeInner, const bool* centred, const int* offsets)
{
    bool openWall[4];
    for (int d = 0; d < 4; ++d) {
        openWall[d] = hasDoor(static_cast<Dir>(d), kDoorOpenWall);
    }
    const int hx = centerX >> 1;
    const int hy = centerY >> 1;
    const OwnCells own(*this);
    for (int qi = 0; qi < 4; ++qi) {
        const Quadrant q = static_cast<Quadrant>(qi);
        int sx = 2 * pos.x;
        int sy = 2 * pos.y;
        addQuadrant(q, sx, sy);
        if (mark == kMarkPathway && !maze.hasPathwaySq(sx, sy)) {
            continue;
        }
        for (int d = 0; d < 4; ++d) {
            const Dir side = static_cast<Dir>(d);
            bool wide = false;
            if (isInnerSide(q, side)) {
                if (!includeInner || !maze.isQuadOpen(pos.x, pos.y, q, side)) {
                    continue;
                }
            } else if (centred[d]) {
                wide = true;
            } else if (!maze.isQuadOpen(pos.x, pos.y, q, side)) {
                continue;
            }
            const bool ext = mark == kMarkExterior && !(wide && openWall[d]) &&
                             maze.isQuadOpen(pos.x, pos.y, q, static_cast<Dir>((d + 2) % 4));

            const int offset = offsets[d];
            const int w = openWall[d] ? (offset >= 128 ? 6 : 5) : (offset % 7) / 2 + 1;
            const int f = offset % 3 - 1;
            const int g = offset % 3 - 2;
            int ax = 0, ay = 0, bx = 0, by = 0;
            switch (side) {
            case kDirSouth:
                if (wide) { ax = -w; ay = 0; bx = w; by = hy; }
                else { ax = hx - 1 + f; ay = 0; bx = hx + 1 + f; by = hy - 1; }
                if (ext) { by = centerY; }
                break;
            case kDirWest:
                if (wide) { ax = 0; ay = centerY - w; bx = hx; by = centerY + w; }
                else { ax = 0; ay = hy - 1 + g; bx = hx; by = hy + 1 + g; }
                if (ext) { bx = centerX; }
                break;
            case kDirNorth:
                if (wide) { ax = -w; ay = hy; bx = w; by = centerY - 1; }
                else { ax = hx - 1 + f; ay = hy; bx = hx + 1 + f; by = centerY - 1; }
                if (ext) { ay = 0; }
                break;
            default:  // east
                if (wide) { ax = hx; ay = centerY - w; bx = centerX; by = centerY + w; }
                else { ax = hx; ay = hy - 1 + g; bx = centerX; by = hy + 1 + g; }
                if (ext) { ax = 0; }
                break;
            }
            // Wide bands are centred on the middle column or row; narrow
            // ones stay in their quadrant.
            int cx = 0;
            int cy = 0;
            switch (q) {
            case kQuadrantSE: cx = centerX; cy = 0; break;
            case kQuadrantSW: cx = wide && side == kDirSouth ? centerX : 0; cy = 0; break;
            case kQuadrantNW:
                cx = wide && side == kDirNorth ? centerX : 0;
                cy = wide && side == kDirWest ? 0 : centerY;
                break;
            default:  // north-east
                cx = centerX;
                cy = wide && side == kDirEast ? 0 : centerY;
                break;
            }
            const int x1 = clampi(ax + cx, 0, width - 1);
            const int y1 = clampi(ay + cy, 0, height - 1);
            const int x2 = clampi(bx + cx, 0, width - 1);
            const int y2 = clampi(by + cy, 0, height - 1);
            own.addMarks(x1, x2, y1, y2, mark);
        }
    }
}

// ---- the exit points -------------------------------------------------------------------------

void Area::recordExitPoints()
{
    // South, north, west, east; each edge forward, then backward.
    const Dir sides[4] = {kDirSouth, kDirNorth, kDirWest, kDirEast};
    const OwnCells own(*this);
    for (Dir side : sides) {
        const bool across = side == kDirSouth || side == kDirNorth;
        const int length = across ? width : height;
        const int edge = side == kDirSouth || side == kDirWest ? 0 : (across ? height - 1 : width - 1);
        for (int backward = 0; backward < 2; ++backward) {
            int start = -1;
            int end = -1;
            for (int step = 0; step < length - 1; ++step) {
                const int i = backward ? length - 1 - step : step;
                const bool marked = ((across ? own.marks(i, edge) : own.marks(edge, i)) & kMarkOpenPath) != 0;
                if (marked) {
                    if (start < 0) {
                        start = i;
                    }
                } else if (start >= 0) {
                    end = i;
                    break;  // the first run is all that counts
                }
            }
            if (start < 0 || end < 0) {
                continue;
            }
            int mid = (start + end) >> 1;
            if (backward) {
                mid += std::abs(end - start) % 2;
            }
            const V3i tile = across ? V3i(mid, edge, 0) : V3i(edge, mid, 0);
            const bool known = std::any_of(exitPoints.begin(), exitPoints.end(), [&tile](const ExitPoint& e) {
                return std::abs(e.opening.x - tile.x) <= 1 && std::abs(e.opening.y - tile.y) <= 1;
            });
            if (!known) {
                exitPoints.emplace_back(tile, std::abs(end - start), side);
            }
        }
    }
}

// ---- the path queries --------------------------------------------------------------------------

bool Area::isOpenPath(int x, int y) const
{
    return (Blocks::getFlags(pos, x, y) & kMarkOpenPath) != 0;
}

bool Area::isOpenPathExterior(int x, int y) const
{
    return (Blocks::getFlags(pos, x, y) & kMarkExterior) != 0;
}

bool Area::isExitPath(int x, int y, Dir side) const
{
    switch (side) {
    case kDirSouth: return isOpenPath(x, 0);
    case kDirWest: return isOpenPath(0, y);
    case kDirNorth: return isOpenPath(x, height - 1);
    case kDirEast: return isOpenPath(width - 1, y);
    default: return false;
    }
}

bool Area::isExitPath(int x, int y) const
{
    return isOpenPath(x, y < centerY ? 0 : height - 1) || isOpenPath(x < centerX ? 0 : width - 1, y);
}

bool Area::isAnyExitPath(int x, int y) const
{
    for (Dir side : {kDirSouth, kDirWest, kDirNorth, kDirEast}) {
        if (isExitPath(x, y, side)) {
            return true;
        }
    }
    return false;
}

namespace {

// Near an open wall, alternate tiles of the rows and columns beside the path
// count as off it.
bool offPathBesideOpenWall(const Area& a, int x, int y)
{
    const CompassDir cd = a.getCompassDir(x, y, kStraightDirs);
    if (a.getDoor(cd).type != kDoorOpenWall) {
        return false;
    }
    const int r = Blocks::getRand1(a.pos, 0, cd);
    const int dx = std::abs(x - a.centerX);
    const int dy = std::abs(y - a.centerY);
    if (dx <= 3 && dy <= 3 && (a.flags & kFlagAdjacentToHome) == 0) {
        return true;
    }
    if (cd == kCompassS || cd == kCompassN) {
        return dy >= a.quarterY && dy <= a.quarterY + 1 && dx != 0 && dx < a.centerX - 2 && dx % 2 == r % 2;
    }
    if (dx > a.quarterX && dx <= a.quarterX + 3 && dy != 0 && dy < a.centerY - 4 && dy % 2 == r % 2) {
        return r <= 84 ? dy != 1 : (r <= 169 ? true : dy != 2 && dy != 3);
    }
    return false;
}

// The line from an exit towards a target (dx, dy away, n the longer of the
// two, above 0): point j of 0..n, two steps straight off the edge and then a
// line to the target, kept within the area. A tile within half the
// opening's width of a point, along both axes, is on the path.
struct ExitLine {
    const Area& area;
    const Area::ExitPoint& exit;
    int dx;
    int dy;
    int n;

    void point(int j, int& px, int& py) const
    {
        const bool leavesAcross = exit.side == kDirSouth || exit.side == kDirNorth;
        const float t = static_cast<float>(j) / static_cast<float>(n);
        const float u = n > 2 ? static_cast<float>(std::max(j - 2, 0)) / static_cast<float>(n - 2) : 0.0f;
        const float sx = leavesAcross ? u : t;
        const float sy = leavesAcross ? t : u;
        px = clampi(exit.opening.x + roundHalfAway(sx * static_cast<float>(dx)), 0, area.width - 1);
        py = clampi(exit.opening.y + roundHalfAway(sy * static_cast<float>(dy)), 0, area.height - 1);
    }
};

}  // namespace

bool Area::isExitPathTo(int x, int y, int tx, int ty) const
{
    if (offPathBesideOpenWall(*this, x, y)) {
        return false;
    }
    for (const ExitPoint& e : exitPoints) {
        const ExitLine line{*this, e, tx - e.opening.x, ty - e.opening.y,
                            std::max(std::abs(tx - e.opening.x), std::abs(ty - e.opening.y))};
        if (line.n == 0) {
            continue;
        }
        const int hw = e.openingWidth >> 1;
        // Every point of the line lies between the opening and the target
        // (each kept within the area): a tile beyond that box by more than
        // hw cannot be on it.
        const int x0 = clampi(e.opening.x, 0, width - 1);
        const int x1 = clampi(tx, 0, width - 1);
        const int y0 = clampi(e.opening.y, 0, height - 1);
        const int y1 = clampi(ty, 0, height - 1);
        if (x < std::min(x0, x1) - hw || x > std::max(x0, x1) + hw || y < std::min(y0, y1) - hw ||
            y > std::max(y0, y1) + hw) {
            continue;
        }
        for (int j = 0; j <= line.n; ++j) {
            int px = 0;
            int py = 0;
            line.point(j, px, py);
            if (std::abs(x - px) <= hw && std::abs(y - py) <= hw) {
                return true;
            }
        }
    }
    return false;
}

ExitPathMask::ExitPathMask(const Area& area, int tx, int ty)
    : _area(area), _tx(tx), _ty(ty),
      _onLine(static_cast<size_t>(std::max(area.width, 0)) * static_cast<size_t>(std::max(area.height, 0)), 0)
{
    const int w = area.width;
    const int h = area.height;
    for (const Area::ExitPoint& e : area.exitPoints) {
        const ExitLine line{area, e, tx - e.opening.x, ty - e.opening.y,
                            std::max(std::abs(tx - e.opening.x), std::abs(ty - e.opening.y))};
        if (line.n == 0) {
            continue;
        }
        const int hw = e.openingWidth >> 1;
        int lastX = -1;
        int lastY = -1;
        for (int j = 0; j <= line.n; ++j) {
            int px = 0;
            int py = 0;
            line.point(j, px, py);
            if (px == lastX && py == lastY) {
                continue;  // the clamp and the straight start repeat points
            }
            lastX = px;
            lastY = py;
            const int xa = std::max(px - hw, 0);
            const int xb = std::min(px + hw, w - 1);
            for (int y = std::max(py - hw, 0); y <= std::min(py + hw, h - 1); ++y) {
                for (int x = xa; x <= xb; ++x) {
                    _onLine[static_cast<size_t>(x + y * w)] = 1;
                }
            }
        }
    }
}

bool ExitPathMask::has(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _area.width || y >= _area.height) {
        return _area.isExitPathTo(x, y, _tx, _ty);
    }
    return _onLine[static_cast<size_t>(x + y * _area.width)] != 0 && !offPathBesideOpenWall(_area, x, y);
}
