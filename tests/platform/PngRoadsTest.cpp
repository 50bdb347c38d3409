// Plain pages take a quick road of our own; everything else, and anything in
// doubt, goes to libpng. Files written here by libpng's own writer, in every
// colour type and bit depth, each row filter, odd sizes, interlaced or not,
// with the pixel data in one chunk or many, are loaded and compared byte for
// byte with what libpng alone reads; then one plain file damaged in every way
// cheap to list (cut anywhere, any byte of its stream changed with its
// checksum made right again) must fail or succeed exactly as libpng does.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "support/PngRoads.h"

namespace {

using testsupport::DecodedPng;
using testsupport::PngRoads;

struct PngSpec {
    int colorType;
    int depth;
    int width;
    int height;
    int filters;        // PNG_FILTER_* flags the writer may choose from
    bool interlaced;
    size_t chunkBytes;  // the writer's buffer: the size of each pixel-data chunk
    bool colourKey;     // a tRNS chunk
    bool textAround;    // text chunks before and after the pixel data
};

std::string describe(const PngSpec& s)
{
    return "type " + std::to_string(s.colorType) + " depth " + std::to_string(s.depth) + " " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + " filters " + std::to_string(s.filters) +
           (s.interlaced ? " interlaced" : "") + " chunks of " + std::to_string(s.chunkBytes) +
           (s.colourKey ? " keyed" : "") + (s.textAround ? " with text" : "");
}

int channels(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Rows of pseudo-random samples; with few levels (0, 5, 10, 15, 250) the
// filters meet their ties and wrap-arounds, otherwise any byte. Alpha, where
// there is one, takes clear, opaque and in-between values either way.
std::vector<unsigned char> samples(const PngSpec& s, uint32_t seed, bool fewLevels)
{
    const size_t rowBytes = (size_t(s.width) * channels(s.colorType) * s.depth + 7) / 8;
    std::vector<unsigned char> rows(rowBytes * s.height);
    const unsigned char kLevels[] = {0, 5, 10, 15, 250};
    for (unsigned char& b : rows) {
        seed = seed * 1103515245u + 12345u;
        const unsigned value = seed >> 16;
        b = static_cast<unsigned char>(fewLevels ? kLevels[value % 5] : value);
    }
    return rows;
}

std::string writePng(const PngSpec& s, const std::vector<unsigned char>& rows)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng would not write " << describe(s);
        return "";
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
    png_set_compression_buffer_size(png, s.chunkBytes);
    std::vector<png_color> palette(size_t(1) << (s.colorType == PNG_COLOR_TYPE_PALETTE ? s.depth : 0));
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = png_color{static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 11)};
    }
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_byte alphas[2] = {0, 128};
    png_color_16 key{};
    key.red = key.green = key.blue = key.gray = 1;
    if (s.colourKey) {
        png_set_tRNS(png, info, alphas, 2, &key);
    }
    char keyword[] = "Comment";
    char text[] = "made by the image tests";
    png_text note{};
    note.compression = PNG_TEXT_COMPRESSION_NONE;
    note.key = keyword;
    note.text = text;
    if (s.textAround) {
        png_set_text(png, info, &note, 1);
        png_set_gAMA(png, info, 0.45455);
    }
    png_write_info(png, info);
    const size_t rowBytes = rows.size() / s.height;
    std::vector<png_bytep> pointers(s.height);
    for (int y = 0; y < s.height; ++y) {
        pointers[y] = const_cast<png_bytep>(rows.data() + y * rowBytes);
    }
    png_write_image(png, pointers.data());
    png_infop after = png_create_info_struct(png);
    if (s.textAround) {
        png_set_text(png, after, &note, 1);
    }
    png_write_end(png, after);
    png_destroy_info_struct(png, &after);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool plain(const PngSpec& s)
{
    return (s.colorType == PNG_COLOR_TYPE_RGB || s.colorType == PNG_COLOR_TYPE_RGB_ALPHA) && s.depth == 8 &&
           !s.interlaced && !s.colourKey;
}

