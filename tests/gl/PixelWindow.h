#pragma once
// Drawing nodes into the GL tests' 64 x 64 window with node units equal to
// window pixels, reading the pixels back, and the pictures to draw from.

#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/GXImage.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXNode.h"
#include "support/Owned.h"

namespace gltest {

// Red, green, blue and alpha, each 0 .. 255; as ints, so that a failed
// comparison prints numbers and a table of colours needs no casts.
using Rgba = std::array<int, 4>;

// The pixel at (x, y), counted from the bottom left, of the framebuffer bound
// for reading: the window's, or the one the test bound itself.
inline Rgba pixelAt(int x, int y)
{
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// Runs the next frame through advance (one pass of the director's loop by
// default; a test on a hand clock moves its clock first) and calls read once
// drawing is done, before the swap, with the window's framebuffer bound.
inline void onNextFrame(const std::function<void()>& read,
                        const std::function<void()>& advance = [] { gx::Director::getInstance()->mainLoop(); })
{
    gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
    auto* listener = dispatcher->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) {
        gx::experimental::FrameBuffer::applyDefaultFBO();
        read();
    });
    advance();
    dispatcher->removeEventListener(listener);
}

// Runs one frame of the director and reads the window's pixels at the
// points once drawing is done, before the swap.
inline std::vector<Rgba> pixelsOfNextFrame(const std::vector<std::array<int, 2>>& points)
{
    std::vector<Rgba> seen;
    onNextFrame([&] {
        for (const auto& p : points) {
            seen.push_back(pixelAt(p[0], p[1]));
        }
    });
    return seen;
}

// Saves w x h RGBA8888 pixels, top row first, as a PNG file; withAlpha
// false writes RGB only. False when the image cannot be made or written.
inline bool savePng(const std::string& path, const std::vector<unsigned char>& rgba, int w, int h,
                    bool withAlpha = true)
{
    testsupport::Owned<gx::Image> image(new gx::Image());
    return image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), w, h, 8) &&
           image->saveToFile(path, !withAlpha);
}

// A 2 x 2 opaque white RGBA texture, autoreleased (null if GL refused it).
inline gx::Texture2D* whiteTexture()
{
    const std::vector<unsigned char> white(2 * 2 * 4, 255);
    auto* texture = new gx::Texture2D();
    texture->autorelease();
    const bool made = texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                                            gx::Texture2D::PixelFormat::RGBA8888, 2, 2, gx::Size(2, 2));
    return made ? texture : nullptr;
}

// Clears the window black, visits the node under an identity projection
// with (0, 0) .. (64, 64) mapped onto the window, and renders the queue.
// parentFlags are what a parent would pass down: FLAGS_TRANSFORM_DIRTY makes
// the node redo what depends on its transform even when it has not moved.
inline void drawInWindow(gx::Node* node, uint32_t parentFlags = 0)
{
    gx::Director* director = gx::Director::getInstance();
    director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gx::Mat4 toClip;
    gx::Mat4::createTranslation(-1, -1, 0, &toClip);
    gx::Mat4 scale;
    gx::Mat4::createScale(2.0f / 64, 2.0f / 64, 1, &scale);
    node->visit(director->getRenderer(), toClip * scale, parentFlags);
    director->getRenderer()->render();
}

}  // namespace gltest
