// The input system's share of one fixed step: preTick, tick and postTick
// over 200 entities with buttons (the two heroes, the rest driven by
// behaviour as creatures are), with 10 key events buffered before each
// step, half of them presses and half releases, for both players.
// Reported: the median and 99th percentile of the three calls, and in the
// same run the baseline: the same step with nothing buffered.
//
// The replay's share: the input pass of a step while a recording of 100,000
// records plays, none of them due in the timed steps (the step looks its
// tick up, and the one two seconds ahead for the closing fade), against the
// same step replaying an empty recording, in the same run.
//
// The step's allocations are checked by a test (the sanitized build counts
// them); this program only times.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchArea.h"
#include "base/Kit_random.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/Input.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"
#include "StepTimes.h"

namespace {

constexpr double kStep = 1.0 / 60;
constexpr int kEntities = 200;
constexpr int kCodes = 10;

// Keys 60.. bound to a and b of both players; the step presses half of them
// and lets the other half go.
uint32_t codeOf(int k)
{
    return static_cast<uint32_t>(60 + k);
}

void build()
{
    benchsupport::freshArea();
    inputstate::reset();
    seedDrands(7);
    for (int i = 0; i < kEntities; ++i) {
        const uint32_t eid = Entity::create();
        auto* input = new InputComponent(0, 0);
        input->setButtonDown(static_cast<ButtonType>(i % 4), true);
        Entity::addComponent(InputComponent::cid, eid, input);
        if (i < 2) {
            Entity::addComponent(GearComponent::cid, eid, new GearComponent(i == 0 ? "Vod" : "Velle"));
            Game::setMyPlayerEid(eid, i);
        }
    }
    Input::clearBindings(0);
    Input::clearBindings(1);
    for (int k = 0; k < kCodes; ++k) {
        Input::setBinding(codeOf(k), k % 2 == 0 ? kButtonA : kButtonB, k < kCodes / 2 ? 0 : 1);
    }
    Input::setHuman(1, true);
}

void tearDown()
{
    Input::setHuman(1, false);
    Input::clearBindings(0);
    Input::clearBindings(1);
    Input::doneSettingBindings();
    inputstate::reset();
    Entity::dealloc();
    World::clearWorld();
}

// Behaviour turns some creatures; the devices buffer their events.
void between(int i, bool withCodes)
{
    for (uint32_t eid : Entity::getAll(InputComponent::cid)) {
        if (eid % 8 == static_cast<uint32_t>(i % 8)) {
            Entity::getWritable<InputComponent>(eid).setButtonDown(static_cast<CompassDir>(drand(8)), true);
        }
    }
    if (withCodes) {
        for (int k = 0; k < kCodes; ++k) {
            InputSystem::setButtonDown(codeOf(k), (i + k) % 2 == 0, kInputKeyboard);
        }
    }
}

void step()
{
    InputSystem::preTick(kStep);
    InputSystem::tick(kStep);
    InputSystem::postTick(kStep);
}

void run(benchmark::State& state, bool withCodes)
{
    build();
    for (int i = 0; i < 120; ++i) {
        between(i, withCodes);
        step();  // the tables grow to their size
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    int i = 0;
    for (auto _ : state) {
        between(i++, withCodes);
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    reportStepTimes(state, times);
    tearDown();
}

void BM_InputStep(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_InputStep);

// The baseline in the same run: the same entities, nothing buffered.
void BM_InputStepNothingBuffered(benchmark::State& state)
{
    run(state, false);
}
BENCHMARK(BM_InputStepNothingBuffered);

// A recording of n records two to a tick, from tick 1000 on: the clock
// stands still in the benchmark, so the timed steps find none of them due.
std::string recording(int n)
{
    std::string text = "1000,0,0,1 ";
    for (int i = 1; i < n; ++i) {
        text += std::to_string(1000 + i / 2) + ",0," + (i % 2 == 0 ? "a " : "~a ");
    }
    return text;
}

void runReplay(benchmark::State& state, int records)
{
    build();
    V3i start;
    InputSystem::setPlaybackData(records > 0 ? recording(records) : std::string(), start);
    InputSystem::setPlaybackMode(kPlaybackPlay);
    for (int i = 0; i < 120; ++i) {
        InputSystem::preTick(kStep);  // the index is built once
    }
    std::vector<double> times;
    times.reserve(1 << 16);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        InputSystem::preTick(kStep);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    }
    reportStepTimes(state, times);
    tearDown();
}

void BM_InputPreTickReplay100k(benchmark::State& state)
{
    runReplay(state, 100000);
}
BENCHMARK(BM_InputPreTickReplay100k);

void BM_InputPreTickReplayEmpty(benchmark::State& state)
{
    runReplay(state, 0);
}
BENCHMARK(BM_InputPreTickReplayEmpty);

}  // namespace
