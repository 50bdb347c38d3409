#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Kit.h"
#include "world/Maze.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "platform/GXFileUtils.h"

// The overworld's passes before and after carving: whole overworlds over
// many salted seeds with the properties every success must have, and single
// steps on small hand-made mazes.

namespace {

constexpr int kW = 16;
constexpr int kH = 8;
constexpr int kStartX = 7;
constexpr int kStartY = 0;

// Reads the game's world data for the test and puts the file access back.
class GameData {
public:
    GameData() : _saved(gx::FileUtils::getInstance()->getSearchPaths())
    {
        gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_SOURCE_DIR) + "/assets/data/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::init();
    }
    ~GameData()
    {
        gx::FileUtils::getInstance()->setSearchPaths(_saved);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::clearWorld();
    }

private:
    std::vector<std::string> _saved;
};

// Gives dungeons 1..9 the world's dungeon styles, turned by shift, so the
// south-only style lands on different dungeons.
void assignDungeonStyles(int shift)
{
    const std::vector<std::string> styles = World::getData().query("attributes.dungeonStyles").getStrs(',');
    ASSERT_EQ(styles.size(), 10u);
    for (int d = 1; d <= 9; ++d) {
        World::getStyleKey(d) = styles[(d - 1 + shift) % styles.size()];
    }
}

int numberOf(const Maze& maze, int x, int y)
{
    return getFlagNumber(maze.getFlags(x, y));
}

V3i findNumbered(const Maze& maze, uint64_t flag, int n)
{
    return maze.findFlags(flag | flagNumberBit(n));
}

struct Outcome {
    bool pre = false;
    bool post = false;
    std::string error;
    std::vector<StyleType> startStyles;  // the start area's styles after the first pass
};

Outcome buildOverworld(Maze& maze, unsigned seed)
{
    Outcome out;
    World::setError("");
    seedDrands(seed);
    maze.setup(kW, kH, kStartX, kStartY);
    out.pre = maze.generateOverworldPre();
    if (!out.pre) {
        out.error = World::getError();
        return out;
    }
    for (int y = 0; y <= 1; ++y) {
        for (int x = kStartX - 1; x <= kStartX + 1; ++x) {
            out.startStyles.push_back(maze.getDominantStyle(x, y));
        }
    }
    maze.generate();
    out.post = maze.generateOverworldPost();
    out.error = out.post ? "" : World::getError();
    return out;
}

