// Map: the library and the shared font bytes; creation and the face; the
// atlas and kerning; glyph images, outlines and the copy into a page; the
// distance field and its transform.
#include "text/GXFontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/GXFileUtils.h"
#include "runtime/GXData.h"
#include "runtime/GXDirector.h"
#include "runtime/gxUTF8.h"
#include "text/GXFontAtlas.h"

namespace gx {

// ---- the library and the shared font bytes ----------------------------------------------

FT_Library FontFreeType::_FTlibrary = nullptr;
bool FontFreeType::_FTInitialized = false;
// Goes up by one each time the library is opened. A font notes the value, so a face or stroker
// made before a shutdown can be told from one made in the library opened later.
unsigned int FontFreeType::_FTGeneration = 0;
// Width in pixels of the border a distance map adds on each of the four sides: a 10 by 12 glyph
// gives a 16 by 18 map.
const int FontFreeType::DistanceMapSpread = 3;

namespace {

// Bytes of one font file, with the number of FontFreeType objects counted on them. The entry goes
// when the count falls to zero.
struct DataRef {
    Data data;
    uint32_t referenceCount = 0;
};

std::unordered_map<std::string, DataRef>& cacheFontData()
{
    // A memory face reads straight from these bytes and makes no copy, so an entry must outlive
    // the faces opened on it. Map elements keep their address when other names are added, which
    // leaves those faces valid.
    static std::unordered_map<std::string, DataRef> cache;
    return cache;
}

const char* const kGlyphNEHE = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";

// Gives 189 characters: the 94 printable ASCII signs, the 94 code points 0xA1 to 0xFE as UTF-8,
// and a space at the end.
std::string makeGlyphASCII()
{
    std::string text = "\"!";
    for (char c = '#'; c <= '~'; ++c) {
        text += c;
    }
    std::u16string latin;
    for (char16_t c = 0xA1; c <= 0xFE; ++c) {
        latin += c;
    }
    std::string latinUtf8;
    StringUtils::UTF16ToUTF8(latin, latinUtf8);
    return text + latinUtf8 + " ";
}

}  // namespace

// Can be called again at any time. A failed attempt leaves the flag false, so the next call tries
// once more, and the generation moves only on success.
bool FontFreeType::initFreeType()
{
    if (!_FTInitialized) {
        if (FT_Init_FreeType(&_FTlibrary) != 0) {
            _FTlibrary = nullptr;
            return false;
        }
        _FTInitialized = true;
        ++_FTGeneration;
    }
    return _FTInitialized;
}

// Opens the library on first use, and again after shutdownFreeType. Null means FreeType could not
// start.
FT_Library FontFreeType::getFTLibrary()
{
    initFreeType();
    return _FTlibrary;
}

void FontFreeType::shutdownFreeType()
{
    if (_FTInitialized) {
        FT_Done_FreeType(_FTlibrary);
        _FTlibrary = nullptr;
        _FTInitialized = false;
    }
}

int FontFreeType::getCachedFontDataUsers(const std::string& fontName)
{
    // Uses find, not the index operator, so that asking about an unknown name adds no empty entry.
    auto found = cacheFontData().find(fontName);
    return found == cacheFontData().end() ? 0 : static_cast<int>(found->second.referenceCount);
}

// ---- creation and the face --------------------------------------------------------------

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline)
{
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs == nullptr) {
        return nullptr;
    }
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    font->setGlyphCollection(glyphs, customGlyphs);
    // On failure the destructor undoes whatever was reached: the count on the shared bytes, the
    // face and the stroker.
    if (!font->createFontObject(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    // Carries the reference from `new` and is not autoreleased; createFontAtlas gives that
    // reference up.
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _encoding(FT_ENCODING_UNICODE), _distanceFieldEnabled(distanceFieldEnabled)
{
    _generation = _FTGeneration;
    if (outline > 0) {
        // Turns points into pixels. The stroker takes its radius in 1/64 pixel: an outline of 2 at
        // a scale factor of 2 gives 4 pixels, passed as 256.
        _outlineSize = static_cast<float>(outline) * Director::getInstance()->getContentScaleFactor();
        FT_Library library = getFTLibrary();
        // Noted a second time because getFTLibrary may just have opened the library and raised the
        // generation.
        _generation = _FTGeneration;
        if (library != nullptr && FT_Stroker_New(library, &_stroker) == 0) {
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            // _outlineSize stays above zero here, so getGlyphBitmap still takes its outline path
            // and returns null, as there is no stroker to draw with.
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType()
{
    // A closed library has already let go of its faces and strokers.
    if (madeInOpenLibrary()) {
        if (_stroker != nullptr) {
            FT_Stroker_Done(_stroker);
        }
        // The face goes before the count on its bytes is dropped below, since it reads from them
        // until it is closed.
        if (_fontRef != nullptr) {
            FT_Done_Face(_fontRef);
        }
    }
    // True once createFontObject has counted this font, even if a later step there failed, so that
    // the count is given back exactly once.
    if (_dataCached) {
        auto found = cacheFontData().find(_fontName);
        if (found != cacheFontData().end() && --found->second.referenceCount == 0) {
            cacheFontData().erase(found);
        }
    }
}

// Takes a share of the font bytes, opens a face on them, picks a character map and sets the size,
// in that order. False can come at any step; nothing is rolled back here, because the destructor
// cleans up from the members already set.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    auto& cache = cacheFontData();
    auto found = cache.find(fontName);
    if (found != cache.end()) {
        ++found->second.referenceCount;
    } else {
        DataRef& entry = cache[fontName];
        entry.referenceCount = 1;
        // A file that cannot be read still gets an entry with a count of 1. The destructor of the
        // failed font removes it, so a later attempt reads the file again.
        entry.data = FileUtils::getInstance()->getDataFromFile(fontName);
        found = cache.find(fontName);
    }
    _dataCached = true;
    const Data& bytes = found->second.data;
    if (bytes.isNull()) {
        return false;
    }

    FT_Library library = getFTLibrary();
    // Stroker and face must belong to the same open library. A font without a stroker has nothing
    // tied to the old one and simply takes the current generation below.
    if (_stroker != nullptr && _generation != _FTGeneration) {
        return false;  // the stroker's library has closed since
    }
    _generation = _FTGeneration;
    FT_Face face = nullptr;
    if (library == nullptr ||
        FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        return false;
    }
    // Stored before the remaining checks, so that the destructor closes the face if one of them
    // fails.
    _fontRef = face;

    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        if (face->num_charmaps < 1) {
            return false;
        }
        // Without a Unicode map, the first map with a named encoding is used, and _encoding
        // records which one. Character codes are then looked up in that map.
        FT_Encoding chosen = FT_ENCODING_NONE;
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                chosen = face->charmaps[i]->encoding;
                break;
            }
        }
        if (chosen == FT_ENCODING_NONE || FT_Select_Charmap(face, chosen) != 0) {
            return false;
        }
        _encoding = static_cast<uint32_t>(chosen);
    }

    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is one pixel: size 12 at scale
    // factor 2 gives 1536, which is 24 pixels.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64.0f * Director::getInstance()->getContentScaleFactor());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        return false;
    }
    // Valid only after the size is set, as the metrics are scaled to it. The shift drops the
    // fraction of a pixel.
    _lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    return true;
}

