// Texture containers through gx::Image: PVR and KTX files made here from
// hand-made blocks, DDS written by ImageMagick, PKM written by etc1tool (and
// decoded by it for reference), the block decoders on single blocks, and a
// loop of damaged files for every container.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "platform/GXImage.h"
#include "platform/GXetc1.h"
#include "platform/GXpvr.h"
#include "platform/GXs3tc.h"
#include "runtime/GXConfiguration.h"
#include "support/TestSupport.h"

using gx::Configuration;
using gx::Image;
using platformtest::LogCapture;
using platformtest::run;
using PixelFormat = gx::Image::PixelFormat;
using Bytes = std::vector<unsigned char>;

namespace {

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

void append32(Bytes& b, uint32_t v)
{
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, v);
}

constexpr uint64_t kV3RGBA8888 = 0x0808080861626772ULL;
constexpr uint64_t kV3BGRA8888 = 0x0808080861726762ULL;

Bytes pvr3(uint64_t code, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& levels,
           uint32_t flags = 0, uint32_t metadata = 0)
{
    Bytes b(52 + metadata, 0);
    b[0] = 'P';
    b[1] = 'V';
    b[2] = 'R';
    b[3] = 3;
    put32(b, 4, flags);
    put32(b, 8, uint32_t(code));
    put32(b, 12, uint32_t(code >> 32));
    put32(b, 24, height);
    put32(b, 28, width);
    put32(b, 32, 1);
    put32(b, 36, 1);
    put32(b, 40, 1);
    put32(b, 44, mipmaps);
    put32(b, 48, metadata);
    b.insert(b.end(), levels.begin(), levels.end());
    return b;
}

Bytes pvr2(uint32_t formatCode, uint32_t width, uint32_t height, const Bytes& levels, int64_t dataLength = -1)
{
    Bytes b(52, 0);
    put32(b, 0, 52);
    put32(b, 4, height);
    put32(b, 8, width);
    put32(b, 16, formatCode);
    put32(b, 20, dataLength < 0 ? uint32_t(levels.size()) : uint32_t(dataLength));
    std::memcpy(&b[44], "PVR!", 4);
    b.insert(b.end(), levels.begin(), levels.end());
    return b;
}

// Each level is preceded by its 4-byte size field.
Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
          uint32_t keyValueBytes = 0)
{
    Bytes b(64 + keyValueBytes, 0);
    const unsigned char id[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    std::memcpy(b.data(), id, sizeof id);
    put32(b, 12, 0x04030201);
    put32(b, 28, internalFormat);
    put32(b, 36, width);
    put32(b, 40, height);
    put32(b, 56, uint32_t(levels.size()));
    put32(b, 60, keyValueBytes);
    for (const Bytes& level : levels) {
        append32(b, uint32_t(level.size()));
        b.insert(b.end(), level.begin(), level.end());
    }
    return b;
}

Bytes dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& levels)
{
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    put32(b, 4, 124);
    put32(b, 12, height);
    put32(b, 16, width);
    put32(b, 28, mipmaps);
    std::memcpy(&b[84], fourCC, 4);
    b.insert(b.end(), levels.begin(), levels.end());
    return b;
}

