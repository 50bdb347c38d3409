/*
 * Reads zip archives through a table of I/O functions. Opening finds the end record, works out
 * where the central directory lies and makes the first entry current; the walk then steps from
 * header to header. Opening the current entry copies what it needs into an OpenEntry, whose data
 * is loaded in blocks, copied or inflated, and checked against its CRC. A handle has at most one
 * open entry. The walk and the entry share one stream, so reads seek to their place first and the
 * two can be interleaved on one thread.
 */
#include "platform/unzip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#include <zlib.h>

#include "platform/GXBytes.h"
#include "platform/ioapi_mem.h"

// Map of this file:
//   record layouts and little-endian helpers
//   the handle and the open-entry state
//   finding the end records and opening an archive
//   central-directory headers and the walk over them
//   opening, reading, seeking and closing the current entry

namespace gx {

namespace {

// ---- record layouts ------------------------------------------------------------

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
// Signatures are compared as little-endian 32-bit values: 0x02014B50 stands in the stream as the
// bytes 50 4B 01 02.
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// These sizes cover the fixed part of a record. A name, extra field or comment follows it with a
// length given inside the fixed part, so the next header and the start of the data are computed
// from these numbers.
constexpr unsigned kCentralHeaderSize = 46;
constexpr unsigned kLocalHeaderSize = 30;
constexpr unsigned kEndRecordSize = 22;
constexpr unsigned kZip64EndRecordSize = 56;
constexpr unsigned kZip64LocatorSize = 20;

// The end record must start within this many bytes of the end of the stream.
constexpr uint64_t kSignatureSearchSpan = 0xFFFF;
// The search moves back by this much at a time and reads 4 bytes more, so a signature that
// straddles two chunks is whole in one of them.
constexpr unsigned kSearchStep = 1024;

// In a 32-bit size or offset field this value says that the real number stands in the zip64 extra
// block.
constexpr uint64_t k32BitMarker = 0xFFFFFFFF;
constexpr uint64_t kUnknownEntryCount = 0xFFFF;
constexpr uint16_t kZip64ExtraId = 1;
// With this flag the CRC and sizes follow the data, so the copies in the local header are not
// compared with the central ones.
constexpr uint64_t kFlagDataDescriptor = 1 << 3;

constexpr int kMethodStored = 0;
constexpr int kMethodDeflate = Z_DEFLATED;
constexpr int kMethodBzip2 = 12;

// ---- the handle --------------------------------------------------------------------

struct OpenEntry {
    // Holds bytes as they stand in the archive, still compressed for a deflated entry; the
    // caller's buffer receives the output directly.
    std::unique_ptr<unsigned char[]> buffer;
    uint64_t readOffset = 0;  // next unread byte in the buffer
    uint64_t available = 0;   // unread bytes in the buffer
    uint64_t lastLoad = 0;    // bytes of the block now in the buffer (0: none)
    z_stream stream{};
    int streamLive = 0;  // kMethodDeflate while the inflate stream is initialised
    uint64_t nextLoad = 0;  // archive position of the next byte to load (prefix excluded)
    // Like nextLoad, this leaves out the prefix, which is added at the moment of a read.
    uint64_t localExtraPosition = 0;
    uint64_t localExtraLength = 0;
    uint64_t localExtraRead = 0;
    uint64_t entryPosition = 0;  // bytes delivered so far
    uint64_t totalOut = 0;       // what unztell reports
    // Together with available this is the compressed data not yet used up, and the limit for a raw
    // read.
    uint64_t toLoad = 0;         // compressed bytes not yet loaded
    uint64_t toDeliver = 0;      // uncompressed bytes not yet delivered
    uint64_t compressedSize = 0;
    // The table, the stream and the prefix are copies from the archive, so loading needs no way
    // back to it. The stream still belongs to the archive, and unzClose closes it.
    zlib_filefunc64_32_def_s io{};
    void* file = nullptr;
    int method = 0;
    uint64_t prefix = 0;
    int raw = 0;
    // The CRC is checked only while the bytes delivered are the entry's
    // bytes in order from its first one.
    bool crcUsable = false;
    // crcUsable is settled when the entry is opened; this one changes while reading. A seek away
    // from the current position clears it unless it leads back to the start, and a reported
    // mismatch clears it too.
    bool crcRunning = false;
    uint32_t crc = 0;
    uint32_t expectedCrc = 0;

