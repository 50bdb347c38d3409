#pragma once
// Drawing nodes into the GL tests' 64 x 64 window with node units equal to
// window pixels, and reading the pixels back.

#include <GL/glew.h>

#include <vector>

#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"

namespace gltest {

using Pixel = std::vector<unsigned char>;

inline Pixel pixelAt(int x, int y)
{
    Pixel pixel(4);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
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
inline void drawInWindow(gx::Node* node)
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
    node->visit(director->getRenderer(), toClip * scale, 0);
    director->getRenderer()->render();
}

}  // namespace gltest
