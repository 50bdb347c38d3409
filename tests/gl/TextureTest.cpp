// Textures on Mesa: what GL holds after each kind of upload (read back with
// glGetTexImage), the unpack alignment and filters chosen, and the edit paths
// landing on their own texture whatever unit happens to be active.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "platform/GXImage.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXDirector.h"
#include "support/Owned.h"

namespace {

using gltest::boundTexture;
using gltest::integer;
using gx::Texture2D;
using PixelFormat = gx::Texture2D::PixelFormat;
using testsupport::Owned;
namespace GL = gx::GL;

using Textures = gltest::GLStateFixture;

// Level `level` of the texture as GL holds it, in the given layout.
std::vector<unsigned char> readBack(GLuint name, GLenum format, GLenum type, size_t bytes, int level = 0)
{
    // Filled with 0xCD, so a read that GL refuses, or one that stops short, leaves bytes that
    // stand out instead of zeros that could match a black image.
    std::vector<unsigned char> pixels(bytes, 0xCD);
    // Unit 0 is made active before the bind because the state cache may skip a bind it thinks is
    // done already. glGetTexImage reads from the active unit, so with another unit active it would
    // return a different texture's pixels.
    GL::activeTexture(GL_TEXTURE0);
    GL::bindTexture2D(name);
    // GL pads rows to 4 bytes by default when packing. A 3-wide RGB888 image would then step 12
    // bytes a row and write 21 bytes into an 18-byte vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, type, pixels.data());
    return pixels;
}

// Asks GL itself for the parameter, not the Texture2D. As with readBack, unit 0 stays active and
// bound to this texture afterwards, so a test that depends on another active unit must set it up
// again.
GLint texParameter(GLuint name, GLenum parameter)
{
    GL::activeTexture(GL_TEXTURE0);
    GL::bindTexture2D(name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// GL answers 0 for the width or height of a level that was never defined, which lets a caller test
// whether a mipmap level exists.
GLint levelParameter(GLuint name, int level, GLenum parameter)
{
    GL::activeTexture(GL_TEXTURE0);
    GL::bindTexture2D(name);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
    return value;
}

TEST_F(Textures, EveryUncompressedTableFormatUploadsItsBytesUnchanged)
{
    // 3 x 2 pixels: odd row sizes also check that rows are read tightly packed.
    const int width = 3;
    const int height = 2;
    const PixelFormat formats[] = {PixelFormat::RGBA8888, PixelFormat::RGB888, PixelFormat::RGB565,
                                   PixelFormat::RGBA4444, PixelFormat::RGB5A1, PixelFormat::A8,
                                   PixelFormat::I8,       PixelFormat::AI88};
    for (PixelFormat format : formats) {
        // The table row supplies the buffer size as well as the format and type for the read back,
        // so the pixels come back in the layout they were sent in. A format missing from the table
        // makes at() throw and fails the test.
        const auto& row = Texture2D::getPixelFormatInfoMap().at(format);
        // Six pixels take 24 bytes at 32 bits, 18 at 24, 12 at 16 and 6 at 8.
        const size_t bytes = static_cast<size_t>(width * height * row.bitsPerPixel / 8);
        std::vector<unsigned char> pixels(bytes);
        for (size_t i = 0; i < bytes; ++i) {
            // 17 is odd, so the values do not repeat within 256 bytes; a shifted row or swapped
            // channel therefore shows. Byte 15 is 258, which wraps to 2.
            pixels[i] = static_cast<unsigned char>(17 * i + 3);
        }
        Owned<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(bytes), format, width, height,
                                          gx::Size(1, 1)))
            << Texture2D::getStringForFormat(format);
        EXPECT_NE(texture->getName(), 0u);
        EXPECT_EQ(texture->getPixelFormat(), format);
        EXPECT_TRUE(texture->getContentSizeInPixels().equals(gx::Size(3, 2)));  // the argument is ignored
        EXPECT_EQ(readBack(texture->getName(), row.format, row.type, bytes), pixels)
            << Texture2D::getStringForFormat(format);
    }
}

TEST_F(Textures, CompressedBlocksUploadWhereTheDriverTakesThem)
{
    // S3TC is an optional extension, so its absence skips the test and is not a failure.
    if (!gx::Configuration::getInstance()->supportsS3TC()) {
        GTEST_SKIP() << "this driver reports no S3TC";
    }
    // One DXT1 block: both end colours pure red in 5-6-5, every index 0.
    const unsigned char block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    Owned<Texture2D> texture(new Texture2D());
    // The end colours are stored low byte first: 0x00, 0xF8 is 0xF800, which is red 31, green 0,
    // blue 0. Index 0 picks the first end colour, so the 16 pixels decode to opaque red.
    ASSERT_TRUE(texture->initWithData(block, sizeof(block), PixelFormat::S3TC_DXT1, 4, 4, gx::Size()));
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 1);
    // The driver decompresses on the way out: 4 x 4 pixels of 4 bytes make 64.
    const std::vector<unsigned char> pixels = readBack(texture->getName(), GL_RGBA, GL_UNSIGNED_BYTE, 64);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + i, pixels.begin() + i + 4),
                  (std::vector<unsigned char>{255, 0, 0, 255}))
            << "pixel " << i / 4;
    }
}