// Every property a finished overworld must have; failures name the seed.
void checkOverworld(Maze& maze, const Outcome& outcome, unsigned seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The start area.
    for (StyleType s : outcome.startStyles) {
        EXPECT_EQ(s, outcome.startStyles.front()) << "the start and its neighbours share a style";
    }
    EXPECT_TRUE(maze.hasOpening(kStartX, kStartY, kDirNorth));
    EXPECT_FALSE(maze.hasFlag(kStartX, kStartY, kFlagGate));
    EXPECT_TRUE(maze.hasFlag(kStartX, kStartY, kFlagHome));
    for (int y = kStartY; y <= kStartY + 1; ++y) {
        for (int x = kStartX - 1; x <= kStartX + 1; ++x) {
            if (maze.hasFlag(x, y, kFlagGate) && !maze.hasFlag(x, y, kFlagEntrance | kFlagInterest | kFlagStore)) {
                EXPECT_LE(maze.getGateNum(x, y), 2) << "start gate at " << x << "," << y;
            }
        }
    }

    // Dungeons 1..9, each once; south-only ones open to the south alone.
    for (int d = 1; d <= 9; ++d) {
        const V3i e = findNumbered(maze, kFlagEntrance, d);
        ASSERT_NE(e, V3i::INVALID) << "dungeon " << d;
        if (contains(kIngressOptions[d - 1], "southOnly")) {
            EXPECT_NE(e.y, 0) << "dungeon " << d;
            EXPECT_TRUE(maze.isOpen(e.x, e.y, kDirSouth)) << "dungeon " << d;
            EXPECT_FALSE(maze.isOpen(e.x, e.y, kDirWest) || maze.isOpen(e.x, e.y, kDirNorth) ||
                         maze.isOpen(e.x, e.y, kDirEast))
                << "dungeon " << d;
        }
    }

    // Interests: 16 on the top row, 15 just west of it joined through the
    // south halves; all sixteen placed.
    const V3i i16 = findNumbered(maze, kFlagInterest, 16);
    const V3i i15 = findNumbered(maze, kFlagInterest, 15);
    ASSERT_NE(i16, V3i::INVALID);
    EXPECT_EQ(i16.y, kH - 1);
    EXPECT_EQ(i15, V3i(i16.x - 1, i16.y, 0));
    EXPECT_TRUE(maze.isQuadOpen(i16.x, i16.y, kQuadrantSW, kDirWest));
    EXPECT_TRUE(maze.isQuadOpen(i15.x, i15.y, kQuadrantSE, kDirEast));
    const bool bothInBlock = maze.hasFlag(i16.x, i16.y, kFlagOpenBlock) && maze.hasFlag(i15.x, i15.y, kFlagOpenBlock);
    EXPECT_TRUE(bothInBlock || !maze.isQuadOpen(i16.x, i16.y, kQuadrantNW, kDirWest)) << "north halves stay apart";
    for (int n = 1; n <= 16; ++n) {
        EXPECT_NE(findNumbered(maze, kFlagInterest, n), V3i::INVALID) << "interest " << n;
    }
    EXPECT_EQ(maze.getNumInterests(), 16);

    // Refills, stores and secrets keep their distances.
    std::vector<V3i> refills;
    std::vector<V3i> stores;
    std::vector<V3i> secrets;
    const std::vector<StyleType> water = {kStyleRiver, kStyleSea, kStyleLake, kStyleWaterfall};
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (maze.hasFlag(x, y, kFlagRefill)) {
                refills.emplace_back(x, y, 0);
                EXPECT_GT(maze.getSection(x, y), 0) << "refill in the light section";
                EXPECT_FALSE(maze.hasNearbyFlag(x, y, 1, true, kFlagEntrance)) << "refill by an entrance";
                EXPECT_FALSE(maze.hasStyles(x, y, water)) << "refill on water";
            }
            if (maze.hasFlag(x, y, kFlagStore)) {
                stores.emplace_back(x, y, 0);
            }
            if (maze.hasFlag(x, y, kFlagSecret) && numberOf(maze, x, y) != 32) {
                secrets.emplace_back(x, y, 0);
            }
        }
    }
    int west = 0;
    for (size_t i = 0; i < refills.size(); ++i) {
        west += refills[i].x < kW / 2 ? 1 : 0;
        for (size_t j = i + 1; j < refills.size(); ++j) {
            EXPECT_GT(manhattanDist(refills[i].x, refills[i].y, refills[j].x, refills[j].y), 4);
        }
    }
    EXPECT_LE(west, 2);
    EXPECT_LE(static_cast<int>(refills.size()) - west, 2);
    ASSERT_EQ(stores.size(), 5u);
    for (size_t i = 0; i < stores.size(); ++i) {
        for (size_t j = i + 1; j < stores.size(); ++j) {
            EXPECT_GT(manhattanDist(stores[i].x, stores[i].y, stores[j].x, stores[j].y), 4);
        }
    }
    for (size_t i = 0; i < secrets.size(); ++i) {
        for (size_t j = i + 1; j < secrets.size(); ++j) {
            EXPECT_GT(manhattanDist(secrets[i].x, secrets[i].y, secrets[j].x, secrets[j].y), 1)
                << "secrets side by side";
        }
    }

    // Openings across cells are mutual and stay inside; everything open is
    // reached.
    maze.setDistances();
    for (int sy = 0; sy < 2 * kH; ++sy) {
        for (int sx = 0; sx < 2 * kW; ++sx) {
            for (Dir d : kDirs) {
                const int ax = addDirX(d, sx);
                const int ay = addDirY(d, sy);
                if ((ax >> 1) == (sx >> 1) && (ay >> 1) == (sy >> 1)) {
                    continue;  // inside one cell a one-sided bend is allowed
                }
                if (maze.isOpenSq(sx, sy, d)) {
                    ASSERT_TRUE(maze.isValidPosSq(ax, ay)) << "opening out of the grid at " << sx << "," << sy;
                    EXPECT_TRUE(maze.isOpenSq(ax, ay, opposite(d))) << "one-sided at " << sx << "," << sy;
                }
            }
            if (maze.isOpenSq(sx, sy) && !maze.hasNonTraversableSq(sx, sy)) {
                EXPECT_GT(maze.getDistanceSq(sx, sy), 0) << "unreached " << sx << "," << sy;
            }
        }
    }

    // Open blocks: whole 2 x 2 blocks whose corners are more than 3 apart.
    std::vector<V3i> corners;
    std::vector<bool> seen(kW * kH, false);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (!maze.hasFlag(x, y, kFlagOpenBlock) || seen[x + kW * y]) {
                continue;
            }
            corners.emplace_back(x, y, 0);
            for (int q = 0; q < 4; ++q) {
                const int cx = x + (q & 1);
                const int cy = y + (q >> 1);
                ASSERT_TRUE(maze.isValidPos(cx, cy));
                EXPECT_TRUE(maze.hasFlag(cx, cy, kFlagOpenBlock)) << "block at " << x << "," << y;
                seen[cx + kW * cy] = true;
            }
        }
    }
    for (size_t i = 0; i < corners.size(); ++i) {
        for (size_t j = i + 1; j < corners.size(); ++j) {
            EXPECT_GT(manhattanDist(corners[i].x, corners[i].y, corners[j].x, corners[j].y), 3);
        }
    }
}

