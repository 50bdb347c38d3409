#pragma once
// The engine's one way to the file system. A resource name ("World.txt",
// "fonts/Small.fnt") becomes a path by trying every search path (outer loop)
// with every resolution directory (inner loop); each answer found is kept in
// a full-path cache. Files are read whole as bytes or text, written, renamed
// and removed, and property lists are read and written here.
//
// The class is abstract: the platform subclass supplies the writable folder
// and the existence test. One instance serves the whole program; the game
// installs its archive-backed subclass with setDelegate, and then every read
// made through getInstance goes through that subclass.
//
// Main thread only, except getInstance once the instance exists.

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/GXData.h"
#include "runtime/GXMacros.h"
#include "runtime/GXValue.h"

namespace gx {

class FileUtils {
public:
    // The current instance; creates the Linux one when there is none (null
    // when its set-up fails).
    static FileUtils* getInstance();
    static void destroyInstance();
    // Deletes the current instance and installs delegate (null allowed),
    // which the caller has initialised. Installing the current instance again
    // changes nothing.
    static void setDelegate(FileUtils* delegate);

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    // Whole-file reads: the empty string or a null Data when the file is
    // missing, unreadable or empty. The text stops at the first zero byte.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual Data getDataFromFile(const std::string& filename);
    // A malloc'd buffer the caller frees, with its size; null and 0 on failure.
    [[nodiscard]] virtual unsigned char* getFileData(const std::string& filename, const char* mode, long* size);
    // One entry of a zip archive, read whole and checked; null and 0 when it
    // is missing or damaged.
    [[nodiscard]] virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath,
                                                            const std::string& filename, long* size);

    // The empty string when the name is not found; absolute names come back
    // unchanged, without a test.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // filename placed beside relativeFile; no search.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    // The names resolved so far, with the full paths they resolved to.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists (XML plist 1.0). Reads give an empty result when the file
    // cannot be read or parsed; writes answer whether the file was written.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    [[nodiscard]] virtual bool writeToFile(ValueMap& dict, const std::string& fullPath);
    [[nodiscard]] virtual bool writeStringToFile(std::string dataStr, const std::string& fullPath);
    // Writes to a temporary file beside fullPath and renames it over the
    // target, so a full disk or a crash leaves the old file, never a cut one.
    [[nodiscard]] virtual bool writeDataToFile(Data data, const std::string& fullPath);
    [[nodiscard]] virtual bool writeValueMapToFile(ValueMap& dict, const std::string& fullPath);
    [[nodiscard]] virtual bool writeValueVectorToFile(ValueVector vecData, const std::string& fullPath);

    // The path handed to fopen; unchanged on Linux.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    // From the last "." to the end, lower case, dot included; "" without one.
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    // Creates every missing folder of the path.
    virtual bool createDirectory(const std::string& dirPath);
    // Removes the folder and everything in it; the path must end in "/".
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // path must end in "/": the names are appended to it as they stand.
    virtual bool renameFile(const std::string& path, const std::string& oldname,
                            const std::string& name);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    // -1 when stat fails; 0 for a relative name not found on the search paths.
    virtual long getFileSize(const std::string& filepath);

    // Adds the default resource root as a search path and the empty
    // resolution directory.
    [[nodiscard]] virtual bool init();

    // Relative paths are taken from the default resource root.
    void addSearchPath(const std::string& path, bool front = false);
    void setDefaultResourceRootPath(const std::string& path);

    GX_DISALLOW_COPY_AND_ASSIGN(FileUtils)

protected:
    FileUtils();

    // The name the lookup dictionary gives filename, or filename itself.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // searchPath + the name's own folder + resolutionDirectory + its base name,
    // when that file exists; else "".
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    // Keyed by the name as the caller gave it; filled inside const lookups.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;

    // Reads a file whose path is already resolved, through the installed
    // instance's getSuitableFOpen; a null Data when it is missing or empty.
    // With asText the bytes are opened in text mode.
    Data readFileAtPath(const std::string& fullPath, bool asText);
    // The text of a whole-file read: up to the first zero byte.
    static std::string textOf(const Data& data);

private:
    // Reads and writes go through the installed instance, which may be a
    // subclass, not necessarily this object.
    FileUtils* current();
};

}  // namespace gx
