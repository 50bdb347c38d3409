#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "world/Blocks.h"
#include "base/Kit.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "platform/GXFileUtils.h"
#include "support/CapturedLog.h"
#include "support/WorldChecks.h"
#include "support/WorldHash.h"

// World creation: the dungeon table and its helpers, maze levels on small
// hand-made mazes, foe placement on hand-made areas with a small rule set,
// dungeon levels, and whole worlds (pinned hashes and invariants).

using worldstate::world;

namespace {

// Reads the game's world data for the test and puts everything back.
class GameData {
public:
    GameData() : _saved(gx::FileUtils::getInstance()->getSearchPaths()), _foes(worldstate::kFoes)
    {
        gx::FileUtils::getInstance()->setSearchPaths({std::string(HALVARON_SOURCE_DIR) + "/assets/data/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        World::setVerbosity(-1);
        World::init();
    }
    ~GameData()
    {
        gx::FileUtils::getInstance()->setSearchPaths(_saved);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        worldstate::kFoes = _foes;
        World::clearWorld();
        World::setVerbosity(0);
    }

private:
    std::vector<std::string> _saved;
    std::vector<FoeKind> _foes;
};

// ---- small hand-made levels ------------------------------------------------------------------

// An index at which the next draw of drand(256) gives r; -1 when the table
// has none.
int indexGiving(int r)
{
    for (int i = 0; i < 1024; ++i) {
        if (static_cast<int>(drandAt(i + 1) % 256) == r) {
            return i;
        }
    }
    return -1;
}


}  // namespace

// ---- the dungeon table -------------------------------------------------------------------------

TEST(WorldCreateTable, ChooseZTakesOneNumberWithinTheRange)
{
    seedDrands(7);
    struct Case {
        std::vector<int> free;
        int lo;
        int hi;
        std::vector<int> allowed;  // empty: none in range
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5}, 2, 3, {2, 3}},
        {{1, 2, 3, 4, 5}, 5, 5, {5}},
        {{1, 4, 6}, 2, 3, {}},
        {{}, 1, 10, {}},
        {{9, 10}, 1, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.free) + " " + std::to_string(c.lo) + ".." + std::to_string(c.hi));
        std::vector<int> free = c.free;
        setDrandIndex(100);
        const int z = worldstate::chooseZ(free, c.lo, c.hi);
        if (c.allowed.empty()) {
            EXPECT_EQ(z, 1);
            EXPECT_EQ(free, c.free);
            EXPECT_EQ(getDrandIndex(), 100u) << "no draw without a candidate";
            continue;
        }
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), z), c.allowed.end());
        EXPECT_EQ(getDrandIndex(), 101u) << "exactly one draw";
        // The pick follows the drawn value over the candidates in list order.
        EXPECT_EQ(z, c.allowed[drandAt(101) % c.allowed.size()]);
        std::vector<int> rest = c.free;
        rest.erase(std::find(rest.begin(), rest.end(), z));
        EXPECT_EQ(free, rest) << "the others keep their order";
    }
}

TEST(WorldCreateTable, RandomDungeonStyleByPrefix)
{
    GameData data;
    const std::vector<std::string> saved = worldstate::allDungeonStyles;
    worldstate::allDungeonStyles = {"stone1", "harwk1", "stone2", "harwk2", "harwk3"};
    EXPECT_EQ(worldstate::getRandomDungeonStyle("stone", 0), "stone1");
    EXPECT_EQ(worldstate::getRandomDungeonStyle("stone", 3), "stone2");
    EXPECT_EQ(worldstate::getRandomDungeonStyle("harwk", 4), "harwk2");
    // A negative draw is taken as a 64-bit unsigned value: 2^64 - 1 mod 3 = 0.
    EXPECT_EQ(worldstate::getRandomDungeonStyle("harwk", -1), "harwk1");
    EXPECT_EQ(worldstate::getRandomDungeonStyle("ice", 2), "");
    worldstate::allDungeonStyles = saved;
}

