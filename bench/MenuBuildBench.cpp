// Building a menu of 60 entries, as a long list screen opens: the widget
// cleared and the screen shown anew, every entry made into its node, item
// and label, the list aligned and scrolled to its first row. Baseline in the
// same run: a menu of one entry. Goal: the 60 within one 16.7 ms frame.
// The fonts are baked here from the repository's recipes. Needs a display:
// run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "BenchPlayStage.h"
#include "StepTimes.h"
#include "front/Interface.h"
#include "play/GameScene.h"
#include "runtime/GXAutoreleasePool.h"
#include "scene/GXLayer.h"

namespace {

int benchEntries = 0;

void benchListScreen()
{
    Interface* widget = Interface::get();
    for (int i = 0; i < benchEntries; ++i) {
        Choice& choice = widget->pushChoice();
        choice.text = "Entry number " + std::to_string(i);
        choice.key = i;
    }
    widget->visibleRows = 7;
    widget->align(0, 0.1f);
}

BenchPlayStage& menuStage()
{
    static BenchPlayStage made("halvaron-menubench");
    return made;
}

void BM_MenuBuild(benchmark::State& state)
{
    if (!menuStage().ready) {
        state.SkipWithError("no GL context or fonts");
        return;
    }
    benchEntries = static_cast<int>(state.range(0));
    gx::Layer* parent = gx::Layer::create();
    parent->setContentSize(gx::Size(336, 192));
    GameScene::getMainLayer()->addChild(parent, 10002);
    Interface* widget = Interface::get();
    // The game drains the autorelease pool at the end of every frame; left
    // full, every earlier round's menu would stay alive.
    gx::AutoreleasePool* pool = gx::PoolManager::getInstance()->getCurrentPool();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        widget->show(&benchListScreen, parent);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        if (static_cast<int>(widget->choices.size()) != benchEntries) {
            state.SkipWithError("the menu lost entries");
            break;
        }
        widget->clear(0);
        pool->clear();
        state.ResumeTiming();
    }
    reportStepTimes(state, times);
    parent->removeFromParentAndCleanup(true);
}
BENCHMARK(BM_MenuBuild)->Arg(1)->Arg(60)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