void FontFreeType::setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    _usedGlyphs = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs != nullptr) {
        _customGlyphs = customGlyphs;
    }
}

const char* FontFreeType::getGlyphCollection() const
{
    // Built on the first call and kept, so the pointer returned for ASCII stays good. The CUSTOM
    // pointer leads into _customGlyphs and lasts until that string changes.
    static const std::string ascii = makeGlyphASCII();
    switch (_usedGlyphs) {
    case GlyphCollection::NEHE: return kGlyphNEHE;
    case GlyphCollection::ASCII: return ascii.c_str();
    case GlyphCollection::CUSTOM: return _customGlyphs.c_str();
    default: return nullptr;
    }
}

// ---- the atlas and kerning --------------------------------------------------------------

FontAtlas* FontFreeType::createFontAtlas()
{
    // Later calls get the same atlas and skip the release below, which must happen once only.
    if (_fontAtlas != nullptr) {
        return _fontAtlas;
    }
    _fontAtlas = new FontAtlas(*this);
    // A DYNAMIC font has no fixed glyph list, and getGlyphCollection would return null for it. Its
    // atlas starts without prepared letters.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        std::u16string utf16;
        if (StringUtils::UTF8ToUTF16(getGlyphCollection(), utf16)) {
            _fontAtlas->prepareLetterDefinitions(utf16);
        }
    }
    // Read into a local first, so that no member is touched after release().
    FontAtlas* atlas = _fontAtlas;
    // The reference `create` handed out now belongs to the atlas.
    release();
    return atlas;
}

