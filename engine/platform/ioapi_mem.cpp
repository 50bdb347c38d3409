/*
 * Serves a caller-owned block of memory through the zip reader's I/O tables. Opening parses the
 * block's address and size from the name and allocates a small ourmemory_s; reads, writes and
 * seeks then move its offset, and closing frees that record but not the block. The offset stays
 * between 0 and the block size, because transfers are cut to the room left and seeks beyond the
 * end are refused.
 */
#include "platform/ioapi_mem.h"

#include <cstdlib>
#include <cstring>

namespace gx {

namespace {

ourmemory_s* memoryOf(void* stream)
{
    return static_cast<ourmemory_s*>(stream);
}

// Bytes left between the current offset and the end of the block.
ZPOS64_T roomLeft(const ourmemory_s* mem)
{
    // The comparison keeps the unsigned subtraction from wrapping; at the end of the block the
    // answer is 0.
    return mem->cur < mem->size ? mem->size - mem->cur : 0;
}

}  // namespace

// The name "1000 20" opens 32 bytes at address 0x1000. The block is used in place, so it must stay
// alive and unmoved until the stream is closed. A zero address or size fails the open, which also
// covers a name without numbers.
void* fopen_mem_func(void*, const char* filename, int mode)
{
    if (filename == nullptr) {
        return nullptr;
    }
    char* end = nullptr;
    unsigned long long base = std::strtoull(filename, &end, 16);
    // strtoul skips the blank between the two numbers itself.
    unsigned long long size = std::strtoull(end, nullptr, 16);
    if (base == 0 || size == 0) {
        return nullptr;
    }
    auto* mem = static_cast<ourmemory_s*>(std::calloc(1, sizeof(ourmemory_s)));
    if (mem == nullptr) {
        return nullptr;
    }
    mem->base = base;
    mem->size = size;
    // A created block starts out empty and its limit grows with the writes; otherwise the whole
    // block counts as content from the start.
    mem->limit = (mode & ZLIB_FILEFUNC_MODE_CREATE) ? 0 : size;
    mem->cur = 0;
    return mem;
}

void* fopen_mem_func64_32(void* opaque, const void* filename, int mode)
{
    return fopen_mem_func(opaque, static_cast<const char*>(filename), mode);
}

unsigned long fread_mem_func(void*, void* stream, void* buf, unsigned long size)
{
    ourmemory_s* mem = memoryOf(stream);
    // A request larger than the room left is cut short, as a file read is at its end: with 10
    // bytes left, asking for 64 copies 10 and answers 10.
    ZPOS64_T count = size < roomLeft(mem) ? size : roomLeft(mem);
    if (count > 0) {
        std::memcpy(buf, reinterpret_cast<const char*>(mem->base) + mem->cur, count);
        mem->cur += count;
    }
    return static_cast<unsigned long>(count);
}

unsigned long fwrite_mem_func(void*, void* stream, const void* buf, unsigned long size)
{
    ourmemory_s* mem = memoryOf(stream);
    ZPOS64_T count = size < roomLeft(mem) ? size : roomLeft(mem);
    if (count > 0) {
        std::memcpy(reinterpret_cast<char*>(mem->base) + mem->cur, buf, count);
        mem->cur += count;
        // The limit marks the furthest byte written, so rewriting earlier bytes must not pull it
        // back.
        if (mem->cur > mem->limit) {
            mem->limit = mem->cur;
        }
    }
    return static_cast<unsigned long>(count);
}

long ftell_mem_func(void*, void* stream)
{
    return static_cast<long>(memoryOf(stream)->cur);
}

long fseek_mem_func(void*, void* stream, unsigned long offset, int origin)
{
    ourmemory_s* mem = memoryOf(stream);
    ZPOS64_T target;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: target = offset; break;
    case ZLIB_FILEFUNC_SEEK_CUR: target = mem->cur + offset; break;
    // The end is the content's end, not the block's: in a created block with 100 bytes written,
    // offset 0 leads to 100.
    case ZLIB_FILEFUNC_SEEK_END: target = mem->limit + offset; break;
    default: return -1;
    }
    // A target equal to the size is allowed. It is the end position, where reads and writes
    // transfer 0 bytes.
    if (target > mem->size) {
        return 1;
    }
    // Seeking past what was written leaves zeros behind, as a file would. A
    // block opened for reading has limit == size, so it is never written here.
    if (target > mem->limit) {
        std::memset(reinterpret_cast<char*>(mem->base) + mem->limit, 0, target - mem->limit);
    }
    mem->cur = target;
    return 0;
}

int fclose_mem_func(void*, void* stream)
{
    std::free(stream);
    return 0;
}

int ferror_mem_func(void*, void*)
{
    return 0;
}

void fill_memory_filefunc(zlib_filefunc_def_s* table)
{
    table->openFile = fopen_mem_func;
    table->readFile = fread_mem_func;
    table->writeFile = fwrite_mem_func;
    table->tellFile = ftell_mem_func;
    table->seekFile = fseek_mem_func;
    table->closeFile = fclose_mem_func;
    table->testError = ferror_mem_func;
    table->opaque = nullptr;
}

void fill_memory_filefunc64_32(zlib_filefunc64_32_def_s* table)
{
    table->zfile_func64.openFile = fopen_mem_func64_32;
    table->zfile_func64.readFile = fread_mem_func;
    table->zfile_func64.writeFile = fwrite_mem_func;
    // The 64-bit tell is never called: dispatch follows the (null) 64-bit seek.
    table->zfile_func64.seekFile = nullptr;
    table->zfile_func64.closeFile = fclose_mem_func;
    table->zfile_func64.testError = ferror_mem_func;
    table->zfile_func64.opaque = nullptr;
    table->openFile32 = fopen_mem_func;
    table->tellFile32 = ftell_mem_func;
    table->seekFile32 = fseek_mem_func;
}

}  // namespace gx
