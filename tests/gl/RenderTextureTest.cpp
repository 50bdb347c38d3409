// Render textures: a tree drawn into one, the frame buffer and clear colour
// put back afterwards, the result read back upright and shown as a sprite,
// sizes on drivers without free texture sizes, and saving inside the
// writable folder only, with the real result reported.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <sstream>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "platform/GXImage.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXRenderTexture.h"
#include "scene/GXSprite.h"
#include "support/Owned.h"
#include "support/ScopedWritablePath.h"
#include "support/TestSupport.h"

namespace {

using gx::RenderTexture;
using gx::Sprite;
using gltest::Rgba;
using gltest::pixelAt;
using testsupport::Owned;

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};

// Sees the rounding of sizes a driver without free texture sizes needs.
class PowerOfTwoRenderTexture : public RenderTexture {
protected:
    bool supportsNPOT() const override { return false; }
};

class RenderTextureFixture : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        _white = gltest::whiteTexture();
        ASSERT_NE(_white, nullptr);
    }

    // A w x h rectangle of one colour with its lower-left corner at (x, y).
    Sprite* box(float x, float y, float w, float h, const gx::Color3B& colour)
    {
        Sprite* s = Sprite::createWithTexture(_white);
        s->setAnchorPoint(gx::Vec2::ZERO);
        s->setScale(w / 2, h / 2);
        s->setPosition(x, y);
        s->setColor(colour);
        return s;
    }

    // Red all over, green in the top half: the capture every test looks at.
    void capture(RenderTexture* rt, float w, float h)
    {
        gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
        Sprite* top = box(0, h / 2, w, h / 2, gx::Color3B::GREEN);
        rt->beginWithClear(1, 0, 0, 1);
        top->visit(renderer, gx::Mat4::IDENTITY, 0);
        rt->end();
        renderer->render();
    }

    static Rgba rowOf(gx::Image* image, int row, int x = 0)
    {
        const unsigned char* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    gx::Texture2D* _white = nullptr;
};

TEST_F(RenderTextureFixture, ATreeIsCapturedAndTheWindowsStateComesBack)
{
    RenderTexture* rt = RenderTexture::create(32, 32);
    ASSERT_NE(rt, nullptr);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    capture(rt, 32, 32);

    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>(clear, clear + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(gltest::integer(GL_FRAMEBUFFER_BINDING), 0);

    Owned<gx::Image> upright(rt->newImage(true));
    ASSERT_NE(upright.get(), nullptr);
    ASSERT_EQ(upright->getWidth(), 32);
    EXPECT_EQ(rowOf(upright, 0), kGreen);  // stored top row first
    EXPECT_EQ(rowOf(upright, 31), kRed);
    Owned<gx::Image> asRead(rt->newImage(false));
    EXPECT_EQ(rowOf(asRead, 0), kRed);  // GL's bottom row first

    // Shown through its sprite, the capture stands upright in the window.
    rt->setPosition(32, 32);
    gltest::drawInWindow(rt);
    EXPECT_EQ(pixelAt(32, 44), kGreen);
    EXPECT_EQ(pixelAt(32, 20), kRed);
    EXPECT_TRUE(rt->getSprite()->isFlippedY());
}

TEST_F(RenderTextureFixture, WithoutFreeTextureSizesTheTextureRoundsUpButTheViewportDoesNot)
{
    auto* rt = new PowerOfTwoRenderTexture();
    rt->autorelease();
    ASSERT_TRUE(rt->initWithWidthAndHeight(420, 240, gx::Texture2D::PixelFormat::RGBA8888));
    gx::Texture2D* texture = rt->getSprite()->getTexture();
    EXPECT_EQ(texture->getPixelsWide(), 512);
    EXPECT_EQ(texture->getPixelsHigh(), 256);
    EXPECT_TRUE(rt->getFullViewport().equals(gx::Rect(0, 0, 420, 240)));

    // What the commands between begin and end see.
    GLint viewport[4] = {0, 0, 0, 0};
    GLint fbo = 0;
    gx::CustomCommand look;
    look.init(0);
    look.func = [&] {
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    };
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    rt->begin();
    renderer->addCommand(&look);
    rt->end();
    renderer->render();
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 420, 240}));
    EXPECT_NE(fbo, 0);
    EXPECT_EQ(gltest::integer(GL_FRAMEBUFFER_BINDING), 0);

    Owned<gx::Image> image(rt->newImage());
    EXPECT_EQ(image->getWidth(), 512);
    EXPECT_EQ(image->getHeight(), 256);

    RenderTexture* free = RenderTexture::create(420, 240);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->getSprite()->getTexture()->getPixelsWide(), 420);
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    forgetLines();
}

