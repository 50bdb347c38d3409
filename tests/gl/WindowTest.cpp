// The desktop window in a real GL context (Xvfb with Mesa).
#include <gtest/gtest.h>

#include <cstring>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "PixelWindow.h"
#include "platform/GXApplication.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXScheduler.h"
#include "runtime/gxTypes.h"
#include "scene/GXCamera.h"
#include "scene/GXScene.h"
#include "support/Owned.h"
#include "support/TestSupport.h"

// GLFW's X11 window of a GLFW window (glfw3native.h needs headers we do not install).
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace {

using gx::Director;
using gx::GLViewImpl;

// Every window test checks GL errors at its end (see GLFixture).
using Window = gltest::GLFixture;

TEST_F(Window, OpensWithACurrentGL2ContextAndGLEW)
{
    GLViewImpl* view = openAttached(320, 200);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_FALSE(view->windowShouldClose());
    EXPECT_EQ(glfwGetCurrentContext(), view->getWindow());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 320);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 200);
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(view->getWindow(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);

    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_GE(std::atof(version), 2.0) << version;
    EXPECT_TRUE(glewIsSupported("GL_VERSION_2_0"));
    EXPECT_TRUE(logged("Ready for GLSL"));
    EXPECT_TRUE(logged("Ready for OpenGL 2.0"));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_PROGRAM_POINT_SIZE));

    // The configuration read the same strings from the driver.
    gx::Configuration* conf = gx::Configuration::getInstance();
    EXPECT_EQ(conf->getValue("gl.version").asString(), version);
    EXPECT_EQ(conf->getValue("gl.renderer").asString(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(conf->getValue("gl.vendor").asString(), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_GT(conf->getMaxTextureSize(), 0);

    // Each extension flag follows the driver's extension text; NPOT is always on,
    // and vertex array objects are never shared whatever the driver says.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    const bool s3tc = std::strstr(extensions, "GL_EXT_texture_compression_s3tc") != nullptr;
    const bool vao = std::strstr(extensions, "vertex_array_object") != nullptr;
    EXPECT_EQ(conf->supportsS3TC(), s3tc);
    EXPECT_EQ(conf->getValue("gl.supports_S3TC").asBool(), s3tc);
    EXPECT_EQ(conf->getValue("gl.supports_vertex_array_object").asBool(), vao);
    EXPECT_FALSE(conf->supportsShareableVAO());
    EXPECT_TRUE(conf->supportsNPOT());
    EXPECT_TRUE(conf->getValue("gl.supports_NPOT").asBool());
    EXPECT_EQ(conf->getValue("gl.supports_ETC1").getType(), gx::Value::Type::BOOLEAN);
}

TEST_F(Window, AttachingSetsPremultipliedBlendingNoDepthTestAndTheQuadPattern)
{
    ASSERT_NE(openAttached(320, 200), nullptr);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    Director::getInstance()->setAlphaBlending(false);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    Director::getInstance()->setAlphaBlending(true);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    // The quad index pattern went up once, into the quad index buffer.
    gx::Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_TRUE(renderer->isGLViewAssigned());
    std::vector<GLuint> indices(static_cast<size_t>(gx::Renderer::QUAD_CAPACITY) * 6);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, renderer->getQuadBuffers()[1]);
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                       indices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    EXPECT_EQ(std::vector<GLuint>(indices.begin(), indices.begin() + 12),
              (std::vector<GLuint>{0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5}));
    // Past what 16 bits could address.
    const GLuint last = gx::Renderer::QUAD_CAPACITY * 4 - 4;
    EXPECT_EQ(std::vector<GLuint>(indices.end() - 6, indices.end()),
              (std::vector<GLuint>{last, last + 1, last + 2, last + 3, last + 2, last + 1}));
    EXPECT_GT(last, 65535u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Window, EveryFrameStartsFromTheClearColour)
{
    ASSERT_NE(openAttached(64, 48), nullptr);
    Director* director = Director::getInstance();
    gltest::Rgba corner{};
    gltest::Rgba middle{};
    // Read before the swap, while the frame is still in the back buffer.
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
        corner = gltest::pixelAt(0, 0);
        middle = gltest::pixelAt(32, 24);
    });

    director->setClearColor(gx::Color4F(0.2f, 0.4f, 0.6f, 1.0f));
    director->mainLoop();
    EXPECT_EQ(corner, (gltest::Rgba{51, 102, 153, 255}));
    EXPECT_EQ(middle, corner);

    director->setClearColor(gx::Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    director->mainLoop();
    EXPECT_EQ(middle, (gltest::Rgba{255, 0, 0, 255}));
}

TEST_F(Window, AnEndedWindowAndItsDirectorLeaveTheNextOnesAlone)
{
    // The first window and director end before any frame, so the autorelease
    // pool still holds the old view and the window's frame buffer record.
    ASSERT_NE(openAttached(64, 48), nullptr);
    Director::getInstance()->setClearColor(gx::Color4F(1.0f, 0.0f, 0.0f, 1.0f));
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();

    GLViewImpl* second = openAttached(64, 48);
    ASSERT_NE(second, nullptr);
    Director* director = Director::getInstance();
    gltest::Rgba pixel{};
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                           [&](gx::EventCustom*) { pixel = gltest::pixelAt(10, 10); });
    director->mainLoop();  // drains the pool: the old view goes, with its own window only
    director->mainLoop();
    EXPECT_TRUE(second->isOpenGLReady());
    EXPECT_EQ(glfwGetCurrentContext(), second->getWindow());
    EXPECT_EQ(pixel, (gltest::Rgba{0, 0, 0, 255}));  // this director's black, not the red before
}

