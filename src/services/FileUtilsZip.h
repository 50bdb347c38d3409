#pragma once
// The game's file access: every asset is served from the asset archive
// "Assets.zp" when it is there, and from the disk search of the engine's file
// utilities otherwise. The archive is listed once; a bare name is placed in
// Assets/Data, Assets/Sounds or Assets/Textures by what it contains.
//
// The sound engine reads banks and streamed sounds through the static file
// callbacks at the end, from its own threads: each open file gets a zip
// handle of its own, and the listing is only read once it is complete. They
// open files in the archive listed last, until its object goes (then they
// find none); a file opened before reads on with its own handle.
//
// Set-up, as the toolkit's game-root step does it: construct with the
// archive's path and the game root, call the platform file access's init
// (FileUtilsLinux, FileUtilsWin32) and loadFiles,
// and install the object with gx::FileUtils::setDelegate; delete it when
// either step fails.

#include <cstdint>
#include <map>
#include <string>

#include "fmod/FmodTypes.h"
#ifdef _WIN32
#include "platform/GXFileUtils-win32.h"
#else
#include "platform/GXFileUtils-linux.h"
#endif
#include "platform/unzip.h"

// The platform's disk search, which the archive's reads fall back on.
#ifdef _WIN32
using FileUtilsPlatform = gx::FileUtilsWin32;
#else
using FileUtilsPlatform = gx::FileUtilsLinux;
#endif

class FileUtilsZip : public FileUtilsPlatform {
public:
    struct File {
        std::string name;  // full entry name, e.g. Assets/Data/World.txt; "" when absent
        uint32_t size = 0;  // uncompressed
        gx::unz_file_pos_s pos{};
    };
    // What getFile answers for names that are not in the archive.
    static const File blankFile;

    // gameRoot is cut out of paths before they are looked up ("" cuts nothing).
    explicit FileUtilsZip(const std::string& archivePath, const std::string& gameRoot = "");
    ~FileUtilsZip() override;

    std::string getStringFromFile(const std::string& filename) override;
    gx::Data getDataFromFile(const std::string& filename) override;
    // The entry name for an archived file, else the disk search.
    std::string fullPathForFilename(const std::string& filename) const override;
    gx::ValueMap getValueMapFromFile(const std::string& filename) override;
    bool isFileExist(const std::string& filename) const override;
    bool isDirectoryExist(const std::string& dirPath) const override;

    // Lists the archive; false when it was listed already, cannot be opened
    // or has no first entry.
    virtual bool loadFiles();

    const File& getFile(const std::string& name) const;
    // Every archived file by its entry name ("Assets/Data/World.txt"), in
    // byte order; empty before loadFiles.
    const std::map<std::string, File>& getFiles() const { return files; }
    // Where the archive keeps a file given by its bare name: "Assets/Data/"
    // for a name containing ".txt", else "Assets/Sounds/" for one containing
    // ".bank" or ".ogg", else "Assets/Textures/", followed by the name. The
    // asset tool lays its archives out by the same rule.
    static std::string entryNameFor(const std::string& bareName);
    // Reads up to size bytes from the start of an entry that getFile gave,
    // with the shared handle; the count, 0 for an absent or empty entry, one
    // that does not open, or a failed read.
    int readFront(const File& file, void* buffer, unsigned size);
    const std::string& getArchivePath() const { return _archivePath; }

    // ---- sound-engine file callbacks ----
    static constexpr FMOD_RESULT kFileOk = FMOD_OK;
    static constexpr FMOD_RESULT kFileEof = FMOD_ERR_FILE_EOF;
    static constexpr FMOD_RESULT kFileNotFound = FMOD_ERR_FILE_NOTFOUND;
    static FMOD_RESULT useropen(const char* name, unsigned int* filesize, void** handle, void* userdata);
    static FMOD_RESULT userread(void* handle, void* buffer, unsigned int sizebytes,
                                unsigned int* bytesread, void* userdata);
    static FMOD_RESULT userseek(void* handle, unsigned int pos, void* userdata);
    static FMOD_RESULT userclose(void* handle, void* userdata);

private:
    enum class EntryRead { NotInArchive, Failed, Read };
    // Reads an archived entry whole into data (with a zero byte after it).
    // Names it cannot serve (absent, empty, or an entry that does not open)
    // are read from disk by the caller, through the disk search alone, so that
    // the archive's own answer for the name does not hide the disk file.
    EntryRead readEntry(const std::string& filename, gx::Data* data);

    gx::unzFile _zip = nullptr;
    std::map<std::string, File> files;
    std::string _archivePath;
    std::string _gameRoot;
};
