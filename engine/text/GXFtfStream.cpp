/*
 * Allocates, grows and frees blocks through a font library memory record, and reads byte ranges
 * from a font library stream that lies over memory or has a read callback. A caller seeks, then
 * reads or extracts frames, and the calls share the stream's pos, which moves only when a call
 * succeeds. Whether stream->read is set decides how a frame is made and given back, so it must not
 * change while a frame is out.
 */
#include "text/GXFtfStream.h"

#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

void* mallocAlloc(FT_Memory, long size) { return std::malloc(size_t(size)); }
void mallocFree(FT_Memory, void* block) { std::free(block); }
void* mallocRealloc(FT_Memory, long, long newSize, void* block)
{
    return std::realloc(block, size_t(newSize));
}

// A block larger than this is refused outright: no font table asks for it,
// and the allocator's long arguments must not wrap.
constexpr FT_ULong kMaxBlock = 0x7FFFFFFFUL;

}  // namespace

FT_Memory ftfDefaultMemory()
{
    static FT_MemoryRec_ memory = {nullptr, mallocAlloc, mallocFree, mallocRealloc};
    return &memory;
}

void* ftfAlloc(FT_Memory memory, FT_ULong size, FT_Error* error)
{
    *error = FT_Err_Ok;
    if (size == 0) {
        return nullptr;
    }
    void* block = size <= kMaxBlock ? memory->alloc(memory, long(size)) : nullptr;
    if (!block) {
        *error = FT_Err_Out_Of_Memory;
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

void* ftfRealloc(FT_Memory memory, void* block, FT_ULong oldSize, FT_ULong newSize,
                 FT_Error* error)
{
    *error = FT_Err_Ok;
    if (!block) {
        return ftfAlloc(memory, newSize, error);
    }
    void* grown = newSize <= kMaxBlock
                      ? memory->realloc(memory, long(oldSize), long(newSize), block)
                      : nullptr;
    if (!grown) {
        *error = FT_Err_Out_Of_Memory;
        // The old block goes back rather than null, so a caller may assign the result straight to
        // its pointer and then test the error without losing the block.
        return block;
    }
    if (newSize > oldSize) {
        std::memset(static_cast<FT_Byte*>(grown) + oldSize, 0, newSize - oldSize);
    }
    return grown;
}

void ftfFree(FT_Memory memory, void* block)
{
    if (block) {
        memory->free(memory, block);
    }
}

void ftfStreamOpenMemory(FT_Stream stream, const FT_Byte* base, FT_ULong size)
{
    // Clearing the record leaves read null, which is how the functions below recognise a stream
    // over memory, and starts pos at 0.
    std::memset(stream, 0, sizeof(*stream));
    stream->base = const_cast<FT_Byte*>(base);
    stream->size = size;
}

FT_Error ftfStreamSeek(FT_Stream stream, FT_ULong pos)
{
    if (pos > stream->size) {
        return FT_Err_Invalid_Stream_Operation;
    }
    // A callback asked for 0 bytes is being asked to seek, and then a nonzero result means
    // failure.
    if (stream->read && stream->read(stream, pos, nullptr, 0) != 0) {
        return FT_Err_Invalid_Stream_Seek;
    }
    stream->pos = pos;
    return FT_Err_Ok;
}

FT_Error ftfStreamRead(FT_Stream stream, FT_Byte* buffer, FT_ULong count)
{
    // Comparing with the remaining bytes avoids pos + count, which could wrap. The first test
    // keeps the subtraction from going below zero. With size 10 and pos 8, a count of 3 exceeds
    // the 2 left and is refused.
    if (stream->pos > stream->size || count > stream->size - stream->pos) {
        return FT_Err_Invalid_Stream_Operation;
    }
    if (stream->read) {
        if (stream->read(stream, stream->pos, buffer, count) != count) {
            return FT_Err_Invalid_Stream_Read;
        }
    } else if (count > 0) {
        std::memcpy(buffer, stream->base + stream->pos, count);
    }
    stream->pos += count;
    return FT_Err_Ok;
}

FT_Error ftfStreamExtractFrame(FT_Stream stream, FT_ULong count, FT_Byte** frame)
{
    *frame = nullptr;
    if (stream->pos > stream->size || count > stream->size - stream->pos) {
        return FT_Err_Invalid_Stream_Operation;
    }
    if (count == 0) {
        return FT_Err_Ok;
    }
    if (!stream->read) {
        *frame = stream->base + stream->pos;
        stream->pos += count;
        return FT_Err_Ok;
    }
    FT_Error error = FT_Err_Ok;
    auto* copy = static_cast<FT_Byte*>(ftfAlloc(stream->memory, count, &error));
    if (error) {
        return error;
    }
    error = ftfStreamRead(stream, copy, count);
    if (error) {
        ftfFree(stream->memory, copy);
        return error;
    }
    *frame = copy;
    return FT_Err_Ok;
}

void ftfStreamReleaseFrame(FT_Stream stream, FT_Byte** frame)
{
    if (*frame && stream->read) {
        ftfFree(stream->memory, *frame);
    }
    *frame = nullptr;
}

}  // namespace gx