Bytes repeat(const Bytes& block, size_t times)
{
    Bytes out;
    for (size_t i = 0; i < times; ++i) {
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// A PKM header with the given sides (encoded sides as large as the 16-bit
// fields allow) and zero bytes of block data after it.
Bytes pkmHeader(uint32_t width, uint32_t height, size_t blockBytes = 0)
{
    Bytes b(16 + blockBytes, 0);
    std::memcpy(b.data(), "PKM 10", 6);
    const uint32_t sides[4] = {std::min<uint32_t>((width + 3) & ~3u, 0xFFFF),
                               std::min<uint32_t>((height + 3) & ~3u, 0xFFFF), width, height};
    for (int i = 0; i < 4; ++i) {
        b[8 + 2 * i] = static_cast<unsigned char>(sides[i] >> 8);
        b[9 + 2 * i] = static_cast<unsigned char>(sides[i]);
    }
    return b;
}

Bytes toBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Sets the driver's capabilities for one test and clears them afterwards.
class CompressedImageTest : public ::testing::Test {
protected:
    void TearDown() override { capabilities({}); }
    static void capabilities(const Configuration::TextureCapabilities& c)
    {
        Configuration::getInstance()->setTextureCapabilitiesForTesting(c);
    }
    static Configuration::TextureCapabilities with(bool npot, bool pvrtc, bool s3tc, bool atitc, bool bgra)
    {
        Configuration::TextureCapabilities c;
        c.npot = npot;
        c.pvrtc = pvrtc;
        c.s3tc = s3tc;
        c.atitc = atitc;
        c.bgra8888 = bgra;
        return c;
    }
    static bool load(Image& image, const Bytes& file)
    {
        return image.initWithImageData(file.data(), ssize_t(file.size()));
    }
    testsupport::TempDir _dir;
};

// ---- PVR --------------------------------------------------------------------------------------

TEST_F(CompressedImageTest, PvrLevelsAreCutToTheBytesThatRemain)
{
    Bytes levels(84);
    for (size_t i = 0; i < levels.size(); ++i) {
        levels[i] = static_cast<unsigned char>(i);
    }
    Image image;
    ASSERT_TRUE(load(image, pvr3(kV3RGBA8888, 4, 4, 3, levels, /*flags*/ 2)));
    EXPECT_EQ(image.getFileType(), Image::Format::PVR);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image.getNumberOfMipmaps(), 3);
    const int packets[3] = {64, 16, 4};
    const int offsets[3] = {0, 64, 80};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(image.getMipmaps()[i].len, packets[i]) << i;
        EXPECT_EQ(image.getMipmaps()[i].address[0], offsets[i]) << i;
    }
    EXPECT_EQ(image.getDataLen(), 84);
    EXPECT_TRUE(image.hasPremultipliedAlpha());

    // Version 2: the walk follows the data length; premultiplication comes
    // from the static switch.
    Image v2;
    Image::setPVRImagesHavePremultipliedAlpha(false);
    ASSERT_TRUE(load(v2, pvr2(0x12, 4, 4, levels)));
    EXPECT_EQ(v2.getNumberOfMipmaps(), 3);
    EXPECT_EQ(v2.getMipmaps()[2].len, 4);
    EXPECT_FALSE(v2.hasPremultipliedAlpha());
}

// Uncompressed levels of one row and ETC1 levels whose sides are not
// multiples of 4 take exactly their own bytes: only PVRTC pads a level to
// 2 x 2 blocks.
TEST_F(CompressedImageTest, PvrSmallAndOddLevelsTakeTheirOwnBytes)
{
    Bytes rows(28);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<unsigned char>(i);
    }
    const struct {
        const char* name;
        Bytes file;
    } files[] = {{"v3", pvr3(kV3RGBA8888, 4, 1, 3, rows)}, {"v2", pvr2(0x12, 4, 1, rows)}};
    for (const auto& f : files) {
        Image image;
        ASSERT_TRUE(load(image, f.file)) << f.name;
        ASSERT_EQ(image.getNumberOfMipmaps(), 3) << f.name;
        EXPECT_EQ(image.getDataLen(), 28) << f.name;
        const int lens[3] = {16, 8, 4};
        const int firsts[3] = {0, 16, 24};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(image.getMipmaps()[i].len, lens[i]) << f.name << " level " << i;
            EXPECT_EQ(image.getMipmaps()[i].address[0], firsts[i]) << f.name << " level " << i;
        }
    }

    // Bytes after the last level are not the image's: one 4 x 1 level
    // holds its 16 bytes, whatever follows it.
    Image one;
    ASSERT_TRUE(load(one, pvr3(kV3RGBA8888, 4, 1, 1, rows)));
    EXPECT_EQ(one.getDataLen(), 16);
    EXPECT_EQ(one.getMipmaps()[0].len, 16);

    // ETC1 6 x 6, 3 x 3, 1 x 1: 2 x 2 blocks, then one block each.
    std::mt19937 rng(7);
    Bytes blocks(48);
    for (unsigned char& b : blocks) {
        b = static_cast<unsigned char>(rng());
    }
    Image etc;
    ASSERT_TRUE(load(etc, pvr3(6, 6, 6, 3, blocks)));
    ASSERT_EQ(etc.getNumberOfMipmaps(), 3);
    const struct {
        uint32_t side;
        size_t offset;
    } levels[] = {{6, 0}, {3, 32}, {1, 40}};
    for (int i = 0; i < 3; ++i) {
        const uint32_t side = levels[i].side;
        Bytes expected(side * side * 3);
        ASSERT_EQ(gx::etc1_decode_image(blocks.data() + levels[i].offset, expected.data(), side, side, 3, side * 3), 0);
        ASSERT_EQ(etc.getMipmaps()[i].len, int(expected.size())) << i;
        EXPECT_EQ(Bytes(etc.getMipmaps()[i].address, etc.getMipmaps()[i].address + expected.size()), expected)
            << "level " << i;
    }
}

