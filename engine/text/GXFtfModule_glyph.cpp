// Reading one glyph's records into a list of sub-outlines: controls and their
// merging, outline records, reference records with their edit items, and the
// list's memory. Every read checks first that its bytes lie inside the glyph.

#include <cstring>

#include "text/GXFtfModule_local.h"
#include "text/GXFtfStream.h"

namespace gx {

namespace {

// The glyph's bytes still unread.
struct Cursor {
    // Invariant: p never passes limit. byte() and value() advance without checking, so has() must
    // have covered their bytes first, either through readValue and readByte or through one check
    // for a whole block.
    const FT_Byte* p;
    const FT_Byte* limit;

    bool has(uint64_t count) const { return uint64_t(limit - p) >= count; }
    FT_Byte byte() { return *p++; }
    // A stored signed value of one or two bytes (sizes are checked at face load).
    int64_t value(FT_Byte size)
    {
        // Sign-extends a single byte, so 0xF0 reads as -16. Any size other than 1 is taken as two
        // bytes.
        if (size == 1) {
            return int8_t(*p++);
        }
        int64_t v = int16_t(ftfPeekU16(p));
        p += 2;
        return v;
    }
};

// Calls that follow references; past this a glyph is treated as a bad record,
// however shallow, so that reuse cannot multiply into unbounded work.
constexpr FT_ULong kMaxReads = 4096;

FT_Error readValue(Cursor& cursor, FT_Byte size, int64_t* value)
{
    if (!cursor.has(size)) {
        return FT_Err_Invalid_Composite;
    }
    *value = cursor.value(size);
    return FT_Err_Ok;
}

FT_Error readByte(Cursor& cursor, FT_Byte* value)
{
    if (!cursor.has(1)) {
        return FT_Err_Invalid_Composite;
    }
    *value = cursor.byte();
    return FT_Err_Ok;
}

// Reads a stored control into `ctrl`, whose b, c, tx and ty already hold their
// starting values.
FT_Error ftf_read_control(Cursor& cursor, const FTF_Face* ftf, FTF_Ctrl* ctrl)
{
    // Values whose mask bit is clear stay at 1.0 for a, d and s; the others keep what the caller
    // put there.
    ctrl->a = ctrl->d = ctrl->s = 64;
    FT_Error error = readByte(cursor, &ctrl->mask);
    if (error) {
        return error;
    }
    // The order of this array is both the mask's bit order and the order of the stored values:
    // mask 0x11 is followed by a and then tx. Bits 4 and 5 are the translations, which use the
    // coordinate size instead of the value size.
    int64_t* fields[7] = {&ctrl->a, &ctrl->b, &ctrl->c, &ctrl->d, &ctrl->tx, &ctrl->ty, &ctrl->s};
    for (unsigned bit = 0; bit < 7; ++bit) {
        if (!(ctrl->mask & (1U << bit))) {
            continue;
        }
        FT_Byte size = (bit == 4 || bit == 5) ? ftf->coordSize : ftf->valueSize;
        if ((error = readValue(cursor, size, fields[bit]))) {
            return error;
        }
    }
    // Translations are stored in font units and kept times 64, so a stored 10 becomes 640. The
    // shift runs even when nothing was stored, which does no harm because callers start from the
    // identity, where tx and ty are 0.
    ctrl->tx = ftfShl(ctrl->tx, 6);
    ctrl->ty = ftfShl(ctrl->ty, 6);
    return FT_Err_Ok;
}

// The budget is only ever reduced, never given back when an outline is freed, so it bounds the
// points allocated over the whole read and not just those alive at one time. Callers charge it
// before allocating.
FT_Error takePoints(FTF_Context* context, uint64_t count)
{
    if (count > context->pointBudget) {
        return FT_Err_Array_Too_Large;
    }
    context->pointBudget -= count;
    return FT_Err_Ok;
}

// Record layout: one byte nA, two bytes nP, then all coordinate pairs, all flags and, only when
// both counts are nonzero, one anchor byte per outline point. On success the caller owns the new
// outline.
FT_Error readOutlineRecord(FTF_Context* context, Cursor& cursor, const FTF_Ctrl* parent,
                           FTF_BaseOutline** result)
{
    const FTF_Face* ftf = context->ftf;
    if (!cursor.has(3)) {
        return FT_Err_Invalid_Composite;
    }
    FT_UInt nA = cursor.byte();
    FT_UInt nP = ftfPeekU16(cursor.p);
    cursor.p += 2;
    uint64_t n = uint64_t(nA) + nP;
    uint64_t indexBytes = (nA > 0 && nP > 0) ? nP : 0;
    // This single check covers everything read below, which is why the loops use the cursor
    // unchecked. With nA 2, nP 4 and two-byte coordinates it asks for 24 + 6 + 4 = 34 bytes.
    if (!cursor.has(n * 2 * ftf->coordSize + n + indexBytes)) {
        return FT_Err_Invalid_Composite;
    }
    FT_Error error = takePoints(context, n);
    if (error) {
        return error;
    }
    // Nothing here sets reversed, nor anchorIndex when there is none to allocate, so both rely on
    // ftfAlloc handing back zeroed memory.
    auto* outline = static_cast<FTF_BaseOutline*>(
        ftfAlloc(context->memory, sizeof(FTF_BaseOutline), &error));
    if (error) {
        return error;
    }
    if ((error = ftf_base_outline_alloc_points(context->memory, outline, nA, nP))) {
        ftf_base_outline_free(context->memory, outline);
        return error;
    }
    for (uint64_t i = 0; i < n; ++i) {
        outline->points[i].x = cursor.value(ftf->coordSize);
        outline->points[i].y = cursor.value(ftf->coordSize);
    }
    // An empty record may have no flags array, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (n > 0) {
        std::memcpy(outline->flags, cursor.p, n);
        cursor.p += n;
    }
    for (uint64_t i = 0; i < indexBytes; ++i) {
        FT_Byte anchor = cursor.byte();
        // An outline point can only hang on an anchor that exists.
        if (anchor >= nA) {
            ftf_base_outline_free(context->memory, outline);
            return FT_Err_Invalid_Composite;
        }
        outline->anchorIndex[i] = anchor;
    }
    // An outline record stores no transform of its own; it takes the accumulated one of the
    // reference chain that led here.
    outline->ctrl = *parent;
    *result = outline;
    return FT_Err_Ok;
}

// Parses an item without touching any outline. The sub-outlines it edits are not loaded yet, so
// applyItem carries it out later.
FT_Error readItem(const FTF_Face* ftf, Cursor& cursor, FTF_Item* item)
{
    FT_Error error = readByte(cursor, &item->m);
    if (error) {
        return error;
    }
    item->target = FT_UShort(item->m & 0x3F);
    if (item->m & 0x40) {
        FT_Byte high = 0;
        if ((error = readByte(cursor, &high))) {
            return error;
        }
        item->target = FT_UShort(item->target | (high << 8));
    }
    if ((error = readByte(cursor, &item->o))) {
        return error;
    }
    item->ctrl = ftfIdentityCtrl();
    // The top three bits of o choose which single transform value follows, or with 7 a full
    // control. Values 0 and 1 store nothing, matching the test for 2 or more in applyItem.
    switch (item->o >> 5) {
    case 2: error = readValue(cursor, ftf->valueSize, &item->ctrl.a); break;
    case 3: error = readValue(cursor, ftf->valueSize, &item->ctrl.d); break;
    case 4:
        error = readValue(cursor, ftf->coordSize, &item->ctrl.tx);
        item->ctrl.tx = ftfShl(item->ctrl.tx, 6);
        break;
    case 5:
        error = readValue(cursor, ftf->coordSize, &item->ctrl.ty);
        item->ctrl.ty = ftfShl(item->ctrl.ty, 6);
        break;
    case 6: error = readValue(cursor, ftf->valueSize, &item->ctrl.s); break;
    case 7: error = ftf_read_control(cursor, ftf, &item->ctrl); break;
    default: break;
    }
    if (error) {
        return error;
    }
    // Three bits give at most 7 edits, exactly the size of the edits array; widening the mask
    // means widening the array.
    item->editCount = FT_Byte(item->o & 7);
    for (FT_Byte i = 0; i < item->editCount; ++i) {
        FTF_PointEdit& edit = item->edits[i];
        if ((error = readByte(cursor, &edit.e))) {
            return error;
        }
        edit.index = FT_UShort(edit.e & 0x0F);
        if (item->o & 0x08) {
            FT_Byte high = 0;
            if ((error = readByte(cursor, &high))) {
                return error;
            }
            edit.index = FT_UShort(edit.index | (high << 8));
        }
        FT_Byte cs = ftf->coordSize;
        // The top two bits of e are the edit's kind. Kinds 0 and 1 carry no coordinates. Kind 2
        // uses bits 4 and 5 to store both deltas, only x, only y, or one value shared by both;
        // kind 3 always stores both.
        switch (edit.e >> 6) {
        case 2:
            switch ((edit.e >> 4) & 3) {
            case 0:
                if (!(error = readValue(cursor, cs, &edit.dx))) {
                    error = readValue(cursor, cs, &edit.dy);
                }
                break;
            case 1: error = readValue(cursor, cs, &edit.dx); break;
            case 2: error = readValue(cursor, cs, &edit.dy); break;
            default:
                error = readValue(cursor, cs, &edit.dx);
                edit.dy = edit.dx;
                break;
            }
            break;
        case 3:
            if (!(error = readValue(cursor, cs, &edit.dx))) {
                error = readValue(cursor, cs, &edit.dy);
            }
            break;
        default: break;
        }
        if (error) {
            return error;
        }
    }
    return FT_Err_Ok;
}

// Replaces *target by a copy with one more outline point right after point n.
FT_Error insertPoint(FTF_Context* context, FTF_BaseOutline** target, FT_UInt n,
                     const FTF_PointEdit& edit)
{
    // The caller has already made sure that the outline has anchors and that n is an outline
    // point; the subtractions of nA below depend on it.
    FTF_BaseOutline* old = *target;
    FT_UInt nA = old->nA;
    FT_UInt nP = old->nP;
    FT_Error error = takePoints(context, uint64_t(nA) + nP + 1);
    if (error) {
        return error;
    }
    auto* copy = static_cast<FTF_BaseOutline*>(
        ftfAlloc(context->memory, sizeof(FTF_BaseOutline), &error));
    if (error) {
        return error;
    }
    if ((error = ftf_base_outline_alloc_points(context->memory, copy, nA, nP + 1))) {
        ftf_base_outline_free(context->memory, copy);
        return error;
    }
    copy->ctrl = old->ctrl;
    copy->reversed = old->reversed;
    // With nA 2, nP 3 and n 3, head is 4 and tail is 1: four points are copied in place, the new
    // one lands at index 4 and the old last point moves to 5. Its anchorIndex entry is head - nA =
    // 2, since that array leaves out the anchors.
    FT_UInt head = n + 1;  // points kept before the new one
    FT_UInt tail = nA + nP - head;
    std::memcpy(copy->points, old->points, head * sizeof(FTF_Vector));
    std::memcpy(copy->points + head + 1, old->points + head, tail * sizeof(FTF_Vector));
    std::memcpy(copy->flags, old->flags, head);
    std::memcpy(copy->flags + head + 1, old->flags + head, tail);
    std::memcpy(copy->anchorIndex, old->anchorIndex, head - nA);
    std::memcpy(copy->anchorIndex + head - nA + 1, old->anchorIndex + head - nA, tail);
    FT_UInt at = n - nA;
    FT_Byte anchor;
    // The new point hangs either on the anchor of point n or on that of the following point; after
    // the last point the following one is the first. Its dx and dy are therefore an offset from
    // that anchor, not a position.
    if (edit.e & 0x20) {
        anchor = old->anchorIndex[at];
    } else if (at + 1 < nP) {
        anchor = old->anchorIndex[at + 1];
    } else {
        anchor = old->anchorIndex[0];
    }
    copy->points[head] = {edit.dx, edit.dy};
    copy->flags[head] = FT_Byte((edit.e >> 4) & 1);
    copy->anchorIndex[head - nA] = anchor;
    ftf_base_outline_free(context->memory, old);
    *target = copy;
    return FT_Err_Ok;
}

FT_Error applyItem(FTF_Context* context, FTF_Outline* list, const FTF_Item& item)
{
    // A target beyond the list is ignored rather than treated as an error.
    if (item.target >= list->count) {
        return FT_Err_Ok;
    }
    FTF_BaseOutline** slot = &list->items[item.target];
    if (item.o & 0x10) {
        (*slot)->reversed = !(*slot)->reversed;
    }
    if ((item.o >> 5) >= 2) {
        // The slot's transform acts as the parent, so the item's applies first, in the
        // sub-outline's own coordinates. An item shift of 10 units under a slot scaled by 2.0
        // moves the result by 20: 128 * 640 >> 6 = 1280 = 20 * 64.
        FTF_Ctrl merged = item.ctrl;
        ftf_merge_ctrl(&(*slot)->ctrl, &merged);
        (*slot)->ctrl = merged;
    }
    for (FT_Byte i = 0; i < item.editCount; ++i) {
        const FTF_PointEdit& edit = item.edits[i];
        // Fetched again for each edit because insertPoint frees the outline and puts a new one in
        // the slot. Later edits thus use the numbering after earlier insertions.
        FTF_BaseOutline* t = *slot;
        FT_UInt n = edit.index;
        FT_UInt total = t->nA + t->nP;
        bool onOutlinePoint = n >= t->nA && n < total;
        switch (edit.e >> 6) {
        case 0: {
            if (!onOutlinePoint) {
                break;
            }
            // Without anchors there is no anchor index to take over.
            if (t->nA == 0) {
                return FT_Err_Invalid_Composite;
            }
            // The point is made to coincide with its predecessor, or for the first outline point
            // with its successor. It is not removed, so the indices of later edits stay valid.
            // With nA 2, point 2 copies point 3 and point 4 also copies point 3.
            FT_UInt from = n == t->nA ? n + 1 : n - 1;
            if (from >= total) {
                break;  // a lone point has no neighbour to collapse onto
            }
            t->anchorIndex[n - t->nA] = t->anchorIndex[from - t->nA];
            t->flags[n] = t->flags[from];
            t->points[n] = t->points[from];
            break;
        }
        case 1:
            if (n < total) {
                t->flags[n] = FT_Byte((edit.e >> 4) & 1);
            }
            break;
        case 2:
            if (n < total) {
                t->points[n].x = ftfAdd(t->points[n].x, edit.dx);
                t->points[n].y = ftfAdd(t->points[n].y, edit.dy);
            }
            break;
        default: {
            if (!onOutlinePoint) {
                break;
            }
            if (t->nA == 0) {
                return FT_Err_Invalid_Composite;
            }
            FT_Error error = insertPoint(context, slot, n, edit);
            if (error) {
                return error;
            }
            break;
        }
        }
    }
    return FT_Err_Ok;
}

FT_Error growList(FTF_Outline* list, FT_UInt capacity)
{
    FT_Error error = FT_Err_Ok;
    // On failure the old array comes back and stays the list's.
    list->items = static_cast<FTF_BaseOutline**>(
        ftfRealloc(list->memory, list->items, list->capacity * sizeof(void*),
                   capacity * sizeof(void*), &error));
    // The capacity changes only along with the array; after a failure the list is still consistent
    // and can be reset.
    if (!error) {
        list->capacity = capacity;
    }
    return error;
}

// Moves the sub-outlines of fresh to the end of output. If growing fails nothing has moved, and
// fresh still owns them.
FT_Error appendList(FTF_Outline* output, FTF_Outline* fresh)
{
    FT_UInt needed = output->count + fresh->count;
    if (needed > output->capacity) {
        // Rounds up to a multiple of 16 strictly above the need: 15 gives 16, 16 gives 32.
        FT_Error error = growList(output, (needed / 16 + 1) * 16);
        if (error) {
            return error;
        }
    }
    for (FT_UInt i = 0; i < fresh->count; ++i) {
        output->items[output->count++] = fresh->items[i];
    }
    // The sub-outlines now belong to output. Clearing the count first makes the reset free only
    // the pointer array, not the outlines themselves.
    fresh->count = 0;
    ftf_outline_reset(fresh);
    return FT_Err_Ok;
}

FT_Error readReferenceRecord(FTF_Context* context, Cursor& cursor, FT_Byte r,
                             const FTF_Ctrl* parent, FTF_Outline* output)
{
    const FTF_Face* ftf = context->ftf;
    FT_UInt indexBytes = r & 7;
    if (!cursor.has(indexBytes)) {
        return FT_Err_Invalid_Composite;
    }
    // Up to seven bytes, highest first, fit in 64 bits without loss; no bytes at all means glyph
    // 0. ftf_read_outline compares the full value with the glyph count before narrowing it.
    uint64_t glyphIndex = 0;
    for (FT_UInt i = 0; i < indexBytes; ++i) {
        glyphIndex = (glyphIndex << 8) | cursor.byte();
    }
    FTF_Ctrl ctrl = ftfIdentityCtrl();
    FT_Error error = ftf_read_control(cursor, ftf, &ctrl);
    if (error) {
        return error;
    }
    FTF_Item* items = nullptr;
    FT_UInt itemCount = 0;
    FT_UInt itemCapacity = 0;
    // The referenced glyph is read into a list of its own, so that item targets count only the
    // sub-outlines this reference brings in and cannot reach those already in output.
    FTF_Outline fresh = {nullptr, 0, 0, context->memory};
    if (ctrl.mask & 0x80) {
        FTF_Item item;
        do {
            // Clearing leaves the deltas an edit does not store at 0, so applyItem can add both dx
            // and dy without asking which were present.
            std::memset(&item, 0, sizeof(item));
            if ((error = readItem(ftf, cursor, &item))) {
                break;
            }
            if (itemCount == itemCapacity) {
                FT_UInt capacity = itemCapacity + 4;
                items = static_cast<FTF_Item*>(ftfRealloc(context->memory, items,
                                                          itemCapacity * sizeof(FTF_Item),
                                                          capacity * sizeof(FTF_Item), &error));
                if (error) {
                    break;
                }
                itemCapacity = capacity;
            }
            items[itemCount++] = item;
        } while (item.m & 0x80);
    }
    if (!error) {
        // From here ctrl maps the referenced glyph straight into the coordinates of the glyph
        // being loaded, and the recursion hands it on as the next parent.
        ftf_merge_ctrl(parent, &ctrl);
        if (context->depth >= kFtfMaxDepth) {
            error = FT_Err_Invalid_Composite;
        }
    }
    if (!error) {
        ++context->depth;
        error = ftf_read_outline(context, &fresh, &ctrl, glyphIndex);
        --context->depth;
    }
    // Items run in stored order, each seeing the changes of those before it.
    for (FT_UInt i = 0; !error && i < itemCount; ++i) {
        error = applyItem(context, &fresh, items[i]);
    }
    if (!error) {
        error = appendList(output, &fresh);
    }
    ftfFree(context->memory, items);
    ftf_outline_reset(&fresh);
    return error;
}

}  // namespace

