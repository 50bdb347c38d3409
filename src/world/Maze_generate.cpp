// Carving a maze and repairing it afterwards.
//
// generate: a randomised depth-first walk over the sub-squares, drawing only
// from the maze's own table (reset to index 0, so the first draw reads entry
// 1), steered towards gate sides, kept inside sections, carving 2 x 2 rooms
// when enabled; then the outer border is closed and the small sizes get
// their fixed layouts. Every draw below is in a fixed order: moving one moves
// every maze built after it.
//
// connectUnconnected joins what the start cannot reach, setDistances
// measures walking distances, fixOrphanedStyles repaints cells whose style
// no neighbour shares.
#include "world/Maze.h"

#include <algorithm>
#include <vector>

#include "base/Kit.h"
#include "world/Pathfinder_grid.h"

namespace {

constexpr int kMaxIterations = 8192;
constexpr int kBacktrackBudget = 255;
constexpr int kDistanceSteps = 2048;


Dir dirAt(unsigned i)
{
    return static_cast<Dir>(i & 3);
}

}  // namespace

// ---- the walk -----------------------------------------------------------------------------

bool Maze::isFreeSq(int sx, int sy) const
{
    return isValidPosSq(sx, sy) && byteAt(indexSq(sx, sy)) == 0;
}

bool Maze::previousPos(int& sx, int& sy)
{
    if (!isValidPosSq(sx, sy)) {
        return false;
    }
    const int marks = getTraversedSq(sx, sy);
    const unsigned d = nextRand() & 3;
    for (unsigned k = 0; k < 4; ++k) {
        const Dir back = dirAt(d + k);
        if (marks & (1 << back)) {
            addDir(back, sx, sy);
            return true;
        }
    }
    return false;
}

int Maze::getDirectionSq(int& sx, int& sy)
{
    for (int budget = kBacktrackBudget;;) {
        bool free[4];
        for (Dir d : kDirs) {
            int nx = sx;
            int ny = sy;
            addDir(d, nx, ny);
            free[d] = isFreeSq(nx, ny);
        }
        if (_hasGates) {
            for (Dir d : kDirs) {
                if (free[d] && hasGate(sx >> 1, sy >> 1, d)) {
                    _stepsSinceRoom = 0;
                    return d;
                }
            }
        }
        const unsigned r = nextRand() & 3;
        for (unsigned k = 0; k < 4; ++k) {
            const Dir d = dirAt(r + k);
            if (free[d] && (!_hasSections || isSectionMatchSq(sx, sy, d))) {
                return d;
            }
        }
        if (!previousPos(sx, sy)) {
            return -1;
        }
        if (--budget == 0) {
            return -1;
        }
    }
}

void Maze::autoConnectSq(int sx, int sy, Dir dir)
{
    for (Dir j : kDirs) {
        if (j == opposite(dir)) {
            continue;
        }
        int nx = sx;
        int ny = sy;
        addDir(j, nx, ny);
        if (!isValidPosSq(nx, ny)) {
            continue;
        }
        if (isOpenSq(nx, ny, opposite(j))) {
            setOpenSq(sx, sy, j, true);
            _stepsSinceRoom = 0;
        }
        if (_hasGates && hasGate(nx >> 1, ny >> 1, opposite(j)) && byteAt(indexSq(nx, ny)) == 0) {
            setOpenSq(sx, sy, j, true);
        }
    }
}

bool Maze::tryRoom(int& sx, int& sy)
{
    const int cx = sx >> 1;
    const int cy = sy >> 1;
    if (hasNonTraversable(cx, cy) || hasDeadEnd(cx - 1, cy) || hasDeadEnd(cx + 1, cy) || hasDeadEnd(cx, cy - 1) ||
        hasDeadEnd(cx, cy + 1)) {
        return false;
    }
    for (int k = 0; k < 4; ++k) {
        const auto q = static_cast<Quadrant>(k);
        setOpen(cx, cy, q, dirAt(k + 1), true);
        setOpen(cx, cy, q, dirAt(k + 2), true);
        int qx = 0;
        int qy = 0;
        getX2Y2(cx, cy, q, qx, qy);
        autoConnectSq(qx, qy, dirAt(k + 3));
    }
    previousPos(sx, sy);
    previousPos(sx, sy);
    _stepsSinceRoom = 0;
    _roomInterval = static_cast<int>(getRand(0) % 3) + 8;
    return true;
}