// A maze with every side of every cell open inside the grid.
void openEverything(Maze& maze)
{
    for (int y = 0; y < maze.getSizeY(); ++y) {
        for (int x = 0; x < maze.getSizeX(); ++x) {
            maze.setOpenInterior(x, y);
            if (x + 1 < maze.getSizeX()) {
                maze.setOpenings(x, y, kDirEast, true);
                maze.setOpenings(x + 1, y, kDirWest, true);
            }
            if (y + 1 < maze.getSizeY()) {
                maze.setOpenings(x, y, kDirNorth, true);
                maze.setOpenings(x, y + 1, kDirSouth, true);
            }
        }
    }
}

// The first seed from 1 whose maze table passes the test.
unsigned findTable(int w, int h, const std::function<bool(const Maze&)>& test)
{
    for (unsigned seed = 1; seed < 100000; ++seed) {
        seedDrands(seed);
        Maze maze;
        maze.setup(w, h, 0, 0);
        if (test(maze)) {
            return seed;
        }
    }
    ADD_FAILURE() << "no table found";
    return 0;
}

// ---- whole overworlds ----------------------------------------------------------------------

TEST(MazeOverworld, SaltedSeedsSucceedOrFailWithAKnownText)
{
    GameData data;
    const std::vector<std::string> known = {
        "Unable to place sand",
        "Unable to place",
        "Not enough possible dungeon locations",
        "Not enough possible overworld tunnel positions",
        "Overworld has",
        "Couldn't relocate",
        "Not enough possible interest locations at top edge",
        "Invalid dungeon 1, 2 or Velle's cave position",
        "is blocked by gate number",
        "unplaced stores",
    };
    std::map<std::string, int> outcomes;
    int successes = 0;
    const unsigned base = 279061952u;
    for (unsigned salt = 0; salt < 300; ++salt) {
        assignDungeonStyles(static_cast<int>(salt));
        Maze maze;
        const Outcome outcome = buildOverworld(maze, base + salt * 7919u);
        if (outcome.post) {
            ++successes;
            checkOverworld(maze, outcome, salt);
            continue;
        }
        ++outcomes[outcome.error];
        bool recognised = false;
        for (const std::string& text : known) {
            recognised = recognised || contains(outcome.error, text);
        }
        EXPECT_TRUE(recognised) << "salt " << salt << ": " << outcome.error;
    }
    std::printf("overworlds: %d of 300 succeeded\n", successes);
    for (const auto& o : outcomes) {
        std::printf("  %3d  %s\n", o.second, o.first.c_str());
    }
    EXPECT_GT(successes, 150) << "most salts should give an overworld";
}

