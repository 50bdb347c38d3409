// gx::Image against files made by other programs: PNGs of every colour type
// from a short Python zlib writer (exact values) and from ImageMagick
// (checked against ImageMagick's own decoding), TGAs and gzip from
// ImageMagick and gzip, and our saved PNGs read back by pngcheck and Python.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "support/TestSupport.h"
#include "platform/GXImage.h"
#include "platform/GXZipUtils.h"

using gx::Image;
using platformtest::FileAccessTest;
using platformtest::LogCapture;
using platformtest::run;
using PixelFormat = gx::Image::PixelFormat;

namespace {

// Writes one PNG chunk by chunk: path colour-type bit-depth width height
// rows-hex plte-hex trns-hex [filters] (rows without filter bytes). Rows are
// stored unfiltered, or each with the next of the filter digits given (0 none,
// 1 left, 2 above, 3 average, 4 paeth), taking turns.
const char* kPngWriter = R"PY(
import sys, zlib, struct
path, ctype, depth, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
rows, plte, trns = (bytes.fromhex(a) for a in sys.argv[6:9])
filters = sys.argv[9] if len(sys.argv) > 9 else '0'
stride = len(rows) // h
pixel = max(1, {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype] * depth // 8)
def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)
raw = b''
for i in range(h):
    row, up = rows[i * stride:(i + 1) * stride], rows[(i - 1) * stride:i * stride] if i else bytes(stride)
    f = int(filters[i % len(filters)])
    out = bytearray([f])
    for x in range(stride):
        a = row[x - pixel] if x >= pixel else 0
        c = up[x - pixel] if x >= pixel else 0
        guess = [0, a, up[x], (a + up[x]) // 2, paeth(a, up[x], c)][f]
        out.append((row[x] - guess) & 255)
    raw += bytes(out)
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0))
if plte: png += chunk(b'PLTE', plte)
if trns: png += chunk(b'tRNS', trns)
png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(path, 'wb').write(png)
)PY";

// Writes two digits a byte, high half first, so 0xc8 gives "c8". The digits are lower case, and
// the expected strings in the tables below must be too, since they are compared as text. A count
// of 0 gives an empty string and reads nothing.
std::string hex(const unsigned char* bytes, size_t count)
{
    // Indexed by half a byte, 0 to 15.
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Takes in all getDataLen() bytes, so a comparison also fails when the image holds too many or too
// few bytes, not just wrong ones.
std::string pixelsOf(const Image& image)
{
    return hex(image.getData(), static_cast<size_t>(image.getDataLen()));
}

// The premultiplication the engine promises: (c x (a + 1)) >> 8.
std::vector<unsigned char> premultiplied(std::vector<unsigned char> rgba)
{
    // Whole pixels only: the test on i + 3 leaves an incomplete last pixel as it is and ends at
    // once on an empty vector. The alpha byte is read but never changed.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            // Colour 200 with alpha 128 gives 200 x 129 = 25800, and >> 8 makes that 100 (0x64).
            // Alpha 255 multiplies by 256 and so keeps the colour exactly; alpha 0 leaves c >> 8,
            // which is 0 for every byte.
            rgba[i + c] = static_cast<unsigned char>((rgba[i + c] * (rgba[i + 3] + 1)) >> 8);
        }
    }
    return rgba;
}

// Adds to the file-access fixture the means to make pictures in the temporary folder with outside
// programs, and a log capture that runs for the whole test.
class ImageTest : public FileAccessTest {
protected:
    void SetUp() override
    {
        // This override replaces the base one, so it has to call it: the base step installs the
        // file-access object that the base TearDown destroys.
        FileAccessTest::SetUp();
        put("pngwrite.py", kPngWriter);
    }

