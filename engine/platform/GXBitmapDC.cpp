// System-font text: font lookup, line breaking, drawing. Sections in that
// order, after the shared instance.
#include "platform/GXBitmapDC.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>

#include "platform/GXFileUtils.h"
#include "runtime/GXConsole.h"

namespace gx {

namespace {

// Font files found by name, kept for the whole run.
std::map<std::string, std::string> fontCache;

// Reads one code point and moves past it; 0 at the end of the text, for a
// lead byte of no UTF-8 form, and for a sequence that the text's end cuts
// short (its zero byte is never read past).
unsigned int nextCodePoint(const unsigned char** text)
{
    const unsigned char* p = *text;
    const unsigned char lead = p[0];
    int length = 0;
    unsigned int code = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (p[i] == 0) {
            return 0;
        }
        // Each further byte adds its low six bits: E2 82 AC goes 0x2, 0x82, 0x20AC. On a return of
        // 0 the caller's pointer has not moved.
        code = (code << 6) | (p[i] & 0x3F);
    }
    *text = p + length;
    return code;
}

}  // namespace

BitmapDC& BitmapDC::sharedBitmapDC()
{
    // Built on the first call. getBitmap keeps its lines in members of this one object, so two
    // calls must not overlap.
    static BitmapDC s_BmpDC;
    return s_BmpDC;
}

BitmapDC::BitmapDC()
{
    // The error is kept, not raised: openFace then refuses every font, and the destructor leaves
    // the library alone.
    _libError = FT_Init_FreeType(&_library);
    systemfonts::start();
}

BitmapDC::~BitmapDC()
{
    if (_libError == 0) {
        FT_Done_FreeType(_library);
    }
    systemfonts::stop();
}

// ---- fonts ---------------------------------------------------------------------------------

std::string BitmapDC::getFontFile(const std::string& fontName)
{
    // The key is the name exactly as given, case included. Only names that led to a file are
    // stored, so a failed lookup is repeated on the next call.
    const auto cached = fontCache.find(fontName);
    if (cached != fontCache.end()) {
        return cached->second;
    }
    // The lower-case copy serves the extension test alone; the lookups use the name as given.
    std::string lower = fontName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".ttf") != std::string::npos) {
        FileUtils* files = FileUtils::getInstance();
        const std::string fullPath = files != nullptr ? files->fullPathForFilename(fontName) : std::string();
        // Opening the file only proves that it can be read. If it cannot, the name goes on to the
        // system's fonts.
        if (FILE* file = fullPath.empty() ? nullptr : std::fopen(fullPath.c_str(), "r")) {
            std::fclose(file);
            fontCache[fontName] = fullPath;
            return fullPath;
        }
    }
    std::string path = systemfonts::fileFor(fontName);
    if (path.empty()) {
        // With no match the name itself is returned, so openFace tries it as a path before the
        // fallback.
        return fontName;
    }
    fontCache[fontName] = path;
    return path;
}

