// The game shell's play facts: the local players, play and game time,
// the pause counter, the wind, touch-pad positions, named callbacks and the
// exit list.
#include "play/Game.h"

#include <cmath>
#include <ctime>
#include <map>

#include "flow/Flux.h"
#include "play/Game_local.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "services/Steam.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "base/Words.h"

namespace {

uint32_t myPlayerEids[2] = {0, 0};
std::map<std::string, uint32_t> playerEids;
double playTime = 0;
// Play time at the last report to the statistics.
double playtimePrevious = 0;
double gameTime = 0;
int pauseCount = 0;
gx::Vec2 dpadPos;
gx::Vec2 abButtonsPos;
gx::Vec2 ssButtonsPos;
std::map<std::string, std::function<void()>> callbacks;
std::vector<std::function<void()>> onExitFuncs;

// The statistics hear of play time once a minute, in whole seconds.
constexpr double kPlayTimeReport = 60;
// One in-game day lasts this many seconds of game time.
constexpr double kDayLength = 600;
// The hour a new game starts at: early morning.
constexpr double kFirstHour = 0.0675;
// The outro is always shown in the same evening light.
constexpr float kOutroHour = 0.7f;

double lightAt(double hour)
{
    return (std::sin(2 * M_PI * hour) + 1) / 2;
}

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

void runOnExit()
{
    // Called from copies: a function may schedule another, which then runs
    // in turn.
    for (size_t i = 0; i < onExitFuncs.size(); ++i) {
        std::function<void()> function = onExitFuncs[i];
        if (function) {
            function();
        }
    }
    onExitFuncs.clear();
}

void setTouchPadPositions(const gx::Vec2& dpad, const gx::Vec2& abButtons, const gx::Vec2& ssButtons)
{
    dpadPos = dpad;
    abButtonsPos = abButtons;
    ssButtonsPos = ssButtons;
}
}  // namespace GameLocal

// ---- players ------------------------------------------------------------------------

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
    if (!playerEids.empty()) {
        std::string line = "Players: ";
        for (const auto& player : playerEids) {
            line += player.first + " = " + std::to_string(player.second) +
                    (player.second == myPlayerEids[0] ? " (is me)" : "") + ", ";
        }
        Kit::log("%s", line.c_str());
    }
}

// ---- time -----------------------------------------------------------------------------

double Game::getPlayTime()
{
    return playTime;
}

void Game::addPlayTime(double seconds)
{
    playTime += seconds;
    if (playTime - playtimePrevious > kPlayTimeReport) {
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

void Game::setTestingRelease(bool testing)
{
    GameLocal::testingRelease = testing;
}

uint32_t Game::getPlayerEid(const std::string& name)
{
    return playerEids[name];
}

void Game::setPlayerEid(const std::string& name, uint32_t eid)
{
    playerEids[name] = eid;
}

void Game::clearPlayerEids()
{
    playerEids.clear();
}

double Game::getTimePercent()
{
    const float root = std::sqrt(static_cast<float>(playTime));
    return 1.0 - clampf01((root - 8.0f) / 332.0f);
}

double Game::getHour()
{
    return Flux::is(kFluxOutro) ? static_cast<double>(kOutroHour)
                                : std::fmod(gameTime / kDayLength + kFirstHour, 1.0);
}

double Game::getLight()
{
    return lightAt(getHour());
}

bool Game::isPlayingGame()
{
    return getMyPlayerEid(0) != 0 && !Flux::is(kFluxPause) && !Flux::is(kFluxQuit);
}

bool Game::isPaused()
{
    return pauseCount > 0;
}

void Game::setPaused(bool paused, const char* reason)
{
    pauseCount += paused ? 1 : -1;
    Kit::log("[%d] Input lock count %d (%s)", Tick::getTick(), pauseCount, reason != nullptr ? reason : "");
    if (pauseCount < 0) {
        pauseCount = 0;
    }
}

void Game::clearPaused()
{
    pauseCount = 0;
}

namespace {
float pinnedWindX = 0;
}

void Game::setWindX(float x)
{
    pinnedWindX = x;
}

gx::Vec2 Game::getWindVector()
{
    // Decided once per run: the wind blows one way on even days, the other
    // way on odd ones.
    static const float daily = (std::time(nullptr) / 86400) % 2 == 0 ? 1.0f : -1.0f;
    return gx::Vec2(pinnedWindX != 0 ? pinnedWindX : daily, 0.0f);
}

const gx::Vec2& Game::getDpadPos()
{
    return dpadPos;
}

const gx::Vec2& Game::getAbButtonPos()
{
    return abButtonsPos;
}

const gx::Vec2& Game::getSsButtonPos()
{
    return ssButtonsPos;
}

bool Game::isCapturingScreen()
{
    return GameLocal::capturingScreen;
}

void Game::setScreenCapture(bool capturing)
{
    GameLocal::capturingScreen = capturing;
}

void Game::autoCaptureScreen(double)
{
}

void Game::scheduleOnExit(const std::function<void()>& function)
{
    onExitFuncs.push_back(function);
}

void Game::addCallback(const std::string& name, const std::function<void()>& function)
{
    callbacks[name] = function;
}

void Game::triggerCallback(const std::string& name)
{
    auto found = callbacks.find(name);
    if (found == callbacks.end()) {
        return;
    }
    // Taken out first, so the function may register itself again.
    std::function<void()> function = std::move(found->second);
    callbacks.erase(found);
    if (function) {
        function();
    }
}

const std::vector<int>& Game::getRegisteredAchievements()
{
    return GameLocal::registeredAchievements;
}

void Game::loadData(const std::function<void()>& done)
{
    GameLocal::saves().clear();
    (void)readSaveFile();
    loadSettings();
    if (done) {
        done();
    }
}
