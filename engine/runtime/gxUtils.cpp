#include "runtime/gxUtils.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sys/time.h>

#include <GL/glew.h>

#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "platform/GXImage.h"
#include "renderer/GXAffineTransform.h"
#include "renderer/GXGLCheck.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXAsyncTaskPool.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXNode.h"

namespace gx {

namespace utils {

double atof(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    // Long texts are cut to what fits in the buffer; no number is that long.
    char buffer[256];
    std::strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';

    // Values written with more decimals than a float holds read the same
    // everywhere when the surplus is dropped before parsing.
    if (char* point = std::strchr(buffer, '.')) {
        const size_t at = static_cast<size_t>(point - buffer);
        if (at <= 247) {
            point[8] = '\0';
        }
    }
    return std::strtod(buffer, nullptr);
}

double gettime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

int64_t getTimeInMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;  // keep searching
    });
    return found;
}

Rect getCascadeBoundingBox(Node* node)
{
    Rect box;
    bool merged = false;
    auto add = [&box, &merged](const Rect& rect) {
        box = merged ? box.unionWithRect(rect) : rect;
        merged = true;
    };
    for (Node* child : node->getChildren()) {
        if (!child->isVisible()) {
            continue;
        }
        const Rect childBox = getCascadeBoundingBox(child);
        if (childBox.size.width > 0 && childBox.size.height > 0) {
            add(childBox);
        }
    }
    const Size& content = node->getContentSize();
    if (content.width > 0 && content.height > 0) {
        add(RectApplyAffineTransform(Rect(0, 0, content.width, content.height),
                                     node->getNodeToWorldAffineTransform()));
    }
    return box;
}

// ---- the screen capture ------------------------------------------------------------------

// Runs after everything else of the frame it is queued in; lives for the whole process.
CustomCommand s_captureScreenCommand;
// The listener waiting for the end of the frame's drawing; null when no capture is pending.
EventListenerCustom* s_captureScreenListener = nullptr;

void captureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    if (s_captureScreenListener != nullptr) {
        return;  // one capture per frame: the later request is dropped
    }
    s_captureScreenCommand.init(std::numeric_limits<float>::max());
    s_captureScreenCommand.func = [afterCaptured, filename] { onCaptureScreen(afterCaptured, filename); };
    s_captureScreenListener = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            Director* director = Director::getInstance();
            director->getEventDispatcher()->removeEventListener(s_captureScreenListener);
            s_captureScreenListener = nullptr;
            director->getRenderer()->addCommand(&s_captureScreenCommand);
            director->getRenderer()->render();
        });
}

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    // From the start of a capture until its callback has run; the saved flag
    // is written on the I/O worker and read on the main thread after the pool
    // hands the callback over.
    static bool startedCapture = false;
    static bool succeedSaveToFile = false;
    if (startedCapture) {
        if (afterCaptured) {
            afterCaptured(false, filename);
        }
        return;
    }
    startedCapture = true;

    GLView* glView = Director::getInstance()->getOpenGLView();
    const Size frameSize = glView->getFrameSize();
    const float scale = glView->getFrameZoomFactor() * static_cast<float>(glView->getRetinaFactor());
    const int width = static_cast<int>(frameSize.width * scale);
    const int height = static_cast<int>(frameSize.height * scale);
    const size_t rowBytes = static_cast<size_t>(width) * 4;

    std::vector<unsigned char> buffer(rowBytes * static_cast<size_t>(height));
    GX_GL_CHECK(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GX_GL_CHECK(glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data()));
    // GL's rows run bottom-up; the file's top-down.
    std::vector<unsigned char> upright(buffer.size());
    for (int row = 0; row < height; ++row) {
        std::memcpy(&upright[static_cast<size_t>(height - 1 - row) * rowBytes],
                    &buffer[static_cast<size_t>(row) * rowBytes], rowBytes);
    }

    Image* image = new (std::nothrow) Image();
    if (image == nullptr || !image->initWithRawData(upright.data(), static_cast<ssize_t>(upright.size()), width,
                                                    height, 8, false)) {
        GX_SAFE_RELEASE(image);
        if (afterCaptured) {
            afterCaptured(false, "");
        }
        startedCapture = false;
        return;
    }

    FileUtils* files = FileUtils::getInstance();
    const std::string outputFile = files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [afterCaptured, outputFile](void*) {
            if (afterCaptured) {
                afterCaptured(succeedSaveToFile, outputFile);
            }
            startedCapture = false;
        },
        nullptr,
        [image, outputFile] {
            succeedSaveToFile = image->saveToFile(outputFile, true);
            // The worker holds the only reference: no other thread counts on it.
            image->release();
        });
}

}  // namespace utils

int gxNextPOT(int x)
{
    // Worked on the unsigned pattern so that the edge values wrap instead of
    // overflowing; the shifts copy the sign bit down as an arithmetic shift
    // would.
    uint32_t v = static_cast<uint32_t>(x) - 1u;
    const uint32_t sign = v & 0x80000000u;
    for (int shift = 1; shift <= 16; shift *= 2) {
        uint32_t shifted = v >> shift;
        if (sign != 0) {
            shifted |= ~(0xFFFFFFFFu >> shift);
        }
        v |= shifted;
    }
    return static_cast<int>(v + 1u);
}

}  // namespace gx