    // With a local header at 1000, a name of 8 bytes and an extra field of 20, the extra field
    // starts at 1000 + 30 + 8 = 1038 and the data at 1058.
    uint64_t dataStart() const { return localExtraPosition + localExtraLength; }
};

// The current entry as the walk leaves it; saved and restored whole by
// unzLocateFile.
struct CurrentEntry {
    // Counts from 0 during the walk. unzSetOffset64 stores the entry count here instead, as a
    // position alone does not tell the index.
    uint64_t number = 0;
    // Position of the central header without the prefix. Callers get it in this form and hand it
    // back in this form.
    uint64_t headerPosition = 0;
    bool valid = false;
    unz_file_info64_s info{};
    uint64_t localHeaderOffset = 0;
    // The name as the walk read it, for unzLocateFile; names too long for the
    // buffer are never matched.
    char name[UNZ_MAXFILENAMEINZIP + 1] = {};
    bool nameFits = false;
};

// What an unzFile points to. It owns the stream and the open entry, and unzClose releases both.
struct Archive {
    zlib_filefunc64_32_def_s io{};
    int opened64 = 0;
    void* file = nullptr;
    unz_global_info64_s global{};
    // Bytes that stand before the archive in the stream, such as a program it was appended to.
    // Header offsets do not count them, so the prefix is added when one is turned into a stream
    // position.
    uint64_t prefix = 0;
    CurrentEntry current;
    // A true stream position, found by searching or through the zip64 locator, so no prefix is
    // added to it.
    uint64_t endRecordPosition = 0;
    uint64_t centralSize = 0;
    uint64_t centralOffset = 0;
    // Null while no entry is open; unzOpenCurrentFile3 sets it as its last step.
    OpenEntry* entry = nullptr;
    int encrypted = 0;
    int isZip64 = 0;
};

Archive* archiveOf(unzFile file)
{
    return static_cast<Archive*>(file);
}

bool seekTo(const zlib_filefunc64_32_def_s& io, void* file, uint64_t position)
{
    return call_zseek64(&io, file, position, ZLIB_FILEFUNC_SEEK_SET) == 0;
}

// A short read counts as failure, because callers go on to decode fields at fixed offsets in the
// buffer.
bool readExactly(const zlib_filefunc64_32_def_s& io, void* file, void* buffer, uint64_t count)
{
    return io.zfile_func64.readFile(io.zfile_func64.opaque, file, buffer,
                                    static_cast<unsigned long>(count)) == count;
}

bool readAt(const zlib_filefunc64_32_def_s& io, void* file, uint64_t position, void* buffer,
            uint64_t count)
{
    return seekTo(io, file, position) && readExactly(io, file, buffer, count);
}

void closeStream(const zlib_filefunc64_32_def_s& io, void* file)
{
    io.zfile_func64.closeFile(io.zfile_func64.opaque, file);
}

// ---- opening -------------------------------------------------------------------------

// Looks back from the end of the stream for the four bytes of a signature, in
// overlapping chunks; answers the stream position of the hit nearest the end,
// or 0 when there is none (a hit at position 0 does not count).
uint64_t findSignatureBackward(const zlib_filefunc64_32_def_s& io, void* file, uint32_t signature)
{
    if (call_zseek64(&io, file, 0, ZLIB_FILEFUNC_SEEK_END) != 0) {
        return 0;
    }
    // The size is the tell after a seek to the end. All ones means that the tell failed.
    const uint64_t size = call_ztell64(&io, file);
    if (size == ~uint64_t(0) || size <= 4) {
        return 0;
    }
    const uint64_t span = std::min(size, kSignatureSearchSpan);
    unsigned char chunk[kSearchStep + 4];
    unsigned char wanted[4];
    for (int i = 0; i < 4; ++i) {
        // Lays the signature out lowest byte first, as it stands in the stream, so that memcmp
        // works on any host byte order.
        wanted[i] = static_cast<unsigned char>(signature >> (8 * i));
    }
    uint64_t back = 4;
    while (back < span) {
        // With a stream of 5000 bytes the first chunk covers 3972 to 5000 and the second 2948 to
        // 3976, 4 bytes shared. The last chunk is cut so that it starts at the limit of the
        // search.
        back = std::min(back + kSearchStep, span);
        const uint64_t start = size - back;
        const uint64_t length = std::min<uint64_t>(sizeof(chunk), back);
        if (!readAt(io, file, start, chunk, length)) {
            return 0;
        }
        // Runs from the last offset where 4 bytes still fit down to 0, so the hit nearest the end
        // of the chunk comes first.
        for (uint64_t i = length - 4 + 1; i-- > 0;) {
            if (std::memcmp(chunk + i, wanted, 4) == 0) {
                return start + i;
            }
        }
    }
    return 0;
}

// The fields that both kinds of end record provide, in one form for openArchive. The readers fill
// it only once the record's own bytes were read, so a failed zip64 attempt leaves it untouched for
// the classic one.
struct EndRecord {
    uint64_t position = 0;
    uint64_t entryCount = 0;
    uint64_t commentLength = 0;
    uint64_t centralSize = 0;
    uint64_t centralOffset = 0;
    bool zip64 = false;
};

// The zip64 end record, found through its locator, which stands right before
// the end record; false when there is none.
bool readZip64EndRecord(const zlib_filefunc64_32_def_s& io, void* file, uint64_t endRecord,
                        EndRecord* record, bool* consistent)
{
    // Keeps the subtraction below from wrapping when the end record stands too near the start for
    // a locator to fit.
    if (endRecord < kZip64LocatorSize) {
        return false;
    }
    unsigned char bytes[kZip64EndRecordSize];
    // The locator must name disk 0 and a total of one disk, as an archive split over several is
    // not supported.
    if (!readAt(io, file, endRecord - kZip64LocatorSize, bytes, kZip64LocatorSize) ||
        le32(bytes) != kZip64LocatorSignature || le32(bytes + 4) != 0 || le32(bytes + 16) != 1) {
        return false;
    }
    const uint64_t position = le64(bytes + 8);
    if (!readAt(io, file, position, bytes, kZip64EndRecordSize) ||
        le32(bytes) != kZip64EndRecordSignature) {
        return false;
    }
    const uint32_t disk = le32(bytes + 16);
    const uint32_t centralDisk = le32(bytes + 20);
    const uint64_t entriesOnDisk = le64(bytes + 24);
    record->entryCount = le64(bytes + 32);
    record->centralSize = le64(bytes + 40);
    record->centralOffset = le64(bytes + 48);
    record->commentLength = 0;
    record->position = position;
    record->zip64 = true;
    *consistent = disk == 0 && centralDisk == 0 && entriesOnDisk == record->entryCount;
    return true;
}

// The classic record, used when no zip64 one was found. Its 16-bit and 32-bit fields are widened
// into the same EndRecord. An archive that spans disks reads without error but is marked
// inconsistent, and openArchive refuses it.
bool readEndRecord(const zlib_filefunc64_32_def_s& io, void* file, uint64_t position,
                   EndRecord* record, bool* consistent)
{
    unsigned char bytes[kEndRecordSize];
    if (!readAt(io, file, position, bytes, kEndRecordSize)) {
        return false;
    }
    const uint16_t disk = le16(bytes + 4);
    const uint16_t centralDisk = le16(bytes + 6);
    const uint16_t entriesOnDisk = le16(bytes + 8);
    record->entryCount = le16(bytes + 10);
    record->centralSize = le32(bytes + 12);
    record->centralOffset = le32(bytes + 16);
    record->commentLength = le16(bytes + 20);
    record->position = position;
    record->zip64 = false;
    *consistent = disk == 0 && centralDisk == 0 && entriesOnDisk == record->entryCount;
    return true;
}

int goToEntry(Archive* archive, uint64_t headerPosition, uint64_t number);

// Takes over the opened stream: it is closed here on each failure after the open, and by unzClose
// after a success. The table is copied into the archive, so the caller's may go away.
unzFile openArchive(const void* path, const zlib_filefunc64_32_def_s& io, int opened64)
{
    void* file = call_zopen64(&io, path, ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    if (file == nullptr) {
        return nullptr;
    }
    // Every archive ends with the classic end record, zip64 ones included;
    // finding it first spares a second search over the last 64 KB.
    EndRecord record;
    bool consistent = false;
    const uint64_t endRecord = findSignatureBackward(io, file, kEndRecordSignature);
    bool found = endRecord != 0 && (readZip64EndRecord(io, file, endRecord, &record, &consistent) ||
                                    readEndRecord(io, file, endRecord, &record, &consistent));
    // The central directory must end at or before the end record, and the sum must not wrap;
    // without these checks the prefix below could come out as a huge number.
    const uint64_t centralEnd = record.centralOffset + record.centralSize;
    if (!found || !consistent || centralEnd < record.centralOffset ||
        record.position < centralEnd) {
        closeStream(io, file);
        return nullptr;
    }
    auto* archive = new (std::nothrow) Archive;
    if (archive == nullptr) {
        closeStream(io, file);
        return nullptr;
    }
    archive->io = io;
    archive->opened64 = opened64;
    archive->file = file;
    archive->global.entryCount = record.entryCount;
    archive->global.commentLength = record.commentLength;
    // The directory should end right where the end record starts, and any distance is data put in
    // front. With the record at 5000, the directory at offset 3000 and 1500 bytes long, the prefix
    // is 5000 - 4500 = 500.
    archive->prefix = record.position - centralEnd;
    archive->endRecordPosition = record.position;
    archive->centralSize = record.centralSize;
    archive->centralOffset = record.centralOffset;
    archive->isZip64 = record.zip64 ? 1 : 0;
    // The result is not a reason to fail the open. If no header can be read here, the current
    // entry stays invalid and the calls that need one report that.
    goToEntry(archive, archive->centralOffset, 0);
    return archive;
}

// ---- central-directory headers ----------------------------------------------------

void copyText(char* target, uint64_t targetSize, const unsigned char* text, uint64_t length)
{
    if (target == nullptr || targetSize == 0) {
        return;
    }
    std::memcpy(target, text, std::min(length, targetSize));
    if (length < targetSize) {
        target[length] = '\0';
    }
}

// Unpacks the packed DOS format. Seconds are stored halved, so they come out even; the month
// becomes 0 to 11 and the year counts from 1980. A low half of 0x63C5 gives hour 12, minute 30 and
// second 10.
void decodeDosDate(uint64_t dosDate, tm_unz_s* date)
{
    date->seconds = static_cast<uint32_t>(2 * (dosDate & 0x1F));
    date->minutes = static_cast<uint32_t>((dosDate >> 5) & 0x3F);
    date->hours = static_cast<uint32_t>((dosDate >> 11) & 0x1F);
    date->day = static_cast<uint32_t>((dosDate >> 16) & 0x1F);
    date->month = static_cast<uint32_t>(((dosDate >> 21) & 0x0F) - 1);
    date->year = static_cast<uint32_t>(((dosDate >> 25) & 0x7F) + 1980);
}

// Takes the 64-bit sizes and offset from a zip64 extra block where the 32-bit
// header fields hold their marker. Malformed blocks end the walk.
void applyZip64Extra(const unsigned char* extra, uint64_t length, unz_file_info64_s* info,
                     uint64_t* localHeaderOffset)
{
    uint64_t at = 0;
    // An extra field is a chain of blocks, each with a 2-byte id, a 2-byte length and that many
    // bytes. The 4 header bytes make the position grow even for an empty block, so the loop ends.
    while (at + 4 <= length) {
        const uint16_t id = le16(extra + at);
        const uint64_t end = at + 4 + le16(extra + at + 2);
        if (end > length) {
            return;
        }
        if (id == kZip64ExtraId) {
            uint64_t field = at + 4;
            // The zip64 block holds values just for the fields that carry the marker, packed in a
            // fixed order. If the offset alone is marked, its value is the first 8 bytes; taking
            // the fields in another order would mix them up.
            auto take = [&](uint64_t* value) {
                if (*value == k32BitMarker && field + 8 <= end) {
                    *value = le64(extra + field);
                    field += 8;
                }
            };
            take(&info->uncompressedSize);
            take(&info->compressedSize);
            take(localHeaderOffset);
            // A 4-byte disk number may follow; nothing reads it.
        }
        at = end;
    }
}

// The optional output buffers of readCentralHeader. The defaults ask for nothing, which is what
// the walk passes.
struct HeaderText {
    char* name = nullptr;
    uint64_t nameSize = 0;
    void* extra = nullptr;
    uint64_t extraSize = 0;
    char* comment = nullptr;
    uint64_t commentSize = 0;
};

// Reads the central header at headerPosition into info and localHeaderOffset,
// and whatever texts the caller asked for. Writes info and the offset only
// when the whole header read without error.
int readCentralHeader(const Archive* archive, uint64_t headerPosition, unz_file_info64_s* info,
                      uint64_t* localHeaderOffset, CurrentEntry* nameHolder,
                      const HeaderText& text)
{
    unsigned char fixed[kCentralHeaderSize];
    // The signature is read and tested first, so a position that holds no header answers
    // UNZ_BADZIPFILE even where too few bytes remain for a whole one.
    if (!readAt(archive->io, archive->file, headerPosition + archive->prefix, fixed, 4)) {
        return UNZ_ERRNO;
    }
    if (le32(fixed) != kCentralHeaderSignature) {
        return UNZ_BADZIPFILE;
    }
    if (!readExactly(archive->io, archive->file, fixed + 4, kCentralHeaderSize - 4)) {
        return UNZ_ERRNO;
    }
    unz_file_info64_s read{};
    read.versionMadeBy = le16(fixed + 4);
    read.versionNeeded = le16(fixed + 6);
    read.flags = le16(fixed + 8);
    read.compressionMethod = le16(fixed + 10);
    read.dosDate = le32(fixed + 12);
    read.crc = le32(fixed + 16);
    read.compressedSize = le32(fixed + 20);
    read.uncompressedSize = le32(fixed + 24);
    read.fileNameLength = le16(fixed + 28);
    read.extraFieldLength = le16(fixed + 30);
    read.commentLength = le16(fixed + 32);
    read.diskNumberStart = le16(fixed + 34);
    read.internalAttributes = le16(fixed + 36);
    read.externalAttributes = le32(fixed + 38);
    uint64_t localOffset = le32(fixed + 42);
    decodeDosDate(read.dosDate, &read.date);

    // Name, extra field and comment follow the fixed part; one read takes them all.
    const uint64_t variable = read.fileNameLength + read.extraFieldLength + read.commentLength;
    // Three 16-bit lengths add up to 196605 bytes at most. The stack buffer spares an allocation
    // for the common short headers.
    unsigned char small[512];
    std::vector<unsigned char> large;
    unsigned char* bytes = small;
    if (variable > sizeof(small)) {
        large.resize(variable);
        bytes = large.data();
    }
    if (variable > 0 && !readExactly(archive->io, archive->file, bytes, variable)) {
        return UNZ_ERRNO;
    }
    const unsigned char* name = bytes;
    const unsigned char* extra = name + read.fileNameLength;
    const unsigned char* comment = extra + read.extraFieldLength;
    // Runs on the local copy before it is published, so callers see the 64-bit sizes and offset,
    // not the markers.
    applyZip64Extra(extra, read.extraFieldLength, &read, &localOffset);

    copyText(text.name, text.nameSize, name, read.fileNameLength);
    if (text.extra != nullptr && text.extraSize > 0) {
        std::memcpy(text.extra, extra, std::min<uint64_t>(read.extraFieldLength, text.extraSize));
    }
    copyText(text.comment, text.commentSize, comment, read.commentLength);

    *info = read;
    *localHeaderOffset = localOffset;
    if (nameHolder != nullptr) {
        // The limit matches the one in unzLocateFile, which refuses longer names, and leaves room
        // for the terminator.
        nameHolder->nameFits = read.fileNameLength < UNZ_MAXFILENAMEINZIP;
        if (nameHolder->nameFits) {
            std::memcpy(nameHolder->name, name, read.fileNameLength);
            nameHolder->name[read.fileNameLength] = '\0';
        }
    }
    return UNZ_OK;
}

// Makes the entry whose header is at headerPosition current; the valid flag
// follows the header read.
int goToEntry(Archive* archive, uint64_t headerPosition, uint64_t number)
{
    CurrentEntry& current = archive->current;
    current.headerPosition = headerPosition;
    // Position and number are set before the read, so after a failure they name the entry that
    // could not be read, while info still holds the former entry's values. The valid flag must be
    // tested before info is used.
    current.number = number;
    int result = readCentralHeader(archive, headerPosition, &current.info,
                                   &current.localHeaderOffset, &current, HeaderText{});
    current.valid = result == UNZ_OK;
    return result;
}

// Folds ASCII letters alone and ignores the locale, so a lookup gives the same answer on every
// device.
int foldToUpper(int c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Second half of the walk calls that also return details: result is what the move gave, and a
// failed move is passed through. The name is read again from the archive, while info comes from
// the current entry.
int fillNameAndInfo(unzFile file, int result, unz_file_info64_s* info, char* name,
                    unsigned long nameSize)
{
    if (result != UNZ_OK) {
        return result;
    }
    result = unzGetCurrentFileInfo64(file, nullptr, name, nameSize, nullptr, 0, nullptr, 0);
    if (result == UNZ_OK && info != nullptr) {
        *info = archiveOf(file)->current.info;
    }
    return result;
}

// ---- the open entry -------------------------------------------------------------------

int compressionLevel(uint64_t flags)
{
    const bool bit1 = flags & 2;
    const bool bit2 = flags & 4;
    if (bit1 && bit2) {
        return 1;
    }
    if (bit2) {
        return 2;
    }
    if (bit1) {
        return 9;
    }
    return 6;
}

// Checks the local header against the central one; answers the bytes that
// the local name and extra field take, through the out parameters.
int checkLocalHeader(const Archive* archive, uint64_t* nameLength, uint64_t* extraLength)
{
    const unz_file_info64_s& info = archive->current.info;
    unsigned char bytes[kLocalHeaderSize];
    if (!readAt(archive->io, archive->file, archive->current.localHeaderOffset + archive->prefix,
                bytes, kLocalHeaderSize)) {
        return UNZ_BADZIPFILE;
    }
    const uint64_t method = le16(bytes + 8);
    const uint64_t crc = le32(bytes + 14);
    const uint64_t compressed = le32(bytes + 18);
    const uint64_t uncompressed = le32(bytes + 22);
    *nameLength = le16(bytes + 26);
    *extraLength = le16(bytes + 28);
    // Without the flag, the CRC and both sizes must agree with the central header. A size that
    // holds the 32-bit marker is passed over, because its real value stands in the local zip64
    // block, which is not read here.
    const bool sizesFollow = (info.flags & kFlagDataDescriptor) != 0;
    if (le32(bytes) != kLocalHeaderSignature || method != info.compressionMethod ||
        (method != kMethodStored && method != kMethodDeflate && method != kMethodBzip2)) {
        return UNZ_BADZIPFILE;
    }
    if (!sizesFollow &&
        (crc != info.crc ||
         (compressed != k32BitMarker && compressed != info.compressedSize) ||
         (uncompressed != k32BitMarker && uncompressed != info.uncompressedSize))) {
        return UNZ_BADZIPFILE;
    }
    // The name length must agree because the data position is built from it. The extra length is
    // taken from the local header alone, as the two headers may carry different extra fields.
    if (*nameLength != info.fileNameLength) {
        return UNZ_BADZIPFILE;
    }
    return UNZ_OK;
}

void freeEntry(OpenEntry* entry)
{
    // inflateEnd may run only on a stream that inflateInit2 set up; stored and raw entries have
    // none.
    if (entry->streamLive == kMethodDeflate) {
        inflateEnd(&entry->stream);
    }
    delete entry;
}

// Fills the buffer from the next load position.
bool loadBlock(OpenEntry* entry)
{
    // The caller makes sure that the buffer is used up and toLoad is above 0, since a load
    // overwrites the buffer from its start. On failure nothing in the entry has changed.
    const uint64_t count = std::min<uint64_t>(UNZ_BUFSIZE, entry->toLoad);
    if (!readAt(entry->io, entry->file, entry->nextLoad + entry->prefix, entry->buffer.get(),
                count)) {
        return false;
    }
    entry->nextLoad += count;
    entry->toLoad -= count;
    entry->readOffset = 0;
    entry->available = count;
    // Stays at the block's full size while available shrinks, so that seekEntry can tell which
    // part of the entry the buffer still covers.
    entry->lastLoad = count;
    return true;
}

// Accounts for bytes just placed in the caller's buffer, from copying and from inflating. The CRC
// runs over these output bytes, which is how zip defines it.
void deliver(OpenEntry* entry, const unsigned char* bytes, uint64_t count)
{
    if (entry->crcRunning) {
        entry->crc = static_cast<uint32_t>(crc32(entry->crc, bytes, static_cast<uInt>(count)));
    }
    entry->entryPosition += count;
    entry->totalOut += count;
    // Held at 0, since a raw read or a wrong header can hand out more bytes than the uncompressed
    // size says.
    entry->toDeliver -= std::min(count, entry->toDeliver);
}

// The read that hands out the entry's last byte answers for its CRC.
int finishRead(OpenEntry* entry, uint64_t produced)
{
    // With produced above 0, the mismatch is reported by the read that completes the entry and not
    // by later calls that return 0. An entry without data gets no check.
    if (entry->crcRunning && produced > 0 && entry->toDeliver == 0 &&
        entry->crc != entry->expectedCrc) {
        entry->crcRunning = false;
        return UNZ_CRCERROR;
    }
    return static_cast<int>(produced);
}

int seekEntry(unzFile file, uint64_t offset, int whence)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr) {
        return UNZ_PARAMERROR;
    }
    OpenEntry* entry = archive->entry;
    // Seeking works for stored entries alone, where a position in the output is also a position in
    // the archive data. A deflated stream has no such relation.
    if (entry == nullptr || entry->method != kMethodStored) {
        return UNZ_ERRNO;
    }
    // The sums wrap on purpose. From position 100, an offset of -30 passed as unsigned gives 70;
    // an offset of -200 gives a huge number, which the size check below refuses.
    uint64_t target;
    switch (whence) {
    case 0: target = offset; break;
    case 1: target = entry->entryPosition + offset; break;
    case 2: target = entry->compressedSize + offset; break;
    default: return UNZ_PARAMERROR;
    }
    if (target > entry->compressedSize) {
        return UNZ_PARAMERROR;
    }
    // The buffer holds the entry's bytes [loadedEnd - lastLoad, loadedEnd);
    // a target inside (or at the end of) it only moves the read offset.
    const uint64_t loadedEnd = entry->nextLoad - entry->dataStart();
    // Say the last load took 1000 bytes and ended at 3000: the window is 2000 to 3000. A target of
    // 2400 sets the read offset to 400 with 600 bytes available, and no archive read is needed.
    const uint64_t windowStart = loadedEnd - entry->lastLoad;
    if (entry->lastLoad > 0 && target >= windowStart && target <= loadedEnd) {
        entry->readOffset = target - windowStart;
        entry->available = loadedEnd - target;
    } else {
        // Outside the window the buffer is dropped. Clearing lastLoad keeps a later seek from
        // trusting the old contents, and the next read loads from the new position.
        entry->readOffset = 0;
        entry->available = 0;
        entry->lastLoad = 0;
        entry->toLoad = entry->compressedSize - target;
        entry->nextLoad = entry->dataStart() + target;
    }
    // Unsigned wrapping makes this work both ways. With 100 bytes in all and position 60, 40 are
    // left: a seek to 10 adds 50 and gives 90, a seek to 80 takes off 20 and gives 20. It must run
    // before entryPosition changes.
    entry->toDeliver += entry->entryPosition - target;
    entry->totalOut = target;
    if (target != entry->entryPosition) {
        // Back at the start, the bytes can be checked again; anywhere else not.
        entry->crcRunning = target == 0 && entry->crcUsable;
        entry->crc = 0;
    }
    entry->entryPosition = target;
    return UNZ_OK;
}

}  // namespace

// ---- opening and closing --------------------------------------------------------------

unzFile unzOpen2_64(const void* path, const zlib_filefunc64_def_s* table)
{
    zlib_filefunc64_32_def_s io{};
    if (table != nullptr) {
        io.zfile_func64 = *table;
    } else {
        fill_fopen64_filefunc(&io.zfile_func64);
    }
    return openArchive(path, io, 1);
}

unzFile unzOpen2(const char* path, const zlib_filefunc_def_s* table)
{
    // Without a table, this call uses the large-file functions as well, so unzOpen is not held to
    // 32-bit positions.
    if (table == nullptr) {
        zlib_filefunc64_32_def_s io{};
        fill_fopen64_filefunc(&io.zfile_func64);
        return openArchive(path, io, 0);
    }
    zlib_filefunc64_32_def_s io{};
    fill_zlib_filefunc64_32_def_from_filefunc32(&io, table);
    return openArchive(path, io, 0);
}

unzFile unzOpen(const char* path)
{
    return unzOpen2(path, nullptr);
}

unzFile unzOpen64(const void* path)
{
    return unzOpen2_64(path, nullptr);
}

// Hands the block to the memory back end by writing its address and size into the name. Two 64-bit
// numbers in hexadecimal, the blank and the terminator take 34 characters. Nothing is copied, so
// the block must outlive the handle; a null buffer or a size of 0 gives a null handle.
unzFile unzOpenBuffer(const void* buffer, unsigned long size)
{
    char name[48];
    std::snprintf(name, sizeof(name), "%llx %lx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)), size);
    zlib_filefunc64_32_def_s io{};
    fill_memory_filefunc64_32(&io);
    return openArchive(name, io, 0);
}

int unzClose(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr) {
        return UNZ_PARAMERROR;
    }
    // The entry goes first, while the archive that refers to it still exists; this also frees its
    // inflate state.
    if (archive->entry != nullptr) {
        unzCloseCurrentFile(file);
    }
    closeStream(archive->io, archive->file);
    delete archive;
    return UNZ_OK;
}

// ---- global information --------------------------------------------------------------

int unzGetGlobalInfo64(unzFile file, unz_global_info64_s* info)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || info == nullptr) {
        return UNZ_PARAMERROR;
    }
    *info = archive->global;
    return UNZ_OK;
}

