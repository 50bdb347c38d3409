// Texture-creation conversions of a 1024x1024 RGBA8888 image; bytes/s counts
// the source bytes read.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "renderer/GXPixelFormat.h"

namespace {

// One template body times both converters: it fills a source image before the loop, then converts
// it into the same target buffer in each iteration.
constexpr int kSide = 1024;
constexpr ssize_t kSourceBytes = ssize_t(kSide) * kSide * 4;

std::vector<unsigned char> sampleImage()
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kSourceBytes));
    uint32_t state = 12345u;
    for (unsigned char& p : pixels) {
        state = state * 1664525u + 1013904223u;  // a fixed, cheap pseudo-random fill
        // The top byte is used because the low bits of this generator repeat quickly; the lowest
        // one just alternates.
        p = static_cast<unsigned char>(state >> 24);
    }
    return pixels;
}

template <void (*Convert)(const unsigned char*, ssize_t, unsigned char*)>
void BM_ConvertRGBA8888(benchmark::State& state)
{
    const std::vector<unsigned char> source = sampleImage();
    // Both target formats take 2 bytes per pixel against 4 in the source, so 4,194,304 bytes read
    // become 2,097,152 written.
    std::vector<unsigned char> target(static_cast<size_t>(kSourceBytes / 2));
    for (auto _ : state) {
        Convert(source.data(), kSourceBytes, target.data());
        benchmark::DoNotOptimize(target.data());
        // Forces the writes to target to count as observed, so the compiler cannot drop them as
        // dead stores.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSourceBytes);
}
BENCHMARK_TEMPLATE(BM_ConvertRGBA8888, &gx::TexturePixelFormats::convertRGBA8888ToRGBA4444)
    ->Name("BM_ConvertRGBA8888ToRGBA4444_1024x1024");
BENCHMARK_TEMPLATE(BM_ConvertRGBA8888, &gx::TexturePixelFormats::convertRGBA8888ToRGB565)
    ->Name("BM_ConvertRGBA8888ToRGB565_1024x1024");

}  // namespace
