/*
 * Turns the glyphs of one outline font into pictures and whole-pixel metrics. open() loads
 * FreeType and the face and fixes the size and the drawing mode; the queries and render() then
 * work from that one face until the destructor frees it. FreeType counts in 64ths of a pixel, and
 * each method here converts to whole pixels in its own way.
 */
#include "halvaron_assets/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace assets {

// Pads to at least four hex digits and lets longer codes grow: 0x41 gives U+0041, 0x1F600 gives
// U+1F600.
std::string codePointName(uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof(text), "U+%04X", static_cast<unsigned>(code));
    return text;
}

FontFace::~FontFace()
{
    // The face goes first, because closing the library would destroy its faces as well.
    if (_face != nullptr) {
        FT_Done_Face(_face);
    }
    if (_library != nullptr) {
        FT_Done_FreeType(_library);
    }
}

bool FontFace::open(const std::string& path, int pixelSize, bool mono, std::string& error)
{
    _path = path;
    _mono = mono;
    if (_library == nullptr && FT_Init_FreeType(&_library) != 0) {
        error = "FreeType cannot start";
        return false;
    }
    if (FT_New_Face(_library, path.c_str(), 0, &_face) != 0) {
        // A null face makes has() and hasKerning() answer false and render() fail with a message.
        _face = nullptr;
        error = path + ": not a font file FreeType can read";
        return false;
    }
    if (!FT_IS_SCALABLE(_face) || FT_Set_Pixel_Sizes(_face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        error = path + ": cannot be drawn at " + std::to_string(pixelSize) + " px";
        return false;
    }
    return true;
}

bool FontFace::has(uint32_t code) const
{
    return _face != nullptr && FT_Get_Char_Index(_face, code) != 0;
}

bool FontFace::render(uint32_t code, GlyphImage& glyph, std::string& error) const
{
    const FT_UInt index = _face != nullptr ? FT_Get_Char_Index(_face, code) : 0;
    if (index == 0) {
        error = _path + " has no glyph for " + codePointName(code);
        return false;
    }
    const FT_Int32 flags = FT_LOAD_RENDER | (_mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(_face, index, flags) != 0) {
        error = _path + ": FreeType cannot draw " + codePointName(code);
        return false;
    }
    const FT_GlyphSlot slot = _face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The pixels are copied out because the face has a single glyph slot, which the next load
    // overwrites.
    glyph.picture = Picture(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows));
    for (int y = 0; y < glyph.picture.height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.picture.width; ++x) {
            uint8_t coverage = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Mono rows pack eight pixels a byte, leftmost in the highest bit: x = 10 tests
                // byte 1 with mask 0x20.
                coverage = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
            } else {
                coverage = row[x];
            }
            if (coverage != 0) {
                glyph.picture.at(x, y) = Rgba{255, 255, 255, coverage};
            }
        }
    }
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // Rounds to the nearest pixel: 600/64 (9.4) gives 9, 608/64 (9.5) gives 10.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    return true;
}

bool FontFace::hasKerning() const
{
    return _face != nullptr && FT_HAS_KERNING(_face);
}

int FontFace::kerning(uint32_t left, uint32_t right) const
{
    if (!hasKerning()) {
        return 0;
    }
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(_face, FT_Get_Char_Index(_face, left), FT_Get_Char_Index(_face, right), FT_KERNING_DEFAULT,
                       &delta) != 0) {
        return 0;
    }
    // Grid-fitted already: whole pixels in 26.6.
    return static_cast<int>(delta.x / 64);
}

int FontFace::ascender() const
{
    // Rounds up so that no part of a pixel is cut off: 577/64 gives 10. Needs a successful open(),
    // as the face is not checked.
    return static_cast<int>((_face->size->metrics.ascender + 63) >> 6);
}

int FontFace::lineHeight() const
{
    return static_cast<int>((_face->size->metrics.height + 63) >> 6);
}

}  // namespace assets
