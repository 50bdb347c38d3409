// The game shell's play facts.
#include "Game.h"

#include <cmath>

#include "Game_local.h"
#include "Kit_log.h"
#include "Steam.h"
#include "Tick.h"
#include "Words.h"

namespace {

// Keeps the local players' entity ids and two running clocks, play time and game time, which
// callers advance by passing in seconds. Play time also feeds a statistic: addPlayTime compares it
// with the mark of the last report, and setTimes puts both clocks and that mark back together.
uint32_t myPlayerEids[2] = {0, 0};
double playTime = 0;
// Play time at the last report to the statistics.
double playtimePrevious = 0;
double gameTime = 0;

// The statistics hear of play time once a minute, in whole seconds.
constexpr double kPlayTimeReport = 60;

}  // namespace

namespace GameLocal {
bool testingRelease = false;

void setTimes(double play, double previous, double game)
{
    playTime = play;
    playtimePrevious = previous;
    gameTime = game;
}
}  // namespace GameLocal

uint32_t Game::getMyPlayerEid(int index)
{
    return index == 0 || index == 1 ? myPlayerEids[index] : 0;
}

void Game::setMyPlayerEid(uint32_t eid, int index)
{
    if (index != 0 && index != 1) {
        return;
    }
    myPlayerEids[index] = eid;
    Kit::log("[%d] Player %d is now eid %d", Tick::getTick(), index + 1, static_cast<int>(eid));
}

double Game::getPlayTime()
{
    return playTime;
}

void Game::addPlayTime(double seconds)
{
    playTime += seconds;
    // Strictly more than 60 s must have gathered: at 60 nothing is sent, at 60.4 the statistic
    // gets 60 and the mark moves to 60.4.
    if (playTime - playtimePrevious > kPlayTimeReport) {
        // Static, so the word table is searched only at the first report.
        static const StatType totalTime = static_cast<StatType>(Words::lookup(Words::kStats, "totalTime"));
        Kit::communityAddStat(totalTime, static_cast<int>(lroundf(static_cast<float>(playTime - playtimePrevious))));
        playtimePrevious = playTime;
    }
}

double Game::getGameTime()
{
    return gameTime;
}

void Game::addGameTime(double seconds)
{
    gameTime += seconds;
}

void Game::resetPlayTime()
{
    playTime = 0;
    gameTime = 0;
}

bool Game::isTestingRelease()
{
    return GameLocal::testingRelease;
}