    // Runs the Python writer and returns the new file's path. rowsHex holds packed rows, top
    // first; the script finds the row length by dividing by the height, so all rows must be
    // equally long. A failed command is recorded as a test failure inside run(), but the path is
    // still returned and the caller goes on.
    std::string writePng(const std::string& name, int colorType, int depth, int width, int height,
                         const std::string& rowsHex, const std::string& plteHex = "",
                         const std::string& trnsHex = "", const std::string& filters = "0")
    {
        const std::string path = _dir.file(name);
        // The quotes around the palette and tRNS keep an empty one as an argument of its own;
        // without them the later arguments would move up and be read as something else. The
        // filters stand unquoted at the end, where an empty value just drops out and the script
        // takes 0.
        run("/usr/bin/python3 '" + _dir.file("pngwrite.py") + "' '" + path + "' " + std::to_string(colorType) + " " +
            std::to_string(depth) + " " + std::to_string(width) + " " + std::to_string(height) + " '" + rowsHex +
            "' '" + plteHex + "' '" + trnsHex + "' " + filters);
        return path;
    }

    // ImageMagick's own reading of a file, as 8-bit RGBA, top row first
    // (a TGA's rows turned as its origin says: ImageMagick otherwise keeps
    // them in file order and only notes the origin).
    std::vector<unsigned char> magickPixels(const std::string& path)
    {
        // Named after the picture and put beside it, so it goes away with the temporary folder.
        const std::string raw = path + ".rgba";
        run("convert '" + path + "' -auto-orient -depth 8 'rgba:" + raw + "'");
        const std::string bytes = testsupport::readFile(raw);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }

    // A 5 by 3 picture with every alpha from clear to opaque, as raw RGBA.
    std::string sourcePicture()
    {
        // Colours stay within a byte: at i = 14 red is 238, green 255 - 182 = 73 and blue 1358 &
        // 255 = 78. The 15 pixels make 60 bytes.
        std::string rgba;
        for (int i = 0; i < 15; ++i) {
            rgba += static_cast<char>(17 * i);
            rgba += static_cast<char>(255 - 13 * i);
            rgba += static_cast<char>((i * 97) & 255);
            // 18 x 14 is only 252, so the last pixel is set to 255 by hand to have one that is
            // fully opaque. The one before it has 18 x 13 = 234.
            rgba += static_cast<char>(i == 0 ? 0 : (i == 14 ? 255 : 18 * i));
        }
        return put("source.rgba", rgba);
    }

    // Built before SetUp runs, and its constructor empties the shared list, so each test starts
    // without lines from the one before. Whatever SetUp logs is captured as well.
    LogCapture _log;
};

// ---- PNG colour types, exact values -------------------------------------------------------

struct PngCase {
    // Becomes part of the test's name, with every character other than a letter or digit turned
    // into an underscore.
    const char* name;
    int colorType;
    int depth;
    int width;
    int height;
    // Hex of the packed rows without filter bytes; samples of fewer than 8 bits share a byte, the
    // leftmost pixel in the high bits.
    const char* rows;
    const char* plte;
    // Hex of the tRNS body, whose layout depends on the colour type: one alpha byte per entry for
    // a palette, one 16-bit key value per channel for grey and rgb. Empty means no such chunk.
    const char* trns;
    PixelFormat format;
    // Hex of the decoded bytes, after any premultiplication.
    const char* pixels;
    bool premultiplied;
};

// Joins WithParamInterface to the fixture instead of using TestWithParam, because ImageTest
// already derives from ::testing::Test and a second Test base would be ambiguous.
class PngColourTypes : public ImageTest, public ::testing::WithParamInterface<PngCase> {};

TEST_P(PngColourTypes, DecodeToTheirFormat)
{
    const PngCase& c = GetParam();
    const std::string path = writePng("case.png", c.colorType, c.depth, c.width, c.height, c.rows, c.plte, c.trns);
    // Loads a file whose every byte is known, then checks the format, size and pixels against
    // values worked out by hand, not by another decoder.
    Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << c.name;
    EXPECT_EQ(image.getFileType(), Image::Format::PNG);
    EXPECT_EQ(image.getRenderFormat(), c.format) << c.name;
    EXPECT_EQ(image.getWidth(), c.width);
    EXPECT_EQ(image.getHeight(), c.height);
    EXPECT_EQ(pixelsOf(image), c.pixels) << c.name;
    EXPECT_EQ(image.hasPremultipliedAlpha(), c.premultiplied) << c.name;
    EXPECT_EQ(image.getFilePath(), path);
    // A good file must load without a single log line.
    EXPECT_TRUE(_log.lines().empty());
}

