// Camera background brushes and cube textures on Mesa: what each brush leaves
// in the colour and depth buffers of a frame buffer, the GL state it gives
// back, a scene's camera clearing the window only while the scene is shown,
// and a sky box drawn from six faces.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "GLCallLog.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXTextureCube.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "scene/GXCameraBackgroundBrush.h"
#include "scene/GXScene.h"
#include "scene/GXSprite.h"
#include "support/TestSupport.h"

namespace {

using gx::Camera;
using gx::CameraBackgroundBrush;
using gx::experimental::FrameBuffer;
using gx::experimental::RenderTarget;
using gx::experimental::RenderTargetDepthStencil;
using gltest::GLCallLog;
using gltest::pixelAt;
using gltest::Rgba;

// The start value of -1 lies outside the 0 to 1 depth range, so a read that writes nothing cannot
// match an expected depth. Coordinates are GL pixels, counted from the bottom left.
float depthAt(int x, int y)
{
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// A 64 x 48 buffer with colour and depth-stencil, cleared to grey at depth
// 0.25, drawn into by a camera whose viewport is its right half.
class Brush : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before GL objects are made. TearDown still runs after such an early return.
        if (HasFatalFailure()) {
            return;
        }
        _fbo = FrameBuffer::create(1, 64, 48);
        // The fixture holds its own reference to the buffer, and to the camera below, until
        // TearDown releases it.
        _fbo->retain();
        _fbo->attachRenderTarget(RenderTarget::create(64, 48));
        _fbo->attachDepthStencilTarget(RenderTargetDepthStencil::create(64, 48));
        _fbo->setClearColor(gx::Color4F(0.5f, 0.5f, 0.5f, 0.5f));
        _fbo->setClearDepth(0.25f);
        // This gives every test a known baseline, grey 128 and depth 0.25, against which both a
        // change and the lack of one can be seen.
        _fbo->clearFBO();
        _camera = Camera::create();
        _camera->retain();
        _camera->setFrameBufferObject(_fbo);
        // Half of 64 is 32, so the viewport covers columns 32 to 63. The tests sample x = 48 as
        // inside and x = 16 as outside.
        _camera->setViewport(gx::experimental::Viewport(0.5f, 0, 0.5f, 1));
        _camera->apply();
        ASSERT_TRUE(_fbo->isComplete());
    }
    void TearDown() override
    {
        // The default frame buffer is bound again before the test's own buffer is released, so
        // later GL calls do not target a deleted one.
        FrameBuffer::applyDefaultFBO();
        GX_SAFE_RELEASE_NULL(_camera);
        GX_SAFE_RELEASE_NULL(_fbo);
        GLStateFixture::TearDown();
    }

    // Both pointers stay null when SetUp stops early, and the null-checking release macros in
    // TearDown rely on that.
    FrameBuffer* _fbo = nullptr;
    Camera* _camera = nullptr;
};

