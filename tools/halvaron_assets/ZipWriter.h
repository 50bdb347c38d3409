#pragma once
// A small ZIP writer over zlib for the asset archive. Its archives are the
// same bytes for the same entries on every machine and every run: entries
// are written in ascending byte order of their names whatever order they
// were added in, every entry carries the time stamp 1980-01-01 00:00, and
// nothing else that varies (no extra fields, no comments, no owners) is
// written.
//
// Entries are stored (method 0) or deflated (method 8) as the caller says;
// the sound layer seeks inside banks and streamed sounds, which the zip
// reader can do only in stored entries. Names are at most 255 bytes (the
// game lists the archive with a 256-byte name buffer) and unique; the
// archive holds at most 65535 entries and 4 GiB, since it is written without
// the zip64 records.

#include <cstdint>
#include <map>
#include <string>

namespace assets {

class ZipWriter {
public:
    enum class Method { Stored = 0, Deflated = 8 };

    static constexpr size_t kMaxNameLength = 255;

    // False, with error set, for an empty or too long name or one already
    // added.
    [[nodiscard]] bool add(const std::string& name, std::string bytes, Method method);

    // The whole archive; false, with error set, when it cannot be written.
    [[nodiscard]] bool write(std::string& archive);

    size_t size() const { return _entries.size(); }
    const std::string& error() const { return _error; }

private:
    struct Entry {
        std::string bytes;  // as written: stored or deflated
        Method method = Method::Stored;
        uint32_t crc = 0;
        uint64_t size = 0;  // uncompressed
    };
    std::map<std::string, Entry> _entries;
    std::string _error;
};

}  // namespace assets