TEST(WorldCreateTable, SetupDungeonBindsStylesGoalsAndGates)
{
    GameData data;
    World::clearWorld();
    world.goalItems.assign(10, 0);
    // An unlisted style takes the listed one at |z| mod count.
    ASSERT_TRUE(worldstate::setupDungeon(3, "nosuch", 50, 78, "cave", {"tower2", "tower3"}));
    const std::string expected = worldstate::allDungeonStyles[3 % worldstate::allDungeonStyles.size()];
    EXPECT_EQ(World::getStyleKey(3), expected);
    EXPECT_EQ(World::getStyleKey(-10), "cave") << "the entrance style";
    EXPECT_EQ(World::getStyleKey(Constants::getExtraLevelZ(3, 0)), expected);
    EXPECT_EQ(World::getStyleKey(Constants::getExtraLevelZ(3, 5)), "tower2");
    EXPECT_EQ(World::getStyleKey(Constants::getExtraLevelZ(3, 6)), "tower3");
    EXPECT_EQ(World::getStyleKey(Constants::getExtraLevelZ(3, 7)), expected);
    EXPECT_EQ(world.goalItems[2], 50);
    EXPECT_EQ(world.gateTiles[4], 78) << "the gate one above the dungeon";
    // Dungeons 9 and 10 record no gate tile.
    ASSERT_TRUE(worldstate::setupDungeon(9, "ice1", 37, 75, "", {}));
    EXPECT_EQ(world.gateTiles.count(10), 0u);

    // Without any dungeon style the attempt fails with a reason.
    const std::vector<std::string> saved = worldstate::allDungeonStyles;
    worldstate::allDungeonStyles.clear();
    World::setError("");
    EXPECT_FALSE(worldstate::setupDungeon(2, "nosuch", 0, 0, "", {}));
    EXPECT_NE(World::getError().find("World.txt"), std::string::npos);
    worldstate::allDungeonStyles = saved;
}

TEST(WorldCreateTable, BlockSizeFallsBackOnlyWhenAllZero)
{
    struct Case {
        const char* text;
        V3f expected;
    };
    const Case cases[] = {
        {"0,0,0", V3f(16, 16, 16)},
        {"", V3f(16, 16, 16)},
        {"0,8,0", V3f(0, 8, 0)},
        {"12,10,8", V3f(12, 10, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const V3f got = worldstate::readBlockSize(c.text);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.z, c.expected.z);
    }
}

TEST(WorldCreateTable, CreateMazeKeepsAnExistingMaze)
{
    GameData data;
    World::clearWorld();
    seedDrands(3);
    world.mazes[-40].setup(2, 1, 0, 0);
    world.mazes[-40].setFlag(1, 0, kFlagSecret);
    setDrandIndex(500);
    EXPECT_TRUE(worldstate::createMaze(-40, 3, 3, 1, 1));
    EXPECT_EQ(World::getMaze(-40).getSizeX(), 2);
    EXPECT_EQ(World::getMaze(-40).getFlags(1, 0), static_cast<uint64_t>(kFlagSecret));
    EXPECT_EQ(getDrandIndex(), 500u);
}

// ---- maze levels ---------------------------------------------------------------------------------

TEST(WorldCreateMaze, VelleLayoutFollowsTheFirstDraw)
{
    GameData data;
    struct Case {
        int r0;
        int warriorX;
        int emptyX;
        DoorType door;
        int doorX;  // the side with the secret door
    };
    const Case cases[] = {{64, 0, 2, kDoorBombable, 2}, {200, 2, 0, kDoorSecretPath, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r0);
        World::clearWorld();
        world.overworldItems = {16, 166, 110};
        seedDrands(11);
        const int index = indexGiving(c.r0);
        ASSERT_GE(index, 0);
        setDrandIndex(static_cast<unsigned>(index));
        // The maze's set-up takes 1024 draws: a whole turn of the table.
        ASSERT_TRUE(worldstate::createMazeZ(-18, 3, 2, 1, 0));
        const Area& warrior = Area::area(V3i(c.warriorX, 0, -18));
        const Area& empty = Area::area(V3i(c.emptyX, 0, -18));
        EXPECT_EQ(warrior.pattern, 120);
        EXPECT_EQ(empty.pattern, 121);
        EXPECT_EQ(warrior.getFlagNumber(), 2);
        EXPECT_EQ(empty.getFlagNumber(), 3);
        EXPECT_EQ(empty.getItem(), 16) << "the first overworld item, the pool untouched";
        EXPECT_EQ(world.overworldItems.size(), 3u);
        EXPECT_EQ(Area::area(V3i(1, 0, -18)).pattern, 118);
        EXPECT_EQ(Area::area(V3i(1, 1, -18)).pattern, 119);

        const Area& lower = Area::area(V3i(c.doorX, 0, -18));
        const Area& upper = Area::area(V3i(c.doorX, 1, -18));
        const DungeonDoor* up = worldcheck::doorTo(lower, V3i(c.doorX, 1, -18));
        ASSERT_NE(up, nullptr);
        EXPECT_EQ(up->type, c.door);
        const DungeonDoor* down = worldcheck::doorTo(upper, V3i(c.doorX, 0, -18));
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->type, c.door);
        EXPECT_NE(std::find(upper.items.begin(), upper.items.end(), 111), upper.items.end());
        const Area& otherUpper = Area::area(V3i(2 - c.doorX, 1, -18));
        EXPECT_EQ(otherUpper.pattern, 122);
        EXPECT_EQ(std::find(otherUpper.items.begin(), otherUpper.items.end(), 111), otherUpper.items.end());
    }
}