TEST(MazeOverworld, TheSameSeedGivesTheSameOverworld)
{
    GameData data;
    assignDungeonStyles(3);
    unsigned seed = 5000;
    for (;; ++seed) {
        Maze probe;
        if (buildOverworld(probe, seed).post) {
            break;
        }
        ASSERT_LT(seed, 5100u);
    }
    Maze a;
    Maze b;
    buildOverworld(a, seed);
    buildOverworld(b, seed);
    EXPECT_EQ(a.getLogText(), b.getLogText());
    Maze c;
    buildOverworld(c, seed + 1);
    EXPECT_NE(a.getLogText(), c.getLogText());
}

TEST(MazeOverworld, DifficultyDecidesTheOpenness)
{
    // Difficulty 1 opens nothing by chance: the cells opened inside are only
    // those later passes open. With difficulty 0 every eligible cell opens,
    // so the overworld has more open interiors.
    GameData data;
    assignDungeonStyles(0);
    const auto openInteriors = [](unsigned seed) {
        Maze maze;
        seedDrands(seed);
        maze.setup(kW, kH, kStartX, kStartY);
        if (!maze.generateOverworldPre()) {
            return -1;
        }
        maze.generate();
        maze.generateOverworldPost();
        int count = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                count += maze.isOpenInterior(x, y) ? 1 : 0;
            }
        }
        return count;
    };
    ValTree& difficulty = World::getData(0).query("maze.difficulty");
    ASSERT_FALSE(difficulty.isNull()) << "the overworld names its difficulty";
    difficulty = 0.0;
    int open = -1;
    unsigned seed = 40;
    for (; open < 0; ++seed) {
        open = openInteriors(seed);
    }
    --seed;
    difficulty = 1.0;
    ASSERT_EQ(World::getData(0).query("maze.difficulty").getFloat(), 1.0);
    const int closed = openInteriors(seed);
    EXPECT_LT(closed, open);
}

// ---- single steps ------------------------------------------------------------------------------------

