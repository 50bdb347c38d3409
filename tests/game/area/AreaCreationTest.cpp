/*
 * Pins down the numbers of the tile kinds and the tables and lists stored by those numbers. The
 * first test ties names to numbers, the second checks that the three creator tables divide the
 * kinds between them, and the third compares the kind lists value by value. The later tests write
 * plain numbers, so they rest on the first: after a renumbering, the names and these literals have
 * to change together.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/Words.h"

namespace {

// Returns the keys in the map's own iteration order. The callers compare the result with ascending
// lists, so a table that iterated in another order would fail even with the right keys.
template <class Map>
std::vector<TileType> keysOf(const Map& map)
{
    std::vector<TileType> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.first);
    }
    return keys;
}

// The kinds in number order, by name: a name bound to the wrong number, or a
// number skipped or given twice, shows up here.
TEST(TileKinds, NamesHoldTheirNumbers)
{
    const TileType kinds[] = {
        kTileEmpty, kTileStatic, kTileStaticTop, kTileStaticBottom, kTileStaticInvincible,
        kTileInvalidPos, kTileBush, kTileTree, kTileRock, kTileMountain, kTileWater,
        kTileVovuveradCave, kTileEntrance, kTileStatue, kTileRefill, kTileReserved15, kTileWall,
        kTileDebris, kTileDoor, kTileBossDoor, kTileSky, kTileSkyEmpty, kTileSkyBridgeFall,
        kTileSkyBridgeRise, kTileSkySecret, kTilePillar, kTileLight, kTileLightSconce,
        kTileLightPillar, kTileLamp, kTilePushPillar, kTileFirePermanentPillar,
        kTileButtonDownward, kTileButtonUpward, kTileSpiritButtonDownward, kTileTogglePillar0,
        kTileTogglePillar1, kTileToggleSwitch, kTileSwitchStone, kTileSmallChest,
        kTileBossSwitch, kTileReserved41, kTilePlatformPillar, kTileBridgeH, kTileBridgeV,
        kTileStairsC, kTileStairsLeft, kTileStairsRight, kTileStairsWall, kTileBike,
        kTileBikeCrash, kTileSphere, kTileLavaLamp, kTileCliffStairs, kTileGargoyle,
        kTileWaterfall, kTileTophatSwitch, kTileTreeInterest, kTileVending, kTileSkeleton,
        kTileNpc, kTileMisc, kTileSystem, kTileBoneArch, kTileCactusBig, kTileCactusSmall,
        kTileWigglyGrass, kTileWigglyGrassBig, kTileRedRock, kTileRedTower, kTileGrowback,
        kTileMooring, kTileBombablePillar, kTileHeat, kTileFirePillar, kTileGhostPillar,
        kTileAcidPillar, kTileShieldTower, kTileGloveGate,
    };
    // This has to stop the test, not just report: the loop below indexes the array up to
    // kNumTileTypes and would read past its end if the array were shorter.
    ASSERT_EQ(std::size(kinds), size_t(kNumTileTypes));
    for (int i = 0; i < kNumTileTypes; ++i) {
        // The position in the array is the expected number: kTileBush stands after six others and
        // so must be 6.
        EXPECT_EQ(kinds[i], i);
    }
    // The gate words name the same numbers as the kinds.
    for (const auto& [word, value] : *Words::kGates) {
        EXPECT_GE(value, 0) << word;
        EXPECT_LT(value, kNumTileTypes) << word;
    }
    EXPECT_EQ(Words::lookup(Words::kGates, "firePillar"), kTileFirePillar);
    EXPECT_EQ(Words::lookup(Words::kGates, "shieldTower"), kTileShieldTower);
}

TEST(TileKinds, CreatorTablesSplitTheKinds)
{
    const std::map<TileType, std::string> autoEntities{
        {1, "static"}, {2, "staticTop"}, {3, "staticBottom"}, {4, "staticInvincible"},
        {5, "invalidPos"}, {11, "vovuveradCave"}, {48, "stairsWall"}, {56, "tophatSwitch"},
    };
    // Compares numbers and names together. The two function tables below are compared by key
    // alone, so a kind bound to the wrong function does not show there.
    EXPECT_EQ(*kAutoEntities, autoEntities);
    EXPECT_EQ(keysOf(*kTileFuncs),
              (std::vector<TileType>{6,  7,  8,  9,  10, 12, 13, 14, 16, 17, 18, 19, 20, 22, 23,
                                     25, 27, 28, 30, 31, 35, 36, 37, 39, 40, 42, 43, 44, 49, 50,
                                     51, 52, 53, 55, 57, 58, 59, 60, 70, 71, 72, 74, 75, 76, 77}));
    EXPECT_EQ(keysOf(*kTileStaticFuncs),
              (std::vector<TileType>{21, 24, 26, 29, 32, 33, 34, 38, 45, 46, 47, 54, 61, 62, 63,
                                     64, 65, 66, 67, 68, 69, 73, 78}));

    // Every kind is in exactly one table, except the three that build nothing.
    for (TileType kind = 0; kind < kNumTileTypes; ++kind) {
        // A sum of 0 means that a kind was left out, and 2 or more that tables overlap. The tables
        // hold 8, 45 and 23 kinds, which makes 76 of the 79; the rest are the three exceptions.
        const int tables = int(kAutoEntities->count(kind)) + int(kTileFuncs->count(kind)) +
                           int(kTileStaticFuncs->count(kind));
        const bool buildsNothing = kind == kTileEmpty || kind == kTileReserved15 ||
                                   kind == kTileReserved41;
        EXPECT_EQ(tables, buildsNothing ? 0 : 1) << "kind " << kind;
    }
}

TEST(TileKinds, ListsHoldTheirKindsInStoredOrder)
{
    struct Case {
        const char* name;
        const std::vector<int>& list;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"pillars", kTilesPillars, {25, 28, 30, 74, 31}},
        {"reflection", kTilesReflection, {0, 10, 71, 43, 44}},
        {"bridges", kTilesBridges, {43, 44}},
        {"deep fog styles", kStylesWaterDeepFog, {12, 11}},
        {"gates", kTilesGates, {72, 74, 75, 76, 77}},
        {"puzzle restore", kTilesPuzzleRestore, {74}},
        {"exit spikes", kTilesExitSpikes, {0, 18, 45, 46, 47, 5, 43, 44}},
        {"flat", kTilesFlat, {0, 10, 20, 24, 43, 44}},
        {"landing", kTilesMetatronLanding, {20, 24, 23, 28, 27, 29, 13, 54}},
        {"no shadow", kTilesNoShadow, {20, 24, 23, 21, 22}},
        {"invisible", kTilesInvisible, {0, 60, 18, 25, 54, 13, 1, 2, 3, 61, 29, 39, 22, 28, 27, 59}},
        {"splotches", kTilesSplotchesAvoid, {8, 9, 25, 10, 7, 43, 44, 13, 12, 53, 28, 45, 46, 47, 12}},
        {"boss none", kTilesBossNone, {0, 12}},
        {"goal none", kTilesGoalNone, {0, 61}},
        {"push pillar", kTilesPushPillar, {30}},
        // The shared lists of the constant tables.
        {"none", kTilesNone, {0}},
        {"open", kTilesOpen, {0, 5, 43, 44, 45, 46, 47, 53}},
        {"water", kTilesWater, {10, 71}},
        {"sink", kTilesSink, {10, 71, 20, 24, 23, 21}},
        {"sky", kTilesSky, {20, 24, 21, 23}},
    };
    for (const Case& c : cases) {
        // Vector equality also checks order and repeats: the deep fog styles must stay 12 before
        // 11, and the splotches list holds 12 twice. Sorting a list or dropping its duplicates
        // would fail here.
        EXPECT_EQ(c.list, c.values) << c.name;
        for (int kind : c.list) {
            // The reserved kinds build nothing, so no list may name them.
            EXPECT_NE(kind, kTileReserved15) << c.name;
            EXPECT_NE(kind, kTileReserved41) << c.name;
        }
    }
    // Only the opening gate kind of the two fire pillars counts as a gate.
    const std::set<int> gates(kTilesGates->begin(), kTilesGates->end());
    // These are numbers 74 and 31. Both are in the pillars list, but only 74 is in the gates list.
    EXPECT_EQ(gates.count(kTileFirePillar), 1u);
    EXPECT_EQ(gates.count(kTileFirePermanentPillar), 0u);
}

}  // namespace