std::unique_ptr<int[]> FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                      int& outNumLetters) const
{
    if (_fontRef == nullptr) {
        return nullptr;
    }
    // Counts UTF-16 units, not characters. Empty text gives a count of 0 and null; without a face
    // the count is left as it was.
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    // Starts as zeros, and entry 0 stays zero because no letter precedes it. Entry i holds the
    // kerning between letters i - 1 and i: for "AVA" the array is 0, AV, VA. A font without
    // kerning data returns the zeros.
    std::unique_ptr<int[]> sizes(new int[static_cast<size_t>(outNumLetters)]());
    if (FT_HAS_KERNING(_fontRef)) {
        for (int i = 1; i < outNumLetters; ++i) {
            sizes[static_cast<size_t>(i)] = getHorizontalKerningForChars(text[static_cast<size_t>(i - 1)],
                                                                          text[static_cast<size_t>(i)]);
        }
    }
    return sizes;
}

int FontFreeType::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const
{
    if (_fontRef == nullptr) {
        return 0;
    }
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    // Index 0 is FreeType's missing glyph, which has no kerning of its own.
    if (first == 0 || second == 0) {
        return 0;
    }
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // The default mode gives grid-fitted values in 1/64 pixel, so -64 becomes -1.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const
{
    return _fontRef == nullptr ? 0 : static_cast<int>(_fontRef->size->metrics.ascender >> 6);
}

// ---- glyph images -----------------------------------------------------------------------

const unsigned char* FontFreeType::getGlyphBitmap(uint32_t charCode, long& outWidth, long& outHeight, Rect& outRect,
                                                  int& xAdvance)
{
    // Zeroes the rectangle's size and the advance. The origin, outWidth and outHeight are not
    // reset and mean nothing after a failure.
    auto fail = [&]() -> const unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    if (_fontRef == nullptr) {
        return fail();
    }
    // Either set renders while loading, so slot->bitmap is filled when FT_Load_Char returns.
    // Distance fields also turn hinting off.
    const FT_Int32 flags = _distanceFieldEnabled ? (FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT)
                                                 : (FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT);
    if (FT_Load_Char(_fontRef, charCode, flags) != 0) {
        return fail();
    }
    const FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // Metrics come in 1/64 pixel with y upwards, while the rectangle has y downwards: a top 10
    // pixels above the baseline (640) gives -10. The rectangle's size comes from the metrics,
    // outWidth and outHeight from the bitmap, and the two can differ.
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);
    outWidth = static_cast<long>(slot->bitmap.width);
    outHeight = static_cast<long>(slot->bitmap.rows);

    // A compact copy, rows exactly `outWidth` apart whatever FreeType's pitch.
    const size_t width = slot->bitmap.width;
    const size_t rows = slot->bitmap.rows;
    // The returned pointer leads into this member, so it holds only until the next call. A glyph
    // without pixels leaves the image empty, yet its advance stays set. Pixel modes other than
    // grey leave the copy blank.
    _glyphImage.assign(width * rows, 0);
    if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && slot->bitmap.buffer != nullptr) {
        for (size_t y = 0; y < rows; ++y) {
            // FreeType may pad its rows. With a width of 5 and a pitch of 8, row 2 is read at byte
            // 16 and written at byte 10.
            const unsigned char* source = slot->bitmap.buffer + static_cast<long>(y) * slot->bitmap.pitch;
            std::memcpy(&_glyphImage[y * width], source, width);
        }
    }
    if (_outlineSize <= 0.0f) {
        return _glyphImage.data();
    }

    // Outline: the ring and the glyph side by side in one two-channel image.
    const std::vector<unsigned char> glyph = std::move(_glyphImage);
    // The call below loads the character into the same glyph slot again, so the metrics and pixels
    // must be taken before it.
    FT_BBox box;
    const std::vector<unsigned char> outline = getGlyphBitmapWithOutline(charCode, box);
    if (outline.empty()) {
        _glyphImage.clear();
        return fail();
    }
    // Back to FreeType's upward y, so that both boxes can be compared. An origin y of -10 and a
    // height of 12 give a top of 10 and a bottom of -2.
    const long glyphMinX = static_cast<long>(outRect.origin.x);
    const long glyphMaxX = static_cast<long>(outRect.origin.x + static_cast<float>(outWidth));
    const long glyphMaxY = static_cast<long>(-outRect.origin.y);
    const long glyphMinY = -outHeight - static_cast<long>(outRect.origin.y);
    const long outlineMinX = box.xMin >> 6;
    const long outlineMaxX = box.xMax >> 6;
    const long outlineMinY = box.yMin >> 6;
    const long outlineMaxY = box.yMax >> 6;
    const long outlineWidth = outlineMaxX - outlineMinX;
    const long outlineHeight = outlineMaxY - outlineMinY;

    // The smallest box around both images. A glyph spanning x 1 to 9, y -2 to 10 and an outline
    // spanning x -1 to 11, y -4 to 12 give a blend 12 wide and 16 high, its left at -1 and its top
    // at 12. The glyph then lands 2 pixels in and 2 down.
    const long blendMinX = std::min(glyphMinX, outlineMinX);
    const long blendMaxY = std::max(glyphMaxY, outlineMaxY);
    const long blendWidth = std::max(glyphMaxX, outlineMaxX) - blendMinX;
    const long blendHeight = blendMaxY - std::min(glyphMinY, outlineMinY);
    outRect.origin.x = static_cast<float>(blendMinX);
    // Adding the outline size cancels the height the outline adds on top: in the example with an
    // outline of 2, -12 + 2 = -10, the plain glyph's own top.
    outRect.origin.y = static_cast<float>(-blendMaxY) + _outlineSize;

    _glyphImage.assign(static_cast<size_t>(blendWidth * blendHeight * 2), 0);
    // Writes one channel of one pixel and drops positions outside the blend. Channel 0 holds the
    // outline and channel 1 the glyph, interleaved.
    auto put = [&](long px, long py, int channel, unsigned char value) {
        if (px >= 0 && px < blendWidth && py >= 0 && py < blendHeight) {
            _glyphImage[static_cast<size_t>((px + py * blendWidth) * 2 + channel)] = value;
        }
    };
    for (long y = 0; y < outlineHeight; ++y) {
        for (long x = 0; x < outlineWidth; ++x) {
            put(outlineMinX - blendMinX + x, blendMaxY - outlineMaxY + y, 0,
                outline[static_cast<size_t>(x + y * outlineWidth)]);
        }
    }
    for (long y = 0; y < outHeight; ++y) {
        for (long x = 0; x < outWidth; ++x) {
            put(glyphMinX - blendMinX + x, blendMaxY - glyphMaxY + y, 1, glyph[static_cast<size_t>(x + y * outWidth)]);
        }
    }
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return _glyphImage.data();
}

