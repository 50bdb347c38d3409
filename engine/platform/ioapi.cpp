/*
 * Backs the zip reader's I/O tables with standard C streams: the stream passed around as void* is
 * a FILE*. The functions adapt one table signature each to a stdio call and ignore the opaque
 * pointer, which the fill functions set to null. The narrow and the large-file tables share read,
 * write, close and error test, and differ in open, tell and seek. The call_z helpers choose at
 * each call between the 64-bit and the 32-bit entries of a combined table.
 */
#include "platform/ioapi.h"

#include <cstdio>
#include <sys/types.h>
#if defined(_WIN32)
#include <exception>
#include <filesystem>
#include <string>
#endif

namespace gx {

namespace {

// The tests run in order and the first match wins. READ | EXISTING is 5, and 5 & 3 leaves READ, so
// it gives "rb"; WRITE | EXISTING (6) gives "r+b", which keeps the contents; WRITE | CREATE (10)
// gives "wb", which empties the file. A mode that matches nothing gives null, and both open
// functions then fail.
const char* fopenModeText(int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) {
        return "rb";
    }
    if (mode & ZLIB_FILEFUNC_MODE_EXISTING) {
        return "r+b";
    }
    if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
        return "wb";
    }
    return nullptr;
}

// Translates the table's own origin numbers to the host's constants. The seek functions take a
// negative answer as an unknown origin and fail before they touch the stream.
int stdioOrigin(int origin)
{
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: return SEEK_SET;
    case ZLIB_FILEFUNC_SEEK_CUR: return SEEK_CUR;
    case ZLIB_FILEFUNC_SEEK_END: return SEEK_END;
    default: return -1;
    }
}

}  // namespace

void* fopen_file_func(void*, const char* filename, int mode)
{
    const char* text = fopenModeText(mode);
    if (filename == nullptr || text == nullptr) {
        return nullptr;
    }
    return std::fopen(filename, text);
}

void* fopen64_file_func(void*, const void* filename, int mode)
{
    const char* text = fopenModeText(mode);
    if (filename == nullptr || text == nullptr) {
        return nullptr;
    }
#if defined(_WIN32)
    // The engine's paths are UTF-8; Windows takes them only as UTF-16.
    try {
        // The conversions allocate and can throw. The handler turns that into a null stream, so
        // the caller sees an ordinary failed open and no exception leaves through the function
        // table.
        const std::filesystem::path path = std::filesystem::u8path(static_cast<const char*>(filename));
        // The mode text is plain ASCII, so widening it character by character is enough.
        const std::string mode = text;
        return ::_wfopen(path.c_str(), std::wstring(mode.begin(), mode.end()).c_str());
    } catch (const std::exception&) {
        return nullptr;
    }
#else
    // glibc on 64-bit Linux has 64-bit offsets everywhere; fopen64 is only an alias.
    return ::fopen64(static_cast<const char*>(filename), text);
#endif
}

unsigned long fread_file_func(void*, void* stream, void* buf, unsigned long size)
{
    // With an element size of 1 the result is a byte count. It is short at the end of the file or
    // on an error, which ferror_file_func tells apart.
    return std::fread(buf, 1, size, static_cast<FILE*>(stream));
}

unsigned long fwrite_file_func(void*, void* stream, const void* buf, unsigned long size)
{
    return std::fwrite(buf, 1, size, static_cast<FILE*>(stream));
}

long ftell_file_func(void*, void* stream)
{
    return std::ftell(static_cast<FILE*>(stream));
}

ZPOS64_T ftell64_file_func(void*, void* stream)
{
    // A failed tell (-1) turns into all ones here, the same failure value that call_ztell64 gives
    // for a 32-bit table.
    return static_cast<ZPOS64_T>(::ftello64(static_cast<FILE*>(stream)));
}

