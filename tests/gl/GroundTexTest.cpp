// An area's ground buffer as a texture: its pixels reach GL with the top row
// first, the texture is made once and kept, and clearing releases it.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

#include "GLStateFixture.h"
#include "look/Tex.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/gxTypes.h"
#include "support/Owned.h"

namespace {

using GroundTex = gltest::GLStateFixture;

std::vector<unsigned char> readBack(GLuint name, int bytes)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(bytes), 0xCD);
    gx::GL::activeTexture(GL_TEXTURE0);
    gx::GL::bindTexture2D(name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(GroundTex, TheBufferUploadsTopRowFirstOnceWithNearestSampling)
{
    Tex tex;
    tex.setSize(2, 2);
    tex.setColor(0, 0, 255, 0, 0, 255);  // bottom left
    tex.setColor(1, 0, 0, 0, 255, 255);  // bottom right
    tex.setColor(0, 1, 0, 255, 0, 255);  // top left
    tex.setColor(1, 1, 10, 20, 30, 40);  // top right

    gx::Texture2D* texture = tex.createTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(tex.createTexture(), texture) << "a second call returns the kept texture";
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelsHigh(), 2);

    const std::vector<unsigned char> expected = {0, 255, 0, 255, 10, 20, 30, 40,  // top row first
                                                 255, 0, 0, 255, 0, 0, 255, 255};
    EXPECT_EQ(readBack(texture->getName(), 16), expected);

    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);

    // Painting after the upload changes the buffer only.
    tex.fill(1, 2, 3, 4);
    EXPECT_EQ(readBack(texture->getName(), 16), expected);
}

TEST_F(GroundTex, ClearingOrResizingReleasesTheTextureAndMovingHandsItOver)
{
    Tex tex;
    tex.setSize(4, 4);
    gx::Texture2D* texture = tex.createTexture();
    ASSERT_NE(texture, nullptr);
    auto watched = testsupport::retained(texture);  // watch it outlive the Tex's reference
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    Tex moved(std::move(tex));
    EXPECT_TRUE(tex.isClear());
    EXPECT_EQ(moved.createTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);

    moved.setSize(2, 2);
    EXPECT_EQ(texture->getReferenceCount(), 1u) << "a new size drops the old texture";
    EXPECT_NE(moved.createTexture(), nullptr);
    moved.clear();
    EXPECT_TRUE(moved.isClear());

    Tex empty;
    EXPECT_EQ(empty.createTexture(), nullptr) << "a clear Tex has nothing to upload";
}

}  // namespace