int unzGetGlobalInfo(unzFile file, unz_global_info_s* info)
{
    return unzGetGlobalInfo64(file, info);
}

// Answers the number of bytes copied, not the full length. A terminator is added only when size
// exceeds the comment's length, so a buffer that fits exactly stays unterminated. A null comment
// is accepted with size 0.
int unzGetGlobalComment(unzFile file, char* comment, unsigned long size)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || (comment == nullptr && size > 0)) {
        return UNZ_PARAMERROR;
    }
    const uint64_t count = std::min<uint64_t>(size, archive->global.commentLength);
    if (!seekTo(archive->io, archive->file, archive->endRecordPosition + kEndRecordSize)) {
        return UNZ_ERRNO;
    }
    if (count > 0) {
        comment[0] = '\0';
        if (!readExactly(archive->io, archive->file, comment, count)) {
            return UNZ_ERRNO;
        }
    }
    if (archive->global.commentLength < size) {
        comment[archive->global.commentLength] = '\0';
    }
    return static_cast<int>(count);
}

// ---- walking ------------------------------------------------------------------------------

int unzGoToFirstFile(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr) {
        return UNZ_PARAMERROR;
    }
    return goToEntry(archive, archive->centralOffset, 0);
}

int unzGoToNextFile(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr) {
        return UNZ_PARAMERROR;
    }
    const CurrentEntry& current = archive->current;
    if (!current.valid) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    // A count of 0xFFFF may be a zip64 count cut short: walk until a header fails.
    if (archive->global.entryCount != kUnknownEntryCount &&
        current.number + 1 == archive->global.entryCount) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    const unz_file_info64_s& info = current.info;
    // Central headers stand one behind the other, so the next one starts after this one's fixed
    // part and its three texts: a header at 3000 with a 10-byte name and nothing else puts it at
    // 3056.
    const uint64_t next = current.headerPosition + kCentralHeaderSize + info.fileNameLength +
                          info.extraFieldLength + info.commentLength;
    return goToEntry(archive, next, current.number + 1);
}

