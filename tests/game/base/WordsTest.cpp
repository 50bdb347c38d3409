/*
 * Checks the word tables, which turn words from text into 64-bit values and back, and the name
 * tables, which link names with small numbers. Each word table is first measured by its count of
 * words and of distinct values; then samples go through lookup and reverseLookup, including words
 * and values that no entry has. The expected numbers are written out here and not taken from the
 * tables, so a changed entry makes a test fail. The last tests cover the words for compass
 * directions and the CreateMap helper.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/Words.h"

namespace {

// The two counts differ where several words share a value: kRenderFlags has 20 words for 17
// values, so 3 of its words don't come back from a reverse lookup.
struct TableSize {
    const char* name;
    const Words::Table& table;
    size_t words;
    size_t values;
};

size_t distinctValues(const Words::Table& table)
{
    // A set drops repeated values, so its size falls short of the table's by the number of extra
    // words.
    std::set<int64_t> values;
    for (const auto& entry : table) {
        values.insert(entry.second);
    }
    return values.size();
}

TEST(Words, EveryTableHasItsWordsAndValues)
{
    const TableSize sizes[] = {
        {"kFlags", Words::kFlags, 61, 61},
        {"kRenderFlags", Words::kRenderFlags, 20, 17},
        {"kInputFlags", Words::kInputFlags, 18, 14},
        {"kHealthFlags", Words::kHealthFlags, 32, 32},
        {"kFilters", Words::kFilters, 31, 31},
        {"kCollisionFlags", Words::kCollisionFlags, 20, 19},
        {"kMoveFlags", Words::kMoveFlags, 16, 15},
        {"kStoryFlags", Words::kStoryFlags, 8, 5},
        {"kLightFlags", Words::kLightFlags, 6, 6},
        {"kAIFlags", Words::kAIFlags, 7, 7},
        {"kAttackFlags", Words::kAttackFlags, 1, 1},
        {"kDoorFlags", Words::kDoorFlags, 2, 2},
        {"kDungeonFlags", Words::kDungeonFlags, 9, 9},
        {"kCompassDirs", Words::kCompassDirs, 13, 9},
        {"kBehaviors", Words::kBehaviors, 114, 107},
        {"kStyles", Words::kStyles, 14, 14},
        {"kColorTypes", Words::kColorTypes, 6, 5},
        {"kDialogueTypes", Words::kDialogueTypes, 4, 4},
        {"kFluxTypes", Words::kFluxTypes, 26, 26},
        {"kPatterns", Words::kPatterns, 168, 167},
        {"kZOrder", Words::kZOrder, 7, 4},
        {"kParticleTypes", Words::kParticleTypes, 4, 4},
        {"kEaseTypes", Words::kEaseTypes, 10, 6},
        {"kInputTypes", Words::kInputTypes, 9, 9},
        {"kBackgroundStyles", Words::kBackgroundStyles, 4, 4},
        {"kGroundStyles", Words::kGroundStyles, 4, 4},
        {"kDungeonTypes", Words::kDungeonTypes, 6, 5},
        {"kMisc", Words::kMisc, 2, 2},
        {"kNotes", Words::kNotes, 12, 12},
        {"kGates", Words::kGates, 10, 10},
        {"kDoors", Words::kDoors, 12, 12},
        {"kAchievements", Words::kAchievements, 32, 32},
        {"kLeaderboards", Words::kLeaderboards, 3, 3},
        {"kStats", Words::kStats, 11, 11},
    };
    for (const auto& size : sizes) {
        EXPECT_EQ(size.table.size(), size.words) << size.name;
        EXPECT_EQ(distinctValues(size.table), size.values) << size.name;
    }
    // For the name tables only the number of entries is checked. The tests of single names below
    // rely on these sizes: the keyboard's numbers end at 165.
    EXPECT_EQ(Words::kKeyboard->size(), 165u);
    EXPECT_EQ(Words::kControllers->size(), 56u);
    EXPECT_EQ(Words::kButtons->size(), 12u);
}

// Serves both directions. Going from word to value, an unknown word is listed with 0; going back,
// a value without a word is listed with an empty one.
struct WordCase {
    const Words::Table& table;
    const char* word;
    int64_t value;
};

TEST(Words, WordsReadAsTheirValues)
{
    // Case matters: fadeOut and fadeout are two entries with one value, while FadeOut is unknown
    // and gives 0. Real words such as up in kCompassDirs also stand for 0, so the result alone
    // doesn't show a miss. The words 1 to 32 in kFlags take the upper half of the 64 bits: 1 is
    // bit 32 and 32 is bit 63, which makes it INT64_MIN. One word may have another value in each
    // table, as waterfall does with 14, 116 and 2.
    const WordCase cases[] = {
        {Words::kRenderFlags, "fadeOut", 0x4000},
        {Words::kRenderFlags, "fadeout", 0x4000},
        {Words::kRenderFlags, "FadeOut", 0},
        {Words::kRenderFlags, "", 0},
        {Words::kFlags, "1", 0x100000000},
        {Words::kFlags, "32", INT64_MIN},
        {Words::kFlags, "0", 0},
        {Words::kFlags, "33", 0},
        {Words::kFlags, "adjacentToStore", 0x10000000},
        {Words::kFilters, "all", -1},
        {Words::kFilters, "default", 0xD5E},
        {Words::kFilters, "defaultMask", 0x3F7000},
        {Words::kInputFlags, "four", 0x55},
        {Words::kInputFlags, "eight", 0xFF},
        {Words::kInputFlags, "South", 0},
        {Words::kInputFlags, "south", 1},
        {Words::kHealthFlags, "resist", 0x3E00800},
        {Words::kHealthFlags, "weak", 0x1F0000},
        {Words::kCompassDirs, "none", -1},
        {Words::kCompassDirs, "up", 0},
        {Words::kCompassDirs, "west", 2},
        {Words::kBehaviors, "none", 129},
        {Words::kBehaviors, "<", 134},
        {Words::kBehaviors, ">", 135},
        {Words::kBehaviors, "target-in-a-line", 120},
        {Words::kBehaviors, "z", 196},
        {Words::kBehaviors, "countercw", 9},
        {Words::kPatterns, "none", 0},
        {Words::kPatterns, "tripA", 166},
        {Words::kPatterns, "puzzleTwoDots", 97},
        {Words::kPatterns, "towerBrain", 136},
        {Words::kStyles, "waterfall", 14},
        {Words::kPatterns, "waterfall", 116},
        {Words::kParticleTypes, "waterfall", 2},
        {Words::kBackgroundStyles, "none", 0},
        {Words::kGates, "shieldTower", 77},
        {Words::kNotes, "g#", 11},
        {Words::kNotes, "ab", 0},
        {Words::kFluxTypes, "quit", 28},
        {Words::kAchievements, "Pelmora", 31},
        {Words::kStats, "worldSeed", 11},
        {Words::kEaseTypes, "linear", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Words::lookup(c.table, c.word), c.value) << c.word;
    }
}

TEST(Words, ValuesReadBackAsTheirFirstWord)
{
    // Only a value that is an entry as a whole is found; a mix of flags is not taken apart. In
    // kMoveFlags 1 is pathfind, but 3 gives an empty word, while 0x55 in kInputFlags has the entry
    // four. With several words for a value the first one answers, so a word may come back changed:
    // countercw reads as 9, and 9 reads back as ccw.
    const WordCase cases[] = {
        {Words::kRenderFlags, "fadeOut", 0x4000},
        {Words::kRenderFlags, "", 0x2},
        {Words::kStoryFlags, "oncomplete", 0x2},
        {Words::kMoveFlags, "pathfind", 0x1},
        {Words::kMoveFlags, "", 0x3},
        {Words::kCollisionFlags, "passThrough", 0x8000000},
        {Words::kFilters, "none", 0},
        {Words::kFilters, "all", -1},
        {Words::kInputFlags, "four", 0x55},
        {Words::kInputFlags, "e", 64},
        {Words::kInputFlags, "", 3},
        {Words::kFlags, "32", INT64_MIN},
        {Words::kFlags, "", 0x20000000},
        {Words::kCompassDirs, "s", 0},
        {Words::kBehaviors, "clockwise", 8},
        {Words::kBehaviors, "ccw", 9},
        {Words::kBehaviors, "", 50},
        {Words::kColorTypes, "key", 3},
        {Words::kEaseTypes, "sin", 1},
        {Words::kEaseTypes, "exp", 4},
        {Words::kZOrder, "mid", 0},
        {Words::kZOrder, "hi", 1},
        {Words::kZOrder, "lo", 2},
        {Words::kDungeonTypes, "rect", 1},
        {Words::kPatterns, "blank", 0},
        {Words::kFluxTypes, "", 14},
        {Words::kFluxTypes, "", 22},
        {Words::kGates, "", 12},
        {Words::kAchievements, "Tavrik", 0},
        {Words::kAchievements, "", 32},
    };
    for (const auto& c : cases) {
        // The value is printed in hexadecimal on a failure, as most flags are listed that way.
        EXPECT_EQ(Words::reverseLookup(c.table, c.value), c.word) << std::hex << c.value;
    }
    // Compares addresses: a miss returns a reference to the shared blank string, so the result may
    // be held by reference just like a found word.
    EXPECT_EQ(&Words::reverseLookup(Words::kFlags, 0x20000000), &*kBlankStr);
}

TEST(Words, NamesTablesWorkBothWays)
{
    // In the name tables the directions are the other way round from the word tables: lookup takes
    // a number and gives a name. Numbers start at 1, so with 165 names both 0 and 166 fall outside
    // and give an empty name.
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 1), "keyPause");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 10), "keyReturn");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 35), "keyKPEnter");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 47), "keyF1");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 58), "keyF12");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 59), "keySpace");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 76), "key0");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 92), "keyAt");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 93), "keyCapA");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 123), "keyGrave");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 124), "keyA");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 149), "keyZ");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 164), "keyEnter");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 165), "keyPlay");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 0), "");
    EXPECT_EQ(Words::lookup(Words::kKeyboard, 166), "");

    // Controller names are numbered from 1000 on without a gap: the 56 entries end at 1055 with
    // button16.
    EXPECT_EQ(Words::reverseLookup(Words::kControllers, "axis1+"), 1000);
    EXPECT_EQ(Words::reverseLookup(Words::kControllers, "axis1-"), 1001);
    EXPECT_EQ(Words::reverseLookup(Words::kControllers, "vecY2-"), 1023);
    EXPECT_EQ(Words::reverseLookup(Words::kControllers, "povX1+"), 1024);
    EXPECT_EQ(Words::reverseLookup(Words::kControllers, "povY4-"), 1039);
    EXPECT_EQ(Words::reverseLookup(Words::kControllers, "button16"), 1055);

    EXPECT_EQ(Words::reverseLookup(Words::kButtons, "start"), 11);
    // The first button has the number 0, which is also the answer for an unknown name, an empty
    // name or an empty table. A caller can't tell up from a miss by the number.
    EXPECT_EQ(Words::reverseLookup(Words::kButtons, "up"), 0);
    EXPECT_EQ(Words::reverseLookup(Words::kButtons, "Start"), 0);
    EXPECT_EQ(Words::reverseLookup(Words::kButtons, ""), 0);
    EXPECT_EQ(Words::reverseLookup(Words::Names{}, "up"), 0);
}

TEST(Words, CompassDirectionsNameTheirInputFlag)
{
    // Listed in the order of the direction numbers, which start at south and go round by way of
    // west, north and east. The words are those of the input flags, where direction n has bit n: e
    // is direction 6 and its flag is 64.
    const char* words[] = {"s", "sw", "w", "nw", "n", "ne", "e", "se"};
    for (int dir = 0; dir < 8; ++dir) {
        EXPECT_EQ(Words::fromCompassDir(static_cast<CompassDir>(dir)), words[dir]);
    }
    // -1, the value of the word none in kCompassDirs, gives an empty word. A number outside 0 to 7
    // isn't always blank, though: 64 gives the same word as 0.
    EXPECT_EQ(Words::fromCompassDir(static_cast<CompassDir>(-1)), "");
    EXPECT_EQ(Words::fromCompassDir(static_cast<CompassDir>(64)), "s");
}

TEST(Words, CreateMapKeepsTheLaterValueOfARepeatedKey)
{
    // Inserting into a std::map keeps the first value of a key, so this chain has to overwrite: a
    // is given 1, then 3, and must end as 3 without a second entry.
    const std::map<std::string, int> map = CreateMap<std::string, int>("a", 1)("b", 2)("a", 3);
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("a"), 3);
}

}  // namespace
