#pragma once
// Bitmap fonts in the BMFont layout: a .fnt description (glyph rectangles,
// offsets, advances, kerning pairs) beside one page image. The description is
// read, in its text or its binary form, into a BMFontConfiguration; parsed
// files are kept per file name until FontFNT::purgeCachedData. A FontFNT turns
// a configuration into a FontAtlas and answers kerning questions.
//
// The readers take any bytes: lines of any length, missing keys (read as 0),
// binary blocks that run past the data (reading stops there). Nothing is
// logged: a file that cannot be used gives null, and the caller decides.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "text/GXFont.h"

namespace gx {

// One glyph as read from the file; the rectangle is in pixels, y from the top
// of the image.
struct _BMFontDef {
    uint32_t code = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    // Autoreleased; null when the file is missing, empty or cannot be parsed.
    static BMFontConfiguration* create(const std::string& fntFile);

    BMFontConfiguration() = default;
    ~BMFontConfiguration() override;

    // The character set of the parsed file (null: it could not be parsed).
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                  const std::string& controlFile);
    std::set<unsigned int>* getCharacterSet() const { return _characterSet.get(); }

    // "<BMFontConfiguration = 0000..ADDR | Glphys:N Kernings:N | Image = path>".
    std::string description() const;

    void purgeFontDefDictionary() { _fontDefDictionary.clear(); }
    void purgeKerningDictionary() { _kerningDictionary.clear(); }

    // Glyphs in file order (a code read twice is held twice).
    const std::vector<_BMFontDef>& getFontDefs() const { return _fontDefDictionary; }
    // Key: (first << 16) | (second & 0xFFFF).
    const std::unordered_map<uint32_t, int>& getKernings() const { return _kerningDictionary; }
    int getCommonLineHeight() const { return _commonLineHeight; }
    const _BMFontPadding& getPadding() const { return _padding; }
    const std::string& getImageFileName() const { return _atlasName; }

    GX_DISALLOW_COPY_AND_ASSIGN(BMFontConfiguration)

private:
    std::set<unsigned int>* parseTextConfigFile(std::string_view text, const std::string& controlFile);
    void parseImageFileName(std::string_view line, const std::string& fntFile);
    void parseInfoArguments(std::string_view line);
    void parseCommonArguments(std::string_view line);
    void parseCharacterDefinition(std::string_view line, _BMFontDef& characterDefinition);
    void parseKerningEntry(std::string_view line);
    void addFontDef(const _BMFontDef& definition);
    void addKerning(uint32_t first, uint32_t second, int amount);

    std::vector<_BMFontDef> _fontDefDictionary;
    int _commonLineHeight = 0;
    _BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<uint32_t, int> _kerningDictionary;
    std::unique_ptr<std::set<unsigned int>> _characterSet;
};

// The configuration parsed from the file (parsed once and kept under the name
// exactly as passed); null when the file gives none. No new reference.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

class FontFNT : public Font {
public:
    // Autoreleased; null when the file gives no configuration or its page
    // image cannot be loaded. The offset (in pixels) shifts every glyph
    // rectangle on the page image.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every parsed file; fonts that still use one keep it.
    static void purgeCachedData();

    FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset);
    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }

    GX_DISALLOW_COPY_AND_ASSIGN(FontFNT)

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

}  // namespace gx
