#pragma once
// The built asset set: every file the game reads, under the name the archive
// keeps it by. Sources give files by their bare names (flat names, whatever
// folder below a source holds them); the name decides the archive folder as
// the game's file access looks it up (FileUtilsZip::entryNameFor), and the
// extension decides the compression: banks and Ogg streams are stored, since
// the sound layer seeks in them, everything else is deflated.
//
// The set goes out as the archive "Assets.zp" or, for quick edits, as the
// same tree of loose files under a game root. Either way a file is only
// rewritten when its bytes change, so build tools see an unchanged set as up
// to date.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace assets {

class AssetSet {
public:
    struct File {
        std::string bytes;
        std::string source;  // where it came from, for messages
    };

    // Adds every file below folder by its bare name. Hidden files and
    // folders (".name") and editor backups ("name~") are not assets.
    [[nodiscard]] bool addFolder(const std::string& folder);
    // False for a name that holds a path separator, makes too long an entry
    // name or is in the set already.
    [[nodiscard]] bool add(const std::string& bareName, std::string bytes, const std::string& source);
    bool has(const std::string& bareName) const;

    // The archive at path; size receives its length in bytes.
    [[nodiscard]] bool writeArchive(const std::string& path, uint64_t& size);
    // The files under root + "Assets/..."; files already there that the set
    // does not hold are left alone. size receives the bytes of the set.
    [[nodiscard]] bool writeFolder(const std::string& root, uint64_t& size);

    // Keyed by the entry name inside the archive, in byte order.
    const std::map<std::string, File>& files() const { return _files; }
    const std::string& error() const { return _error; }

private:
    std::map<std::string, File> _files;
    std::string _error;
};

// The archive command: the files of the source folders and the starter
// sheet, written as the archive output or, with folder, under output +
// "/Assets". files and size receive what was written.
[[nodiscard]] bool buildAssets(const std::vector<std::string>& sources, const std::string& output, bool folder,
                               size_t& files, uint64_t& size, std::string& error);

// Writes bytes to path unless the file holds them already (through a
// temporary file and a rename, so a reader never sees half a file).
[[nodiscard]] bool writeIfChanged(const std::string& path, const std::string& bytes, std::string& error);
bool readWhole(const std::string& path, std::string& bytes);
// The files below folder (paths relative to it, in byte order), leaving out
// hidden files and folders (".name") and editor backups ("name~").
[[nodiscard]] bool listSourceFiles(const std::string& folder, std::vector<std::string>& files, std::string& error);

}  // namespace assets