TEST(WorldCreateMaze, ShipEngineSideIsLocked)
{
    GameData data;
    World::clearWorld();
    seedDrands(5);
    world.styleKeys[-2] = "ship1";
    ASSERT_TRUE(worldstate::createMazeZ(-2, 3, 3, 1, 1));
    const DungeonDoor* east = worldcheck::doorTo(Area::area(V3i(1, 1, -2)), V3i(2, 1, -2));
    const DungeonDoor* west = worldcheck::doorTo(Area::area(V3i(2, 1, -2)), V3i(1, 1, -2));
    ASSERT_NE(east, nullptr);
    ASSERT_NE(west, nullptr);
    EXPECT_EQ(east->type, kDoorLocked);
    EXPECT_EQ(east->condition, 15);
    EXPECT_EQ(west->type, kDoorLocked);
    EXPECT_EQ(west->condition, 15);
    const DungeonDoor* bridge = worldcheck::doorTo(Area::area(V3i(0, 1, -2)), V3i(1, 1, -2));
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->type, kDoorRegular);
    EXPECT_EQ(Area::area(V3i(1, 2, -2)).pattern, 125);
    EXPECT_EQ(Area::area(V3i(0, 0, -2)).pattern, 131);
}

TEST(WorldCreateMaze, StoresTakeAtMostThreeItemsFromThePool)
{
    GameData data;
    World::clearWorld();
    seedDrands(9);
    world.storeItems = {179, 151, 152, 11, 91};
    ASSERT_TRUE(worldstate::createMazeZ(-3, 1, 1, 0, 0));
    EXPECT_EQ(Area::area(V3i(0, 0, -3)).items, (std::vector<ItemType>{179, 151, 152}));
    EXPECT_TRUE(Area::area(V3i(0, 0, -3)).flags & kFlagStore);
    ASSERT_TRUE(worldstate::createMazeZ(-4, 1, 1, 0, 0));
    EXPECT_EQ(Area::area(V3i(0, 0, -4)).items, (std::vector<ItemType>{11, 91}));
    EXPECT_TRUE(world.storeItems.empty());
}

