/*
 * Checks the grid search of Pathfinder: the cell lists from getPath, the cost maps from getCosts,
 * the links from pathfind, and the direction, hash and comparison helpers for cells. A grid
 * supplies size, openness and step cost through its overrides, and the search does the rest.
 * Hand-drawn text grids pin exact routes, while generated grids compare getPath with a path
 * rebuilt from pathfind's links. The start itself costs 1, so on a text grid a cell's cost is its
 * number of steps plus one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/KitTypes.h"
#include "world/Pathfinder.h"

namespace {

// A grid drawn as text, the northern row first: '#' is a cell that no step
// may enter. Every step costs 1. Steps out of the grid count as open here,
// so only the search itself keeps paths inside.
class TextGrid : public Pathfinder {
public:
    explicit TextGrid(std::vector<std::string> rows) : _rows(std::move(rows)) {}

    int pathfindWidth() const override { return _rows.empty() ? 0 : static_cast<int>(_rows[0].size()); }
    int pathfindHeight() const override { return static_cast<int>(_rows.size()); }
    bool pathfindIsOpen(int x, int y, Dir dir) const override
    {
        // x and y are copies, moved here one step in dir, so the question is about the cell being
        // entered and not the one being left.
        addDir(dir, x, y);
        return !inside(x, y) || at(x, y) != '#';
    }
    int pathfindCost(int, int, Dir) const override { return 1; }

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < pathfindWidth() && y < pathfindHeight(); }
    // Flips the rows, as the text runs from north to south while y grows northwards: with five
    // rows, y = 1 reads _rows[3].
    char at(int x, int y) const { return _rows[_rows.size() - 1 - y][x]; }

    std::vector<std::string> _rows;
};

const TextGrid kOpen3x3({"...", "...", "..."});

CellList pathOf(const Pathfinder& grid, Cell start, Cell goal, int maxSteps, const CellList& blocked = {})
{
    CellList path;
    grid.getPath(start, goal, path, blocked, maxSteps);
    return path;
}

TEST(Pathfinder, EqualRoutesFollowTheOpenListOrder)
{
    // Every monotone route has the same length; the open list takes the
    // lower x, then the lower y, among equal priorities.
    EXPECT_EQ(pathOf(kOpen3x3, {0, 0}, {2, 2}, 100), (CellList{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(pathOf(kOpen3x3, {2, 2}, {0, 0}, 100), (CellList{{2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}}));
    EXPECT_EQ(pathOf(kOpen3x3, {2, 0}, {0, 2}, 100), (CellList{{2, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 2}}));
}

TEST(Pathfinder, FindsTheShortestWayAroundWalls)
{
    const TextGrid grid({
        ".....",
        ".###.",
        "...#.",
        ".#.#.",
        ".#...",
    });
    const CellList path = pathOf(grid, {0, 0}, {2, 1}, 100);
    EXPECT_EQ(path, (CellList{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}}));

    CellCosts costs;
    grid.getCosts({0, 0}, costs, 100);
    // Seven of the 25 cells are walls, which leaves 18. The size is checked before the lookups
    // below, because [] on a map adds a missing key.
    EXPECT_EQ(costs.size(), 18u) << "every open cell is reached, nothing outside";
    // {2, 1} lies five steps from the start and so costs 6; {4, 2} is ten steps away both over the
    // top row and through the bottom one, hence 11.
    const struct {
        Cell cell;
        int cost;
    } expected[] = {{{0, 0}, 1}, {{0, 4}, 5}, {{4, 4}, 9}, {{4, 0}, 9}, {{2, 0}, 7}, {{2, 1}, 6}, {{4, 2}, 11}};
    for (const auto& e : expected) {
        EXPECT_EQ(costs[e.cell], e.cost) << e.cell.first << "," << e.cell.second;
    }
    EXPECT_EQ(costs.count({1, 1}), 0u) << "walls are never entered";
}

TEST(Pathfinder, EdgeCases)
{
    const TextGrid walled({"...", ".#.", ".#."});
    // The grid is held by reference, since a copy would slice off the derived class. An empty path
    // means no way, but also a start that is already the goal. A blocked start does not stop the
    // search, while a blocked goal does.
    const struct {
        const char* name;
        const Pathfinder& grid;
        Cell start;
        Cell goal;
        int maxSteps;
        CellList blocked;
        CellList path;
    } cases[] = {
        {"start is goal", kOpen3x3, {1, 1}, {1, 1}, 100, {}, {}},
        {"no steps", kOpen3x3, {0, 0}, {1, 0}, 0, {}, {}},
        {"negative steps", kOpen3x3, {0, 0}, {1, 0}, -3, {}, {}},
        {"blocked goal", kOpen3x3, {0, 0}, {2, 2}, 100, {{2, 2}}, {}},
        {"blocked start", kOpen3x3, {0, 0}, {1, 0}, 100, {{0, 0}}, {{0, 0}, {1, 0}}},
        {"blocked detour", kOpen3x3, {0, 0}, {2, 0}, 100, {{1, 0}}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}},
        {"around a wall", walled, {0, 0}, {2, 0}, 100, {}, {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}}},
        {"outside goal", kOpen3x3, {0, 0}, {3, 0}, 100, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pathOf(c.grid, c.start, c.goal, c.maxSteps, c.blocked), c.path) << c.name;
    }
}

TEST(Pathfinder, AStepLimitKeepsTheEndOfTheChain)
{
    const TextGrid corridor({"......"});
    // Five expansions reach the goal; the walk back stops after five cells.
    EXPECT_EQ(pathOf(corridor, {0, 0}, {5, 0}, 5), (CellList{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    EXPECT_EQ(pathOf(corridor, {0, 0}, {5, 0}, 4), CellList{}) << "the goal was never reached";
    // The six cells need a limit of 6 to come back whole: with 5 the start is cut off, and with 4
    // there is no path at all.
    EXPECT_EQ(pathOf(corridor, {0, 0}, {5, 0}, 6).size(), 6u);

    CellCosts costs;
    corridor.getCosts({2, 0}, costs, 0);
    EXPECT_EQ(costs, (CellCosts{{{2, 0}, 1}}));
    costs.clear();
    corridor.getCosts({0, 0}, costs, 2);
    EXPECT_EQ(costs, (CellCosts{{{0, 0}, 1}, {{1, 0}, 2}, {{2, 0}, 3}}));
}

TEST(Pathfinder, AnEmptyGridReachesNothingButTheStart)
{
    const TextGrid empty({});
    CellCosts costs;
    empty.getCosts({0, 0}, costs, 100);
    EXPECT_EQ(costs, (CellCosts{{{0, 0}, 1}}));
    // TextGrid calls cells outside open, so it is the search's own bounds check that keeps {0, 1}
    // from being reached.
    EXPECT_EQ(pathOf(empty, {0, 0}, {0, 1}, 100), CellList{});
}

TEST(Pathfinder, PathAppendsAndReversesTheWholeVector)
{
    // The old cell ends up last: getPath appends {1, 0} and {0, 0} behind {9, 9}, then reverses
    // all three. A caller that wants only the new path must pass an empty vector.
    CellList path = {{9, 9}};
    kOpen3x3.getPath({0, 0}, {1, 0}, path, 100);
    EXPECT_EQ(path, (CellList{{0, 0}, {1, 0}, {9, 9}}));
}

// A grid of walls and step costs 1..3 drawn from a small generator, so
// that cheaper detours lower cells already reached.
class RandomGrid : public Pathfinder {
public:
    RandomGrid(int width, int height, uint32_t seed) : _width(width), _height(height)
    {
        for (int i = 0; i < width * height; ++i) {
            seed = seed * 1664525u + 1013904223u;
            _walls.push_back((seed >> 24) % 4 == 0);
            _costs.push_back(1 + static_cast<int>((seed >> 16) % 3));
        }
    }
    int pathfindWidth() const override { return _width; }
    int pathfindHeight() const override { return _height; }
    bool pathfindIsOpen(int x, int y, Dir dir) const override
    {
        addDir(dir, x, y);
        // The bounds tests come first and short-circuit, which keeps the index within _walls.
        return x < 0 || y < 0 || x >= _width || y >= _height || !_walls[static_cast<size_t>(x + y * _width)];
    }
    int pathfindCost(int x, int y, Dir dir) const override
    {
        addDir(dir, x, y);
        return x < 0 || y < 0 || x >= _width || y >= _height ? 1 : _costs[static_cast<size_t>(x + y * _width)];
    }

private:
    int _width;
    int _height;
    std::vector<bool> _walls;
    std::vector<int> _costs;
};

// The path getPath should give, read from the links of the map-keeping search.
CellList pathFromLinks(const Pathfinder& grid, Cell start, Cell goal, int maxSteps, const CellList& blocked)
{
    CellCosts costs;
    CellLinks links;
    grid.pathfind(start, goal, costs, links, blocked, false, maxSteps);
    CellList path;
    if (links.size() < 2) {
        return path;
    }
    // Walks from the goal back to the start, putting each cell in front so that no reversal is
    // needed. std::max keeps a negative limit from turning into a huge size_t.
    for (Cell cell = goal; path.size() < static_cast<size_t>(std::max(maxSteps, 0)) + 1;) {
        path.insert(path.begin(), cell);
        if (cell == start) {
            break;
        }
        const auto link = links.find(cell);
        // A goal without a link was never reached: it is taken out again and the path stays empty.
        if (link == links.end()) {
            path.erase(path.begin());
            break;
        }
        // Cuts the walk at maxSteps cells, as getPath does: a chain of six cells with a limit of 5
        // loses its start.
        if (static_cast<int>(path.size()) == maxSteps) {
            break;
        }
        cell = link->second;
    }
    return path;
}

TEST(Pathfinder, PathsAreTheLinksOfTheMapSearch)
{
    // Searches one after another on grids of several sizes, so marks left
    // by an earlier search (on a bigger or smaller grid) would show.
    const RandomGrid grids[] = {{12, 9, 7u}, {5, 4, 11u}, {1, 1, 3u}, {16, 16, 5u}, {7, 3, 19u}};
    const int kLimits[] = {1, 3, 10, 40, 1000};
    int nonEmpty = 0;
    uint32_t r = 42u;
    const auto next = [&r](int n) {
        r = r * 1664525u + 1013904223u;
        return static_cast<int>((r >> 16) % static_cast<uint32_t>(n));
    };
    for (int round = 0; round < 300; ++round) {
        // Taking the grids in turn makes each search follow one on a grid of another size.
        const RandomGrid& grid = grids[round % 5];
        const int w = grid.pathfindWidth();
        const int h = grid.pathfindHeight();
        const Cell start(next(w), next(h));
        // Now and then a goal beside the grid, never reached.
        const Cell goal = round % 23 == 0 ? Cell(w, next(h)) : Cell(next(w), next(h));
        const int maxSteps = kLimits[next(5)];
        CellList blocked;
        for (int b = next(4); b > 0; --b) {
            blocked.emplace_back(next(w), next(h));
        }
        const CellList expected = pathFromLinks(grid, start, goal, maxSteps, blocked);
        CellList path;
        grid.getPath(start, goal, path, blocked, maxSteps);
        ASSERT_EQ(path, expected) << "round " << round << " from " << start.first << "," << start.second << " to "
                                  << goal.first << "," << goal.second << " in " << maxSteps;
        nonEmpty += path.empty() ? 0 : 1;
    }
    // Without this the comparison could pass on empty paths alone.
    EXPECT_GT(nonEmpty, 50) << "a fair share of the rounds find a way (the short step limits cut many)";
}

TEST(Pathfinder, StepDirections)
{
    // The cases fit one order of tests: a greater x gives east, otherwise a greater y north,
    // otherwise a lower y south, and what is left is west, even for the same cell. So {3, 5} is
    // east and {0, 2} is north.
    const struct {
        Cell from;
        Cell to;
        Dir dir;
    } cases[] = {
        {{1, 1}, {2, 1}, kDirEast},  {{1, 1}, {1, 2}, kDirNorth}, {{1, 1}, {0, 1}, kDirWest},
        {{1, 1}, {1, 0}, kDirSouth}, {{1, 1}, {3, 5}, kDirEast},  {{1, 1}, {0, 2}, kDirNorth},
        {{1, 1}, {1, 1}, kDirWest},  {{1, 1}, {0, 0}, kDirSouth},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pathfinder::getDir(c.from, c.to), c.dir) << c.to.first << "," << c.to.second;
    }
}

TEST(Pathfinder, CellHashWrapsLikeSigned32BitArithmetic)
{
    const CellHash hash;
    EXPECT_EQ(hash({0, 7}), 7u);
    EXPECT_EQ(hash({1, 0}), 1812433253u);
    // The values fit x * 1812433253 + y in 32 bits: 2 * 1812433253 = 3624866506, less 2^32 is
    // -670100790, which is then sign-extended to size_t.
    EXPECT_EQ(hash({2, 0}), static_cast<size_t>(int64_t{-670100790})) << "wraps and keeps the sign";
    EXPECT_EQ(hash({-1, 5}), static_cast<size_t>(int64_t{-1812433248}));
}

TEST(Pathfinder, CellsCompareWithPositionsIgnoringZ)
{
    // The extra parentheses are needed, since the comma inside Cell{3, 4} would otherwise split
    // the macro's argument.
    EXPECT_TRUE((Cell{3, 4} == V3i(3, 4, 9)));
    EXPECT_TRUE((V3i(3, 4, -2) == Cell{3, 4}));
    EXPECT_TRUE((Cell{3, 4} != V3i(4, 3, 0)));
    EXPECT_TRUE((V3i(3, 5, 0) != Cell{3, 4}));
    EXPECT_FALSE((Cell{3, 4} != V3i(3, 4, 1)));
}

}  // namespace
