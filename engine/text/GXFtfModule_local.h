#pragma once
// The ftf module's own records and internal steps, shared by its source files
// (GXFtfModule.cpp: faces and hooks; GXFtfModule_glyph.cpp: reading records;
// GXFtfModule_scale.cpp: scaling, grid fitting and output). Not for users;
// the part that tests reach is GXFtfModule_testing.h, included here.

#include <cstdint>

#include "text/GXFtfModule_testing.h"

namespace gx {

// 2x3 affine transform with a scale for outline points. a, b, c, d, s are
// 26.6 (64 = 1.0); tx, ty are font units times 64. A point maps to
// (a x + c y + tx, b x + d y + ty).
struct FTF_Ctrl {
    int64_t a, b, c, d, tx, ty, s;
    FT_Byte mask;  // which values were stored
};

struct FTF_Vector {
    int64_t x, y;
};

// Anchors first, then outline points; each outline point hangs on the anchor
// that anchorIndex names (only when there are anchors).
struct FTF_BaseOutline {
    FTF_Ctrl ctrl;
    bool reversed;
    FT_UInt nA;
    FT_UInt nP;
    FT_Byte* anchorIndex;  // nP bytes, or null when nA or nP is 0
    FT_Byte* flags;        // nA + nP bytes
    FTF_Vector* points;    // nA + nP points
};

struct FTF_Outline {
    FTF_BaseOutline** items;
    FT_UInt count;
    FT_UInt capacity;
    FT_Memory memory;
};

struct FTF_PointEdit {
    FT_Byte e;
    FT_UShort index;
    int64_t dx, dy;
};

struct FTF_Item {
    FT_Byte m;
    FT_Byte o;
    FT_UShort target;
    FTF_Ctrl ctrl;
    FT_Byte editCount;
    FTF_PointEdit edits[7];
};

// What one glyph read carries down its references.
struct FTF_Context {
    FTF_Face* ftf;
    FT_Stream stream;
    FT_Memory memory;
    FT_ULong glyfPos;    // stream position of `FTFG`
    FT_UInt depth;       // references followed to reach the glyph being read
    FT_ULong pointBudget;  // points that may still be allocated in this read
    FT_ULong reads;        // glyphs read so far, references included
};

// References nest at most this deep; deeper (a glyph that reaches itself)
// fails as a bad record instead of recursing without end.
constexpr FT_UInt kFtfMaxDepth = 16;
// One glyph read allocates at most this many points in all, copies through
// references and inserted points included: an outline cannot hold more than
// 32767 points, and reuse must not multiply a small font into a huge one.
constexpr FT_ULong kFtfPointBudget = 1UL << 18;

// Arithmetic that wraps instead of overflowing: hostile values are allowed
// to give nonsense coordinates, never undefined behaviour.
inline int64_t ftfAdd(int64_t x, int64_t y) { return int64_t(uint64_t(x) + uint64_t(y)); }
inline int64_t ftfSub(int64_t x, int64_t y) { return int64_t(uint64_t(x) - uint64_t(y)); }
inline int64_t ftfMul(int64_t x, int64_t y) { return int64_t(uint64_t(x) * uint64_t(y)); }
inline int64_t ftfShl(int64_t x, unsigned n) { return int64_t(uint64_t(x) << n); }
// Arithmetic shift right (g++ shifts signed values arithmetically).
inline int64_t ftfShr(int64_t x, unsigned n) { return x >> n; }
// 26.6 product.
inline int64_t ftfMul26(int64_t x, int64_t y) { return ftfShr(ftfMul(x, y), 6); }

FTF_Ctrl ftfIdentityCtrl();

FT_Error ftf_access_glyph_frame(FtfDriverLoader* loader, FT_UInt glyphIndex, FT_ULong offset,
                                FT_UInt byteCount);
void ftf_forget_glyph_frame(FtfDriverLoader* loader);
FT_Error ftf_read_glyph_error(FtfDriverLoader* loader);

FT_Error ftf_read_outline(FTF_Context* context, FTF_Outline* output, const FTF_Ctrl* parent,
                          uint64_t glyphIndex);
void ftf_merge_ctrl(const FTF_Ctrl* parent, FTF_Ctrl* child);
void ftf_point_grid_fit(FTF_Vector* point, FT_Byte flags, FT_Byte xControl, FT_Byte yControl,
                        bool firstPass);
FT_Error ftf_base_outline_alloc_points(FT_Memory memory, FTF_BaseOutline* outline, FT_UInt nA,
                                       FT_UInt nP);
void ftf_base_outline_free(FT_Memory memory, FTF_BaseOutline* outline);
void ftf_outline_reset(FTF_Outline* outline);
// Appends a sub-outline, growing the list 16 entries at a time.
FT_Error ftf_outline_append(FTF_Outline* outline, FTF_BaseOutline* item);

}  // namespace gx