TEST_F(Brush, TheDefaultDepthBrushPutsTheViewportAtTheFarPlaneAndKeepsColourAndDepthState)
{
    ASSERT_NE(_camera->getBackgroundBrush(), nullptr);
    EXPECT_EQ(_camera->getBackgroundBrush()->getBrushType(), CameraBackgroundBrush::BrushType::DEPTH);
    struct DepthState {
        bool test;
        GLenum func;
        GLboolean write;
    };
    // The two rounds start from opposite settings, so a brush that left fixed depth state behind
    // would fail at least one. The first is also the hard one for writing: GL writes no depth
    // while the test is off or the mask is false, and GL_LESS would reject 1.0 against the stored
    // 0.25.
    for (const DepthState& before : {DepthState{false, GL_LESS, GL_FALSE}, DepthState{true, GL_GEQUAL, GL_TRUE}}) {
        if (before.test) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthFunc(before.func);
        glDepthMask(before.write);
        // Colour and stencil masks follow another rule than depth state: they are not given back
        // as they were, but are expected fully open afterwards. These partial masks make that
        // visible.
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        glStencilMask(0x3);

        _camera->clearBackground();

        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), before.test ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(gltest::integer(GL_DEPTH_FUNC), static_cast<GLint>(before.func));
        // 2 is neither GL_TRUE nor GL_FALSE, so a query that stores nothing fails the comparison.
        GLboolean write = 2;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
        EXPECT_EQ(write, before.write);
        GLboolean colourMask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        EXPECT_EQ(std::vector<int>(colourMask, colourMask + 4), std::vector<int>(4, GL_TRUE));
        // Only the low 20 bits are compared, which is enough to tell an open mask from the 0x3 set
        // above.
        EXPECT_EQ(gltest::integer(GL_STENCIL_WRITEMASK) & 0xFFFFF, 0xFFFFF);

        EXPECT_FLOAT_EQ(depthAt(48, 24), 1.0f) << "inside the viewport";
        // A depth of 0.25 here shows that the brush draws within the viewport and does not clear
        // the whole buffer.
        EXPECT_NEAR(depthAt(16, 24), 0.25f, 1e-6f) << "outside the viewport";
        EXPECT_EQ(pixelAt(48, 24), (Rgba{128, 128, 128, 128})) << "colour is left alone";
    }
    // The second round leaves the depth test on with GL_GEQUAL, so the state is set by hand before
    // the test ends.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(Brush, AColourBrushFillsTheViewportOpaqueAndSetsTheDepth)
{
    // The colour's alpha is 0.5, yet the pixels below must read alpha 255: the brush neither
    // blends with the grey nor stores its own alpha.
    auto* brush = CameraBackgroundBrush::createColorBrush(gx::Color4F(1, 0, 0, 0.5f), 0.5f);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::COLOR);
    _camera->setBackgroundBrush(brush);
    _camera->clearBackground();
    EXPECT_EQ(pixelAt(48, 24), (Rgba{255, 0, 0, 255}));
    // Column 33 and row 1 lie just inside the viewport's left and bottom edges, so the quad must
    // reach its borders and not only its middle.
    EXPECT_EQ(pixelAt(33, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(16, 24), (Rgba{128, 128, 128, 128}));
    EXPECT_NEAR(depthAt(48, 24), 0.75f, 1e-3f);  // clip z 0.5 in a 0..1 depth range

    // Nothing and none brushes draw nothing.
    _fbo->clearFBO();
    _camera->apply();
    _camera->setBackgroundBrush(CameraBackgroundBrush::createNoneBrush());
    _camera->clearBackground();
    // A null brush is a valid setting, and clearBackground must cope with it.
    _camera->setBackgroundBrush(nullptr);
    _camera->clearBackground();
    // clearFBO above put back the grey and the 0.25 that the red fill had replaced, so finding
    // them again proves that neither brush drew.
    EXPECT_EQ(pixelAt(48, 24), (Rgba{128, 128, 128, 128}));
    EXPECT_NEAR(depthAt(48, 24), 0.25f, 1e-6f);
}

// The depth brush only writes depth: on a buffer with colour alone it draws
// nothing, and so builds no program for it (the game's window has no depth
// buffer, and building that program was a cost of its first frame).
class DepthlessBrush : public gltest::GLStateFixture {};

TEST_F(DepthlessBrush, DrawsNothingWhereThereIsNoDepthToWrite)
{
    FrameBuffer* fbo = FrameBuffer::create(1, 16, 16);
    fbo->retain();
    fbo->attachRenderTarget(RenderTarget::create(16, 16));
    fbo->setClearColor(gx::Color4F(0.5f, 0.5f, 0.5f, 0.5f));
    fbo->clearFBO();
    Camera* camera = Camera::create();
    camera->retain();
    camera->setFrameBufferObject(fbo);
    camera->apply();
    ASSERT_TRUE(fbo->isComplete());
    // The cache is dropped first because an earlier test may have built the clear program already.
    // The count below then tells only what this clearBackground caused.
    gx::GLProgramCache::destroyInstance();
    {
        // The log's scope holds just the one call, so the set-up's GL calls and the read-back
        // below stay out of it.
        GLCallLog log;
        camera->clearBackground();
        EXPECT_TRUE(log.draws().empty());
    }
    // Looking the key up in the program map does not ask for the program, as getGLProgram would,
    // so the check itself cannot build it.
    EXPECT_EQ(gx::GLProgramCache::getInstance()->getPrograms().count(gx::GLProgram::SHADER_CAMERA_CLEAR), 0u);
    EXPECT_EQ(pixelAt(8, 8), (Rgba{128, 128, 128, 128}));
    FrameBuffer::applyDefaultFBO();
    camera->release();
    fbo->release();
}

// A running scene whose camera paints the window red with a colour brush,
// and a green sprite over the left half, drawn in the director's own frames
// (the director clears the window blue first).
class SceneCameras : public gltest::GLStateFixture {};

