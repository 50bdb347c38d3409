/*
 * Checks when an achievement is granted, how defeated foe kinds add up to one, and which
 * testRelease entry counts. A grant is read as a value in World under the achievement's word. That
 * value and the playback mode outlive a test, so the fixture sets them back.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/GameFixture.h"
#include "services/Steam.h"
#include "world/World.h"
#include "base/Words.h"
#include "systems/InputSystem.h"

namespace {

using gametest::GameFixture;

constexpr AchievementType kOmnikill = 20;

class GameAchievements : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        Game::loadSettings();
        word = Words::reverseLookup(Words::kAchievements, kOmnikill);
        World::setValue(word, 0);
    }
    void TearDown() override
    {
        World::setValue(word, 0);
        InputSystem::setPlaybackMode(kPlaybackNone);
    }
    std::string word;
};

TEST_F(GameAchievements, AnAchievementIsGrantedOncePerGame)
{
    ASSERT_EQ(word, "omnikill");
    // A grant would write 1, so the 2 shows that an existing value is left alone.
    World::setValue(word, 2);
    Game::setAchievement(kOmnikill);
    EXPECT_EQ(World::getValue(word), 2) << "already set in the world: nothing granted";

    World::setValue(word, 0);
    InputSystem::setPlaybackMode(kPlaybackPlay);
    Game::setAchievement(kOmnikill);
    EXPECT_EQ(World::getValue(word), 0) << "replays grant nothing";

    InputSystem::setPlaybackMode(kPlaybackNone);
    Game::setAchievement(kOmnikill);
    EXPECT_EQ(World::getValue(word), 1);
}

TEST_F(GameAchievements, EveryFoeKindDefeatedGrantsTheAchievement)
{
    const std::vector<std::string>& all = *kAllFoeTypes;
    ASSERT_GE(all.size(), 2u);
    // Counts down to index 1 and leaves out index 0: with three kinds it visits 2, then 1.
    // Reporting them backwards, and the last one twice, shows that the saved list is sorted and
    // free of duplicates.
    for (size_t i = all.size(); i-- > 1;) {
        Game::trackFoes(all[i]);
    }
    Game::trackFoes(all.back());
    std::string expected;
    for (size_t i = 1; i < all.size(); ++i) {
        expected += (expected.empty() ? "" : " ") + all[i];
    }
    std::vector<std::string> sorted(all.begin() + 1, all.end());
    std::sort(sorted.begin(), sorted.end());
    std::string joined;
    for (const std::string& name : sorted) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(Game::getSaveGameKeyVal("foes"), joined);
    EXPECT_EQ(World::getValue(word), 0);
    Game::trackFoes(all.front());
    EXPECT_EQ(World::getValue(word), 1);
}

TEST_F(GameAchievements, OnlyTheTopLevelTestReleaseEntryCounts)
{
    const std::string revision = Kit::getProductRevision();
    Game::getSaves().clear();
    // The entry is indented under settings-linux, so it must not count; the second parse adds it
    // at the top level.
    Game::getSaves().parseData("settings-linux\n\ttestRelease  " + revision + "\n");
    Game::loadSettings();
    EXPECT_FALSE(Game::isTestingRelease());
    Game::getSaves().parseData("testRelease  " + revision + "\n");
    Game::loadSettings();
    EXPECT_TRUE(Game::isTestingRelease());
    Game::setTestingRelease(false);
}

}  // namespace
