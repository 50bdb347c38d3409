// The credits with many backers: building every line's label (hidden) from
// a "Backers.txt" of 2,000 and of 5,000 names, and one step of the roll,
// which moves every row but shows and tints only those in the band around
// the window. In the same run a baseline: one step with a single backer.
// The fonts are baked here from the repository's recipes. Needs a display:
// run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchPlayStage.h"
#include "StepTimes.h"
#include "flow/Flux_phases.h"
#include "halvaron_assets/FontBaker.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "text/GXLabel.h"

namespace {

struct CreditsStage : BenchPlayStage {
    CreditsStage() : BenchPlayStage("halvaron-creditsbench") {}

    // A backers' file of n made-up names, a tenth of them long.
    void writeBackers(int n) const
    {
        std::ofstream out(folder + "/Backers.txt");
        for (int i = 0; i < n; ++i) {
            out << "Backer " << i << (i % 10 == 0 ? " of the long and winding name list" : "") << "\n";
        }
        gx::FileUtils::getInstance()->purgeCachedEntries();
    }
};

CreditsStage& creditsStage()
{
    static CreditsStage made;
    return made;
}

double creditsMicrosSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void removeCreditRows(PhaseCredits& credits)
{
    for (auto& row : credits.rows) {
        row.label->removeFromParentAndCleanup(true);
    }
    credits.rows.clear();
    credits.shownFirst = 0;
    credits.shownEnd = 0;
    credits.rolled = 0;
}

// rollCredits: every label made, hidden.
void BM_CreditsBuild(benchmark::State& state)
{
    if (!creditsStage().ready) {
        state.SkipWithError("no GL context or fonts");
        return;
    }
    creditsStage().writeBackers(static_cast<int>(state.range(0)));
    PhaseCredits credits;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(credits.rollCredits());
        times.push_back(creditsMicrosSince(start));
        state.PauseTiming();
        removeCreditRows(credits);
        state.ResumeTiming();
    }
    reportStepTimes(state, times);
}
BENCHMARK(BM_CreditsBuild)->Arg(1)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// One step of the roll and one frame's placing of the shown rows.
void BM_CreditsStep(benchmark::State& state)
{
    if (!creditsStage().ready) {
        state.SkipWithError("no GL context or fonts");
        return;
    }
    creditsStage().writeBackers(static_cast<int>(state.range(0)));
    PhaseCredits credits;
    credits.rollCredits();
    credits.tallyDuration = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (credits.rollDone) {
            state.PauseTiming();
            removeCreditRows(credits);
            credits.rollCredits();
            credits.rollDone = false;
            credits.elapsed = 0;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        credits.tick(Tick::kStep);
        credits.animate(0.5);
        times.push_back(creditsMicrosSince(start));
    }
    reportStepTimes(state, times);
    removeCreditRows(credits);
}
BENCHMARK(BM_CreditsStep)->Arg(1)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