// The values can be followed by hand. Row byte 90 at 2 bits a pixel is 10 01 00 00, so the three
// pixels are entries 2, 1 and 0: green, blue, red. Grey f3 at 4 bits gives 15 x 17 = 255 and 3 x
// 17 = 51 (33 in hex). With tRNS 80ff, entry 0 is red with alpha 128, and 255 x 129 >> 8 = 128,
// hence 80000080.
INSTANTIATE_TEST_SUITE_P(
    Image, PngColourTypes,
    ::testing::Values(
        PngCase{"rgba is premultiplied", 6, 8, 1, 1, "c8643280", "", "", PixelFormat::RGBA8888, "64321980", true},
        PngCase{"rgba 16-bit is stripped, then premultiplied", 6, 16, 1, 1, "c800640032008000", "", "",
                PixelFormat::RGBA8888, "64321980", true},
        PngCase{"rgb stays as it is", 2, 8, 1, 1, "0a141e", "", "", PixelFormat::RGB888, "0a141e", false},
        PngCase{"rgb with a colour key gains alpha", 2, 8, 2, 1, "010203040506", "", "000100020003",
                PixelFormat::RGBA8888, "00000000040506ff", true},
        PngCase{"palette without tRNS is rgb", 3, 8, 2, 1, "0100", "ff00000000ff", "", PixelFormat::RGB888,
                "0000ffff0000", false},
        PngCase{"palette with tRNS is premultiplied rgba", 3, 8, 2, 1, "0100", "ff00000000ff", "80ff",
                PixelFormat::RGBA8888, "0000ffff80000080", true},
        PngCase{"palette of 2 bits per pixel", 3, 2, 3, 1, "90", "ff00000000ff00ff00", "", PixelFormat::RGB888,
                "00ff000000ffff0000", false},
        PngCase{"grey 1-bit expands to 0 and 255", 0, 1, 8, 1, "a0", "", "", PixelFormat::I8, "ff00ff0000000000",
                false},
        PngCase{"grey 4-bit scales by 17", 0, 4, 2, 1, "f3", "", "", PixelFormat::I8, "ff33", false},
        PngCase{"grey 16-bit keeps its high byte", 0, 16, 1, 2, "1234abcd", "", "", PixelFormat::I8, "12ab", false},
        PngCase{"grey with a key becomes grey-alpha", 0, 8, 2, 1, "0709", "", "0007", PixelFormat::AI88, "070009ff",
                false},
        PngCase{"grey-alpha 16-bit is AI88, not premultiplied", 4, 16, 1, 1, "abcd8000", "", "", PixelFormat::AI88,
                "ab80", false}),
    platformtest::CaseName());

// ---- PNG and TGA from ImageMagick, against ImageMagick's reading --------------------------

enum class Expect { RGBA, RGB, Grey, GreyAlpha };

// One way of writing the source picture, with what the engine must make of it.
struct MagickCase {
    const char* name;
    const char* output;   // the file name
    // Stands directly before the quoted path in the command. A format prefix such as PNG32: must
    // touch the path, while options without a prefix need their trailing space, or the last word
    // would run into the file name.
    const char* options;  // ImageMagick's options, then the output format prefix
    PixelFormat format;
    // Which channels of ImageMagick's RGBA reading make up the engine's pixel.
    Expect expect;
    // Set only together with Expect::RGBA, since premultiplied() takes the bytes four at a time
    // and would mix up pixels of any other size.
    bool premultiplied;
    Image::Format fileType;
};

class MagickFiles : public ImageTest, public ::testing::WithParamInterface<MagickCase> {};