int unzGoToFirstFile64(unzFile file, unz_file_info64_s* info, char* name, unsigned long nameSize)
{
    return fillNameAndInfo(file, unzGoToFirstFile(file), info, name, nameSize);
}

int unzGoToNextFile64(unzFile file, unz_file_info64_s* info, char* name, unsigned long nameSize)
{
    return fillNameAndInfo(file, unzGoToNextFile(file), info, name, nameSize);
}

// A caseSensitivity of 1 compares exactly; other values ignore case for ASCII letters. Bytes of
// non-ASCII names are not folded and must match as they are.
int unzStringFileNameCompare(const char* first, const char* second, int caseSensitivity)
{
    if (caseSensitivity == 1) {
        return std::strcmp(first, second);
    }
    for (;; ++first, ++second) {
        const int a = foldToUpper(static_cast<signed char>(*first));
        const int b = foldToUpper(static_cast<signed char>(*second));
        if (a == 0 && b == 0) {
            return 0;
        }
        if (a == 0 || a < b) {
            return -1;
        }
        if (b == 0 || a > b) {
            return 1;
        }
    }
}

// Walks from the first entry and reads a header per step, so the cost grows with the archive; of
// several equal names the first is found. It needs a valid current entry to start with.
int unzLocateFile(unzFile file, const char* name, int caseSensitivity)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || name == nullptr || std::strlen(name) >= UNZ_MAXFILENAMEINZIP) {
        return UNZ_PARAMERROR;
    }
    if (!archive->current.valid) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    const CurrentEntry saved = archive->current;
    int result = unzGoToFirstFile(file);
    while (result == UNZ_OK) {
        if (archive->current.nameFits &&
            unzStringFileNameCompare(archive->current.name, name, caseSensitivity) == 0) {
            return UNZ_OK;
        }
        result = unzGoToNextFile(file);
    }
    // A failed search leaves the walk where it was. The saved copy holds the whole entry, so
    // nothing has to be read again.
    archive->current = saved;
    return result;
}

