// Checked GL calls in a real context: in a debug build a bad call is logged
// where it was made; in a build with NDEBUG (RelWithDebInfo, Release) the
// wrapper makes the call alone, and its error waits for whoever asks next.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <functional>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "renderer/GXGLCheck.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"

namespace {

using GLCheck = gltest::GLFixture;

#ifndef NDEBUG
constexpr bool kChecked = true;
#else
constexpr bool kChecked = false;
#endif

struct BadCall {
    const char* name;
    std::function<int()> call;  // makes one checked call and returns its line
    GLenum error;               // the error it raises
    std::string expected;       // the logged text before " at file:line"
};

TEST_F(GLCheck, ABadCallIsLoggedAtItsLineInDebugAndLeftPendingWithNDEBUG)
{
    ASSERT_NE(openAttached(32, 32), nullptr);
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const std::vector<BadCall> cases = {
        {"invalid enum", [] { GX_GL_CHECK(glEnable(GL_TEXTURE_WRAP_S)); return __LINE__; }, GL_INVALID_ENUM,
         "GL error GL_INVALID_ENUM (0x0500) after glEnable(GL_TEXTURE_WRAP_S)"},
        {"invalid value", [] { GX_GL_CHECK(glViewport(0, 0, -1, -1)); return __LINE__; }, GL_INVALID_VALUE,
         "GL error GL_INVALID_VALUE (0x0501) after glViewport(0, 0, -1, -1)"},
        {"a texture bound to a target it was not made for",
         [cube] { GX_GL_CHECK(glBindTexture(GL_TEXTURE_2D, cube)); return __LINE__; }, GL_INVALID_OPERATION,
         "GL error GL_INVALID_OPERATION (0x0502) after glBindTexture(GL_TEXTURE_2D, cube)"},
        // The wrapper keeps the call's value, so it can stand inside a condition.
        {"a call whose value is used",
         [] {
             const GLboolean on = GX_GL_CHECK(glIsEnabled(GL_TEXTURE_WRAP_T)); const int line = __LINE__;
             EXPECT_EQ(on, GL_FALSE);
             return line;
         },
         GL_INVALID_ENUM, "GL error GL_INVALID_ENUM (0x0500) after glIsEnabled(GL_TEXTURE_WRAP_T)"},
    };
    for (const BadCall& c : cases) {
        SCOPED_TRACE(c.name);
        forgetLines();
        const int line = c.call();
        if (kChecked) {
            ASSERT_EQ(lines().size(), 1u);
            EXPECT_EQ(lines()[0], c.expected + " at " + __FILE__ + ":" + std::to_string(line) + "\n");
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // the check drained it
        } else {
            // The call was made all the same: its error is still pending.
            EXPECT_EQ(lines(), std::vector<std::string>{});
            EXPECT_EQ(glGetError(), c.error);
        }
    }
    forgetLines();
    glDeleteTextures(1, &cube);
}

TEST_F(GLCheck, AGoodFrameLogsNothing)
{
    ASSERT_NE(openAttached(64, 48), nullptr);
    gx::Director* director = gx::Director::getInstance();
    director->runWithScene(gx::Scene::create());
    for (int frame = 0; frame < 3; ++frame) {
        director->mainLoop();
    }
    forgetLines();  // opening the window logs its GL version
    director->mainLoop();
    EXPECT_EQ(lines(), std::vector<std::string>{});
}

}  // namespace
