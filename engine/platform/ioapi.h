#pragma once
// The zip reader never touches a file itself: every open, read, seek and close
// goes through a table of functions, so an archive can live on disk or in
// memory. This header has the table layouts, the dispatch helpers and the
// standard-I/O back end; ioapi_mem.h has the memory one.

#include <cstdint>

namespace gx {

typedef uint64_t ZPOS64_T;

// Mode bits of an open function.
constexpr int ZLIB_FILEFUNC_MODE_READ = 1;
constexpr int ZLIB_FILEFUNC_MODE_WRITE = 2;
constexpr int ZLIB_FILEFUNC_MODE_READWRITEFILTER = 3;
constexpr int ZLIB_FILEFUNC_MODE_EXISTING = 4;
constexpr int ZLIB_FILEFUNC_MODE_CREATE = 8;

// Origins of a seek function.
constexpr int ZLIB_FILEFUNC_SEEK_SET = 0;
constexpr int ZLIB_FILEFUNC_SEEK_CUR = 1;
constexpr int ZLIB_FILEFUNC_SEEK_END = 2;

// Every function gets the table's opaque pointer first and, except open, the
// stream that open handed out second.
typedef void* (*open_file_func)(void* opaque, const char* filename, int mode);
typedef void* (*open64_file_func)(void* opaque, const void* filename, int mode);
typedef unsigned long (*read_file_func)(void* opaque, void* stream, void* buf, unsigned long size);
typedef unsigned long (*write_file_func)(void* opaque, void* stream, const void* buf,
                                         unsigned long size);
typedef long (*tell_file_func)(void* opaque, void* stream);
typedef ZPOS64_T (*tell64_file_func)(void* opaque, void* stream);
// Both seeks answer 0 on success and non-zero on failure.
typedef long (*seek_file_func)(void* opaque, void* stream, unsigned long offset, int origin);
typedef long (*seek64_file_func)(void* opaque, void* stream, ZPOS64_T offset, int origin);
typedef int (*close_file_func)(void* opaque, void* stream);
typedef int (*testerror_file_func)(void* opaque, void* stream);

// The table with 32-bit positions.
struct zlib_filefunc_def_s {
    open_file_func openFile;
    read_file_func readFile;
    write_file_func writeFile;
    tell_file_func tellFile;
    seek_file_func seekFile;
    close_file_func closeFile;
    testerror_file_func testError;
    void* opaque;
};

// The table with 64-bit positions.
struct zlib_filefunc64_def_s {
    open64_file_func openFile;
    read_file_func readFile;
    write_file_func writeFile;
    tell64_file_func tellFile;
    seek64_file_func seekFile;
    close_file_func closeFile;
    testerror_file_func testError;
    void* opaque;
};

// What the zip reader keeps: the 64-bit table, plus the 32-bit entries used
// when the 64-bit ones are missing (see the call_z* helpers).
struct zlib_filefunc64_32_def_s {
    zlib_filefunc64_def_s zfile_func64;
    open_file_func openFile32;
    tell_file_func tellFile32;
    seek_file_func seekFile32;
};

// Standard I/O with 32-bit and with large-file positions.
void fill_fopen_filefunc(zlib_filefunc_def_s* table);
void fill_fopen64_filefunc(zlib_filefunc64_def_s* table);

// Makes the combined table from a 32-bit one: the 64-bit open, tell and seek
// stay null, so the 32-bit ones are called.
void fill_zlib_filefunc64_32_def_from_filefunc32(zlib_filefunc64_32_def_s* combined,
                                                 const zlib_filefunc_def_s* table32);

// Dispatch: the 64-bit open when set, else the 32-bit one; seek likewise;
// tell goes with seek (the 64-bit tell only when the 64-bit seek is set).
void* call_zopen64(const zlib_filefunc64_32_def_s* table, const void* filename, int mode);
long call_zseek64(const zlib_filefunc64_32_def_s* table, void* stream, ZPOS64_T offset,
                  int origin);
ZPOS64_T call_ztell64(const zlib_filefunc64_32_def_s* table, void* stream);

// The standard-I/O functions themselves, for callers that build their own
// tables around them.
void* fopen_file_func(void* opaque, const char* filename, int mode);
void* fopen64_file_func(void* opaque, const void* filename, int mode);
unsigned long fread_file_func(void* opaque, void* stream, void* buf, unsigned long size);
unsigned long fwrite_file_func(void* opaque, void* stream, const void* buf, unsigned long size);
long ftell_file_func(void* opaque, void* stream);
ZPOS64_T ftell64_file_func(void* opaque, void* stream);
long fseek_file_func(void* opaque, void* stream, unsigned long offset, int origin);
long fseek64_file_func(void* opaque, void* stream, ZPOS64_T offset, int origin);
int fclose_file_func(void* opaque, void* stream);
int ferror_file_func(void* opaque, void* stream);

}  // namespace gx