FTF_Ctrl ftfIdentityCtrl()
{
    FTF_Ctrl ctrl = {};
    ctrl.a = ctrl.d = ctrl.s = 64;
    return ctrl;
}

// Composes the two so that c acts first and p second, leaving the result in c. It is built in a
// separate record because each of c's old values is needed in more than one sum. The mask stays
// that of c.
void ftf_merge_ctrl(const FTF_Ctrl* p, FTF_Ctrl* c)
{
    FTF_Ctrl r = *c;
    r.a = ftfAdd(ftfMul26(p->a, c->a), ftfMul26(p->c, c->b));
    r.b = ftfAdd(ftfMul26(p->b, c->a), ftfMul26(p->d, c->b));
    r.c = ftfAdd(ftfMul26(p->a, c->c), ftfMul26(p->c, c->d));
    r.d = ftfAdd(ftfMul26(p->b, c->c), ftfMul26(p->d, c->d));
    r.tx = ftfAdd(ftfAdd(ftfMul26(p->a, c->tx), ftfMul26(p->c, c->ty)), p->tx);
    r.ty = ftfAdd(ftfAdd(ftfMul26(p->b, c->tx), ftfMul26(p->d, c->ty)), p->ty);
    r.s = ftfMul26(p->s, c->s);
    *c = r;
}