TEST_F(SceneCameras, AShownSceneClearsAndDrawsEveryFrameAndAHiddenOneDrawsNothing)
{
    gx::Director* director = gx::Director::getInstance();
    // Each painter has its own colour, so a pixel tells who touched it last: blue for the
    // director's clear, red for the brush, green for the sprite.
    director->setClearColor(gx::Color4F(0, 0, 1, 1));
    auto* scene = gx::Scene::create();
    scene->getDefaultCamera()->setBackgroundBrush(
        CameraBackgroundBrush::createColorBrush(gx::Color4F(1, 0, 0, 1), 0.0f));
    gx::Texture2D* white = gltest::whiteTexture();
    ASSERT_NE(white, nullptr);
    auto* sprite = gx::Sprite::createWithTexture(white, gx::Rect(0, 0, 2, 2));
    sprite->setAnchorPoint(gx::Vec2(0, 0));
    sprite->setPosition(gx::Vec2(0, 0));
    sprite->setScale(16, 32);  // 32 x 64: the window's left half
    sprite->setColor(gx::Color3B(0, 255, 0));
    scene->addChild(sprite);
    director->runWithScene(scene);
    // One frame runs outside the log, so the draw counts below cover only frames in which the
    // scene is already running.
    director->mainLoop();

    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    const Rgba blue{0, 0, 255, 255};
    // What one frame should show. A hidden scene makes no draws at all, so both samples keep the
    // director's blue.
    struct Frame {
        bool shown;
        size_t draws;  // the brush's quad, then the sprite's batch
        Rgba left;
        Rgba right;
    };
    // Shown again after hiding, it draws as it did before.
    for (const Frame& frame : {Frame{true, 2, green, red}, Frame{false, 0, blue, blue}, Frame{true, 2, green, red}}) {
        SCOPED_TRACE(frame.shown ? "shown" : "hidden");
        scene->setVisible(frame.shown);
        GLCallLog log;
        // The samples are at mid-height, one in each half: x = 16 under the sprite and x = 48
        // where only the brush paints.
        const std::vector<Rgba> seen = gltest::pixelsOfNextFrame({{{16, 32}}, {{48, 32}}});
        const std::vector<gltest::GLCall> draws = log.draws();
        ASSERT_EQ(draws.size(), frame.draws);
        // The buffer binding tells the two draws apart: the brush's quad is drawn with no array
        // buffer bound, the sprite's batch with one. Each has 6 vertices, two triangles. The fatal
        // size check above makes both indices valid.
        if (frame.draws == 2) {
            EXPECT_EQ(draws[0].bufferBound, 0u) << "the brush draws its quad first";
            EXPECT_EQ(draws[0].count, 6);
            EXPECT_NE(draws[1].bufferBound, 0u) << "then the renderer's batch";
            EXPECT_EQ(draws[1].count, 6);
        }
        EXPECT_EQ(seen, (std::vector<Rgba>{frame.left, frame.right}));
    }
    // The director is a shared instance, so the blue clear colour would otherwise carry over into
    // later tests.
    director->setClearColor(gx::Color4F(0, 0, 0, 1));
}

// Six faces, each one colour, written as PNG by the image writer.
class Cube : public gltest::GLStateFixture {
protected:
    // Writes one 3 x 3 PNG per colour and returns the paths in the order of the colours, so path i
    // is face i. Four channels are always supplied, and withAlpha selects the kind of file.
    std::vector<std::string> writeFaces(const std::vector<Rgba>& colours, bool withAlpha)
    {
        std::vector<std::string> paths;
        for (size_t i = 0; i < colours.size(); ++i) {
            std::vector<unsigned char> pixels;
            for (int p = 0; p < 3 * 3; ++p) {  // odd rows: RGB rows of 9 bytes test the unpack alignment
                for (int c = 0; c < 4; ++c) {
                    pixels.push_back(static_cast<unsigned char>(colours[i][c]));
                }
            }
            paths.push_back(_dir.file("face" + std::to_string(i) + ".png"));
            EXPECT_TRUE(gltest::savePng(paths.back(), pixels, 3, 3, withAlpha));
        }
        return paths;
    }

    // The directory belongs to the fixture, so the face files are still there when a test
    // initialises a cube a second time.
    testsupport::TempDir _dir;
};

