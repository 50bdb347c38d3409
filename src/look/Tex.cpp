/*
 * Keeps an RGBA image in memory, to be painted pixel by pixel and then turned into an engine
 * texture. setSize comes first and starts from a zeroed buffer; setColor and getColor find their
 * bytes through getOffset, which also does the bounds check. createTexture uploads the finished
 * buffer once and keeps the result, so painting has to be done before it. clear drops size, buffer
 * and texture together, and setSize and the destructor rely on that.
 */
#include "look/Tex.h"

#include <climits>
#include <utility>

#include "base/Kit.h"
#include "renderer/GXTexture2D.h"
#include "runtime/gxTypes.h"

namespace {

uint8_t channel(int value)
{
    return static_cast<uint8_t>(clampi(value, 0, 255));
}

}  // namespace

// The members start at their defaults from the header, so the assignment finds no old texture to
// release.
Tex::Tex(Tex&& other) noexcept
{
    *this = std::move(other);
}

Tex& Tex::operator=(Tex&& other) noexcept
{
    // Moving a Tex onto itself would release its texture and still keep the pointer.
    if (this != &other) {
        texWidth = std::exchange(other.texWidth, 0);
        texHeight = std::exchange(other.texHeight, 0);
        byteSize = std::exchange(other.byteSize, 0);
        pixels = std::move(other.pixels);
        if (texture != nullptr) {
            texture->release();
        }
        texture = std::exchange(other.texture, nullptr);
    }
    return *this;
}

Tex::~Tex()
{
    clear();
}

void Tex::clear()
{
    texWidth = 0;
    texHeight = 0;
    byteSize = 0;
    pixels.reset();
    if (texture != nullptr) {
        texture->release();
        texture = nullptr;
    }
}

bool Tex::isClear() const
{
    return texWidth == 0 && texHeight == 0 && byteSize == 0 && !pixels && texture == nullptr;
}

gx::Texture2D* Tex::createTexture()
{
    if (texture != nullptr) {
        return texture;
    }
    if (!pixels) {
        Kit::log("Tex: no pixels to make a texture of");
        return nullptr;
    }
    // The reference from new becomes the one this Tex holds until clear; a refused texture gives
    // it up at once.
    auto* made = new gx::Texture2D();
    if (!made->initWithData(pixels.get(), byteSize, gx::Texture2D::PixelFormat::RGBA8888, texWidth, texHeight,
                            gx::Size(float(texWidth), float(texHeight)))) {
        Kit::log("Tex: the %d x %d texture was refused", texWidth, texHeight);
        made->release();
        return nullptr;
    }
    made->setAliasTexParameters();
    texture = made;
    return texture;
}

void Tex::setSize(int width, int height)
{
    clear();
    // Counted in 64 bits because the product can pass INT_MAX: 23170 x 23170 needs 2147395600
    // bytes and fits, 23171 x 23171 does not.
    const int64_t bytes = int64_t(width) * int64_t(height) * 4;
    if (width <= 0 || height <= 0 || bytes > INT_MAX) {
        Kit::log("Tex: size %d x %d has no pixels or too many: left clear", width, height);
        return;
    }
    texWidth = width;
    texHeight = height;
    byteSize = static_cast<int>(bytes);
    pixels.reset(new uint8_t[size_t(byteSize)]());
}

void Tex::fill(int r, int g, int b, int a)
{
    // A clear Tex has no buffer to write to.
    if (byteSize < 4) {
        return;
    }
    const uint8_t rgba[4] = {channel(r), channel(g), channel(b), channel(a)};
    for (int i = 0; i < byteSize; ++i) {
        pixels[size_t(i)] = rgba[i & 3];
    }
}

int Tex::getOffset(int x, int y) const
{
    if (x < 0 || x >= texWidth || y < 0 || y >= texHeight) {
        return -1;
    }
    // In a 4 x 3 image pixel (1, 0) lies in the last stored row: (1 + 2 * 4) * 4 = 36.
    return (x + (texHeight - y - 1) * texWidth) * 4;
}

void Tex::setColor(int x, int y, const gx::Color4B& color)
{
    const int offset = getOffset(x, y);
    if (offset < 0) {
        return;
    }
    uint8_t* pixel = pixels.get() + offset;
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    pixel[3] = color.a;
}

void Tex::setColor(int x, int y, const gx::Color3B& color)
{
    setColor(x, y, gx::Color4B(color));
}

void Tex::setColor(int x, int y, int r, int g, int b, int a)
{
    setColor(x, y, gx::Color4B(channel(r), channel(g), channel(b), channel(a)));
}

void Tex::getColor(int x, int y, gx::Color4B& out) const
{
    const int offset = getOffset(x, y);
    if (offset < 0) {
        out = gx::Color4B(0, 0, 0, 0);
        return;
    }
    const uint8_t* pixel = pixels.get() + offset;
    out = gx::Color4B(pixel[0], pixel[1], pixel[2], pixel[3]);
}
