#pragma once
// A source of glyphs: it builds the font atlas that labels draw from and
// answers kerning questions for a text. Bitmap fonts (.fnt files) are one
// kind; every kind is shared between labels through FontAtlasCache.
//
// Main thread only.

#include <memory>
#include <string>

#include "runtime/GXRef.h"

namespace gx {

class FontAtlas;

class Font : public Ref {
public:
    // A new atlas with one reference, which passes to the caller; null when
    // the atlas cannot be built.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning value per UTF-16 unit of the text: element i holds the
    // kerning of the pair that unit i closes (element 0 is 0). Null, with
    // `outNumLetters` set to the length, when the text is empty.
    virtual std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                    int& outNumLetters) const = 0;
    // Tallest glyph in pixels; fonts with fixed metrics report 0.
    virtual int getFontMaxHeight() const { return 0; }
};

}  // namespace gx
