#pragma once
// The machinery behind Device::getTextureDataForText: finding a font file by
// name, breaking UTF-8 text into lines that fit a width, and drawing the
// lines into an RGBA buffer with FreeType. One process-wide instance holds
// the FreeType library from its first use to the end of the program.
//
// Main thread only.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/GXCommon.h"

namespace gx {

// The system's fonts, each platform its own (GXBitmapDC-linux.cpp: fontconfig;
// GXBitmapDC-win32.cpp: the Windows fonts folder).
namespace systemfonts {
// Held between start and stop, which the shared BitmapDC calls.
void start();
void stop();
// The file of the system's best font for a family name; empty when none.
std::string fileFor(const std::string& family);
// The file tried when a font's own does not open.
std::string fallbackFile();
}  // namespace systemfonts

// One glyph placed on a line; all values in whole pixels.
struct LineBreakGlyph {
    FT_UInt glyphIndex = 0;
    int paintPosition = 0;  // left edge of the glyph's bitmap within the line
    int glyphWidth = 0;
    int bearingX = 0;
    int kerning = 0;  // with the glyph before it
    int horizAdvance = 0;
};

struct LineBreakLine {
    std::vector<LineBreakGlyph> glyphs;
    int lineWidth = 0;  // right edge of the last glyph; 0 for an empty line
};

class BitmapDC {
public:
    static BitmapDC& sharedBitmapDC();

    // The font file for a name: the one found for it before; for a name
    // containing ".ttf", that file through the file utilities' search when
    // it opens; else the system's best match for it as a family; else the
    // name itself. Answers found are kept by the name as given.
    std::string getFontFile(const std::string& fontName);
    // A face of the font set to the size in pixels with the Unicode map; the
    // fallback font when the font's file does not open; null when neither
    // does. Close it with FT_Done_Face.
    FT_Face openFace(const std::string& fontName, int fontSize);

    // Breaks text into lines() at newlines and, when maxWidth > 0, before a
    // glyph that would end past it: at the last blank or after the last
    // '-', '/' or '\' when what follows fits, else just before the glyph.
    // False when a glyph cannot be loaded.
    bool divideString(FT_Face face, const char* text, int maxWidth, int maxHeight);
    const std::vector<LineBreakLine>& lines() const { return _lines; }
    int maxLineWidth() const { return _maxLineWidth; }

    // Renders the text into a new buffer (width x height x 4 bytes) whose
    // size is the larger of the text's and the width and height asked for.
    // False when nothing can be rendered.
    bool getBitmap(const char* text, int width, int height, Device::TextAlign align, const std::string& fontName,
                   int fontSize, Data* pixels, int* outWidth, int* outHeight);

    ~BitmapDC();
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;

private:
    BitmapDC();
    void finishLine(LineBreakLine* line);

    FT_Library _library = nullptr;
    int _libError = 0;
    std::vector<LineBreakLine> _lines;
    int _maxLineWidth = 0;
};

}  // namespace gx
