/*
 * Pins down the helpers for directions on a grid where east is +x and north is +y: four-way steps,
 * quarters of a cell, eight compass directions filtered by bit masks, and lists ordered by value.
 * Expected results often sit in tables indexed by enum number, so renumbering an enum breaks these
 * tests even when its names stay the same. Casts to numbers outside an enum fix the fallback
 * results. The random test depends on a shared draw counter and reseeds it before each sequence;
 * the other tests work on local values.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/Kit.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"

namespace {

TEST(Directions, FourWayStepsAndNames)
{
    // Equal distances on both axes go to the vertical direction, so (3, 3) is north and not east.
    EXPECT_EQ(dir(0, 0, 3, 3), kDirNorth);
    EXPECT_EQ(dir(0, 0, -3, 2), kDirWest);
    EXPECT_EQ(dir(0, 0, 3, -2), kDirEast);
    EXPECT_EQ(dir(0, 0, 1, -3), kDirSouth);
    // Without movement the tie goes vertical again, and dy is not above zero, so the result is
    // south; there is no "none" answer here.
    EXPECT_EQ(dir(0, 0, 0, 0), kDirSouth);
    EXPECT_EQ(dir(1, 1, 1, 1), kDirSouth);

    // Rows are (dx, dy) in Dir order: south, west, north, east.
    const int steps[4][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}};
    for (int d = 0; d < 4; ++d) {
        int x = 5;
        int y = 5;
        addDir(static_cast<Dir>(d), x, y);
        EXPECT_EQ(x, 5 + steps[d][0]);
        EXPECT_EQ(y, 5 + steps[d][1]);
        float fx = 0.5f;
        float fy = 0.5f;
        addDir(static_cast<Dir>(d), fx, fy);
        EXPECT_EQ(fx, 0.5f + steps[d][0]);
        EXPECT_EQ(fy, 0.5f + steps[d][1]);
    }
    int x = 5;
    int y = 5;
    // Numbers just past either end of the enum must leave the coordinates alone.
    addDir(static_cast<Dir>(4), x, y);
    float fx = 1.0f;
    float fy = 1.0f;
    addDir(static_cast<Dir>(-1), fx, fy);
    EXPECT_EQ(x + y, 10);
    EXPECT_EQ(fx + fy, 2.0f);

    int outX = 0;
    int outY = 0;
    addDir(3, 4, kDirWest, outX, outY);
    EXPECT_EQ(outX, 2);
    EXPECT_EQ(outY, 4);
    // Cell coordinates double into sub-square coordinates, and north takes the upper row: (2 * 2,
    // 2 * 3 + 1) = (4, 7).
    getX2Y2(2, 3, kDirNorth, outX, outY);
    EXPECT_EQ(outX, 4);
    EXPECT_EQ(outY, 7);

    EXPECT_STREQ(toStr(kDirSouth), "s");
    EXPECT_STREQ(toStr(kDirWest), "w");
    EXPECT_STREQ(toStr(kDirNorth), "n");
    EXPECT_STREQ(toStr(kDirEast), "e");
    EXPECT_STREQ(toStr(static_cast<Dir>(9)), "w");
}

TEST(Directions, Quadrants)
{
    // The lowest bit of each coordinate picks the half: odd x is east, odd y is north. -1 counts
    // as odd, which a test for x % 2 == 1 would miss, since -1 % 2 is -1.
    EXPECT_EQ(quadrant(-1, 0), kQuadrantSE);
    EXPECT_EQ(quadrant(0, 0), kQuadrantSW);
    EXPECT_EQ(quadrant(0, 1), kQuadrantNW);
    EXPECT_EQ(quadrant(3, -1), kQuadrantNE);

    // Every sub-square of a cell names its own quarter.
    for (int q = 0; q < 4; ++q) {
        int sx = 0;
        int sy = 0;
        getX2Y2(-3, 7, static_cast<Quadrant>(q), sx, sy);
        EXPECT_EQ(quadrant(sx, sy), q);
        // The shift rounds down, so both -6 and -5 lead back to cell -3; -5 / 2 would give -2.
        EXPECT_EQ(sx >> 1, -3);
        EXPECT_EQ(sy >> 1, 7);
    }
    int sx = 0;
    int sy = 0;
    getX2Y2(2, 3, kQuadrantNE, sx, sy);
    EXPECT_EQ(sx, 5);
    EXPECT_EQ(sy, 7);

    const int offsets[4][2] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(offsetQuadrantX(static_cast<Quadrant>(q), 10), 10 + offsets[q][0]);
        EXPECT_EQ(offsetQuadrantY(static_cast<Quadrant>(q), 10), 10 + offsets[q][1]);
    }
    EXPECT_EQ(offsetQuadrantX(static_cast<Quadrant>(4), 10), 10);
    float fx = 0.0f;
    float fy = 0.0f;
    addQuadrant(kQuadrantNE, fx, fy);
    EXPECT_EQ(fx, 1.0f);
    EXPECT_EQ(fy, 1.0f);
    EXPECT_STREQ(toStr(kQuadrantSE), "se");
    EXPECT_STREQ(toStr(kQuadrantNW), "nw");
    EXPECT_STREQ(toStr(kQuadrantNE), "ne");
    EXPECT_STREQ(toStr(static_cast<Quadrant>(7)), "sw");
}

TEST(Directions, CompassFromVectors)
{
    struct Case {
        float x, y;
        unsigned mask;
        CompassDir dir;
    };
    // Bit d of the mask allows direction d. The diagonals own more than an even 45-degree share:
    // (0.3, -1) is about 17 degrees off south and already southeast, while (0.2, -1), at about 11
    // degrees, is still south.
    const Case cases[] = {
        {1, 1, kCompassAll, kCompassNE},
        {1, 1, kCompassStraight, kCompassE},  // east is tested before north
        {0, 0, kCompassAll, kCompassNone},
        {-1, 0.6f, 1u << kCompassN, kCompassN},  // mostly west, but only north allowed
        {-1, 0.2f, 1u << kCompassN, kCompassNone},
        {-1, 0.6f, 0, kCompassNone},
        {0.2f, -1, kCompassAll, kCompassS},
        {0.3f, -1, kCompassAll, kCompassSE},
        {0.4f, -0.6f, kCompassAll, kCompassSE},
        {-5, -5, kCompassAll, kCompassSW},
        {-5, 5, kCompassStraight, kCompassW},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compassDirectionFromVector(c.x, c.y, c.mask), c.dir) << c.x << "," << c.y;
    }
    for (int d = 0; d < 8; ++d) {
        const gx::Vec2 v = vectorFromCompassDirection(static_cast<CompassDir>(d));
        EXPECT_EQ(compassDirectionFromVector(v, kCompassAll), d);
    }
    // The comparison is exact, so a more precise root of one half in place of 0.707f would fail.
    EXPECT_EQ(vectorFromCompassDirection(kCompassNE).x, 0.707f);
    EXPECT_EQ(vectorFromCompassDirection(kCompassSW).y, -0.707f);
    EXPECT_TRUE(vectorFromCompassDirection(kCompassNone).isZero());
    EXPECT_TRUE(vectorFromCompassDirection(static_cast<CompassDir>(8)).isZero());
}

TEST(Directions, CompassTurnsAndMirrors)
{
    EXPECT_EQ(rotateCompassDir(kCompassN, true, kCompassStraight), kCompassE);
    EXPECT_EQ(rotateCompassDir(kCompassN, false, kCompassStraight), kCompassW);
    EXPECT_EQ(rotateCompassDir(kCompassN, true, 0), kCompassNone);
    EXPECT_EQ(rotateCompassDir(kCompassN, true, 1u << kCompassN), kCompassNone);  // never itself
    // Clockwise runs upward through the enum, so this turn and the next cross the wrap between the
    // last direction, southeast, and the first, south.
    EXPECT_EQ(rotateCompassDir(kCompassSE, true, kCompassAll), kCompassS);
    EXPECT_EQ(rotateCompassDir(kCompassS, false, kCompassAll), kCompassSE);
    // From kCompassNone the clockwise search begins at south. It gives up before the eighth
    // direction, so a mask with only southeast finds nothing.
    EXPECT_EQ(rotateCompassDir(kCompassNone, true, kCompassAll), kCompassS);
    EXPECT_EQ(rotateCompassDir(kCompassNone, true, 1u << kCompassSE), kCompassNone);

    EXPECT_EQ(getCompassDirDelta(kCompassS, kCompassSE), 1);
    EXPECT_EQ(getCompassDirDelta(kCompassN, kCompassS), 4);
    // The delta is the shorter way round: west is 2 and southeast is 7, 5 steps one way but 8 - 5
    // = 3 the other.
    EXPECT_EQ(getCompassDirDelta(kCompassW, kCompassSE), 3);
    EXPECT_EQ(getCompassDirDelta(kCompassE, kCompassE), 0);

    for (int d = 0; d < 8; ++d) {
        const CompassDir opposite = oppositeCompassDirection(static_cast<CompassDir>(d));
        EXPECT_EQ(getCompassDirDelta(static_cast<CompassDir>(d), opposite), 4);
        EXPECT_EQ(V3i(opposite), V3i::ZERO - V3i(static_cast<CompassDir>(d)));
    }
    EXPECT_EQ(oppositeCompassDirection(kCompassNone), kCompassNone);

    // Crossing an edge flips only the axis that edge faces: west turns northwest into northeast,
    // and south turns southwest into northwest.
    EXPECT_EQ(oppositeEdgeDirection(kCompassW, kCompassNW), kCompassNE);
    EXPECT_EQ(oppositeEdgeDirection(kCompassE, kCompassE), kCompassW);
    EXPECT_EQ(oppositeEdgeDirection(kCompassS, kCompassSW), kCompassNW);
    EXPECT_EQ(oppositeEdgeDirection(kCompassN, kCompassNE), kCompassSE);
    // A direction that does not touch the edge has no mirror image, and a diagonal is not accepted
    // as an edge.
    EXPECT_EQ(oppositeEdgeDirection(kCompassN, kCompassS), kCompassNone);
    EXPECT_EQ(oppositeEdgeDirection(kCompassNE, kCompassNE), kCompassNone);

    // Diagonals fold to their east or west part, never to north or south.
    const CompassDir four[8] = {kCompassS, kCompassW, kCompassW, kCompassW,
                                kCompassN, kCompassE, kCompassE, kCompassE};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(compassDirOnlyFour(static_cast<CompassDir>(d)), four[d]);
    }
    EXPECT_EQ(compassDirOnlyFour(kCompassNone), kCompassNone);
    // kCompassNone is refused even when all mask bits are set.
    EXPECT_FALSE(compassDirAllowed(kCompassNone, 0xFFFFFFFF));
    EXPECT_TRUE(isCompassDirAllowed(kCompassE, kCompassStraight));
    EXPECT_FALSE(isCompassDirAllowed(kCompassNE, kCompassStraight));
}

TEST(Directions, StepsBetweenCells)
{
    // Height is ignored, so cells stacked in one column have no direction between them.
    EXPECT_EQ(getCompassDir(V3i(5, 5, 0), V3i(5, 5, 3)), kCompassNone);
    // Any x difference decides before y is looked at: (-1, +4) is west although the y distance is
    // larger.
    EXPECT_EQ(getCompassDir(V3i(5, 5, 0), V3i(4, 9, 0)), kCompassW);
    EXPECT_EQ(getCompassDir(V3i(5, 5, 0), V3i(6, 0, 0)), kCompassE);
    EXPECT_EQ(getCompassDir(V3i(5, 5, 0), V3i(5, 4, 0)), kCompassS);
    EXPECT_EQ(getCompassDir(V3i(5, 5, 0), V3i(5, 6, 0)), kCompassN);
    EXPECT_EQ(getCompassDir(V3i::INVALID, V3i(5, 6, 0)), kCompassNone);
    EXPECT_EQ(getCompassDir(V3i(0, 0, 0), V3i::INVALID), kCompassNone);

    int x = 0;
    int y = 0;
    addCompassDir(kCompassNW, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 1);
    addCompassDir(kCompassNone, x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 1);
}

TEST(Directions, RandomDirectionDrawsOnceOrNever)
{
    seedDrands(0);
    // An empty mask must return before drawing, or the later values of the seed would shift.
    EXPECT_EQ(randomCompassDir(0), kCompassNone);
    EXPECT_EQ(getDrandIndex(), 0u);

    // The draws of a seed come back the same, one index step per call.
    std::vector<CompassDir> first;
    for (int i = 0; i < 20; ++i) {
        first.push_back(randomCompassDir(kCompassStraight));
        EXPECT_EQ(getDrandIndex(), unsigned(i + 1));
        EXPECT_TRUE(compassDirAllowed(first.back(), kCompassStraight));
    }
    seedDrands(0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(randomCompassDir(kCompassStraight), first[i]);
    }
    // One allowed direction still costs a draw.
    EXPECT_EQ(randomCompassDir(1u << kCompassNE), kCompassNE);
    // 20 repeated draws plus the single-choice one make 21.
    EXPECT_EQ(getDrandIndex(), 21u);
    // The i-th allowed direction for a draw of i.
    seedDrands(0);
    // The first draw after seeding uses entry 1, not 0. With all eight allowed, an entry of 13
    // would pick direction 13 % 8 = 5.
    const unsigned entry = drandAt(1);
    EXPECT_EQ(randomCompassDir(kCompassAll), static_cast<CompassDir>(entry % 8));
}

TEST(Directions, SortedValues)
{
    std::vector<SortedVec2> list{{gx::Vec2(0, 0), 3.0f, 0}, {gx::Vec2(1, 0), 1.0f, 1},
                                 {gx::Vec2(2, 0), 2.0f, 2}};
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list[0].value, 1.0f);
    EXPECT_EQ(list[1].value, 2.0f);
    EXPECT_EQ(list[2].value, 3.0f);
    // Equality looks at the position alone, while ordering uses the value, so two elements can be
    // equal and still sort apart.
    EXPECT_TRUE(SortedVec2(gx::Vec2(1, 2), 5.0f, 1) == SortedVec2(gx::Vec2(1, 2), 9.0f, 7));
    EXPECT_FALSE(SortedVec2(gx::Vec2(1, 2), 5.0f, 1) == SortedVec2(gx::Vec2(2, 1), 5.0f, 1));
    EXPECT_TRUE(SortedNode(nullptr, 1.0f, 0) < SortedNode(nullptr, 2.0f, 0));

    auto tagged = [](std::vector<unsigned> tags) {
        std::vector<SortedVec2> out;
        for (unsigned tag : tags) {
            out.emplace_back(gx::Vec2(), 0.0f, tag);
        }
        return out;
    };
    // Tags are compared instead of elements, because the tagged elements share one position and
    // would all count as equal.
    auto tags = [](const std::vector<SortedVec2>& list) {
        std::vector<unsigned> out;
        for (const auto& element : list) {
            out.push_back(element.tag);
        }
        return out;
    };
    auto passes = [](const SortedVec2& element) { return element.tag >= 10; };
    // Tags below 10 fail the test, from 10 pass.
    std::vector<SortedVec2> mixed = tagged({1, 2, 3, 10});
    // Failing and passing elements take turns, a failing one first. Once 10 is placed no passing
    // ones remain, so 2 and 3 follow in their old order.
    alternate(mixed, passes);
    EXPECT_EQ(tags(mixed), (std::vector<unsigned>{1, 10, 2, 3}));
    // The lone failing element moves to the front and the passing ones keep their order behind it.
    mixed = tagged({10, 11, 12, 1});
    alternate(mixed, passes);
    EXPECT_EQ(tags(mixed), (std::vector<unsigned>{1, 10, 11, 12}));
    mixed.clear();
    alternate(mixed, passes);
    EXPECT_TRUE(mixed.empty());
}

}  // namespace