FT_Face BitmapDC::openFace(const std::string& fontName, int fontSize)
{
    if (_libError != 0) {
        return nullptr;
    }
    FT_Face face = nullptr;
    const std::string path = getFontFile(fontName);
    const std::string fallback = systemfonts::fallbackFile();
    // The fallback is tried only when the first file does not open.
    if (FT_New_Face(_library, path.c_str(), 0, &face) != 0 && FT_New_Face(_library, fallback.c_str(), 0, &face) != 0) {
        log("Device: font %s: neither %s nor %s opens", fontName.c_str(), path.c_str(), fallback.c_str());
        return nullptr;
    }
    // divideString looks glyphs up by code point, which needs the Unicode map. The caller owns the
    // returned face and must close it.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(fontSize), static_cast<FT_UInt>(fontSize)) != 0) {
        log("Device: font %s: no Unicode map, or no size %d", fontName.c_str(), fontSize);
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

// ---- line breaking -----------------------------------------------------------------------

void BitmapDC::finishLine(LineBreakLine* line)
{
    // The width ends at the last glyph's ink, not at its advance, so trailing spaces do not count.
    // A blank line has width 0 but is still stored.
    line->lineWidth = line->glyphs.empty() ? 0 : line->glyphs.back().paintPosition + line->glyphs.back().glyphWidth;
    _maxLineWidth = std::max(_maxLineWidth, line->lineWidth);
    _lines.push_back(*line);
}

// Fills _lines with glyphs placed in whole pixels; FreeType's metrics are in 1/64 pixel, hence the
// shifts by 6. A maxWidth of 0 or less turns wrapping off, and false means that a glyph did not
// load.
bool BitmapDC::divideString(FT_Face face, const char* text, int maxWidth, int)
{
    _lines.clear();
    _maxLineWidth = 0;
    const bool hasKerning = FT_HAS_KERNING(face);
    LineBreakLine line;
    int pen = 0;            // where the next glyph's origin goes
    int breakAt = -1;       // index of the glyph a break may move to the next line
    FT_UInt previous = 0;   // glyph before, for kerning
    unsigned int last = 0;  // character before
    const auto* cursor = reinterpret_cast<const unsigned char*>(text);
    for (;;) {
        const unsigned int code = nextCodePoint(&cursor);
        if (code == 0) {
            // A newline at the very end adds no further line: "a\n" gives one line, while "a\n\nb"
            // gives three.
            if (!line.glyphs.empty()) {
                finishLine(&line);
            }
            return true;
        }
        if (code == '\n') {
            finishLine(&line);
            line = LineBreakLine();
            pen = 0;
            breakAt = -1;
            previous = 0;
            last = 0;
            continue;
        }
        const int count = static_cast<int>(line.glyphs.size());
        if (last == '-' || last == '/' || last == '\\') {
            // The index is that of the hyphen or slash itself: in "ab-cd", count is 3 when c is
            // read, so breakAt becomes 2.
            breakAt = count - 1;
        }
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
            return false;
        }
        const FT_Glyph_Metrics& metrics = face->glyph->metrics;
        // Whitespace stores no glyph; it only moves the pen and marks the next glyph as a place to
        // break.
        if (std::iswspace(static_cast<wint_t>(code))) {
            pen += static_cast<int>(metrics.horiAdvance >> 6);
            previous = index;
            breakAt = count;
            last = code;
            continue;
        }
        LineBreakGlyph glyph;
        glyph.glyphIndex = index;
        glyph.glyphWidth = static_cast<int>(metrics.width >> 6);
        glyph.bearingX = static_cast<int>(metrics.horiBearingX >> 6);
        glyph.horizAdvance = static_cast<int>(metrics.horiAdvance >> 6);
        if (previous != 0 && hasKerning) {
            FT_Vector delta{};
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta);
            glyph.kerning = static_cast<int>(delta.x >> 6);
        }
        // The right edge of the glyph's ink if it stayed on this line.
        const int end = pen + glyph.bearingX + glyph.kerning + glyph.glyphWidth;
        const bool breaks = maxWidth > 0 && end > maxWidth;
        if (breaks) {
            // Moving needs a glyph after the break and a tail that fits with the new glyph: with
            // maxWidth 100, a tail from 70 and an end of 110 need 40. Otherwise, as right after a
            // space or in an overlong word, the line ends before this glyph.
            if (breakAt >= 0 && breakAt < count && end - line.glyphs[size_t(breakAt)].paintPosition < maxWidth) {
                // The word (or the part after a hyphen or slash, with it)
                // moves to the next line.
                LineBreakLine next;
                next.glyphs.assign(line.glyphs.begin() + breakAt, line.glyphs.end());
                line.glyphs.resize(size_t(breakAt));
                finishLine(&line);
                // The tail is placed anew from the left edge. It holds no spaces, since the last
                // one would have moved breakAt past itself, so advances and kerning are enough.
                for (size_t i = 0; i < next.glyphs.size(); ++i) {
                    LineBreakGlyph& moved = next.glyphs[i];
                    if (i == 0) {
                        moved.kerning = 0;
                        pen = -moved.bearingX;
                    }
                    moved.paintPosition = pen + moved.bearingX + moved.kerning;
                    pen += moved.kerning + moved.horizAdvance;
                }
                line = next;
            } else {
                finishLine(&line);
                line = LineBreakLine();
                glyph.kerning = 0;
            }
            breakAt = -1;
            previous = 0;
            last = 0;
        }
        if (line.glyphs.empty()) {
            // Cancels the bearing, so that the line's ink starts at the left edge; this also drops
            // the width of leading spaces.
            pen = -glyph.bearingX;
        }
        // The position is the ink's left edge, not the origin. With bearing 1, width 8 and advance
        // 10, unkerned, two glyphs land at 0 and 10, and the line is 18 wide.
        glyph.paintPosition = pen + glyph.bearingX + glyph.kerning;
        line.glyphs.push_back(glyph);
        pen += glyph.kerning + glyph.horizAdvance;
        // After a break, previous and last stay 0, so the next glyph is not kerned against this
        // one.
        if (!breaks) {
            previous = index;
            last = code;
        }
    }
}

// ---- drawing ----------------------------------------------------------------------------------