// The order is that of GL's cube targets: +x, -x, +y, -y, +z, -z. All six colours differ, so
// swapped faces are noticed, and channels are only 0 or 255, so they can be compared exactly.
const std::vector<Rgba> kFaces = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                   {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

TEST_F(Cube, FacesGoToTheirTargetsAndASecondInitFreesTheFirstTexture)
{
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha ? "RGBA faces" : "RGB faces");
        const std::vector<std::string> p = writeFaces(kFaces, withAlpha);
        gx::TextureCube* cube = gx::TextureCube::create(p[0], p[1], p[2], p[3], p[4], p[5]);
        ASSERT_NE(cube, nullptr);
        const GLuint first = cube->getName();
        ASSERT_NE(first, 0u);
        // Creating a cube must leave no texture bound on unit 0.
        EXPECT_EQ(gltest::boundTexture(GL_TEXTURE0), 0u);
        glBindTexture(GL_TEXTURE_CUBE_MAP, first);
        for (int face = 0; face < 6; ++face) {
            GLint format = 0;
            // GL numbers the six face targets consecutively from positive x, so adding the face
            // index selects each one.
            glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            EXPECT_EQ(format, withAlpha ? GL_RGBA : GL_RGB) << face;
            uint8_t texel[3 * 3 * 4] = {};
            glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
            // Byte 32 starts the ninth and last texel, where a wrong row alignment shows. With
            // rows of 9 bytes padded to 12, the third row would be read from byte 24 instead of
            // 18, and its last texel from byte 30, past the 27 bytes of a tightly packed RGB face.
            EXPECT_EQ((Rgba{texel[32], texel[33], texel[34], texel[35]}), kFaces[face]) << face;
        }
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

        // Loading again must yield a live texture and delete the old one. Since the first name may
        // no longer be a texture, the new one has to get a different name.
        ASSERT_TRUE(cube->reloadTexture());
        EXPECT_NE(cube->getName(), 0u);
        EXPECT_FALSE(glIsTexture(first)) << "the first GL texture leaked";
    }
}

TEST_F(Cube, AFaceThatCannotBeLoadedFailsTheInitAndTheSkyBox)
{
    const std::vector<std::string> p = writeFaces(kFaces, false);
    const std::string missing = _dir.file("missing.png");
    const std::string broken = _dir.file("broken.png");
    // This file exists but does not decode, while the other bad path does not exist at all, so
    // both ways of failing are covered.
    testsupport::writeFile(broken, "not a png at all");
    // Earlier log lines are dropped, so the checks below can match only what the failing calls
    // write.
    forgetLines();
    // The bad face is the fourth, so the failure comes after good faces. The sky box below fails
    // on its sixth, and the cube's failure must reach the brush's creator as null.
    EXPECT_EQ(gx::TextureCube::create(p[0], p[1], p[2], missing, p[4], p[5]), nullptr);
    EXPECT_TRUE(logged("TextureCube: " + missing + ": "));
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush(p[0], p[1], p[2], p[3], p[4], broken), nullptr);
    EXPECT_TRUE(logged("TextureCube: " + broken + ": cannot be read or decoded"));

    // A good cube initialised again with a bad face fails and keeps no GL texture.
    gx::TextureCube* cube = gx::TextureCube::create(p[0], p[1], p[2], p[3], p[4], p[5]);
    ASSERT_NE(cube, nullptr);
    const GLuint first = cube->getName();
    EXPECT_FALSE(cube->init(p[0], p[1], p[2], p[3], p[4], missing));
    // A failed second init does not fall back to the old faces: the name becomes 0 and the first
    // texture is deleted.
    EXPECT_EQ(cube->getName(), 0u);
    EXPECT_FALSE(glIsTexture(first));
    forgetLines();
}

TEST_F(Cube, ASkyBoxShowsTheFaceTheCameraLooksAt)
{
    const std::vector<std::string> p = writeFaces(kFaces, false);
    auto* brush = CameraBackgroundBrush::createSkyboxBrush(p[0], p[1], p[2], p[3], p[4], p[5]);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getBrushType(), CameraBackgroundBrush::BrushType::SKYBOX);
    // A square aspect matches the 64 x 64 area, and pixel (32, 32) is at its centre, so the sample
    // lies on the camera's line of sight.
    auto* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setBackgroundBrush(brush);
    camera->apply();

    struct View {
        const char* name;
        gx::Vec3 target;
        gx::Vec3 up;
        int face;
    };
    // Face numbers index kFaces, so looking down -z must show face 5, magenta, and +z face 4,
    // cyan. A sky box that mirrored an axis would swap the two faces of a pair.
    const std::vector<View> views = {
        {"down -z", {0, 0, -1}, {0, 1, 0}, 5},
        {"down +z", {0, 0, 1}, {0, 1, 0}, 4},
        {"down +x", {1, 0, 0}, {0, 1, 0}, 0},
        {"down -x", {-1, 0, 0}, {0, 1, 0}, 1},
    };
    for (const View& view : views) {
        camera->lookAt(view.target, view.up);
        glClearColor(0, 0, 0, 1);
        // No face is black, so a view in which the sky box draws nothing fails instead of showing
        // the previous view's pixels.
        glClear(GL_COLOR_BUFFER_BIT);
        camera->clearBackground();
        EXPECT_EQ(pixelAt(32, 32), kFaces[view.face]) << view.name;
    }
    // Culling and the depth test are switched off by hand, so neither carries over from the sky
    // box's draws into what runs next.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

}  // namespace
