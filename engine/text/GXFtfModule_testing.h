#pragma once
// What tests reach of the ftf module's machinery: the record a face of the
// format carries as its extra data, and the hooks the module sets on such a
// face. The module's files get it through GXFtfModule_local.h.

#include "text/GXFtfDriver.h"
#include "text/GXFtfModule.h"

namespace gx {

// What the module keeps per face, as the face's extra data.
struct FTF_Face {
    FtfDriverFace* face;
    FT_ULong version;
    FT_ULong glyphCount;
    FT_UShort units;  // always 1 << shift
    FT_Byte shift;
    FT_Byte sizes;
    FT_Short xOffset;  // font units
    FT_Short yOffset;
    FT_Byte firstPpem;
    FT_Byte lastPpem;
    FT_Byte* ppemTable;  // lastPpem - firstPpem + 1 bytes, a frame of the stream
    FT_ULong glyphBlockLength;
    FT_ULong glyphBlockFirst;
    FT_Byte* glyphBlock;  // glyphBlockLength bytes, a frame of the stream, or null
    FT_Byte valueSize;    // bytes per transform value
    FT_Byte coordSize;    // bytes per coordinate
    FT_ULong glyphBlockLast;
    FtfGlyphLocationFunc location;
};

// The hooks a face of the format gets: reading a glyph's header and its
// simple outline, and freeing the face's record.
FT_Error ftf_load_glyph_header(FtfDriverLoader* loader);
FT_Error ftf_read_glyph(FtfDriverLoader* loader);
void ftf_extra_finalizer(void* object);

}  // namespace gx