// A small overworld made by hand: its passes are skipped because the maze
// already exists.
TEST(WorldCreateMaze, OverworldCellsGatesDoorsAndEntranceB)
{
    GameData data;
    for (int r : {101, 102}) {
        SCOPED_TRACE(r);
        World::clearWorld();
        seedDrands(21);
        Maze& maze = world.mazes[0];
        maze.setup(3, 2, 2, 1);
        maze.generate();
        maze.setOpenings(0, 0, true, false, true, true);  // two openings at least
        maze.setOpenings(1, 0, false, true, false, true);
        maze.setOpenings(2, 0, false, true, false, false);
        maze.setGate(0, 0, kDirNorth, 2);
        maze.setGate(1, 0, kDirEast, 3);
        maze.setGate(2, 0, kDirWest, 3);
        const int index = indexGiving(r);
        ASSERT_GE(index, 0);
        setDrandIndex(static_cast<unsigned>(index));
        ASSERT_TRUE(worldstate::createMazeZ(0, 3, 2, 2, 1)) << World::getError();
        const Area& first = Area::area(V3i(0, 0, 0));
        EXPECT_EQ((first.flags & 0x1) != 0, r == 101) << "entranceB";
        // Only the first gate cell with the highest number moors.
        EXPECT_EQ(first.pattern, 113);
        EXPECT_EQ(Area::area(V3i(1, 0, 0)).pattern, 123);
        EXPECT_EQ(Area::area(V3i(2, 0, 0)).pattern, 113);
        // The south side of row 0 is never a door.
        for (int x = 0; x < 3; ++x) {
            for (const DungeonDoor& door : Area::area(V3i(x, 0, 0)).doors) {
                if (door.pos.y < 0) {
                    EXPECT_EQ(door.type, kDoorEmpty);
                }
            }
        }
        const DungeonDoor* south = worldcheck::doorTo(first, V3i(0, -1, 0));
        ASSERT_NE(south, nullptr);
        EXPECT_EQ(south->type, kDoorEmpty);
        const DungeonDoor* north = worldcheck::doorTo(first, V3i(0, 1, 0));
        ASSERT_NE(north, nullptr);
        EXPECT_EQ(north->condition, 2) << "the gate's number";
    }
}

TEST(WorldCreateMaze, NoMooringGateFailsTheLevelWithAReason)
{
    GameData data;
    World::clearWorld();
    seedDrands(2);
    world.mazes[0].setup(2, 1, 0, 0);
    world.mazes[0].generate();
    World::setError("");
    EXPECT_FALSE(worldstate::createMazeZ(0, 2, 1, 0, 0));
    EXPECT_EQ(World::getError(), "Unable to place mooring gate");
}

TEST(WorldCreateMaze, ChoosePatternAvoidsNeighboursAndPrefersFresh)
{
    GameData data;
    World::clearWorld();
    seedDrands(4);
    const int z = Constants::getExtraLevelZ(1, 1);
    const V3i pos(1, 1, z);
    PatternType around = 1;
    for (const V3i& step : V3i::ADJACENTS) {
        Area& a = worldstate::areaGuaranteed(pos + step);
        a.pattern = around++;
    }
    // 1..4 next door; 5..9 already used on the level.
    world.usedPatterns[z] = {5, 6, 7, 8, 9};
    setDrandIndex(40);
    const PatternType used = worldstate::choosePattern(pos, 0);
    EXPECT_GE(used, 5);
    EXPECT_LE(used, 9);
    EXPECT_EQ(getDrandIndex(), 41u) << "one draw";
    EXPECT_EQ(world.usedPatterns[z].size(), 6u);

    // Chest rooms may take a chest layout not yet used; it is fresh, so it
    // is preferred over the used ones.
    setDrandIndex(40);
    const PatternType chest = worldstate::choosePattern(pos, kFlagChest);
    EXPECT_GE(chest, 18);
    EXPECT_LE(chest, 20);
    // Not for a swordless room.
    const PatternType swordless = worldstate::choosePattern(pos, kFlagChest | kFlagSwordless);
    EXPECT_LE(swordless, 9);
    // Overworld cells choose among the decorations 57..63.
    const PatternType overworld = worldstate::choosePattern(V3i(5, 5, 0), 0);
    EXPECT_GE(overworld, 57);
    EXPECT_LE(overworld, 63);
}

// ---- foe placement ---------------------------------------------------------------------------------

