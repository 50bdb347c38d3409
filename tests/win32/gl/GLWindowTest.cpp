// The cross-built window and GL libraries (GLFW's Win32/WGL back end and
// glew32.dll, from scripts/windows-deps.sh) under Wine: a window's GL
// context, cleared to a colour, reads back that colour, with the shared
// C++ runtime DLLs beside the program.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdint>

#include "win32/WindowsProc.h"

namespace {

TEST(WindowsGL, WindowClearedToAColourReadsItBack)
{
    ASSERT_EQ(GLFW_TRUE, glfwInit());
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 48, "Halvaron GL", nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    glfwMakeContextCurrent(window);
    ASSERT_EQ(static_cast<GLenum>(GLEW_OK), glewInit());
    // Vertical sync is reached through the same context's extension.
    EXPECT_NE(nullptr, wglGetProcAddress("wglSwapIntervalEXT"));

    glViewport(0, 0, 64, 48);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    std::uint8_t pixel[4] = {};
    glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(GL_NO_ERROR, static_cast<int>(glGetError()));
    EXPECT_NEAR(51, pixel[0], 1);
    EXPECT_NEAR(102, pixel[1], 1);
    EXPECT_NEAR(153, pixel[2], 1);
    EXPECT_EQ(255, pixel[3]);

    glfwDestroyWindow(window);
    glfwTerminate();
}

}  // namespace