// The source picture is converted to the case's file, and that file is read twice: by ImageMagick
// for the reference and by the engine. Comparing with a reading of the file, and not with the
// source, allows for what the conversion itself changed, such as colours lost to a palette.
TEST_P(MagickFiles, DecodeAsImageMagickReadsThem)
{
    const MagickCase& c = GetParam();
    const std::string source = sourcePicture();
    const std::string path = _dir.file(c.output);
    run("convert -size 5x3 -depth 8 'rgba:" + source + "' " + c.options + "'" + path + "'");
    const std::vector<unsigned char> reference = magickPixels(path);
    // 5 x 3 pixels of 4 bytes. It has to stop the test here, as the loop below reads four bytes at
    // each step without checking again.
    ASSERT_EQ(reference.size(), 60u);

    std::vector<unsigned char> expected;
    for (size_t i = 0; i < reference.size(); i += 4) {
        switch (c.expect) {
        // The end is written as &reference[i] + 4 because &reference[i + 4] would index past the
        // vector at the last pixel, where i is 56.
        case Expect::RGBA: expected.insert(expected.end(), &reference[i], &reference[i] + 4); break;
        case Expect::RGB: expected.insert(expected.end(), &reference[i], &reference[i] + 3); break;
        // In a grey picture red, green and blue are equal, so red stands for all three.
        case Expect::Grey: expected.push_back(reference[i]); break;
        case Expect::GreyAlpha:
            expected.push_back(reference[i]);
            expected.push_back(reference[i + 3]);
            break;
        }
    }
    // ImageMagick gives straight alpha, so the reference has to go through the same rounding as
    // the engine's pixels.
    if (c.premultiplied) {
        expected = premultiplied(expected);
    }
    Image image;
    ASSERT_TRUE(image.initWithImageFile(path)) << c.name;
    EXPECT_EQ(image.getFileType(), c.fileType) << c.name;
    EXPECT_EQ(image.getRenderFormat(), c.format) << c.name;
    EXPECT_EQ(image.getWidth(), 5);
    EXPECT_EQ(image.getHeight(), 3);
    EXPECT_EQ(pixelsOf(image), hex(expected.data(), expected.size())) << c.name;
    EXPECT_EQ(image.hasPremultipliedAlpha(), c.premultiplied) << c.name;
}

// PNGs decoded to RGBA8888 come out premultiplied, while TGAs with alpha keep their colours
// straight. The plain, run-length and top-row TGAs start from the same picture, so a fault in one
// way of storing it shows up as that case alone.
INSTANTIATE_TEST_SUITE_P(
    Image, MagickFiles,
    ::testing::Values(
        MagickCase{"rgba", "a.png", "PNG32:", PixelFormat::RGBA8888, Expect::RGBA, true, Image::Format::PNG},
        MagickCase{"rgba 16-bit", "b.png", "-depth 16 PNG64:", PixelFormat::RGBA8888, Expect::RGBA, true,
                   Image::Format::PNG},
        MagickCase{"rgba interlaced", "c.png", "-interlace PNG PNG32:", PixelFormat::RGBA8888, Expect::RGBA, true,
                   Image::Format::PNG},
        MagickCase{"rgb", "d.png", "-alpha off PNG24:", PixelFormat::RGB888, Expect::RGB, false,
                   Image::Format::PNG},
        MagickCase{"palette with transparency", "e.png", "-define png:color-type=3 PNG8:", PixelFormat::RGBA8888,
                   Expect::RGBA, true, Image::Format::PNG},
        MagickCase{"grey", "f.png", "-alpha off -colorspace Gray -define png:color-type=0 PNG:",
                   PixelFormat::I8, Expect::Grey, false, Image::Format::PNG},
        MagickCase{"grey 1-bit", "g.png",
                   "-alpha off -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1 PNG:",
                   PixelFormat::I8, Expect::Grey, false, Image::Format::PNG},
        MagickCase{"grey-alpha", "h.png", "-colorspace Gray -define png:color-type=4 PNG:", PixelFormat::AI88,
                   Expect::GreyAlpha, false, Image::Format::PNG},
        MagickCase{"tga rgba plain", "i.tga", "-compress None ", PixelFormat::RGBA8888, Expect::RGBA, false,
                   Image::Format::TGA},
        MagickCase{"tga rgba run-length", "j.tga", "-compress RLE ", PixelFormat::RGBA8888, Expect::RGBA, false,
                   Image::Format::TGA},
        MagickCase{"tga rgba from the top row", "n.tga", "-orient TopLeft -compress RLE ", PixelFormat::RGBA8888,
                   Expect::RGBA, false, Image::Format::TGA},
        MagickCase{"tga rgb plain", "k.tga", "-alpha off -compress None ", PixelFormat::RGB888, Expect::RGB, false,
                   Image::Format::TGA},
        MagickCase{"tga rgb run-length", "l.tga", "-alpha off -compress RLE ", PixelFormat::RGB888, Expect::RGB,
                   false, Image::Format::TGA},
        MagickCase{"tga grey", "m.tga", "-alpha off -colorspace Gray -type Grayscale -compress None ",
                   PixelFormat::I8, Expect::Grey, false, Image::Format::TGA}),
    platformtest::CaseName());