bool Maze::generate()
{
    _randIndex = 0;
    _stepsSinceRoom = 0;
    _roomInterval = 8;
    int sx = 2 * _startX;
    int sy = 2 * _startY;
    int iterations = 0;
    bool exhausted = false;
    while (true) {
        const int d = getDirectionSq(sx, sy);
        if (d >= 0) {
            const Dir dir = static_cast<Dir>(d);
            setOpenSq(sx, sy, dir, true);
            addDir(dir, sx, sy);
            setOpenSq(sx, sy, opposite(dir), true);
            setTraversedSq(sx, sy, opposite(dir));
            autoConnectSq(sx, sy, dir);
            ++_stepsSinceRoom;
            if (_roomsEnabled && _stepsSinceRoom >= _roomInterval) {
                tryRoom(sx, sy);
            }
        } else {
            // A new start: the first cell, row by row, with at least two
            // untouched quarters, other than the one the walk stands in.
            int nx = sx;
            int ny = sy;
            findEmpty(nx, ny);
            if (nx < 0) {
                exhausted = true;
                break;
            }
            sx = nx;
            sy = ny;
        }
        if (++iterations >= kMaxIterations) {
            break;
        }
    }
    if ((!exhausted && verbosity >= 1) || (exhausted && iterations > 512 && verbosity >= 1) ||
        (exhausted && iterations <= 512 && verbosity >= 3)) {
        Kit::log("Maze %d x %d succeeded with %d / %d iterations", _sizeX, _sizeY, iterations, kMaxIterations);
    }
    closeBorder();
    applyFixedLayout();
    return true;
}

void Maze::closeBorder()
{
    for (int x = 0; x < _sizeX; ++x) {
        setOpen(x, 0, kQuadrantSE, kDirSouth, false);
        setOpen(x, 0, kQuadrantSW, kDirSouth, false);
        setOpen(x, _sizeY - 1, kQuadrantNW, kDirNorth, false);
        setOpen(x, _sizeY - 1, kQuadrantNE, kDirNorth, false);
    }
    for (int y = 0; y < _sizeY; ++y) {
        setOpen(0, y, kQuadrantSW, kDirWest, false);
        setOpen(0, y, kQuadrantNW, kDirWest, false);
        setOpen(_sizeX - 1, y, kQuadrantNE, kDirEast, false);
        setOpen(_sizeX - 1, y, kQuadrantSE, kDirEast, false);
    }
}

// The sizes of the small levels (ship, places of interest, tunnels, caves)
// always get the same shape around whatever the walk carved inside.
void Maze::applyFixedLayout()
{
    if (_sizeX == 3 && _sizeY == 3) {
        // A plus: the middle cell open on all sides, its arms open only
        // towards it, the corners closed.
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                const bool middleColumn = x == 1;
                const bool middleRow = y == 1;
                setOpenings(x, y, middleColumn && y >= 1, middleRow && x >= 1, middleColumn && y <= 1,
                            middleRow && x <= 1);
            }
        }
        for (Dir d : kDirs) {
            centerOpenings(1, 1, d);
        }
    } else if (_sizeX == 3 && _sizeY == 2) {
        for (int x = 0; x < 3; ++x) {
            setOpenings(x, 0, false, x > 0, false, x < 2);
        }
        for (int x = 1; x < 3; ++x) {
            centerOpenings(x, 0, kDirWest);
        }
        setOpenings(1, 1, true, false, false, false);
        setOpen(1, 1, kQuadrantSW, kDirSouth, false);
        setOpen(1, 0, kQuadrantNE, kDirNorth, true);
        setOpen(1, 0, kQuadrantSE, kDirSouth, true);  // the way out of the level
        setOpenings(0, 1, false, false, false, false);
        setOpenings(2, 1, false, false, false, false);
    } else if (_sizeX == 1) {
        // A column, entered from the south.
        for (int y = 0; y < _sizeY; ++y) {
            setOpenings(0, y, y > 0, false, y < _sizeY - 1, false);
        }
        for (int y = 1; y < _sizeY; ++y) {
            centerOpenings(0, y, kDirSouth);
        }
        setOpen(0, 0, kQuadrantSE, kDirSouth, true);
    } else if (_sizeY == 1) {
        // A row, with a way out at each end.
        const int last = _sizeX - 1;
        for (int x = 0; x <= last; ++x) {
            setOpenings(x, 0, x == 0 || x == last, x > 0, false, x < last);
        }
        for (int x = 1; x <= last; ++x) {
            centerOpenings(x, 0, kDirWest);
        }
        setOpen(last, 0, kQuadrantSW, kDirSouth, false);
    }
}