namespace {

const char* const kFoesFixture =
    "twoOnly\n\tz  3\n\tmax  2\n\tOgre  1-1\n"
    "batA\n\tz  4\n\tBat  2-2\n"
    "batB\n\tz  4\n\tBat  3-3\n"
    "X\n\tz  5\n\tImp  1-1\n"
    "low\n\tz  6\n\tpriority  2\n\tRat  1-1\n"
    "high\n\tz  6\n\tpriority  5\n\tWolf  1-1\n"
    "neg\n\tz  7\n\tpriority  -1\n\tRat  1-1\n"
    "field\n\tz  0\n\tSlime  2-6\n"
    "bossy\n\tz  8-9\n\tflags  boss\n\tGolem  1-1\n"
    "bossier\n\tz  8-9\n\tflags  boss\n\tTroll  1-1\n"
    "quiet\n\tz  10\n\tsetFlags  dark\n";

void useFoes(const char* text)
{
    ValTree tree;
    tree.parseData(text);
    worldstate::kFoes.clear();
    for (const ValTree& rule : tree) {
        FoeKind kind;
        kind.parse(rule);
        worldstate::kFoes.push_back(kind);
    }
}

Area& makeArea(const V3i& pos, uint64_t flags = 0)
{
    Area& area = worldstate::areaGuaranteed(pos);
    area.pos = pos;
    area.width = 21;
    area.height = 20;
    area.flags = flags;
    return area;
}

}  // namespace

TEST(WorldCreateFoes, CapsNeighboursPriorityBossesAndAmount)
{
    GameData data;
    World::clearWorld();
    useFoes(kFoesFixture);
    seedDrands(1);

    // A cap of 2 reaches two areas of the level number, not three (an extra
    // level counts as its dungeon).
    Area& a1 = makeArea(V3i(0, 0, 3));
    Area& a2 = makeArea(V3i(4, 4, 3));
    Area& a3 = makeArea(V3i(0, 0, Constants::getExtraLevelZ(3, 1)));
    for (Area* a : {&a1, &a2, &a3}) {
        worldstate::addFoes(*a, 0.5f);
    }
    EXPECT_TRUE(a1.hasExactName("Ogre"));
    EXPECT_TRUE(a2.hasExactName("Ogre"));
    EXPECT_FALSE(a3.hasNames());
    EXPECT_EQ(world.foeKindCounts[3]["twoOnly"], 2);

    // Relatives (names equal but for the last letter) keep out of each
    // other's neighbours; a distant area may have one again.
    Area& b1 = makeArea(V3i(2, 2, 4));
    Area& b2 = makeArea(V3i(3, 2, 4));
    Area& b3 = makeArea(V3i(6, 6, 4));
    worldstate::addFoes(b1, 0.5f);
    worldstate::addFoes(b2, 0.5f);
    worldstate::addFoes(b3, 0.5f);
    EXPECT_TRUE(b1.hasExactName("Bat"));
    EXPECT_FALSE(b2.hasNames());
    EXPECT_TRUE(b3.hasExactName("Bat"));
    // A one-letter name ignores its neighbours.
    Area& c1 = makeArea(V3i(2, 2, 5));
    Area& c2 = makeArea(V3i(2, 3, 5));
    worldstate::addFoes(c1, 0.5f);
    worldstate::addFoes(c2, 0.5f);
    EXPECT_TRUE(c1.hasExactName("Imp"));
    EXPECT_TRUE(c2.hasExactName("Imp"));

    // Priority 5 beats 2; only -1 leaves nothing.
    Area& p = makeArea(V3i(0, 0, 6));
    worldstate::addFoes(p, 0.5f);
    EXPECT_TRUE(p.hasExactName("Wolf"));
    EXPECT_FALSE(p.hasExactName("Rat"));
    Area& n = makeArea(V3i(0, 0, 7));
    const unsigned before = getDrandIndex();
    worldstate::addFoes(n, 0.5f);
    EXPECT_FALSE(n.hasNames());
    EXPECT_EQ(getDrandIndex(), before) << "no draw without a kind";

    // A boss kind of dungeon 8 is not repeated by dungeon 9's boss.
    Area& boss8 = makeArea(V3i(0, 0, 8), kFlagBoss);
    worldstate::addFoes(boss8, 1.0f);
    Area& boss9 = makeArea(V3i(0, 0, 9), kFlagBoss);
    worldstate::addFoes(boss9, 1.0f);
    ASSERT_TRUE(boss8.hasNames());
    ASSERT_TRUE(boss9.hasNames());
    EXPECT_NE(boss8.hasExactName("Golem"), boss9.hasExactName("Golem"));

    // The overworld at difficulty 1: amount 0.5, so 2-6 gives 4.
    Area& meadow = makeArea(V3i(3, 3, 0));
    worldstate::addFoes(meadow, 1.0f);
    EXPECT_EQ(meadow.names["Slime"], 4);

    // A kind without foes still counts and acts.
    Area& quiet = makeArea(V3i(0, 0, 10));
    worldstate::addFoes(quiet, 0.5f);
    EXPECT_FALSE(quiet.hasNames());
    EXPECT_TRUE(quiet.flags & kFlagDark);
    EXPECT_EQ(world.foeKindCounts[10]["quiet"], 1);
    EXPECT_EQ(world.foeKindNames[10][0][0], "quiet");

    // Side levels get no foes.
    Area& ug = makeArea(V3i(0, 0, -10));
    worldstate::addFoes(ug, 0.5f);
    EXPECT_FALSE(ug.hasNames());
}

