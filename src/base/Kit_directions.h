#pragma once
// Directions on the world grid, seen from above: x grows to the east, y to
// the north. World generation steps, turns and draws along these rules, so
// every tie-break and every random draw here is part of what a seed means.

#include <functional>
#include <vector>

#include "renderer/GXVec2.h"

namespace gx {
class Node;
}
struct V3i;

// Four directions.
enum Dir : int {
    kDirSouth = 0,
    kDirWest = 1,
    kDirNorth = 2,
    kDirEast = 3,
};

// Eight directions, growing clockwise on a map with north at the top. A
// direction mask has bit d set for each allowed direction d.
enum CompassDir : int {
    kCompassNone = -1,
    kCompassS = 0,
    kCompassSW = 1,
    kCompassW = 2,
    kCompassNW = 3,
    kCompassN = 4,
    kCompassNE = 5,
    kCompassE = 6,
    kCompassSE = 7,
};
constexpr unsigned kCompassAll = 0xFF;
constexpr unsigned kCompassStraight = 0x55;

// The quarter of a cell on the grid of double resolution, where cell (x, y)
// holds the sub-squares (2x..2x+1, 2y..2y+1).
enum Quadrant : int {
    kQuadrantSE = 0,  // offset (1, 0)
    kQuadrantSW = 1,  // offset (0, 0)
    kQuadrantNW = 2,  // offset (0, 1)
    kQuadrantNE = 3,  // offset (1, 1)
};

// ---- Dir (anything outside 0..3 is no direction) -----------------------------
// The four directions in their numbering order.
constexpr Dir kDirs[] = {kDirSouth, kDirWest, kDirNorth, kDirEast};
// The direction turned around.
constexpr Dir opposite(Dir d) { return static_cast<Dir>((d + 2) & 3); }
// Along the larger difference; ties and the zero vector go to the vertical,
// so the zero vector gives south.
Dir dir(float x1, float y1, float x2, float y2);
int addDirX(Dir d, int x);
int addDirY(Dir d, int y);
void addDir(Dir d, int& x, int& y);
void addDir(Dir d, float& x, float& y);
void addDir(int x, int y, Dir d, int& outX, int& outY);
// The south-west sub-square of cell (x, y), stepped once in d.
void getX2Y2(int x, int y, Dir d, int& outX, int& outY);
const char* toStr(Dir d);  // "s", "w", "n", "e"; "w" for anything else

// ---- Quadrant ----------------------------------------------------------------
Quadrant quadrant(int x, int y);  // by the parity (lowest bit) of x and y
int addQuadrantX(Quadrant q, int x);
int addQuadrantY(Quadrant q, int y);
// The neighbouring cell across the quarter's east or west (north or south)
// side.
int offsetQuadrantX(Quadrant q, int x);
int offsetQuadrantY(Quadrant q, int y);
void addQuadrant(Quadrant q, int& x, int& y);
void addQuadrant(Quadrant q, float& x, float& y);
void addQuadrant(int x, int y, Quadrant q, int& outX, int& outY);
// The sub-square of quarter q of cell (x, y).
void getX2Y2(int x, int y, Quadrant q, int& outX, int& outY);
const char* toStr(Quadrant q);  // "se", "sw", "nw", "ne"; "sw" for anything else

// ---- CompassDir ----------------------------------------------------------------
// The unit step (x, y) of each direction, south first.
inline constexpr int kCompassSteps[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1},
                                            {0, 1},  {1, 1},   {1, 0},  {1, -1}};
void addCompassDir(CompassDir d, int& x, int& y);
// The step between neighbouring cells: W or E when x differs, else S or N;
// none when either is invalid or x and y agree. Never a diagonal.
CompassDir getCompassDir(const V3i& from, const V3i& to);
CompassDir oppositeCompassDirection(CompassDir d);
// Diagonals are exactly 0.707 per axis.
gx::Vec2 vectorFromCompassDirection(CompassDir d);
// The allowed direction nearest to the vector; none for the zero vector or
// when no allowed direction fits.
CompassDir compassDirectionFromVector(float x, float y, unsigned mask);
CompassDir compassDirectionFromVector(const gx::Vec2& v, unsigned mask);
// d mirrored across the axis of an edge (W, E, S or N) it points towards;
// none for any other pair.
CompassDir oppositeEdgeDirection(CompassDir side, CompassDir d);
bool compassDirAllowed(CompassDir d, unsigned mask);
inline bool isCompassDirAllowed(CompassDir d, unsigned mask) { return compassDirAllowed(d, mask); }
CompassDir compassDirOnlyFour(CompassDir d);  // diagonals to W or E
// The next allowed direction turning away from d (d itself is not tried).
CompassDir rotateCompassDir(CompassDir d, bool clockwise, unsigned mask);
int getCompassDirDelta(CompassDir a, CompassDir b);  // 45-degree steps, 0..4
// One draw from the seeded table whenever some direction is allowed, none
// otherwise.
CompassDir randomCompassDir(unsigned mask);

// ---- sorting by a value ------------------------------------------------------------
struct SortedVec2 {
    SortedVec2(const gx::Vec2& pos, float value, unsigned tag) : pos(pos), value(value), tag(tag) {}

    bool operator<(const SortedVec2& other) const { return value < other.value; }
    // Equal positions, whatever the value and tag.
    bool operator==(const SortedVec2& other) const
    {
        return pos.x == other.pos.x && pos.y == other.pos.y;
    }

    gx::Vec2 pos;
    float value;
    unsigned tag;
};

struct SortedNode {
    SortedNode(gx::Node* node, float value, int tag) : node(node), value(value), tag(tag) {}

    bool operator<(const SortedNode& other) const { return value < other.value; }

    gx::Node* node;  // not owned
    float value;
    int tag;
};

// Reorders the list so that elements failing and passing the test alternate,
// starting with a failing one; each group keeps its order and the longer
// group's rest follows.
void alternate(std::vector<SortedVec2>& list, const std::function<bool(const SortedVec2&)>& test);