FT_Error ftf_base_outline_alloc_points(FT_Memory memory, FTF_BaseOutline* outline, FT_UInt nA,
                                       FT_UInt nP)
{
    FT_ULong n = FT_ULong(nA) + nP;
    FT_Error error = FT_Err_Ok;
    outline->nA = nA;
    outline->nP = nP;
    outline->flags = static_cast<FT_Byte*>(ftfAlloc(memory, n, &error));
    if (!error) {
        outline->points =
            static_cast<FTF_Vector*>(ftfAlloc(memory, n * sizeof(FTF_Vector), &error));
    }
    // Must agree with the condition for indexBytes in readOutlineRecord and with the nA tests made
    // before anchorIndex is used.
    if (!error && nA > 0 && nP > 0) {
        outline->anchorIndex = static_cast<FT_Byte*>(ftfAlloc(memory, nP, &error));
    }
    return error;
}

void ftf_base_outline_free(FT_Memory memory, FTF_BaseOutline* outline)
{
    if (!outline) {
        return;
    }
    ftfFree(memory, outline->anchorIndex);
    ftfFree(memory, outline->flags);
    ftfFree(memory, outline->points);
    ftfFree(memory, outline);
}

// Frees the sub-outlines and the array but keeps the memory handle, so the list can be filled
// again and a second reset finds nothing to free.
void ftf_outline_reset(FTF_Outline* outline)
{
    while (outline->count > 0) {
        ftf_base_outline_free(outline->memory, outline->items[--outline->count]);
    }
    ftfFree(outline->memory, outline->items);
    outline->items = nullptr;
    outline->capacity = 0;
}

