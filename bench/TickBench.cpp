// The main loop's own cost: 600 steps of the game's systems while nothing
// plays (40 frames of 0.25 s), and frames that run 1,000 before-tick
// functions. Each has a baseline in the same run: the bare calls the loop
// makes (the systems' entry points, the functions from a vector).

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "look/Kit_display.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"

namespace {

double fakeNow = 1.0;
double fakeClock()
{
    return fakeNow;
}
bool alwaysActive()
{
    return true;
}

// The loop's node, stepped by hand on the hand-stepped clock.
class Loop {
public:
    Loop()
    {
        Kit::setTimeSource(&fakeClock);
        tickDrive().isActiveWindow = &alwaysActive;
        _node = new TickScheduler();
        Tick::clear();
        Tick::clearFuncs();
        frame(0);
    }
    ~Loop()
    {
        _node->release();
        tickDrive() = TickDrive::game();
        Kit::setTimeSource(nullptr);
    }
    void frame(double seconds)
    {
        fakeNow += seconds;
        _node->update(0);
    }

private:
    TickScheduler* _node;
};

void BM_IdleSteps(benchmark::State& state)
{
    Loop loop;
    for (auto _ : state) {
        const int start = Tick::getTick();
        while (Tick::getTick() - start < 600) {
            loop.frame(0.25);
        }
    }
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_IdleSteps);

// The same 600 steps as bare calls of the drive table's entries.
void BM_IdleStepsBaseline(benchmark::State& state)
{
    const TickDrive drive = TickDrive::game();
    const double dt = Tick::kStep;
    for (auto _ : state) {
        for (int i = 0; i < 600; ++i) {
            drive.inputPreTick(dt);
            drive.fluxTick(dt);
            drive.inputTick(dt);
            drive.gameSceneTick(dt);
            drive.layerTick(dt);
            drive.systemTick(dt);
            drive.inputPostTick(dt);
            drive.communityUpdate();
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_IdleStepsBaseline);

int calls = 0;

// 1,000 functions scheduled for the next step, taken in, run and dropped.
void BM_ThousandBeforeTickFunctions(benchmark::State& state)
{
    Loop loop;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            Tick::scheduleBeforeTick([] { ++calls; }, 0);
        }
        loop.frame(Tick::kStep);  // taken in at the end of the step
        loop.frame(Tick::kStep);  // run, then dropped
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandBeforeTickFunctions);

void BM_ThousandFunctionsBaseline(benchmark::State& state)
{
    std::vector<std::function<void()>> funcs;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            funcs.emplace_back([] { ++calls; });
        }
        for (auto& f : funcs) {
            f();
        }
        funcs.clear();
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandFunctionsBaseline);

}  // namespace
