/*
 * Checks how placement rules are read from tree text and when a rule fits an area. Small rule
 * bodies are parsed into a FoeKind, and the first tests inspect the fields this fills: level
 * ranges, required and excluded lists, and foe counts. The later tests pass a parsed rule and a
 * hand-made area to fits, which also needs the style letter of the area's level. For those the
 * fixture replaces the shared style data and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

using worldstate::world;

// One rule written as tree text under the key "rule".
ValTree ruleTree(const std::string& body)
{
    // The body's lines must start with a tab to become children of "rule". The node is returned by
    // value because root ends with this function.
    ValTree root;
    EXPECT_TRUE(root.parseData("rule\n" + body));
    return root.getFirstChild();
}

FoeKind kindOf(const std::string& body)
{
    FoeKind kind;
    kind.parse(ruleTree(body));
    return kind;
}

// A z text and the lowest and highest level it should give.
struct ZCase {
    const char* text;
    float low, high;
};

TEST(WorldRules, LevelRangesReadEveryFormOfZ)
{
    // A leading minus is a sign and not a range, so "-12" is one level. Side levels count down
    // from their first one: store is -3, so "store x 2" is -3 - 2 = -5. The two extra levels both
    // fit 10 * dungeon + 5 + index: 30 + 5 + 2 = 37 and 100 + 5 + 0 = 105.
    const std::vector<ZCase> cases = {
        {"0", 0, 0},
        {"7", 7, 7},
        {"3-5", 3, 5},
        {"-12", -12, -12},
        {"store x 2", -5, -5},
        {"3 x 2", 37, 37},
        {"10 x 0", 105, 105},
        {"sword", -1, -1},
        {"ship", -2, -2},
        {"underground x 3", -11, -11},
        {"interest x 0", -18, -18},
        {"secret x 1", -35, -35},
        // Only the first and third words count.
        {"store anything 1", -4, -4},
        // A side level without a number is its first one.
        {"store", -3, -3},
        // A first word that names no kind of level gives no range, but a z
        // was still given.
        {"castle x 1", 0, 0},
    };
    for (const ZCase& c : cases) {
        const FoeKind kind = kindOf(std::string("\tz  ") + c.text + "\n");
        EXPECT_TRUE(kind.hasZ) << c.text;
        EXPECT_EQ(kind.zRange, V2f(c.low, c.high)) << c.text;
    }
    EXPECT_FALSE(kindOf("\tpriority  1\n").hasZ);
}

TEST(WorldRules, ListsSplitIntoWhatIsRequiredAndWhatIsExcluded)
{
    // A tilde moves a word to the excluded side, and in setFlags an exclamation mark moves it to
    // the flags to clear. The doors line holds two words, first the counts and then the types.
    const FoeKind kind = kindOf(
        "\tstyleChar  a,~b,c\n"
        "\tflags  boss,~secret\n"
        "\tsetFlags  chest,!locked\n"
        "\tstyles  dark1,nosuchstyle,sand\n"
        "\tpattern  ~waterfall\n"
        "\tsetPattern  waterfall\n"
        "\tdoors  1,2 locked,bombable\n"
        "\tsetItem  lighter\n"
        "\tpriority  4\n");
    EXPECT_EQ(kind.ruleName, "rule");
    EXPECT_EQ(kind.styleCharList, (std::vector<char>{'a', 'c'}));
    EXPECT_EQ(kind.notStyleChars, (std::vector<char>{'b'}));
    EXPECT_EQ(kind.requiredFlags, static_cast<uint64_t>(kFlagBoss));
    EXPECT_EQ(kind.excludedFlags, static_cast<uint64_t>(kFlagSecret));
    EXPECT_EQ(kind.flagsToSet, 0x80u);
    EXPECT_EQ(kind.flagsToClear, 0x40u);
    EXPECT_EQ(kind.allowedStyles, (std::vector<StyleType>{kStyleDark1, kStyleSand})) << "unknown words add nothing";
    EXPECT_FALSE(kind.hasRequiredPattern);
    EXPECT_TRUE(kind.hasExcludedPattern);
    EXPECT_EQ(kind.excludedPattern, 116);
    EXPECT_TRUE(kind.hasPatternToSet);
    EXPECT_EQ(kind.patternToSet, 116);
    EXPECT_EQ(kind.doorCounts, (std::vector<int>{1, 2}));
    EXPECT_EQ(kind.doorTypes, (std::vector<DoorType>{kDoorLocked, kDoorBombable}));
    EXPECT_EQ(kind.itemToSet, Constants::getItemType("lighter"));
    // If the name were unknown and gave 0 on both sides, the comparison above would pass without
    // any item having been read.
    EXPECT_NE(kind.itemToSet, 0);
    EXPECT_EQ(kind.rulePriority, 4);

    // "doors" needs both words.
    EXPECT_TRUE(kindOf("\tdoors  1,2\n").doorCounts.empty());
    EXPECT_TRUE(kindOf("\tdoors  1,2\n").doorTypes.empty());
}

TEST(WorldRules, AbsentKeysLeaveTheRuleAsItWasButThePriority)
{
    World::Matcher rule;
    // The same rule object is parsed twice, and the second text names neither z, flags nor
    // priority. The first two survive, while the priority falls from 2 to 0.
    rule.parse(ruleTree("\tz  3-5\n\tflags  boss\n\tpriority  2\n"));
    rule.parse(ruleTree("\tstyleChar  k\n"));
    EXPECT_TRUE(rule.hasZ);
    EXPECT_EQ(rule.zRange, V2f(3, 5));
    EXPECT_EQ(rule.requiredFlags, static_cast<uint64_t>(kFlagBoss));
    EXPECT_EQ(rule.styleCharList, (std::vector<char>{'k'}));
    EXPECT_EQ(rule.rulePriority, 0) << "the priority is always read";
}

TEST(WorldRules, FoeCountsAreOrderedRanges)
{
    // Besides the keys with a meaning of their own, a capitalised key is taken as a foe name. A
    // reversed range is put in order, so "5-2" gives 2 to 5, and a single number serves as both
    // ends.
    const FoeKind kind = kindOf(
        "\tdifficulty  0.25-0.5\n"
        "\tmax  2\n"
        "\tSpide  5-2\n"
        "\tBat  3\n"
        "\tCrab\n"
        "\tCrab  1-4\n"
        "\tlowercase  1-2\n");
    EXPECT_EQ(kind.difficultyRange, V2f(0.25f, 0.5f));
    EXPECT_EQ(kind.maxUses, 2);
    ASSERT_EQ(kind.foeCounts.size(), 3u);
    EXPECT_EQ(kind.foeCounts.at("Spide"), V2f(2, 5));
    EXPECT_EQ(kind.foeCounts.at("Bat"), V2f(3, 3));
    EXPECT_EQ(kind.foeCounts.at("Crab"), V2f(1, 4)) << "a later entry replaces an earlier one";
}

// Replaces the shared level styles with a single one, "crypt", whose letter is k, and puts the
// saved styles back afterwards.
class FoeKindFits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the style keys are set below, because clearing the world empties them.
        World::clearWorld();
        // Level styles of the test's own, so the style letters are known.
        ValTree& data = World::getData();
        _saved = data;
        data.clear();
        ASSERT_TRUE(data.parseData("crypt\n\tattributes\n\t\tstyleChar  k\n"));
        for (int z : {0, 2, 24, 37}) {
            World::getStyleKey(z) = "crypt";
        }
    }
    void TearDown() override
    {
        World::getData() = _saved;
        World::clearWorld();
    }

    // Builds an area by hand without adding it to the world. It gets a width because a record
    // without one does not count as an area.
    static Area areaAt(const V3i& pos)
    {
        Area area;
        area.pos = pos;
        area.width = 21;
        return area;
    }

private:
    ValTree _saved;
};

TEST_F(FoeKindFits, LevelRangesFromADungeonCountExtraLevelsAsTheirDungeon)
{
    // The range starts within 0 to 10, so an area's level is first turned into its dungeon. The
    // extra level of dungeon 2 counts as 2 and fits, and level -9 counts as dungeon 1, but level 4
    // stays outside.
    const FoeKind lowLevels = kindOf("\tz  0-3\n");
    const int extraOfTwo = Constants::getExtraLevelZ(2, 3);
    EXPECT_TRUE(lowLevels.fits(areaAt(V3i(0, 0, extraOfTwo)), 0.5f));
    EXPECT_TRUE(lowLevels.fits(areaAt(V3i(0, 0, 2)), 0.5f));
    EXPECT_FALSE(lowLevels.fits(areaAt(V3i(0, 0, 4)), 0.5f));
    // An underground entrance counts as its dungeon too.
    EXPECT_TRUE(lowLevels.fits(areaAt(V3i(0, 0, -9)), 0.5f));

    // A range that starts outside 0..10 compares the area's own level.
    const FoeKind extra = kindOf("\tz  3 x 2\n");
    EXPECT_TRUE(extra.fits(areaAt(V3i(0, 0, 37)), 0.5f));
    // Level 37 belongs to dungeon 3, yet a rule for that extra level must not accept the dungeon's
    // main level.
    EXPECT_FALSE(extra.fits(areaAt(V3i(0, 0, 3)), 0.5f));
    const FoeKind store = kindOf("\tz  store x 2\n");
    EXPECT_TRUE(store.fits(areaAt(V3i(0, 0, -5)), 0.5f));
    EXPECT_FALSE(store.fits(areaAt(V3i(0, 0, -4)), 0.5f));
}

TEST_F(FoeKindFits, EveryOtherRuleMustHoldToo)
{
    Area area = areaAt(V3i(1, 1, 2));
    area.flags = kFlagBoss;
    area.style = kStyleDark2;
    area.pattern = 116;
    // Two locked doors and one regular, to the north, west and east.
    area.doors = {DungeonDoor(0, kDoorLocked, V3i(1, 1, 2), V3i(1, 2, 2)),
                  DungeonDoor(0, kDoorRegular, V3i(1, 1, 2), V3i(0, 1, 2)),
                  DungeonDoor(0, kDoorLocked, V3i(1, 1, 2), V3i(2, 1, 2))};
    struct Case {
        const char* rule;
        bool fits;
    };
    // The range ends are included, so a difficulty of 0.5 fits 0.5-0.6. Required flags must all be
    // present, while one matching style or letter is enough. Door counts add up the listed types:
    // locked and regular make 2 + 1 = 3, and "1,3 locked" fails because there are 2. "doors 0"
    // lacks its second word, so it sets no condition.
    const std::vector<Case> cases = {
        {"\tz  2\n", true},
        {"\tdifficulty  0.5-0.6\n", true},
        {"\tdifficulty  0.51-0.6\n", false},
        {"\tstyleChar  a,k\n", true},
        {"\tstyleChar  a\n", false},
        {"\tstyleChar  ~k\n", false},
        {"\tstyleChar  ~a\n", true},
        {"\tstyles  dark1,dark2\n", true},
        {"\tstyles  dark1\n", false},
        {"\tflags  boss\n", true},
        {"\tflags  boss,secret\n", false},
        {"\tflags  ~boss\n", false},
        {"\tpattern  waterfall\n", true},
        {"\tpattern  ~waterfall\n", false},
        {"\tpattern  home\n", false},
        {"\tdoors  2 locked\n", true},
        {"\tdoors  1,3 locked\n", false},
        {"\tdoors  3 locked,regular\n", true},
        {"\tdoors  0\n", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindOf(c.rule).fits(area, 0.5f), c.fits) << c.rule;
    }
}

}  // namespace