// Takes ownership of item only on success; after an error the caller must still free it.
FT_Error ftf_outline_append(FTF_Outline* outline, FTF_BaseOutline* item)
{
    if (outline->count == outline->capacity) {
        FT_Error error = growList(outline, outline->capacity + 16);
        if (error) {
            return error;
        }
    }
    outline->items[outline->count++] = item;
    return FT_Err_Ok;
}

// Adds a glyph's sub-outlines to output, recursing through readReferenceRecord for references. Any
// failure empties output, including what earlier records put there, so no partial glyph gets out.
FT_Error ftf_read_outline(FTF_Context* context, FTF_Outline* output, const FTF_Ctrl* parent,
                          uint64_t glyphIndex)
{
    const FTF_Face* ftf = context->ftf;
    if (glyphIndex >= ftf->glyphCount) {
        ftf_outline_reset(output);
        return FT_Err_Invalid_Glyph_Index;
    }
    if (context->reads >= kMaxReads) {
        ftf_outline_reset(output);
        return FT_Err_Invalid_Composite;
    }
    ++context->reads;
    FT_ULong length = 0;
    FT_ULong offset = ftf->location(ftf->face, FT_UInt(glyphIndex), &length);
    // A glyph without data is blank, not an error.
    if (length == 0) {
        return FT_Err_Ok;
    }
    FT_Byte* frame = nullptr;
    // Keeps the sum of table position and glyph offset from wrapping round to an unrelated place
    // in the stream.
    FT_Error error = offset > ~FT_ULong(0) - context->glyfPos
                         ? FT_Err_Invalid_Stream_Operation
                         : ftfStreamSeek(context->stream, context->glyfPos + offset);
    if (!error) {
        error = ftfStreamExtractFrame(context->stream, length, &frame);
    }
    Cursor cursor = {frame, error ? frame : frame + length};
    // Starting with the continue bit set forces the first record to be read. In each record byte
    // 0x40 announces another record and 0x80 tells an outline from a reference.
    FT_Byte r = 0x40;
    while (!error && (r & 0x40)) {
        if ((error = readByte(cursor, &r))) {
            break;
        }
        if (r & 0x80) {
            FTF_BaseOutline* outline = nullptr;
            if (!(error = readOutlineRecord(context, cursor, parent, &outline))) {
                if ((error = ftf_outline_append(output, outline))) {
                    ftf_base_outline_free(context->memory, outline);
                }
            }
        } else {
            error = readReferenceRecord(context, cursor, r, parent, output);
        }
    }
    // The cursor points into the frame, also after a nested read returns, so the frame is held
    // until the last record is done.
    ftfStreamReleaseFrame(context->stream, &frame);
    if (error) {
        ftf_outline_reset(output);
    }
    return error;
}

}  // namespace gx