TEST_F(Textures, TheUnpackAlignmentIsTheLargestTheRowSizeAllows)
{
    // The expected value is the largest of 8, 4, 2 and 1 that divides the bytes in a row. 6 bytes
    // divide by 2 but not by 4, so the answer is 2.
    const struct {
        PixelFormat format;
        int width;
        GLint alignment;
    } cases[] = {
        {PixelFormat::RGB888, 3, 1},    // 9 bytes a row
        {PixelFormat::RGB888, 2, 2},    // 6
        {PixelFormat::RGBA8888, 1, 4},  // 4
        {PixelFormat::RGBA8888, 2, 8},  // 8
        {PixelFormat::A8, 4, 4},
    };
    // One buffer serves the whole table. The images are one row high and the longest row is 9
    // bytes, so 64 bytes cover them and the surplus length is accepted.
    const std::vector<unsigned char> pixels(64, 0x80);
    for (const auto& c : cases) {
        // Back to GL's default before the upload, so a 1, 2 or 8 read afterwards has to come from
        // this upload and not from the case before.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        Owned<Texture2D> texture(new Texture2D());
        ASSERT_TRUE(texture->initWithData(pixels.data(), 64, c.format, c.width, 1, gx::Size()));
        EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), c.alignment)
            << Texture2D::getStringForFormat(c.format) << " " << c.width << " wide";
    }
}

TEST_F(Textures, AMipmapChainUploadsEveryLevelAtHalfTheSizeBefore)
{
    // 8 x 4, 4 x 2, 2 x 1 in RGBA8888, each level one colour of its own.
    std::vector<unsigned char> levels[3];
    const unsigned char colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const int sizes[3][2] = {{8, 4}, {4, 2}, {2, 1}};
    gx::_MipmapInfo mipmaps[3];
    for (int level = 0; level < 3; ++level) {
        // Level 0 gets 32 pixels (128 bytes), level 1 gets 8 (32 bytes) and level 2 gets 2 (8
        // bytes).
        for (int p = 0; p < sizes[level][0] * sizes[level][1]; ++p) {
            levels[level].insert(levels[level].end(), colours[level], colours[level] + 4);
        }
        // The address is taken after the level is filled, since inserting can move the vector's
        // storage. The vectors must then stay untouched until the upload has read them.
        mipmaps[level].address = levels[level].data();
        mipmaps[level].len = static_cast<int>(levels[level].size());
    }
    Owned<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithMipmaps(mipmaps, 3, PixelFormat::RGBA8888, 8, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    // The chain is sent at alignment 1 even though its rows of 32, 16 and 8 bytes would allow 8,
    // unlike the single-level upload.
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 1);
    // Nobody chose a filter, so the smooth default applies, in its mipmapped form because the
    // texture has levels.
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(levelParameter(texture->getName(), level, GL_TEXTURE_WIDTH), sizes[level][0]) << level;
        EXPECT_EQ(levelParameter(texture->getName(), level, GL_TEXTURE_HEIGHT), sizes[level][1]) << level;
        // A colour of its own per level means a level uploaded from the wrong entry, or generated
        // from level 0, would not match.
        EXPECT_EQ(readBack(texture->getName(), GL_RGBA, GL_UNSIGNED_BYTE, levels[level].size(), level),
                  levels[level])
            << level;
    }
}

