#include "services/Kit_checksum.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "services/FileUtilsZip.h"
#include "play/Game.h"
#include "base/KitTypes.h"
#include "look/Kit_display.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"

namespace {

bool endsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The archive's file access when it is the one installed, else null.
FileUtilsZip* archive()
{
    return dynamic_cast<FileUtilsZip*>(gx::FileUtils::getInstance());
}

// Up to size bytes from the start of a file into buffer; the count.
int readFront(const std::string& path, char* buffer, int size)
{
    if (FileUtilsZip* zip = archive()) {
        return zip->readFront(zip->getFile(path), buffer, static_cast<unsigned>(size));
    }
    FILE* file = Kit::openFile(path, "rb");
    if (file == nullptr) {
        return 0;
    }
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    return static_cast<int>(n);
}

int sizeOf(const std::string& path)
{
    if (FileUtilsZip* zip = archive()) {
        return static_cast<int>(zip->getFile(path).size);
    }
    struct stat info{};
    if (stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<int>(info.st_size);
}

// The list lives in function statics: the generated list fills it from its
// own static initialiser, which may run before this file's.
std::vector<std::string>& checksumList()
{
    static std::vector<std::string> list;
    return list;
}

uint32_t& expectedChecksum()
{
    static uint32_t value = 0;
    return value;
}

}  // namespace

namespace Kit {

bool isChecksumContentFile(const std::string& path)
{
    return path.size() >= 4 &&
           (endsWith(path, ".txt") || endsWith(path, ".fnt") || endsWith(path, "list"));
}

int checksum(const std::string& path, uint32_t& value, char* buffer, int size)
{
    int n = 0;
    if (isChecksumContentFile(path)) {
        // A failed read counts as nothing read, never as a negative length.
        n = std::max(0, std::min(size, readFront(path, buffer, size)));
        buffer[n] = 0;
        // The whole window is hashed, zero filling included: the expected
        // value of every shipped set was computed that way. Most content
        // files are a few kilobytes, so the zeros are added in one step
        // rather than byte by byte (the start-up waits for this).
        hash32(reinterpret_cast<const unsigned char*>(buffer), value, n, true);
        value = hash32Zeros(value, static_cast<uint32_t>(size - n));
    } else {
        n = sizeOf(path);
    }
    hash32(static_cast<uint32_t>(n), value);
    return n;
}

uint32_t checksumFiles(const std::vector<std::string>& files, const std::string& root)
{
    const std::string separator(1, getTrailingSlash());
    std::unique_ptr<char[]> buffer(new char[kChecksumBufferSize + 1]);
    uint32_t value = 0;
    for (const std::string& file : files) {
        std::string path = root + file;
        ::replace(path, "/", separator);
        checksum(path, value, buffer.get(), kChecksumBufferSize);
    }
    return value;
}

bool checksum(bool& okay)
{
    const double start = time();
    const uint32_t value = checksumFiles(getChecksumList(), getGameRoot());
    const uint32_t expected = getExpectedChecksum();
    const bool same = value == expected;
    log("Checksum %llx %s %llx (took %dms)", static_cast<unsigned long long>(value), same ? "==" : "!=",
        static_cast<unsigned long long>(expected), ms(time() - start));

    const std::string version = getProductVersion();
    if (Game::getStringSetting("noChecksumFail", false) == version) {
        return same;
    }
    // Told once per version, and recorded before the box so that a player
    // who kills the box is not asked again.
    Game::setStringSetting("noChecksumFail", version);
    (void)Game::flushSaveGame();
    if (same) {
        return true;
    }
    std::string text = Game::getLocalizedString("menuCorrupt");
    ::replace(text, '|', "\n");
    ::replace(text, '#', format("%llx", static_cast<unsigned long long>(value)));
    ::replace(text, '$', format("%llx", static_cast<unsigned long long>(expected)));
    messageBox(Game::getLocalizedString("menuCorruptTitle"), text, "OK", "", "");
    exit(false);
    okay = false;
    return false;
}

void setChecksumList(const char* const* paths, int count, uint32_t expected)
{
    checksumList().assign(paths, paths + count);
    expectedChecksum() = expected;
}

const std::vector<std::string>& getChecksumList()
{
    return checksumList();
}

uint32_t getExpectedChecksum()
{
    return expectedChecksum();
}

}  // namespace Kit