TEST_F(Window, ASceneWhoseLastCameraDrawsIntoAFrameBufferLeavesTheWindowBound)
{
    GLViewImpl* view = openAttached(64, 48);
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    auto* scene = gx::Scene::create();
    auto* camera = new gx::Camera();
    camera->autorelease();
    camera->initDefault();
    camera->setCameraFlag(2);
    auto* target = gx::experimental::FrameBuffer::create(1, 64, 48);
    camera->setFrameBufferObject(target);
    scene->addChild(camera);
    scene->getDefaultCamera()->setVisible(false);  // the frame-buffer camera is the only one drawing
    scene->onEnter();

    scene->render(director->getRenderer());
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(static_cast<unsigned int>(bound), target->getFBO());
    EXPECT_EQ(static_cast<unsigned int>(bound), gx::experimental::FrameBuffer::getOrCreateDefaultFBO(view)->getFBO());
    scene->onExit();
}

// Asks for stereo first, which no Xvfb visual offers, so only the retry with
// GLFW's default hints can succeed.
class StereoFirstView : public GLViewImpl {
public:
    bool open() { return initWithRect("Halvaron retry test", gx::Rect(0, 0, 200, 100), 1.0f); }

protected:
    void applyWindowHints() override
    {
        GLViewImpl::applyWindowHints();
        glfwWindowHint(GLFW_STEREO, GLFW_TRUE);
    }
};

TEST_F(Window, AFailedFirstAttemptIsRetriedWithDefaultHints)
{
    testsupport::Owned<StereoFirstView> view(new StereoFirstView());
    EXPECT_TRUE(view->open());
    EXPECT_TRUE(view->isOpenGLReady());
    // The first attempt's failure is what GLFW said last.
    EXPECT_NE(view->getLastGLFWError().find("GLFW error 0x10009"), std::string::npos) << view->getLastGLFWError();
    EXPECT_FALSE(logged("OpenGL Error"));
}

TEST_F(Window, WhenBothAttemptsFailThePlayerIsToldWhyAndNoViewIsMade)
{
    // GLFW refuses a window of no size whatever the hints say.
    GLViewImpl* view = GLViewImpl::createWithRect("Halvaron", gx::Rect(0, 0, 0, 0), 1.0f);
    EXPECT_EQ(view, nullptr);
    ASSERT_EQ(lines().size(), 1u);
    const std::string& line = lines()[0];
    EXPECT_EQ(line.rfind("OpenGL Error: There was an error trying to create the OpenGL window. More specifically, "
                         "glfwCreateWindow() failed.\n\nThe most common fix",
                         0),
              0u)
        << line;
    EXPECT_NE(line.find("Detailed instructions here: https://"), std::string::npos);
    EXPECT_NE(line.find("\n\nGLFW error 0x10004\nInvalid window size 0x0\n"), std::string::npos) << line;
    EXPECT_EQ(gx::GLFWEventHandler::getGLViewImpl(), nullptr);  // the half-made view is gone
}