// Loads the character as an outline, takes its outer border at the stroker's radius and renders
// that into a compact 8-bit image, top row first. An empty vector means no image; `bbox` is to be
// used only with a non-empty one.
std::vector<unsigned char> FontFreeType::getGlyphBitmapWithOutline(uint32_t charCode, FT_BBox& bbox)
{
    if (_fontRef == nullptr || _stroker == nullptr || FT_Load_Char(_fontRef, charCode, FT_LOAD_NO_BITMAP) != 0) {
        return {};
    }
    FT_Glyph glyph = nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) {
        return {};
    }
    // On success the stroked glyph replaces the first one, which FreeType destroys; on failure
    // `glyph` is still the old one. Either way there is one glyph to free.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return {};
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    // Taken after stroking, to include the border, and before the translation below, so that the
    // caller gets the true place relative to the baseline. Grid fitting makes the edges multiples
    // of 64: xMin -64 and xMax 704 give a width of 12.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = (bbox.xMax - bbox.xMin) >> 6;
    const long rows = (bbox.yMax - bbox.yMin) >> 6;
    std::vector<unsigned char> pixels;
    if (width > 0 && rows > 0) {
        pixels.assign(static_cast<size_t>(width * rows), 0);
        FT_Bitmap bitmap;
        std::memset(&bitmap, 0, sizeof(bitmap));
        // The bitmap borrows the vector's memory, so the vector must not be resized until
        // rendering is done.
        bitmap.buffer = pixels.data();
        bitmap.width = static_cast<unsigned int>(width);
        bitmap.rows = static_cast<unsigned int>(rows);
        bitmap.pitch = static_cast<int>(width);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        // The bitmap covers the area starting at (0, 0), so the box's lower left corner is moved
        // there. Unmoved, parts left of or below the origin would be cut off.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        if (FT_Outline_Render(getFTLibrary(), outline, &params) != 0) {
            pixels.clear();
        }
    }
    FT_Done_Glyph(glyph);
    return pixels;
}

