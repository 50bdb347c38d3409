// Screen capture in a real context: the saved PNG is decoded by a Python reader.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GLFixture.h"
#include "runtime/GXAsyncTaskPool.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXScheduler.h"
#include "runtime/gxTypes.h"
#include "runtime/gxUtils.h"
#include "support/ScopedWritablePath.h"
#include "support/TestSupport.h"

namespace {

using gx::Director;

class CaptureScreen : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(64, 48), nullptr);
        // The frame is read from a frame buffer whose texture is blue below and
        // red above (filled, not drawn: drawing under Xvfb leaves Mesa
        // allocations that the leak checker cannot trace to their library).
        // A frame read upside down shows at once.
        Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_DRAW, [this](gx::EventCustom*) {
                if (_frameBuffer == 0) {
                    std::vector<unsigned char> pixels(64 * 48 * 4);
                    for (size_t i = 0; i < pixels.size(); i += 4) {
                        pixels[i + (i < pixels.size() / 2 ? 2 : 0)] = 255;  // GL's rows run bottom-up
                        pixels[i + 3] = 255;
                    }
                    glGenTextures(1, &_texture);
                    glBindTexture(GL_TEXTURE_2D, _texture);
                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 48, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
                    glGenFramebuffers(1, &_frameBuffer);
                    glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
                }
                glBindFramebuffer(GL_FRAMEBUFFER, _frameBuffer);
            });
    }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_frameBuffer);
        glDeleteTextures(1, &_texture);
        GLFixture::TearDown();
    }

    // A completion callback that notes its name, its result and its path,
    // and that it ran on the main thread.
    std::function<void(bool, const std::string&)> noting(const std::string& name)
    {
        return [this, name](bool succeeded, const std::string& path) {
            EXPECT_EQ(std::this_thread::get_id(), _mainThread);
            _calls.push_back(name + (succeeded ? " saved " : " failed ") + path);
        };
    }
    // Runs main-thread work until count callbacks came (at most 20 s), then a few rounds more.
    void waitForCalls(size_t count)
    {
        gx::Scheduler* scheduler = Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (_calls.size() < count && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 5; ++i) {
            scheduler->update(0.016f);
        }
    }
    // "colour-type width height" and the pixels as hex, top row first.
    void decode(const std::string& png, std::string* header, std::string* pixels)
    {
        ASSERT_EQ(testsupport::runCommand("/usr/bin/python3 '" HALVARON_SOURCE_DIR "/tests/support/png_reader.py' '" +
                                          png + "' > '" + png + ".txt'"),
                  0);
        std::istringstream fields(testsupport::readFile(png + ".txt"));
        std::string type, width, height, chunks;
        fields >> type >> width >> height >> chunks >> *pixels;
        *header = type + " " + width + " " + height;
    }

    testsupport::ScopedWritablePath _writable;
    GLuint _texture = 0;
    GLuint _frameBuffer = 0;
    std::thread::id _mainThread = std::this_thread::get_id();
    std::vector<std::string> _calls;
};

TEST_F(CaptureScreen, TheFinishedFrameIsSavedUprightAsRgbOncePerFrame)
{
    gx::utils::captureScreen(noting("first"), "shot.png");
    gx::utils::captureScreen(noting("second"), "second.png");  // the same frame: dropped
    Director::getInstance()->mainLoop();
    waitForCalls(1);
    EXPECT_EQ(_calls, std::vector<std::string>{"first saved " + _writable.file("shot.png")});
    EXPECT_FALSE(std::ifstream(_writable.file("second.png")).good());

    std::string header, pixels;
    decode(_writable.file("shot.png"), &header, &pixels);
    EXPECT_EQ(header, "2 64 48");  // RGB, the window's size
    const size_t rowChars = 64 * 3 * 2;
    ASSERT_EQ(pixels.size(), rowChars * 48);
    EXPECT_EQ(pixels.substr(0, 6), "ff0000");                // top left
    EXPECT_EQ(pixels.substr(rowChars * 23, 6), "ff0000");    // last red row
    EXPECT_EQ(pixels.substr(rowChars * 24, 6), "0000ff");    // first blue row
    EXPECT_EQ(pixels.substr(rowChars * 47, 6), "0000ff");    // bottom left
}

TEST_F(CaptureScreen, ACaptureWhileAnotherIsSavingFailsAtOnce)
{
    // The I/O worker is held busy, so the first capture is still saving when the second starts.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    gx::AsyncTaskPool::getInstance()->enqueue(
        gx::AsyncTaskPool::TaskType::TASK_IO, [](void*) {}, nullptr, [&] {
            std::unique_lock<std::mutex> lock(mutex);
            opened.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
        });

    testsupport::TempDir elsewhere;
    const std::string absolute = elsewhere.file("a.png");
    gx::utils::captureScreen(noting("a"), absolute);
    Director::getInstance()->mainLoop();
    gx::utils::captureScreen(noting("b"), "b.png");
    Director::getInstance()->mainLoop();
    EXPECT_EQ(_calls, std::vector<std::string>{"b failed b.png"});

    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    opened.notify_all();
    waitForCalls(2);
    EXPECT_EQ(_calls, (std::vector<std::string>{"b failed b.png", "a saved " + absolute}));
    EXPECT_TRUE(std::ifstream(absolute).good());
}

}  // namespace