// A PVRTC block whose two colours are the same opaque colour: every pixel
// decodes to it whatever the weights, so the decoder's colour unpacking and
// block walk are checked exactly.
Bytes pvrtcConstantBlock(int r5, int g5, int b5)
{
    const uint32_t b = 0x80000000u | uint32_t(r5) << 26 | uint32_t(g5) << 21 | uint32_t(b5) << 16;
    const uint32_t a = 0x8000u | uint32_t(r5) << 10 | uint32_t(g5) << 5 | uint32_t(b5 >> 1) << 1;
    const uint32_t colours = a | b;
    Bytes block(8);
    const uint32_t modulation = 0x5A5A5A5Au;
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<unsigned char>(modulation >> (8 * i));
        block[4 + i] = static_cast<unsigned char>(colours >> (8 * i));
    }
    return block;
}

TEST_F(CompressedImageTest, PvrtcWithoutDriverSupportDecodesToRGBA8888)
{
    // Blue has 4 bits in colour A and 5 in colour B: only 0 and full
    // scale widen to the same byte in both.
    const Bytes block = pvrtcConstantBlock(31, 16, 0);
    const uint8_t expected[4] = {255, 132, 0, 255};
    struct Case {
        uint64_t code;
        uint32_t blocks;
    } cases[] = {{3, 16}, {1, 8}};  // 4-bit and 2-bit RGBA, 16 x 16
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(load(image, pvr3(c.code, 16, 16, 1, repeat(block, c.blocks)))) << c.code;
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image.getDataLen(), 1024);
        EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);  // level 0 owns the pixels
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(0, std::memcmp(image.getData() + i * 4, expected, 4)) << "code " << c.code << " pixel " << i;
        }
    }

    capabilities(with(true, true, false, false, false));
    Image supported;
    LogCapture log;
    EXPECT_FALSE(load(supported, pvr3(3, 16, 16, 1, repeat(block, 16))));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(PvrtcDecoder, PunchThroughMiddleWeightIsTransparent)
{
    // Punch-through mode (bit 0 of the colour word) with every pixel on
    // index 2: colour halfway, alpha 0.
    Bytes block = pvrtcConstantBlock(31, 0, 0);
    block[4] |= 1;
    for (int i = 0; i < 4; ++i) {
        block[i] = 0xAA;
    }
    const Bytes data = repeat(block, 4);
    std::vector<uint8_t> out(8 * 8 * 4, 7);
    gx::PVRTDecompressPVRTC(data.data(), 8, 8, out.data(), false);
    for (size_t i = 0; i < out.size(); i += 4) {
        ASSERT_EQ(out[i], 255) << i;
        ASSERT_EQ(out[i + 3], 0) << i;
    }
    std::vector<uint8_t> untouched(4, 7);
    gx::PVRTDecompressPVRTC(data.data(), 1, 0, untouched.data(), false);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, 7));
}

struct BadPvr {
    const char* name;
    Bytes file;
    Configuration::TextureCapabilities caps;
};

Configuration::TextureCapabilities caps(bool npot, bool s3tc, bool bgra)
{
    Configuration::TextureCapabilities c;
    c.npot = npot;
    c.s3tc = s3tc;
    c.bgra8888 = bgra;
    return c;
}