// A display that cannot be opened stops GLFW itself: the one line says so
// in GLFW's words, not as a later call's "not initialized".
TEST_F(Window, WhenGLFWCannotStartTheLogSaysWhyOnceAndNoViewIsMade)
{
    struct Case {
        const char* display;  // null: no DISPLAY at all
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, "X11: The DISPLAY environment variable is missing"},
        {":4242", "X11: Failed to open display :4242"},  // no server there
    };
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        forgetLines();
        if (c.display != nullptr) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        GLViewImpl* view = GLViewImpl::createWithRect("Halvaron", gx::Rect(0, 0, 320, 200), 1.0f);
        if (!savedDisplay.empty()) {
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        }
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(lines(), std::vector<std::string>{std::string("OpenGL Error: The window system could not be "
                                                                "started: glfwInit() failed (GLFW error 0x10008: ") +
                                                    c.reason + ").\n"});
        EXPECT_EQ(gx::GLFWEventHandler::getGLViewImpl(), nullptr);
    }
    // With the display back, GLFW starts again for the next view.
    EXPECT_NE(openAttached(64, 48), nullptr);
}

// Its window opens, but GL's entry points cannot be loaded, as on a driver
// that GLEW does not understand.
class NoGLEWView : public GLViewImpl {
public:
    bool open() { return initWithRect("Halvaron GLEW test", gx::Rect(0, 0, 200, 100), 1.0f); }

protected:
    unsigned int startGLEW() override { return GLEW_ERROR_NO_GL_VERSION; }
};

TEST_F(Window, WhenGLEWCannotStartThePlayerIsToldAndTheViewFails)
{
    {
        testsupport::Owned<NoGLEWView> view(new NoGLEWView());
        EXPECT_FALSE(view->open());
    }
    EXPECT_EQ(gx::GLFWEventHandler::getGLViewImpl(), nullptr);
    EXPECT_EQ(glfwGetCurrentContext(), nullptr);  // its window went with it
    std::vector<std::string> failures;
    for (const std::string& line : lines()) {
        if (line.rfind("OpenGL Error: ", 0) == 0) {
            failures.push_back(line);
        }
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("OpenGL Error: There was an error trying to create the OpenGL window. More "
                                "specifically, glewInit() failed (Missing GL version).\n\nThe most common fix",
                                0),
              0u)
        << failures[0];
    EXPECT_FALSE(logged("Ready for GLSL"));
}

TEST_F(Window, AKeyPressedOnTheWindowArrivesOncePressedAndOnceReleased)
{
    GLViewImpl* view = openAttached(200, 100);
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    std::vector<std::string> keys;
    auto* listener = gx::EventListenerKeyboard::create();
    listener->onKeyPressed = [&](gx::EventKeyboard::KeyCode code, gx::Event*) {
        keys.push_back("pressed " + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyReleased = [&](gx::EventKeyboard::KeyCode code, gx::Event*) {
        keys.push_back("released " + std::to_string(static_cast<int>(code)));
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    director->mainLoop();  // the window is mapped and its first events are in

    // Sent to this window only, so windows of tests running beside it see nothing.
    const std::string command =
        "xdotool key --delay 0 --window " + std::to_string(glfwGetX11Window(view->getWindow())) + " a";
    ASSERT_EQ(testsupport::runCommand(command), 0);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (keys.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        director->mainLoop();
        glfwWaitEventsTimeout(0.01);
    }
    for (int i = 0; i < 5; ++i) {  // and nothing more comes after
        director->mainLoop();
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"pressed 124", "released 124"}));
}

// Closes its window from inside the loop after a few frames, as the window
// manager's close button would.
class ClosingApp : public gx::Application {
public:
    bool applicationDidFinishLaunching() override
    {
        GLViewImpl* view = GLViewImpl::createWithRect("Halvaron close test", gx::Rect(0, 0, 160, 120), 1.0f);
        if (view == nullptr) {
            return false;
        }
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->getScheduler()->schedulePerFrame(
            [this, view](float) {
                if (++frames == 3) {
                    glfwSetWindowShouldClose(view->getWindow(), GLFW_TRUE);
                }
            },
            this, 0, false);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int frames = 0;
};

TEST_F(Window, ClosingTheWindowEndsTheLoopAndTearsDownOnce)
{
    Director* before = Director::getInstance();
    int ends = 0;
    {
        ClosingApp app;
        app.setAnimationInterval(0);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.frames, 3);
        ends = before != Director::getInstance() ? 1 : 0;
    }
    EXPECT_EQ(ends, 1);  // the old director is gone and a new one was made on demand
    EXPECT_EQ(gx::GLFWEventHandler::getGLViewImpl(), nullptr);  // and the window with its view
}

}  // namespace