TEST(MazeOverworld, SandIsPaintedHalfABlockBelowAndLeftOfTheTestedBlock)
{
    seedDrands(9);
    Maze maze;
    maze.setup(kW, kH, kStartX, kStartY);
    for (int y = 0; y < kH; ++y) {
        maze.setFourStyles(kW - 1, y, kStyleSea);
    }
    // The best tested 5 x 5 block has its lower-left cell on the sea centre
    // (13, 5); the painted block starts two cells further down and left.
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(maze.placeSand(13, 5, cx, cy));
    EXPECT_EQ(V3i(cx, cy, 0), V3i(13, 5, 0));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW - 1; ++x) {
            const bool painted = x >= 11 && x <= 14 && y >= 3;
            EXPECT_EQ(maze.countStyle(x, y, kStyleSand), painted ? 4 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(maze.countStyle(kW - 1, 7, kStyleSand), 0) << "the sea corner keeps its sea";
}

TEST(MazeOverworld, SouthOnlyDungeonsTakeTheirCellsFirst)
{
    // Entrances on a fully open maze at walking distances that grow with x;
    // (1, 0) is the nearest but lies in row 0.
    const std::vector<V3i> cells = {{1, 0}, {1, 2}, {3, 2}, {5, 2}, {7, 2}, {9, 2}, {11, 2}, {13, 2}, {15, 2}};
    struct Case {
        int southOnly;     // dungeon index, -1 for none
        V3i expectedCell;  // where that dungeon (or dungeon 9) ends
    };
    const Case cases[] = {
        {-1, V3i(15, 2, 0)},  // plain: the farthest is dungeon 9
        {8, V3i(1, 2, 0)},    // dungeon 9 south-only: the nearest outside row 0
        {0, V3i(15, 2, 0)},   // dungeon 1 south-only: the farthest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("south-only index " + std::to_string(c.southOnly));
        seedDrands(4);
        Maze maze;
        maze.setup(kW, kH, 0, 0);
        openEverything(maze);
        for (size_t i = 0; i < cells.size(); ++i) {
            maze.setFlag(cells[i].x, cells[i].y, kFlagEntrance | flagNumberBit(static_cast<int>(9 - i)));
        }
        kIngressOptions.assign(9, "");
        if (c.southOnly >= 0) {
            kIngressOptions[c.southOnly] = "southOnly";
        }
        ASSERT_TRUE(maze.orderDungeons());
        const int d = c.southOnly >= 0 ? c.southOnly + 1 : 9;
        EXPECT_EQ(findNumbered(maze, kFlagEntrance, d), c.expectedCell);
        if (c.southOnly < 0) {
            for (size_t i = 0; i < cells.size(); ++i) {
                EXPECT_EQ(numberOf(maze, cells[i].x, cells[i].y), static_cast<int>(i) + 1) << "by distance";
            }
        } else {
            const V3i e = c.expectedCell;
            EXPECT_TRUE(maze.isOpen(e.x, e.y, kDirSouth));
            EXPECT_FALSE(maze.isOpen(e.x, e.y, kDirWest));
            EXPECT_FALSE(maze.isOpen(e.x, e.y, kDirNorth));
            EXPECT_FALSE(maze.isOpen(e.x, e.y, kDirEast));
            EXPECT_TRUE(maze.isQuadOpen(e.x - 1, e.y, kQuadrantNE, kDirSouth)) << "the west neighbour joined inside";
        }
    }
    kIngressOptions.clear();
}

TEST(MazeOverworld, ASouthOnlyDungeonFailsWithoutACellAboveRowZero)
{
    seedDrands(4);
    Maze maze;
    maze.setup(kW, kH, 0, 0);
    openEverything(maze);
    for (int i = 0; i < 9; ++i) {
        maze.setFlag(2 + i, 0, kFlagEntrance | flagNumberBit(i + 1));
    }
    kIngressOptions.assign(9, "");
    kIngressOptions[8] = "southOnly";
    World::setError("");
    EXPECT_FALSE(maze.orderDungeons());
    EXPECT_EQ(World::getError(), "Couldn't relocate dungeon 9 with south ingress");
    kIngressOptions.clear();
}

TEST(MazeOverworld, SecretsTakeTheFrontOrBackPairByParity)
{
    // One row of cells with nothing reached: the candidates sort by their
    // distance from the start, x = 2 first.
    seedDrands(21);
    Maze maze;
    maze.setup(80, 1, 0, 0);
    const auto entry = [&](int k) { return clampi0(static_cast<int>(maze.getRand(0, 0, k))); };
    maze.placeSecrets();
    EXPECT_TRUE(maze.hasFlags(2 + entry(0) % 2, 0, kFlagSecret | flagNumberBit(1)));
    EXPECT_TRUE(maze.hasFlags(78 + entry(16) % 2, 0, kFlagSecret | flagNumberBit(31)));
    EXPECT_EQ(maze.getNumSecrets(), 31);
    for (int x = 0; x + 1 < 80; ++x) {
        EXPECT_FALSE(maze.hasFlag(x, 0, kFlagSecret) && maze.hasFlag(x + 1, 0, kFlagSecret)) << x;
    }

    // Few candidates: the placing stops without failing and counts only
    // what it placed.
    Maze small;
    small.setup(9, 1, 0, 0);
    small.placeSecrets();
    int placed = 0;
    for (int x = 0; x < 9; ++x) {
        placed += small.hasFlag(x, 0, kFlagSecret) ? 1 : 0;
    }
    EXPECT_GE(placed, 2);
    EXPECT_EQ(small.getNumSecrets(), placed);
}

TEST(MazeOverworld, BleedingLooksNorthOrEastButTheLastRuleLooksWest)
{
    const unsigned dark4 = StyleBleed::thresholdFor(0.3f);   // dark into light
    const unsigned light5 = StyleBleed::thresholdFor(0.4f);  // light into dark
    // Cells A (0, 0) and B, east or north of it. Every section is 2, so
    // light and sand are never swapped; the table is chosen so that the
    // rule in question would fire if its neighbour test passed.
    struct Case {
        const char* name;
        int w;
        int h;
        StyleType a;
        StyleType b;
        std::function<bool(const Maze&)> table;
        StyleType expectA;
        StyleType expectB;
        bool interestOnA;
    };
    const Case cases[] = {
        {"the last rule looks west", 2, 1, kStyleLight1, kStyleDark1,
         [&](const Maze& m) { return m.getRand(0, 0, 4) >= dark4 && m.getRand(1, 0, 5) < light5; }, kStyleLight1,
         kStyleLight1, false},
        {"no rule looks the other way", 2, 1, kStyleDark1, kStyleLight1,
         [&](const Maze& m) { return m.getRand(1, 0, 4) < dark4 && m.getRand(0, 0, 5) < light5; }, kStyleDark1,
         kStyleLight1, false},
        {"the north neighbour counts", 1, 2, kStyleLight1, kStyleDark1,
         [&](const Maze& m) { return m.getRand(0, 0, 4) < dark4; }, kStyleDark1, kStyleDark1, false},
        {"a place of interest keeps its style", 1, 2, kStyleLight1, kStyleDark1,
         [&](const Maze& m) { return m.getRand(0, 0, 4) < dark4; }, kStyleLight1, kStyleDark1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned seed = findTable(c.w, c.h, c.table);
        seedDrands(seed);
        Maze maze;
        maze.setup(c.w, c.h, 0, 0);
        const V3i b = c.w == 2 ? V3i(1, 0, 0) : V3i(0, 1, 0);
        maze.setFourStyles(0, 0, c.a);
        maze.setFourStyles(b.x, b.y, c.b);
        maze.setSection(0, 0, 2);
        maze.setSection(b.x, b.y, 2);
        if (c.interestOnA) {
            maze.setFlag(0, 0, kFlagInterest);
        }
        maze.bleedStyles();
        EXPECT_EQ(maze.countStyle(0, 0, c.expectA), 4);
        EXPECT_EQ(maze.countStyle(b.x, b.y, c.expectB), 4);
    }
}

TEST(MazeOverworld, DeadEndsListEntrancesAndClosedCellsEasiestFirst)
{
    seedDrands(2);
    Maze maze;
    maze.setup(4, 2, 0, 0);
    // A corridor along row 0 ending in a dead end at (3, 0); an entrance at
    // (1, 1) that is not a dead end.
    for (int x = 0; x < 4; ++x) {
        maze.setOpenInterior(x, 0);
    }
    for (int x = 0; x < 3; ++x) {
        maze.setOpenWE(x, 0, true);
    }
    maze.setFlag(1, 1, kFlagEntrance);
    maze.setDistances();
    std::vector<V3i> dead = {V3i(9, 9, 9)};
    maze.getDeadEnds(dead);
    // Both ends of the corridor and the entrance are listed; with fewer than
    // nine the other two corners join. The far end is the hardest.
    ASSERT_EQ(dead.size(), 5u);
    for (const V3i& c : {V3i(0, 0, 0), V3i(1, 1, 0), V3i(0, 1, 0), V3i(3, 1, 0), V3i(3, 0, 0)}) {
        EXPECT_EQ(std::count(dead.begin(), dead.end(), c), 1) << c.x << "," << c.y;
    }
    EXPECT_EQ(dead.back(), V3i(3, 0, 0));
}

}  // namespace