TEST_F(CompressedImageTest, PvrFilesThatCannotBeUsedFailWithOneLogLine)
{
    const Bytes rgba4x4(64, 0x11);
    Bytes meta = pvr3(kV3RGBA8888, 4, 4, 1, rgba4x4);
    put32(meta, 48, 100);  // metadata reaching past the end
    const std::vector<BadPvr> cases = {
        {"dxt1 code", pvr3(7, 4, 4, 1, Bytes(8)), caps(true, false, true)},
        {"dxt1 code with s3tc", pvr3(7, 4, 4, 1, Bytes(8)), caps(true, true, true)},
        {"v2 3x4 without npot", pvr2(0x12, 3, 4, Bytes(48)), caps(false, false, false)},
        {"v3 bgra without support", pvr3(kV3BGRA8888, 4, 4, 1, rgba4x4), caps(true, false, false)},
        {"v2 bgra without support", pvr2(0x1A, 4, 4, rgba4x4), caps(true, false, false)},
        {"unknown v2 code", pvr2(0x14, 4, 4, rgba4x4), caps(true, false, false)},
        {"17 levels", pvr3(kV3RGBA8888, 4, 4, 17, Bytes(4096)), caps(true, false, false)},
        {"metadata past the end", meta, caps(true, false, false)},
        {"v2 data length past the end", pvr2(0x12, 4, 4, rgba4x4, 65), caps(true, false, false)},
        {"level cut short", pvr3(kV3RGBA8888, 4, 4, 1, Bytes(32)), caps(true, false, false)},
        {"levels left empty", pvr3(kV3RGBA8888, 4, 1, 4, Bytes(28)), caps(true, false, false)},
        {"no levels", pvr3(kV3RGBA8888, 4, 4, 0, rgba4x4), caps(true, false, false)},
        {"v2 no data", pvr2(0x12, 4, 4, Bytes()), caps(true, false, false)},
        {"huge size", pvr3(kV3RGBA8888, 1u << 30, 4, 1, rgba4x4), caps(true, false, false)},
        {"pvrtc short", pvr3(3, 16, 16, 1, Bytes(127)), caps(true, false, false)},
        {"etc1 short", pvr3(6, 16, 16, 1, Bytes(127)), caps(true, false, false)},
    };
    for (const BadPvr& c : cases) {
        capabilities(c.caps);
        LogCapture log;
        Image image;
        EXPECT_FALSE(load(image, c.file)) << c.name;
        EXPECT_EQ(log.lines().size(), 1u) << c.name;
        EXPECT_EQ(image.getData(), nullptr) << c.name;
        EXPECT_EQ(image.getNumberOfMipmaps(), 0) << c.name;
    }
    // The same 3 x 4 file loads once the driver takes any size.
    capabilities(caps(true, false, false));
    Image npot;
    EXPECT_TRUE(load(npot, pvr2(0x12, 3, 4, Bytes(48))));
}

// ---- ETC1 / PKM -------------------------------------------------------------------------------

class EtcFiles : public CompressedImageTest {
protected:
    // A 7 x 5 picture with edges and gradients, as a PNG, and its pixels.
    std::string picture(Bytes* rgb)
    {
        rgb->clear();
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                rgb->push_back(static_cast<unsigned char>(x * 36));
                rgb->push_back(static_cast<unsigned char>(y * 60));
                rgb->push_back(static_cast<unsigned char>((x + y) % 2 ? 200 : 20));
            }
        }
        const std::string raw = _dir.file("pic.rgb");
        testsupport::writeFile(raw, std::string(rgb->begin(), rgb->end()));
        const std::string png = _dir.file("pic.png");
        run("convert -size 7x5 -depth 8 'rgb:" + raw + "' 'PNG24:" + png + "'");
        return png;
    }
    Bytes etc1toolDecode(const std::string& pkm)
    {
        const std::string png = pkm + ".png";
        run("etc1tool '" + pkm + "' --decode -o '" + png + "' >/dev/null");
        run("convert '" + png + "' -depth 8 'rgb:" + png + ".rgb'");
        return toBytes(testsupport::readFile(png + ".rgb"));
    }
};

