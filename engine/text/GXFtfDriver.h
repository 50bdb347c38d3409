#pragma once
// The TrueType driver side of the ftf outline module: face, size, glyph loader
// and glyph slot records with the fields the module reads and writes, and the
// three calls into the module that a TrueType driver makes for it (face
// initialisation, glyph loader set-up, and reading a glyph whose header
// marked it as the module's).
//
// Why a layer of our own: the font library's TrueType driver keeps these
// records and hooks in headers the distribution does not install, and it
// offers no hook points from outside. The module itself registers with the
// library (text/GXFtfModule.h), and the layer fetches its interface from the
// library by name as the driver would; fonts in the ftf outline format are
// read by the engine's module only through this layer. The layer reads the
// sfnt tables the driver needs ('head', 'hhea', 'maxp', 'hmtx', 'loca'); it has
// no reader of ordinary 'glyf' glyphs: those are the library's own work.
//
// Every input is checked: any bytes give a face or an error, never a read
// outside them. Main thread, or one face per thread.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace gx {

struct FtfDriverFace;
struct FtfDriverLoader;

// Seeks the stream to the table's first byte and gives its length;
// FT_Err_Table_Missing when the face has no such table.
using FtfGotoTableFunc = FT_Error (*)(FtfDriverFace* face, FT_ULong tag, FT_Stream stream,
                                      FT_ULong* length);
// Offset of the glyph from the start of the glyph table, and its length in
// bytes through 'loca'; a glyph the table cannot place has length 0.
using FtfGlyphLocationFunc = FT_ULong (*)(FtfDriverFace* face, FT_UInt glyphIndex,
                                          FT_ULong* length);
using FtfAccessGlyphFrameFunc = FT_Error (*)(FtfDriverLoader* loader, FT_UInt glyphIndex,
                                             FT_ULong offset, FT_UInt byteCount);
using FtfForgetGlyphFrameFunc = void (*)(FtfDriverLoader* loader);
using FtfReadGlyphFunc = FT_Error (*)(FtfDriverLoader* loader);

struct FtfTableEntry {
    FT_ULong tag;
    FT_ULong offset;
    FT_ULong length;
};

struct FtfDriverFace {
    FT_Library library;  // where the module's interface is looked up; may be null
    FT_Memory memory;
    FT_StreamRec streamRec;  // over the caller's bytes, which must outlive the face
    FT_Stream stream;
    FT_Long faceFlags;
    FT_Generic generic;  // extra data; its finaliser runs with the face when it goes

    FT_UShort unitsPerEM;  // 'head'
    FT_Short glyphDataFormat;
    FT_Short indexToLocFormat;
    FT_Short ascender;  // 'hhea'
    FT_Short descender;
    FT_UShort numGlyphs;  // 'maxp'

    FtfTableEntry* tables;
    FT_UShort numTables;
    FT_ULong* locations;  // numGlyphs + 1 offsets from 'loca'
    FT_UShort* advances;  // numGlyphs horizontal advances from 'hmtx'
    FT_ULong glyfLen;     // length of the glyph table

    FtfGotoTableFunc gotoTable;
    // The glyph-loading hooks; null until a module installs its own, since
    // this layer has no reader of its own for ordinary glyphs.
    FtfAccessGlyphFrameFunc accessGlyphFrame;
    FtfForgetGlyphFrameFunc forgetGlyphFrame;
    FtfReadGlyphFunc readGlyphHeader;
    FtfReadGlyphFunc readSimpleGlyph;
    FtfReadGlyphFunc readCompositeGlyph;
};

struct FtfDriverSize {
    FtfDriverFace* face;
    FT_UShort xPpem;
    FT_UShort yPpem;
    FT_Fixed xScale;  // 16.16, font units to 26.6 pixels
    FT_Fixed yScale;
    FT_Pos ascender;  // 26.6, rounded up to a whole pixel
    FT_Pos descender;
};

// Collects the points and contours of a glyph. `current` is the outline being
// built: it starts where `base` ends, and its contour ends count from its own
// first point. ftfGlyphLoaderAdd moves it into `base`.
struct FtfGlyphLoader {
    FT_Memory memory;
    FT_Outline base;
    FT_Outline current;
    FT_UInt maxPoints;
    FT_UInt maxContours;
};

struct FtfGlyphSlot {
    FtfGlyphLoader loader;
    FT_Outline outline;   // the loaded glyph; borrows the loader's arrays
    FT_Pos horiAdvance;   // 26.6 (font units with FT_LOAD_NO_SCALE)
    FT_Pos vertAdvance;
    FT_BBox box;          // control box of the outline
};

struct FtfDriverLoader {
    FtfDriverFace* face;
    FtfDriverSize* size;
    FtfGlyphSlot* glyph;
    FT_Int32 loadFlags;
    FT_UInt glyphIndex;
    FT_Stream stream;
    FT_Short nContours;  // from the glyph header; -2 sends the glyph to the module
    FT_BBox bbox;        // from the glyph header, font units
    FT_ULong glyfOffset; // stream position of the glyph table
    FT_Int advance;      // font units, from 'hmtx'
    FT_Int vadvance;     // font units: ascender - descender
    FT_Vector pp1, pp2, pp3, pp4;  // phantom points: origin, advance, top, bottom
    FtfGlyphLoader* gloader;
};

// Opens a face over `size` bytes (kept by the caller until ftfDriverFaceDone).
// With the ftf module registered in `library`, its face hook runs last and its
// result is the result. On failure *face is null and nothing is left behind.
[[nodiscard]] FT_Error ftfDriverFaceNew(FT_Library library, FT_Memory memory,
                                        const FT_Byte* bytes, FT_ULong size,
                                        FtfDriverFace** face);
// Runs the extra data's finaliser, then frees the face. Null is ignored.
void ftfDriverFaceDone(FtfDriverFace* face);

FT_Error ftfDriverGotoTable(FtfDriverFace* face, FT_ULong tag, FT_Stream stream,
                            FT_ULong* length);
FT_ULong ftfDriverGlyphLocation(FtfDriverFace* face, FT_UInt glyphIndex, FT_ULong* length);

// Sizes in whole pixels per em (1 to 65535).
[[nodiscard]] FT_Error ftfDriverSetPixelSizes(FtfDriverSize* size, FtfDriverFace* face,
                                              FT_UInt xPpem, FT_UInt yPpem);

void ftfGlyphSlotInit(FtfGlyphSlot* slot, FT_Memory memory);
void ftfGlyphSlotDone(FtfGlyphSlot* slot);

// Loads a glyph into the slot: FT_LOAD_NO_SCALE for font units, otherwise at
// the size. An error leaves an empty outline in the slot.
[[nodiscard]] FT_Error ftfDriverLoadGlyph(FtfDriverSize* size, FtfGlyphSlot* slot,
                                          FT_UInt glyphIndex, FT_Int32 loadFlags);

// Makes room in the current outline for `nPoints` and `nContours` more;
// FT_Err_Array_Too_Large past what an outline can count.
[[nodiscard]] FT_Error ftfGlyphLoaderCheckPoints(FtfGlyphLoader* loader, FT_UInt nPoints,
                                                 FT_UInt nContours);
void ftfGlyphLoaderAdd(FtfGlyphLoader* loader);
void ftfGlyphLoaderRewind(FtfGlyphLoader* loader);

}  // namespace gx