TEST(PngRoads, EveryKindOfFileLoadsAsLibpngReadsIt)
{
    const struct {
        int colorType;
        int depth;
    } kinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    const int filterSets[] = {PNG_FILTER_NONE,  PNG_FILTER_SUB,   PNG_FILTER_UP,
                              PNG_FILTER_AVG,   PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    int files = 0;
    int quick = 0;
    uint32_t seed = 1;
    for (const auto& kind : kinds) {
        for (const int width : {1, 3, 5, 17, 33}) {
            for (const int height : {1, 2, 7}) {
                for (const int filters : filterSets) {
                    for (const bool interlaced : {false, true}) {
                        // The buffer size and the extra chunks take turns, so
                        // every kind meets each without multiplying the table.
                        const PngSpec s{kind.colorType, kind.depth, width, height, filters, interlaced,
                                        files % 3 == 0 ? size_t(8) : size_t(8192),
                                        kind.colorType != 4 && kind.colorType != 6 && files % 5 == 1,
                                        files % 2 == 0};
                        const std::string png = writePng(s, samples(s, ++seed, files % 2 == 1));
                        ASSERT_FALSE(png.empty());
                        const DecodedPng general = PngRoads::throughLibpng(png);
                        ASSERT_TRUE(general.ok) << describe(s);
                        EXPECT_TRUE(PngRoads::loaded(png) == general) << describe(s);
                        // Plain files must really go the quick road, or the
                        // comparison above would prove nothing about it.
                        const bool taken = PngRoads::quickRoadTakes(png);
                        EXPECT_EQ(taken, plain(s)) << describe(s);
                        quick += taken ? 1 : 0;
                        ++files;
                    }
                }
            }
        }
    }
    EXPECT_EQ(files, 15 * 5 * 3 * 6 * 2);
    EXPECT_GT(quick, 100);
}

// The chunk at offset at: its length, and where its type and body start.
struct Chunk {
    size_t at;
    uint32_t length;
};

std::vector<Chunk> chunks(const std::string& png)
{
    std::vector<Chunk> found;
    for (size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        found.push_back(Chunk{at, length});
        at += size_t(length) + 12;
    }
    return found;
}

// Writes the chunk's CRC again after its body was changed.
void resum(std::string& png, const Chunk& c)
{
    const auto* kind = reinterpret_cast<const unsigned char*>(png.data() + c.at + 4);
    const unsigned long crc = crc32(0, kind, 4 + c.length);
    for (int i = 0; i < 4; ++i) {
        png[c.at + 8 + c.length + i] = static_cast<char>(crc >> (24 - 8 * i));
    }
}

TEST(PngRoads, DamagedFilesFailOrLoadExactlyAsThroughLibpng)
{
    // Plain RGBA in chunks of 40 bytes (so damage meets chunk edges) and
    // plain RGB in one chunk.
    const PngSpec kinds[] = {{6, 8, 9, 6, PNG_ALL_FILTERS, false, 40, false, true},
                             {2, 8, 5, 4, PNG_ALL_FILTERS, false, 8192, false, false}};
    for (const PngSpec& s : kinds) {
        const std::string good = writePng(s, samples(s, 77, false));
        ASSERT_TRUE(PngRoads::quickRoadTakes(good)) << describe(s);
        int failures = 0;
        const auto same = [&](const std::string& bad, const std::string& what) {
            const DecodedPng general = PngRoads::throughLibpng(bad);
            const DecodedPng loaded = PngRoads::loaded(bad);
            EXPECT_TRUE(loaded == general) << describe(s) << ": " << what << " (loaded " << loaded.ok << ", libpng "
                                           << general.ok << ")";
            failures += general.ok ? 0 : 1;
        };
        for (size_t length = 8; length < good.size(); ++length) {
            same(good.substr(0, length), "cut to " + std::to_string(length) + " bytes");
        }
        for (const Chunk& c : chunks(good)) {
            if (good.compare(c.at + 4, 4, "IDAT") != 0) {
                continue;
            }
            for (size_t i = 0; i < c.length; ++i) {
                for (const unsigned char flip : {0x01, 0x80, 0xFF}) {
                    std::string bad = good;
                    bad[c.at + 8 + i] = static_cast<char>(bad[c.at + 8 + i] ^ flip);
                    same(bad, "data byte " + std::to_string(c.at + 8 + i) + " changed, unchecked");
                    resum(bad, c);
                    same(bad, "data byte " + std::to_string(c.at + 8 + i) + " changed, checksum made right");
                }
            }
        }
        EXPECT_GT(failures, 0);
    }
}

}  // namespace
