// The ftf outline-font module through its driver layer: a face opened over
// the input, then its first glyphs loaded unscaled and at two sizes.
//
// Oracle: a loaded outline's contours end at points it has, in order.
#include <cstdint>

#include "FuzzSupport.h"
#include "text/GXFtfDriver.h"
#include "text/GXFtfModule.h"

namespace {

// The library is opened and the module registered once, on the first call, then shared by every
// input. A failure here aborts, as no input could be tested without it.
FT_Library library()
{
    static FT_Library shared = [] {
        FT_Library made = nullptr;
        fuzzsupport::require(FT_Init_FreeType(&made) == 0, "the font library opens");
        fuzzsupport::require(gx::addFtfModule(made) == 0, "the module registers");
        return made;
    }();
    return shared;
}

// A refused size or glyph is a normal outcome for damaged input and ends quietly; only an outline
// that was reported as loaded is held to the rule.
void loadGlyph(gx::FtfDriverFace* face, FT_UInt glyph, FT_UInt ppem, FT_Int32 flags)
{
    gx::FtfDriverSize size = {};
    if (gx::ftfDriverSetPixelSizes(&size, face, ppem, ppem) != 0) {
        return;
    }
    gx::FtfGlyphSlot slot;
    gx::ftfGlyphSlotInit(&slot, nullptr);
    if (gx::ftfDriverLoadGlyph(&size, &slot, glyph, flags) == 0) {
        const FT_Outline& outline = slot.outline;
        // Starting at -1 lets the first contour end at point 0. Each end must be greater than the
        // one before, so a contour without points fails.
        short previous = -1;
        for (int c = 0; c < outline.n_contours; ++c) {
            fuzzsupport::require(outline.contours[c] > previous && outline.contours[c] < outline.n_points,
                                 "contours end at points of the outline, in order");
            previous = outline.contours[c];
        }
        for (int p = 0; p < outline.n_points; ++p) {
            (void)outline.points[p];
            (void)outline.tags[p];
        }
    }
    // Reached after a failed load too, since the slot was set up before it.
    gx::ftfGlyphSlotDone(&slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gx::FtfDriverFace* face = nullptr;
    if (gx::ftfDriverFaceNew(library(), nullptr, data, FT_ULong(size), &face) != 0 || face == nullptr) {
        return 0;
    }
    // The glyph count comes from the input, so the cap bounds the work for each run.
    const FT_UInt glyphs = face->numGlyphs < 8 ? face->numGlyphs : 8;
    for (FT_UInt glyph = 0; glyph < glyphs; ++glyph) {
        loadGlyph(face, glyph, 16, FT_LOAD_NO_SCALE);
        loadGlyph(face, glyph, 9, 0);
        loadGlyph(face, glyph, 40, 0);
    }
    // Closed last: the sizes and slots that used the face were local to loadGlyph.
    gx::ftfDriverFaceDone(face);
    return 0;
}
