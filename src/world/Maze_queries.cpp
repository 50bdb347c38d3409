// Questions derived from the maze's storage: counts of openings, passages,
// dead ends, centred passages and secret openings, flag searches, paths
// between cells, and the waterfall mark.
#include "world/Maze.h"

#include <algorithm>
#include <cstdlib>

namespace {




}  // namespace

// Looks only at this cell's own sides, so an opening counts even if the neighbour is closed or
// lies outside the maze. hasOpening is the stricter test.
int Maze::countOpenings(int x, int y) const
{
    int count = 0;
    for (Dir d : kDirs) {
        count += isOpen(x, y, d) ? 1 : 0;
    }
    return count;
}

// Works in squares, two to a cell along each axis, so cell (3, 2) covers squares 6 to 7 by 4 to 5.
int Maze::countOpeningsSq(int sx, int sy) const
{
    int count = 0;
    for (Dir d : kDirs) {
        count += isOpenSq(sx, sy, d) ? 1 : 0;
    }
    return count;
}

// A passage needs both facing sides open and a neighbour inside the maze, so an opening on the
// outer edge doesn't count. The position is checked before the neighbour is read.
bool Maze::hasOpening(int x, int y, Dir dir) const
{
    int nx = x;
    int ny = y;
    addDir(dir, nx, ny);
    return isOpen(x, y, dir) && isValidPos(nx, ny) && isOpen(nx, ny, opposite(dir));
}

bool Maze::hasOpening(int x, int y) const
{
    for (Dir d : kDirs) {
        if (hasOpening(x, y, d)) {
            return true;
        }
    }
    return false;
}

// Each of the four borders between quarters is tested from both sides, which makes eight tests.
bool Maze::isOpenInterior(int x, int y) const
{
    return isQuadOpen(x, y, kQuadrantSE, kDirWest) && isQuadOpen(x, y, kQuadrantSE, kDirNorth) &&
           isQuadOpen(x, y, kQuadrantSW, kDirNorth) && isQuadOpen(x, y, kQuadrantSW, kDirEast) &&
           isQuadOpen(x, y, kQuadrantNW, kDirEast) && isQuadOpen(x, y, kQuadrantNW, kDirSouth) &&
           isQuadOpen(x, y, kQuadrantNE, kDirSouth) && isQuadOpen(x, y, kQuadrantNE, kDirWest);
}

// Gives one entry per inner border, in the order SE-SW, SW-NW, NW-NE, NE-SE, and reads each from
// one side only.
std::vector<bool> Maze::getOpeningsInterior(int x, int y) const
{
    return {isQuadOpen(x, y, kQuadrantSE, kDirWest), isQuadOpen(x, y, kQuadrantSW, kDirNorth),
            isQuadOpen(x, y, kQuadrantNW, kDirEast), isQuadOpen(x, y, kQuadrantNE, kDirSouth)};
}

int Maze::countEmpty(int x, int y) const
{
    int count = 0;
    for (int q = 0; q < 4; ++q) {
        count += byteAt(indexCell(x, y, static_cast<Quadrant>(q))) == 0 ? 1 : 0;
    }
    return count;
}

// All four quarters must be in use, so a partly filled cell with one opening is not a dead end.
bool Maze::hasDeadEnd(int x, int y) const
{
    return isValidPos(x, y) && countEmpty(x, y) == 0 && countOpenings(x, y) == 1;
}

// x and y are squares on the way in and out, while the search runs over cells. Passing (5, 4)
// skips cell (2, 2), and a find at cell (3, 0) returns (6, 0). A cell qualifies with at least two
// empty quarters, and both values become -1 if there is none.
void Maze::findEmpty(int& x, int& y) const
{
    const int skipX = x >> 1;
    const int skipY = y >> 1;
    for (int cy = 0; cy < _sizeY; ++cy) {
        for (int cx = 0; cx < _sizeX; ++cx) {
            if ((cx != skipX || cy != skipY) && countEmpty(cx, cy) > 1) {
                x = 2 * cx;
                y = 2 * cy;
                return;
            }
        }
    }
    x = -1;
    y = -1;
}

bool Maze::areOpeningsCentered(int x, int y, Dir dir) const
{
    if (!isValidPos(x, y)) {
        return false;
    }
    // The way into the level through the start cell's southern edge.
    if (x == _startX && y == _startY && y == 0 && dir == kDirSouth) {
        return isQuadOpen(x, y, kQuadrantSW, kDirSouth) || isQuadOpen(x, y, kQuadrantSE, kDirSouth);
    }
    // Each quarter must be open across the border and also towards its own cell's other half. The
    // position check here covers neighbours past the far edges.
    const auto has = [this](int cx, int cy, Quadrant q, Dir a, Dir b) {
        return isValidPos(cx, cy) && isQuadOpen(cx, cy, q, a) && isQuadOpen(cx, cy, q, b);
    };
    // East and west passages run through the southern quarters, north and south ones through the
    // eastern quarters. Both cells on a border test the same pair: east of (2, 3) and west of (3,
    // 3) read the same two quarters.
    switch (dir) {
    case kDirWest:
        return x > 0 && has(x, y, kQuadrantSW, kDirWest, kDirNorth) && has(x - 1, y, kQuadrantSE, kDirEast, kDirNorth);
    case kDirEast:
        return has(x, y, kQuadrantSE, kDirEast, kDirNorth) && has(x + 1, y, kQuadrantSW, kDirWest, kDirNorth);
    case kDirSouth:
        return y > 0 && has(x, y, kQuadrantSE, kDirWest, kDirSouth) && has(x, y - 1, kQuadrantNE, kDirWest, kDirNorth);
    case kDirNorth:
        return has(x, y, kQuadrantNE, kDirWest, kDirNorth) && has(x, y + 1, kQuadrantSE, kDirWest, kDirSouth);
    }
    return false;
}

