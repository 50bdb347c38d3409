// The ftf module's class record, its registration and its face-level hooks.
// Map: module record and lookup; ftf_load_face; ftf_loader_init; the glyph
// hooks other than the reader; the extra data's finaliser. Reading records is
// in GXFtfModule_glyph.cpp, scaling and output in GXFtfModule_scale.cpp.

#include "text/GXFtfModule.h"

#include "text/GXFtfModule_local.h"
#include "text/GXFtfStream.h"

namespace gx {

namespace {

// The library's base module record: class, library, memory, in this order.
// The library allocates module_size bytes for it and fills these three, and
// its public headers keep the record opaque, so the module (which keeps no
// data of its own) states the size here; getFtfInterface reads the class
// through the same first field.
struct BaseModuleRecord {
    const FT_Module_Class* clazz;
    FT_Library library;
    FT_Memory memory;
};

constexpr FT_ULong kTagFTFH = FT_MAKE_TAG('F', 'T', 'F', 'H');
constexpr FT_ULong kTagFTFG = FT_MAKE_TAG('F', 'T', 'F', 'G');
constexpr FT_ULong kFtfVersion = 0x00010000UL;
constexpr FT_ULong kHeaderSize = 18;

}  // namespace

const FTF_Interface ftf_interface = {ftf_load_face, ftf_loader_init};

const FT_Module_Class ftf_module_class = {
    0,                                // module flags: neither driver nor renderer
    FT_Long(sizeof(BaseModuleRecord)),
    "ftf",
    0x10000,                          // 1.0
    0x20000,                          // needs FreeType 2.0
    &ftf_interface,
    nullptr,
    nullptr,
    nullptr,
};

FT_Error addFtfModule(FT_Library library)
{
    return FT_Add_Module(library, &ftf_module_class);
}

const FTF_Interface* getFtfInterface(FT_Library library, const char* name)
{
    if (!library) {
        return nullptr;
    }
    FT_Module module = FT_Get_Module(library, name);
    if (!module) {
        return nullptr;
    }
    const FT_Module_Class* clazz = reinterpret_cast<const BaseModuleRecord*>(module)->clazz;
    // Only our own class record is known to carry an FTF_Interface.
    if (clazz != &ftf_module_class) {
        return nullptr;
    }
    return static_cast<const FTF_Interface*>(clazz->module_interface);
}

FT_Error ftf_load_face(FT_Stream stream, FtfDriverFace* face, FT_Int faceIndex,
                       FT_Int numParams, FT_Parameter* params)
{
    if (FT_UShort(face->glyphDataFormat) != kFtfGlyphDataFormat) {
        return FT_Err_Ok;
    }
    if (face->generic.finalizer) {
        return FT_Err_Too_Many_Extensions;
    }
    // The location function is the one thing the module cannot work without.
    if (numParams < 1 || !params || !params[0].data) {
        return FT_Err_Invalid_Argument;
    }
    FT_Error error = FT_Err_Ok;
    auto* ftf = static_cast<FTF_Face*>(ftfAlloc(face->memory, sizeof(FTF_Face), &error));
    if (error) {
        return error;
    }
    face->generic.data = ftf;
    face->generic.finalizer = ftf_extra_finalizer;
    ftf->face = face;
    ftf->location = *static_cast<FtfGlyphLocationFunc*>(params[0].data);

    FT_ULong length = 0;
    if ((error = face->gotoTable(face, kTagFTFH, stream, &length))) {
        return error;
    }
    FT_Byte header[kHeaderSize];
    if ((error = ftfStreamRead(stream, header, kHeaderSize))) {
        return error;
    }
    ftf->version = ftfPeekU32(header);
    ftf->glyphCount = ftfPeekU32(header + 4);
    ftf->units = ftfPeekU16(header + 8);
    ftf->shift = header[10];
    ftf->sizes = header[11];
    ftf->xOffset = ftfPeekS16(header + 12);
    ftf->yOffset = ftfPeekS16(header + 14);
    ftf->firstPpem = header[16];
    ftf->lastPpem = header[17];
    // A table that ends before it starts has no length to read.
    if (ftf->lastPpem < ftf->firstPpem) {
        return FT_Err_Invalid_Composite;
    }
    if ((error = ftfStreamExtractFrame(stream, FT_ULong(ftf->lastPpem - ftf->firstPpem + 1),
                                       &ftf->ppemTable))) {
        return error;
    }
    FT_Byte word[4];
    if ((error = ftfStreamRead(stream, word, 4))) {
        return error;
    }
    ftf->glyphBlockLength = ftfPeekU32(word);
    if (ftf->glyphBlockLength != 0) {
        if ((error = ftfStreamRead(stream, word, 4))) {
            return error;
        }
        ftf->glyphBlockFirst = ftfPeekU32(word);
        if ((error = ftfStreamExtractFrame(stream, ftf->glyphBlockLength, &ftf->glyphBlock))) {
            return error;
        }
    }

    if (ftf->shift >= 16 || ftf->units != (1U << ftf->shift)) {
        return FT_Err_Invalid_PPem;
    }
    if (ftf->version != kFtfVersion) {
        return FT_Err_Invalid_Version;
    }
    ftf->valueSize = FT_Byte(ftf->sizes >> 4);
    ftf->coordSize = FT_Byte(ftf->sizes & 15);
    // The stored format knows one- and two-byte values only; any other width
    // could not be read safely from a record.
    if (ftf->valueSize < 1 || ftf->valueSize > 2 || ftf->coordSize < 1 || ftf->coordSize > 2) {
        return FT_Err_Invalid_Composite;
    }
    ftf->glyphBlockLast = ftf->glyphBlockFirst + ftf->glyphBlockLength - 1;

    face->faceFlags |= kFtfFaceFlag;
    face->accessGlyphFrame = ftf_access_glyph_frame;
    face->forgetGlyphFrame = ftf_forget_glyph_frame;
    face->readGlyphHeader = ftf_load_glyph_header;
    face->readSimpleGlyph = ftf_read_glyph;
    face->readCompositeGlyph = ftf_read_glyph_error;

    return face->gotoTable(face, kTagFTFG, stream, &face->glyfLen);
}

FT_Error ftf_loader_init(FtfDriverLoader* loader, FtfDriverSize* size, FtfGlyphSlot* glyph,
                         FT_Int32 loadFlags, FT_Bool glyfTableOnly)
{
    FtfDriverFace* face = loader->face;
    if (!(face->faceFlags & kFtfFaceFlag)) {
        return FT_Err_Ok;
    }
    FT_ULong length = 0;
    FT_Error error = face->gotoTable(face, kTagFTFG, loader->stream, &length);
    loader->glyfOffset = loader->stream->pos;
    return error;
}

FT_Error ftf_access_glyph_frame(FtfDriverLoader*, FT_UInt, FT_ULong, FT_UInt)
{
    // The reader takes its own frames, glyph by glyph and reference by reference.
    return FT_Err_Ok;
}

void ftf_forget_glyph_frame(FtfDriverLoader*)
{
}

FT_Error ftf_load_glyph_header(FtfDriverLoader* loader)
{
    const FtfDriverFace* face = loader->face;
    const auto* ftf = static_cast<const FTF_Face*>(face->generic.data);
    loader->nContours = -2;
    loader->bbox.xMin = 0;
    loader->bbox.yMin = face->descender;
    loader->bbox.xMax = ftf->units;
    loader->bbox.yMax = face->descender + ftf->units;
    return FT_Err_Ok;
}

FT_Error ftf_read_glyph_error(FtfDriverLoader*)
{
    return FT_Err_Invalid_Glyph_Format;
}

void ftf_extra_finalizer(void* object)
{
    auto* face = static_cast<FtfDriverFace*>(object);
    auto* ftf = static_cast<FTF_Face*>(face->generic.data);
    if (!ftf) {
        return;
    }
    ftfStreamReleaseFrame(face->stream, &ftf->ppemTable);
    ftfStreamReleaseFrame(face->stream, &ftf->glyphBlock);
    ftfFree(face->memory, ftf);
    face->generic.data = nullptr;
}

}  // namespace gx
