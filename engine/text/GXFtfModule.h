#pragma once
// The ftf outline module of the font library.
//
// A TrueType-structured font whose 'head' declares the glyph data format
// 0x4654 keeps its glyphs in two tables of its own: `FTFH` (sizes, grid-fitting
// controls, per-glyph overrides) and `FTFG` (glyph records), located glyph by
// glyph through 'loca'. Glyphs are built from sub-outlines that other glyphs
// reuse, transform and edit point by point; outline points hang on anchor
// points that are grid-fitted per pixel size. The module turns such a glyph
// into an ordinary outline with its phantom points.
//
// The module registers with the library under the name "ftf" and is reached
// through its two-entry interface; the TrueType driver side that calls it is
// text/GXFtfDriver.h. Every failure is a font-library error code (0 is
// success); nothing is logged. The module keeps no state between faces.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

namespace gx {

struct FtfDriverFace;
struct FtfDriverLoader;
struct FtfDriverSize;
struct FtfGlyphSlot;

// The glyph data format that marks a face as the module's.
constexpr FT_UShort kFtfGlyphDataFormat = 0x4654;
// Set in the face's flags once the module has taken the face.
constexpr FT_Long kFtfFaceFlag = FT_Long(0x80000000UL);
// Tag of the face parameter that carries the driver's glyph-location function.
constexpr FT_ULong kFtfParamFull = FT_MAKE_TAG('f', 'u', 'l', 'l');

struct FTF_Interface {
    FT_Error (*loadFace)(FT_Stream stream, FtfDriverFace* face, FT_Int faceIndex,
                         FT_Int numParams, FT_Parameter* params);
    FT_Error (*loaderInit)(FtfDriverLoader* loader, FtfDriverSize* size, FtfGlyphSlot* glyph,
                           FT_Int32 loadFlags, FT_Bool glyfTableOnly);
};

// Face initialisation's last step: takes a face whose glyph data format is
// 0x4654 (reads `FTFH`, installs the glyph hooks, finds `FTFG`) and returns 0
// for any other face without touching it. The first parameter's data points
// at the driver's FtfGlyphLocationFunc.
FT_Error ftf_load_face(FT_Stream stream, FtfDriverFace* face, FT_Int faceIndex,
                       FT_Int numParams, FT_Parameter* params);
// Glyph loader set-up: for the module's faces, finds `FTFG` and records its
// position as the loader's glyph-table offset; 0 at once for any other face.
FT_Error ftf_loader_init(FtfDriverLoader* loader, FtfDriverSize* size, FtfGlyphSlot* glyph,
                         FT_Int32 loadFlags, FT_Bool glyfTableOnly);

extern const FTF_Interface ftf_interface;
extern const FT_Module_Class ftf_module_class;

// Registers the module with the library (FT_Add_Module); the outline fonts do
// this when they open the library.
[[nodiscard]] FT_Error addFtfModule(FT_Library library);
// The interface of the module registered under `name` as the ftf module, or
// null when the library has none.
const FTF_Interface* getFtfInterface(FT_Library library, const char* name = "ftf");

}  // namespace gx
