#pragma once
// An owned RGBA pixel buffer painted pixel by pixel (an area's ground).
//
// Pixel (x, y) counts y up from the bottom row, but rows are stored from the
// top, as textures take them: its four bytes (red, green, blue, alpha) start
// at (x + (height - y - 1) * width) * 4.
//
// Move-only: it owns its buffer, and a copy would free it twice. A moved-from
// Tex is clear.

#include <cstdint>
#include <memory>

namespace gx {
struct Color3B;
struct Color4B;
}  // namespace gx

class Tex {
public:
    Tex() = default;
    Tex(Tex&& other) noexcept;
    Tex& operator=(Tex&& other) noexcept;
    Tex(const Tex&) = delete;
    Tex& operator=(const Tex&) = delete;
    ~Tex() = default;

    // No size and no buffer.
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

private:
    int texWidth = 0;
    int texHeight = 0;
    int byteSize = 0;
    std::unique_ptr<uint8_t[]> pixels;
};
