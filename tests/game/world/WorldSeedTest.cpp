#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "play/Game.h"
#include "base/Kit_random.h"
#include "world/World.h"

namespace {

// The first entries of the random table seeded with n.
std::vector<unsigned> tableOf(uint32_t n)
{
    seedDrands(n);
    std::vector<unsigned> entries;
    for (int i = 0; i < 8; ++i) {
        entries.push_back(drandAt(i));
    }
    return entries;
}

std::vector<unsigned> currentTable()
{
    std::vector<unsigned> entries;
    for (int i = 0; i < 8; ++i) {
        entries.push_back(drandAt(i));
    }
    return entries;
}

class WorldSeed : public ::testing::Test {
protected:
    void SetUp() override { World::clearWorld(); }
    void TearDown() override
    {
        Game::setSaveGameKeyVal("megaSeed", "");
        Game::setSaveGameKeyVal("megaSeed_Filtered", "");
        Game::setStringSetting("seed", "");
        World::clearWorld();
    }
};

struct SeedCase {
    const char* text;
    uint32_t number;
};

TEST_F(WorldSeed, TextsTurnIntoTheirNumbers)
{
    const std::vector<SeedCase> cases = {
        {"AAAAAA", 279061952u},
        {"BAAAAA", 279061965u},
        {"ABCDEF", 1075817522u},
        {"ZZZZZZ", 4294967027u},
        // A lower-case letter counts six letters on: 'a' is 'G'.
        {"aAAAAA", 279061952u + 6u * 13u},
        {"GAAAAA", 279061952u + 6u * 13u},
        // A digit counts negatively: '0' is -17.
        {"A0AAAA", 279061952u - 17u * 338u},
        // Only the first six characters count.
        {"AAAAAAZZZ", 279061952u},
    };
    for (const SeedCase& c : cases) {
        World::setSeed(c.text);
        EXPECT_EQ(World::getSeedAsLong(), c.number) << c.text;
    }
    World::clearWorld();
    EXPECT_EQ(World::getSeedAsLong(), 279061952u) << "an empty seed";

    // The debug setting is never read from the save: the text still decides.
    Game::setIntSetting("seed", 12345);
    World::setSeed("BAAAAA");
    EXPECT_EQ(World::getSeedAsLong(), 279061965u);
}

TEST_F(WorldSeed, ASeedTextIsCutToSixCharacters)
{
    World::setSeed("ABCDEFGHIJ");
    EXPECT_EQ(World::getSeed(SeedType::current), "ABCDEF");
    World::setSeed("QWERTY");
    EXPECT_EQ(World::getSeed(SeedType::current), "QWERTY");
}

TEST_F(WorldSeed, AShortTextIsCompletedFromItsOwnNumber)
{
    World::setSeed("ABCD");
    const std::string first = World::getSeed(SeedType::current);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first.substr(0, 4), "ABCD");
    for (char c : first.substr(4)) {
        EXPECT_TRUE(c >= 'A' && c <= 'Z') << first;
    }
    // Whatever the table held before, the completion is the same.
    seedDrands(12345);
    drandu(0);
    World::setSeed("ABCD");
    EXPECT_EQ(World::getSeed(SeedType::current), first);

    // The two letters are the first two draws of the table seeded with the
    // four-letter number.
    World::clearWorld();
    World::setSeed("ABCDAA");
    const uint32_t withAA = World::getSeedAsLong();
    seedDrands(withAA);  // "ABCD" and "ABCDAA" have the same number
    std::string expected = "ABCD";
    expected += static_cast<char>('A' + drandu(26));
    expected += static_cast<char>('A' + drandu(26));
    EXPECT_EQ(first, expected);
}

TEST_F(WorldSeed, SeedingTakesTheSixLetterTextOrTheSavedSeed)
{
    Game::setSaveGameKeyVal("megaSeed", "ZZZZZZ");
    World::seed("ABCDEF", 0);
    EXPECT_EQ(World::getSeed(SeedType::current), "ABCDEF");
    EXPECT_EQ(currentTable(), tableOf(1075817522u));

    World::seed("ABCDE", 0);
    EXPECT_EQ(World::getSeed(SeedType::current), "ZZZZZZ") << "five letters use the saved seed";
    EXPECT_EQ(currentTable(), tableOf(4294967027u));
    EXPECT_EQ(getDrandIndex(), 0u);
}

TEST_F(WorldSeed, TheSaltIsAddedInThirtyTwoBits)
{
    World::seed("ABCDEF", 3);
    EXPECT_EQ(currentTable(), tableOf(1075817522u + 3u));
    // ZZZZZZ is 4294967027: 269 more wraps around to 0.
    World::seed("ZZZZZZ", 300);
    EXPECT_EQ(currentTable(), tableOf(31u));
}

TEST_F(WorldSeed, TheSeedShownFallsThroughEmptySavedTexts)
{
    World::setSeed("ABCDEF");
    Game::setSaveGameKeyVal("megaSeed", "SAVEDS");
    Game::setSaveGameKeyVal("megaSeed_Filtered", "FILTER");
    EXPECT_EQ(World::getSeed(SeedType::current), "ABCDEF");
    EXPECT_EQ(World::getSeed(SeedType::saved), "SAVEDS");
    EXPECT_EQ(World::getSeed(SeedType::filtered), "FILTER");
    Game::setSaveGameKeyVal("megaSeed_Filtered", "");
    EXPECT_EQ(World::getSeed(SeedType::filtered), "SAVEDS");
    Game::setSaveGameKeyVal("megaSeed", "");
    EXPECT_EQ(World::getSeed(SeedType::filtered), "ABCDEF");
    Game::setSaveGameKeyVal("megaSeed_Filtered", "FILTER");
    EXPECT_EQ(World::getSeed(SeedType::saved), "ABCDEF");
}

}  // namespace
