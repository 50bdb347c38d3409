#pragma once
// One outline font file opened with FreeType at one pixel size, drawing
// glyphs as pictures: white ink whose alpha is the glyph's coverage. In
// monochrome mode FreeType's mono rasteriser decides every pixel fully in or
// out, so a glyph stays crisp under nearest-pixel filtering.

#include <cstdint>
#include <string>

#include "halvaron_assets/Picture.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace assets {

// A drawn glyph: its picture, where the picture's top-left corner lies from
// the pen on the baseline (left to the right, top upwards), and the pen's
// advance, all in whole pixels.
struct GlyphImage {
    Picture picture;
    int left = 0;
    int top = 0;
    int advance = 0;
};

// "U+0041": how the tools name a code point in messages.
std::string codePointName(uint32_t code);

class FontFace {
public:
    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    // False, with error set, when the file cannot be opened as a font or
    // has no outlines at that size.
    [[nodiscard]] bool open(const std::string& path, int pixelSize, bool mono, std::string& error);

    // Whether the font maps the code point to a glyph of its own.
    bool has(uint32_t code) const;
    // False, with error set, when the code point has no glyph or FreeType
    // cannot draw it.
    [[nodiscard]] bool render(uint32_t code, GlyphImage& glyph, std::string& error) const;
    bool hasKerning() const;
    // The kerning of the pair in whole pixels (0 without a kerning table).
    int kerning(uint32_t left, uint32_t right) const;

    // Font-wide metrics at the opened size, in whole pixels.
    int ascender() const;
    int lineHeight() const;
    const std::string& path() const { return _path; }

private:
    FT_LibraryRec_* _library = nullptr;
    FT_FaceRec_* _face = nullptr;
    std::string _path;
    bool _mono = true;
};

}  // namespace assets
