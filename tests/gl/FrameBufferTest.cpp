// Frame buffers with a colour texture: attachment rules, completeness, and a
// scene whose cameras split their nodes between a buffer and the window.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "scene/GXCamera.h"
#include "scene/GXScene.h"

namespace {

using gx::experimental::FrameBuffer;
using gx::experimental::RenderTarget;
using gx::experimental::RenderTargetDepthStencil;
using gltest::pixelAt;
using gltest::Rgba;
using Fbo = gltest::GLStateFixture;

GLint attachmentName(GLenum attachment)
{
    GLint name = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return name;
}

int countLines(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The game's play-view buffer: 420 x 240, transparent clear, RGBA texture with
// nearest sampling and a depth-stencil buffer.
FrameBuffer* makePlayBuffer(uint8_t fid)
{
    auto* fbo = FrameBuffer::create(fid, 420, 240);
    fbo->setClearColor(gx::Color4F(0, 0, 0, 0));
    RenderTarget* colour = RenderTarget::create(420, 240, gx::Texture2D::PixelFormat::RGBA8888);
    if (colour == nullptr) {
        return nullptr;
    }
    colour->getTexture()->setAliasTexParameters();
    fbo->attachRenderTarget(colour);
    fbo->attachDepthStencilTarget(RenderTargetDepthStencil::create(420, 240));
    return fbo;
}

TEST_F(Fbo, APlayBufferIsCompleteAndKeepsItsTargetsAgainstWrongSizes)
{
    FrameBuffer* fbo = makePlayBuffer(1);
    ASSERT_NE(fbo, nullptr);
    RenderTarget* colour = static_cast<RenderTarget*>(fbo->getRenderTarget());
    ASSERT_NE(colour->getTexture(), nullptr);
    EXPECT_EQ(colour->getType(), gx::experimental::RenderTargetBase::Type::Texture2D);
    EXPECT_EQ(colour->getTexture()->getPixelsWide(), 420);
    EXPECT_EQ(colour->getTexture()->getPixelsHigh(), 240);
    EXPECT_FALSE(colour->getTexture()->isAntialiased());

    fbo->applyFBO();
    EXPECT_TRUE(fbo->isComplete());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(attachmentName(GL_COLOR_ATTACHMENT0), static_cast<GLint>(colour->getTexture()->getName()));
    const GLint depthStencil = static_cast<GLint>(fbo->getDepthStencilTarget()->getBuffer());
    EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), depthStencil);
    EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT), depthStencil);

    // A target one pixel too wide is refused; the old one stays attached.
    fbo->attachRenderTarget(RenderTarget::create(421, 240));
    fbo->attachDepthStencilTarget(RenderTargetDepthStencil::create(421, 240));
    EXPECT_EQ(fbo->getRenderTarget(), colour);
    EXPECT_EQ(static_cast<GLint>(fbo->getDepthStencilTarget()->getBuffer()), depthStencil);
    EXPECT_EQ(countLines(lines(), "does not fit its 420x240 size"), 2);

    // Without an attach in between, a second apply leaves GL's attachments alone.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    fbo->applyFBO();
    EXPECT_EQ(attachmentName(GL_COLOR_ATTACHMENT0), 0);

    fbo->attachDepthStencilTarget(nullptr);
    EXPECT_EQ(fbo->getDepthStencilTarget(), nullptr);
    fbo->applyFBO();
    EXPECT_EQ(attachmentName(GL_COLOR_ATTACHMENT0), static_cast<GLint>(colour->getTexture()->getName()));
    EXPECT_EQ(attachmentName(GL_DEPTH_ATTACHMENT), 0);
    EXPECT_EQ(attachmentName(GL_STENCIL_ATTACHMENT), 0);
    FrameBuffer::applyDefaultFBO();
}

TEST_F(Fbo, AnIncompleteBufferIsReportedOnceAndFlagged)
{
    auto* fbo = FrameBuffer::create(3, 420, 240);
    // The only colour target offered has the wrong size, so nothing is attached.
    fbo->attachRenderTarget(RenderTarget::create(421, 240));
    forgetLines();
    fbo->applyFBO();
    fbo->applyFBO();
    fbo->clearFBO();
    EXPECT_FALSE(fbo->isComplete());
    EXPECT_EQ(countLines(lines(), "FrameBuffer 3: incomplete"), 1);

    // The right size mends it.
    fbo->attachRenderTarget(RenderTarget::create(420, 240));
    fbo->applyFBO();
    EXPECT_TRUE(fbo->isComplete());
    EXPECT_EQ(countLines(lines(), "incomplete"), 1);
    FrameBuffer::applyDefaultFBO();
}

