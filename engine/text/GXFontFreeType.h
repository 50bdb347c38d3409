#pragma once
// Outline fonts (TrueType and whatever else FreeType opens) rendered glyph by
// glyph at a requested size: 8-bit coverage images, optionally ringed by an
// outline (two channels: outline coverage, glyph coverage) or turned into a
// signed distance field, plus kerning for UTF-16 text. The font atlas pulls
// glyph images from the font and lets the font copy them into its page.
//
// A font file's bytes are read once and shared by every font made from the
// same name (FreeType reads faces straight out of them). The FreeType
// library opens on first use and closes with shutdownFreeType (the
// director's reset).
//
// Nothing here logs: every failure is a null or false result. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/GXGeometry.h"
#include "text/GXFont.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;
struct FT_BBox_;

namespace gx {

// The characters a new atlas is filled with at once.
enum class GlyphCollection { DYNAMIC = 0, NEHE = 1, ASCII = 2, CUSTOM = 3 };

class FontFreeType : public Font {
public:
    // Pixels of distance field added on each side of a glyph.
    static const int DistanceMapSpread;

    // A font holding one reference (not autoreleased), or null when the file
    // cannot be read or opened, has no usable character map or refuses the
    // size. `customGlyphs` is read for CUSTOM only (null there is refused).
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);

    static bool initFreeType();
    static FT_LibraryRec_* getFTLibrary();
    static void shutdownFreeType();
    static bool isFreeTypeInitialized() { return _FTInitialized; }
    // Fonts that use the cached bytes of this file name (0: none cached).
    static int getCachedFontDataUsers(const std::string& fontName);

    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, float fontSize);
    void setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    // The characters of the collection (null for DYNAMIC).
    const char* getGlyphCollection() const;

    // The atlas of this font, made on the first call (filled with the glyph
    // collection); the reference `create` gave now belongs to the atlas.
    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                            int& outNumLetters) const override;
    int getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const;
    int getFontMaxHeight() const override { return _lineHeight; }
    // Scaled ascender in whole pixels.
    int getFontAscender() const;

    // The glyph's image (rows `outWidth` bytes apart, two bytes a pixel for an
    // outlined font), valid until the next glyph is asked for; its rectangle
    // (origin x = left bearing, origin y = minus the top bearing) and advance
    // in pixels. Null, with a zero rectangle size and advance, when the glyph
    // cannot be loaded.
    const unsigned char* getGlyphBitmap(uint32_t charCode, long& outWidth, long& outHeight, Rect& outRect,
                                        int& xAdvance);
    // The stroked outline ring alone, rows on top first; empty on failure.
    std::vector<unsigned char> getGlyphBitmapWithOutline(uint32_t charCode, FT_BBox_& bbox);
    // Copies an image from getGlyphBitmap into a page of pageWidth x
    // pageHeight pixels at (posX, posY): as a distance field, as two channels
    // (outline) or as coverage. What would fall outside the page is dropped.
    void renderCharAt(unsigned char* dest, int posX, int posY, const unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight, int pageWidth, int pageHeight) const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    // The FreeType encoding tag of the selected character map.
    uint32_t getEncoding() const { return _encoding; }
    FT_FaceRec_* getFace() const { return _fontRef; }

    GX_DISALLOW_COPY_AND_ASSIGN(FontFreeType)

private:
    static FT_LibraryRec_* _FTlibrary;
    static bool _FTInitialized;
    // Counts the library's openings: a font frees its face and stroker only
    // in the library that made them (a closed one already freed them).
    static unsigned int _FTGeneration;
    bool madeInOpenLibrary() const { return _FTInitialized && _generation == _FTGeneration; }

    FT_FaceRec_* _fontRef = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    uint32_t _encoding;
    std::string _fontName;
    bool _distanceFieldEnabled;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;  // not held: the atlas holds the font
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    std::string _customGlyphs;
    unsigned int _generation = 0;
    bool _dataCached = false;  // this font counts as a user of its file's bytes
    std::vector<unsigned char> _glyphImage;  // what getGlyphBitmap returned last
};

// The distance field of an 8-bit coverage image: (width + 6) x (height + 6)
// bytes, the glyph 3 pixels in from the left and the top; 128 is the edge,
// more is inside, 16 levels per pixel of distance.
std::unique_ptr<unsigned char[]> makeDistanceMap(const unsigned char* img, long width, long height);

// The anti-aliased Euclidean distance transform behind makeDistanceMap, over
// row-major images of doubles (w wide, h high).
void computegradient(const double* img, int w, int h, double* gx, double* gy);
double edgedf(double gx, double gy, double a);
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi,
               int yi);
void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist);

}  // namespace gx
