// The sprite pool under churn: one reclaimable hand-out and its return, with
// the pool 99% full and the free slots at its end (so each hand-out scans
// nearly every flag), at the default 6,144 slots and at the most, 32,768.
// Baseline: the reset of one sprite alone, which every hand-out and return
// pays once. The counter "sprites" shows the pool creates no sprite during
// the run (the sanitized GL test counts allocations: none). Needs a display:
// run under `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchContext.h"
#include "look/Sprites.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"

namespace {

// A pool of size slots with all but the last 1% handed out as important.
std::vector<Sprite*> fill(unsigned size)
{
    Sprites::dealloc(false);
    Sprites::alloc(size);
    std::vector<Sprite*> held;
    const unsigned busy = size - size / 100;
    for (unsigned i = 0; i < busy; ++i) {
        held.push_back(Sprites::get(false));
    }
    return held;
}

void BM_PoolChurn(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    std::vector<Sprite*> held = fill(static_cast<unsigned>(state.range(0)));
    for (auto _ : state) {
        Sprite* sprite = Sprites::get(true);
        benchmark::DoNotOptimize(sprite);
        Sprites::unget(sprite, sprite->getHandout());
    }
    state.counters["sprites"] = static_cast<double>(Sprites::size());
    state.counters["in use"] = static_cast<double>(Sprites::count(true) + Sprites::count(false));
    for (Sprite* sprite : held) {
        Sprites::unget(sprite);
    }
    Sprites::dealloc(false);
}
BENCHMARK(BM_PoolChurn)->Arg(6144)->Arg(32768);

// Baseline: the reset alone.
void BM_SpriteClear(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    auto* sprite = new Sprite();
    sprite->init();
    for (auto _ : state) {
        sprite->clear();
        benchmark::ClobberMemory();
    }
    sprite->release();
}
BENCHMARK(BM_SpriteClear);

}  // namespace
