#pragma once
// The grid search shared by every grid of the world: the maze over its
// sub-squares, the dungeon over its rooms and the area over its tiles.
//
// A grid says how wide and high it is, whether a step from a cell in a
// direction is allowed and what the step costs; the search finds the cost of
// every cell reachable from a start, or a path from a start to a goal. Ties
// are settled only by the order of the open list (lowest priority, then
// lowest x, then lowest y) and by trying directions south, west, north,
// east, so a path depends on the grid alone. Worlds are built from these
// paths: that order is part of what a seed means.

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Kit_directions.h"

struct V3i;

// A cell of a grid: (x, y), x to the east and y to the north.
using Cell = std::pair<int, int>;

// The game's hash of a cell: x * 1812433253 + y wrapped to 32 bits and
// widened with its sign. Every map keyed by a cell uses it.
struct CellHash {
    size_t operator()(const Cell& cell) const noexcept;
};

using CellCosts = std::unordered_map<Cell, int, CellHash>;
using CellLinks = std::unordered_map<Cell, Cell, CellHash>;
using CellList = std::vector<Cell>;

class Pathfinder {
public:
    virtual int pathfindWidth() const = 0;
    virtual int pathfindHeight() const = 0;
    // Whether a step from (x, y) towards dir is allowed; asked only about
    // cells inside the grid. The search itself keeps targets inside.
    virtual bool pathfindIsOpen(int x, int y, Dir dir) const = 0;
    virtual int pathfindCost(int x, int y, Dir dir) const = 0;

    // A* towards goal with the Manhattan distance, or a uniform-cost flood
    // when exhaustive. The start costs 1 and is its own predecessor; cells
    // in blocked are never entered. At most maxSteps cells are expanded (none
    // for maxSteps <= 0). The maps keep what they already held.
    void pathfind(const Cell& start, const Cell& goal, CellCosts& costs, CellLinks& predecessors,
                  const CellList& blocked, bool exhaustive, int maxSteps) const;
    // The cost of every cell reachable from start (its step distance plus 1
    // when every step costs 1).
    void getCosts(const Cell& start, CellCosts& costs, int maxSteps) const;
    // Appends the path from start to goal, both included, and reverses the
    // whole vector. The path stays empty when the goal is the start or is
    // never reached; a chain longer than maxSteps keeps only its last
    // maxSteps cells, without the start.
    void getPath(const Cell& start, const Cell& goal, CellList& path, const CellList& blocked,
                 int maxSteps) const;
    void getPath(const Cell& start, const Cell& goal, CellList& path, int maxSteps) const;

    // The step between neighbouring cells: east when to lies further east,
    // else north when further north, else west when on the same row, else
    // south. Cells that are not neighbours get the first rule that fits.
    static Dir getDir(const Cell& from, const Cell& to);

protected:
    ~Pathfinder() = default;

private:
    void search(const Cell& start, const Cell& goal, CellCosts& costs, CellLinks* predecessors,
                const CellList& blocked, bool exhaustive, int maxSteps) const;
};

// A cell against a position: x and y only, z is ignored.
bool operator==(const Cell& cell, const V3i& pos);
bool operator==(const V3i& pos, const Cell& cell);
bool operator!=(const Cell& cell, const V3i& pos);
bool operator!=(const V3i& pos, const Cell& cell);
