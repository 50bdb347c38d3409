// The pads' share of one fixed step: Controllers::preTick with four pads and
// two controllers of the community service connected and nothing changing
// (the goal: 10 us at most), and with 100 axis events on one pad in the step
// (50 us at most). Reported: the median and 99th percentile of the call,
// and in the same run the baseline: the step with nothing connected.
//
// The steady step's allocations are checked by a test (the sanitized build
// counts them); this program only times.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "StepTimes.h"
#include "base/KitTypes.h"
#include "game/FakePads.h"
#include "play/Controllers.h"
#include "play/Input.h"
#include "services/Steam.h"
#include "steam/SteamStandIn.h"

namespace {

constexpr double kPadStep = 1.0 / 60;
const uint64_t kServiceControllers[] = {0x51, 0x52};

// Pads of no family, and controllers that are bound already, so the scan
// writes no save file.
void connectPads(gametest::FakePads& pads, bool any)
{
    SteamStandIn::reset();
    Input::clearBindings(0);
    Input::clearBindings(1);
    if (!any) {
        gametest::useFakePads(pads);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        pads.add(i, "Generic USB Joystick", 6, 1, 11);
    }
    SteamStandIn::startService(480, 1, "Bench");
    std::vector<std::string> actions = {"up", "down", "left", "right", "A", "B", "X", "Y", "L", "R",
                                        "select", "start", "p2up", "p2down", "p2left", "p2right", "p2A", "p2B"};
    SteamStandIn::defineActionSet("InGameControls", actions);
    SteamStandIn::defineActionSet("MenuControls",
                                  {"menu_up", "menu_down", "menu_left", "menu_right", "menu_A", "menu_B"});
    for (uint64_t h : kServiceControllers) {
        SteamStandIn::connectController(h);
        const std::string text = "linux." + std::to_string(Controllers::steamId(h)) + ".15.6.0.0.0.Steam Controller.";
        Input::setBinding((static_cast<uint32_t>(Kit::hash16(text.c_str())) << 16) | 1040, kButtonA, 0);
    }
    Kit::communityLogin();
    gametest::useFakePads(pads);
}

void runPads(benchmark::State& state, bool any, int axisEvents)
{
    gametest::FakePads pads;
    connectPads(pads, any);
    Controllers& controllers = Controllers::get();
    for (int i = 0; i < 120; ++i) {
        controllers.preTick(kPadStep);  // the scan, then the tables at their size
    }
    const uint16_t hash = controllers.getSlotHash(0);
    std::vector<double> times;
    times.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int e = 0; e < axisEvents; ++e) {
            controllers.axisMoved(hash, e % 6, (e + i) % 2 == 0 ? 20000 : -300);
        }
        controllers.preTick(kPadStep);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++i;
    }
    reportStepTimes(state, times);
    gametest::restoreDesktopPads();
    SteamStandIn::reset();
    Input::clearBindings(0);
    Input::clearBindings(1);
    Input::doneSettingBindings();
}

void BM_PadsStepIdle(benchmark::State& state)
{
    runPads(state, true, 0);
}
BENCHMARK(BM_PadsStepIdle);

void BM_PadsStep100AxisEvents(benchmark::State& state)
{
    runPads(state, true, 100);
}
BENCHMARK(BM_PadsStep100AxisEvents);

// The baseline in the same run: nothing connected.
void BM_PadsStepNothingConnected(benchmark::State& state)
{
    runPads(state, false, 0);
}
BENCHMARK(BM_PadsStepNothingConnected);

}  // namespace