// Each row filter undone, for 4 and 3 bytes a pixel: the rows cycle through
// the filters, so each follows a row filtered another way. Its bytes take
// few values (0, 5, 10, 15, 250), so the paeth guess meets its ties (and
// picks each neighbour), sums wrap and averages round.
TEST_F(ImageTest, RowFiltersGiveBackTheRows)
{
    const unsigned char kLevels[] = {0, 5, 10, 15, 250};
    std::string rgba;
    // A fixed start value gives the same picture in every run; the unsigned arithmetic wraps at 32
    // bits by definition.
    uint32_t seed = 12345;
    // 6 pixels wide, 5 rows, 4 channels: 120 bytes.
    for (int i = 0; i < 6 * 5 * 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The high half is used because the low bits of such a generator repeat after a few steps.
        const unsigned value = seed >> 16;
        rgba += static_cast<char>(kLevels[value % 5]);
    }
    std::string rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Drops each alpha, so the RGB picture has the same colours as the RGBA one.
        rgb += rgba.substr(i, 3);
    }
    const std::string rgbaHex = hex(reinterpret_cast<const unsigned char*>(rgba.data()), rgba.size());
    const std::string rgbHex = hex(reinterpret_cast<const unsigned char*>(rgb.data()), rgb.size());
    const std::vector<unsigned char> straight(rgba.begin(), rgba.end());
    const std::vector<unsigned char> expectedRgba = premultiplied(straight);
    // A single digit filters all five rows alike. In the five-digit strings each filter gets one
    // row, and the two orders put a different filter on the first row, where the row above counts
    // as zeros.
    for (const char* filters : {"0", "1", "2", "3", "4", "01234", "43210"}) {
        // Colour type 6 is RGBA and is expected premultiplied; 2 is RGB and must come back as
        // written.
        for (int colorType : {6, 2}) {
            // The same file is written over on every pass, so it must be loaded before the next
            // one.
            const std::string path = writePng("filtered.png", colorType, 8, 6, 5,
                                              colorType == 6 ? rgbaHex : rgbHex, "", "", filters);
            Image image;
            ASSERT_TRUE(image.initWithImageFile(path)) << filters;
            const std::string expected =
                colorType == 6 ? hex(expectedRgba.data(), expectedRgba.size()) : rgbHex;
            EXPECT_EQ(pixelsOf(image), expected) << "filters " << filters << ", colour type " << colorType;
        }
    }
}

// ---- containers ---------------------------------------------------------------------------------

