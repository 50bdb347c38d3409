// The tile store's accessors as the per-tick systems call them, and the
// overworld's terrain noise as world creation makes it.
//
// Each accessor runs over a sweep of 64 tiles of one area, half of them
// inside the area and half beyond its edges (into the neighbours and off the
// level), so every branch of its addressing mode is taken. The baseline reads
// the same number of cells straight from an array.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "world/Blocks.h"
#include "base/Kit.h"
#include "base/KitTypes.h"
#include "world/PerlinNoise.h"

namespace {

constexpr int kSweep = 64;

struct Sweep {
    int x[kSweep];
    int y[kSweep];
};

// The overworld's size: 16 x 8 areas of 21 x 20 tiles, random bytes drawn.
const Sweep& prepare()
{
    static const Sweep sweep = [] {
        Blocks::dealloc();
        Blocks::alloc(0, 16, 8, 21, 20);
        seedDrands(1);
        for (int y = 0; y < 8 * 20; ++y) {
            for (int x = 0; x < 16 * 21; ++x) {
                Blocks::raw(V3i(0, 0, 0), x, y) = (uint64_t(drandu(0)) << 8) | (x + y) % 79;
            }
        }
        Sweep s;
        for (int i = 0; i < kSweep; ++i) {
            const bool beyond = i % 2 == 1;
            s.x[i] = beyond ? -3 + (i * 7) % 30 : (i * 5) % 21;
            s.y[i] = beyond ? -2 + (i * 3) % 25 : (i * 11) % 20;
        }
        return s;
    }();
    return sweep;
}

// Areas of the level: the westmost corner, where reads leave the level, and
// one in the middle, where they reach the neighbours.
const V3i kEdgeArea(0, 0, 0);
const V3i kInnerArea(7, 3, 0);

void BM_ArrayBaseline(benchmark::State& state)
{
    const Sweep& sweep = prepare();
    std::vector<uint64_t> cells(16 * 21 * 8 * 20, 3);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kSweep; ++i) {
            sum += int(cells[size_t(sweep.x[i] + 5 + (sweep.y[i] + 5) * 336)] & 255);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_ArrayBaseline);

// Sums one reader over the sweep of the edge area (arg 0) or an inner one.
template <int (*read)(const V3i&, int, int)>
void sweepReads(benchmark::State& state)
{
    const Sweep& sweep = prepare();
    const V3i area = state.range(0) ? kInnerArea : kEdgeArea;
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < kSweep; ++i) {
            sum += read(area, sweep.x[i], sweep.y[i]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSweep);
}

void BM_BlocksGetClamped(benchmark::State& state)
{
    sweepReads<&Blocks::get>(state);
}
BENCHMARK(BM_BlocksGetClamped)->Arg(0)->Arg(1);

void BM_BlocksGetRand1Wrapped(benchmark::State& state)
{
    sweepReads<&Blocks::getRand1>(state);
}
BENCHMARK(BM_BlocksGetRand1Wrapped)->Arg(0)->Arg(1);

void BM_BlocksSetStrict(benchmark::State& state)
{
    const Sweep& sweep = prepare();
    const V3i area = state.range(0) ? kInnerArea : kEdgeArea;
    for (auto _ : state) {
        for (int i = 0; i < kSweep; ++i) {
            Blocks::set(area, sweep.x[i], sweep.y[i], i % 79);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSweep);
}
BENCHMARK(BM_BlocksSetStrict)->Arg(0)->Arg(1);

// The world's terrain field: 336 x 160 cells, 6 levels.
void BM_PerlinNoiseOverworld(benchmark::State& state)
{
    seedDrands(1);
    PerlinNoise field;
    for (auto _ : state) {
        setDrandIndex(0);
        field.generate(16, 8, 21, 20, 6);
        benchmark::DoNotOptimize(field.getTerrain(3, 3, 3, 3));
    }
    state.SetItemsProcessed(state.iterations() * 336 * 160);
}
BENCHMARK(BM_PerlinNoiseOverworld)->Unit(benchmark::kMillisecond);

}  // namespace