int unzGetFilePos64(unzFile file, unz64_file_pos_s* position)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || position == nullptr) {
        return UNZ_PARAMERROR;
    }
    if (!archive->current.valid) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    position->centralDirectoryPosition = archive->current.headerPosition;
    position->entryNumber = archive->current.number;
    return UNZ_OK;
}

int unzGetFilePos(unzFile file, unz_file_pos_s* position)
{
    return unzGetFilePos64(file, position);
}

// Returns to a place that unzGetFilePos64 recorded, at the cost of one header read. Position and
// number must come from the same call, because the end test of unzGoToNextFile trusts the number.
int unzGoToFilePos64(unzFile file, const unz64_file_pos_s* position)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || position == nullptr) {
        return UNZ_PARAMERROR;
    }
    return goToEntry(archive, position->centralDirectoryPosition, position->entryNumber);
}

int unzGoToFilePos(unzFile file, const unz_file_pos_s* position)
{
    return unzGoToFilePos64(file, position);
}

ZPOS64_T unzGetOffset64(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || !archive->current.valid) {
        return 0;
    }
    const uint64_t count = archive->global.entryCount;
    if (count != 0 && count != kUnknownEntryCount && archive->current.number == count) {
        return 0;
    }
    return archive->current.headerPosition;
}

