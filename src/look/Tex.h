#pragma once
// An owned RGBA pixel buffer painted pixel by pixel (an area's ground).
//
// Pixel (x, y) counts y up from the bottom row, but rows are stored from the
// top, as textures take them: its four bytes (red, green, blue, alpha) start
// at (x + (height - y - 1) * width) * 4.
//
// Move-only: it owns its buffer and holds a reference on its texture, and a
// copy would free both twice. A moved-from Tex is clear.

#include <cstdint>
#include <memory>

namespace gx {
struct Color3B;
struct Color4B;
class Texture2D;
}  // namespace gx

class Tex {
public:
    Tex() = default;
    Tex(Tex&& other) noexcept;
    Tex& operator=(Tex&& other) noexcept;
    Tex(const Tex&) = delete;
    Tex& operator=(const Tex&) = delete;
    ~Tex();

    // No size, no buffer and no texture (its reference is released).
    void clear();
    bool isClear() const;
    // Clears, then makes a width by height buffer of zeros. A size without
    // pixels, or too many to count in bytes, leaves the Tex clear and logs.
    void setSize(int width, int height);

    // Every pixel, each channel kept within 0..255.
    void fill(int r, int g, int b, int a);
    // The pixel's first byte; -1 outside the image.
    int getOffset(int x, int y) const;
    // Pixels outside the image are ignored.
    void setColor(int x, int y, const gx::Color4B& color);
    void setColor(int x, int y, const gx::Color3B& color);  // opaque
    void setColor(int x, int y, int r, int g, int b, int a);  // channels kept within 0..255
    // Transparent black outside the image.
    void getColor(int x, int y, gx::Color4B& out) const;

    int getWidth() const { return texWidth; }
    int getHeight() const { return texHeight; }
    int getByteSize() const { return byteSize; }
    const uint8_t* getPixels() const { return pixels.get(); }

    // The buffer as a texture (RGBA8888, nearest-neighbour sampling), made on
    // the first call and kept: later calls return the same texture, and later
    // painting does not reach it. Null, with a log line, for a clear Tex or a
    // texture the driver refused. Needs a GL context.
    gx::Texture2D* createTexture();

private:
    int texWidth = 0;
    int texHeight = 0;
    int byteSize = 0;
    std::unique_ptr<uint8_t[]> pixels;
    gx::Texture2D* texture = nullptr;  // retained
};