long fseek_file_func(void*, void* stream, unsigned long offset, int origin)
{
    int whence = stdioOrigin(origin);
    if (whence < 0) {
        return -1;
    }
    // The cast back to signed lets a caller pass a negative distance as a wrapped unsigned number.
    // Any failure of fseek is reported as -1.
    return std::fseek(static_cast<FILE*>(stream), static_cast<long>(offset), whence) == 0 ? 0 : -1;
}

long fseek64_file_func(void*, void* stream, ZPOS64_T offset, int origin)
{
    int whence = stdioOrigin(origin);
    if (whence < 0) {
        return -1;
    }
    return ::fseeko64(static_cast<FILE*>(stream), static_cast<off64_t>(offset), whence) == 0 ? 0
                                                                                              : -1;
}

int fclose_file_func(void*, void* stream)
{
    return std::fclose(static_cast<FILE*>(stream));
}

int ferror_file_func(void*, void* stream)
{
    return std::ferror(static_cast<FILE*>(stream));
}

void fill_fopen_filefunc(zlib_filefunc_def_s* table)
{
    table->openFile = fopen_file_func;
    table->readFile = fread_file_func;
    table->writeFile = fwrite_file_func;
    table->tellFile = ftell_file_func;
    table->seekFile = fseek_file_func;
    table->closeFile = fclose_file_func;
    table->testError = ferror_file_func;
    table->opaque = nullptr;
}

void fill_fopen64_filefunc(zlib_filefunc64_def_s* table)
{
    table->openFile = fopen64_file_func;
    table->readFile = fread_file_func;
    table->writeFile = fwrite_file_func;
    table->tellFile = ftell64_file_func;
    table->seekFile = fseek64_file_func;
    table->closeFile = fclose_file_func;
    table->testError = ferror_file_func;
    table->opaque = nullptr;
}

void fill_zlib_filefunc64_32_def_from_filefunc32(zlib_filefunc64_32_def_s* combined,
                                                 const zlib_filefunc_def_s* table32)
{
    combined->zfile_func64.openFile = nullptr;
    combined->zfile_func64.readFile = table32->readFile;
    combined->zfile_func64.writeFile = table32->writeFile;
    combined->zfile_func64.tellFile = nullptr;
    combined->zfile_func64.seekFile = nullptr;
    combined->zfile_func64.closeFile = table32->closeFile;
    combined->zfile_func64.testError = table32->testError;
    combined->zfile_func64.opaque = table32->opaque;
    combined->openFile32 = table32->openFile;
    combined->tellFile32 = table32->tellFile;
    combined->seekFile32 = table32->seekFile;
}

void* call_zopen64(const zlib_filefunc64_32_def_s* table, const void* filename, int mode)
{
    if (table->zfile_func64.openFile != nullptr) {
        return table->zfile_func64.openFile(table->zfile_func64.opaque, filename, mode);
    }
    // The 32-bit functions get the opaque pointer of the 64-bit part too, as the combined table
    // has just that one.
    return table->openFile32(table->zfile_func64.opaque, static_cast<const char*>(filename), mode);
}

long call_zseek64(const zlib_filefunc64_32_def_s* table, void* stream, ZPOS64_T offset,
                  int origin)
{
    if (table->zfile_func64.seekFile != nullptr) {
        return table->zfile_func64.seekFile(table->zfile_func64.opaque, stream, offset, origin);
    }
    return table->seekFile32(table->zfile_func64.opaque, stream,
                             static_cast<unsigned long>(offset), origin);
}

ZPOS64_T call_ztell64(const zlib_filefunc64_32_def_s* table, void* stream)
{
    if (table->zfile_func64.seekFile != nullptr) {
        return table->zfile_func64.tellFile(table->zfile_func64.opaque, stream);
    }
    long position = table->tellFile32(table->zfile_func64.opaque, stream);
    // A failed tell (-1) becomes all ones, which no caller mistakes for a size.
    return position < 0 ? ~ZPOS64_T(0) : static_cast<ZPOS64_T>(position);
}

}  // namespace gx
