// Decoding a 2048x2048 RGBA PNG held in memory: Image (which premultiplies
// each row as libpng hands it out) against libpng's bare decode of the same
// bytes into the same layout. Bytes/s counts the decoded pixel bytes.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/GXImage.h"

namespace {

// Times three paths over one generated picture. samplePng encodes it once and lends the same bytes
// to each benchmark before its loop, so the encoding is never timed. The bare path pulls those
// bytes through MemorySource and readFromMemory into a buffer reused by every iteration; the Image
// path builds and destroys a gx::Image per iteration. The last benchmark decodes once and then
// times only premultipliedAlpha.
constexpr int kSide = 2048;
constexpr int64_t kPixelBytes = int64_t(kSide) * kSide * 4;

// Sprite-like content: smooth colour, alpha from clear to opaque in bands,
// so the file compresses as art does rather than as noise.
const std::vector<unsigned char>& samplePng()
{
    static const std::vector<unsigned char> png = [] {
        std::vector<unsigned char> pixels(static_cast<size_t>(kPixelBytes));
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                unsigned char* p = &pixels[(size_t(y) * kSide + size_t(x)) * 4];
                p[0] = static_cast<unsigned char>(x);
                p[1] = static_cast<unsigned char>(y);
                // The product reaches 2047 * 2047, which shifts to 8184; the cast keeps the low
                // eight bits, here 248.
                p[2] = static_cast<unsigned char>((x * y) >> 9);
                // Alpha is constant over blocks 16 wide and 32 tall: at x = 100, y = 70 it is (6 ^
                // 2) * 37 = 148. Larger products wrap modulo 256.
                p[3] = static_cast<unsigned char>(((x >> 4) ^ (y >> 5)) * 37);
            }
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        // With a null buffer libpng only reports the size needed; the second call fills the buffer
        // and sets size to the bytes written. The row stride of 0 means tightly packed rows.
        png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<unsigned char> bytes(size);
        png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
        bytes.resize(size);
        return bytes;
    }();
    return png;
}

// Read cursor over borrowed bytes, which must outlive the decode.
struct MemorySource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Offset never exceeds size, so the subtraction cannot wrap. png_error does not return: it
    // jumps to the caller's setjmp, and the copy below is skipped.
    if (length > source->size - source->offset) {
        png_error(png, "read past the end");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void BM_DecodePngBareLibpng(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = samplePng();
    std::vector<unsigned char> pixels(static_cast<size_t>(kPixelBytes));
    std::vector<png_bytep> rows(kSide);
    for (int i = 0; i < kSide; ++i) {
        // Rows lie 2048 * 4 = 8192 bytes apart, so together they fill one contiguous image.
        rows[size_t(i)] = pixels.data() + size_t(i) * kSide * 4;
    }
    for (auto _ : state) {
        // A decode uses up the source, so each iteration starts a new one at offset 0.
        MemorySource source{bytes.data(), bytes.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Zero on the direct call; a libpng error during the reads below lands here again with a
        // nonzero value.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &source, readFromMemory);
        png_read_info(png, info);
        png_read_update_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
        // Makes the pixel writes count as observed, so the compiler cannot drop them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_DecodePngBareLibpng)->Name("BM_DecodePng2048_BareLibpng")->Unit(benchmark::kMillisecond);

void BM_DecodePngImage(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = samplePng();
    for (auto _ : state) {
        gx::Image image;
        // The flag is checked too, so a decode without the premultiplication is never reported as
        // a result.
        if (!image.initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())) ||
            !image.hasPremultipliedAlpha()) {
            state.SkipWithError("Image failed");
            break;
        }
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_DecodePngImage)->Name("BM_DecodePng2048_ImagePremultiplied")->Unit(benchmark::kMillisecond);

// The premultiplication pass alone, over pixels already decoded.
void BM_Premultiply(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = samplePng();
    gx::Image decoded;
    if (!decoded.initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size()))) {
        state.SkipWithError("Image failed");
        return;
    }
    std::vector<unsigned char> original(decoded.getData(), decoded.getData() + decoded.getDataLen());
    gx::Image image;
    for (auto _ : state) {
        // Reloading is kept off the clock, and gives each pass the same input instead of the
        // previous pass's output.
        state.PauseTiming();
        (void)image.initWithRawData(original.data(), kPixelBytes, kSide, kSide, 8);
        state.ResumeTiming();
        image.premultipliedAlpha();
        benchmark::DoNotOptimize(image.getData());
    }
    state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_Premultiply)->Name("BM_Premultiply2048")->Unit(benchmark::kMillisecond);

}  // namespace
