/*
 * Unpacks zlib, gzip and GXZ data into malloc'd buffers and reads single entries out of a zip
 * archive by name. Output sizes for in-memory streams, GXZ payloads and zip entries are held
 * against what the compressed length can yield. A GXZp container is deciphered in a copy, with a
 * key stream that is derived at first use and kept until a key part changes. ZipFile indexes entry
 * positions first and jumps to them later; its walking methods and its reads move the same current
 * entry in the open archive, so mixing them disturbs a walk.
 */
#include "platform/GXZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/GXBytes.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXConsole.h"

namespace gx {

const std::string emptyFilename;

uint32_t ZipUtils::s_uEncryptedPvrKeyParts[4] = {0, 0, 0, 0};
uint32_t ZipUtils::s_uEncryptionKey[1024];
bool ZipUtils::s_bEncryptionKeyIsValid = false;

namespace {

constexpr int64_t kDefaultInflateHint = 256 * 1024;
constexpr int kGzipFileFirstChunk = 512 * 1024;
constexpr int64_t kGXZHeaderLength = 16;

// The most a stream of inLength bytes can inflate to, with room for a stream
// so short that its headers weigh more than its data.
int64_t inflateLimit(int64_t inLength)
{
    const int64_t ratio = static_cast<int64_t>(ZipUtils::kMaxInflateRatio);
    // Dividing first keeps the product from overflowing. 10 input bytes give 10 * 1032 + 4096 =
    // 14416.
    if (inLength > (INT64_MAX - 4096) / ratio) {
        return INT64_MAX;
    }
    return inLength * ratio + 4096;
}

Data readWhole(const char* path)
{
    // A null path or an absent FileUtils object gives an empty Data, so callers have one kind of
    // failure to test.
    FileUtils* files = FileUtils::getInstance();
    if (path == nullptr || files == nullptr) {
        return Data();
    }
    return files->getDataFromFile(path);
}

}  // namespace

// ---- in-memory inflation ---------------------------------------------------------

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, int64_t inLength, unsigned char** out,
                                    int64_t* outLength, int64_t outLengthHint)
{
    int64_t bufferSize = outLengthHint > 0 ? outLengthHint : kDefaultInflateHint;
    *out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize)));
    if (*out == nullptr) {
        return Z_MEM_ERROR;
    }
    const int64_t limit = inflateLimit(inLength);

    z_stream stream{};
    // zlib counts in 32-bit words: longer inputs are fed, and larger buffers
    // offered, in pieces.
    int64_t inLeft = inLength;
    // inLeft counts the bytes not yet handed to zlib, so the next piece starts at inLength -
    // inLeft. Call this only once avail_in is 0; earlier, it would drop the unread rest of the
    // current piece.
    auto feed = [&]() {
        const uInt piece = static_cast<uInt>(inLeft > UINT_MAX ? UINT_MAX : inLeft);
        stream.next_in = const_cast<Bytef*>(in + (inLength - inLeft));
        stream.avail_in = piece;
        inLeft -= piece;
    };
    auto offerRoom = [&](int64_t produced) {
        const int64_t room = bufferSize - produced;
        stream.next_out = *out + produced;
        stream.avail_out = static_cast<uInt>(room > UINT_MAX ? UINT_MAX : room);
    };
    feed();
    offerRoom(0);

    // 15 window bits plus 32: either a zlib or a gzip header.
    int status = inflateInit2(&stream, 15 + 32);
    if (status != Z_OK) {
        return status;
    }
    // Each pass either ends or removes what stopped inflate: it brings the next piece of input,
    // more room in the present buffer, or a larger buffer. Input comes first, because only with
    // none left does spare room prove that the stream was cut short. Z_BUF_ERROR just says that no
    // progress was possible and is settled the same way.
    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        const int64_t produced = static_cast<int64_t>(stream.next_out - *out);
        if (status == Z_STREAM_END) {
            *outLength = produced;
            return inflateEnd(&stream);
        }
        if (status == Z_NEED_DICT) {
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            inflateEnd(&stream);
            return status;
        }
        if (stream.avail_in == 0 && inLeft > 0) {
            feed();
            continue;
        }
        if (stream.avail_out != 0) {
            // Every input byte is used and the stream has not ended: it was
            // cut short, and no amount of room would finish it.
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        if (produced < bufferSize) {
            offerRoom(produced);
            continue;
        }
        if (bufferSize >= limit) {
            // More output than deflate can encode in this input: damaged.
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        // Doubling stops at the limit: 1000 input bytes allow 1036096, so the default buffer goes
        // 262144, 524288, 1036096. Comparing with half the limit keeps the doubling from
        // overflowing.
        const int64_t grown = bufferSize > limit / 2 ? limit : bufferSize * 2;
        auto* bigger = static_cast<unsigned char*>(std::realloc(*out, static_cast<size_t>(grown)));
        if (bigger == nullptr) {
            inflateEnd(&stream);
            std::free(*out);
            *out = nullptr;
            return Z_MEM_ERROR;
        }
        *out = bigger;
        bufferSize = grown;
        // realloc may have moved the buffer, so next_out has to be set again from the new address.
        offerRoom(produced);
    }
}

