/*
 * Turns resource names into paths and reads, writes and manages files through one shared object,
 * either the platform's own or one given to setDelegate. A name goes through the lookup dictionary
 * and is then tried under the search paths and resolution folders; paths found stay in
 * _fullPathCache until purgeCachedEntries or a setter that replaces a list or the dictionary
 * clears them. Whole-file reads go from that lookup to openRegularFile, and property lists go to
 * DictMaker. The write methods end in writeDataToFile, which fills a temporary file and renames it
 * over the target. Small wrappers near the top hide the differences between Windows and POSIX.
 */
#include "platform/GXFileUtils.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <filesystem>
#include <io.h>
#include <process.h>
#else
#include <ftw.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include "platform/GXFileUtils-win32.h"
#else
#include "platform/GXFileUtils-linux.h"
#endif
#include "platform/GXPropertyList.h"
#include "platform/unzip.h"
#include "runtime/GXConsole.h"

// Map of this file:
//   the instance
//   search paths, resolution directories and the lookup of a name
//   whole-file reads, zip entries, property lists
//   writes (through a temporary file)
//   file-system operations

namespace gx {

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// One flag for the whole process, not per object, so it keeps its value through destroyInstance
// and setDelegate.
bool s_popupNotify = true;

// An empty string stays empty: a lone "/" would turn "this folder" into the root of the file
// system.
void appendSlash(std::string* path)
{
    if (!path->empty() && path->back() != '/') {
        path->push_back('/');
    }
}

// The file-system calls that differ between Windows and POSIX. Paths are
// UTF-8 here; Windows takes them as UTF-16, and opens files as binary, never
// passing a handle to programs this one starts.
#ifdef _WIN32
using FileInfo = struct _stat64;

std::wstring systemPath(const std::string& path)
{
    return std::filesystem::u8path(path).wstring();
}

bool statPath(const std::string& path, FileInfo* info)
{
    // Windows finds no folder by a name that ends in a separator, bar a
    // drive's root ("C:/").
    size_t length = path.size();
    // "C:/saves//" is cut to "C:/saves". "C:/" stays whole because a colon stands before its
    // separator, and a lone "/" stays because one character is always left.
    while (length > 1 && (path[length - 1] == '/' || path[length - 1] == '\\') && path[length - 2] != ':') {
        --length;
    }
    return ::_wstat64(systemPath(path.substr(0, length)).c_str(), info) == 0;
}

bool statOpenFile(FILE* file, FileInfo* info)
{
    return ::_fstat64(_fileno(file), info) == 0;
}

FILE* openFile(const std::string& path, const char* mode)
{
    const std::string narrow = mode;
    return ::_wfopen(systemPath(path).c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

int createNewFile(const std::string& path)
{
    // _O_EXCL makes the call fail with EEXIST when the name is taken, which createTemporaryBeside
    // needs to tell a collision from a real error.
    return ::_wopen(systemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

int processId()
{
    return ::_getpid();
}

// Windows files carry no POSIX permission bits to keep.
void keepPermissions(int /*fd*/, const FileInfo& /*existing*/) {}

bool flushToDisk(int fd)
{
    return ::_commit(fd) == 0;
}

bool closeFile(int fd)
{
    return ::_close(fd) == 0;
}

// Replaces a file that has the new name, as POSIX rename does.
bool renamePath(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::rename(systemPath(from), systemPath(to), error);
    return !error;
}

bool removePath(const std::string& path)
{
    return ::_wremove(systemPath(path).c_str()) == 0;
}

bool makeDirectory(const std::string& path)
{
    return ::_wmkdir(systemPath(path).c_str()) == 0;
}

// Children first; links are removed as links, never followed.
bool removeTree(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(systemPath(path), error);
    errno = error ? error.value() : 0;
    return !error;
}
#else
using FileInfo = struct stat;

bool statPath(const std::string& path, FileInfo* info)
{
    return ::stat(path.c_str(), info) == 0;
}

bool statOpenFile(FILE* file, FileInfo* info)
{
    return ::fstat(fileno(file), info) == 0;
}

FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

int createNewFile(const std::string& path)
{
    // O_EXCL refuses a name that is already taken and sets EEXIST, the signal for
    // createTemporaryBeside to try another. The mode 0666 is narrowed by the process's umask.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int processId()
{
    return static_cast<int>(::getpid());
}

// A file that is replaced keeps its permissions.
void keepPermissions(int fd, const FileInfo& existing)
{
    ::fchmod(fd, existing.st_mode & 07777);
}

bool flushToDisk(int fd)
{
    return ::fsync(fd) == 0;
}

bool closeFile(int fd)
{
    return ::close(fd) == 0;
}

bool renamePath(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool removePath(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool makeDirectory(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

// Called by nftw for each entry. A result other than 0 ends the walk, so the first entry that
// cannot be removed stops removeTree and makes it answer false.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove(path) == 0 ? 0 : -1;
}

// Children first; links are removed as links, never followed.
bool removeTree(const std::string& path)
{
    // FTW_DEPTH reports a folder after its contents, so it is empty by the time it is removed;
    // FTW_PHYS keeps the walk from following symbolic links. The 32 limits how many folders nftw
    // holds open at once.
    return ::nftw(path.c_str(), removeEntry, 32, FTW_DEPTH | FTW_PHYS) == 0;
}
#endif

}  // namespace

// ---- the instance ------------------------------------------------------------------------

FileUtils* FileUtils::getInstance()
{
    if (s_sharedFileUtils == nullptr) {
        // Stored before init, so a getInstance made during init finds the object.
#ifdef _WIN32
        s_sharedFileUtils = new FileUtilsWin32();
#else
        s_sharedFileUtils = new FileUtilsLinux();
#endif
        // After a failed init the pointer goes back to null, so the caller gets null and the next
        // call tries again from the start.
        if (!s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

void FileUtils::destroyInstance()
{
    GX_SAFE_DELETE(s_sharedFileUtils);
}

void FileUtils::setDelegate(FileUtils* delegate)
{
    // Without this test, setting the object already in use would delete it and then keep a
    // dangling pointer.
    if (delegate == s_sharedFileUtils) {
        return;
    }
    // The shared object is owned here, so a delegate must come from new. Pointers obtained from
    // getInstance earlier are invalid after this. With a null delegate, the next getInstance
    // creates the platform's object.
    delete s_sharedFileUtils;
    s_sharedFileUtils = delegate;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

FileUtils* FileUtils::current()
{
    // Reads started on another FileUtils object still use the shared object's lookup and path
    // rules; this object serves only when no shared one is set.
    return s_sharedFileUtils != nullptr ? s_sharedFileUtils : this;
}

bool FileUtils::init()
{
    // The root is copied into the list, so a platform's init has to set _defaultResRootPath before
    // it calls this one.
    _searchPathArray.push_back(_defaultResRootPath);
    // The empty entry stands for the searched folder itself; without any entry the inner loop of a
    // lookup would never run and nothing would be found.
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries()
{
    _fullPathCache.clear();
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
}

// ---- search paths and lookups ----------------------------------------------------------

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    // A copy first: the list passed in may be this object's own.
    const std::vector<std::string> orders = searchResolutionsOrder;
    // Cached paths were found in the old order and could hide a file that the new order prefers.
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (std::string order : orders) {
        hasEmpty = hasEmpty || order.empty();
        appendSlash(&order);
        _searchResolutionsOrderArray.push_back(order);
    }
    // Files outside any resolution folder must stay reachable: {"hd"} becomes {"hd/", ""}, so the
    // plain folder is tried last. A list that names "" itself keeps it where the caller put it.
    if (!hasEmpty) {
        _searchResolutionsOrderArray.push_back("");
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    std::string stored = order;
    appendSlash(&stored);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), stored);
    } else {
        _searchResolutionsOrderArray.push_back(stored);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    // Copied because getSearchPaths hands out a reference to the member list, which the clear
    // below would empty before the loop reads it.
    const std::vector<std::string> entries = searchPaths;
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasRoot = false;
    for (const std::string& entry : entries) {
        // With the root "/game/Resources/", the entry "mods" becomes "/game/Resources/mods/". An
        // empty entry becomes the root itself and so counts as naming it.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        appendSlash(&path);
        hasRoot = hasRoot || path == _defaultResRootPath;
        _searchPathArray.push_back(path);
    }
    // The root is put last when the caller leaves it out, so the program's own resources are still
    // found after the given folders.
    if (!hasRoot) {
        _searchPathArray.push_back(_defaultResRootPath);
    }
}

void FileUtils::addSearchPath(const std::string& searchpath, bool front)
{
    std::string path = isAbsolutePath(searchpath) ? searchpath : _defaultResRootPath + searchpath;
    appendSlash(&path);
    if (front) {
        _searchPathArray.insert(_searchPathArray.begin(), path);
    } else {
        _searchPathArray.push_back(path);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPathArray;
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    // Names are joined to this path without a separator, so it has to end in "/". Entries already
    // in the search path list were built from the earlier root and are not changed here.
    _defaultResRootPath = path;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    // The dictionary decides which file a name leads to, so paths found under the old one no
    // longer count.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    ValueMap dict = current()->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    // A dictionary without the expected layout leaves the lookup as it was.
    auto metadata = dict.find("metadata");
    auto filenames = dict.find("filenames");
    // The end checks come first in each pair, since an iterator at the end must not be read.
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP ||
        filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    // Only version 1 of the layout is accepted; a missing version is refused like a wrong one.
    if (version == meta.end() || version->second.asInt() != 1) {
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    auto found = _filenameLookupDict.find(filename);
    // A name without an entry is its own answer, so an empty dictionary changes nothing.
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename,
                                          const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    // The resolution folder goes between the name's own folder and its last part. With the search
    // path "/game/Resources/" and the resolution "hd/", "ui/button.png" is looked for as
    // "/game/Resources/ui/hd/button.png".
    const size_t slash = filename.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : filename.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? filename : filename.substr(slash + 1);
    return getFullPathForDirectoryAndFilename(searchPath + folder + resolutionDirectory, base);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string path = directory;
    appendSlash(&path);
    path += filename;
    return isFileExistInternal(path) ? path : std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty()) {
        return std::string();
    }
    // Absolute names come back unchecked and are never cached, so a non-empty answer does not
    // prove that such a file exists.
    if (isAbsolutePath(filename)) {
        return filename;
    }
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        // A hit is answered without asking the disk again. After files are moved or removed,
        // purgeCachedEntries has to be called for the lookup to notice.
        return cached->second;
    }
    const std::string searched = getNewFilename(filename);
    // Search paths outrank resolutions: every resolution folder of the first path is tried before
    // the second path. A file in an early path therefore wins over one in a better-placed
    // resolution folder further on.
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string path = getPathForFilename(searched, resolution, searchPath);
            if (!path.empty()) {
                // Kept under the name as asked for, not the dictionary's replacement, because the
                // cache is consulted before the dictionary.
                _fullPathCache.emplace(filename, path);
                return path;
            }
        }
    }
    // Misses are not cached, so a file created later is found by the next call, at the price of a
    // full search each time.
    return std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                               const std::string& relativeFile)
{
    // Takes the folder of the other file and only joins the text: "a.png" relative to
    // "ui/panel.plist" gives "ui/a.png". The disk is not asked whether the result exists.
    const size_t slash = relativeFile.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    return filenameUtf8;
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    const size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos) {
        return std::string();
    }
    std::string extension = filePath.substr(dot);
    for (char& c : extension) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes of UTF-8 text can have where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// ---- reads -----------------------------------------------------------------------------

namespace {

// Opens a regular file for reading and tells its size; null for anything
// else (a folder opens with fopen too, but has no size to read).
FILE* openRegularFile(const std::string& path, const char* mode, long* size)
{
    FILE* file = openFile(path, mode);
    if (file == nullptr) {
        return nullptr;
    }
    FileInfo info;
    // The open file is examined rather than its path, so type and size belong to the very file
    // that will be read, even if the path is replaced meanwhile.
    if (!statOpenFile(file, &info) || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    *size = static_cast<long>(info.st_size);
    return file;
}

}  // namespace

Data FileUtils::readFileAtPath(const std::string& fullPath, bool asText)
{
    Data data;
    long size = 0;
    FILE* file = openRegularFile(current()->getSuitableFOpen(fullPath), asText ? "rt" : "rb", &size);
    if (file == nullptr) {
        return data;
    }
    // The extra byte leaves room for the terminator that is written after the content.
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size) + 1));
    size_t count = 0;
    if (buffer != nullptr && size > 0) {
        // The count may be below the size: Windows text mode turns each "\r\n" into "\n". From
        // here on the count is used, not the size.
        count = std::fread(buffer, 1, static_cast<size_t>(size), file);
    }
    std::fclose(file);
    // An unreadable file and an empty one both end as null Data, so callers cannot tell them apart
    // by the result.
    if (buffer == nullptr || count == 0) {
        std::free(buffer);
        return data;
    }
    // Text readers may treat the block as a C string.
    buffer[count] = '\0';
    data.fastSet(buffer, static_cast<int64_t>(count));
    return data;
}

std::string FileUtils::textOf(const Data& data)
{
    if (data.isNull()) {
        return std::string();
    }
    // Relies on the zero byte that readFileAtPath puts after the content. The length is not used,
    // so the string ends at the first zero byte.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    if (filename.empty()) {
        return Data();
    }
    return readFileAtPath(current()->fullPathForFilename(filename), false);
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    if (filename.empty()) {
        return std::string();
    }
    return textOf(readFileAtPath(current()->fullPathForFilename(filename), true));
}

// The buffer comes from malloc and the caller releases it with free. Null means failure, while an
// empty file gives a buffer with size 0. No terminator is added, so the content must be read by
// its size.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, long* size)
{
    *size = 0;
    const std::string path = getSuitableFOpen(fullPathForFilename(filename));
    long length = 0;
    FILE* file = openRegularFile(path, mode, &length);
    if (file == nullptr) {
        return nullptr;
    }
    // One spare byte so that an empty file still gets a buffer of its own.
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (buffer != nullptr) {
        *size = static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(length), file));
    }
    std::fclose(file);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath,
                                             const std::string& filename, long* size)
{
    *size = 0;
    if (zipFilePath.empty()) {
        return nullptr;
    }
    // The archive's path is passed on as given, without the search paths, so the caller has to
    // resolve it first.
    unzFile zip = unzOpen(zipFilePath.c_str());
    if (zip == nullptr) {
        log("FileUtils: %s: not a zip archive", zipFilePath.c_str());
        return nullptr;
    }
    unz_file_info_s info{};
    char name[260];
    unsigned char* buffer = nullptr;
    // The order matters: locating selects the entry, whose details and content the next two calls
    // then use. If any step fails, the block is skipped and null is returned, with only the
    // archive left to close.
    if (unzLocateFile(zip, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK) {
        // A size beyond what the count can hold is a damaged header; all ones
        // would even wrap the one spare byte into an empty buffer.
        int result = UNZ_BADZIPFILE;
        if (info.uncompressedSize < static_cast<uint64_t>(LONG_MAX)) {
            buffer = static_cast<unsigned char*>(std::malloc(info.uncompressedSize + 1));
            result = buffer == nullptr ? UNZ_INTERNALERROR
                                       : unzReadWholeCurrentFile(zip, buffer, info.uncompressedSize);
        }
        if (result == UNZ_OK) {
            *size = static_cast<long>(info.uncompressedSize);
        } else {
            log("FileUtils: %s: %s: damaged entry (%d)", zipFilePath.c_str(), filename.c_str(),
                result);
            // Covers an oversized entry and a failed allocation too: buffer is still null then,
            // and free accepts that. Setting it to null afterwards keeps the freed block from
            // being returned.
            std::free(buffer);
            buffer = nullptr;
        }
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return buffer;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    DictMaker maker;
    return maker.dictionaryWithContentsOfFile(fullPath);
}

ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize)
{
    DictMaker maker;
    return maker.dictionaryWithDataOfFile(filedata, filesize);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    DictMaker maker;
    return maker.arrayWithContentsOfFile(fullPath);
}

// ---- writes ---------------------------------------------------------------------------

namespace {

bool writeAll(int fd, const unsigned char* bytes, size_t count)
{
    while (count > 0) {
        // One write may take fewer bytes than asked for, so the loop moves on by what was taken. A
        // signal that arrives before any byte is written gives EINTR, and the same piece is tried
        // again.
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// A fresh file beside path that no one else writes to; -1 on failure.
int createTemporaryBeside(const std::string& path, std::string* temporary)
{
    // Process and counter together keep names apart: process 4711 writing "save.dat" may use
    // "save.dat.part-4711-0" and then "save.dat.part-4711-1". The counter is atomic, so two
    // threads never draw the same number.
    static std::atomic<unsigned> s_counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = path + ".part-" + std::to_string(processId()) + "-" +
                     std::to_string(s_counter.fetch_add(1));
        const int fd = createNewFile(*temporary);
        // Only a taken name is worth another try. Other errors return at once with errno
        // untouched, for the caller to log.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

bool FileUtils::writeDataToFile(Data data, const std::string& fullPath)
{
    const std::string path = current()->getSuitableFOpen(fullPath);
    std::string temporary;
    // The temporary file lies in the target's folder, and so normally on the same file system,
    // because a rename cannot cross from one to another. Until the rename, the old file keeps its
    // content.
    const int fd = createTemporaryBeside(path, &temporary);
    if (fd < 0) {
        log("FileUtils: %s: cannot write (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    FileInfo existing;
    // The rename puts a new file in the old one's place, so the permissions have to be carried
    // over before it. When there is no regular file yet, the new one keeps those it was created
    // with.
    if (statPath(path, &existing) && S_ISREG(existing.st_mode)) {
        keepPermissions(fd, existing);
    }
    bool ok = writeAll(fd, data.getBytes(), static_cast<size_t>(data.getSize()));
    // The call stands before "&& ok" so that it runs even after a failed write; the same form
    // below makes sure the descriptor is always closed. Flushing comes before the rename, so the
    // new name is not given to content that is still unwritten.
    ok = flushToDisk(fd) && ok;
    ok = closeFile(fd) && ok;
    // Only a file that was fully written, flushed and closed may replace the target; Windows also
    // refuses to rename a file that is held open this way.
    ok = ok && renamePath(temporary, path);
    if (!ok) {
        log("FileUtils: %s: cannot write (%s)", path.c_str(), std::strerror(errno));
        removePath(temporary);
    }
    return ok;
}

bool FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath)
{
    Data data;
    // The length is passed along, so zero bytes inside the string are written as well.
    data.copy(reinterpret_cast<const unsigned char*>(dataStr.data()),
              static_cast<int64_t>(dataStr.size()));
    return writeDataToFile(std::move(data), fullPath);
}

namespace {

Data dataOfText(const std::string& text)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text.data()),
              static_cast<int64_t>(text.size()));
    return data;
}

}  // namespace

bool FileUtils::writeValueMapToFile(ValueMap& dict, const std::string& fullPath)
{
    return writeDataToFile(dataOfText(propertyListDocument(dict)), fullPath);
}

bool FileUtils::writeToFile(ValueMap& dict, const std::string& fullPath)
{
    return writeValueMapToFile(dict, fullPath);
}

bool FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath)
{
    return writeDataToFile(dataOfText(propertyListDocument(vecData)), fullPath);
}

// ---- the file system ----------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const
{
    // Absolute names need their own check, since fullPathForFilename would return them whether or
    // not they exist.
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    FileInfo info;
    return statPath(dirPath, &info) && S_ISDIR(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end()) {
        // The cache is shared with file lookups, so the stored path may lead to a plain file, or
        // to a folder removed since. That is why it is tested again instead of trusted.
        return isDirectoryExistInternal(cached->second);
    }
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string path = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(path)) {
                _fullPathCache.emplace(dirPath, path);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& dirPath)
{
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    // Each component runs up to and including its separator.
    std::vector<std::string> components;
    // "saves/slot1/" is split into "saves/" and "slot1/". Keeping the separators lets the loop
    // below rebuild each parent path by plain joining, and a leading "/" becomes a component of
    // its own.
    size_t start = 0;
    while (start < dirPath.size()) {
        size_t end = dirPath.find_first_of("/\\", start);
        end = end == std::string::npos ? dirPath.size() : end + 1;
        components.push_back(dirPath.substr(start, end - start));
        start = end;
    }
    std::string prefix;
    for (const std::string& component : components) {
        prefix += component;
        if (isDirectoryExistInternal(prefix)) {
            continue;
        }
        // EEXIST is let through because something else may have created the folder between the
        // test and this call. On any other error the folders made so far stay in place.
        if (!makeDirectory(prefix) && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath)
{
    // A path without the closing "/" is refused before anything is touched, so a file's name given
    // by mistake does not reach removeTree, which deletes everything below its path.
    if (!dirPath.empty() && dirPath.back() != '/') {
        return false;
    }
    if (!removeTree(dirPath)) {
        log("FileUtils: %s: cannot remove (%s)", dirPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool FileUtils::removeFile(const std::string& filepath)
{
    // The path is used as given, with no search paths or dictionary, so a relative one is taken
    // from the process's working folder.
    return removePath(filepath);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    return renamePath(oldfullpath, newfullpath);
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname,
                           const std::string& name)
{
    // Joined without a separator, so path has to end in "/".
    return renameFile(path + oldname, path + name);
}

long FileUtils::getFileSize(const std::string& filepath)
{
    std::string path = filepath;
    if (!isAbsolutePath(filepath)) {
        path = fullPathForFilename(filepath);
        if (path.empty()) {
            // A relative name that the lookup cannot find gives 0, the same as an empty file; -1
            // is for a path that cannot be examined.
            return 0;
        }
    }
    FileInfo info;
    if (!statPath(path, &info)) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

}  // namespace gx
