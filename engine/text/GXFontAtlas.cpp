/*
 * Packs glyph images into 512 by 512 texture pages and records where each UTF-16 unit lies. For a
 * FreeType font, prepareLetterDefinitions finds the units not yet known, converts them to the
 * font's codes, draws them into one page buffer in memory and uploads the rows it touched. The
 * buffer, the pen position and the row height describe the last page and carry over between calls,
 * so each call goes on where the one before stopped. Other fonts get no buffer or page here; their
 * letters and textures come in through addLetterDefinition and addTexture.
 */
#include "text/GXFontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cstring>

#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "text/GXFont.h"
#include "text/GXFontFreeType.h"

namespace gx {

const int FontAtlas::CacheTextureWidth = 512;
const int FontAtlas::CacheTextureHeight = 512;
// Custom event names, sent in this order by dispatchPurgeAndReset with the atlas as the event's
// data.
const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__gx_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__gx_RESET_FONTATLAS";

namespace {

// The GB2312 code of one UTF-16 unit of 256 or more, 0 when it has none.
// The converter is opened on the first call and kept in *converter (a
// missing one stays missing); closeGb2312 lets it go.
#ifdef _WIN32
// Windows converts through its GB2312 code page and needs nothing kept.
uint32_t gb2312Code(char16_t unit, void** /*converter*/)
{
    const wchar_t wide = static_cast<wchar_t>(unit);
    char out[4] = {0, 0, 0, 0};
    BOOL usedDefault = FALSE;
    const int bytes = WideCharToMultiByte(20936, 0, &wide, 1, out, sizeof out, nullptr, &usedDefault);
    // A unit GB2312 lacks is replaced by a default character, which could pass for a real code;
    // usedDefault tells the two apart.
    if (bytes != 2 || usedDefault) {
        return 0;
    }
    // The lead byte goes high: 0xB0 and 0xA1 give 0xB0A1. Without the unsigned casts a signed char
    // of 0x80 or more would be sign-extended and spoil the upper bits.
    return (static_cast<uint32_t>(static_cast<unsigned char>(out[0])) << 8) | static_cast<unsigned char>(out[1]);
}

void closeGb2312(void* /*converter*/) {}
#else
iconv_t const kNoConverter = reinterpret_cast<iconv_t>(-1);

uint32_t gb2312Code(char16_t unit, void** converter)
{
    // A failed iconv_open gives -1, not null, so the failure is stored as well and the open is not
    // tried again for every unit.
    if (*converter == nullptr) {
        *converter = static_cast<void*>(iconv_open("gb2312", "utf-16le"));
    }
    const auto open = static_cast<iconv_t>(*converter);
    if (open == kNoConverter) {
        return 0;
    }
    // Low byte first whatever the machine's byte order, to match the "utf-16le" the converter was
    // opened with.
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[4] = {0, 0, 0, 0};
    char* inPointer = in;
    char* outPointer = out;
    size_t inLeft = sizeof(in);
    size_t outLeft = sizeof(out);
    // Puts the converter back in its initial state, so nothing left from an earlier unit, such as
    // a failed one, affects this one.
    iconv(open, nullptr, nullptr, nullptr, nullptr);
    if (iconv(open, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1) &&
        sizeof(out) - outLeft == 2) {
        return (static_cast<uint32_t>(static_cast<unsigned char>(out[0])) << 8) | static_cast<unsigned char>(out[1]);
    }
    return 0;
}

void closeGb2312(void* converter)
{
    if (converter != nullptr && static_cast<iconv_t>(converter) != kNoConverter) {
        iconv_close(static_cast<iconv_t>(converter));
    }
}
#endif

// AI88 takes two bytes per pixel and A8 one. The buffer size in the constructor and bytesPerPixel
// in uploadRows follow the same outline test, and the three must agree.
Texture2D::PixelFormat pageFormat(const FontFreeType* font)
{
    return font->getOutlineSize() > 0.0f ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
}

}  // namespace

FontAtlas::FontAtlas(Font& theFont) : _font(&theFont)
{
    _font->retain();
    // Null for any font that is not FreeType; the other methods test this pointer before they
    // render or dispatch.
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (_fontFreeType == nullptr) {
        return;
    }
    _lineHeight = static_cast<float>(_font->getFontMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    _letterEdgeExtend = 2;
    if (_fontFreeType->isDistanceFieldEnabled()) {
        // Room for the distance field's border on both sides of the glyph.
        _letterPadding += 2 * FontFreeType::DistanceMapSpread;
    }
    size_t pageBytes = static_cast<size_t>(CacheTextureWidth) * static_cast<size_t>(CacheTextureHeight);
    const float outlineSize = _fontFreeType->getOutlineSize();
    if (outlineSize > 0.0f) {
        pageBytes *= 2;
        _lineHeight += 2 * outlineSize;
    }
    // Zeroed before addBlankPage, which uploads whatever the buffer holds as the new page.
    _currentPageData.assign(pageBytes, 0);
    addBlankPage(0);
}

FontAtlas::~FontAtlas()
{
    _font->release();
    relaseTextures();
    closeGb2312(_iconv);
}

bool FontAtlas::addBlankPage(int slot)
{
    auto* texture = new Texture2D();
    const bool made = texture->initWithData(_currentPageData.data(), static_cast<ssize_t>(_currentPageData.size()),
                                            pageFormat(_fontFreeType), CacheTextureWidth, CacheTextureHeight,
                                            Size(static_cast<float>(CacheTextureWidth),
                                                 static_cast<float>(CacheTextureHeight)));
    if (made) {
        // Later pages follow the filtering the labels chose for the first.
        if (!_antialias) {
            texture->setAliasTexParameters();
        }
        addTexture(texture, slot);
    }
    // addTexture holds its own reference by now. If the texture could not be made, this one was
    // the last and the texture goes.
    texture->release();
    return made;
}

void FontAtlas::uploadRows(int fromY, int toY)
{
    fromY = std::max(fromY, 0);
    toY = std::min(toY, CacheTextureHeight);
    // The slot is empty when the page's texture could not be made; there is then nothing to
    // update.
    Texture2D* page = getTexture(_currentPage);
    if (page == nullptr || toY <= fromY) {
        return;
    }
    const size_t bytesPerPixel = _fontFreeType->getOutlineSize() > 0.0f ? 2 : 1;
    // The rows are full page width, so they lie in one run: from row 10 with two bytes per pixel
    // the run starts at byte 512 * 10 * 2 = 10240.
    const size_t offset = static_cast<size_t>(CacheTextureWidth) * static_cast<size_t>(fromY) * bytesPerPixel;
    if (!page->updateWithData(_currentPageData.data() + offset, 0, fromY, CacheTextureWidth, toY - fromY)) {
        return;
    }
}

void FontAtlas::relaseTextures()
{
    for (auto& page : _pageTextures) {
        page.second->release();
    }
    _pageTextures.clear();
}

void FontAtlas::addLetterDefinition(char16_t letterCharUTF16, const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[letterCharUTF16] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letterCharUTF16, FontLetterDefinition& outDefinition) const
{
    auto found = _letterDefinitions.find(letterCharUTF16);
    if (found == _letterDefinitions.end()) {
        return false;
    }
    // Filled in even when the result is false because the letter is known but not valid; an
    // unknown letter leaves it untouched.
    outDefinition = found->second;
    return outDefinition.valid;
}

std::vector<uint32_t> FontAtlas::conversionU16TOGB2312(const std::u16string& units)
{
    // One code per unit at the same index, which findNewCharacters relies on to pair them; a unit
    // without a code keeps its place as 0.
    std::vector<uint32_t> codes;
    codes.reserve(units.size());
    // Unit by unit: a unit below 256 is one byte in the font's codes while
    // GB2312 gives other units two, so one conversion of the whole text
    // cannot be walked back to its units.
    for (char16_t unit : units) {
        codes.push_back(unit < 256 ? unit : gb2312Code(unit, &_iconv));
    }
    return codes;
}

std::vector<std::pair<char16_t, uint32_t>> FontAtlas::findNewCharacters(const std::u16string& text)
{
    std::u16string candidates;
    if (_letterDefinitions.empty()) {
        candidates = text;
    } else {
        for (char16_t unit : text) {
            // Looks for an entry, valid or not, so a unit that once gave no image is not rendered
            // again.
            if (_letterDefinitions.find(unit) == _letterDefinitions.end()) {
                candidates += unit;
            }
        }
    }
    std::vector<std::pair<char16_t, uint32_t>> codes;
    if (candidates.empty() || _fontFreeType == nullptr) {
        return codes;
    }
    // Each unit once, in text order.
    std::u16string units;
    for (char16_t unit : candidates) {
        // With "b" known, the text "abca" leaves the candidates "aca" and then the units "ac". A
        // repeated unit would otherwise take a second cell on the page.
        if (units.find(unit) == std::u16string::npos) {
            units += unit;
        }
    }
    const uint32_t encoding = _fontFreeType->getEncoding();
    if (encoding == FT_ENCODING_UNICODE) {
        for (char16_t unit : units) {
            codes.emplace_back(unit, unit);
        }
    } else if (encoding == FT_ENCODING_GB2312) {
        // An encoding that is neither of these two leaves the list empty, and
        // prepareLetterDefinitions then returns false.
        const std::vector<uint32_t> gb = conversionU16TOGB2312(units);
        for (size_t i = 0; i < units.size(); ++i) {
            codes.emplace_back(units[i], gb[i]);
        }
    }
    return codes;
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& utf16String)
{
    if (_fontFreeType == nullptr) {
        return false;
    }
    const std::vector<std::pair<char16_t, uint32_t>> codes = findNewCharacters(utf16String);
    if (codes.empty()) {
        return false;
    }
    const int paddingHalf = _letterPadding / 2;
    const int marginHalf = _letterEdgeExtend / 2;
    const int spread = _fontFreeType->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
    const float scale = Director::getInstance()->getContentScaleFactor();
    const auto pageWidth = static_cast<float>(CacheTextureWidth);
    const auto pageHeight = static_cast<float>(CacheTextureHeight);
    // The top of the row in progress. New letters join it to the right of older ones, so the
    // upload covers the whole row; the buffer still holds the older letters.
    int startY = static_cast<int>(_currentPageOrigY);

    for (const auto& entry : codes) {
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int advance = 0;
        const unsigned char* bitmap =
            _fontFreeType->getGlyphBitmap(entry.second, bitmapWidth, bitmapHeight, rect, advance);

        FontLetterDefinition letter;
        letter.xAdvance = advance;
        // The cell: the definition's rectangle, and at least what the copy
        // writes (the image, its distance-field border, and the margin).
        const float cellWidth = std::max(rect.size.width + static_cast<float>(_letterPadding + _letterEdgeExtend),
                                         static_cast<float>(bitmapWidth + spread + marginHalf));
        const float cellHeight = std::max(rect.size.height + static_cast<float>(_letterPadding + _letterEdgeExtend),
                                          static_cast<float>(bitmapHeight + spread + marginHalf));
        const bool hasImage = bitmap != nullptr && bitmapWidth > 0 && bitmapHeight > 0;
        // A cell that passes is sure to fit at the corner of an empty page, so the row and page
        // breaks below always find room for it.
        if (hasImage && cellWidth <= pageWidth && cellHeight <= pageHeight) {
            letter.valid = true;
            letter.width = rect.size.width + static_cast<float>(_letterPadding + _letterEdgeExtend);
            letter.height = rect.size.height + static_cast<float>(_letterPadding + _letterEdgeExtend);
            letter.xOffset = rect.origin.x + static_cast<float>(paddingHalf + marginHalf);
            letter.yOffset = static_cast<float>(_fontAscender) + rect.origin.y - static_cast<float>(paddingHalf + marginHalf);

            // With the pen at 500, a cell 20 wide would end at 520, past 512, and moves to a new
            // row. This comes before the page test because it changes the Y that test reads.
            if (_currentPageOrigX + cellWidth > pageWidth) {
                // A new row below the tallest cell of this one.
                _currentPageOrigY += static_cast<float>(_currLineHeight);
                _currLineHeight = 0;
                _currentPageOrigX = 0;
            }
            if (_currentPageOrigY + cellHeight > pageHeight) {
                // The cell does not fit below: the page is done, a new one opens.
                uploadRows(startY, CacheTextureHeight);
                startY = 0;
                _currentPageOrigX = 0;
                _currentPageOrigY = 0;
                _currLineHeight = 0;
                std::fill(_currentPageData.begin(), _currentPageData.end(), 0);
                ++_currentPage;
                addBlankPage(_currentPage);
            }
            // The cell that opens a row counts toward the row's height too.
            _currLineHeight = std::max(_currLineHeight, static_cast<int>(std::ceil(cellHeight)) + 1);

            // The image starts half the margin inside the cell, while u and v below name the
            // cell's own corner.
            _fontFreeType->renderCharAt(_currentPageData.data(), static_cast<int>(_currentPageOrigX) + marginHalf,
                                        static_cast<int>(_currentPageOrigY) + marginHalf, bitmap, bitmapWidth,
                                        bitmapHeight, CacheTextureWidth, CacheTextureHeight);
            letter.u = _currentPageOrigX;
            letter.v = _currentPageOrigY;
            letter.textureIndex = _currentPage;
            _currentPageOrigX += std::ceil(cellWidth) + 1;

            // From texture pixels to points; the pen above stays in pixels, so this must come
            // after u and v are taken from it.
            letter.width /= scale;
            letter.height /= scale;
            letter.u /= scale;
            letter.v /= scale;
        } else {
            // No image (a space), or one larger than a whole page: the pen
            // still advances by the glyph's advance.
            letter.valid = advance != 0;
            letter.textureIndex = 0;
            _currentPageOrigX += 1;
        }
        // Stored for letters without an image too, which keeps findNewCharacters from listing them
        // again.
        _letterDefinitions[entry.first] = letter;
    }
    // Covers the row still open, at least one line high; uploadRows cuts the end off at the page's
    // bottom.
    uploadRows(startY, static_cast<int>(_currentPageOrigY) + std::max(_currLineHeight, static_cast<int>(_lineHeight)));
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    if (texture == nullptr) {
        return;
    }
    // Retained before the slot's old texture is released, so putting the same texture in its slot
    // again does not destroy it.
    texture->retain();
    Texture2D*& page = _pageTextures[slot];
    if (page != nullptr) {
        page->release();
    }
    page = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    auto found = _pageTextures.find(slot);
    return found == _pageTextures.end() ? nullptr : found->second;
}

void FontAtlas::setAliasTexParameters()
{
    // Touches the pages only when the setting changes; pages made later take it from _antialias in
    // addBlankPage.
    if (_antialias) {
        _antialias = false;
        for (auto& page : _pageTextures) {
            page.second->setAliasTexParameters();
        }
    }
}

void FontAtlas::setAntiAliasTexParameters()
{
    if (!_antialias) {
        _antialias = true;
        for (auto& page : _pageTextures) {
            page.second->setAntiAliasTexParameters();
        }
    }
}

void FontAtlas::purgeTexturesAtlas()
{
    // With a single page nothing is sent, so labels are put through a purge only once the atlas
    // has grown past its first page.
    if (_fontFreeType != nullptr && _pageTextures.size() > 1) {
        dispatchPurgeAndReset();
    }
}

void FontAtlas::listenRendererRecreated(EventCustom* /*event*/)
{
    // Unlike a purge on request, this goes out even when there is only one page.
    if (_fontFreeType != nullptr) {
        dispatchPurgeAndReset();
    }
}

void FontAtlas::dispatchPurgeAndReset()
{
    // A label that holds the last reference gives it back inside the purge
    // dispatch; the atlas must outlive both dispatches, which still read it.
    retain();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The atlas drops none of its own pages or letters here; that is left to whoever listens.
    // Every purge listener has run before the first reset is sent.
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
    release();
}

}  // namespace gx