// ---- dungeon levels ------------------------------------------------------------------------------------

TEST(WorldCreateDungeon, FrictionRangeAndStairs)
{
    struct Friction {
        const char* text;
        float lo;
        float hi;
    };
    for (const Friction& f : {Friction{"0-0", 1, 1}, Friction{"0.5-0", 0.5f, 1}, Friction{"0.2-0.6", 0.2f, 0.6f}}) {
        SCOPED_TRACE(f.text);
        float lo = -1;
        float hi = -1;
        worldstate::readFrictionRange(f.text, lo, hi);
        EXPECT_FLOAT_EQ(lo, f.lo);
        EXPECT_FLOAT_EQ(hi, f.hi);
    }
    struct Stairs {
        int n;
        V3i exit;
    };
    const Stairs stairs[] = {
        {1, V3i(0, 0, Constants::getExtraLevelZ(4, 0))}, {2, V3i(0, 0, Constants::getExtraLevelZ(4, 1))},
        {3, V3i(1, 0, Constants::getExtraLevelZ(4, 1))}, {8, V3i(0, 0, Constants::getExtraLevelZ(4, 4))},
        {11, V3i(1, 0, Constants::getExtraLevelZ(4, 4))},
    };
    for (const Stairs& s : stairs) {
        SCOPED_TRACE(s.n);
        EXPECT_EQ(worldstate::stairsExit(4, s.n), s.exit);
    }
}

TEST(WorldCreateDungeon, LevelPutsTheIndexBackAndBuildsEveryRoom)
{
    GameData data;
    // The style names a life container: dungeon 2 keeps it, dungeon 9 drops
    // it.
    for (int z : {2, 9}) {
        SCOPED_TRACE(z);
        World::clearWorld();
        seedDrands(12345);
        world.styleKeys[z] = "harwk1";
        world.goalItems.assign(10, 0);
        world.extraItems.assign(10, 0);
        setDrandIndex(77);
        ASSERT_TRUE(worldstate::createDungeonZ(z)) << World::getError();
        EXPECT_EQ(getDrandIndex(), 77u);
        const Dungeon& dungeon = World::getDungeon(z);
        ASSERT_FALSE(dungeon.getRooms().empty());
        bool lifeContainer = false;
        for (const DungeonRoom& room : dungeon.getRooms()) {
            const Area& area = Area::area(room.pos);
            EXPECT_EQ(area.width, 21);
            EXPECT_EQ(area.doors.size(), room.doors.size());
            EXPECT_FLOAT_EQ(area.friction, 1.0f) << "the style's friction is 1-1";
            lifeContainer = lifeContainer || Constants::isLifeContainer(room.item);
        }
        EXPECT_EQ(lifeContainer, z == 2);
    }
}

// ---- whole worlds -----------------------------------------------------------------------------------

// Golden worlds: each pinned seed yields its pinned hash (the new value is
// printed on a mismatch), and the first one yields it again in the same
// process. One test per seed, so that the suite spreads them over its cores.
class WorldCreateGolden : public testing::TestWithParam<size_t> {};

