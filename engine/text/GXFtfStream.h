#pragma once
// Memory and stream plumbing shared by the ftf outline module and the small
// TrueType driver layer that calls it (text/GXFtfDriver.h).
//
// The font library installs only its public headers, so its own stream and
// allocation helpers are out of reach; these work on the public records
// (FT_MemoryRec, FT_StreamRec) instead. Every read is checked against the
// stream's size before a byte is touched or a buffer is allocated, so any
// bytes at all can be handed in.
//
// A frame is a run of bytes taken from the stream: for a stream over memory
// it points into the stream's own bytes, otherwise it is a copy. Give every
// frame back with ftfStreamReleaseFrame on the stream it came from.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

namespace gx {

// A memory record that allocates with malloc; lives as long as the program.
FT_Memory ftfDefaultMemory();

// Zeroed block of `size` bytes, or null with *error set (FT_Err_Out_Of_Memory;
// a size of 0 gives null and no error).
void* ftfAlloc(FT_Memory memory, FT_ULong size, FT_Error* error);
// Grows a block from oldSize to newSize bytes; the new bytes are zeroed. On
// failure the old block stays valid and *error is set.
void* ftfRealloc(FT_Memory memory, void* block, FT_ULong oldSize, FT_ULong newSize,
                 FT_Error* error);
void ftfFree(FT_Memory memory, void* block);

// Fills the record as a stream over `size` bytes at `base` (not copied).
void ftfStreamOpenMemory(FT_Stream stream, const FT_Byte* base, FT_ULong size);

// Seeking past the end fails with FT_Err_Invalid_Stream_Operation.
[[nodiscard]] FT_Error ftfStreamSeek(FT_Stream stream, FT_ULong pos);
// Reads exactly `count` bytes at the current position and moves past them.
[[nodiscard]] FT_Error ftfStreamRead(FT_Stream stream, FT_Byte* buffer, FT_ULong count);
// Takes `count` bytes at the current position as a frame and moves past them;
// fails without allocating when they run past the end. A count of 0 gives a
// null frame.
[[nodiscard]] FT_Error ftfStreamExtractFrame(FT_Stream stream, FT_ULong count,
                                             FT_Byte** frame);
// Gives a frame back and clears the pointer; a null frame is ignored.
void ftfStreamReleaseFrame(FT_Stream stream, FT_Byte** frame);

// Big-endian readers over bytes already checked to be there.
inline FT_UShort ftfPeekU16(const FT_Byte* p) { return FT_UShort((p[0] << 8) | p[1]); }
inline FT_Short ftfPeekS16(const FT_Byte* p) { return FT_Short(ftfPeekU16(p)); }
inline FT_ULong ftfPeekU32(const FT_Byte* p)
{
    return (FT_ULong(p[0]) << 24) | (FT_ULong(p[1]) << 16) | (FT_ULong(p[2]) << 8) | p[3];
}

}  // namespace gx
