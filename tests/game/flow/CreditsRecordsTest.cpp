// What a won game's tally sends, seen from the community service's side:
// the tally runs in a child process against our service layer with the
// game's statistics, achievements and boards defined, and the test reads
// the calls that reached the service and the rows uploaded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/Constants.h"
#include "base/Kit_files.h"
#include "base/Words.h"
#include "flow/Flux_phases.h"
#include "game/AreaTestSupport.h"
#include "game/services/CommunityScript.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "steam/SteamApi.h"
#include "world/World.h"

namespace {

constexpr ItemType kShopper = 360;

std::string statName(StatType type)
{
    return Words::reverseLookup(Words::kStats, type);
}

// The service knows the three statistics, seven achievements and three
// boards a won game can touch; the user has signed on and nothing since.
void serviceForAWin()
{
    SteamStandIn::startService(480, gametest::kCommunityUser, "Me");
    for (StatType stat : {5, 9, 10}) {
        SteamStandIn::defineStat(statName(stat), 0);
    }
    GameLocal::registeredAchievements.clear();
    for (AchievementType a = 24; a <= 30; ++a) {
        const std::string key = Words::reverseLookup(Words::kAchievements, a);
        SteamStandIn::defineAchievement({key, key, "", false, false, 0});
        GameLocal::registeredAchievements.push_back(a);
    }
    for (LeaderboardType board : {0, 1, 2}) {
        SteamStandIn::defineBoard(Words::reverseLookup(Words::kLeaderboards, board), kSteamDisplayNumeric);
    }
    Kit::communityLogin();
    gametest::pumpCommunity(2);
    SteamStandIn::clearCalls();
}

// A game won in 64 s (time fully scored) on an empty world with a sword
// and a purchase: the tally, the service pumped until it settles, then the
// calls, the stored statistics and the uploaded rows logged.
std::string winTranscript(bool trusted, const std::function<void()>& switches)
{
    return gametest::communityTranscript(serviceForAWin, [&] {
        World::setVerbosity(-1);
        gametest::clearEntities();
        World::setSeed("BADGER");
        Game::setSavePath(Kit::getGameRoot() + "/Saves.txt");
        gametest::addHero({{kItemSword, 1}, {kShopper, 1}});
        GameLocal::setTimes(64, 0, 0);
        GameLocal::setChecksumSuccess(trusted);
        switches();
        PhaseCredits credits;
        credits.tallyScore(GameScene::_heroes.front(), 3.333f, 3.333f, 19.998f);
        gametest::pumpCommunity(8);
        std::string line = "calls:";
        for (const std::string& call : SteamStandIn::calls()) {
            if (call.rfind("RequestCurrentStats", 0) != 0 && call.rfind("GetStat", 0) != 0) {
                line += " | " + call;
            }
        }
        Kit::log("%s", line.c_str());
        Kit::log("stats %d %d %d", SteamStandIn::stat(statName(5)), SteamStandIn::stat(statName(9)),
                 SteamStandIn::stat(statName(10)));
        for (const SteamStandIn::Upload& up : SteamStandIn::uploads()) {
            char seed[17] = {};
            std::memcpy(seed, up.details.data(), sizeof(int32_t) * static_cast<size_t>(up.detailCount));
            Kit::log("upload %s %d %s", up.board.c_str(), up.score, seed);
        }
        Kit::log("worldsCompleted '%s'", Game::getStringSetting("worldsCompleted", false).c_str());
    });
}

bool has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

TEST(CreditsRecords, WhatLeavesForTheServiceByTrustAndPlayback)
{
    const std::string any = Words::reverseLookup(Words::kLeaderboards, 0);
    const std::string hundred = Words::reverseLookup(Words::kLeaderboards, 1);
    const std::string score = Words::reverseLookup(Words::kLeaderboards, 2);
    const std::string anyPercent = Words::reverseLookup(Words::kAchievements, 26);
    const std::string speedrun = Words::reverseLookup(Words::kAchievements, 25);
    const std::string swordless = Words::reverseLookup(Words::kAchievements, 30);
    const std::string fastest = "SetStat " + statName(5) + " 64";

    // Trusted: the boards for a game under a hundred percent and the score,
    // each with the seed; the fastest time; the any-percent and speedrun
    // achievements but not the swordless one.
    const std::string trusted = winTranscript(true, [] {});
    SCOPED_TRACE(trusted);
    EXPECT_TRUE(has(trusted, "upload " + any + " 64000 BADGER\n"));
    EXPECT_TRUE(has(trusted, "upload " + score + " 333333 BADGER\n"));
    EXPECT_FALSE(has(trusted, "upload " + hundred));
    EXPECT_TRUE(has(trusted, fastest));
    EXPECT_TRUE(has(trusted, "stats 64 1 1\n")) << "fastest time, finishes, distinct worlds";
    EXPECT_TRUE(has(trusted, "SetAchievement " + anyPercent));
    EXPECT_TRUE(has(trusted, "SetAchievement " + speedrun));
    EXPECT_FALSE(has(trusted, "SetAchievement " + swordless));
    EXPECT_TRUE(has(trusted, "worldsCompleted 'BADGER '"));

    // Untrusted data: no row and no fastest time, the rest as before.
    const std::string untrusted = winTranscript(false, [] {});
    SCOPED_TRACE(untrusted);
    EXPECT_FALSE(has(untrusted, "upload "));
    EXPECT_FALSE(has(untrusted, "Leaderboard"));
    EXPECT_FALSE(has(untrusted, fastest));
    EXPECT_TRUE(has(untrusted, "stats 0 1 1\n"));
    EXPECT_TRUE(has(untrusted, "SetAchievement " + anyPercent));
    EXPECT_TRUE(has(untrusted, "no leaderboard entry"));

    // A recording played back sends nothing at all, but the save file still
    // counts the world.
    const std::string playback =
        winTranscript(true, [] { InputSystem::setPlaybackMode(kPlaybackPlay); });
    SCOPED_TRACE(playback);
    EXPECT_TRUE(has(playback, "calls:\n"));
    EXPECT_TRUE(has(playback, "stats 0 0 0\n"));
    EXPECT_TRUE(has(playback, "worldsCompleted 'BADGER '"));
}

// The service refusing to set anything: each refusal is logged and none is
// reported as a record set.
TEST(CreditsRecords, ARefusedRecordIsLoggedNotReportedAsSet)
{
    const std::string refused = winTranscript(true, [] { SteamStandIn::failSet(true); });
    SCOPED_TRACE(refused);
    EXPECT_TRUE(has(refused, "[Steam] failed to set achievement"));
    EXPECT_TRUE(has(refused, "[Steam] failed to set stat"));
    EXPECT_FALSE(has(refused, "successfully set achievement"));
    EXPECT_TRUE(has(refused, "stats 0 0 0\n"));
}

}  // namespace