TEST_F(ImageTest, GzipAndGxzWrappedPngsLoadLikeThePng)
{
    const std::string png = _dir.file("wrapped.png");
    run("convert -size 5x3 -depth 8 'rgba:" + sourcePicture() + "' 'PNG32:" + png + "'");
    // With -c gzip writes to its output and leaves the PNG in place, which is still needed for the
    // GXZ file and for the plain load.
    run("gzip -c '" + png + "' > '" + png + ".gz'");
    // A GXZ container: 16-byte header, then the zlib stream of the PNG.
    run("/usr/bin/python3 -c \"import sys, zlib, struct; d = open(sys.argv[1], 'rb').read(); "
        "open(sys.argv[2], 'wb').write(b'GXZ!' + struct.pack('>HHII', 0, 2, 0, len(d)) + zlib.compress(d))\" '" +
        png + "' '" + png + ".gxz'");
    Image plain;
    ASSERT_TRUE(plain.initWithImageFile(png));
    // The suffix is added to the full name, giving wrapped.png.gz and wrapped.png.gxz.
    for (const char* suffix : {".gz", ".gxz"}) {
        Image wrapped;
        ASSERT_TRUE(wrapped.initWithImageFile(png + suffix)) << suffix;
        // The type reported is that of the picture inside, not of its wrapping.
        EXPECT_EQ(wrapped.getFileType(), Image::Format::PNG);
        EXPECT_EQ(wrapped.getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(pixelsOf(wrapped), pixelsOf(plain)) << suffix;
    }
}

// ---- bad input -------------------------------------------------------------------------------------

struct BadCase {
    const char* name;
    // Builds the damaged file from a good PNG's bytes.
    std::string (*damage)(const std::string& png);
    // The type still reported after the failure: what the first bytes were recognised as, even for
    // a format that is refused, or UNKNOWN when unpacking failed or nothing was recognised.
    Image::Format fileType;
};

class BadFiles : public ImageTest, public ::testing::WithParamInterface<BadCase> {};

// Each case turns the same good PNG into a bad file. Loading must fail with exactly one log line,
// so neither silence nor a second message from a deeper layer passes.
TEST_P(BadFiles, FailWithOneLogLineNamingTheFile)
{
    const BadCase& c = GetParam();
    // 4 x 4 pixels of 3 bytes are 48 bytes, hence 96 hex digits.
    const std::string good = testsupport::readFile(
        writePng("good.png", 2, 8, 4, 4, std::string(96, 'a')));  // 4 x 4 of colour aaaaaa
    const std::string path = put("bad.img", c.damage(good));
    // Drops anything logged so far, so that the count below belongs to this load alone.
    _log.lines().clear();
    Image image;
    EXPECT_FALSE(image.initWithImageFile(path)) << c.name;
    EXPECT_EQ(image.getFileType(), c.fileType) << c.name;
    // Must stop the test when it fails, because the next check reads the first line.
    ASSERT_EQ(_log.lines().size(), 1u) << c.name;
    EXPECT_NE(_log.lines()[0].find("Image: " + path + ": "), std::string::npos) << _log.lines()[0];
}

// Makes its own temporary folder because the damage functions are plain function pointers: their
// lambdas can capture nothing and so cannot reach the fixture's folder. The bytes are read before
// that folder is removed on return. With -n the header carries no name or time, which keeps the
// result the same in every run.
std::string gzipOf(const std::string& bytes)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("x"), bytes);
    testsupport::runCommand("gzip -n '" + dir.file("x") + "'");
    return testsupport::readFile(dir.file("x.gz"));
}

