#pragma once
// The glyphs of one font as labels use them: page textures plus one letter
// definition per UTF-16 unit (where the glyph lies on which page and how far
// the pen moves after it). Bitmap-font atlases are complete when made; fonts
// that render on demand fill pages as labels ask (prepareLetterDefinitions).
//
// Ownership: the atlas holds its font for its whole life and one reference on
// every page texture. Labels obtain atlases through FontAtlasCache and give
// them back there.
//
// Main thread only.

#include <sys/types.h>

#include <cstdint>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {

class EventCustom;
class Font;
class FontFreeType;
class Texture2D;

struct FontLetterDefinition {
    float u = 0.0f;  // rectangle on its page, in points (y grows downwards)
    float v = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float xOffset = 0.0f;  // from the pen to the glyph's left edge (font pixels)
    float yOffset = 0.0f;  // from the line top to the glyph's top edge (font pixels)
    int textureIndex = 0;
    bool valid = false;  // has an image or at least a non-zero advance
    int xAdvance = 0;    // pen advance after the glyph (font pixels)
};

class FontAtlas : public Ref {
public:
    static const int CacheTextureWidth;
    static const int CacheTextureHeight;
    // Custom events that an on-demand atlas dispatches, with itself as user
    // data, when its pages are dropped and must be rebuilt.
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    explicit FontAtlas(Font& theFont);
    ~FontAtlas() override;

    // Overwrites a definition already stored for the code.
    void addLetterDefinition(char16_t letterCharUTF16, const FontLetterDefinition& letterDefinition);
    // Copies the stored definition and returns its valid flag; false with
    // `outDefinition` untouched when the code has none.
    bool getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const;
    // Renders the glyphs of the text that have no definition yet; true when a
    // new glyph was processed. Only fonts that render on demand have any.
    // Glyph cells are packed left to right in rows, one pixel apart; a cell
    // that does not fit the page opens a new page, and a cell larger than a
    // whole page gets no image (only its advance).
    bool prepareLetterDefinitions(const std::u16string& utf16String);

    // The glyph codes of the units that still need a definition (all of them
    // while the atlas is empty), by the font's character map: Unicode maps a
    // unit to itself, GB2312 through conversionU16TOGB2312; in text order,
    // one entry per unit.
    std::vector<std::pair<char16_t, uint32_t>> findNewCharacters(const std::u16string& text);
    // GB2312 code of each unit, converted one unit at a time: units below 256
    // stand for themselves, a unit that GB2312 lacks (or any unit when the
    // conversion is not available) gives 0.
    std::vector<uint32_t> conversionU16TOGB2312(const std::u16string& units);

    // Takes one reference on the texture; the slot must still be empty.
    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    int getCurrentPage() const { return _currentPage; }
    const std::unordered_map<ssize_t, Texture2D*>& getTextures() const { return _pageTextures; }
    ssize_t getPageCount() const { return static_cast<ssize_t>(_pageTextures.size()); }
    const std::unordered_map<char16_t, FontLetterDefinition>& getLetterDefinitions() const
    {
        return _letterDefinitions;
    }

    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    float getLineHeight() const { return _lineHeight; }
    Font* getFont() const { return _font; }

    // Nearest (alias) or linear filtering on every page, now and later.
    void setAliasTexParameters();
    void setAntiAliasTexParameters();
    bool isAntialiased() const { return _antialias; }

    // An on-demand atlas with more than one page announces the purge and the
    // reset of its pages; other atlases do nothing.
    void purgeTexturesAtlas();
    void listenRendererRecreated(EventCustom* event);

    GX_DISALLOW_COPY_AND_ASSIGN(FontAtlas)

private:
    void relaseTextures();
    void dispatchPurgeAndReset();
    // A new, blank page texture in the atlas's format and filtering (held).
    bool addBlankPage(int slot);
    // Sends rows [fromY, toY) of the page being filled to its texture.
    void uploadRows(int fromY, int toY);

    std::unordered_map<ssize_t, Texture2D*> _pageTextures;
    std::unordered_map<char16_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    // The same object as _font when it renders glyphs on demand; such fonts
    // are the only ones that fill pages.
    FontFreeType* _fontFreeType = nullptr;
    void* _iconv = nullptr;  // GB2312 converter once asked for, where the platform keeps one
    int _currentPage = 0;
    std::vector<unsigned char> _currentPageData;  // CPU copy of the page being filled
    float _currentPageOrigX = 0.0f;  // pen on the page, pixels
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 0;  // margin added to every glyph cell
    int _fontAscender = 0;
    bool _antialias = true;
    int _currLineHeight = 0;  // height of the row being filled, pixels
};

}  // namespace gx
