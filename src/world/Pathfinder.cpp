#include "world/Pathfinder.h"
#include "world/Pathfinder_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

#include "base/KitTypes.h"

size_t CellHash::operator()(const Cell& cell) const noexcept
{
    // Unsigned arithmetic wraps where the signed form would overflow; the
    // bits, and so the value, are the same.
    const uint32_t mixed = static_cast<uint32_t>(cell.first) * 1812433253u + static_cast<uint32_t>(cell.second);
    return static_cast<size_t>(static_cast<int64_t>(static_cast<int32_t>(mixed)));
}

namespace {

constexpr Dir kSearchOrder[] = {kDirSouth, kDirWest, kDirNorth, kDirEast};

// (priority, cell), popped lowest first. Entries are compared whole, so two
// entries are either identical or strictly ordered and the pop order does
// not depend on the heap's inner workings.
using OpenEntry = std::pair<int, Cell>;

bool isBlocked(const CellList& blocked, const Cell& cell)
{
    return std::find(blocked.begin(), blocked.end(), cell) != blocked.end();
}

// The costs and links of a search kept in the caller's maps.
struct MapMarks {
    CellCosts& costs;
    CellLinks* links;

    void begin(const Cell& start)
    {
        if (links != nullptr) {
            (*links)[start] = start;
        }
        costs[start] = 1;
    }
    int costOf(const Cell& cell) { return costs[cell]; }
    // Records cost for cell, linked from `from`, when it is the cell's first
    // or a lower one.
    bool improve(const Cell& cell, int cost, const Cell& from)
    {
        auto [known, added] = costs.try_emplace(cell, cost);
        if (!added) {
            if (!(cost < known->second)) {
                return false;
            }
            known->second = cost;
        }
        if (links != nullptr) {
            links->insert_or_assign(cell, from);
        }
        return true;
    }
};

// The same on a flat grid, for searches whose marks stay inside (the paths
// of world creation, tens of thousands a world, were mostly hashing and
// node allocation). A slot counts only when stamped with the search's
// number, so nothing is cleared between searches and, once grown, nothing
// is allocated. The start must lie on the grid.
struct GridMarks {
    std::vector<uint32_t> stamp;
    std::vector<int> cost;
    std::vector<int> link;  // the index of the cell a cell was reached from
    std::vector<OpenEntry> open;
    uint32_t search = 0;
    int width = 0;
    size_t marked = 0;

    void reset(int w, int h)
    {
        const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
        if (stamp.size() < cells) {
            stamp.resize(cells, 0);
            cost.resize(cells);
            link.resize(cells);
        }
        if (++search == 0) {
            std::fill(stamp.begin(), stamp.end(), 0);
            search = 1;
        }
        width = w;
        marked = 0;
    }
    int index(const Cell& cell) const { return cell.first + cell.second * width; }
    bool has(int i) const { return stamp[static_cast<size_t>(i)] == search; }
    void mark(int i, int c, int from)
    {
        const size_t s = static_cast<size_t>(i);
        marked += stamp[s] == search ? 0 : 1;
        stamp[s] = search;
        cost[s] = c;
        link[s] = from;
    }
    void begin(const Cell& start) { mark(index(start), 1, index(start)); }
    int costOf(const Cell& cell) const { return cost[static_cast<size_t>(index(cell))]; }
    bool improve(const Cell& cell, int c, const Cell& from)
    {
        const int i = index(cell);
        if (has(i) && !(c < cost[static_cast<size_t>(i)])) {
            return false;
        }
        mark(i, c, index(from));
        return true;
    }
};

GridMarks& gridMarks()
{
    thread_local GridMarks marks;
    return marks;
}

bool onGrid(const Cell& cell, int width, int height)
{
    return cell.first >= 0 && cell.first < width && cell.second >= 0 && cell.second < height;
}

}  // namespace

namespace {

// The search behind pathfind, getCosts and getPath, over either kind of marks.
template <typename Marks>
void searchGrid(const Pathfinder& grid, const Cell& start, const Cell& goal, Marks& marks, const CellList& blocked,
                bool exhaustive, int maxSteps)
{
    const int width = grid.pathfindWidth();
    const int height = grid.pathfindHeight();
    std::vector<OpenEntry> ownOpen;
    std::vector<OpenEntry>& open = std::is_same_v<Marks, GridMarks> ? gridMarks().open : ownOpen;
    open.clear();
    const auto push = [&open](int priority, const Cell& cell) {
        open.emplace_back(priority, cell);
        std::push_heap(open.begin(), open.end(), std::greater<OpenEntry>());
    };
    push(1, start);
    marks.begin(start);
    if (maxSteps <= 0) {
        return;
    }
    // No closed set: a cell whose cost improves is pushed again and its old
    // entry is still expanded when it comes up.
    for (int expanded = 0;;) {
        std::pop_heap(open.begin(), open.end(), std::greater<OpenEntry>());
        const Cell current = open.back().second;
        open.pop_back();
        if (!exhaustive && current == goal) {
            break;
        }
        const int currentCost = marks.costOf(current);
        for (Dir dir : kSearchOrder) {
            if (!grid.pathfindIsOpen(current.first, current.second, dir)) {
                continue;
            }
            Cell next = current;
            addDir(dir, next.first, next.second);
            if (!onGrid(next, width, height)) {
                continue;
            }
            if (!blocked.empty() && isBlocked(blocked, next)) {
                continue;
            }
            const int cost = currentCost + grid.pathfindCost(current.first, current.second, dir);
            if (!marks.improve(next, cost, current)) {
                continue;
            }
            int priority = cost;
            if (!exhaustive) {
                priority += std::abs(next.first - goal.first) + std::abs(next.second - goal.second);
            }
            push(priority, next);
        }
        ++expanded;
        if (open.empty() || expanded >= maxSteps) {
            break;
        }
    }
}

}  // namespace

