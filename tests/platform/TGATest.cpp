// The TGA reader on hand-made files, where each byte is known: header
// fields, row order, run-length packets, cut and damaged files, and what
// Image makes of each pixel depth. ImageTest checks files from ImageMagick.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "platform/GXImage.h"
#include "platform/GXTGAlib.h"

using namespace gx;

namespace {

using Bytes = std::vector<unsigned char>;

// The defaults describe an uncompressed true-colour image of one 24-bit pixel. The cases fill this
// by position, so the order of the fields matters: {2, 1, 1, 24, 0, 3, 2} means an id of 3 bytes
// and a map of 2 entries.
struct Header {
    unsigned char type = 2;
    uint16_t width = 1;
    uint16_t height = 1;
    unsigned char depth = 24;
    unsigned char descriptor = 0;
    unsigned char idLength = 0;
    uint16_t mapEntries = 0;  // a colour map of 24-bit entries when not 0
};

Bytes tga(const Header& h, const Bytes& body)
{
    // Bytes not set below stay zero, among them the first map index and the image origin.
    Bytes bytes(18, 0);
    bytes[0] = h.idLength;
    bytes[1] = h.mapEntries != 0 ? 1 : 0;
    bytes[2] = h.type;
    bytes[5] = static_cast<unsigned char>(h.mapEntries & 0xFF);
    bytes[6] = static_cast<unsigned char>(h.mapEntries >> 8);
    bytes[7] = h.mapEntries != 0 ? 24 : 0;
    // Sizes are stored low byte first whatever the machine's own order, so they are split by hand
    // and not copied from memory.
    bytes[12] = static_cast<unsigned char>(h.width & 0xFF);
    bytes[13] = static_cast<unsigned char>(h.width >> 8);
    bytes[14] = static_cast<unsigned char>(h.height & 0xFF);
    bytes[15] = static_cast<unsigned char>(h.height >> 8);
    bytes[16] = h.depth;
    bytes[17] = h.descriptor;
    // Filler for the id field and the colour map, 3 + 2 x 3 = 9 bytes in the case that uses both.
    // A reader that skipped too little would return 0xEE as a pixel.
    bytes.insert(bytes.end(), size_t(h.idLength) + size_t(h.mapEntries) * 3, 0xEE);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Copies the record's buffer using the size and depth the record holds now, so it also fits after
// a greyscale conversion. Call it only for a record whose status is TGA_OK.
Bytes pixelsOf(const sImageTGA* record)
{
    // The first factor is widened so that the product is computed as size_t.
    const size_t size = size_t(record->width) * record->height * (record->pixelDepth / 8);
    return Bytes(record->imageData, record->imageData + size);
}

// Two rows of two BGR pixels: bottom row first in the file, as TGA keeps it.
const Bytes kTwoRows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

struct ReadCase {
    const char* name;
    Bytes file;
    int status;
    Bytes pixels;  // the record's buffer, bottom row first, when the status is 0
};

class TgaReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TgaReader, ReadsOrRefuses)
{
    const ReadCase& c = GetParam();
    sImageTGA* record = tgaLoadBuffer(c.file.data(), static_cast<int64_t>(c.file.size()));
    // A refused file still yields a record, which carries the reason in its status. Only null
    // input gives no record.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->status, c.status) << c.name;
    // For a refused file the pixel buffer is not looked at.
    if (c.status == TGA_OK) {
        EXPECT_EQ(pixelsOf(record), c.pixels) << c.name;
        // Both row orders end up as bottom row first in the buffer, and the flag is 0 for both, so
        // it does not tell which order the file had.
        EXPECT_EQ(record->flipped, 0);
    }
    // Records with an error status have to be released as well.
    tgaDestroy(record);
}

// In a packet header the high bit marks a run and the low seven bits hold the count less one: 0x83
// repeats one pixel 4 times, and 0x03 is followed by 4 separate pixels. So {0x81, 9, 0x00, 5}
// gives 9, 9, 5. The cut packet promises 4 x 3 = 12 bytes and has 6. The largest image would need
// about 17 GB for its 4 bytes of data, so the size must be checked before memory is reserved.
INSTANTIATE_TEST_SUITE_P(
    TGA, TgaReader,
    ::testing::Values(
        ReadCase{"24-bit swaps blue and red, keeps file rows", tga({2, 2, 2, 24, 0x00}, kTwoRows), TGA_OK,
                 {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        ReadCase{"top-row-first file is turned", tga({2, 2, 2, 24, 0x20}, kTwoRows), TGA_OK,
                 {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        ReadCase{"id field and colour map are skipped", tga({2, 1, 1, 24, 0, 3, 2}, {1, 2, 3}), TGA_OK, {3, 2, 1}},
        ReadCase{"run packet repeats one pixel", tga({10, 4, 1, 24}, {0x83, 1, 2, 3}), TGA_OK,
                 {3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}},
        ReadCase{"raw packet takes each pixel", tga({10, 4, 1, 8}, {0x03, 1, 2, 3, 4}), TGA_OK, {1, 2, 3, 4}},
        ReadCase{"packets follow one another", tga({10, 3, 1, 8}, {0x81, 9, 0x00, 5}), TGA_OK, {9, 9, 5}},
        ReadCase{"grey is copied as it is", tga({3, 2, 1, 8}, {7, 200}), TGA_OK, {7, 200}},
        ReadCase{"17 bytes are no header", Bytes(17, 0), TGA_ERROR_MEMORY, {}},
        ReadCase{"colour-mapped image is refused", tga({1, 1, 1, 8}, {0}), TGA_ERROR_INDEXED_COLOR, {}},
        ReadCase{"run-length grey is refused", tga({11, 1, 1, 8}, {0x80, 0}), TGA_ERROR_COMPRESSED_FILE, {}},
        ReadCase{"odd depth is refused", tga({2, 1, 1, 15}, {0, 0}), TGA_ERROR_COMPRESSED_FILE, {}},
        ReadCase{"no pixels at all", tga({2, 0, 1, 24}, {}), TGA_ERROR_MEMORY, {}},
        ReadCase{"32-bit one byte short", tga({2, 2, 1, 32}, Bytes(7, 1)), TGA_ERROR_READING_FILE, {}},
        ReadCase{"run-length cut inside a packet", tga({10, 4, 1, 24}, {0x03, 1, 2, 3, 4, 5, 6}),
                 TGA_ERROR_READING_FILE, {}},
        ReadCase{"run-length cut before a header", tga({10, 4, 1, 8}, {0x81, 1}), TGA_ERROR_READING_FILE, {}},
        ReadCase{"size far beyond the data is refused before reserving it",
                 tga({2, 65535, 65535, 32}, {1, 2, 3, 4}), TGA_ERROR_READING_FILE, {}},
        ReadCase{"run-length size far beyond the data", tga({10, 65535, 65535, 32}, {0xFF, 1, 2, 3, 4}),
                 TGA_ERROR_READING_FILE, {}}),
    platformtest::CaseName());

TEST(TGA, NullBytesGiveNoRecordAndDestroyTakesNull)
{
    EXPECT_EQ(tgaLoadBuffer(nullptr, 10), nullptr);
    tgaDestroy(nullptr);
}

TEST(TGA, GreyscaleWeighsRedGreenAndBlue)
{
    // Pixels are stored blue, green, red, so the 255 in third place is red.
    const Bytes file = tga({2, 2, 1, 24}, {0, 0, 255, 0, 255, 0});  // red, green
    sImageTGA* record = tgaLoadBuffer(file.data(), static_cast<int64_t>(file.size()));
    ASSERT_EQ(record->status, TGA_OK);
    // Converts the record in place: depth and type change with the pixels, and pixelsOf then reads
    // one byte per pixel instead of three.
    tgaRGBtogreyscale(record);
    EXPECT_EQ(record->pixelDepth, 8);
    EXPECT_EQ(record->type, 3);
    EXPECT_EQ(pixelsOf(record), (Bytes{76, 150}));  // 0.3 x 255, 0.59 x 255, truncated
    tgaDestroy(record);
}

// When loads is false, the format and the pixels are placeholders that are not compared.
struct ImageCase {
    const char* name;
    Bytes file;
    bool loads;
    Image::PixelFormat format;
    Bytes pixels;  // top row first
};

class TgaImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(TgaImages, BecomeImagesTopRowFirst)
{
    const ImageCase& c = GetParam();
    Image image;
    // Fatal on a mismatch, because the checks below read image data that exists only after a
    // successful load.
    ASSERT_EQ(image.initWithImageData(c.file.data(), static_cast<ssize_t>(c.file.size())), c.loads) << c.name;
    if (!c.loads) {
        return;
    }
    EXPECT_EQ(image.getFileType(), Image::Format::TGA);
    EXPECT_EQ(image.getRenderFormat(), c.format) << c.name;
    // Holds for every depth, including 32-bit files with real alpha.
    EXPECT_FALSE(image.hasPremultipliedAlpha());
    // The whole buffer is compared, so extra or missing bytes fail as well as wrong ones.
    EXPECT_EQ(Bytes(image.getData(), image.getData() + image.getDataLen()), c.pixels) << c.name;
}

// RGB5A1 words as the machine holds them.
Bytes words(std::initializer_list<uint16_t> values)
{
    Bytes bytes;
    for (uint16_t v : values) {
        unsigned char pair[2];
        // Copying from memory keeps the machine's byte order, so the expected words match the
        // image's 16-bit pixels on either kind of machine.
        std::memcpy(pair, &v, 2);
        bytes.insert(bytes.end(), pair, pair + 2);
    }
    return bytes;
}

// Rows come out the other way round than in the reader's buffer. For 16 bits the alpha bit moves
// from the top to the bottom: file bytes 00 FC form 0xFC00, alpha 1 and red 31, which becomes
// 0xF801. 0x001F is blue 31 with alpha 0 and becomes 31 x 2 = 0x003E. When the descriptor declares
// no attribute bits, alpha is set instead, giving 0x003F. Image is stricter than the reader, which
// does accept 8-bit pixels in a run-length true-colour file.
INSTANTIATE_TEST_SUITE_P(
    TGA, TgaImages,
    ::testing::Values(
        ImageCase{"bottom-row-first file", tga({2, 2, 2, 24, 0x00}, kTwoRows), true, Image::PixelFormat::RGB888,
                  {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        ImageCase{"top-row-first file", tga({2, 2, 2, 24, 0x20}, kTwoRows), true, Image::PixelFormat::RGB888,
                  {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        ImageCase{"32-bit is RGBA8888, not premultiplied", tga({2, 1, 1, 32, 0x08}, {10, 20, 30, 40}), true,
                  Image::PixelFormat::RGBA8888, {30, 20, 10, 40}},
        // File words A RRRRR GGGGG BBBBB: pure red with its alpha bit, then
        // pure blue without it.
        ImageCase{"16-bit with an alpha bit", tga({2, 2, 1, 16, 0x01}, {0x00, 0xFC, 0x1F, 0x00}), true,
                  Image::PixelFormat::RGB5A1, words({0xF801, 0x003E})},
        ImageCase{"16-bit without attribute bits is opaque", tga({2, 1, 1, 16, 0x00}, {0x1F, 0x00}), true,
                  Image::PixelFormat::RGB5A1, words({0x003F})},
        ImageCase{"8-bit grey is I8", tga({3, 1, 1, 8}, {99}), true, Image::PixelFormat::I8, {99}},
        ImageCase{"16-bit grey is refused", tga({3, 1, 1, 16}, {1, 2}), false, Image::PixelFormat::NONE, {}},
        ImageCase{"8-bit true colour is refused", tga({2, 1, 1, 8}, {1}), false, Image::PixelFormat::NONE, {}},
        ImageCase{"cut run-length image fails", tga({10, 4, 1, 24}, {0x03, 1, 2, 3}), false,
                  Image::PixelFormat::NONE, {}}),
    platformtest::CaseName());

}  // namespace
