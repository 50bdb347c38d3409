// Micro-benchmarks of the matrix work the renderer does per node and per vertex.

#include <benchmark/benchmark.h>

#include "renderer/GXMat4.h"

namespace {

// Times matrix multiplication, inversion and vector transformation on fixed inputs. sampleMatrix
// combines a translation, a rotation and an uneven scale, so the operands are not plain
// identities; a seed of 0.25 moves by (0.25, 0.5, -0.25) and turns by 0.55. Operands are built
// before the loops and stay out of the timing.
gx::Mat4 sampleMatrix(float seed)
{
    gx::Mat4 m;
    m.translate(seed, 2.0f * seed, -seed);
    m.rotate(gx::Vec3(1.0f, seed, 0.5f), 0.3f + seed);
    m.scale(1.5f, 0.75f, 2.0f);
    return m;
}

void BM_Mat4Multiply(benchmark::State& state)
{
    const gx::Mat4 a = sampleMatrix(0.25f);
    const gx::Mat4 b = sampleMatrix(0.5f);
    gx::Mat4 out;
    for (auto _ : state) {
        // Hides the operands' values from the optimizer, which could otherwise compute the
        // constant product once.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        gx::Mat4::multiply(a, b, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4Inverse(benchmark::State& state)
{
    const gx::Mat4 a = sampleMatrix(0.75f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        gx::Mat4 inv = a.getInversed();
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_Mat4Inverse);

void BM_Mat4TransformVector(benchmark::State& state)
{
    const gx::Mat4 m = sampleMatrix(0.125f);
    gx::Vec4 v(1.0f, 2.0f, 3.0f, 1.0f);
    gx::Vec4 out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        m.transformVector(v, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Mat4TransformVector);

}  // namespace
