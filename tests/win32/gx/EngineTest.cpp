// The engine as libgx.dll under Wine: its window clears to the director's
// colour, its file bodies keep the engine's rules on Windows paths, and its
// system-font text finds a font in the Windows fonts folder.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/GXCommon.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/gxTypes.h"

namespace {

TEST(WindowsEngine, WindowClearsToTheDirectorsColour)
{
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron engine test", gx::Rect(0, 0, 64, 48), 1.0f);
    ASSERT_NE(view, nullptr);
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(view);
    std::uint8_t middle[4] = {};
    // Read before the swap, while the frame is still in the back buffer.
    director->getEventDispatcher()->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
        glReadPixels(32, 24, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, middle);
    });
    for (const gx::Color4F& colour : {gx::Color4F(0.2f, 0.4f, 0.6f, 1.0f), gx::Color4F(1.0f, 0.0f, 0.0f, 1.0f)}) {
        director->setClearColor(colour);
        director->mainLoop();
        EXPECT_NEAR(middle[0], colour.r * 255, 1);
        EXPECT_NEAR(middle[1], colour.g * 255, 1);
        EXPECT_NEAR(middle[2], colour.b * 255, 1);
        EXPECT_EQ(middle[3], 255);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    director->end();
    director->mainLoop();
}

class WindowsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = gx::FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
        // A folder whose name is not ASCII: the system takes it as UTF-16.
        folder = files->getWritablePath() + "Pr\xc3\xbc" "fung/";
        files->removeDirectory(folder);
    }
    void TearDown() override { EXPECT_TRUE(files->removeDirectory(folder)); }

    gx::FileUtils* files = nullptr;
    std::string folder;
};

TEST_F(WindowsFiles, WritableFolderLiesInTheLocalApplicationData)
{
    const std::string writable = files->getWritablePath();
    EXPECT_NE(writable.find("/tests_win32_engine/"), std::string::npos) << writable;
    EXPECT_TRUE(files->isAbsolutePath(writable)) << writable;
    EXPECT_TRUE(files->isDirectoryExist(writable)) << writable;
}

TEST_F(WindowsFiles, AbsolutePathsAreDrivesAndRoots)
{
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {{"C:/Games", true}, {"c:\\Games", true}, {"\\\\server\\share", true}, {"/top", true},
                 {"C:", false},      {"Games/C:/x", false}, {"Resources", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(files->isAbsolutePath(c.path), c.absolute) << c.path;
    }
}

TEST_F(WindowsFiles, WritesReplaceAFileAndKeepEveryByte)
{
    ASSERT_TRUE(files->createDirectory(folder + "inner/"));
    const std::string path = folder + "inner/s\xc3\xa4ve.txt";
    ASSERT_TRUE(files->writeStringToFile("first\n", path));
    // A second write replaces the first (the temporary file is renamed over
    // it); line feeds stay single bytes.
    ASSERT_TRUE(files->writeStringToFile("second\nline\n", path));
    EXPECT_EQ(files->getStringFromFile(path), "second\nline\n");
    EXPECT_EQ(files->getFileSize(path), 12);
    // Nothing of the temporary files is left beside it.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(folder + "inner/"))) {
        ++entries;
        EXPECT_EQ(entry.path().filename().u8string(), "s\xc3\xa4ve.txt");
    }
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(files->renameFile(path, folder + "renamed.txt"));
    EXPECT_FALSE(files->isFileExist(path));
    EXPECT_TRUE(files->removeFile(folder + "renamed.txt"));
}

TEST(WindowsFonts, SystemFontTextIsDrawn)
{
    // Found through the fonts the system lists (Wine lists the host's DejaVu).
    gx::FontDefinition font;
    font._fontName = "DejaVu Sans";
    font._fontSize = 20;
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const gx::Data pixels = gx::Device::getTextureDataForText("Halvaron", font, gx::Device::TextAlign::CENTER,
                                                             width, height, premultiplied);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    ASSERT_EQ(pixels.getSize(), static_cast<int64_t>(width) * height * 4);
    // Some pixel carries ink.
    bool ink = false;
    for (int64_t i = 3; i < pixels.getSize() && !ink; i += 4) {
        ink = pixels.getBytes()[i] != 0;
    }
    EXPECT_TRUE(ink);
}

}  // namespace