// The first case cuts 20 bytes: the 12 of IEND, the 4 of the IDAT checksum and the last 4 of the
// IDAT body. Damage is done by offsets, which hold because the Python writer puts IHDR directly
// after the 8-byte signature.
INSTANTIATE_TEST_SUITE_P(
    Image, BadFiles,
    ::testing::Values(
        BadCase{"png cut inside its pixel data", [](const std::string& png) { return png.substr(0, png.size() - 20); },
                Image::Format::PNG},
        BadCase{"png with a damaged pixel chunk",
                [](const std::string& png) {
                    std::string bad = png;
                    // The chunk's body starts 4 bytes after its type, so + 6 is the third body
                    // byte, just past the two-byte zlib header. The checksum is left alone and no
                    // longer matches.
                    bad[bad.find("IDAT") + 6] ^= 0x55;
                    return bad;
                },
                Image::Format::PNG},
        BadCase{"png whose header claims a huge size",
                [](const std::string& png) {
                    // 100000 x 100000 with a correct header checksum: only the
                    // size is impossible for the data behind it.
                    std::string bad = png;
                    // 0x000186a0 is 100000, once for the width and once for the height. The length
                    // is given because the text starts with a zero byte, which would otherwise end
                    // it.
                    const std::string size("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8);
                    // Offset 16 follows the 8-byte signature, the 4-byte chunk length and the
                    // 4-byte type.
                    bad.replace(16, 8, size);
                    // The checksum covers the type and the 13 body bytes, 17 from offset 12, and
                    // is stored right after them at 12 + 17 = 29, highest byte first.
                    const unsigned long crc =
                        crc32(0, reinterpret_cast<const unsigned char*>(bad.data() + 12), 17);
                    for (int i = 0; i < 4; ++i) {
                        bad[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
                    }
                    return bad;
                },
                Image::Format::PNG},
        BadCase{"gzip cut short", [](const std::string& png) { return gzipOf(png).substr(0, 60); },
                Image::Format::UNKNOWN},
        BadCase{"gxz whose stated length exceeds its payload",
                [](const std::string& png) {
                    // The first 12 header bytes; the length has to be given to keep the zeros. The
                    // loop below adds the stated size as the last 4, highest byte first.
                    std::string gxz("GXZ!\x00\x00\x00\x02\x00\x00\x00\x00", 12);
                    // One byte more than the stream unpacks to, so the stream itself is sound and
                    // only the header is wrong.
                    const uint32_t stated = static_cast<uint32_t>(png.size() + 1);
                    for (int i = 0; i < 4; ++i) {
                        gxz += static_cast<char>(stated >> (24 - 8 * i));
                    }
                    std::vector<unsigned char> packed(compressBound(png.size()));
                    // Goes into compress() as the room available and comes back as the bytes
                    // written, so only that many are appended below.
                    uLongf packedSize = packed.size();
                    compress(packed.data(), &packedSize, reinterpret_cast<const unsigned char*>(png.data()),
                             png.size());
                    return gxz + std::string(packed.begin(), packed.begin() + static_cast<long>(packedSize));
                },
                Image::Format::UNKNOWN},
        BadCase{"jpeg is refused", [](const std::string&) { return std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10); },
                Image::Format::JPG},
        BadCase{"tiff is refused", [](const std::string&) { return std::string("II\x2a\x00\x08\x00\x00\x00", 8); },
                Image::Format::TIFF},
        BadCase{"four bytes of jpeg start are read as nothing",
                [](const std::string&) { return std::string("\xff\xd8\xff\xe0", 4); }, Image::Format::UNKNOWN},
        BadCase{"text is no image", [](const std::string&) { return std::string("just some words, no picture"); },
                Image::Format::UNKNOWN}),
    platformtest::CaseName());

// Both failures come before any decoding, and each must log one line with the file's name, in the
// order of the calls.
TEST_F(ImageTest, MissingAndEmptyFilesFailWithALogLine)
{
    Image missing;
    EXPECT_FALSE(missing.initWithImageFile("Nowhere.png"));
    Image empty;
    EXPECT_FALSE(empty.initWithImageFile(put("empty.png", "")));
    ASSERT_EQ(_log.lines().size(), 2u);
    EXPECT_NE(_log.lines()[0].find("Nowhere.png"), std::string::npos);
    EXPECT_NE(_log.lines()[1].find("empty.png"), std::string::npos);
}

// ---- raw data and saving -------------------------------------------------------------------------

TEST_F(ImageTest, RawDataCopiesWidthTimesHeightTimesFour)
{
    const unsigned char pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Image image;
    // A width of 0 must be refused even though the buffer has bytes.
    EXPECT_FALSE(image.initWithRawData(pixels, 16, 0, 2, 8));
    ASSERT_TRUE(image.initWithRawData(pixels, 16, 2, 2, 8));
    EXPECT_EQ(image.getDataLen(), 16);
    EXPECT_EQ(pixelsOf(image), hex(pixels, 16));
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGBA8888);
    // Raw pixels have an alpha channel but are taken as they come, unlike those of an RGBA PNG.
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    EXPECT_TRUE(image.hasAlpha());
    EXPECT_EQ(image.getBitPerPixel(), 32);
    EXPECT_FALSE(image.isCompressed());
    // There was no file whose type could be recognised.
    EXPECT_EQ(image.getFileType(), Image::Format::UNKNOWN);
}

struct SaveCase {
    const char* name;
    const char* fileName;
    bool fromRgbPng;  // an RGB888 image decoded from a PNG, else RGBA8888 raw pixels
    // Passed on to saveToFile; an RGB888 image is written as RGB even when this is false.
    bool toRGB;
    const char* colourType;  // as the Python reader prints it
};

class SavedPngs : public ImageTest, public ::testing::WithParamInterface<SaveCase> {};