TEST_F(Textures, RefusedUploadsLeaveTheTextureAsItWas)
{
    const unsigned char pixels[16] = {};
    Owned<Texture2D> texture(new Texture2D());
    // The refusals need a texture that already holds something; otherwise a name or size lost on
    // the way out would go unnoticed.
    ASSERT_TRUE(texture->initWithData(pixels, 16, PixelFormat::RGBA8888, 2, 2, gx::Size()));
    const GLuint name = texture->getName();

    // The entry itself is valid, 16 bytes for 2 x 2 RGBA8888, so the level count of 0 is the one
    // thing wrong with the call below.
    gx::_MipmapInfo level{const_cast<unsigned char*>(pixels), 16};
    EXPECT_FALSE(texture->initWithMipmaps(&level, 0, PixelFormat::RGBA8888, 2, 2));
    EXPECT_FALSE(texture->initWithData(pixels, 16, PixelFormat::AUTO, 2, 2, gx::Size()));
    EXPECT_FALSE(texture->initWithData(pixels, 16, PixelFormat::PVRTC4, 2, 2, gx::Size()));

    Owned<gx::Image> huge(new gx::Image());
    // One pixel past the driver's limit, and one row high to keep the buffer small: a limit of
    // 16384 needs 65540 bytes.
    const int tooWide = gx::Configuration::getInstance()->getMaxTextureSize() + 1;
    std::vector<unsigned char> row(static_cast<size_t>(tooWide) * 4, 0);
    // The image accepts this size, so the refusal that follows comes from the texture.
    ASSERT_TRUE(huge->initWithRawData(row.data(), static_cast<ssize_t>(row.size()), tooWide, 1, 8));
    EXPECT_FALSE(texture->initWithImage(huge));

    // The same name shows that the GL texture was not replaced, and the description that the 2 x 2
    // size and full coordinates were not overwritten before the refusal.
    EXPECT_EQ(texture->getName(), name);
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = " + std::to_string(name) +
                                             " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>");
}

TEST_F(Textures, ImagesAreConvertedToTheRequestedFormatAndFailedUploadsSaySo)
{
    // A premultiplied 2 x 1 RGBA image, uploaded as RGBA4444.
    const unsigned char rgba[8] = {0xFF, 0x80, 0x00, 0xFF, 0x11, 0x22, 0x33, 0x44};
    Owned<gx::Image> image(new gx::Image());
    ASSERT_TRUE(image->initWithRawData(rgba, 8, 2, 1, 8, true));
    Owned<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithImage(image, PixelFormat::RGBA4444));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    const std::vector<unsigned char> words =
        readBack(texture->getName(), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4);
    // The packed type is a 16-bit word in the machine's byte order, so the bytes are copied into
    // words before comparing. Comparing single bytes would depend on that order.
    uint16_t first = 0;
    uint16_t second = 0;
    std::memcpy(&first, words.data(), 2);
    std::memcpy(&second, words.data() + 2, 2);
    // The high four bits of each channel are kept, red topmost: FF 80 00 FF becomes F, 8, 0, F,
    // and 11 22 33 44 becomes 1, 2, 3, 4.
    EXPECT_EQ(first, 0xF80F);
    EXPECT_EQ(second, 0x1234);

    // NONE asks for the image's own format.
    ASSERT_TRUE(texture->initWithImage(image, PixelFormat::NONE));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);

    // An image that was never decoded has no format the upload can take: the
    // texture reports the failure instead of pretending it holds the image.
    Owned<gx::Image> undecoded(new gx::Image());
    EXPECT_FALSE(texture->initWithImage(undecoded));
}

TEST_F(Textures, NearestFilteringChosenBeforeTheUploadIsUsedByIt)
{
    const unsigned char pixels[16] = {};
    Owned<Texture2D> texture(new Texture2D());
    // With no GL texture yet, the choice can just be remembered; the upload below has to apply it.
    const uint64_t calls = callsDuring([&] { texture->setAliasTexParameters(); });
    EXPECT_EQ(calls, 0u);  // nothing to edit yet
    ASSERT_TRUE(texture->initWithData(pixels, 16, PixelFormat::RGBA8888, 2, 2, gx::Size()));
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // Now that a GL texture exists, the same kind of call must change it at once, without another
    // upload.
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(Textures, ContentSizeInPointsFollowsTheContentScale)
{
    std::vector<unsigned char> pixels(64 * 32 * 4, 0);
    Owned<Texture2D> texture(new Texture2D());
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888,
                                      64, 32, gx::Size()));
    // The scale belongs to the shared director and would leak into later tests. The checks before
    // the reset are EXPECTs, so a failing one still reaches it. At scale 2, 64 x 32 pixels are 32
    // x 16 points.
    gx::Director::getInstance()->setContentScaleFactor(2.0f);
    EXPECT_TRUE(texture->getContentSize().equals(gx::Size(32, 16)));
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(gx::Size(64, 32)));
    gx::Director::getInstance()->setContentScaleFactor(1.0f);
}

