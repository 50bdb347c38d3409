// The fade pair's rules: when the teleport return point is stored, how a
// saved one is read back on arrival, and which way heroes arriving by
// stairs face.
#include <gtest/gtest.h>

#include <string>

#include "base/Constants.h"
#include "flow/Flux_phases.h"
#include "world/TeleportPoint.h"

namespace {

TEST(FadePhase, TheTeleportReturnPointIsStoredOnlyFromOrdinaryPlaces)
{
    const V3i field(4, 2, 0);
    const V3i elsewhere(1, 1, 0);
    struct Row {
        const char* what;
        V3i from;
        V3i to;
        uint64_t flags;
        ItemType item;
        const char* text;
        bool stored;
    };
    const Row rows[] = {
        {"an ordinary area", field, elsewhere, 0, 0, "", true},
        {"a dungeon room", V3i(2, 3, 4), elsewhere, 0, 0, "", true},
        {"the same area", field, field, 0, 0, "", false},
        {"the ship", V3i(0, 0, -2), elsewhere, 0, kItemTeleport, "teleportFromMap", false},
        {"home", field, elsewhere, kFlagHome, kItemTeleport, "", false},
        {"a refill", field, elsewhere, kFlagRefill, 0, "", false},
        {"an entrance by other means", field, elsewhere, kFlagEntrance, 0, "", false},
        {"an entrance with the teleport item", field, elsewhere, kFlagEntrance, kItemTeleport, "", true},
        {"an entrance from the map", field, elsewhere, kFlagEntrance, 0, "teleportFromMap", true},
        {"before the boss by other means", field, elsewhere, kFlagBeforeBoss, 0, "other", false},
        {"before the boss with the item", field, elsewhere, kFlagBeforeBoss, kItemTeleport, "", true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shouldStoreTeleportReturn(r.from, r.to, r.flags, r.item, r.text), r.stored) << r.what;
    }
}

TEST(FadePhase, ASavedReturnPointPlacesTheHeroOnlyWhenItIsSoundAndForThisArea)
{
    const V3i here(7, 1, 0);
    struct Row {
        const char* saved;
        bool placed;
        V3f at;
    };
    const Row rows[] = {
        {"7,1,0,172,18", true, V3f(172, 18, 0)},
        {"7,1,0,-3,40", true, V3f(-3, 40, 0)},  // whether it may stand there is asked next
        {"7,1,1,172,18", false, V3f()},         // another area
        {"1,2", false, V3f()},
        {"a,b,c,d,e", false, V3f()},
        {"7,1,0,172", false, V3f()},
        {"7,1,0,17.5,18", false, V3f()},
        {"7,1,0,172,18x", false, V3f()},
        {"", false, V3f()},
    };
    for (const Row& r : rows) {
        V3f at(-1, -1, -1);
        EXPECT_EQ(teleportReturnFor(r.saved, here, at), r.placed) << r.saved;
        EXPECT_EQ(at, r.placed ? r.at : V3f(-1, -1, -1)) << r.saved << ": untouched unless placed";
    }
    // What the fade-out writes reads back.
    TeleportPoint point;
    point.area = here;
    point.x = 90;
    point.y = 33;
    V3f at;
    ASSERT_TRUE(teleportReturnFor(point.text(), here, at));
    EXPECT_EQ(at, V3f(90, 33, 0));
}

TEST(FadePhase, StairsFaceTheMiddleFromTheSidesElseNorthOrSouth)
{
    // An area 20 tiles wide and 12 high: middle column 10, a quarter 5.
    struct Row {
        int x, y;
        CompassDir facing;
    };
    const Row rows[] = {
        {16, 3, kCompassE}, {4, 3, kCompassW},   {15, 9, kCompassN}, {5, 9, kCompassN},
        {10, 7, kCompassN}, {10, 6, kCompassS},  {12, 2, kCompassS}, {0, 11, kCompassW},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(stairsFacing(r.x, r.y, 20, 12), r.facing) << r.x << "," << r.y;
    }
}

}  // namespace