TEST_F(EtcFiles, PkmFromEtc1toolDecodesAsEtc1toolDoes)
{
    Bytes source;
    const std::string png = picture(&source);
    const std::string pkm = _dir.file("pic.pkm");
    run("etc1tool '" + png + "' --encode -o '" + pkm + "' >/dev/null");
    const Bytes file = toBytes(testsupport::readFile(pkm));
    const Bytes reference = etc1toolDecode(pkm);
    ASSERT_EQ(reference.size(), 7u * 5u * 3u);

    Image image;
    ASSERT_TRUE(load(image, file));
    EXPECT_EQ(image.getFileType(), Image::Format::ETC);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image.getWidth(), 7);
    EXPECT_EQ(image.getHeight(), 5);
    ASSERT_EQ(image.getDataLen(), 105);
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 105), reference);
    EXPECT_TRUE(image.hasPremultipliedAlpha());

    // An encoded width of width + 4 is no PKM header; a short payload fails.
    Bytes wide = file;
    wide[9] = static_cast<unsigned char>(wide[9] + 4);
    EXPECT_FALSE(Image::isEtc(wide.data(), ssize_t(wide.size())));
    LogCapture log;
    Image cut;
    EXPECT_FALSE(cut.initWithETCData(file.data(), ssize_t(file.size() - 1)));
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(EtcFiles, OurEncodingDecodesCloseToTheSourceInEtc1tool)
{
    Bytes source;
    const std::string png = picture(&source);
    Bytes encoded(gx::etc1_get_encoded_data_size(7, 5));
    ASSERT_EQ(encoded.size(), 2u * 2u * 8u);
    ASSERT_EQ(gx::etc1_encode_image(source.data(), 7, 5, 3, 21, encoded.data()), 0);
    EXPECT_EQ(gx::etc1_encode_image(source.data(), 7, 5, 4, 28, encoded.data()), -1);

    Bytes file(16);
    gx::etc1_pkm_format_header(file.data(), 7, 5);
    EXPECT_EQ(file[9], 8);  // encoded width rounded up
    EXPECT_EQ(file[11], 8);
    file.insert(file.end(), encoded.begin(), encoded.end());
    const std::string pkm = _dir.file("ours.pkm");
    testsupport::writeFile(pkm, std::string(file.begin(), file.end()));
    const Bytes ours = etc1toolDecode(pkm);
    ASSERT_EQ(ours.size(), source.size());

    // etc1tool's own encoding of the picture sets the bar: ETC1 is lossy, and
    // a wrong bit layout or a poor choice of modifiers is far worse than it.
    const std::string reference = _dir.file("theirs.pkm");
    run("etc1tool '" + png + "' --encode -o '" + reference + "' >/dev/null");
    const Bytes theirs = etc1toolDecode(reference);
    auto squaredError = [&](const Bytes& decoded) {
        double sum = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            const double d = double(decoded[i]) - double(source[i]);
            sum += d * d;
        }
        return sum / double(source.size());
    };
    EXPECT_LE(squaredError(ours), squaredError(theirs) * 1.5 + 4.0)
        << "ours " << squaredError(ours) << ", etc1tool " << squaredError(theirs);

    // A flat block is encoded without loss.
    Bytes flat(48);
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 0x88;
        flat[i + 1] = 0x44;
        flat[i + 2] = 0xCC;
    }
    unsigned char block[8];
    gx::etc1_encode_block(flat.data(), 0xFFFF, block);
    Bytes decoded(48);
    gx::etc1_decode_block(block, decoded.data());
    for (size_t i = 0; i < flat.size(); ++i) {
        EXPECT_NEAR(decoded[i], flat[i], 4) << i;
    }

    // 5:6:5 output of the same data.
    Bytes rgb565(7 * 5 * 2);
    EXPECT_EQ(gx::etc1_decode_image(encoded.data(), rgb565.data(), 7, 5, 2, 14), 0);
    uint16_t first;
    std::memcpy(&first, rgb565.data(), 2);
    EXPECT_EQ(first, uint16_t(((ours[0] >> 3) << 11) | ((ours[1] >> 2) << 5) | (ours[2] >> 3)));
    EXPECT_EQ(gx::etc1_decode_image(encoded.data(), rgb565.data(), 7, 5, 4, 28), -1);
}

// ---- DDS (S3TC) -------------------------------------------------------------------------------

class DdsFiles : public CompressedImageTest {
protected:
    // An 8 x 8 picture with alpha, written by ImageMagick with the given
    // compression; *reference gets ImageMagick's own reading of the file.
    Bytes magickDds(const char* compression, Bytes* reference, const std::string& size = "8x8")
    {
        const std::string path = _dir.file(std::string(compression) + size + ".dds");
        run("convert -size " + size + " gradient:'#ff4000'-'#0020f0' -alpha set -channel A -fx 'i/8' +channel "
            "-define dds:compression=" +
            std::string(compression) + " -define dds:mipmaps=0 '" + path + "'");
        run("convert '" + path + "' -depth 8 'rgba:" + path + ".rgba'");
        *reference = toBytes(testsupport::readFile(path + ".rgba"));
        return toBytes(testsupport::readFile(path));
    }
};

TEST_F(DdsFiles, ImageMagickDxtFilesDecodeInSoftware)
{
    // Sides that are not multiples of 4 hold a cut block at the end of each
    // row and column: every row after the first must still find its blocks.
    const struct {
        const char* compression;
        const char* size;
        int width, height;
    } cases[] = {{"dxt1", "8x8", 8, 8}, {"dxt5", "8x8", 8, 8}, {"dxt1", "6x8", 6, 8}, {"dxt5", "6x8", 6, 8},
                 {"dxt5", "5x3", 5, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.compression) + " " + c.size);
        const size_t bytes = size_t(c.width) * c.height * 4;
        Bytes reference;
        Bytes file = magickDds(c.compression, &reference, c.size);
        ASSERT_EQ(reference.size(), bytes);
        put32(file, 28, 0);  // a mipmap count of 0 counts as one level
        Image image;
        ASSERT_TRUE(load(image, file));
        EXPECT_EQ(image.getFileType(), Image::Format::S3TC);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(image.getNumberOfMipmaps(), 1);
        ASSERT_EQ(image.getDataLen(), ssize_t(bytes));
        EXPECT_FALSE(image.hasPremultipliedAlpha());
        const bool alpha = std::string(c.compression) == "dxt5";
        for (size_t i = 0; i < bytes; ++i) {
            if (i % 4 == 3 && !alpha) {
                continue;  // DXT1 keeps 1-bit alpha only
            }
            // Our 5:6:5 widening leaves red and blue's low bits zero.
            ASSERT_NEAR(image.getData()[i], reference[i], 10) << "byte " << i;
        }
    }
}

