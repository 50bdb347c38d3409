#pragma once
// Compressed data: zlib and gzip streams held in memory, gzip files, the GXZ
// container (a 16-byte header in front of a zlib stream, plain "GXZ!" or
// enciphered "GXZp"), and ZipFile, an index by name over one zip archive read
// through the zip reader.
//
// Buffers handed out come from malloc and belong to the caller (free them
// with free). The buffer helpers log nothing: their callers know which file
// the bytes came from and say so; the helpers that take a path log one line
// naming it when the file is damaged.
//
// Threads: the ZipUtils helpers may run on any thread, except the GXZp key,
// which is set and derived without a lock. A ZipFile belongs to one thread at
// a time.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/unzip.h"

namespace gx {

class ZipUtils {
public:
    // Inflates a zlib or gzip stream. Returns the byte count and points *out
    // at a new buffer holding them (it may be larger than the count); 0 and
    // null on any failure, including a stream that ends before its end marker.
    static int64_t inflateMemory(const unsigned char* in, int64_t inLength, unsigned char** out);
    // The same, with the first output buffer sized outLengthHint bytes
    // (it doubles as needed).
    static int64_t inflateMemoryWithHint(const unsigned char* in, int64_t inLength, unsigned char** out,
                                         int64_t outLengthHint);

    // Reads a gzip file whole (directly by path, no search); the byte count,
    // or -1 with *out null when it cannot be opened or read, or is damaged.
    static int inflateGZipFile(const char* path, unsigned char** out);
    // Whether the file, read through the file utilities, starts like gzip.
    static bool isGZipFile(const char* path);
    static bool isGZipBuffer(const unsigned char* buffer, int64_t length);

    // Reads the file through the file utilities and unwraps it as
    // inflateGXZBuffer does; -1 when it cannot be read or unwrapped.
    static int inflateGXZFile(const char* path, unsigned char** out);
    static bool isGXZFile(const char* path);
    // At least 16 bytes beginning "GXZ!" or "GXZp".
    static bool isGXZBuffer(const unsigned char* buffer, int64_t length);
    // Unwraps a GXZ container: the inflated length, which must be exactly
    // what the header states, with *out at a new buffer; -1 and *out null for
    // an unsupported header or a payload that does not inflate to that
    // length. The caller's bytes are never changed (a GXZp container is
    // deciphered in a copy).
    static int inflateGXZBuffer(const unsigned char* buffer, int64_t length, unsigned char** out);

    // The four parts of the GXZp key; changing one derives the key stream
    // again before the next GXZp container is read. index is 0 to 3.
    static void setPvrEncryptionKeyPart(int index, uint32_t value);
    static void setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4);
    // Applies the GXZp cipher with the current key to every byte of the
    // container from offset 12 on (the length field and the payload). The
    // cipher is its own inverse: applying it to a GXZp container's bytes
    // deciphers them, applying it to a plain one's enciphers them. Buffers of
    // 12 bytes or fewer are left alone.
    static void cipherGXZ(unsigned char* container, int64_t length);

    // Whether a zip entry can really be as large as its header says: no
    // larger than kMaxEntrySize, and no larger than its compressed bytes can
    // inflate to. Readers check this before allocating the stated size, so a
    // damaged header cannot make them reserve gigabytes.
    static bool isPlausibleEntrySize(uint64_t compressedSize, uint64_t uncompressedSize);
    // No asset comes near this; a larger stated size is a damaged header.
    static constexpr uint64_t kMaxEntrySize = uint64_t(1) << 30;
    // deflate cannot expand beyond this: its shortest code for a 258-byte
    // copy is two bits.
    static constexpr uint64_t kMaxInflateRatio = 1032;

private:
    // The worker: zlib's status (Z_OK on success) and, on success, the byte
    // count in *outLength. On failure *out may still hold a buffer, which the
    // public forms release.
    static int inflateMemoryWithHint(const unsigned char* in, int64_t inLength, unsigned char** out,
                                     int64_t* outLength, int64_t outLengthHint);
    static void deriveKeyStream();

    static uint32_t s_uEncryptedPvrKeyParts[4];
    static uint32_t s_uEncryptionKey[1024];
    static bool s_bEncryptionKeyIsValid;
};

// A static empty name: what the name functions answer when there is no entry,
// and the filter that keeps every entry.
extern const std::string emptyFilename;

// Where an indexed entry sits in its archive and how large it is.
struct ZipEntryInfo {
    unz_file_pos_s pos;
    uint64_t uncompressed_size;
};

struct ZipFilePrivate;

// A zip archive on disk or in memory, indexed by entry name.
class ZipFile {
public:
    // Opens the archive at path and indexes the entries whose names begin
    // with filter (all of them for the empty filter). An archive that cannot
    // be opened gives an object that holds no entries.
    explicit ZipFile(const std::string& zipFile, const std::string& filter = emptyFilename);
    virtual ~ZipFile();

    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    // An archive held in memory, all entries indexed; null for no bytes or
    // bytes that are not a zip archive. The bytes must outlive the object.
    static std::unique_ptr<ZipFile> createWithBuffer(const void* buffer, uint64_t size);

    // Indexes again with a new filter; false only when no archive is open.
    bool setFilter(const std::string& filter);
    bool fileExists(const std::string& fileName) const;
    // The entry's bytes in a new malloc'd buffer (at least one byte long, so
    // an empty entry is not null), with its size in *size (0 on failure; size
    // may be null). Null when the entry is not indexed or is damaged.
    unsigned char* getFileData(const std::string& fileName, int64_t* size);

    // Walk the archive in its stored order; "" when there is no such entry.
    std::string getFirstFilename();
    std::string getNextFilename();
    // The current entry's header and name (name "" on failure); the reader's
    // status.
    int getCurrentFileInfo(std::string* filename, unz_file_info_s* info);

private:
    ZipFile();
    bool initWithBuffer(const void* buffer, uint64_t size);

    std::unique_ptr<ZipFilePrivate> _data;
};

}  // namespace gx
