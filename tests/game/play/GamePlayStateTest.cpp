/*
 * Checks play state that outlives a single test: player entities, the day and rating derived from
 * the times, the pause count, and named callbacks. GameLocal::setTimes feeds the derived values
 * with chosen numbers. No fixture resets anything, so the tests put changed state back themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "play/Game.h"
#include "play/Game_testing.h"
#include "support/CapturedLog.h"

namespace {

TEST(GamePlayState, PlayersOutsideTheTwoLocalOnesAreNone)
{
    Game::setMyPlayerEid(7, 0);
    Game::setMyPlayerEid(9, 2);
    EXPECT_EQ(Game::getMyPlayerEid(0), 7u);
    EXPECT_EQ(Game::getMyPlayerEid(-1), 0u);
    EXPECT_EQ(Game::getMyPlayerEid(2), 0u);
    Game::setMyPlayerEid(0, 0);

    EXPECT_EQ(Game::getPlayerEid("velle"), 0u);
    Game::setPlayerEid("velle", 12);
    EXPECT_EQ(Game::getPlayerEid("velle"), 12u);
    // The log counts players from 1, so index 0 appears as Player 1. Velle is marked as me because
    // both entries hold entity 12.
    const std::string log = gametest::capturedLog([] { Game::setMyPlayerEid(12, 0); });
    EXPECT_NE(log.find("Player 1 is now eid 12\nPlayers: velle = 12 (is me), \n"), std::string::npos) << log;
    Game::clearPlayerEids();
    Game::setMyPlayerEid(0, 0);
}

TEST(GamePlayState, TheDayAndTheTimeRating)
{
    const struct {
        double gameTime;
        double hour;
    } hours[] = {{0, 0.0675}, {600, 0.0675}, {300, 0.5675}, {559.5, 0.0}, {1159.5, 0.0}};
    // The hour is a fraction of a day that lasts 600 of game time and starts at 0.0675: 559.5 /
    // 600 + 0.0675 = 1, which wraps to 0.
    for (const auto& h : hours) {
        SCOPED_TRACE(h.gameTime);
        GameLocal::setTimes(0, 0, h.gameTime);
        EXPECT_NEAR(Game::getHour(), h.hour, 1e-9);
        EXPECT_NEAR(Game::getLight(), (std::sin(2 * M_PI * h.hour) + 1) / 2, 1e-9);
    }
    const struct {
        double playTime;
        double percent;
    } ratings[] = {{0, 1.0}, {64, 1.0}, {340.0 * 340.0, 0.0}, {1e9, 0.0}, {174.0 * 174.0, 0.5}};
    // The rating falls in a straight line with the square root of the play time, from 1 at 8 to 0
    // at 340, and is held within these ends: (340 - 174) / 332 = 0.5.
    for (const auto& r : ratings) {
        SCOPED_TRACE(r.playTime);
        GameLocal::setTimes(r.playTime, 0, 0);
        EXPECT_NEAR(Game::getTimePercent(), r.percent, 1e-6);
    }
    GameLocal::setTimes(0, 0, 0);
}

TEST(GamePlayState, PausingCountsAndNeverStaysBelowZero)
{
    Game::clearPaused();
    const std::string log = gametest::capturedLog([] {
        // One release too many is logged as -1 but leaves the count at 0; otherwise the next lock
        // would only bring it to 0 and not pause the game.
        Game::setPaused(false, "menu");
        if (Game::isPaused()) {
            std::abort();
        }
        Game::setPaused(true, nullptr);
        Game::setPaused(true, "map");
        Game::setPaused(false, "map");
        if (!Game::isPaused()) {
            std::abort();
        }
    });
    EXPECT_NE(log.find("] Input lock count -1 (menu)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Input lock count 1 ()\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Input lock count 2 (map)\n"), std::string::npos) << log;
    Game::setPaused(true, "x");
    EXPECT_TRUE(Game::isPaused());
    Game::clearPaused();
    EXPECT_FALSE(Game::isPaused());
}

TEST(GamePlayState, ACallbackRunsOnceAndMayAddItselfAgain)
{
    int runs = 0;
    std::function<void()> again;
    // A trigger uses up the entry, and one added while the function runs waits for the next
    // trigger. The second run adds none, so no callback outlives the locals it refers to.
    again = [&] {
        ++runs;
        if (runs < 2) {
            Game::addCallback("tick", again);
        }
    };
    Game::addCallback("tick", [] { FAIL() << "replaced callbacks never run"; });
    Game::addCallback("tick", again);
    Game::triggerCallback("tick");
    Game::triggerCallback("tick");
    Game::triggerCallback("tick");
    Game::triggerCallback("unknown");
    EXPECT_EQ(runs, 2);

    const gx::Vec2 wind = Game::getWindVector();
    EXPECT_EQ(std::fabs(wind.x), 1.0f);
    EXPECT_EQ(wind.y, 0.0f);
    EXPECT_EQ(Game::getWindVector().x, wind.x);
}

}  // namespace