TEST_F(DdsFiles, WithS3tcSupportLevelsStayCompressed)
{
    capabilities(with(true, false, true, false, false));
    Bytes reference;
    const Bytes file = magickDds("dxt5", &reference);
    Image image;
    ASSERT_TRUE(load(image, file));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::S3TC_DXT5);
    ASSERT_EQ(image.getNumberOfMipmaps(), 1);
    EXPECT_EQ(image.getMipmaps()[0].len, 64);
    EXPECT_EQ(0, std::memcmp(image.getMipmaps()[0].address, file.data() + 128, 64));

    // Three levels of DXT1 8 x 8: 4, 1 and 1 blocks.
    Image levels;
    ASSERT_TRUE(load(levels, dds("DXT1", 8, 8, 3, Bytes(48, 0x33))));
    EXPECT_EQ(levels.getRenderFormat(), PixelFormat::S3TC_DXT1);
    ASSERT_EQ(levels.getNumberOfMipmaps(), 3);
    EXPECT_EQ(levels.getMipmaps()[0].len, 32);
    EXPECT_EQ(levels.getMipmaps()[1].len, 8);
    EXPECT_EQ(levels.getMipmaps()[2].len, 8);
    EXPECT_EQ(levels.getMipmaps()[2].address - levels.getMipmaps()[0].address, 40);
}

TEST(S3tcDecoder, BlockParticulars)
{
    // DXT1 with colour 0 equal to colour 1: index 3 is transparent black,
    // index 2 the half point.
    const uint8_t dxt1[8] = {0x1F, 0xF8, 0x1F, 0xF8, 0xFF, 0xFF, 0xFF, 0xAA};
    uint8_t out[16 * 4];
    gx::s3tc_decode(dxt1, out, 4, 4, gx::S3TCDecodeFlag::DXT1);
    const uint8_t transparent[4] = {0, 0, 0, 0};
    const uint8_t magenta[4] = {248, 0, 248, 255};
    EXPECT_EQ(0, std::memcmp(out, transparent, 4));
    EXPECT_EQ(0, std::memcmp(out + 12 * 4, magenta, 4));  // row 3 has index 2

    // Four-colour DXT1: two-thirds points by (2a + b) x 21 >> 6.
    const uint8_t four[8] = {0x00, 0xF8, 0x00, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // indices 0,1,2,3
    gx::s3tc_decode(four, out, 4, 4, gx::S3TCDecodeFlag::DXT1);
    EXPECT_EQ(out[0], 248);
    EXPECT_EQ(out[4], 0);
    EXPECT_EQ(out[8], (2 * 248 * 21) >> 6);
    EXPECT_EQ(out[12], (248 * 21) >> 6);

    // DXT5 alpha 255, 0 with every index 7: (255 + 6 x 0) / 7.
    uint8_t dxt5[16] = {255, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    gx::s3tc_decode(dxt5, out, 4, 4, gx::S3TCDecodeFlag::DXT5);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i * 4 + 3], 36) << i;
    }
    // Alpha 0 below alpha 1: indices 6 and 7 are 0 and 255.
    dxt5[0] = 10;
    dxt5[1] = 20;
    dxt5[2] = 0x7E;  // pixel 0 index 6, pixel 1 index 7
    gx::s3tc_decode(dxt5, out, 4, 4, gx::S3TCDecodeFlag::DXT5);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 255);

    // Equal end points take the same table: 6 and 7 are still 0 and 255.
    dxt5[0] = 100;
    dxt5[1] = 100;
    gx::s3tc_decode(dxt5, out, 4, 4, gx::S3TCDecodeFlag::DXT5);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 255);
    gx::atitc_decode(dxt5, out, 4, 4, gx::ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[7], 255);

    // DXT3: 4-bit alphas times 17.
    uint8_t dxt3[16] = {0x1F};
    gx::s3tc_decode(dxt3, out, 4, 4, gx::S3TCDecodeFlag::DXT3);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[7], 17);

    // A 2 x 2 level is the top left corner of its one block.
    Bytes corner(16);
    for (size_t i = 0; i < corner.size(); ++i) {
        corner[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    gx::s3tc_decode(corner.data(), out, 4, 4, gx::S3TCDecodeFlag::DXT5);
    Image image;
    ASSERT_TRUE(image.initWithS3TCData(dds("DXT5", 2, 2, 1, corner).data(), 144));
    ASSERT_EQ(image.getDataLen(), 16);
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 8), Bytes(out, out + 8));
    EXPECT_EQ(Bytes(image.getData() + 8, image.getData() + 16), Bytes(out + 16, out + 24));
}

