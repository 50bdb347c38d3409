#pragma once
// Shared by the asset tool's tests: running programs and reading archives
// back with the engine's zip reader.

#include <sys/wait.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/unzip.h"

namespace tooltest {

// Runs a shell command line with standard error joined to the output;
// returns its exit status and leaves what it printed in output.
inline int capture(const std::string& commandLine, std::string& output)
{
    output.clear();
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0) {
        output.append(chunk, n);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs the asset tool with the arguments (already quoted where needed).
inline int runTool(const std::string& arguments, std::string& output)
{
    return capture(quoted(HALVARON_ASSETS_TOOL) + " " + arguments, output);
}

inline std::string randomBytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator() & 0xff);
    }
    return bytes;
}

// One entry as the engine's zip reader sees it.
struct Entry {
    std::string name;
    gx::unz_file_info64_s info{};
    std::string bytes;
    int readResult = 0;
};

// Every entry of an archive held in memory, in the archive's order, read
// whole (which checks each entry's CRC-32).
inline std::vector<Entry> readArchive(const std::string& archive)
{
    std::vector<Entry> entries;
    gx::unzFile zip = gx::unzOpenBuffer(archive.data(), archive.size());
    if (zip == nullptr) {
        return entries;
    }
    for (int at = gx::unzGoToFirstFile(zip); at == gx::UNZ_OK; at = gx::unzGoToNextFile(zip)) {
        Entry entry;
        char name[512] = {};
        gx::unzGetCurrentFileInfo64(zip, &entry.info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
        entry.name = name;
        entry.bytes.resize(entry.info.uncompressedSize);
        entry.readResult = gx::unzOpenCurrentFile(zip);
        if (entry.readResult == gx::UNZ_OK) {
            entry.readResult = gx::unzReadWholeCurrentFile(zip, &entry.bytes[0], entry.bytes.size());
            gx::unzCloseCurrentFile(zip);
        }
        entries.push_back(std::move(entry));
    }
    gx::unzClose(zip);
    return entries;
}

}  // namespace tooltest
