// From sub-outlines to the glyph loader's outline: the top transform that
// scales font units to 26.6 pixels (the format's y axis points down), grid
// fitting of anchors and offsets per pixel size, the phantom points, and the
// output of points and contour ends.

#include "text/GXFtfModule_local.h"

namespace gx {

namespace {

// The ppem table's byte for a size, the size clamped into the table's range.
FT_Byte ppemControl(const FTF_Face* ftf, int64_t ppem)
{
    // Sizes outside the range use the nearest end of the table, which keeps the index from going
    // negative or past lastPpem - firstPpem.
    int64_t clamped = ppem < ftf->firstPpem ? ftf->firstPpem
                      : ppem > ftf->lastPpem ? ftf->lastPpem
                                             : ppem;
    return ftf->ppemTable[clamped - ftf->firstPpem];
}

void chooseControls(const FTF_Face* ftf, FT_UInt glyphIndex, int64_t xs, int64_t ys,
                    FT_Byte* xControl, FT_Byte* yControl)
{
    *xControl = ppemControl(ftf, xs);
    *yControl = ppemControl(ftf, ys);
    if (!ftf->glyphBlock || glyphIndex < ftf->glyphBlockFirst ||
        glyphIndex - ftf->glyphBlockFirst >= ftf->glyphBlockLength) {
        return;
    }
    FT_Byte override = ftf->glyphBlock[glyphIndex - ftf->glyphBlockFirst];
    // The low six bits are the largest ppem the override covers. An override of 0x8C applies up to
    // 12 ppem vertically. The 5 selects rule 5 for y, and 40, being 5 shifted left by 3, selects
    // the same rule for x; the other axis is left unfitted.
    if (override & 0x80) {
        if (ys <= (override & 63)) {
            *xControl = 0;
            *yControl = 5;
        }
    } else if (override & 0x40) {
        if (xs <= (override & 63)) {
            *xControl = 40;
            *yControl = 0;
        }
    }
}

int64_t fitAxis(int64_t v, FT_Byte control, FT_Byte rule, bool flagged, bool firstPass)
{
    FT_Byte mode = control >> 6;
    // Mode 2 centres every value in its pixel, mode 1 only anchors: 70 becomes 64 + 32 = 96. These
    // modes ignore the flags; otherwise a value moves only if it is flagged and its rule has bit 2
    // set.
    if (mode == 2 || (mode == 1 && firstPass)) {
        return ftfAdd(v & ~int64_t(63), 32);
    }
    if (!flagged || !(rule & 4)) {
        return v;
    }
    switch (rule & 3) {
    case 1: return ftfAdd(v & ~int64_t(63), 32);
    // Rounds to the nearest pixel edge, halves upwards: 70 gives 64 and 96 gives 128.
    case 2: return ftfAdd(v, 32) & ~int64_t(63);
    default: return v;
    }
}

void transform(FTF_BaseOutline* t, int64_t xs, int64_t ys, unsigned shift)
{
    const FTF_Ctrl& c = t->ctrl;
    FT_UInt total = t->nA + t->nP;
    // Without anchors the outline points are placed like anchors.
    FT_UInt placed = t->nA > 0 ? t->nA : total;
    for (FT_UInt i = 0; i < total; ++i) {
        FTF_Vector& p = t->points[i];
        if (i < placed) {
            int64_t x = ftfAdd(ftfAdd(ftfMul(c.a, p.x), ftfMul(c.c, p.y)), c.tx);
            int64_t y = ftfAdd(ftfAdd(ftfMul(c.b, p.x), ftfMul(c.d, p.y)), c.ty);
            p = {ftfShr(x, shift), ftfShr(y, shift)};
        } else {
            // Offsets from an anchor are scaled only, never rotated or skewed.
            p = {ftfShr(ftfMul(ftfMul(xs, c.s), p.x), shift),
                 ftfShr(ftfMul(ftfMul(-ys, c.s), p.y), shift)};
        }
    }
}

FT_Error emit(FtfGlyphLoader* gloader, FTF_BaseOutline* t)
{
    for (FT_UInt j = 0; j < t->nP; ++j) {
        // A reversed outline is walked backwards, and pos is used for the point and its anchor
        // index alike, so the two stay paired.
        FT_UInt pos = t->reversed ? t->nP - 1 - j : j;
        FT_UInt at = t->nA + pos;
        FTF_Vector point = t->points[at];
        if (t->nA > 0) {
            const FTF_Vector& anchor = t->points[t->anchorIndex[pos]];
            point = {ftfAdd(point.x, anchor.x), ftfAdd(point.y, anchor.y)};
        }
        // Closes the contour at the last point in output order, whatever its stored flags say.
        if (j == t->nP - 1) {
            t->flags[at] |= 0x80;
        }
        FT_Byte flags = t->flags[at];
        FT_Outline& out = gloader->current;
        if (flags & 0x80) {
            FT_Error error = ftfGlyphLoaderCheckPoints(gloader, 0, 1);
            if (error) {
                return error;
            }
            // Recorded before the point is added, so n_points is still the index of the contour's
            // last point.
            out.contours[out.n_contours++] = out.n_points;
        }
        FT_Error error = ftfGlyphLoaderCheckPoints(gloader, 1, 0);
        if (error) {
            return error;
        }
        out.points[out.n_points] = {FT_Pos(point.x), FT_Pos(point.y)};
        out.tags[out.n_points] = char(flags & 3);
        ++out.n_points;
    }
    return FT_Err_Ok;
}

}  // namespace

// Bits 6 and 7 of each control are its mode; the rule for x sits in bits 3 to 5 of xControl and
// the rule for y in bits 0 to 2 of yControl. Flag bit 0 enables the rule for x, bit 1 for y.
void ftf_point_grid_fit(FTF_Vector* point, FT_Byte flags, FT_Byte xControl, FT_Byte yControl,
                        bool firstPass)
{
    point->x = fitAxis(point->x, xControl, FT_Byte((xControl >> 3) & 7), flags & 1, firstPass);
    point->y = fitAxis(point->y, yControl, FT_Byte(yControl & 7), flags & 2, firstPass);
}

FT_Error ftf_read_glyph(FtfDriverLoader* loader)
{
    FtfDriverFace* face = loader->face;
    auto* ftf = static_cast<FTF_Face*>(face->generic.data);
    FTF_Context context = {ftf,  loader->stream, face->memory, loader->glyfOffset, 0,
                           kFtfPointBudget, 0};
    FTF_Outline list = {nullptr, 0, 0, face->memory};
    FTF_Ctrl identity = ftfIdentityCtrl();
    FT_Error error = ftf_read_outline(&context, &list, &identity, loader->glyphIndex);
    if (error) {
        ftf_outline_reset(&list);
        return error;
    }

    bool noScale = loader->loadFlags & FT_LOAD_NO_SCALE;
    int64_t xs, ys, ascender;
    if (noScale) {
        // Makes xs * 64 equal the em size, so scaling cancels out and font units remain: for 2048
        // units and shift 11, 32 * 64 * x >> 11 = x.
        xs = ys = face->unitsPerEM >> 6;
        ascender = face->ascender;
    } else {
        xs = loader->size->xPpem;
        ys = loader->size->yPpem;
        ascender = loader->size->ascender & ~FT_Pos(63);
    }
    FTF_Ctrl top = ftfIdentityCtrl();
    top.a = xs * 64;
    // Negative because the stored y axis points down; top.ty then moves the origin by the
    // ascender, which is shifted up here since transform shifts the sum back down.
    top.d = -ys * 64;
    top.tx = int64_t(ftf->xOffset) * 64 * xs;
    top.ty = ftfSub(ftfShl(ascender, ftf->shift), int64_t(ftf->yOffset) * 64 * ys);
    for (FT_UInt i = 0; i < list.count; ++i) {
        ftf_merge_ctrl(&top, &list.items[i]->ctrl);
        transform(list.items[i], xs, ys, ftf->shift);
    }

    int64_t unitsPerEM = face->unitsPerEM;
    loader->pp1 = {0, 0};
    loader->pp2 = {FT_Pos(xs * 64 * loader->advance / unitsPerEM), 0};
    loader->pp3 = {0, 0};
    loader->pp4 = {0, FT_Pos(-(ys * 64 * loader->vadvance) / unitsPerEM)};

    if (!noScale) {
        FT_Byte xControl, yControl;
        chooseControls(ftf, loader->glyphIndex, xs, ys, &xControl, &yControl);
        for (FT_UInt i = 0; i < list.count; ++i) {
            FTF_BaseOutline* t = list.items[i];
            if (t->nA == 0) {
                continue;
            }
            // Anchors are fitted as positions, then the offsets with the flags of the anchor they
            // hang on. This must come after transform and before emit, while the two are still
            // separate. Outlines without anchors are not fitted.
            for (FT_UInt k = 0; k < t->nA; ++k) {
                ftf_point_grid_fit(&t->points[k], t->flags[k], xControl, yControl, true);
            }
            for (FT_UInt j = 0; j < t->nP; ++j) {
                ftf_point_grid_fit(&t->points[t->nA + j], t->flags[t->anchorIndex[j]], xControl,
                                   yControl, false);
            }
        }
    }

    for (FT_UInt i = 0; i < list.count && !error; ++i) {
        FTF_BaseOutline* t = list.items[i];
        // A scale of 0 hides a sub-outline, so a reference item can drop one by setting s to 0.
        if (t->ctrl.s != 0 && t->nP != 0) {
            error = emit(loader->gloader, t);
        }
    }
    ftf_outline_reset(&list);
    return error;
}

}  // namespace gx