TEST_P(WorldCreateGolden, SeedYieldsItsPinnedHash)
{
    GameData data;
    const worldhash::Golden& golden = worldhash::kGolden[GetParam()];
    SCOPED_TRACE(golden.seed);
    ASSERT_GT(World::createWorld(golden.seed), 0.0) << World::getError();
    const uint64_t first = worldhash::worldHash();
    EXPECT_EQ(first, golden.hash) << "new hash for " << golden.seed << ": " << worldhash::hashText(first);
    if (GetParam() == 0) {
        ASSERT_GT(World::createWorld(golden.seed), 0.0) << World::getError();
        EXPECT_EQ(worldhash::worldHash(), first) << "the same seed twice in one process";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, WorldCreateGolden, testing::Range<size_t>(0, std::size(worldhash::kGolden)));

// Levels finished on the second thread while the next ones are laid out
// make the worlds that one thread makes, seed after seed in one process
// (each world's finishes must be done before the next world clears them).
TEST(WorldCreateWhole, TwoThreadsMakeTheWorldsOfOne)
{
    GameData data;
    const int saved = World::getCreationThreads();
    for (const char* seed : {"ABCDEF", "ZZZZZZ", "RIVERS", "TOWERS"}) {
        SCOPED_TRACE(seed);
        World::setCreationThreads(1);
        ASSERT_GT(World::createWorld(seed), 0.0) << World::getError();
        const uint64_t one = worldhash::worldHash();
        World::setCreationThreads(2);
        ASSERT_GT(World::createWorld(seed), 0.0) << World::getError();
        EXPECT_EQ(worldhash::worldHash(), one) << worldhash::hashText(worldhash::worldHash());
    }
    World::setCreationThreads(saved);
}

TEST(WorldCreateWhole, SuccessIsLoggedWithTheSaltedSeedNumber)
{
    GameData data;
    World::setVerbosity(0);
    const std::string log = gametest::capturedLog([] { World::createWorld("ABCDEF"); });
    World::setSeed("ABCDEF");
    const std::string expected = "succeeded with " + std::to_string(World::getSeedAsLong()) + " (0 retries)";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST(WorldCreateWhole, EveryAttemptFailingReturnsZeroWithTheReason)
{
    GameData data;
    const std::vector<std::string> saved = worldstate::allDungeonStyles;
    worldstate::allDungeonStyles.clear();
    EXPECT_EQ(World::createWorld("ABCDEF"), 0.0);
    EXPECT_EQ(World::getRetryCount(), 255);
    EXPECT_NE(World::getError().find("no dungeon styles"), std::string::npos) << World::getError();
    EXPECT_EQ(World::getUptime(), 0.0) << "no world was finished";
    worldstate::allDungeonStyles = saved;
}

// The key check on one dungeon level as built: it passes, and it sees a
// level whose keys are gone and a door that asks for a switch nobody placed
// (this level's locked door is on its room tree: the only way on).
TEST(WorldCreateDungeon, KeysLieBeforeTheDoorsTheyOpen)
{
    GameData data;
    World::clearWorld();
    seedDrands(12345);
    world.styleKeys[2] = "harwk1";
    world.goalItems.assign(10, 0);
    world.extraItems.assign(10, 0);
    ASSERT_TRUE(worldstate::createDungeonZ(2)) << World::getError();
    std::vector<std::pair<V3i, V3i>> lockedDoors;
    std::vector<V3i> keyRooms;
    std::vector<ItemType> keyItems;
    for (const DungeonRoom& room : World::getDungeon(2).getRooms()) {
        for (const DungeonDoor& door : room.doors) {
            if (door.type == kDoorLocked) {
                lockedDoors.emplace_back(room.pos, door.pos);
            }
        }
        if (Constants::isKey(Area::area(room.pos).getItem())) {
            keyRooms.push_back(room.pos);
            keyItems.push_back(Area::area(room.pos).getItem());
        }
    }
    ASSERT_FALSE(lockedDoors.empty());
    ASSERT_FALSE(keyRooms.empty());
    EXPECT_EQ(worldcheck::keyProblems(2), std::vector<std::string>());

    for (const V3i& pos : keyRooms) {
        Area::area(pos).setItems({});
    }
    const std::vector<std::string> stuck = worldcheck::keyProblems(2);
    ASSERT_FALSE(stuck.empty());
    EXPECT_NE(stuck.front().find("no order of its locked doors reaches"), std::string::npos) << stuck.front();

    // With its keys back, the first locked door asks for the boss switch
    // instead (from both sides), which the level does not place.
    for (size_t i = 0; i < keyRooms.size(); ++i) {
        Area::area(keyRooms[i]).setItems({keyItems[i]});
    }
    ASSERT_EQ(worldcheck::keyProblems(2), std::vector<std::string>());
    const V3i from = lockedDoors.front().first;
    const V3i to = lockedDoors.front().second;
    for (const auto& side : {std::make_pair(from, to), std::make_pair(to, from)}) {
        for (DungeonDoor& door : Area::area(side.first).doors) {
            if (door.pos == side.second) {
                door.condition = 16;
            }
        }
    }
    const std::vector<std::string> switchless = worldcheck::keyProblems(2);
    ASSERT_FALSE(switchless.empty());
    EXPECT_NE(switchless.front().find("no order of its locked doors reaches"), std::string::npos);
    // Placed before that door, the switch opens it.
    Area::area(from).setItems({Constants::getItemTypeForDungeonKey(2, 16)});
    EXPECT_EQ(worldcheck::keyProblems(2), std::vector<std::string>());
}

// The suggested seeds the title offers and the invariant seeds: each makes a
// world that passes every invariant, and its creation logs no word that a
// word table lacks (such a word reads as 0: a flag or a style silently
// lost). The world is made in a child process so its log can be read; the
// child writes what it finds to the log, the test reads it back. The
// benchmark
// program's check mode runs many more seeds in an optimised build.
namespace {

// Every seed of the sweep whose place in it is part modulo parts.
std::vector<std::string> sweptSeeds(size_t part, size_t parts)
{
    return worldcheck::sweptSeeds(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Seeds.txt", part, parts);
}

std::string seedName(const testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

// The lines of the log that hold the text.
std::vector<std::string> linesWith(const std::string& log, const std::string& text)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(text) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

}  // namespace

class WorldSeedSweep : public testing::TestWithParam<std::string> {};

TEST_P(WorldSeedSweep, MakesASoundWorldWithEveryWordKnown)
{
    GameData data;
    const std::string seed = GetParam();
    const std::string log = gametest::capturedLog([&seed] {
        // The foe rules are read once a run: read them again here, so their
        // words are looked up under the log too.
        worldstate::kFoes.clear();
        World::init();
        if (World::createWorld(seed) <= 0.0) {
            Kit::log("SWEEP failed: %s", World::getError().c_str());
            return;
        }
        for (const std::string& problem : worldcheck::worldProblems()) {
            Kit::log("SWEEP problem: %s", problem.c_str());
        }
        Kit::log("SWEEP done");
    });
    ASSERT_EQ(linesWith(log, "SWEEP done").size(), 1u) << log;
    for (const char* bad : {"SWEEP failed", "SWEEP problem", "Unknown word", "Unknown flag word"}) {
        for (const std::string& line : linesWith(log, bad)) {
            ADD_FAILURE() << line;
        }
    }
}

// Four suites, which the suite runs side by side.
INSTANTIATE_TEST_SUITE_P(SeedsA, WorldSeedSweep, testing::ValuesIn(sweptSeeds(0, 4)), seedName);
INSTANTIATE_TEST_SUITE_P(SeedsB, WorldSeedSweep, testing::ValuesIn(sweptSeeds(1, 4)), seedName);
INSTANTIATE_TEST_SUITE_P(SeedsC, WorldSeedSweep, testing::ValuesIn(sweptSeeds(2, 4)), seedName);
INSTANTIATE_TEST_SUITE_P(SeedsD, WorldSeedSweep, testing::ValuesIn(sweptSeeds(3, 4)), seedName);
