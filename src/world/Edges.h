#pragma once
// Where the overworld's gates go: cell sides between a region of some
// styles (from) and a region of others (to), spread evenly by angle around a
// reference point. The gates are marked before the maze is carved and steer
// the walk, so the gate sides become the passages between the regions.
//
// One batch: clear(); fill fromStyles, toStyles and gateNumbers (one number
// per gate wanted); findGates(); placeGates() when findGates succeeded. The
// lists are not reset between batches unless clear() is called.

#include <functional>
#include <map>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_directions.h"

class Maze;

// A possible gate: the side dir of cell (x, y), through the quadrant
// quadrant whose sub-square is (sx, sy). angle is the direction of the
// sub-square across the side, seen from the reference point. Edges order by
// angle alone.
struct Edge {
    int x;
    int y;
    int sx;
    int sy;
    Quadrant quadrant;
    Dir dir;
    float angle;

    bool operator<(const Edge& other) const { return angle < other.angle; }
};

class Edges {
public:
    using GateSetter = std::function<void(int x, int y, Dir dir, int number)>;

    // Styles that no gate may border diagonally: lake, sea, waterfall.
    static const std::vector<StyleType> notStyle;
    // For each priority style found beyond a placed gate, the from styles
    // whose gates led into it. The overworld clears it before its gates.
    static std::map<StyleType, std::vector<StyleType>> stylesUsed;

    Edges(Maze& maze, GateSetter gateSetter);

    void clear();
    // Collects, filters, sorts and picks; false, with the world's error
    // text set, when fewer than minimum gates were picked.
    bool findGates(int minimum, const char* label);
    // Hands the k-th chosen gate the k-th number, skipping sides that
    // already carry a gate.
    void placeGates();

    // The steps of findGates, in their order.
    void findEdges();
    void removeCorners();
    void removeSingles();
    void removeTraversed();
    void removeNearby();
    bool chooseGates2(int minimum, const char* label);
    // The rounded mean cell of the from styles; the start cell when no cell
    // has them.
    void findStyleMidpoint(int& x, int& y) const;

    Maze* maze;
    GateSetter gateSetter;
    std::vector<StyleType> fromStyles;
    std::vector<StyleType> toStyles;
    std::vector<int> gateNumbers;
    std::vector<Edge> candidates;
    std::vector<Edge> gates;
};
