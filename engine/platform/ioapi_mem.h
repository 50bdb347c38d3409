#pragma once
// The memory back end of the zip reader's I/O tables: a block that the caller
// owns is opened by a name that holds its address and size as two hexadecimal
// numbers ("%llx %lx", as unzOpenBuffer writes it).

#include "platform/ioapi.h"

namespace gx {

// The stream of one open block.
struct ourmemory_s {
    ZPOS64_T base;   // address of the block
    ZPOS64_T size;   // bytes in the block
    ZPOS64_T limit;  // readable length, or the furthest byte written
    ZPOS64_T cur;    // current offset
};

void fill_memory_filefunc(zlib_filefunc_def_s* table);
// The combined table for the zip reader: 32-bit seek and tell, since the
// 64-bit seek stays null.
void fill_memory_filefunc64_32(zlib_filefunc64_32_def_s* table);

void* fopen_mem_func(void* opaque, const char* filename, int mode);
void* fopen_mem_func64_32(void* opaque, const void* filename, int mode);
unsigned long fread_mem_func(void* opaque, void* stream, void* buf, unsigned long size);
unsigned long fwrite_mem_func(void* opaque, void* stream, const void* buf, unsigned long size);
long ftell_mem_func(void* opaque, void* stream);
// 0 on success; 1 when the new position lies beyond the block; -1 for an
// unknown origin.
long fseek_mem_func(void* opaque, void* stream, unsigned long offset, int origin);
int fclose_mem_func(void* opaque, void* stream);
int ferror_mem_func(void* opaque, void* stream);

}  // namespace gx