bool BitmapDC::getBitmap(const char* text, int width, int height, Device::TextAlign align,
                         const std::string& fontName, int fontSize, Data* pixels, int* outWidth, int* outHeight)
{
    // The face is open from here on, so each way out has to close it.
    FT_Face face = openFace(fontName, fontSize);
    if (face == nullptr) {
        return false;
    }
    if (!divideString(face, text, width, height)) {
        log("Device: font %s: a glyph of the text does not load", fontName.c_str());
        FT_Done_Face(face);
        return false;
    }
    const FT_Fixed scale = face->size->metrics.y_scale;
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    const int lineCount = static_cast<int>(_lines.size());
    // The first line takes the font's full box and each further one a line height: a box of 20 and
    // a line height of 18 make 56 for three lines.
    const int textHeight =
        static_cast<int>(std::ceil(FT_MulFix(face->bbox.yMax - face->bbox.yMin, scale) / 64.0)) +
        lineHeight * (lineCount - 1);
    // The requested size is a minimum: the bitmap grows when the text is larger. The width also
    // served as the wrapping limit.
    const int bitmapWidth = std::max(width, _maxLineWidth);
    const int bitmapHeight = std::max(height, textHeight);
    // Empty text ends here with false, and the output arguments stay untouched.
    if (lineCount == 0 || bitmapWidth <= 0 || bitmapHeight <= 0) {
        FT_Done_Face(face);
        _lines.clear();
        _maxLineWidth = 0;
        return false;
    }
    const size_t size = size_t(bitmapWidth) * size_t(bitmapHeight) * 4;
    // Four bytes a pixel, zeroed to transparent, so only covered pixels have to be written.
    auto* buffer = static_cast<unsigned char*>(std::calloc(size, 1));
    if (buffer == nullptr) {
        FT_Done_Face(face);
        return false;
    }

    // The high four bits place the text vertically, the low four horizontally: 3 centres, 2 goes
    // to the bottom or right, and other values stay at the top or left. 0x32 is centred vertically
    // and set to the right.
    const int vertical = static_cast<int>(align) >> 4;
    const int horizontal = static_cast<int>(align) & 0x0F;
    // The baseline of the first line, far enough down for the font's highest glyph box.
    int y = static_cast<int>(std::ceil(FT_MulFix(face->bbox.yMax, scale) / 64.0));
    if (vertical == 3) {
        y += (bitmapHeight - textHeight) / 2;
    } else if (vertical == 2) {
        y += bitmapHeight - textHeight;
    }
    for (const LineBreakLine& line : _lines) {
        int offset = 0;
        if (horizontal == 3) {
            offset = (bitmapWidth - line.lineWidth) / 2;
        } else if (horizontal == 2) {
            offset = bitmapWidth - line.lineWidth;
        }
        for (const LineBreakGlyph& glyph : line.glyphs) {
            // The face holds one glyph at a time and the lines keep only indexes, so each is
            // loaded again to be rendered. One that fails leaves a gap.
            if (FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_RENDER) != 0) {
                continue;
            }
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int top = y - static_cast<int>(face->glyph->metrics.horiBearingY >> 6);
            for (int row = 0; row < static_cast<int>(bitmap.rows); ++row) {
                const int py = top + row;
                // Rows run downwards: below the bottom edge none can follow, but rows above the
                // top may still lead into the bitmap.
                if (py >= bitmapHeight) {
                    break;
                }
                if (py < 0) {
                    continue;
                }
                for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                    const int px = glyph.paintPosition + offset + column;
                    // Rows are pitch bytes apart, which can differ from the width.
                    const unsigned char coverage = bitmap.buffer[row * bitmap.pitch + column];
                    // Skipping zero coverage also keeps a glyph's empty corners from erasing a
                    // neighbour it overlaps.
                    if (coverage == 0 || px < 0 || px >= bitmapWidth) {
                        continue;
                    }
                    // White, premultiplied by coverage.
                    unsigned char* pixel = buffer + (size_t(py) * size_t(bitmapWidth) + size_t(px)) * 4;
                    pixel[0] = pixel[1] = pixel[2] = pixel[3] = coverage;
                }
            }
        }
        // Blank lines move the baseline too, and so keep their height.
        y += lineHeight;
    }
    FT_Done_Face(face);
    // The buffer is handed to pixels and not freed here.
    pixels->fastSet(buffer, static_cast<int64_t>(size));
    *outWidth = bitmapWidth;
    *outHeight = bitmapHeight;
    _lines.clear();
    _maxLineWidth = 0;
    return true;
}

}  // namespace gx