unsigned long unzGetOffset(unzFile file)
{
    return static_cast<unsigned long>(unzGetOffset64(file));
}

int unzSetOffset64(unzFile file, ZPOS64_T position)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr) {
        return UNZ_PARAMERROR;
    }
    return goToEntry(archive, position, archive->global.entryCount);
}

int unzSetOffset(unzFile file, unsigned long position)
{
    return unzSetOffset64(file, position);
}

// Reads the header again from the archive, because the walk keeps neither the extra field nor the
// comment. Passing no name holder leaves the current entry unchanged. Null buffers are skipped,
// and info is filled on success alone.
int unzGetCurrentFileInfo64(unzFile file, unz_file_info64_s* info, char* name,
                            unsigned long nameSize, void* extra, unsigned long extraSize,
                            char* comment, unsigned long commentSize)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr) {
        return UNZ_PARAMERROR;
    }
    HeaderText text;
    text.name = name;
    text.nameSize = nameSize;
    text.extra = extra;
    text.extraSize = extraSize;
    text.comment = comment;
    text.commentSize = commentSize;
    unz_file_info64_s read{};
    uint64_t localOffset = 0;
    int result = readCentralHeader(archive, archive->current.headerPosition, &read, &localOffset,
                                   nullptr, text);
    if (result == UNZ_OK && info != nullptr) {
        *info = read;
    }
    return result;
}