// Fills a rectangle of the target in clip coordinates with one colour, as a
// custom command with a built-in program.
class ColourQuad : public gx::Node {
public:
    ColourQuad(float x0, float y0, float x1, float y1, Rgba colour) : _box{x0, y0, x1, y1}, _colour(colour) {}

    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override
    {
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this] {
            // Positions pass through in clip space; colours are written opaque.
            gx::GLProgram* program =
                gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_CAMERA_CLEAR);
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocation("depth"), 0.0f);
            const float c[4] = {_colour[0] / 255.0f, _colour[1] / 255.0f, _colour[2] / 255.0f, _colour[3] / 255.0f};
            const float positions[8] = {_box[0], _box[1], _box[2], _box[1], _box[0], _box[3], _box[2], _box[3]};
            float colours[16];
            for (int i = 0; i < 16; ++i) {
                colours[i] = c[i % 4];
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            gx::GL::enableVertexAttribs(gx::GLProgram::VERTEX_ATTRIB_FLAG_POSITION |
                                        gx::GLProgram::VERTEX_ATTRIB_FLAG_COLOR);
            glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
            glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colours);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            gx::GL::enableVertexAttribs(0);
        };
        renderer->addCommand(&_command);
    }

private:
    std::array<float, 4> _box;
    Rgba _colour;
    gx::CustomCommand _command;
};

TEST_F(Fbo, TheGameSetUpRendersEachCamerasNodesIntoItsOwnTarget)
{
    gx::Director* director = gx::Director::getInstance();
    auto* scene = gx::Scene::create();
    std::vector<FrameBuffer*> buffers;
    std::vector<gx::Camera*> cameras;
    for (uint8_t id : {1, 2}) {
        FrameBuffer* fbo = makePlayBuffer(id);
        ASSERT_NE(fbo, nullptr);
        auto* camera = gx::Camera::create();
        camera->setCameraFlag(static_cast<unsigned short>(2 << (id - 1)));
        camera->setDepth(-1);
        camera->setFrameBufferObject(fbo);
        scene->addChild(camera);
        buffers.push_back(fbo);
        cameras.push_back(camera);
    }
    // Red in the left half of buffer 1, blue in the right half of buffer 2, green in the window's top half.
    auto* red = new ColourQuad(-1, -1, 0, 1, {255, 0, 0, 255});
    red->autorelease();
    red->setCameraMask(2);
    auto* blue = new ColourQuad(0, -1, 1, 1, {0, 0, 255, 255});
    blue->autorelease();
    blue->setCameraMask(4);
    auto* green = new ColourQuad(-1, 0, 1, 1, {0, 255, 0, 255});
    green->autorelease();
    scene->addChild(red);
    scene->addChild(blue);
    scene->addChild(green);
    director->runWithScene(scene);

    // Read before the swap, while the window's frame is still in the back buffer.
    std::vector<Rgba> seen;
    director->getEventDispatcher()->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
        seen.clear();
        for (FrameBuffer* fbo : buffers) {
            fbo->applyFBO();
            seen.push_back(pixelAt(100, 120));
            seen.push_back(pixelAt(320, 120));
        }
        FrameBuffer::applyDefaultFBO();
        seen.push_back(pixelAt(32, 48));
        seen.push_back(pixelAt(10, 10));
    });
    const Rgba none{0, 0, 0, 0};
    const Rgba black{0, 0, 0, 255};
    director->mainLoop();
    const std::vector<gx::Camera*>& order = scene->getCameras();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->getRenderOrder(), 255);
    EXPECT_EQ(order[1]->getRenderOrder(), 511);
    EXPECT_EQ(order[2]->getRenderOrder(), 32512);
    EXPECT_TRUE(buffers[0]->isComplete());
    EXPECT_TRUE(buffers[1]->isComplete());
    EXPECT_EQ(seen, (std::vector<Rgba>{{255, 0, 0, 255}, none, none, {0, 0, 255, 255}, {0, 255, 0, 255}, black}));

    // The red node leaves buffer 1: the next frame's clear must leave nothing of it.
    red->setCameraMask(8);
    director->mainLoop();
    EXPECT_EQ(seen, (std::vector<Rgba>{none, none, none, {0, 0, 255, 255}, {0, 255, 0, 255}, black}));
}

}  // namespace
