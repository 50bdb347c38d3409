#include "halvaron_assets/ZipWriter.h"

#include <zlib.h>

#include <limits>

namespace assets {

namespace {

// 1980-01-01 00:00, the earliest time a ZIP entry can carry.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
// Made on a Unix host by a 2.0 writer; version 1.0 extracts stored entries,
// 2.0 deflated ones.
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;
// rw-r--r-- regular files, so unzip gives extracted files ordinary modes.
constexpr uint32_t kExternalAttributes = 0100644u << 16;
// The names are written as UTF-8 (bit 11); plain ASCII names do not need it.
constexpr uint16_t kUtf8Flag = 1 << 11;
// Deflated at the highest level (bits 1 and 2 say which level was used).
constexpr uint16_t kMaximumCompressionFlag = 1 << 1;

void put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

bool isAscii(const std::string& name)
{
    for (unsigned char c : name) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// Raw deflate (no zlib header), as ZIP entries hold it.
bool deflateBytes(const std::string& in, std::string& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    out.resize(deflateBound(&stream, static_cast<uLong>(in.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

}  // namespace

bool ZipWriter::add(const std::string& name, std::string bytes, Method method)
{
    if (name.empty() || name.size() > kMaxNameLength) {
        _error = "entry name '" + name + "' must have 1 to " + std::to_string(kMaxNameLength) + " bytes";
        return false;
    }
    if (_entries.count(name) != 0) {
        _error = "entry '" + name + "' is given twice";
        return false;
    }
    if (bytes.size() > std::numeric_limits<uInt>::max()) {
        _error = "entry '" + name + "' is larger than 4 GiB";
        return false;
    }
    Entry entry;
    entry.method = method;
    entry.size = bytes.size();
    entry.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    if (method == Method::Deflated) {
        if (!deflateBytes(bytes, entry.bytes)) {
            _error = "entry '" + name + "' could not be deflated";
            return false;
        }
    } else {
        entry.bytes = std::move(bytes);
    }
    _entries.emplace(name, std::move(entry));
    return true;
}

bool ZipWriter::write(std::string& archive)
{
    if (_entries.size() > 0xffff) {
        _error = std::to_string(_entries.size()) + " entries: at most 65535 fit an archive without zip64";
        return false;
    }
    std::string out;
    std::string directory;
    for (const auto& [name, entry] : _entries) {
        const uint64_t offset = out.size();
        if (offset > 0xffffffffu || entry.bytes.size() > 0xffffffffu) {
            _error = "the archive outgrows 4 GiB at '" + name + "'";
            return false;
        }
        const uint16_t method = static_cast<uint16_t>(entry.method);
        const uint16_t needed = entry.method == Method::Stored ? 10 : 20;
        const uint16_t flags = (isAscii(name) ? 0 : kUtf8Flag) |
                               (entry.method == Method::Deflated ? kMaximumCompressionFlag : 0);

        // Fields shared by the local and the central header, from "version
        // needed" to the extra field's length.
        std::string common;
        put16(common, needed);
        put16(common, flags);
        put16(common, method);
        put16(common, kDosTime);
        put16(common, kDosDate);
        put32(common, entry.crc);
        put32(common, static_cast<uint32_t>(entry.bytes.size()));
        put32(common, static_cast<uint32_t>(entry.size));
        put16(common, static_cast<uint32_t>(name.size()));
        put16(common, 0);

        put32(out, 0x04034b50);
        out += common;
        out += name;
        out += entry.bytes;

        put32(directory, 0x02014b50);
        put16(directory, kVersionMadeBy);
        directory += common;
        put16(directory, 0);  // comment length
        put16(directory, 0);  // disk number
        put16(directory, 0);  // internal attributes
        put32(directory, kExternalAttributes);
        put32(directory, static_cast<uint32_t>(offset));
        directory += name;
    }
    if (out.size() + directory.size() > 0xffffffffu) {
        _error = "the archive outgrows 4 GiB";
        return false;
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);  // this disk
    put16(out, 0);  // the disk with the directory
    put16(out, static_cast<uint32_t>(_entries.size()));
    put16(out, static_cast<uint32_t>(_entries.size()));
    put32(out, static_cast<uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);  // comment length
    archive = std::move(out);
    return true;
}

}  // namespace assets