// ---- repair and measuring ------------------------------------------------------------------------

void Maze::setDistances()
{
    const Cell start(2 * _startX, 2 * _startY);
    std::fill(_distances.begin(), _distances.end(), 0);
    _maxDistance = 1;
    // The flood read straight off the search's grid (a hash map of every
    // reached square cost more than the search itself).
    thread_local std::vector<int> grid;
    if (getCostGrid(*this, start, grid, kDistanceSteps)) {
        const int w = pathfindWidth();
        for (size_t i = 0; i < grid.size(); ++i) {
            if (grid[i] != 0) {
                setDistanceSq(static_cast<int>(i) % w, static_cast<int>(i) / w, grid[i]);
                _maxDistance = std::max(_maxDistance, grid[i]);
            }
        }
        return;
    }
    CellCosts costs;
    getCosts(start, costs, kDistanceSteps);
    for (const auto& [square, cost] : costs) {
        setDistanceSq(square.first, square.second, cost);
        _maxDistance = std::max(_maxDistance, cost);
    }
}

void Maze::connectUnconnected()
{
    setDistances();
    const Cell start(2 * _startX, 2 * _startY);
    // A neighbour that may be joined: inside, not reserved, not already
    // open back, not in an entrance cell.
    const auto joinable = [this](int nx, int ny, Dir towards) {
        return isValidPosSq(nx, ny) && !hasNonTraversableSq(nx, ny) && !isOpenSq(nx, ny, opposite(towards)) &&
               !hasFlag(nx >> 1, ny >> 1, kFlagEntrance);
    };
    for (int sy = 0; sy < 2 * _sizeY; ++sy) {
        for (int sx = 0; sx < 2 * _sizeX; ++sx) {
            if (Cell(sx, sy) == start || hasNonTraversableSq(sx, sy) || getDistanceSq(sx, sy) != 0) {
                continue;
            }
            for (Dir m : kDirs) {
                int nx = sx;
                int ny = sy;
                addDir(m, nx, ny);
                if (!joinable(nx, ny, m)) {
                    continue;
                }
                setOpenSq(sx, sy, m, true);
                setOpenSq(nx, ny, opposite(m), true);
                bool done = countOpeningsSq(nx, ny) > 1;
                if (!done) {
                    // The neighbour was isolated too: carry on one step
                    // from it.
                    for (Dir r : kDirs) {
                        if (r == opposite(m)) {
                            continue;
                        }
                        int px = nx;
                        int py = ny;
                        addDir(r, px, py);
                        if (!joinable(px, py, r)) {
                            continue;
                        }
                        setOpenSq(nx, ny, r, true);
                        setOpenSq(px, py, opposite(r), true);
                        done = true;
                        break;
                    }
                }
                setDistances();
                if (done) {
                    break;
                }
            }
        }
    }
}

void Maze::fixOrphanedStyles()
{
    for (int y = 0; y < _sizeY; ++y) {
        for (int x = 0; x < _sizeX; ++x) {
            if (x == _startX && y == _startY) {
                continue;
            }
            const StyleType own = getDominantStyle(x, y);
            if (own == getDominantStyle(x - 1, y) || own == getDominantStyle(x + 1, y) ||
                own == getDominantStyle(x, y - 1) || own == getDominantStyle(x, y + 1)) {
                continue;
            }
            std::vector<Dir> choices;
            for (Dir d : kDirs) {
                int nx = x;
                int ny = y;
                addDir(d, nx, ny);
                if (isValidPos(nx, ny) && (nx != _startX || ny != _startY)) {
                    choices.push_back(d);
                }
            }
            Dir pick = kDirEast;
            if (!choices.empty()) {
                pick = choices[getRand(0, 0, 16 * (x + _sizeX * y)) % choices.size()];
            }
            int nx = x;
            int ny = y;
            addDir(pick, nx, ny);
            const StyleType replacement = getDominantStyle(nx, ny);
            for (int q = 0; q < 4; ++q) {
                if (getStyle(x, y, static_cast<Quadrant>(q)) == own) {
                    setStyle(x, y, static_cast<Quadrant>(q), replacement);
                }
            }
        }
    }
}