int unzGetCurrentFileInfo(unzFile file, unz_file_info_s* info, char* name, unsigned long nameSize,
                          void* extra, unsigned long extraSize, char* comment,
                          unsigned long commentSize)
{
    return unzGetCurrentFileInfo64(file, info, name, nameSize, extra, extraSize, comment,
                                   commentSize);
}

// ---- the current entry ----------------------------------------------------------------

int unzOpenCurrentFile3(unzFile file, int* method, int* level, int raw, const char* password)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || password != nullptr || !archive->current.valid) {
        return UNZ_PARAMERROR;
    }
    if (archive->entry != nullptr) {
        unzCloseCurrentFile(file);
    }
    uint64_t localNameLength = 0;
    uint64_t localExtraLength = 0;
    int result = checkLocalHeader(archive, &localNameLength, &localExtraLength);
    if (result != UNZ_OK) {
        return result;
    }
    const unz_file_info64_s& info = archive->current.info;
    auto* entry = new (std::nothrow) OpenEntry;
    if (entry == nullptr) {
        return UNZ_INTERNALERROR;
    }
    entry->buffer.reset(new (std::nothrow) unsigned char[UNZ_BUFSIZE]);
    if (!entry->buffer) {
        delete entry;
        return UNZ_INTERNALERROR;
    }
    const int entryMethod = static_cast<int>(info.compressionMethod);
    if (method != nullptr) {
        *method = entryMethod;
    }
    if (level != nullptr) {
        *level = compressionLevel(info.flags);
    }
    // bzip2 data is handed out as it stands.
    if (entryMethod == kMethodBzip2) {
        raw = 1;
    }
    if (entryMethod == kMethodDeflate && !raw) {
        // Negative window bits tell zlib to expect bare deflate data without its own header and
        // trailer, as zip stores it. The stream was zeroed on creation, which selects zlib's
        // default allocator.
        int z = inflateInit2(&entry->stream, -MAX_WBITS);
        if (z != Z_OK) {
            // A plain delete is right here, as the inflate stream was not set up and there is
            // nothing to end.
            delete entry;
            return z;
        }
        entry->streamLive = kMethodDeflate;
    }
    entry->method = entryMethod;
    entry->raw = raw;
    entry->io = archive->io;
    entry->file = archive->file;
    entry->prefix = archive->prefix;
    entry->compressedSize = info.compressedSize;
    entry->toLoad = info.compressedSize;
    entry->toDeliver = info.uncompressedSize;
    entry->localExtraPosition =
        archive->current.localHeaderOffset + kLocalHeaderSize + localNameLength;
    entry->localExtraLength = localExtraLength;
    entry->nextLoad = entry->dataStart();
    entry->expectedCrc = static_cast<uint32_t>(info.crc);
    // A raw deflate or bzip2 read hands out compressed bytes, while the header's CRC covers the
    // uncompressed ones, so these go unchecked.
    entry->crcUsable = entryMethod == kMethodStored || (entryMethod == kMethodDeflate && !raw);
    entry->crcRunning = entry->crcUsable;
    archive->entry = entry;
    return UNZ_OK;
}

int unzOpenCurrentFile2(unzFile file, int* method, int* level, int raw)
{
    return unzOpenCurrentFile3(file, method, level, raw, nullptr);
}

int unzOpenCurrentFile(unzFile file)
{
    return unzOpenCurrentFile3(file, nullptr, nullptr, 0, nullptr);
}

int unzOpenCurrentFilePassword(unzFile file, const char* password)
{
    return unzOpenCurrentFile3(file, nullptr, nullptr, 0, password);
}