// The state cache skips binding a texture it already has on unit 0 and does
// not touch the active unit then; with a lighting texture bound on unit 5
// last, every edit path must still reach its own texture.
TEST_F(Textures, EditsLandOnTheirOwnTextureWhateverUnitIsActive)
{
    const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    const unsigned char black[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const unsigned char green[4] = {0, 255, 0, 255};
    Owned<Texture2D> texture(new Texture2D());
    Owned<Texture2D> light(new Texture2D());
    ASSERT_TRUE(light->initWithData(black, 16, PixelFormat::RGBA8888, 2, 2, gx::Size()));
    ASSERT_TRUE(texture->initWithData(red, 16, PixelFormat::RGBA8888, 2, 2, gx::Size()));

    // The edits run in this order on one texture and add up, so their results are checked together
    // after the loop.
    const struct {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"updateWithData", [&] { ASSERT_TRUE(texture->updateWithData(green, 1, 1, 1, 1)); }},
        {"setAliasTexParameters", [&] { texture->setAliasTexParameters(); }},
        {"setTexParameters",
         [&] {
             // Both wrap modes differ from the clamping the light starts with, and from each
             // other, so an edit that strays to the light or swaps the axes is noticed.
             const Texture2D::_TexParams params{GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT};
             texture->setTexParameters(params);
         }},
        {"generateMipmap", [&] { texture->generateMipmap(); }},
    };
    for (const auto& e : edits) {
        // The order matters: the cache first learns that unit 0 holds the texture, so the edit's
        // own bind may be skipped, and unit 5 is made active last because the binds may change the
        // active unit.
        GL::bindTexture2D(texture->getName());
        GL::bindTexture2DN(5, light->getName());
        GL::activeTexture(GL_TEXTURE5);  // as the lighting code leaves it
        // Asks GL and not the cache, proving that the awkward state is real before the edit runs.
        ASSERT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
        e.edit();
        EXPECT_EQ(boundTexture(GL_TEXTURE5), light->getName()) << e.name;
    }
    // The light kept its pixels and its filters; the texture got every edit.
    EXPECT_EQ(readBack(light->getName(), GL_RGBA, GL_UNSIGNED_BYTE, 16),
              std::vector<unsigned char>(black, black + 16));
    EXPECT_EQ(texParameter(light->getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(light->getName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // Width 0 means level 1 was never defined, so generateMipmap did not run on the light.
    EXPECT_EQ(levelParameter(light->getName(), 1, GL_TEXTURE_WIDTH), 0);

    const std::vector<unsigned char> edited = readBack(texture->getName(), GL_RGBA, GL_UNSIGNED_BYTE, 16);
    // The green pixel went to (1, 1) of a 2-wide image: pixel 1 * 2 + 1 = 3, which is bytes 12 to
    // 15.
    EXPECT_EQ(std::vector<unsigned char>(edited.begin() + 12, edited.end()),
              std::vector<unsigned char>(green, green + 4));
    EXPECT_EQ(texParameter(texture->getName(), GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(levelParameter(texture->getName(), 1, GL_TEXTURE_WIDTH), 1);
    EXPECT_TRUE(texture->hasMipmaps());
}

TEST_F(Textures, TextIsRenderedByThePlatformAndUploadedWhite)
{
    using H = gx::TextHAlignment;
    using V = gx::TextVAlignment;
    Owned<Texture2D> left(new Texture2D());
    Owned<Texture2D> right(new Texture2D());
    Owned<Texture2D> unknown(new Texture2D());
    const gx::Size box(120, 40);
    ASSERT_TRUE(left->initWithString("Halvaron", "DejaVu Sans", 16.9f, box, H::LEFT, V::TOP));
    ASSERT_TRUE(right->initWithString("Halvaron", "DejaVu Sans", 16, box, H::RIGHT, V::TOP));
    // An unknown horizontal alignment is right-aligned; an unknown vertical
    // one is refused.
    ASSERT_TRUE(unknown->initWithString("Halvaron", "DejaVu Sans", 16, box, static_cast<H>(7), V::TOP));
    // Both refused calls go to a texture that already holds text. Comparing it with the
    // right-aligned one further down also shows that they left its pixels alone.
    EXPECT_FALSE(unknown->initWithString("Halvaron", "DejaVu Sans", 16, box, H::LEFT, static_cast<V>(3)));
    EXPECT_FALSE(unknown->initWithString("", "DejaVu Sans", 16, box, H::LEFT, V::TOP));

    EXPECT_EQ(left->getPixelsWide(), 120);
    EXPECT_EQ(left->getPixelsHigh(), 40);
    EXPECT_TRUE(left->hasPremultipliedAlpha());
    const size_t bytes = 120 * 40 * 4;
    const std::vector<unsigned char> l = readBack(left->getName(), GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    const std::vector<unsigned char> r = readBack(right->getName(), GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    EXPECT_EQ(readBack(unknown->getName(), GL_RGBA, GL_UNSIGNED_BYTE, bytes), r);
    EXPECT_NE(l, r);
    // Where the first ink is across the box: left-aligned text starts far
    // further left; every inked pixel is white premultiplied by its coverage.
    auto firstInkedColumn = [](const std::vector<unsigned char>& pixels) {
        // One past the last column, which is what a box without ink returns; that fails the check
        // on the left-aligned text.
        int first = 120;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i + 3] != 0) {
                // The pixel index modulo the width is the column: byte 1000 is pixel 250, in
                // column 10.
                first = std::min(first, static_cast<int>(i / 4 % 120));
                // White premultiplied by its coverage has colour equal to alpha: a half-covered
                // pixel is about 128 in both, where unpremultiplied white would have 255 in
                // colour.
                EXPECT_EQ(pixels[i], pixels[i + 3]);
                EXPECT_EQ(pixels[i + 1], pixels[i + 3]);
            }
        }
        return first;
    };
    EXPECT_LT(firstInkedColumn(l), 5);
    EXPECT_GT(firstInkedColumn(r), 20);
}

// An upload builds no program: the one drawAtPoint draws with is built
// when first asked for (building it at the title's first texture held back
// the game's first picture); one set by hand, null too, stays.
TEST_F(Textures, TheImmediateDrawingProgramIsBuiltWhenFirstAskedFor)
{
    // The cache is shared between tests and may already hold this program. It is destroyed before
    // the pointer is taken, since a pointer fetched earlier would dangle.
    gx::GLProgramCache::destroyInstance();
    gx::GLProgramCache* cache = gx::GLProgramCache::getInstance();
    const char* const key = gx::GLProgram::SHADER_NAME_POSITION_TEXTURE;
    Owned<Texture2D> texture(new Texture2D());
    const unsigned char pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    ASSERT_TRUE(texture->initWithData(pixels, sizeof pixels, PixelFormat::RGBA8888, 2, 2, gx::Size(2, 2)));
    // Counts the key in the cache's table and does not request the program, so the check cannot
    // cause the build it is looking for.
    EXPECT_EQ(cache->getPrograms().count(key), 0u) << "built by the upload";
    gx::GLProgram* program = texture->getGLProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, cache->getGLProgram(key));
    EXPECT_EQ(program->getReferenceCount(), 2u) << "the cache's and the texture's";

    Owned<Texture2D> chosen(new Texture2D());
    // Null is set before the upload and again after it; it counts as a choice, so asking later
    // returns null and builds nothing.
    chosen->setGLProgram(nullptr);
    ASSERT_TRUE(chosen->initWithData(pixels, sizeof pixels, PixelFormat::RGBA8888, 2, 2, gx::Size(2, 2)));
    chosen->setGLProgram(nullptr);
    EXPECT_EQ(chosen->getGLProgram(), nullptr);
    // Destroying the texture must give back its reference. The raw pointer can still be read
    // afterwards because the cache keeps the last one.
    texture.reset();
    EXPECT_EQ(program->getReferenceCount(), 1u);
}

TEST_F(Textures, EmptyTexturesRefuseEditsAndDescribeThemselves)
{
    Owned<Texture2D> texture(new Texture2D());
    const unsigned char pixel[4] = {};
    // The texture was never uploaded, so there is no GL storage to write into, and even a
    // one-pixel update at the origin is refused.
    EXPECT_FALSE(texture->updateWithData(pixel, 0, 0, 1, 1));
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
}

}  // namespace