// Copies one glyph into a page, clipped pixel by pixel to the page's edges. The bitmap must have
// the layout getGlyphBitmap makes for this font: two bytes per pixel with an outline, one without.
// The page must use the same layout.
void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight, int pageWidth, int pageHeight) const
{
    auto inside = [&](long x, long y) { return x >= 0 && x < pageWidth && y >= 0 && y < pageHeight; };
    if (_distanceFieldEnabled) {
        // The map is larger than the bitmap, and posX, posY name the corner of its border; the
        // glyph itself starts 3 pixels further right and down.
        const long width = bitmapWidth + 2 * DistanceMapSpread;
        const long height = bitmapHeight + 2 * DistanceMapSpread;
        const std::unique_ptr<unsigned char[]> map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        for (long y = 0; y < height; ++y) {
            for (long x = 0; x < width; ++x) {
                if (inside(posX + x, posY + y)) {
                    dest[(posX + x) + (posY + y) * pageWidth] = map[static_cast<size_t>(x + y * width)];
                }
            }
        }
    } else if (_outlineSize > 0.0f) {
        for (long y = 0; y < bitmapHeight; ++y) {
            for (long x = 0; x < bitmapWidth; ++x) {
                if (inside(posX + x, posY + y)) {
                    // Both channels move together: on a page 512 wide, pixel (3, 2) starts at byte
                    // (3 + 2 * 512) * 2 = 2054.
                    const long to = ((posX + x) + (posY + y) * pageWidth) * 2;
                    const long from = (x + y * bitmapWidth) * 2;
                    dest[to] = bitmap[from];
                    dest[to + 1] = bitmap[from + 1];
                }
            }
        }
    } else {
        for (long y = 0; y < bitmapHeight; ++y) {
            for (long x = 0; x < bitmapWidth; ++x) {
                if (inside(posX + x, posY + y)) {
                    dest[(posX + x) + (posY + y) * pageWidth] = bitmap[x + y * bitmapWidth];
                }
            }
        }
    }
}

// ---- the distance field -----------------------------------------------------------------

std::unique_ptr<unsigned char[]> makeDistanceMap(const unsigned char* img, long width, long height)
{
    // Measures each pixel's distance to the glyph, then repeats it on the inverted image for the
    // distance to the background, and packs the difference into a byte. The result has `spread`
    // more pixels on each side than the input.
    const int spread = FontFreeType::DistanceMapSpread;
    const auto w = static_cast<int>(width + 2 * spread);
    const auto h = static_cast<int>(height + 2 * spread);
    const auto n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<short> xdist(n);
    std::vector<short> ydist(n);
    std::vector<double> gx(n, 0.0);
    std::vector<double> gy(n, 0.0);
    std::vector<double> data(n, 0.0);
    std::vector<double> outside(n, 0.0);
    std::vector<double> inside(n, 0.0);

    // The glyph sits `spread` pixels in from the left and from the top, where
    // the atlas expects it.
    for (long y = 0; y < height; ++y) {
        for (long x = 0; x < width; ++x) {
            data[static_cast<size_t>((y + spread) * w + spread + x)] = img[y * width + x] / 255.0;
        }
    }

    computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), outside.data());
    // An edge pixel more than half covered gets a negative distance; it counts as zero here, and
    // its depth shows up in the inverted pass.
    for (double& d : outside) {
        d = std::max(d, 0.0);
    }

    for (double& d : data) {
        d = 1.0 - d;
    }
    // Inverting leaves the same pixels partly covered, so each gradient from the first pass is
    // overwritten and none is left over.
    computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), inside.data());
    for (double& d : inside) {
        d = std::max(d, 0.0);
    }

    std::unique_ptr<unsigned char[]> out(new unsigned char[n]);
    for (size_t i = 0; i < n; ++i) {
        // The edge sits at 128 and a pixel of distance counts 16: 3 pixels outside gives 80, 3
        // inside gives 176. From 8 pixels outside the value is 0, and 8 inside is cut to 255. An
        // empty glyph, with its distances of 1000000, becomes all zeros.
        const double value = 128.0 - (outside[i] - inside[i]) * 16.0;
        out[i] = value < 0.0 ? 0 : value > 255.0 ? 255 : static_cast<unsigned char>(value);
    }
    return out;
}

