/*
 * Checks what an Area record keeps, changes or hands over when it is set up, copied, moved,
 * cleared, reset or destroyed. Set-up depends on state outside the record: the static margins, the
 * seeded draws and the world's item locations. The fixture therefore clears the world and fixes
 * the margins before each test and undoes both after it. A test that needs a complete record
 * passes it through the fixture's setUp helper, while others write the fields directly to isolate
 * one method.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "base/Kit_random.h"
#include "world/World.h"
#include "scene/GXNode.h"
#include "support/Owned.h"

namespace {

static_assert(std::is_copy_constructible<Area>::value && std::is_copy_assignable<Area>::value,
              "world creation copies areas into the area map");

class AreaRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        World::clearWorld();
        // The margins are static and must be in place before a set-up uses them. 15 + 15 comes off
        // the width and 7 + 17 off the height, with the origin at (15, 7); the uneven vertical
        // pair shows up a swap.
        Area::setMargins(15, 15, 7, 17);
    }
    void TearDown() override
    {
        Area::setMargins(0, 0, 0, 0);
        World::clearWorld();
    }

    static void setUp(Area& area, const V3i& pos, PatternType pattern = 0, uint64_t flags = 0,
                      const V3i& exitDest = V3i::INVALID, const std::vector<ItemType>& items = {})
    {
        area.setup(21, 20, 1, 'k', kStyleDark2, pattern, items, pos, exitDest, flags, 1.5f, -0.5f);
    }
};

TEST_F(AreaRecord, SetupGivesTheRecordItsIdentityOnce)
{
    seedDrands(99);
    // For (3, 5, 0) the index becomes 3 + 5 + 0 = 8 and the single draw moves it to 9, so the
    // expected value is the one at 9.
    const unsigned entry = drandAt(9);
    Area area;
    setUp(area, V3i(3, 5, 0), 0, 0, V3i::INVALID, {53, 54});
    EXPECT_EQ(getDrandIndex(), 9u) << "index x + y + z, then one draw";
    EXPECT_EQ(area.rand, entry);

    EXPECT_EQ(area.pos, V3i(3, 5, 0));
    EXPECT_EQ(area.width, 21);
    EXPECT_EQ(area.height, 20);
    EXPECT_EQ(area.centerX, 10);
    EXPECT_EQ(area.centerY, 10);
    EXPECT_EQ(area.quarterX, 5);
    EXPECT_EQ(area.quarterY, 5);
    EXPECT_EQ(area.wallThickness, 1);
    EXPECT_EQ(area.styleChar, 'k');
    EXPECT_EQ(area.style, kStyleDark2);
    EXPECT_EQ(area.groundStyle, 1);
    EXPECT_EQ(area.ambienceId, -1);
    EXPECT_EQ(area.outdoorness, 1.0f) << "clamped to 0..1";
    EXPECT_EQ(area.lightness, 0.0f) << "clamped to 0..1";
    EXPECT_EQ(area.size, V3f(21 * Area::blockSize.x, 20 * Area::blockSize.y, Area::blockSize.z));
    EXPECT_EQ(area.margin.origin.x, 15.0f);
    EXPECT_EQ(area.margin.origin.y, 7.0f);
    EXPECT_EQ(area.margin.size.width, area.size.x - 30.0f);
    EXPECT_EQ(area.margin.size.height, area.size.y - 24.0f);
    EXPECT_EQ(area.colors.size(), 5u);
    EXPECT_EQ(area.items, (std::vector<ItemType>{53, 54}));
    EXPECT_EQ(World::getItemLocation(54), V3i(3, 5, 0));
    EXPECT_FALSE(area.exitDest.isValid());

    // A second set-up changes nothing and draws nothing.
    setDrandIndex(100);
    // Had this call run, the index would have left 100 for 1 + 1 + 1 = 3 and ended at 4 after the
    // draw.
    area.setup(9, 9, 3, 'x', 0, 0, {60}, V3i(1, 1, 1), V3i::INVALID, 0, 0, 0);
    EXPECT_EQ(getDrandIndex(), 100u);
    EXPECT_EQ(area.width, 21);
    EXPECT_EQ(area.pos, V3i(3, 5, 0));
    EXPECT_EQ(area.items.size(), 2u);
}

// An exit starts hidden only if three conditions hold together: z is 0, the exit is valid, and the
// flags hold secret or waterfall. Each of the last three rows breaks exactly one of them. The
// waterfall row carries a second flag as well, so a comparison of the whole flag word would fail
// it.
TEST_F(AreaRecord, OnlyOverworldSecretExitsStartHidden)
{
    struct Case {
        const char* name;
        int z;
        uint64_t flags;
        V3i exit;
        bool hidden;
    };
    const std::vector<Case> cases = {
        {"overworld secret", 0, kFlagSecret, V3i(0, 0, -34), true},
        {"overworld waterfall", 0, kFlagWaterfall | kFlagHome, V3i(0, 0, -34), true},
        {"overworld plain", 0, kFlagHome, V3i(0, 0, -34), false},
        {"dungeon secret", 1, kFlagSecret, V3i(0, 0, -34), false},
        {"no exit", 0, kFlagSecret, V3i::INVALID, false},
    };
    for (const Case& c : cases) {
        Area area;
        setUp(area, V3i(1, 1, c.z), 0, c.flags, c.exit);
        EXPECT_EQ(area.exitHidden, c.hidden) << c.name;
        EXPECT_EQ(area.exitHiddenAtSetup, c.hidden) << c.name;
        EXPECT_EQ(area.exitDest, c.exit) << c.name;
        EXPECT_EQ(area.flags, c.flags) << c.name;
    }
}

TEST_F(AreaRecord, ShipAndWaterfallPatternsTintTheirColours)
{
    // Without world data every colour is white.
    Area plain;
    Area ship;
    Area waterfall;
    setUp(plain, V3i(0, 0, 1));
    setUp(ship, V3i(1, 0, 1), 155);
    setUp(waterfall, V3i(2, 0, 1), 116);
    const gx::Color3B white(255, 255, 255);
    ASSERT_EQ(plain.colors, std::vector<gx::Color3B>(5, white));

    // The ship's rock leans towards a dark red; nothing else changes.
    const gx::Color3B rock = ship.colors[2];
    EXPECT_LT(rock.r, 255);
    EXPECT_GT(rock.r, rock.g);
    EXPECT_EQ(rock.g, rock.b);
    ship.colors[2] = white;
    EXPECT_EQ(ship.colors, plain.colors);

    // The waterfall's water keeps a quarter of its brightness.
    const gx::Color3B water = waterfall.colors[4];
    // 255 / 4 is 63.75, so the tolerance of 1 admits rounding either way.
    for (int channel : {water.r, water.g, water.b}) {
        EXPECT_NEAR(channel, 64, 1);
    }
    waterfall.colors[4] = white;
    EXPECT_EQ(waterfall.colors, plain.colors);
}

TEST_F(AreaRecord, PatternsWithWallFlagsSetTheThickness)
{
    struct Case {
        PatternType pattern;
        int thickness;
    };
    // 105 has the thin-wall flag, 14 and 104 the thick one; 13 and 0 none.
    const std::vector<Case> cases = {{105, 1}, {14, 7}, {104, 7}, {13, 3}, {0, 3}};
    for (const Case& c : cases) {
        Area area;
        // 3 is neither the thin thickness 1 nor the thick 7, so a pattern without a wall flag can
        // be seen to leave the old value alone.
        area.wallThickness = 3;
        area.setPattern(c.pattern);
        EXPECT_EQ(area.pattern, c.pattern);
        EXPECT_EQ(area.wallThickness, c.thickness) << c.pattern;
    }
}

TEST_F(AreaRecord, CopiesLeaveTheScenesMasksToTheOriginal)
{
    gx::Node* reflection = gx::Node::create();
    gx::Node* shadow = gx::Node::create();
    testsupport::Owned<gx::Node> keepReflection((reflection->retain(), reflection));
    testsupport::Owned<gx::Node> keepShadow((shadow->retain(), shadow));
    const unsigned base = reflection->getReferenceCount();
    ASSERT_EQ(shadow->getReferenceCount(), base);
    {
        Area original;
        setUp(original, V3i(2, 3, 0));
        original.names["Spider"] = 2;
        original.reflectionMask = reflection;
        original.shadowMask = shadow;
        // Storing a pointer in the mask fields takes no reference, so the one the area gives up
        // when it is destroyed is added by hand.
        reflection->retain();
        shadow->retain();
        original.groundTex.setSize(4, 4);

        Area copy(original);
        EXPECT_EQ(copy.pos, original.pos);
        EXPECT_EQ(copy.names, original.names);
        EXPECT_EQ(copy, original);
        EXPECT_EQ(copy.reflectionMask, nullptr);
        EXPECT_EQ(copy.shadowMask, nullptr);
        EXPECT_TRUE(copy.groundTex.isClear());

        Area assigned;
        assigned = original;
        EXPECT_EQ(assigned.reflectionMask, nullptr);
        EXPECT_EQ(assigned.width, 21);

        // A move hands the masks over.
        Area moved(std::move(original));
        EXPECT_EQ(moved.reflectionMask, reflection);
        // The source must let go of the pointer: if both records kept it, each would release it
        // and the count would end one below base.
        EXPECT_EQ(original.reflectionMask, nullptr);
        EXPECT_FALSE(moved.groundTex.isClear());
        EXPECT_EQ(reflection->getReferenceCount(), base + 1);
    }
    // Four records died; only the one holding the masks released them.
    EXPECT_EQ(reflection->getReferenceCount(), base);
    EXPECT_EQ(shadow->getReferenceCount(), base);
}

// The index is static, and the destructor zeroes it whether or not the record was ever set up or
// others are still alive. Even a short-lived copy therefore resets it, as kept shows by outliving
// its copy.
TEST_F(AreaRecord, DestroyingAnyAreaResetsTheAmbienceIndex)
{
    Area kept;
    Area::globalAmbienceIndex = 5;
    {
        Area copy(kept);
    }
    EXPECT_EQ(Area::globalAmbienceIndex, 0);
    Area::globalAmbienceIndex = 3;
    { Area blank; }
    EXPECT_EQ(Area::globalAmbienceIndex, 0);
}

TEST_F(AreaRecord, ClearingReturnsTheScalarsAndKeepsTheContainers)
{
    Area area;
    EXPECT_TRUE(area.isClear());
    setUp(area, V3i(1, 2, 3), 0, kFlagSecret, V3i::INVALID, {53});
    area.names["Bat"] = 1;
    area.hiddenStairs = V3i(4, 4, 0);
    EXPECT_FALSE(area.isClear());
    area.clear();
    EXPECT_TRUE(area.isClear());
    EXPECT_FALSE(area.validate());
    EXPECT_EQ(area.width, 0);
    EXPECT_EQ(area.flags, 0u);
    // What clear() leaves behind matters to anyone reusing a record: items, names, hiddenStairs
    // and style survive, although isClear() is true.
    EXPECT_EQ(area.items, std::vector<ItemType>{53});
    EXPECT_EQ(area.names.count("Bat"), 1u);
    EXPECT_EQ(area.hiddenStairs, V3i(4, 4, 0));
    EXPECT_EQ(area.style, kStyleDark2);
}

TEST_F(AreaRecord, EqualityUptimeAndWeapons)
{
    Area a;
    Area b;
    a.pos = b.pos = V3i(1, 1, 0);
    a.width = 21;
    EXPECT_TRUE(a == b) << "the coordinate alone decides";
    b.pos = V3i(1, 1, 1);
    EXPECT_TRUE(a != b);

    EXPECT_EQ(a.addUptime(0.5), 0.5);
    EXPECT_EQ(a.getUptime(), 0.0) << "an inactive area does not count";
    a.active = true;
    a.addUptime(0.5);
    // 0.5 + 0.25 is 0.75, so the half second offered while inactive was never added. These
    // fractions are exact in binary, which allows exact comparison.
    EXPECT_EQ(a.addUptime(0.25), 0.75);

    EXPECT_TRUE(a.areWeaponsAllowed());
    a.pattern = 126;
    EXPECT_FALSE(a.areWeaponsAllowed());

    a.flags = (uint64_t(1) << 34) | (uint64_t(1) << 40) | kFlagBoss;
    EXPECT_EQ(a.getFlagNumber(), 3);
}

TEST_F(AreaRecord, NamesMatchByPartOrWhole)
{
    Area area;
    area.names = {{"LightningBoss", 1}, {"Spider", 2}, {"Spider,dead,1,2,0", 1}};
    EXPECT_TRUE(area.hasName("Boss"));
    EXPECT_FALSE(area.hasExactName("Boss"));
    EXPECT_TRUE(area.hasExactName("LightningBoss"));
    // The counts are added up rather than the entries: 1 + 2 + 1 = 4.
    EXPECT_EQ(area.countNames(), 4);
    // Matches by part as well, so the dead spider's entry goes too and only LightningBoss is left.
    area.clearName("Spider");
    EXPECT_EQ(area.names.size(), 1u);
    area.clearNames();
    EXPECT_FALSE(area.hasNames());
}

TEST_F(AreaRecord, ResetRevivesTheSlainAndKeepsTheRest)
{
    Area area;
    setUp(area, V3i(0, 0, 2));
    area.visited = true;
    area.storyRan = true;
    area.ambienceIndex = 4;
    area.itemStatuses.resize(2);
    area.savedSprites.resize(3);
    area.names = {{"Golem", 1},
                  {"Golem,dead,10,20,0", 1},
                  {"Golem,dead,30,40,2", 1},
                  {"Wolf,dead,5,5,1", 1},
                  {"Drobth,deadboss,1,1,0", 1},
                  {"Bat,alive,1,1,0", 1},
                  {"Odd,dead,", 1}};
    // An entry of the form name,dead,x,y,n is folded back into the plain name and its count added
    // there: Golem gets 1 + 1 + 1 = 3, and Wolf gets an entry it did not have. The deadboss and
    // alive entries stay as written, as does Odd, whose entry has nothing after dead.
    area.reset();
    EXPECT_FALSE(area.visited);
    EXPECT_FALSE(area.storyRan);
    EXPECT_EQ(area.ambienceIndex, 0);
    EXPECT_TRUE(area.itemStatuses.empty());
    EXPECT_TRUE(area.savedSprites.empty());
    const std::map<std::string, int> expected = {{"Golem", 3},
                                                 {"Wolf", 1},
                                                 {"Drobth,deadboss,1,1,0", 1},
                                                 {"Bat,alive,1,1,0", 1},
                                                 {"Odd,dead,", 1}};
    EXPECT_EQ(area.names, expected);
    EXPECT_EQ(area.width, 21) << "identity stays";
}

TEST_F(AreaRecord, LoopsSitOnTilesAndMergeUnderANewName)
{
    Area area;
    area.setLoopPosition("Stream.wav", 2, 3);
    area.setLoopPosition("", 1, 1);
    ASSERT_EQ(area.getLoopPositions().size(), 1u);
    // The tile's column is centred and its row is not: 2 becomes 2.5 blocks, 3 stays 3. The empty
    // name added no loop.
    EXPECT_EQ(area.loopPositions.at("Stream.wav"), gx::Vec2(2.5f * Area::blockSize.x, 3 * Area::blockSize.y));

    area.setLoopPosition("FireA.wav", gx::Vec2(1, 1));
    area.setLoopPosition("FireB.wav", gx::Vec2(2, 2));
    area.changeLoops("Fire", "Blaze.wav");
    EXPECT_EQ(area.loopPositions.size(), 3u) << "an area never set up keeps its loops";

    setUp(area, V3i(0, 0, 0));
    // The same call now works because the area is set up. Both Fire loops match by part and
    // collapse into one entry.
    area.changeLoops("Fire", "Blaze.wav");
    EXPECT_FALSE(area.hasLoopPosition("Fire"));
    EXPECT_EQ(area.loopPositions.at("Blaze.wav"), gx::Vec2(2, 2)) << "the last one removed";
    area.changeLoops("Nothing", "Other.wav");
    EXPECT_EQ(area.loopPositions.size(), 2u);
    area.removeLoopPosition("a");
    EXPECT_TRUE(area.getLoopPositions().empty());
}

}  // namespace
