#pragma once
// A picture as the art tools make it: straight (not premultiplied) RGBA,
// 8 bits a channel, rows from the top. Frames, recipe results and sheet
// pages are all pictures; a page goes out as a PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Rgba& other) const { return !(*this == other); }
};

// "#rrggbb" or "#rrggbbaa" (hex digits of either case); false for anything else.
bool parseColour(const std::string& text, Rgba& colour);

static_assert(sizeof(Rgba) == 4, "a pixel is four bytes, as in a PNG row");

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // width * height, row by row from the top

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}

    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    // The rectangle of w x h pixels at (x, y), which must lie inside.
    Picture cut(int x, int y, int w, int h) const;
    // Puts the picture's pixels at (x, y), replacing what is there.
    void place(const Picture& picture, int x, int y);
    // Draws the picture over this one at (x, y) ("over" with straight alpha);
    // pixels falling outside are dropped.
    void drawOver(const Picture& picture, int x, int y);
};

// The smallest rectangle holding every pixel that is not fully transparent;
// false (and nothing set) for a picture with none.
bool opaqueBounds(const Picture& picture, int& x, int& y, int& w, int& h);

// The picture as a PNG: 8-bit RGBA, no interlacing, no time or text chunks,
// so the same pixels always give the same bytes.
[[nodiscard]] bool encodePng(const Picture& picture, std::string& bytes, std::string& error);

}  // namespace assets