// Finds the direction in which coverage grows, as a unit vector, for partly covered pixels. Other
// pixels and the outermost rows and columns keep what the caller put in gx and gy, so the arrays
// must come in zeroed.
void computegradient(const double* img, int w, int h, double* gx, double* gy)
{
    // Square root of 2: the direct neighbours weigh more than the diagonal ones.
    const double s = 1.4142136;
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                const double ul = img[k - w - 1], u = img[k - w], ur = img[k - w + 1];
                const double l = img[k - 1], r = img[k + 1];
                const double dl = img[k + w - 1], d = img[k + w], dr = img[k + w + 1];
                gx[k] = -ul - s * l - dl + ur + s * r + dr;
                // Up row against down row, weighted as gx weighs its columns.
                gy[k] = -ul - s * u - ur + dl + s * d + dr;
                const double length = gx[k] * gx[k] + gy[k] * gy[k];
                // A pixel whose neighbours balance out, such as a lone dot, keeps a zero gradient,
                // which avoids a division by zero. edgedf has a case for it.
                if (length > 0.0) {
                    const double root = std::sqrt(length);
                    gx[k] /= root;
                    gy[k] /= root;
                }
            }
        }
    }
}

// Estimates how far the edge lies from a pixel's centre, given the coverage `a` and the edge's
// direction, taking the edge as a straight line. Positive means the centre is outside the shape: a
// coverage of 0.25 with a level or upright edge gives 0.25, and 0.75 gives -0.25.
double edgedf(double gx, double gy, double a)
{
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry the signs and the order of the axes do not matter, so one case with p >= q > 0
    // serves for the eight directions.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    const double p = std::max(gx, gy);
    const double q = std::min(gx, gy);
    // The coverage at which the line passes from cutting off a corner triangle to crossing two
    // opposite sides. For a direction of (0.6, 0.8) it is 0.375; for a diagonal 0.5, which leaves
    // no middle range.
    const double a1 = 0.5 * q / p;
    if (a < a1) {
        return 0.5 * (p + q) - std::sqrt(2.0 * p * q * a);
    }
    // Here the distance is linear in the coverage: with (0.6, 0.8) and a = 0.4 it is 0.1 * 0.8 =
    // 0.08.
    if (a < 1.0 - a1) {
        return (0.5 - a) * p;
    }
    // Mirror image of the first case: on a diagonal, a = 0.125 gives about 0.354 and a = 0.875
    // about -0.354.
    return -0.5 * (p + q) + std::sqrt(2.0 * p * q * (1.0 - a));
}

double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi)
{
    // (xc, yc) leads from the edge pixel to the candidate c, so taking it away gives the edge
    // pixel: with w = 10, c = 34 and an offset of (2, 1), it is 22.
    const int closest = c - xc - yc * w;
    double a = std::min(img[closest], 1.0);
    // A candidate that has found no edge still has offset (0, 0) and points at itself, an empty
    // pixel. The huge value keeps it from being chosen.
    if (a <= 0.0) {
        return 1000000.0;  // not yet known
    }
    // (xi, yi) leads from the edge pixel to the pixel being tested. Once that is not zero, it
    // stands in for the edge's direction in place of the gradient: (3, 4) with a coverage of 0.5
    // gives 5 + 0.
    const double di = std::sqrt(static_cast<double>(xi * xi + yi * yi));
    const double df = di == 0.0 ? edgedf(gximg[closest], gyimg[closest], a)
                                : edgedf(static_cast<double>(xi), static_cast<double>(yi), a);
    return di + df;
}

