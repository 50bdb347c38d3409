// The software block decoders against Mesa's own: the same blocks uploaded
// compressed and read back with glGetTexImage. S3TC colours widen from 5:6:5
// with their low bits zero in our decoder (Mesa copies the top bits down), so
// colour channels are compared within that margin; alphas and ETC1 exactly.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <random>
#include <vector>

#include "GLStateFixture.h"
#include "platform/GXImage.h"
#include "platform/GXetc1.h"
#include "platform/GXs3tc.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXConfiguration.h"
#include "support/Owned.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Decoders = gltest::GLStateFixture;

// The texture is uploaded still compressed, and glGetTexImage makes the driver decode it. The
// result has four bytes a pixel whatever the internal format, so a caller comparing RGB data must
// step over the alpha. Needs a current GL context.
Bytes mesaDecode(GLenum internalFormat, const Bytes& blocks, int width, int height)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    gx::GL::bindTexture2D(name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GLsizei(blocks.size()),
                           blocks.data());
    // Filled with 0xCD so that a read-back that writes nothing does not pass for black,
    // transparent pixels.
    Bytes pixels(size_t(width) * height * 4, 0xCD);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gx::GL::deleteTexture(name);
    return pixels;
}

// The C++ standard fixes the output of mt19937, so a seed gives the same blocks on every run and a
// failing byte index can be reproduced.
Bytes randomBytes(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

TEST_F(Decoders, S3tcDecodingMatchesMesa)
{
    if (!gx::Configuration::getInstance()->supportsS3TC()) {
        GTEST_SKIP() << "this driver reports no S3TC";
    }
    struct Case {
        gx::S3TCDecodeFlag flag;
        GLenum format;
        size_t blockSize;
    } cases[] = {{gx::S3TCDecodeFlag::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
                 {gx::S3TCDecodeFlag::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
                 {gx::S3TCDecodeFlag::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16}};
    for (const Case& c : cases) {
        // 16 x 16 pixels are 4 x 4 blocks: 128 bytes for DXT1, 256 for the other two.
        const Bytes blocks = randomBytes(16 * c.blockSize, 100 + unsigned(c.flag));  // 16 x 16 pixels
        const Bytes theirs = mesaDecode(c.format, blocks, 16, 16);
        Bytes ours(16 * 16 * 4, 0);
        gx::s3tc_decode(blocks.data(), ours.data(), 16, 16, c.flag);
        for (size_t i = 0; i < ours.size(); ++i) {
            // Every fourth byte is alpha, which may be one step off. A full five-bit channel, 31,
            // widens to 248 with zero low bits and to 255 with copied ones, 7 apart; 12 leaves
            // some room beyond that for blended colours.
            const int margin = i % 4 == 3 ? 1 : 12;
            ASSERT_NEAR(ours[i], theirs[i], margin) << "flag " << int(c.flag) << " byte " << i;
        }
    }
}

TEST_F(Decoders, Etc1DecodingMatchesMesasEtc2)
{
    if (!GLEW_ARB_ES3_compatibility) {
        GTEST_SKIP() << "this driver has no ETC2";
    }
    // Individual-mode blocks are read the same by ETC2; differential ones
    // come from our encoder, which never lets a base colour overflow (ETC2
    // gives overflowing ones other meanings).
    Bytes blocks = randomBytes(16 * 8, 7);
    for (size_t i = 0; i < blocks.size(); i += 8) {
        // Bit 1 of byte 3 is ETC1's differential flag. Clearing it selects individual mode and
        // leaves the flip bit below it random: 0xFF becomes 0xFD.
        blocks[i + 3] &= static_cast<unsigned char>(~2u);
    }
    const Bytes picture = randomBytes(16 * 16 * 3, 8);
    Bytes encoded(gx::etc1_get_encoded_data_size(16, 16));
    ASSERT_EQ(gx::etc1_encode_image(picture.data(), 16, 16, 3, 48, encoded.data()), 0);
    // Blocks are stored row by row, so appending 128 bytes to 128 puts the encoded picture in
    // pixel rows 16 to 31, under the random blocks.
    blocks.insert(blocks.end(), encoded.begin(), encoded.end());  // 16 x 32 pixels in all

    const Bytes theirs = mesaDecode(GL_COMPRESSED_RGB8_ETC2, blocks, 16, 32);
    Bytes ours(16 * 32 * 3);
    ASSERT_EQ(gx::etc1_decode_image(blocks.data(), ours.data(), 16, 32, 3, 48), 0);
    for (size_t p = 0; p < 16 * 32; ++p) {
        for (int c = 0; c < 3; ++c) {
            // Ours is packed RGB and theirs RGBA, so pixel 5 starts at byte 15 in one and 20 in
            // the other.
            ASSERT_EQ(ours[p * 3 + c], theirs[p * 4 + c]) << "pixel " << p << " channel " << c;
        }
    }
}

TEST_F(Decoders, DdsLevelsGoToGLCompressedWhenTheDriverTakesThem)
{
    gx::Configuration* config = gx::Configuration::getInstance();
    if (!config->supportsS3TC()) {
        GTEST_SKIP() << "this driver reports no S3TC";
    }
    // A DDS header is the 4-byte magic and 124 bytes of fields. These are little-endian, so
    // setting the lowest byte is enough for small values.
    Bytes file(128, 0);
    std::memcpy(file.data(), "DDS ", 4);
    file[12] = 8;  // height
    file[16] = 8;  // width
    // The mipmap count: one level.
    file[28] = 1;
    std::memcpy(&file[84], "DXT5", 4);
    // 8 x 8 pixels in DXT5 are four blocks of 16 bytes.
    const Bytes blocks = randomBytes(64, 11);
    file.insert(file.end(), blocks.begin(), blocks.end());

    testsupport::Owned<gx::Image> image(new gx::Image());
    ASSERT_TRUE(image->initWithImageData(file.data(), ssize_t(file.size())));
    ASSERT_EQ(image->getRenderFormat(), gx::Image::PixelFormat::S3TC_DXT5);
    testsupport::Owned<gx::Texture2D> texture(new gx::Texture2D());
    ASSERT_TRUE(texture->initWithImage(image.get()));
    gx::GL::bindTexture2D(texture->getName());
    GLint compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_EQ(compressed, GL_TRUE);
    Bytes held(8 * 8 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, held.data());
    // Both sides were decoded by the same driver, so they must match exactly. The texture is read
    // before this call because mesaDecode binds a texture of its own.
    EXPECT_EQ(held, mesaDecode(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, blocks, 8, 8));
}

}  // namespace