bool Maze::isSecretOpening(int x, int y, Dir dir) const
{
    return hasFlag(x, y, kFlagSecret) && !hasGate(x, y, dir) && areOpeningsCentered(x, y, dir) &&
           countOpenings(x, y) == 1;
}

bool Maze::hasSecretOpenings(int x, int y) const
{
    if (!hasFlag(x, y, kFlagSecret)) {
        return false;
    }
    for (Dir d : kDirs) {
        if (!hasFlags(x, y, kFlagGate | gateSideBit(d)) && areOpeningsCentered(x, y, d) && countOpenings(x, y) == 1) {
            return true;
        }
    }
    return false;
}

// Scans row by row from y 0, so with several matches the lowest y wins, then the lowest x.
V3i Maze::findFlags(uint64_t mask) const
{
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (hasFlags(x, y, mask)) {
                return V3i(x, y, 0);
            }
        }
    }
    return V3i::INVALID;
}

// Numbers run from 1 to 32. assignIngress writes only the number bit, so the cell must also carry
// kFlagEntrance to be found.
V3i Maze::findEntrance(int n) const
{
    if (n < 1 || n > 32) {
        return V3i::INVALID;
    }
    return findFlags(kFlagEntrance | flagNumberBit(n));
}

// x and y are copies moved to the neighbour, and only the neighbour's side facing back is tested,
// unlike in hasOpening.
bool Maze::doFlagsOpenTo(int x, int y, Dir dir, uint64_t mask) const
{
    addDir(dir, x, y);
    return hasFlags(x, y, mask) && isOpen(x, y, opposite(dir));
}

bool Maze::doFlagsOpenTo(int x, int y, uint64_t mask) const
{
    for (Dir d : kDirs) {
        if (doFlagsOpenTo(x, y, d, mask)) {
            return true;
        }
    }
    return false;
}

// The cell itself is included. With radius 2, the diamond takes offset (1, 1) but not (2, 1),
// while the square takes both.
bool Maze::hasNearbyFlag(int x, int y, int radius, bool diamond, uint64_t mask) const
{
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (diamond && std::abs(dx) + std::abs(dy) > radius) {
                continue;
            }
            if (isValidPos(x + dx, y + dy) && hasFlags(x + dx, y + dy, mask)) {
                return true;
            }
        }
    }
    return false;
}

// The path is searched in squares, from the first square of each end cell, and halving a square's
// coordinates gives its cell back.
bool Maze::isOnPath(int x, int y, int x1, int y1, int x2, int y2) const
{
    CellList path;
    getPath(Cell(2 * x1, 2 * y1), Cell(2 * x2, 2 * y2), path, kPathSteps);
    for (const Cell& square : path) {
        if ((square.first >> 1) == x && (square.second >> 1) == y) {
            return true;
        }
    }
    return false;
}

int Maze::getMaxGateNum(int x1, int y1, int x2, int y2) const
{
    CellList path;
    getPath(Cell(2 * x1, 2 * y1), Cell(2 * x2, 2 * y2), path, kPathSteps);
    const auto numberOf = [this](int x, int y) {
        const uint64_t flags = getFlags(x, y);
        // The lowest number from 1 to 9 wins. A cell with only higher numbers counts as 0.
        for (int n = 1; n <= 9; ++n) {
            if (flags & flagNumberBit(n)) {
                return n;
            }
        }
        return 0;
    };
    Cell current(x1, y1);
    int highest = 0;
    for (const Cell& square : path) {
        const Cell cell(square.first >> 1, square.second >> 1);
        // Steps inside one cell cross no border: squares (2, 2), (3, 2), (4, 2) are cells (1, 1),
        // (1, 1), (2, 1), which makes one crossing.
        if (cell == current) {
            continue;
        }
        const Dir d = Pathfinder::getDir(current, cell);
        int number = 0;
        // A gate may be recorded on either side of the border, so the cell being left is asked
        // first, then the one being entered.
        if (hasGate(current.first, current.second, d)) {
            number = numberOf(current.first, current.second);
        } else if (hasGate(cell.first, cell.second, opposite(d))) {
            number = numberOf(cell.first, cell.second);
        }
        highest = std::max(highest, number);
        current = cell;
    }
    // Zero means no numbered gate was met, which is also the result for an empty path.
    return highest;
}

void Maze::setWaterfall(int x, int y)
{
    if (!isValidPos(x, y)) {
        return;
    }
    setFlag(x, y, kFlagWaterfall);
    setStyle(x, y, kQuadrantSW, kStyleRiver);
    setStyle(x, y, kQuadrantSE, kStyleWaterfall);
    int sx = 0;
    int sy = 0;
    // Only the two northern quarters get their north side marked as traversed. getX2Y2 turns each
    // quarter into the square position that setTraversedSq takes.
    for (Quadrant q : {kQuadrantNW, kQuadrantNE}) {
        getX2Y2(x, y, q, sx, sy);
        setTraversedSq(sx, sy, kDirNorth);
    }
}