TEST_F(RenderTextureFixture, SavesStayInTheWritableFolderAndReportWhatHappened)
{
    testsupport::ScopedWritablePath writable;
    RenderTexture* rt = RenderTexture::create(4, 4);
    ASSERT_NE(rt, nullptr);
    capture(rt, 4, 4);

    for (const char* bad : {"../escape.png", "shots/a.png", "a\\b.png", "", "..png"}) {
        EXPECT_FALSE(rt->saveToFile(bad, true)) << bad;
    }
    EXPECT_TRUE(logged("refused to save under \"../escape.png\""));

    std::vector<std::pair<std::string, bool>> reported;
    auto note = [&](RenderTexture* from, const std::string& path, bool saved) {
        EXPECT_EQ(from, rt);
        reported.emplace_back(path, saved);
    };
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    ASSERT_TRUE(rt->saveToFile("Shot.PNG", true, note));
    renderer->render();
    ASSERT_TRUE(rt->saveToFile("shot.jpg", true, note));  // no JPG writer: nothing written
    renderer->render();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], std::make_pair(writable.file("Shot.PNG"), true));
    EXPECT_EQ(reported[1], std::make_pair(writable.file("shot.jpg"), false));
    EXPECT_TRUE(logged(writable.file("shot.jpg") + " was not written"));

    ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" HALVARON_SOURCE_DIR "/tests/support/png_reader.py' '" +
                                      writable.file("Shot.PNG") + "' > '" + writable.file("png.txt") + "'"),
              0);
    std::istringstream fields(testsupport::readFile(writable.file("png.txt")));
    std::string type, width, height, chunks, pixels;
    fields >> type >> width >> height >> chunks >> pixels;
    EXPECT_EQ(type + " " + width + " " + height, "6 4 4");  // RGBA
    EXPECT_EQ(pixels.substr(0, 8), "00ff00ff");              // green on top
    EXPECT_EQ(pixels.substr(pixels.size() - 8), "ff0000ff");
    forgetLines();
}

TEST_F(RenderTextureFixture, ACameraBuffersTextureStandsUprightThroughAFlippedSprite)
{
    // What a camera drew into its frame buffer: red below, green on top (GL's
    // rows run bottom-up, so the top is the texture's last rows).
    auto* fbo = gx::experimental::FrameBuffer::create(9, 32, 32);
    ASSERT_NE(fbo, nullptr);
    gx::experimental::RenderTarget* colour = gx::experimental::RenderTarget::create(32, 32);
    ASSERT_NE(colour, nullptr);
    fbo->attachRenderTarget(colour);
    fbo->applyFBO();
    glViewport(0, 0, 32, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 16, 32, 16);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    gx::experimental::FrameBuffer::applyDefaultFBO();

    Sprite* shown = Sprite::createWithTexture(colour->getTexture());
    shown->setFlippedY(true);
    shown->setPosition(32, 32);
    gltest::drawInWindow(shown);
    EXPECT_EQ(pixelAt(32, 44), kGreen);
    EXPECT_EQ(pixelAt(32, 20), kRed);
}

}  // namespace
