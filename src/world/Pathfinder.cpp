#include "world/Pathfinder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <queue>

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
using OpenList = std::priority_queue<OpenEntry, std::vector<OpenEntry>, std::greater<OpenEntry>>;

bool isBlocked(const CellList& blocked, const Cell& cell)
{
    return std::find(blocked.begin(), blocked.end(), cell) != blocked.end();
}

}  // namespace

// The search behind pathfind and getCosts; predecessors may be null when
// nobody will read them.
void Pathfinder::search(const Cell& start, const Cell& goal, CellCosts& costs, CellLinks* predecessors,
                        const CellList& blocked, bool exhaustive, int maxSteps) const
{
    const int width = pathfindWidth();
    const int height = pathfindHeight();
    OpenList open;
    open.push({1, start});
    if (predecessors != nullptr) {
        (*predecessors)[start] = start;
    }
    costs[start] = 1;
    if (maxSteps <= 0) {
        return;
    }
    // No closed set: a cell whose cost improves is pushed again and its old
    // entry is still expanded when it comes up.
    for (int expanded = 0;;) {
        const Cell current = open.top().second;
        open.pop();
        if (!exhaustive && current == goal) {
            break;
        }
        const int currentCost = costs[current];
        for (Dir dir : kSearchOrder) {
            if (!pathfindIsOpen(current.first, current.second, dir)) {
                continue;
            }
            Cell next = current;
            addDir(dir, next.first, next.second);
            if (next.first < 0 || next.first >= width || next.second < 0 || next.second >= height) {
                continue;
            }
            if (!blocked.empty() && isBlocked(blocked, next)) {
                continue;
            }
            const int cost = currentCost + pathfindCost(current.first, current.second, dir);
            auto [known, added] = costs.try_emplace(next, cost);
            if (!added) {
                if (!(cost < known->second)) {
                    continue;
                }
                known->second = cost;
            }
            if (predecessors != nullptr) {
                predecessors->insert_or_assign(next, current);
            }
            int priority = cost;
            if (!exhaustive) {
                priority += std::abs(next.first - goal.first) + std::abs(next.second - goal.second);
            }
            open.push({priority, next});
        }
        ++expanded;
        if (open.empty() || expanded >= maxSteps) {
            break;
        }
    }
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

void Pathfinder::getPath(const Cell& start, const Cell& goal, CellList& path, const CellList& blocked,
                         int maxSteps) const
{
    CellCosts costs;
    CellLinks predecessors;
    pathfind(start, goal, costs, predecessors, blocked, false, maxSteps);
    if (predecessors.size() < 2) {
        return;
    }
    Cell cell = goal;
    for (int steps = 0;;) {
        if (cell == start) {
            path.push_back(cell);
            break;
        }
        auto link = predecessors.find(cell);
        if (link == predecessors.end()) {
            break;
        }
        path.push_back(cell);
        cell = link->second;
        if (++steps == maxSteps) {
            break;
        }
    }
    if (path.size() >= 2) {
        std::reverse(path.begin(), path.end());
    }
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