// ---- KTX (ATC) --------------------------------------------------------------------------------

TEST_F(CompressedImageTest, KtxAtcDecodesInSoftwareEvenWhenTheDriverHasIt)
{
    // Colour 0 = 5:5:5 (31, 0, 0) in bits 10-14, colour 1 = 5:6:5 blue;
    // indices 0, 1, 2, 3 on the first row.
    const Bytes block = {0x00, 0x7C, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    for (bool driverHasAtc : {false, true}) {
        capabilities(with(true, false, false, driverHasAtc, false));
        Image image;
        ASSERT_TRUE(load(image, ktx(0x8C92, 4, 4, {block}, 8))) << driverHasAtc;
        EXPECT_EQ(image.getFileType(), Image::Format::ATITC);
        EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(image.hasPremultipliedAlpha());
        ASSERT_EQ(image.getDataLen(), 64);
        const uint8_t* p = image.getData();
        EXPECT_EQ(Bytes(p, p + 4), (Bytes{0, 0, 248, 255}));        // c0: bits 10-14 in byte 2
        EXPECT_EQ(Bytes(p + 12, p + 16), (Bytes{248, 0, 0, 255}));  // c1: bits 0-4 in byte 0
        EXPECT_EQ(p[4 + 2], (2 * 248 * 21) >> 6);
    }

    // Mode bit set: all-zero, c0 - c1 / 4 with borrows, c0, c1.
    uint8_t out[64];
    // Colour 0 = 0x8100: mode bit, green (bits 4-9) 16 -> 65; colour 1 white.
    const uint8_t modeSet[8] = {0x00, 0x81, 0xFF, 0xFF, 0xE4, 0, 0, 0};
    gx::atitc_decode(modeSet, out, 4, 4, gx::ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 0}));
    // Worked on whole words, so red and blue borrow into the byte above.
    const uint32_t c0 = 65u << 8;
    const uint32_t c1 = 248 | (255u << 8) | (248u << 16);
    const uint32_t rb = ((c0 & 0x00FF00FF) - ((c1 & 0x00FF00FF) >> 2)) & 0x00FF00FF;
    const uint32_t g = ((c0 & 0xFF00) - ((c1 & 0xFF00) >> 2)) & 0xFF00;
    EXPECT_EQ(Bytes(out + 4, out + 7), (Bytes{uint8_t(rb), uint8_t((g | rb) >> 8), uint8_t(rb >> 16)}));
    EXPECT_EQ(Bytes(out + 8, out + 12), (Bytes{0, 65, 0, 255}));
}

TEST_F(CompressedImageTest, KtxWalksLevelsPastTheirSizeFields)
{
    const Bytes level0 = repeat(Bytes{0x00, 0x7C, 0x00, 0x7C, 0, 0, 0, 0}, 4);  // red, 8 x 8
    const Bytes level1 = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};                   // blue-ish, 4 x 4
    // Interpolated alpha: DXT5-style alpha block with alpha 255 everywhere.
    Image image;
    ASSERT_TRUE(load(image, ktx(0x8C92, 8, 8, {level0, level1, Bytes(8), Bytes(8)})));
    ASSERT_EQ(image.getNumberOfMipmaps(), 4);
    EXPECT_EQ(image.getMipmaps()[1].len, 64);
    EXPECT_EQ(image.getMipmaps()[1].address[0], 248);
    EXPECT_EQ(image.getMipmaps()[0].address[2], 248);
    EXPECT_EQ(image.getMipmaps()[3].len, 4);  // 1 x 1: the corner of an all-zero block, opaque black
    EXPECT_EQ(Bytes(image.getMipmaps()[3].address, image.getMipmaps()[3].address + 4), (Bytes{0, 0, 0, 255}));

    const Bytes alphaBlock = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0x7C, 0x00, 0x7C, 0, 0, 0, 0};
    Image alpha;
    ASSERT_TRUE(load(alpha, ktx(0x87EE, 4, 4, {alphaBlock})));
    EXPECT_EQ(alpha.getData()[3], 255);

    struct Bad {
        const char* name;
        Bytes file;
    } bad[] = {
        {"no levels", ktx(0x8C92, 4, 4, {})},
        {"other format", ktx(0x1234, 4, 4, {Bytes(8)})},
        {"level short", ktx(0x8C92, 8, 8, {Bytes(31)})},
        {"17 levels", ktx(0x8C92, 4, 4, std::vector<Bytes>(17, Bytes(8)))},
        {"key-value past the end", [] {
             Bytes b = ktx(0x8C92, 4, 4, {Bytes(8)});
             put32(b, 60, 0xFFFFFFF0u);
             return b;
         }()},
        {"dds from 3 bytes", toBytes("DDS")},
        {"dds other code", dds("DXT2", 4, 4, 1, Bytes(16))},
        {"dds 17 levels", dds("DXT1", 1 << 14, 1 << 14, 17, Bytes(64))},
        {"dds level short", dds("DXT1", 8, 8, 1, Bytes(31))},
        {"dds no size", dds("DXT1", 0, 0, 1, Bytes(8))},
        // Sides whose rounded product wraps to 0 in 32 bits: a bare header.
        {"pkm 65535 x 65535", pkmHeader(65535, 65535)},
        {"pkm 65533 x 65534", pkmHeader(65533, 65534)},
        {"pkm 65535 x 4", pkmHeader(65535, 4, 64)},
    };
    for (const Bad& c : bad) {
        LogCapture log;
        Image image;
        EXPECT_FALSE(load(image, c.file)) << c.name;
        EXPECT_EQ(log.lines().size(), 1u) << c.name;
    }
}