// Answers the bytes produced, 0 at the end, or a negative error. The loop runs until the caller's
// space is full or the data ends, loading a block whenever the buffer is empty. The result is an
// int, so length should not exceed its range.
int unzReadCurrentFile(unzFile file, void* buf, unsigned length)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        return UNZ_PARAMERROR;
    }
    OpenEntry* entry = archive->entry;
    if (!entry->buffer) {
        return UNZ_END_OF_LIST_OF_FILE;
    }
    if (length == 0) {
        return 0;
    }
    uint64_t space = length;
    // Decoded reads stop at the uncompressed size from the header, however much the stream could
    // yield; raw reads stop when the compressed bytes run out.
    if (!entry->raw) {
        space = std::min(space, entry->toDeliver);
    } else {
        space = std::min(space, entry->toLoad + entry->available);
    }
    auto* out = static_cast<unsigned char*>(buf);
    uint64_t produced = 0;
    const bool copying = entry->method == kMethodStored || entry->raw;
    bool ranDry = false;
    while (space > 0) {
        // When nothing is left to load the loop goes on with an empty buffer: copying then stops,
        // while inflate may still hold output from earlier input. If it has none, it reports
        // Z_BUF_ERROR, which ends the loop.
        if (entry->available == 0 && entry->toLoad > 0 && !loadBlock(entry)) {
            return UNZ_ERRNO;
        }
        const unsigned char* in = entry->buffer.get() + entry->readOffset;
        if (copying) {
            if (entry->available == 0) {
                ranDry = true;
                break;
            }
            const uint64_t count = std::min(space, entry->available);
            std::memcpy(out, in, count);
            entry->readOffset += count;
            entry->available -= count;
            deliver(entry, out, count);
            out += count;
            space -= count;
            produced += count;
            continue;
        }
        z_stream& stream = entry->stream;
        stream.next_in = const_cast<unsigned char*>(in);
        stream.avail_in = static_cast<uInt>(entry->available);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(space);
        // The output is measured by the growth of total_out. Both values are uLong, so the
        // difference holds even if the counter wraps where that type has 32 bits.
        const uLong before = stream.total_out;
        int z = inflate(&stream, Z_SYNC_FLUSH);
        if (z >= 0 && stream.msg != nullptr) {
            z = Z_DATA_ERROR;
        }
        // inflate may leave input unused when the output space fills up. These bytes stay in the
        // buffer for the next pass or the next call.
        const uint64_t consumed = entry->available - stream.avail_in;
        const uint64_t count = stream.total_out - before;
        entry->readOffset += consumed;
        entry->available -= consumed;
        deliver(entry, out, count);
        out += count;
        space -= count;
        produced += count;
        if (z == Z_STREAM_END) {
            ranDry = true;
            break;
        }
        if (z != Z_OK) {
            return z;
        }
    }
    // Data that ends before the size its header gives is not handed out as
    // if it were whole.
    if (ranDry && !entry->raw && entry->toDeliver > 0) {
        return UNZ_BADZIPFILE;
    }
    return finishRead(entry, produced);
}

// Reads what is left of the entry into a buffer of exactly that size. A size too large ends with
// too few bytes, one too small fails the unzeof test, and both answer UNZ_BADZIPFILE. Read errors,
// a CRC mismatch among them, are passed on. A size of 2.5 GiB takes two slices of 1 GiB and one of
// 0.5.
int unzReadWholeCurrentFile(unzFile file, void* buf, uint64_t size)
{
    // Reads are counted in int, so a large entry comes in slices.
    constexpr uint64_t kSlice = 1u << 30;
    auto* out = static_cast<unsigned char*>(buf);
    uint64_t got = 0;
    while (got < size) {
        const int n = unzReadCurrentFile(file, out + got,
                                         static_cast<unsigned>(std::min(size - got, kSlice)));
        if (n < 0) {
            return n;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<uint64_t>(n);
    }
    if (got != size || unzeof(file) != 1) {
        return UNZ_BADZIPFILE;
    }
    return UNZ_OK;
}

long unztell(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        return UNZ_PARAMERROR;
    }
    return static_cast<long>(archive->entry->totalOut);
}

ZPOS64_T unztell64(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        // All ones marks the missing entry, as 0 is a valid position; unztell gives a negative
        // error code instead.
        return ~ZPOS64_T(0);
    }
    return archive->entry->entryPosition;
}

int unzeof(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        return UNZ_PARAMERROR;
    }
    // Counts the uncompressed bytes still owed, so an empty entry is at its end as soon as it is
    // opened.
    return archive->entry->toDeliver == 0 ? 1 : 0;
}

int unzGetLocalExtrafield(unzFile file, void* buf, unsigned length)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        return UNZ_PARAMERROR;
    }
    OpenEntry* entry = archive->entry;
    const uint64_t unread = entry->localExtraLength - entry->localExtraRead;
    // A null buffer asks for the length, so a caller can size its buffer first.
    if (buf == nullptr) {
        return static_cast<int>(unread);
    }
    const uint64_t count = std::min<uint64_t>(unread, length);
    if (count == 0) {
        return 0;
    }
    // This moves the shared stream, which does no harm to the entry's data: loadBlock seeks before
    // it reads.
    if (!readAt(entry->io, entry->file,
                entry->localExtraPosition + entry->localExtraRead + entry->prefix, buf, count)) {
        return UNZ_ERRNO;
    }
    return static_cast<int>(count);
}

ZPOS64_T unzGetCurrentFileZStreamPos64(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        return 0;
    }
    // A true stream position, prefix included. It is where the next load starts, so bytes already
    // in the buffer lie before it; right after the open it is the start of the entry's data.
    return archive->entry->nextLoad + archive->entry->prefix;
}

int unzseek(unzFile file, int64_t offset, int whence)
{
    // Unsigned arithmetic: a negative offset from the current position or the
    // end moves backward.
    return seekEntry(file, static_cast<uint64_t>(offset), whence);
}

int unzseek64(unzFile file, uint64_t offset, int whence)
{
    return seekEntry(file, offset, whence);
}

// Answers UNZ_OK even if the entry was not read to its end. The CRC was the business of the last
// read, so closing reports no mismatch.
int unzCloseCurrentFile(unzFile file)
{
    Archive* archive = archiveOf(file);
    if (archive == nullptr || archive->entry == nullptr) {
        return UNZ_PARAMERROR;
    }
    freeEntry(archive->entry);
    archive->entry = nullptr;
    return UNZ_OK;
}

}  // namespace gx