// Saves an image, has pngcheck examine the file, then compares the Python reader's one line of
// output with the pixels that went in.
TEST_P(SavedPngs, AreReadByOtherPrograms)
{
    const SaveCase& c = GetParam();
    // 3 x 2, every pixel different, alpha from 0 to 250.
    std::vector<unsigned char> rgba;
    // All four values fit a byte up to i = 5, which gives 200, 50, 12 and 250, so the casts lose
    // nothing.
    for (int i = 0; i < 6; ++i) {
        rgba.insert(rgba.end(), {static_cast<unsigned char>(40 * i), static_cast<unsigned char>(200 - 30 * i),
                                 static_cast<unsigned char>(7 + i), static_cast<unsigned char>(50 * i)});
    }
    Image image;
    std::string expected;
    if (c.fromRgbPng) {
        std::string rows;
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rows += hex(&rgba[i], 3);
        }
        ASSERT_TRUE(image.initWithImageFile(writePng("rgb.png", 2, 8, 3, 2, rows)));
        // Makes sure the case really starts from three-byte pixels.
        ASSERT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
        expected = rows;
    } else {
        ASSERT_TRUE(image.initWithRawData(rgba.data(), 24, 3, 2, 8));
        for (size_t i = 0; i < rgba.size(); i += 4) {
            // Saving as RGB drops the alpha and leaves the colours straight: the second pixel,
            // 28aa0832, becomes 28aa08.
            expected += hex(&rgba[i], c.toRGB ? 3 : 4);
        }
    }
    const std::string path = _dir.file(c.fileName);
    ASSERT_TRUE(image.saveToFile(path, c.toRGB)) << c.name;
    run("pngcheck -q '" + path + "'");
    run("/usr/bin/python3 '" HALVARON_SOURCE_DIR "/tests/support/png_reader.py' '" + path + "' > '" + path + ".txt'");
    const std::string read = testsupport::readFile(path + ".txt");
    // Comparing the whole line also fixes the chunk list: one IDAT and no extra chunks.
    EXPECT_EQ(read, std::string(c.colourType) + " 3 2 IHDR,IDAT,IEND " + expected + "\n") << c.name;
}

// SHOT.PNG shows that the extension is matched whatever its case.
INSTANTIATE_TEST_SUITE_P(Image, SavedPngs,
                         ::testing::Values(SaveCase{"rgba to rgb", "shot.png", false, true, "2"},
                                           SaveCase{"rgba kept", "keep.png", false, false, "6"},
                                           SaveCase{"capital extension", "SHOT.PNG", false, false, "6"},
                                           SaveCase{"rgb always rgb", "rgb-out.png", true, false, "2"}),
    platformtest::CaseName());

TEST_F(ImageTest, SavingRefusesOtherNamesAndFormats)
{
    const unsigned char pixels[4] = {1, 2, 3, 4};
    Image rgba;
    ASSERT_TRUE(rgba.initWithRawData(pixels, 4, 1, 1, 8));
    EXPECT_FALSE(rgba.saveToFile(_dir.file("shot.jpg")));
    EXPECT_FALSE(rgba.saveToFile(_dir.file("shot.bmp")));
    // The name is fine here, but the folder does not exist, so opening the file has to fail.
    EXPECT_FALSE(rgba.saveToFile(_dir.file("missing-folder/shot.png")));
    Image grey;
    // Grey decodes to I8, which can be loaded but not saved.
    ASSERT_TRUE(grey.initWithImageFile(writePng("grey.png", 0, 8, 1, 1, "80")));
    EXPECT_FALSE(grey.saveToFile(_dir.file("grey-out.png")));
    // Never initialised, so it has no pixels to write.
    Image empty;
    EXPECT_FALSE(empty.saveToFile(_dir.file("empty.png")));
    // A refusal must not leave a file behind; test -e returns 0 only if there is one.
    EXPECT_FALSE(testsupport::runCommand("test -e '" + _dir.file("shot.jpg") + "'") == 0);
    EXPECT_FALSE(testsupport::runCommand("test -e '" + _dir.file("grey-out.png") + "'") == 0);
    // One line for each of the five refused saves, and none from the two loads.
    EXPECT_EQ(_log.lines().size(), 5u);
}

}  // namespace
