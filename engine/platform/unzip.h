#pragma once
// The zip reader: opens a ZIP archive (on disk, in memory, or through a
// caller's I/O table), walks its central directory and reads one entry at a
// time, stored or deflated. Stored entries can be sought in (unzseek), which
// is what the sound layer's file callbacks rely on.
//
// A handle is not safe for use from two threads at once, but handles share no
// state: every thread that reads an archive opens a handle of its own.
//
// Results are int codes: 0 success, UNZ_END_OF_LIST_OF_FILE, UNZ_ERRNO (I/O),
// UNZ_PARAMERROR, UNZ_BADZIPFILE, UNZ_INTERNALERROR, UNZ_CRCERROR, or a
// negative zlib code from inflate.

#include <cstdint>

#include "platform/ioapi.h"

namespace gx {

typedef void* unzFile;

constexpr int UNZ_OK = 0;
constexpr int UNZ_EOF = 0;
constexpr int UNZ_END_OF_LIST_OF_FILE = -100;
constexpr int UNZ_ERRNO = -1;
constexpr int UNZ_PARAMERROR = -102;
constexpr int UNZ_BADZIPFILE = -103;
constexpr int UNZ_INTERNALERROR = -104;
// An entry read from its start to its end whose bytes do not match the CRC-32
// of its header.
constexpr int UNZ_CRCERROR = -105;

// Bytes of an entry loaded from the archive at a time.
constexpr unsigned UNZ_BUFSIZE = 16384;
// Longest name that unzLocateFile accepts.
constexpr unsigned UNZ_MAXFILENAMEINZIP = 256;

// The date of an entry, from its DOS time stamp.
struct tm_unz_s {
    uint32_t seconds;  // 0..59
    uint32_t minutes;  // 0..59
    uint32_t hours;    // 0..23
    uint32_t day;      // 1..31
    uint32_t month;    // 0..11
    uint32_t year;     // e.g. 2024
};

struct unz_global_info64_s {
    uint64_t entryCount;
    uint64_t commentLength;
};
using unz_global_info_s = unz_global_info64_s;

struct unz_file_info64_s {
    uint64_t versionMadeBy;
    uint64_t versionNeeded;
    uint64_t flags;  // bit 3: sizes and CRC follow the data
    uint64_t compressionMethod;  // 0 stored, 8 deflate, 12 bzip2 (handed out raw)
    uint64_t dosDate;
    uint64_t crc;
    uint64_t compressedSize;
    uint64_t uncompressedSize;
    uint64_t fileNameLength;
    uint64_t extraFieldLength;
    uint64_t commentLength;
    uint64_t diskNumberStart;
    uint64_t internalAttributes;
    uint64_t externalAttributes;
    tm_unz_s date;
};
using unz_file_info_s = unz_file_info64_s;

// Where an entry sits: lets a reader jump straight back to it.
struct unz64_file_pos_s {
    uint64_t centralDirectoryPosition;
    uint64_t entryNumber;
};
using unz_file_pos_s = unz64_file_pos_s;

// ---- opening and closing ----------------------------------------------------
// Null when the file cannot be opened or is not a zip archive.
unzFile unzOpen(const char* path);
unzFile unzOpen64(const void* path);
unzFile unzOpen2(const char* path, const zlib_filefunc_def_s* table);
unzFile unzOpen2_64(const void* path, const zlib_filefunc64_def_s* table);
// An archive held in memory; the block must outlive the handle.
unzFile unzOpenBuffer(const void* buffer, unsigned long size);
int unzClose(unzFile file);

// ---- global information ---------------------------------------------------
int unzGetGlobalInfo(unzFile file, unz_global_info_s* info);
int unzGetGlobalInfo64(unzFile file, unz_global_info64_s* info);
// Copies up to size bytes of the archive comment; returns the count.
int unzGetGlobalComment(unzFile file, char* comment, unsigned long size);

// ---- walking the central directory ------------------------------------------
int unzGoToFirstFile(unzFile file);
int unzGoToNextFile(unzFile file);
int unzGoToFirstFile64(unzFile file, unz_file_info64_s* info, char* name, unsigned long nameSize);
int unzGoToNextFile64(unzFile file, unz_file_info64_s* info, char* name, unsigned long nameSize);
// caseSensitivity 1 compares bytes; anything else folds a..z to upper case.
int unzLocateFile(unzFile file, const char* name, int caseSensitivity);
int unzStringFileNameCompare(const char* first, const char* second, int caseSensitivity);

int unzGetFilePos(unzFile file, unz_file_pos_s* position);
int unzGoToFilePos(unzFile file, const unz_file_pos_s* position);
int unzGetFilePos64(unzFile file, unz64_file_pos_s* position);
int unzGoToFilePos64(unzFile file, const unz64_file_pos_s* position);

unsigned long unzGetOffset(unzFile file);
ZPOS64_T unzGetOffset64(unzFile file);
int unzSetOffset(unzFile file, unsigned long position);
int unzSetOffset64(unzFile file, ZPOS64_T position);

// Re-reads the current entry's header; every out pointer may be null.
int unzGetCurrentFileInfo(unzFile file, unz_file_info_s* info, char* name, unsigned long nameSize,
                          void* extra, unsigned long extraSize, char* comment,
                          unsigned long commentSize);
int unzGetCurrentFileInfo64(unzFile file, unz_file_info64_s* info, char* name,
                            unsigned long nameSize, void* extra, unsigned long extraSize,
                            char* comment, unsigned long commentSize);

// ---- reading the current entry ----------------------------------------------
int unzOpenCurrentFile(unzFile file);
// There is no decryption: any password is refused with UNZ_PARAMERROR.
int unzOpenCurrentFilePassword(unzFile file, const char* password);
// raw: hand out the stored bytes without inflating.
int unzOpenCurrentFile2(unzFile file, int* method, int* level, int raw);
int unzOpenCurrentFile3(unzFile file, int* method, int* level, int raw, const char* password);

// Bytes placed in buf (1..length), 0 at the end of the entry, or a negative
// code. Reading a whole entry from its start checks its CRC-32 on the last
// byte; a mismatch gives UNZ_CRCERROR in place of the count.
int unzReadCurrentFile(unzFile file, void* buf, unsigned length);
// Reads the open entry from where it stands to its end into buf, which has
// room for size bytes. UNZ_OK only when exactly size bytes arrived and the
// entry ended there; a damaged entry gives its error code, a count that does
// not match UNZ_BADZIPFILE.
int unzReadWholeCurrentFile(unzFile file, void* buf, uint64_t size);
long unztell(unzFile file);
ZPOS64_T unztell64(unzFile file);
int unzeof(unzFile file);
int unzGetLocalExtrafield(unzFile file, void* buf, unsigned length);
ZPOS64_T unzGetCurrentFileZStreamPos64(unzFile file);

// Moves the read position inside an open stored entry; whence 0 from the
// start, 1 from the current position, 2 from the end. A seek that stays inside
// the block already loaded does no I/O. -1 for a compressed entry or when no
// entry is open, UNZ_PARAMERROR for a bad whence or a target past the end.
int unzseek(unzFile file, int64_t offset, int whence);
int unzseek64(unzFile file, uint64_t offset, int whence);

int unzCloseCurrentFile(unzFile file);

}  // namespace gx