// ---- damaged files ------------------------------------------------------------------------------

TEST_F(CompressedImageTest, DamagedFilesFailOrLoadWithinTheirBytes)
{
    const Bytes pvrtc = pvr3(3, 16, 16, 2, Bytes(128 + 32, 0x5A));
    const Bytes etcInPvr = pvr3(6, 8, 8, 2, Bytes(64, 0x3C), 2, 8);
    Bytes rgba(84);
    const Bytes pkm = [] {
        Bytes b(16);
        gx::etc1_pkm_format_header(b.data(), 7, 5);
        b.resize(16 + 32, 0x6B);
        return b;
    }();
    const std::vector<Bytes> files = {
        pvr3(kV3RGBA8888, 4, 4, 3, rgba), pvr2(0x12, 4, 4, rgba), pvrtc, etcInPvr, pkm,
        dds("DXT5", 8, 8, 2, Bytes(80, 0xC3)), dds("DXT1", 8, 4, 0, Bytes(16, 0x96)),
        ktx(0x8C93, 8, 8, {Bytes(64, 0xA5), Bytes(16, 0x5A)}, 4),
    };
    std::mt19937 rng(48);
    int loaded = 0;
    int cases = 0;
    auto check = [&](const Bytes& file) {
        // Exact-size copies so the sanitizer sees any read past the end.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[std::max<size_t>(file.size(), 1)]);
        if (!file.empty()) {
            std::memcpy(copy.get(), file.data(), file.size());
        }
        Image image;
        ++cases;
        if (!image.initWithImageData(copy.get(), ssize_t(file.size()))) {
            return;
        }
        ++loaded;
        ASSERT_GE(image.getNumberOfMipmaps() + (image.getDataLen() > 0 ? 1 : 0), 1);
        unsigned sum = 0;
        for (int i = 0; i < image.getNumberOfMipmaps(); ++i) {
            ASSERT_GT(image.getMipmaps()[i].len, 0);
            for (int k = 0; k < image.getMipmaps()[i].len; ++k) {
                sum += image.getMipmaps()[i].address[k];
            }
        }
        for (ssize_t k = 0; k < image.getDataLen(); ++k) {
            sum += image.getData()[k];
        }
        (void)sum;
    };
    LogCapture quiet;
    for (const Bytes& file : files) {
        for (int caps = 0; caps < 2; ++caps) {
            capabilities(with(caps == 1, caps == 1, caps == 1, caps == 1, caps == 1));
            for (size_t cut = 0; cut < file.size(); ++cut) {
                check(Bytes(file.begin(), file.begin() + ptrdiff_t(cut)));
            }
            for (int flip = 0; flip < 300; ++flip) {
                Bytes damaged = file;
                const int flips = 1 + int(rng() % 3);
                for (int k = 0; k < flips; ++k) {
                    // Mostly the header, where counts and sizes live.
                    const size_t at = rng() % 4 != 0 ? rng() % std::min<size_t>(file.size(), 128) : rng() % file.size();
                    damaged[at] = static_cast<unsigned char>(rng());
                }
                check(damaged);
            }
        }
    }
    EXPECT_GT(cases, 5000);
    EXPECT_GT(loaded, 100);  // the loop reaches the decoders, not just the header checks
}

}  // namespace
