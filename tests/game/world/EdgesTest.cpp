#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "world/Edges.h"
#include "base/Kit.h"
#include "world/Maze.h"
#include "world/World.h"

// Gate placement between style regions: the candidate sides, their filters
// and the even spread of the picks.

namespace {

using Placed = std::tuple<int, int, Dir, int>;

struct Fixture {
    Maze maze;
    std::vector<Placed> placed;
    Edges edges;

    Fixture() : edges(maze, [this](int x, int y, Dir dir, int n) {
        placed.emplace_back(x, y, dir, n);
        maze.setGate(x, y, dir, n);
    })
    {
        seedDrands(2);
    }

    // Cells drawn as letters, the northern row first: L light1, D dark1.
    void paint(const std::vector<std::string>& rows)
    {
        const int h = static_cast<int>(rows.size());
        const int w = static_cast<int>(rows[0].size());
        maze.setup(w, h, 0, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                maze.setFourStyles(x, y, rows[h - 1 - y][x] == 'L' ? kStyleLight1 : kStyleDark1);
            }
        }
        edges.fromStyles = {kStyleLight1};
        edges.toStyles = {kStyleDark1};
    }

    // Each candidate as (cell x, cell y, quadrant, side).
    std::vector<std::tuple<int, int, Quadrant, Dir>> candidates() const
    {
        std::vector<std::tuple<int, int, Quadrant, Dir>> out;
        for (const Edge& e : edges.candidates) {
            out.emplace_back(e.x, e.y, e.quadrant, e.dir);
        }
        return out;
    }
};

const std::vector<std::string> kCorner = {"LDD", "LLD"};

TEST(Edges, CandidatesAreSidesFromOneRegionIntoTheOther)
{
    Fixture f;
    f.paint(kCorner);
    f.edges.findEdges();
    EXPECT_EQ(f.candidates(), (std::vector<std::tuple<int, int, Quadrant, Dir>>{
                                  {1, 0, kQuadrantNW, kDirNorth},
                                  {1, 0, kQuadrantNE, kDirNorth},
                                  {1, 0, kQuadrantNE, kDirEast},
                                  {1, 0, kQuadrantSE, kDirEast},
                                  {0, 1, kQuadrantNE, kDirEast},
                                  {0, 1, kQuadrantSE, kDirEast},
                              }));
    // A single from-style is no light set of three, so the angles are seen
    // from the rounded middle of the light cells, (0, 0).
    const Edge& second = f.edges.candidates[1];
    EXPECT_EQ(std::make_pair(second.sx, second.sy), std::make_pair(3, 1));
    EXPECT_EQ(second.angle, std::atan2(2.0f, 3.0f));

    // Two sides leading into the same sub-square are a corner: both go.
    f.edges.removeCorners();
    EXPECT_EQ(f.candidates(), (std::vector<std::tuple<int, int, Quadrant, Dir>>{
                                  {1, 0, kQuadrantNE, kDirNorth},
                                  {1, 0, kQuadrantNE, kDirEast},
                                  {1, 0, kQuadrantSE, kDirEast},
                                  {0, 1, kQuadrantNE, kDirEast},
                              }));
    f.edges.removeSingles();
    EXPECT_EQ(f.edges.candidates.size(), 4u) << "the dark region has more than one cell";

    f.maze.setGate(0, 1, kDirNorth, 1);
    f.edges.removeNearby();
    EXPECT_EQ(f.edges.candidates.size(), 3u) << "a side of a gate cell's own is dropped";
    f.maze.setTraversedSq(5, 1, kDirWest);  // in cell (2, 0)
    f.edges.removeTraversed();
    EXPECT_EQ(f.candidates(), (std::vector<std::tuple<int, int, Quadrant, Dir>>{{1, 0, kQuadrantNE, kDirNorth}}));
}

TEST(Edges, CellsAlreadyOpenOrMarkedGiveNoCandidates)
{
    Fixture f;
    f.paint(kCorner);
    f.maze.setOpen(0, 1, kQuadrantNW, kDirWest, true);  // any open side rules the cell out
    f.maze.setTraversedSq(2, 1, kDirSouth);               // (1, 0)'s north-west quarter
    // The outward step of a north-east quarter, taken from the cell's
    // south-west sub-square, lands on that quarter's own sub-square.
    f.maze.setStyleSq(3, 1, kStyleLake);
    f.edges.findEdges();
    EXPECT_EQ(f.candidates(), (std::vector<std::tuple<int, int, Quadrant, Dir>>{{1, 0, kQuadrantSE, kDirEast}}));
}

