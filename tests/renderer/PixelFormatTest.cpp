/*
 * Checks pixel format conversion against values worked out by hand: the info table, the names, the
 * bit sizes and then the conversions themselves. Most conversions go through convertDataToFormat,
 * which either allocates a new buffer or hands the source pointer back. Converted holds that
 * result and decides whether to free it, and units turns the bytes into comparable numbers. The
 * last test instead calls two converters that write into buffers the caller has already sized, and
 * checks them against the shift formula pixel by pixel.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "renderer/GXPixelFormat.h"

namespace {

using Formats = gx::TexturePixelFormats;
using PF = Formats::PixelFormat;

// Pinning a low and a high number catches an enumerator slipped in between them, which would shift
// later numbers that are not written out.
static_assert(sizeof(PF) == 4 && static_cast<int>(PF::NONE) == -1 &&
                  static_cast<int>(PF::RGBA8888) == 2 && static_cast<int>(PF::ATC_INTERPOLATED_ALPHA) == 20,
              "format numbers are stored in images and must not move");

// The result of a conversion; frees what the conversion allocated.
struct Converted {
    // Borrowed, and used only for the pointer comparison in the destructor.
    const unsigned char* source;
    // Null until a conversion sets it, and free accepts null, so an unused result is harmless.
    unsigned char* data = nullptr;
    ssize_t length = 0;
    PF format = PF::NONE;
    explicit Converted(const unsigned char* src) : source(src) {}
    ~Converted()
    {
        // An unsupported conversion returns the caller's own pointer, which belongs to a vector or
        // a stack array here and must not reach free.
        if (data != source) {
            std::free(data);
        }
    }
    // A copy would free the same buffer a second time.
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;
};

// Channels as bytes for 8-bit layouts, as native 16-bit words for the packed ones.
std::vector<unsigned> units(PF format, const unsigned char* data, ssize_t length)
{
    std::vector<unsigned> out;
    // These three layouts spread their channels over one 16-bit word, so single bytes would depend
    // on the machine's byte order.
    const bool packed = format == PF::RGB565 || format == PF::RGBA4444 || format == PF::RGB5A1;
    // For a packed format the length must be even, because every step copies two bytes.
    for (ssize_t i = 0; i < length; i += packed ? 2 : 1) {
        if (packed) {
            uint16_t word;
            // Copying avoids reading a uint16_t through a byte pointer that may not be aligned for
            // it. On a little-endian machine the bytes 57 13 become 0x1357.
            std::memcpy(&word, data + i, 2);
            out.push_back(word);
        } else {
            out.push_back(data[i]);
        }
    }
    return out;
}

TEST(PixelFormat, InfoTableHoldsExactlyTheUploadableFormats)
{
    struct Row {
        PF format;
        GLenum internalFormat, format_, type;
        int bits;
        // The alpha column is what the table reports, not whether the layout can carry alpha: A8
        // and the three S3TC rows expect false.
        bool compressed, alpha;
    };
    // Compressed rows hold all ones for format and type, since glCompressedTexImage2D takes an
    // internal format but neither of those.
    const GLenum unused = 0xFFFFFFFFu;
    const Row rows[] = {
        {PF::BGRA8888, GL_BGRA, GL_BGRA, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true},
        {PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false},
        {PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false},
        {PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false},
        {PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true},
        {PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true},
        {PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true},
        {PF::S3TC_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, unused, unused, 4, true, false},
        {PF::S3TC_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, unused, unused, 8, true, false},
        {PF::S3TC_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, unused, unused, 8, true, false},
    };
    const Formats::PixelFormatInfoMap& table = Formats::getPixelFormatInfoMap();
    // With equal sizes and every distinct row found below, the table cannot hold an entry that is
    // not listed here.
    ASSERT_EQ(table.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.format));
        // A lookup with at throws for a missing key, where operator[] would need a mutable map and
        // would insert an empty entry.
        const auto& info = table.at(r.format);
        EXPECT_EQ(info.internalFormat, r.internalFormat);
        EXPECT_EQ(info.format, r.format_);
        EXPECT_EQ(info.type, r.type);
        EXPECT_EQ(info.bitsPerPixel, r.bits);
        EXPECT_EQ(info.compressed, r.compressed);
        EXPECT_EQ(info.alpha, r.alpha);
    }
    // Special values and compressed formats without a table entry must throw, so a caller has to
    // know that a format is listed before looking it up.
    for (PF missing : {PF::NONE, PF::AUTO, PF::PVRTC4, PF::PVRTC2A, PF::ETC, PF::ATC_RGB}) {
        EXPECT_THROW(table.at(missing), std::out_of_range) << static_cast<int>(missing);
    }
}

TEST(PixelFormat, NamesAndBitsPerPixel)
{
    // A null name does not mean an unknown format: BGRA8888 has a row in the info table. Callers
    // must test for null before printing.
    EXPECT_EQ(Formats::getStringForFormat(PF::BGRA8888), nullptr);
    EXPECT_EQ(Formats::getStringForFormat(PF::AUTO), nullptr);
    EXPECT_EQ(Formats::getStringForFormat(PF::PVRTC4A), nullptr);
    EXPECT_STREQ(Formats::getStringForFormat(PF::PVRTC2), "PVRTC2");
    EXPECT_STREQ(Formats::getStringForFormat(PF::RGB5A1), "RGB5A1");

    // The two special values give 0 bits, so a size computed from them comes out as 0.
    EXPECT_EQ(Formats::getBitsPerPixelForFormat(PF::AUTO), 0);
    EXPECT_EQ(Formats::getBitsPerPixelForFormat(PF::NONE), 0);
    EXPECT_EQ(Formats::getBitsPerPixelForFormat(PF::S3TC_DXT1), 4);
    EXPECT_EQ(Formats::getBitsPerPixelForFormat(PF::RGB888), 24);
    // This lookup reaches further than the info table, where PVRTC2A has no entry.
    EXPECT_EQ(Formats::getBitsPerPixelForFormat(PF::PVRTC2A), 2);
    EXPECT_EQ(Formats::getBitsPerPixelForFormat(PF::ATC_INTERPOLATED_ALPHA), 8);
}

// Every supported conversion, through the dispatch that textures use.
TEST(PixelFormat, ConvertsEveryPairByItsFormula)
{
    struct Case {
        PF from;
        std::vector<unsigned char> pixels;
        PF to;
        // One number per byte for 8-bit targets and one per 16-bit word for packed ones, as units
        // delivers them.
        std::vector<unsigned> expected;
    };
    // Four different channels, so a swapped pair shows up. The high nibbles 1, 3, 5 and 7 give
    // 0x1357 in RGBA4444.
    const std::vector<unsigned char> rgba = {0x12, 0x34, 0x56, 0x78};
    // In RGB565 these become 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10, so the word is
    // 0x1000 | 0x01A0 | 0x000A = 0x11AA. A source without alpha counts as opaque, hence the final
    // F in 0x135F.
    const std::vector<unsigned char> rgb = {0x12, 0x34, 0x56};
    // The luminance values agree with the weights 0.299, 0.587 and 0.114: blue 4 gives 0.456 and
    // rounds to 0, blue 5 gives 0.57 and rounds to 1. Alpha in RGB5A1 is the top bit of the byte,
    // so 127 gives 0 and 128 gives 1. Grey 200 is 0xC8, which repeats as 0xCCC in RGBA4444.
    const Case cases[] = {
        // Luminance rounds to nearest: red, green, blue, white, then either side of a half.
        {PF::RGB888, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 4, 0, 0, 5}, PF::I8, {76, 150, 29, 255, 0, 1}},
        {PF::RGBA8888, {255, 128, 0, 9, 255, 255, 255, 0}, PF::RGB565, {0xFC00, 0xFFFF}},
        {PF::RGBA8888, rgba, PF::RGBA4444, {0x1357}},
        {PF::RGBA8888, {255, 255, 255, 127, 255, 255, 255, 128, 8, 16, 24, 255}, PF::RGB5A1, {0xFFFE, 0xFFFF, 0x0887}},
        {PF::RGBA8888, rgba, PF::RGB888, {0x12, 0x34, 0x56}},
        {PF::RGBA8888, rgba, PF::A8, {0x78}},
        {PF::RGBA8888, rgba, PF::I8, {46}},
        {PF::RGBA8888, rgba, PF::AI88, {46, 0x78}},
        {PF::RGB888, rgb, PF::RGBA8888, {0x12, 0x34, 0x56, 255}},
        {PF::RGB888, rgb, PF::RGB565, {0x11AA}},
        {PF::RGB888, rgb, PF::AI88, {46, 255}},
        {PF::RGB888, rgb, PF::RGBA4444, {0x135F}},
        {PF::RGB888, rgb, PF::RGB5A1, {0x1195}},
        {PF::I8, {200}, PF::RGB565, {0xCE59}},
        {PF::I8, {200}, PF::RGBA4444, {0xCCCF}},
        {PF::I8, {200}, PF::RGB5A1, {0xCE73}},
        {PF::I8, {200}, PF::AI88, {200, 255}},
        {PF::I8, {200}, PF::RGB888, {200, 200, 200}},
        {PF::I8, {200}, PF::RGBA8888, {200, 200, 200, 255}},
        {PF::AI88, {200, 100}, PF::RGB888, {200, 200, 200}},
        {PF::AI88, {200, 100}, PF::RGBA8888, {200, 200, 200, 100}},
        {PF::AI88, {200, 100}, PF::RGB565, {0xCE59}},
        {PF::AI88, {200, 100, 200, 200}, PF::RGBA4444, {0xCCC6, 0xCCCC}},
        {PF::AI88, {200, 100, 200, 200}, PF::RGB5A1, {0xCE72, 0xCE73}},
        {PF::AI88, {200, 100}, PF::A8, {100}},
        {PF::AI88, {200, 100}, PF::I8, {200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        // Made before the conversion, so the buffer is freed even when the assertion below leaves
        // the test early.
        Converted out(c.pixels.data());
        out.format = Formats::convertDataToFormat(c.pixels.data(), static_cast<ssize_t>(c.pixels.size()), c.from,
                                                  c.to, &out.data, &out.length);
        EXPECT_EQ(out.format, c.to);
        // Stops here, because the source bytes would otherwise be decoded in the target's layout.
        ASSERT_NE(out.data, c.pixels.data());
        // Comparing whole vectors checks the reported length along with the values.
        EXPECT_EQ(units(c.to, out.data, out.length), c.expected);
    }
}

TEST(PixelFormat, OutputCoversWholeSourcePixelsOnly)
{
    // 31 bytes of RGB888 hold ten whole pixels; the stray byte is ignored.
    std::vector<unsigned char> pixels(31, 0xFF);
    Converted out(pixels.data());
    out.format = Formats::convertRGB888ToFormat(pixels.data(), 31, PF::RGB5A1, &out.data, &out.length);
    EXPECT_EQ(out.format, PF::RGB5A1);
    // 31 / 3 is 10 whole pixels, at two bytes each.
    EXPECT_EQ(out.length, 20);
    EXPECT_EQ(units(PF::RGB5A1, out.data, out.length), std::vector<unsigned>(10, 0xFFFF));
}

TEST(PixelFormat, UnsupportedTargetsHandTheSourceBack)
{
    // All 8 bytes must come back even for RGB888, where only two whole pixels fit: nothing is
    // trimmed when nothing is converted.
    const unsigned char pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Covers a target the source cannot reach, a target equal to the source, the AUTO value, and
    // sources that have no conversion here, such as A8 and RGB565.
    const struct {
        PF from;
        PF to;
    } cases[] = {
        {PF::I8, PF::A8},         {PF::RGB888, PF::A8},          {PF::RGBA8888, PF::RGBA8888},
        {PF::RGBA8888, PF::AUTO}, {PF::RGBA8888, PF::BGRA8888},  {PF::RGB888, PF::S3TC_DXT1},
        {PF::A8, PF::RGBA8888},   {PF::RGB565, PF::RGBA4444},    {PF::BGRA8888, PF::RGBA8888},
        {PF::AI88, PF::PVRTC4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        Converted out(pixels);
        out.format = Formats::convertDataToFormat(pixels, 8, c.from, c.to, &out.data, &out.length);
        // The returned format names the layout the data really has, so a caller must go by it and
        // not by the format it asked for.
        EXPECT_EQ(out.format, c.from);
        EXPECT_EQ(out.data, pixels);
        EXPECT_EQ(out.length, 8);
    }
    // The converter for a single source format keeps the same fallback when called without the
    // dispatch.
    Converted direct(pixels);
    EXPECT_EQ(Formats::convertI8ToFormat(pixels, 8, PF::A8, &direct.data, &direct.length), PF::I8);
    EXPECT_EQ(direct.data, pixels);
}

TEST(PixelFormat, RendererConversionsOverARamp)
{
    // A ramp over every byte value through the two conversions the renderer
    // uses most, checked against the formula per pixel.
    std::vector<unsigned char> ramp(256 * 4);
    for (int i = 0; i < 256; ++i) {
        ramp[4 * i] = static_cast<unsigned char>(i);
        ramp[4 * i + 1] = static_cast<unsigned char>(255 - i);
        // The cast keeps the low byte, so i = 37 gives 259 and stores 3. Since 7 and 13 are odd,
        // blue and alpha still take each byte value once, in another order than red.
        ramp[4 * i + 2] = static_cast<unsigned char>(i * 7);
        ramp[4 * i + 3] = static_cast<unsigned char>(i * 13);
    }
    // These converters allocate nothing: 256 pixels of two bytes need 512 bytes from the caller.
    std::vector<unsigned char> out4444(512), out565(512);
    Formats::convertRGBA8888ToRGBA4444(ramp.data(), 1024, out4444.data());
    Formats::convertRGBA8888ToRGB565(ramp.data(), 1024, out565.data());
    const auto w4444 = units(PF::RGBA4444, out4444.data(), 512);
    const auto w565 = units(PF::RGB565, out565.data(), 512);
    for (int i = 0; i < 256; ++i) {
        const unsigned r = ramp[4 * i], g = ramp[4 * i + 1], b = ramp[4 * i + 2], a = ramp[4 * i + 3];
        // Shifts bind tighter than the bitwise or. For i = 16 the channels are 16, 239, 112 and
        // 208, which give 0x1E7D.
        ASSERT_EQ(w4444[i], (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4) << i;
        // The same pixel gives 2 << 11 | 59 << 5 | 14 = 0x176E.
        ASSERT_EQ(w565[i], (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) << i;
    }
}

}  // namespace