// The search kept in the caller's maps; predecessors may be null when
// nobody will read them.
void Pathfinder::search(const Cell& start, const Cell& goal, CellCosts& costs, CellLinks* predecessors,
                        const CellList& blocked, bool exhaustive, int maxSteps) const
{
    MapMarks marks{costs, predecessors};
    searchGrid(*this, start, goal, marks, blocked, exhaustive, maxSteps);
}

void Pathfinder::pathfind(const Cell& start, const Cell& goal, CellCosts& costs, CellLinks& predecessors,
                          const CellList& blocked, bool exhaustive, int maxSteps) const
{
    search(start, goal, costs, &predecessors, blocked, exhaustive, maxSteps);
}

void Pathfinder::getCosts(const Cell& start, CellCosts& costs, int maxSteps) const
{
    // A flood usually reaches most of the grid: size the table once.
    costs.reserve(costs.size() + static_cast<size_t>(std::max(0, pathfindWidth())) *
                                     static_cast<size_t>(std::max(0, pathfindHeight())));
    search(start, Cell(0, 0), costs, nullptr, CellList(), true, maxSteps);
}

namespace {

// Appends the chain from goal back to start, both included, then reverses
// the whole vector; linkOf(cell, from) gives a cell's predecessor, false for
// a cell never reached.
template <typename LinkOf>
void walkBack(const Cell& start, const Cell& goal, CellList& path, int maxSteps, const LinkOf& linkOf)
{
    Cell cell = goal;
    for (int steps = 0;;) {
        if (cell == start) {
            path.push_back(cell);
            break;
        }
        Cell from;
        if (!linkOf(cell, from)) {
            break;
        }
        path.push_back(cell);
        cell = from;
        if (++steps == maxSteps) {
            break;
        }
    }
    if (path.size() >= 2) {
        std::reverse(path.begin(), path.end());
    }
}

}  // namespace

void Pathfinder::getPath(const Cell& start, const Cell& goal, CellList& path, const CellList& blocked,
                         int maxSteps) const
{
    const int width = pathfindWidth();
    const int height = pathfindHeight();
    if (!onGrid(start, width, height)) {
        // Off the grid the start has no slot; the maps take any cell.
        CellCosts costs;
        CellLinks predecessors;
        pathfind(start, goal, costs, predecessors, blocked, false, maxSteps);
        if (predecessors.size() >= 2) {
            walkBack(start, goal, path, maxSteps, [&predecessors](const Cell& cell, Cell& from) {
                auto link = predecessors.find(cell);
                if (link == predecessors.end()) {
                    return false;
                }
                from = link->second;
                return true;
            });
        }
        return;
    }
    GridMarks& marks = gridMarks();
    marks.reset(width, height);
    searchGrid(*this, start, goal, marks, blocked, false, maxSteps);
    if (marks.marked < 2) {
        return;
    }
    walkBack(start, goal, path, maxSteps, [&marks, width, height](const Cell& cell, Cell& from) {
        if (!onGrid(cell, width, height) || !marks.has(marks.index(cell))) {
            return false;
        }
        const int i = marks.link[static_cast<size_t>(marks.index(cell))];
        from = Cell(i % width, i / width);
        return true;
    });
}

bool getCostGrid(const Pathfinder& grid, const Cell& start, std::vector<int>& costs, int maxSteps)
{
    const int width = grid.pathfindWidth();
    const int height = grid.pathfindHeight();
    costs.clear();
    if (!onGrid(start, width, height)) {
        return false;
    }
    GridMarks& marks = gridMarks();
    marks.reset(width, height);
    searchGrid(grid, start, Cell(0, 0), marks, CellList(), true, maxSteps);
    costs.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t i = 0; i < costs.size(); ++i) {
        if (marks.has(static_cast<int>(i))) {
            costs[i] = marks.cost[i];
        }
    }
    return true;
}

void Pathfinder::getPath(const Cell& start, const Cell& goal, CellList& path, int maxSteps) const
{
    getPath(start, goal, path, CellList(), maxSteps);
}

Dir Pathfinder::getDir(const Cell& from, const Cell& to)
{
    if (to.first > from.first) {
        return kDirEast;
    }
    if (to.second > from.second) {
        return kDirNorth;
    }
    return to.second == from.second ? kDirWest : kDirSouth;
}

bool operator==(const Cell& cell, const V3i& pos)
{
    return cell.first == pos.x && cell.second == pos.y;
}

bool operator==(const V3i& pos, const Cell& cell)
{
    return cell == pos;
}

bool operator!=(const Cell& cell, const V3i& pos)
{
    return !(cell == pos);
}

bool operator!=(const V3i& pos, const Cell& cell)
{
    return !(cell == pos);
}
