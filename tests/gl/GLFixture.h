#pragma once
// The fixture of every GL test: real windows under Xvfb with Mesa, the
// engine's log lines collected, and a teardown that fails the test when GL
// reports an error, whether the test's own calls left it pending or the
// engine's checked calls logged it.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "support/DirectorFixture.h"
#include "support/TestSupport.h"

namespace gltest {

class GLFixture : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        // A failure message must not wait for a click that never comes: the
        // dialogs found first on PATH close at once.
        for (const char* dialog : {"zenity", "xmessage"}) {
            testsupport::writeFile(_dialogs.file(dialog), "#!/bin/sh\nexit 0\n");
            std::filesystem::permissions(_dialogs.file(dialog), std::filesystem::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        _oldPath = path != nullptr ? path : "";
        setenv("PATH", (_dialogs.path() + ":" + _oldPath).c_str(), 1);
        // Views a test left to the pool go now, not in the middle of this test.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        _lines.clear();
        gx::Director::getInstance()->getConsole()->setForwarding(true);
        gx::GLContextAttrs attrs = {8, 8, 8, 8, 0, 0};  // the game's own
        gx::GLView::setGLContextAttrs(attrs);
    }
    void TearDown() override
    {
        if (glfwGetCurrentContext() != nullptr) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the test left a GL error pending";
        }
        for (const std::string& line : lines()) {
            EXPECT_EQ(line.find("GL error"), std::string::npos) << line;
        }
        DirectorFixture::TearDown();
        setenv("PATH", _oldPath.c_str(), 1);
    }

    // A window attached to the director, which holds it until the test ends.
    gx::GLViewImpl* openAttached(float width, float height)
    {
        gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron GL test", gx::Rect(0, 0, width, height), 1.0f);
        if (view != nullptr) {
            gx::Director::getInstance()->setOpenGLView(view);
        }
        return view;
    }

    // Every line the engine logged since the test began, in order.
    const std::vector<std::string>& lines()
    {
        for (std::string& line : gx::Director::getInstance()->getConsole()->takePendingLines()) {
            _lines.push_back(std::move(line));
        }
        return _lines;
    }
    bool logged(const std::string& text)
    {
        for (const std::string& line : lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Forgets the lines so far, for a test that provoked some on purpose.
    void forgetLines()
    {
        lines();
        _lines.clear();
    }

private:
    testsupport::TempDir _dialogs;
    std::string _oldPath;
    std::vector<std::string> _lines;
};

}  // namespace gltest