// Spreads distances from the covered pixels outwards by repeated sweeps. For each pixel, distx and
// disty hold the offset from its nearest known edge pixel and dist the distance. Offsets are
// shorts, so the image must stay below 32768 pixels a side.
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist)
{
    const int n = w * h;
    for (int i = 0; i < n; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0) {
            dist[i] = 1000000.0;
        } else if (img[i] < 1.0) {
            dist[i] = edgedf(gx[i], gy[i], img[i]);
        } else {
            dist[i] = 0.0;
        }
    }
    // A new distance must be better by more than this. Each change then lowers a value by a real
    // amount, so rounding noise cannot keep the loop running.
    const double epsilon = 1e-3;
    bool changed = true;
    // Each test: the candidate's nearest edge pixel, seen from pixel i one
    // step further on.
    auto test = [&](int i, int c, int stepX, int stepY) {
        const int cx = distx[c];
        const int cy = disty[c];
        const int nx = cx + stepX;
        const int ny = cy + stepY;
        const double d = distaa3(img, gx, gy, w, c, cx, cy, nx, ny);
        if (d < dist[i] - epsilon) {
            distx[i] = static_cast<short>(nx);
            disty[i] = static_cast<short>(ny);
            dist[i] = d;
            changed = true;
        }
    };
    // A nearer edge can be found late and alter its neighbours, so both sweeps repeat until a
    // whole round changes nothing.
    while (changed) {
        changed = false;
        // Downward sweep: each row takes from the row above, already updated, and so starts at row
        // 1. Steps point from the candidate to pixel i, so the upper left neighbour has step (1,
        // 1).
        for (int y = 1; y < h; ++y) {
            int i = y * w;
            // Pixels at zero or below are covered at least to the edge and have nothing to gain.
            if (dist[i] > 0) {
                test(i, i - w, 0, 1);
                test(i, i - w + 1, -1, 1);
            }
            for (int x = 1; x < w - 1; ++x) {
                ++i;
                if (dist[i] > 0) {
                    test(i, i - 1, 1, 0);
                    test(i, i - w - 1, 1, 1);
                    test(i, i - w, 0, 1);
                    test(i, i - w + 1, -1, 1);
                }
            }
            // Moves on to the last column, which has no upper right neighbour to ask.
            ++i;
            if (dist[i] > 0) {
                test(i, i - 1, 1, 0);
                test(i, i - w - 1, 1, 1);
                test(i, i - w, 0, 1);
            }
            // The pass above carried distances to the right; this one carries them left along the
            // same row.
            for (int x = w - 2; x >= 0; --x) {
                i = y * w + x;
                if (dist[i] > 0) {
                    test(i, i + 1, -1, 0);
                }
            }
        }
        // Upward sweep, the mirror of the first: it starts at the second row from the bottom, runs
        // right to left and takes from the row below.
        for (int y = h - 2; y >= 0; --y) {
            int i = y * w + w - 1;
            if (dist[i] > 0) {
                test(i, i + w, 0, -1);
                test(i, i + w - 1, 1, -1);
            }
            for (int x = w - 2; x > 0; --x) {
                --i;
                if (dist[i] > 0) {
                    test(i, i + 1, -1, 0);
                    test(i, i + w + 1, -1, -1);
                    test(i, i + w, 0, -1);
                    test(i, i + w - 1, 1, -1);
                }
            }
            --i;
            if (dist[i] > 0) {
                test(i, i + 1, -1, 0);
                test(i, i + w + 1, -1, -1);
                test(i, i + w, 0, -1);
            }
            // Carries the row's new distances back to the right, which the leftward pass could not
            // do.
            for (int x = 1; x < w; ++x) {
                i = y * w + x;
                if (dist[i] > 0) {
                    test(i, i - 1, 1, 0);
                }
            }
        }
    }
}

}  // namespace gx