TEST(Edges, SingleCellRegionsAreNoTargets)
{
    Fixture f;
    f.paint({"LLD", "LLL"});
    f.edges.findEdges();
    EXPECT_FALSE(f.edges.candidates.empty());
    f.edges.removeSingles();
    EXPECT_TRUE(f.edges.candidates.empty()) << "no neighbour of (2, 1) shares its dark style";
}

TEST(Edges, TheMidpointRoundsHalvesAway)
{
    Fixture f;
    f.paint({"DDD", "LLD"});
    int x = -1, y = -1;
    f.edges.findStyleMidpoint(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 0)) << "mean x 0.5";
    f.edges.fromStyles = {kStyleSand};
    f.edges.findStyleMidpoint(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0)) << "no cell of the style: the start";
}

// Candidates three cells apart along a row, at the given angles.
void lineUp(Fixture& f, int count)
{
    f.maze.setup(3 * count, 1, 0, 0);
    for (int i = 0; i < count; ++i) {
        f.edges.candidates.push_back({3 * i, 0, 3 * i * 2, 0, kQuadrantSW, kDirNorth, static_cast<float>(i)});
    }
}

TEST(Edges, PicksSpreadEvenlyOverTheAngles)
{
    const struct {
        int gates;
        std::vector<float> angles;
    } cases[] = {
        {1, {50}},
        {2, {33, 67}},
        {3, {25, 50, 75}},
        {4, {25, 50, 75, 0}},      // three even picks, then the widest gap
        {5, {20, 40, 60, 80, 0}},  // four even picks, then the widest gap
    };
    for (const auto& c : cases) {
        Fixture f;
        lineUp(f, 101);
        f.edges.gateNumbers.assign(c.gates, 2);
        EXPECT_TRUE(f.edges.chooseGates2(c.gates, "even"));
        std::vector<float> angles;
        for (const Edge& gate : f.edges.gates) {
            angles.push_back(gate.angle);
        }
        EXPECT_EQ(angles, c.angles) << c.gates << " gates";
    }
}

TEST(Edges, APickRemovesItsNeighboursOfTheSameSection)
{
    // b is picked first; c lies next to it. Leading into the same section
    // c goes with it and the middle target falls to a; leading into another
    // section c stays and is nearest.
    for (bool otherSection : {false, true}) {
        Fixture f;
        f.maze.setup(8, 2, 0, 0);
        if (otherSection) {
            f.maze.setSection(4, 0, 1);
        }
        f.edges.candidates = {
            {1, 1, 2, 2, kQuadrantSW, kDirSouth, 0.0f},
            {3, 1, 6, 2, kQuadrantSW, kDirSouth, 1.4f},
            {4, 1, 8, 2, kQuadrantSW, kDirSouth, 1.6f},
            {7, 1, 14, 2, kQuadrantSW, kDirSouth, 3.0f},
        };
        f.edges.gateNumbers = {2, 2, 2};
        EXPECT_TRUE(f.edges.chooseGates2(3, "sections"));
        std::vector<int> xs;
        for (const Edge& gate : f.edges.gates) {
            xs.push_back(gate.x);
        }
        EXPECT_EQ(xs, otherSection ? (std::vector<int>{3, 4, 7}) : (std::vector<int>{3, 1, 7}));
    }
}

TEST(Edges, TooFewGatesFailWithTheWorldsError)
{
    Fixture f;
    f.paint({"LL", "LL"});
    f.edges.gateNumbers = {3, 3};
    EXPECT_TRUE(f.edges.findGates(0, "from sand"));
    EXPECT_TRUE(f.edges.gates.empty()) << "no candidate, nothing picked";
    World::setError("");
    EXPECT_FALSE(f.edges.findGates(1, "from sand"));
    EXPECT_EQ(World::getError(), "Unable to place 2 gates from sand");
}

TEST(Edges, PlacingGivesTheNumbersInOrder)
{
    Fixture f;
    lineUp(f, 5);
    f.edges.gates = f.edges.candidates;
    f.edges.gateNumbers = {4, 5, 6};
    f.maze.setGate(3, 0, kDirNorth, 9);  // the second side already has a gate
    f.edges.placeGates();
    EXPECT_EQ(f.placed, (std::vector<Placed>{{0, 0, kDirNorth, 4}, {6, 0, kDirNorth, 6}}));
    EXPECT_EQ(f.maze.getGateNum(3, 0), 9);
}

TEST(World, ErrorsKeepTheLastText)
{
    World::setError("first");
    World::setError("second");
    EXPECT_EQ(World::getError(), "second");
}

}  // namespace