// Turns the worker's status into the public contract and frees whatever buffer a failure left
// behind. A valid stream of no bytes also returns 0, but with *out set, so *out tells it from a
// failure and still has to be freed.
int64_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, int64_t inLength, unsigned char** out,
                                        int64_t outLengthHint)
{
    *out = nullptr;
    if (in == nullptr || inLength <= 0) {
        return 0;
    }
    int64_t outLength = 0;
    const int status = inflateMemoryWithHint(in, inLength, out, &outLength, outLengthHint);
    if (status != Z_OK || *out == nullptr) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

int64_t ZipUtils::inflateMemory(const unsigned char* in, int64_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

// ---- gzip ----------------------------------------------------------------------------

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, int64_t length)
{
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isGZipFile(const char* path)
{
    const Data data = readWhole(path);
    return isGZipBuffer(data.getBytes(), data.getSize());
}

int ZipUtils::inflateGZipFile(const char* path, unsigned char** out)
{
    *out = nullptr;
    // zlib passes a file without a gzip header through unchanged, so such a file succeeds here and
    // yields its own bytes.
    gzFile file = path != nullptr ? gzopen(path, "rb") : nullptr;
    if (file == nullptr) {
        log("ZipUtils: %s: cannot open the gzip file", path != nullptr ? path : "(null)");
        return -1;
    }
    int64_t chunk = kGzipFileFirstChunk;
    int64_t capacity = chunk;
    int64_t total = 0;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
    const char* failure = buffer == nullptr ? "out of memory" : nullptr;
    while (failure == nullptr) {
        // capacity is total + chunk at the top of each pass, so the read can exactly fill the free
        // part. A full read says nothing about the end: data of exactly 512 KiB takes a second
        // read, which returns 0.
        const int got = gzread(file, buffer + total, static_cast<unsigned>(chunk));
        if (got < 0) {
            failure = "read error";
            break;
        }
        total += got;
        if (got < chunk) {
            break;
        }
        // Each full chunk doubles the next one: 512 KiB, 1.5 MiB, 3.5 MiB...
        chunk *= 2;
        if (capacity + chunk > INT_MAX) {
            failure = "larger than a buffer can be";
            break;
        }
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(capacity + chunk)));
        if (bigger == nullptr) {
            failure = "out of memory";
            break;
        }
        buffer = bigger;
        capacity += chunk;
    }
    if (failure == nullptr) {
        // zlib reads a cut file as far as it goes and only notes the cut.
        int error = Z_OK;
        // Asked before gzclose, which frees the state the error is kept in.
        gzerror(file, &error);
        if (error != Z_OK) {
            failure = "damaged or cut short";
        }
    }
    gzclose(file);
    if (failure != nullptr) {
        log("ZipUtils: %s: %s", path, failure);
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    return static_cast<int>(total);
}

// ---- GXZ -----------------------------------------------------------------------------

bool ZipUtils::isGXZBuffer(const unsigned char* buffer, int64_t length)
{
    return buffer != nullptr && length >= kGXZHeaderLength && std::memcmp(buffer, "GXZ", 3) == 0 &&
           (buffer[3] == '!' || buffer[3] == 'p');
}

bool ZipUtils::isGXZFile(const char* path)
{
    const Data data = readWhole(path);
    return isGXZBuffer(data.getBytes(), data.getSize());
}

void ZipUtils::setPvrEncryptionKeyPart(int index, uint32_t value)
{
    // Setting a part to its present value keeps the derived stream; a change only marks it stale,
    // and cipherGXZ rebuilds it at the next use.
    if (s_uEncryptedPvrKeyParts[index] != value) {
        s_uEncryptedPvrKeyParts[index] = value;
        s_bEncryptionKeyIsValid = false;
    }
}

void ZipUtils::setPvrEncryptionKey(uint32_t keyPart1, uint32_t keyPart2, uint32_t keyPart3, uint32_t keyPart4)
{
    setPvrEncryptionKeyPart(0, keyPart1);
    setPvrEncryptionKeyPart(1, keyPart2);
    setPvrEncryptionKeyPart(2, keyPart3);
    setPvrEncryptionKeyPart(3, keyPart4);
}

void ZipUtils::deriveKeyStream()
{
    // Each word mixes one key part with its position, so every part reaches
    // a quarter of the stream and no two words repeat for a non-zero key.
    for (uint32_t i = 0; i < 1024; ++i) {
        // Word 5 mixes part 1, word 6 part 2, and so on; the unsigned products wrap modulo 2^32.
        // Containers enciphered with the present stream can no longer be read if any of these
        // steps changes.
        uint32_t x = s_uEncryptedPvrKeyParts[i % 4] ^ (i * 0x9E3779B9u);
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        s_uEncryptionKey[i] = x;
    }
    s_bEncryptionKeyIsValid = true;
}

void ZipUtils::cipherGXZ(unsigned char* container, int64_t length)
{
    if (container == nullptr || length <= 12) {
        return;
    }
    if (!s_bEncryptionKeyIsValid) {
        deriveKeyStream();
    }
    // Key bytes are taken from the high end of each word and counted from offset 12: i = 5 uses
    // word 1 shifted by 16, on container byte 17. The 1024 words repeat after 4096 bytes.
    for (int64_t i = 0; i < length - 12; ++i) {
        const uint32_t word = s_uEncryptionKey[(i / 4) % 1024];
        container[12 + i] ^= static_cast<unsigned char>(word >> (24 - 8 * (i % 4)));
    }
}

int ZipUtils::inflateGXZBuffer(const unsigned char* buffer, int64_t length, unsigned char** out)
{
    *out = nullptr;
    if (!isGXZBuffer(buffer, length)) {
        return -1;
    }
    const uint16_t compression = be16(buffer + 4);
    const uint16_t version = be16(buffer + 6);
    const bool enciphered = buffer[3] == 'p';
    // Only compression 0 is read, with versions 0 to 2 for a plain container and version 0 alone
    // for an enciphered one. These fields lie before offset 12, outside the cipher, so they can be
    // tested before anything is copied.
    if (compression != 0 || version > (enciphered ? 0 : 2)) {
        return -1;
    }
    const unsigned char* container = buffer;
    unsigned char* deciphered = nullptr;
    if (enciphered) {
        deciphered = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
        if (deciphered == nullptr) {
            return -1;
        }
        std::memcpy(deciphered, buffer, static_cast<size_t>(length));
        cipherGXZ(deciphered, length);
        container = deciphered;
    }
    // Read after deciphering, because the cipher covers the length field too.
    const uint32_t stated = be32(container + 12);
    const int64_t payloadLength = length - kGXZHeaderLength;
    int result = -1;
    // The stated length sizes the allocation, so it must be above zero, fit the int result and be
    // within reach of the payload. A container of just 16 bytes may state up to 4096 here and is
    // then refused by uncompress.
    if (stated > 0 && stated <= INT_MAX && int64_t(stated) <= inflateLimit(payloadLength)) {
        auto* inflated = static_cast<unsigned char*>(std::malloc(stated));
        uLongf produced = stated;
        // uncompress fails when the payload needs more than the stated room; the last comparison
        // catches one that gives less.
        if (inflated != nullptr &&
            uncompress(inflated, &produced, container + kGXZHeaderLength, static_cast<uLong>(payloadLength)) == Z_OK &&
            produced == stated) {
            *out = inflated;
            result = static_cast<int>(stated);
        } else {
            std::free(inflated);
        }
    }
    std::free(deciphered);
    return result;
}

int ZipUtils::inflateGXZFile(const char* path, unsigned char** out)
{
    *out = nullptr;
    const Data data = readWhole(path);
    if (data.isNull()) {
        log("ZipUtils: %s: cannot read the file", path != nullptr ? path : "(null)");
        return -1;
    }
    const int length = inflateGXZBuffer(data.getBytes(), data.getSize(), out);
    if (length < 0) {
        log("ZipUtils: %s: not a GXZ container, or its payload does not inflate to its stated length", path);
    }
    return length;
}

// ---- zip entries ---------------------------------------------------------------------

bool ZipUtils::isPlausibleEntrySize(uint64_t compressedSize, uint64_t uncompressedSize)
{
    if (uncompressedSize > kMaxEntrySize) {
        return false;
    }
    // compressedSize is at most 2^64 - 1, so the product is taken only where
    // it cannot wrap.
    const uint64_t most = compressedSize > kMaxEntrySize ? kMaxEntrySize : compressedSize * kMaxInflateRatio + 64;
    // The 64 spare bytes leave room for tiny entries: 10 compressed bytes allow 10 * 1032 + 64 =
    // 10384.
    return uncompressedSize <= most;
}

struct ZipFilePrivate {
    unzFile zipFile = nullptr;
    // Holds only entries that passed the latest filter; fileExists and getFileData see nothing
    // else, while the walking methods ignore it.
    std::unordered_map<std::string, ZipEntryInfo> fileList;
};

ZipFile::ZipFile() : _data(new ZipFilePrivate) {}

ZipFile::ZipFile(const std::string& zipFile, const std::string& filter) : _data(new ZipFilePrivate)
{
    _data->zipFile = unzOpen(zipFile.c_str());
    setFilter(filter);
}

// Defined where ZipFilePrivate is complete, which unique_ptr needs to delete it.
ZipFile::~ZipFile()
{
    if (_data && _data->zipFile != nullptr) {
        unzClose(_data->zipFile);
    }
}

std::unique_ptr<ZipFile> ZipFile::createWithBuffer(const void* buffer, uint64_t size)
{
    std::unique_ptr<ZipFile> zip(new ZipFile());
    if (!zip->initWithBuffer(buffer, size)) {
        return nullptr;
    }
    return zip;
}

bool ZipFile::initWithBuffer(const void* buffer, uint64_t size)
{
    // Where unsigned long has 32 bits, the cast below would cut a larger size.
    if (buffer == nullptr || size == 0 || size > ULONG_MAX) {
        return false;
    }
    _data->zipFile = unzOpenBuffer(buffer, static_cast<unsigned long>(size));
    if (_data->zipFile == nullptr) {
        return false;
    }
    setFilter(emptyFilename);
    return true;
}

bool ZipFile::setFilter(const std::string& filter)
{
    if (!_data || _data->zipFile == nullptr) {
        return false;
    }
    _data->fileList.clear();
    unz_file_info64_s info{};
    int status = unzGoToFirstFile64(_data->zipFile, &info, nullptr, 0);
    // The walk ends at the first status other than UNZ_OK, be it the end of the list or an error,
    // and the entries found so far stay indexed.
    while (status == UNZ_OK) {
        ZipEntryInfo entry{};
        // The name is read at its full length, however long.
        std::string name(static_cast<size_t>(info.fileNameLength), '\0');
        // An entry whose position or name cannot be read is left out. The prefix compare also
        // drops names shorter than the filter: "a/" keeps "a/b" and drops "a".
        if (unzGetFilePos(_data->zipFile, &entry.pos) == UNZ_OK &&
            unzGetCurrentFileInfo64(_data->zipFile, nullptr, name.data(), name.size(), nullptr, 0, nullptr, 0) ==
                UNZ_OK &&
            name.compare(0, filter.size(), filter) == 0) {
            entry.uncompressed_size = info.uncompressedSize;
            // With duplicate names, the later entry replaces the earlier one.
            _data->fileList[name] = entry;
        }
        status = unzGoToNextFile64(_data->zipFile, &info, nullptr, 0);
    }
    return true;
}

bool ZipFile::fileExists(const std::string& fileName) const
{
    return _data->fileList.count(fileName) != 0;
}

unsigned char* ZipFile::getFileData(const std::string& fileName, int64_t* size)
{
    if (size != nullptr) {
        *size = 0;
    }
    if (_data->zipFile == nullptr || fileName.empty()) {
        return nullptr;
    }
    auto found = _data->fileList.find(fileName);
    if (found == _data->fileList.end()) {
        return nullptr;
    }
    const ZipEntryInfo& entry = found->second;
    unz_file_info64_s info{};
    if (unzGoToFilePos(_data->zipFile, &entry.pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(_data->zipFile, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    if (!ZipUtils::isPlausibleEntrySize(info.compressedSize, entry.uncompressed_size)) {
        log("ZipFile: %s: damaged entry (states %llu bytes from %llu)", fileName.c_str(),
            static_cast<unsigned long long>(entry.uncompressed_size),
            static_cast<unsigned long long>(info.compressedSize));
        return nullptr;
    }
    if (unzOpenCurrentFile(_data->zipFile) != UNZ_OK) {
        return nullptr;
    }
    // The extra byte keeps malloc from being asked for 0 bytes, which may return null and would
    // look like a failure.
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(entry.uncompressed_size) + 1));
    const int status = buffer == nullptr
                           ? UNZ_INTERNALERROR
                           : unzReadWholeCurrentFile(_data->zipFile, buffer, entry.uncompressed_size);
    unzCloseCurrentFile(_data->zipFile);
    if (status != UNZ_OK) {
        log("ZipFile: %s: damaged entry (%d)", fileName.c_str(), status);
        std::free(buffer);
        return nullptr;
    }
    if (size != nullptr) {
        *size = static_cast<int64_t>(entry.uncompressed_size);
    }
    return buffer;
}

// Starts a walk over the whole archive, whatever the filter; call getNextFilename until it returns
// emptyFilename. A getFileData or setFilter in between moves the current entry, and the walk goes
// on from there.
std::string ZipFile::getFirstFilename()
{
    if (_data->zipFile == nullptr || unzGoToFirstFile(_data->zipFile) != UNZ_OK) {
        return emptyFilename;
    }
    std::string name;
    getCurrentFileInfo(&name, nullptr);
    return name;
}

std::string ZipFile::getNextFilename()
{
    if (_data->zipFile == nullptr || unzGoToNextFile(_data->zipFile) != UNZ_OK) {
        return emptyFilename;
    }
    std::string name;
    getCurrentFileInfo(&name, nullptr);
    return name;
}

int ZipFile::getCurrentFileInfo(std::string* filename, unz_file_info_s* info)
{
    if (_data->zipFile == nullptr) {
        if (filename != nullptr) {
            filename->clear();
        }
        return UNZ_PARAMERROR;
    }
    unz_file_info_s header{};
    char name[4097];
    const int status = unzGetCurrentFileInfo(_data->zipFile, &header, name, sizeof(name), nullptr, 0, nullptr, 0);
    if (info != nullptr) {
        *info = header;
    }
    if (filename != nullptr) {
        if (status == UNZ_OK) {
            // The header's length can exceed the buffer, so it is capped: a 5000-byte name comes
            // back as its first 4097 bytes.
            filename->assign(name, std::min<size_t>(header.fileNameLength, sizeof(name)));
        } else {
            filename->clear();
        }
    }
    return status;
}

}  // namespace gx
