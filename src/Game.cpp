// The game shell's play facts.
#include "Game.h"

#include "Game_local.h"

namespace {

uint32_t myPlayerEids[2] = {0, 0};
double playTime = 0;
// Play time at the last report to the statistics.
double playtimePrevious = 0;
double gameTime = 0;

}  // namespace

namespace GameLocal {
bool testingRelease = false;

void setTimes(double play, double previous, double game)
{
    playTime = play;
    playtimePrevious = previous;
    gameTime = game;
}

void setPlayTime(double play)
{
    playTime = play;
}
}  // namespace GameLocal

uint32_t Game::getMyPlayerEid(int index)
{
    return index == 0 || index == 1 ? myPlayerEids[index] : 0;
}

void Game::setMyPlayerEid(uint32_t eid, int index)
{
    if (index == 0 || index == 1) {
        myPlayerEids[index] = eid;
    }
}

double Game::getPlayTime()
{
    return playTime;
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
