// The driver layer: the sfnt table directory and the few tables a glyph load
// needs, sizes, the glyph loader's growing outline, and the glyph load that
// calls the ftf module's hooks.

#include "text/GXFtfDriver.h"

#include <climits>

#include "text/GXFtfModule.h"
#include "text/GXFtfStream.h"

namespace gx {

namespace {

// FT_MAKE_TAG packs its first letter into the highest byte, so these values compare directly with
// the tag words taken from the directory.
constexpr FT_ULong kTagHead = FT_MAKE_TAG('h', 'e', 'a', 'd');
constexpr FT_ULong kTagHhea = FT_MAKE_TAG('h', 'h', 'e', 'a');
constexpr FT_ULong kTagMaxp = FT_MAKE_TAG('m', 'a', 'x', 'p');
constexpr FT_ULong kTagHmtx = FT_MAKE_TAG('h', 'm', 't', 'x');
constexpr FT_ULong kTagLoca = FT_MAKE_TAG('l', 'o', 'c', 'a');

// Reads the first `count` bytes of a table into `buffer`; a shorter table is
// `shortError`.
FT_Error readTableStart(FtfDriverFace* face, FT_ULong tag, FT_Byte* buffer, FT_ULong count,
                        FT_Error missingError, FT_ULong* length)
{
    // The stream is left at the table's first byte, so the read below starts there. `length`
    // reports the whole table, not just the part read.
    FT_Error error = face->gotoTable(face, tag, face->stream, length);
    if (error) {
        return error == FT_Err_Table_Missing ? missingError : error;
    }
    // Without this test a short table would fill the buffer with bytes of whatever follows it in
    // the file.
    if (*length < count) {
        return FT_Err_Invalid_Table;
    }
    return ftfStreamRead(face->stream, buffer, count);
}

// Fills face->tables, which each later table lookup depends on. The 12-byte header holds the
// version at 0 and the table count at 4; the search fields after them are not used.
FT_Error readDirectory(FtfDriverFace* face)
{
    FT_Stream stream = face->stream;
    FT_Byte header[12];
    if (ftfStreamSeek(stream, 0) || ftfStreamRead(stream, header, 12)) {
        return FT_Err_Unknown_File_Format;
    }
    FT_ULong version = ftfPeekU32(header);
    // Only TrueType-flavoured files pass. A collection ('ttcf') or a CFF font ('OTTO') ends here
    // as an unknown format.
    if (version != 0x00010000UL && version != FT_MAKE_TAG('t', 'r', 'u', 'e')) {
        return FT_Err_Unknown_File_Format;
    }
    FT_UShort count = ftfPeekU16(header + 4);
    FT_Error error = FT_Err_Ok;
    // Sized for all the listed tables, though numTables counts only those kept. The face owns the
    // array, so the error returns below need not free it.
    face->tables =
        static_cast<FtfTableEntry*>(ftfAlloc(face->memory, count * sizeof(FtfTableEntry), &error));
    if (error) {
        return error;
    }
    for (FT_UShort i = 0; i < count; ++i) {
        FT_Byte entry[16];
        if (ftfStreamRead(stream, entry, 16)) {
            return FT_Err_Unknown_File_Format;
        }
        // An entry is tag, checksum, offset and length, four bytes each; the checksum is not
        // compared with anything.
        FT_ULong offset = ftfPeekU32(entry + 8);
        // The test below subtracts instead of adding, because a sum could wrap: with a 32-bit
        // FT_ULong, offset 0xFFFFFFF0 plus length 0x20 gives 0x10 and would seem to fit.
        FT_ULong length = ftfPeekU32(entry + 12);
        // A table that does not fit in the file is left out, as if absent.
        if (offset > stream->size || length > stream->size - offset) {
            continue;
        }
        face->tables[face->numTables++] = {ftfPeekU32(entry), offset, length};
    }
    return FT_Err_Ok;
}

// The order matters: 'hhea' gives the number of long metrics needed for 'hmtx', and 'maxp' gives
// the glyph count that sizes both arrays. An error part way leaves the arrays already made to
// ftfDriverFaceDone.
FT_Error readMetrics(FtfDriverFace* face)
{
    FT_Byte head[54];
    FT_ULong length = 0;
    FT_Error error = readTableStart(face, kTagHead, head, sizeof(head), FT_Err_Table_Missing,
                                    &length);
    if (error) {
        return error;
    }
    face->unitsPerEM = ftfPeekU16(head + 18);
    face->indexToLocFormat = ftfPeekS16(head + 50);
    face->glyphDataFormat = ftfPeekS16(head + 52);
    // The lower bound also keeps zero out of the divisions in ftfDriverSetPixelSizes.
    if (face->unitsPerEM < 16 || face->unitsPerEM > 16384) {
        return FT_Err_Invalid_Table;
    }

    FT_Byte hhea[36];
    if ((error = readTableStart(face, kTagHhea, hhea, sizeof(hhea), FT_Err_Horiz_Header_Missing,
                                &length))) {
        return error;
    }
    face->ascender = ftfPeekS16(hhea + 4);
    face->descender = ftfPeekS16(hhea + 6);
    FT_UShort longMetrics = ftfPeekU16(hhea + 34);

    // Six bytes are enough for the version and the glyph count, so the short form of 'maxp' is
    // accepted too.
    FT_Byte maxp[6];
    if ((error = readTableStart(face, kTagMaxp, maxp, sizeof(maxp), FT_Err_Table_Missing,
                                &length))) {
        return error;
    }
    face->numGlyphs = ftfPeekU16(maxp + 4);

    // Advances: one per long metric, the last repeated for the glyphs after
    // them; a short table gives what it holds.
    face->advances = static_cast<FT_UShort*>(
        ftfAlloc(face->memory, (face->numGlyphs + 1UL) * sizeof(FT_UShort), &error));
    if (error) {
        return error;
    }
    if ((error = face->gotoTable(face, kTagHmtx, face->stream, &length))) {
        return error == FT_Err_Table_Missing ? FT_Err_Hmtx_Table_Missing : error;
    }
    // A long metric takes four bytes, advance then left bearing. With length 10 and longMetrics 3,
    // present is 2 and glyph 2 onwards repeats glyph 1's advance; with present 0 every advance is
    // 0.
    FT_ULong present = length / 4 < longMetrics ? length / 4 : longMetrics;
    FT_UShort advance = 0;
    for (FT_ULong i = 0; i < face->numGlyphs; ++i) {
        if (i < present) {
            FT_Byte metric[4];
            if ((error = ftfStreamRead(face->stream, metric, 4))) {
                return error;
            }
            advance = ftfPeekU16(metric);
        }
        face->advances[i] = advance;
    }

    // Locations: numGlyphs + 1 offsets; entries past a short table repeat the
    // last one, so their glyphs are empty.
    face->locations = static_cast<FT_ULong*>(
        ftfAlloc(face->memory, (face->numGlyphs + 1UL) * sizeof(FT_ULong), &error));
    if (error) {
        return error;
    }
    if ((error = face->gotoTable(face, kTagLoca, face->stream, &length))) {
        return error == FT_Err_Table_Missing ? FT_Err_Locations_Missing : error;
    }
    // Any format other than 0 is read as four-byte offsets. Two-byte entries store half the
    // offset, so a stored 336 means 672.
    FT_ULong width = face->indexToLocFormat ? 4 : 2;
    FT_ULong location = 0;
    for (FT_ULong i = 0; i <= face->numGlyphs; ++i) {
        // Only entries wholly inside the table are read: with width 2 and length 7, entries 0 to 2
        // are read and entry 3, which would end at 8, repeats entry 2.
        if ((i + 1) * width <= length) {
            FT_Byte entry[4];
            if ((error = ftfStreamRead(face->stream, entry, width))) {
                return error;
            }
            location = width == 4 ? ftfPeekU32(entry) : FT_ULong(ftfPeekU16(entry)) * 2;
        }
        // Offsets are stored without a check of order or range, since glyfLen is not known until
        // the module's face hook runs. ftfDriverGlyphLocation checks them at each lookup.
        face->locations[i] = location;
    }
    return FT_Err_Ok;
}

}  // namespace

// Moves the shared stream, so a caller part way through another table loses its place. When a tag
// is listed twice, the first entry wins.
FT_Error ftfDriverGotoTable(FtfDriverFace* face, FT_ULong tag, FT_Stream stream,
                            FT_ULong* length)
{
    for (FT_UShort i = 0; i < face->numTables; ++i) {
        if (face->tables[i].tag == tag) {
            *length = face->tables[i].length;
            return ftfStreamSeek(stream, face->tables[i].offset);
        }
    }
    *length = 0;
    return FT_Err_Table_Missing;
}

// Tell an empty glyph by its length, not by the result, since 0 is also a valid offset. With
// glyfLen 100, offsets 90 and 120 give start 90 and length 10; offsets that run backwards give
// length 0.
FT_ULong ftfDriverGlyphLocation(FtfDriverFace* face, FT_UInt glyphIndex, FT_ULong* length)
{
    *length = 0;
    if (glyphIndex >= face->numGlyphs) {
        return 0;
    }
    FT_ULong start = face->locations[glyphIndex];
    // Valid for the last glyph too, because the array holds numGlyphs + 1 entries.
    FT_ULong end = face->locations[glyphIndex + 1];
    if (start > face->glyfLen) {
        return 0;
    }
    if (end > face->glyfLen) {
        end = face->glyfLen;
    }
    if (end > start) {
        *length = end - start;
    }
    return start;
}

FT_Error ftfDriverFaceNew(FT_Library library, FT_Memory memory, const FT_Byte* bytes,
                          FT_ULong size, FtfDriverFace** result)
{
    *result = nullptr;
    if (!memory) {
        memory = ftfDefaultMemory();
    }
    FT_Error error = FT_Err_Ok;
    // numTables, faceFlags, the finaliser and the glyph hooks are read later without being set
    // here, so this relies on ftfAlloc returning zeroed memory.
    auto* face = static_cast<FtfDriverFace*>(ftfAlloc(memory, sizeof(FtfDriverFace), &error));
    if (error) {
        return error;
    }
    face->library = library;
    face->memory = memory;
    ftfStreamOpenMemory(&face->streamRec, bytes, size);
    face->streamRec.memory = memory;
    // The stream pointer refers to a record inside the face itself, so a face must not be copied
    // or moved.
    face->stream = &face->streamRec;
    face->gotoTable = ftfDriverGotoTable;

    error = readDirectory(face);
    if (!error) {
        error = readMetrics(face);
    }
    // The module's face hook comes last and has the last word.
    const FTF_Interface* ftf = getFtfInterface(library);
    // Runs after readMetrics because the hook decides from glyphDataFormat whether the face is its
    // own. The parameter points at a local variable, which is enough because ftf_load_face copies
    // the function pointer out during the call.
    if (!error && ftf) {
        FtfGlyphLocationFunc location = ftfDriverGlyphLocation;
        FT_Parameter full = {kFtfParamFull, &location};
        error = ftf->loadFace(face->stream, face, 0, 1, &full);
    }
    if (error) {
        // The hook may fail after attaching its extra data; going through ftfDriverFaceDone runs
        // the finaliser for it as well.
        ftfDriverFaceDone(face);
        return error;
    }
    *result = face;
    return FT_Err_Ok;
}

void ftfDriverFaceDone(FtfDriverFace* face)
{
    if (!face) {
        return;
    }
    // Must come before anything is freed: the module's finaliser releases its frames through
    // face->stream and face->memory.
    if (face->generic.finalizer) {
        face->generic.finalizer(face);
    }
    FT_Memory memory = face->memory;
    ftfFree(memory, face->tables);
    ftfFree(memory, face->advances);
    ftfFree(memory, face->locations);
    ftfFree(memory, face);
}

FT_Error ftfDriverSetPixelSizes(FtfDriverSize* size, FtfDriverFace* face, FT_UInt xPpem,
                                FT_UInt yPpem)
{
    // The range lets both values fit FT_UShort. A refused size leaves the record as it was.
    if (xPpem < 1 || xPpem > 0xFFFF || yPpem < 1 || yPpem > 0xFFFF) {
        return FT_Err_Invalid_Pixel_Size;
    }
    size->face = face;
    size->xPpem = FT_UShort(xPpem);
    size->yPpem = FT_UShort(yPpem);
    // Pixels times 64 over units gives a 16.16 factor from font units to 26.6 pixels: 16 pixels on
    // a 2048-unit em is 1024 / 2048, or 0x8000.
    size->xScale = FT_DivFix(FT_Long(xPpem) * 64, face->unitsPerEM);
    size->yScale = FT_DivFix(FT_Long(yPpem) * 64, face->unitsPerEM);
    // Whole pixels, as the library gives scaled metrics of a fitted size.
    size->ascender = (FT_MulFix(face->ascender, size->yScale) + 63) & ~FT_Pos(63);
    // Masking rounds towards minus infinity, so a negative descender moves away from the baseline.
    // At scale 0x8000, -500 units become -250 and then -256, four whole pixels; an ascender of
    // 1900 becomes 950 and then 960, fifteen pixels.
    size->descender = FT_MulFix(face->descender, size->yScale) & ~FT_Pos(63);
    return FT_Err_Ok;
}

// Call this before writing to `current`, and take its pointers again afterwards, because growing
// may move the arrays.
FT_Error ftfGlyphLoaderCheckPoints(FtfGlyphLoader* loader, FT_UInt nPoints, FT_UInt nContours)
{
    FT_ULong points = FT_ULong(loader->base.n_points) + FT_ULong(loader->current.n_points) + nPoints;
    FT_ULong contours =
        FT_ULong(loader->base.n_contours) + FT_ULong(loader->current.n_contours) + nContours;
    if (points > FT_OUTLINE_POINTS_MAX || contours > FT_OUTLINE_CONTOURS_MAX) {
        return FT_Err_Array_Too_Large;
    }
    FT_Error error = FT_Err_Ok;
    FT_Outline& base = loader->base;
    if (points > loader->maxPoints) {
        // At least doubles, so repeated small requests seldom reallocate: from 64, a need of 70
        // gives 128 and a need of 200 gives 200. The cap below cannot fall short of `points`,
        // which was tested against the same limit.
        FT_ULong grown = loader->maxPoints * 2 > points ? loader->maxPoints * 2 : points;
        grown = grown < 64 ? 64 : grown > FT_OUTLINE_POINTS_MAX ? FT_OUTLINE_POINTS_MAX : grown;
        // `current` lies in the same block after `base`, so copying the old capacity, not just
        // base.n_points, keeps its unfinished points.
        FT_Vector* newPoints = static_cast<FT_Vector*>(ftfRealloc(
            loader->memory, base.points, loader->maxPoints * sizeof(FT_Vector),
            grown * sizeof(FT_Vector), &error));
        if (error) {
            return error;
        }
        base.points = newPoints;
        char* newTags = static_cast<char*>(
            ftfRealloc(loader->memory, base.tags, loader->maxPoints, grown, &error));
        if (error) {
            return error;  // the points array has grown; the count stays until both have
        }
        base.tags = newTags;
        loader->maxPoints = FT_UInt(grown);
    }
    if (contours > loader->maxContours) {
        FT_ULong grown = loader->maxContours * 2 > contours ? loader->maxContours * 2 : contours;
        grown = grown < 16 ? 16 : grown > FT_OUTLINE_CONTOURS_MAX ? FT_OUTLINE_CONTOURS_MAX : grown;
        short* newContours = static_cast<short*>(
            ftfRealloc(loader->memory, base.contours, loader->maxContours * sizeof(short),
                       grown * sizeof(short), &error));
        if (error) {
            return error;
        }
        base.contours = newContours;
        loader->maxContours = FT_UInt(grown);
    }
    // Set again on every call, since the arrays may have moved. Arrays not yet allocated stay
    // null.
    loader->current.points = base.points ? base.points + base.n_points : nullptr;
    loader->current.tags = base.tags ? base.tags + base.n_points : nullptr;
    loader->current.contours = base.contours ? base.contours + base.n_contours : nullptr;
    return FT_Err_Ok;
}

// Allocates nothing: the points already lie right behind `base`, so only the counts and contour
// ends change.
void ftfGlyphLoaderAdd(FtfGlyphLoader* loader)
{
    FT_Outline& base = loader->base;
    FT_Outline& current = loader->current;
    for (short i = 0; i < current.n_contours; ++i) {
        // Contour ends become indices into the whole outline: with 10 points in base, an end of 3
        // becomes 13. This must happen before base.n_points grows below.
        current.contours[i] = short(current.contours[i] + base.n_points);
    }
    base.n_points = short(base.n_points + current.n_points);
    base.n_contours = short(base.n_contours + current.n_contours);
    current.n_points = 0;
    current.n_contours = 0;
    current.points = base.points ? base.points + base.n_points : nullptr;
    current.tags = base.tags ? base.tags + base.n_points : nullptr;
    current.contours = base.contours ? base.contours + base.n_contours : nullptr;
}

// Keeps the arrays and their capacity for the next glyph. An outline copied from the loader
// earlier still points at them and will be overwritten.
void ftfGlyphLoaderRewind(FtfGlyphLoader* loader)
{
    loader->base.n_points = 0;
    loader->base.n_contours = 0;
    loader->current = loader->base;
}

// Overwrites the slot without freeing anything, so use it on a new slot or after ftfGlyphSlotDone.
void ftfGlyphSlotInit(FtfGlyphSlot* slot, FT_Memory memory)
{
    *slot = FtfGlyphSlot{};
    slot->loader.memory = memory ? memory : ftfDefaultMemory();
}

void ftfGlyphSlotDone(FtfGlyphSlot* slot)
{
    FtfGlyphLoader& loader = slot->loader;
    ftfFree(loader.memory, loader.base.points);
    ftfFree(loader.memory, loader.base.tags);
    ftfFree(loader.memory, loader.base.contours);
    // The allocator is carried over the reset, so the slot can load glyphs again without another
    // ftfGlyphSlotInit.
    FT_Memory memory = loader.memory;
    *slot = FtfGlyphSlot{};
    slot->loader.memory = memory;
}

// Drives the hooks in a fixed order: loader set-up, frame access, header, reader, frame release.
// The slot is cleared first so that no early return leaves the previous glyph's results in it.
FT_Error ftfDriverLoadGlyph(FtfDriverSize* size, FtfGlyphSlot* slot, FT_UInt glyphIndex,
                            FT_Int32 loadFlags)
{
    FtfDriverFace* face = size->face;
    ftfGlyphLoaderRewind(&slot->loader);
    slot->outline = FT_Outline{};
    slot->horiAdvance = slot->vertAdvance = 0;
    slot->box = FT_BBox{};
    if (glyphIndex >= face->numGlyphs) {
        return FT_Err_Invalid_Glyph_Index;
    }

    // Starts zeroed. The phantom points are not set in this function, so the advances below depend
    // on the reading hook filling them.
    FtfDriverLoader loader = {};
    loader.face = face;
    loader.size = size;
    loader.glyph = slot;
    loader.loadFlags = loadFlags;
    loader.glyphIndex = glyphIndex;
    loader.stream = face->stream;
    loader.gloader = &slot->loader;
    loader.advance = face->advances[glyphIndex];
    loader.vadvance = face->ascender - face->descender;

    const FTF_Interface* ftf = getFtfInterface(face->library);
    // For the module's faces this sets glyfOffset, which the frame access below adds to the
    // glyph's offset. For other faces it returns without doing anything.
    if (ftf) {
        FT_Error error = ftf->loaderInit(&loader, size, slot, loadFlags, 0);
        if (error) {
            return error;
        }
    }
    // A face in the ordinary outline format opens without error but stops here, since only the
    // module installs these hooks.
    if (!face->readGlyphHeader) {
        return FT_Err_Unimplemented_Feature;
    }
    FT_ULong length = 0;
    FT_ULong offset = ftfDriverGlyphLocation(face, glyphIndex, &length);
    FT_Error error = face->accessGlyphFrame(&loader, glyphIndex, loader.glyfOffset + offset,
                                            FT_UInt(length));
    if (!error) {
        error = face->readGlyphHeader(&loader);
    }
    if (!error) {
        // The module's header hook sets -2, which goes to readSimpleGlyph along with 0 and above.
        // Values such as -1 go to the composite hook, which the module makes an error.
        error = loader.nContours == -2 || loader.nContours >= 0 ? face->readSimpleGlyph(&loader)
                                                                 : face->readCompositeGlyph(&loader);
    }
    // Called on failure too, so each frame access is paired with a release.
    face->forgetGlyphFrame(&loader);
    if (error) {
        ftfGlyphLoaderRewind(&slot->loader);
        return error;
    }
    ftfGlyphLoaderAdd(&slot->loader);

    // Copies the pointers, not the points: the outline lasts until the next load into this slot or
    // ftfGlyphSlotDone.
    slot->outline = slot->loader.base;
    slot->horiAdvance = loader.pp2.x - loader.pp1.x;
    slot->vertAdvance = loader.pp3.y - loader.pp4.y;
    // Rounds to the nearest whole pixel in 26.6: 610 becomes 640, ten pixels. Font units must not
    // be rounded this way, and unhinted advances keep their fraction.
    if (!(loadFlags & (FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))) {
        slot->horiAdvance = (slot->horiAdvance + 32) & ~FT_Pos(63);
        slot->vertAdvance = (slot->vertAdvance + 32) & ~FT_Pos(63);
    }
    // The control box covers off-curve points as well, so it can be larger than the drawn shape.
    FT_Outline_Get_CBox(&slot->outline, &slot->box);
    return FT_Err_Ok;
}

}  // namespace gx
