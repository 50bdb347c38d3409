// The game root, the plain file functions and the way out of the program.
#include "base/Kit_files.h"

#include "services/FileUtilsZip.h"
#include "base/Kit_log.h"
#include "play/Tick.h"
#include "platform/GXFileUtils.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#if defined(_WIN32)
#include <filesystem>
#include <system_error>
#endif
#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

std::string _archivePath;
std::string _exePath;
std::string _gameRoot;

// Written from the termination signal's handler, hence lock-free.
std::atomic<bool> _exitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "requestExit is called from a signal handler");

constexpr int kRootSearchLevels = 5;

// Once installed, the archive's file access belongs to the engine's file
// utilities; installing the same archive again would make them delete it. A
// root with another archive replaces it, so the game always reads its own
// root's files.
void installArchive()
{
    if (_archivePath.empty()) {
        return;
    }
    auto* installed = dynamic_cast<FileUtilsZip*>(gx::FileUtils::getInstance());
    if (installed != nullptr && installed->getArchivePath() == _archivePath) {
        return;
    }
    auto* files = new FileUtilsZip(_archivePath, _gameRoot);
    if (!files->init() || !files->loadFiles()) {
        delete files;
        gx::FileUtils::setDelegate(nullptr);
        Kit::log("Kit: cannot list the archive %s", _archivePath.c_str());
        return;
    }
    gx::FileUtils::setDelegate(files);
}

#if !defined(_WIN32)
// The program's path as the kernel knows it.
std::string ownExecutable()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}
#endif

}  // namespace

namespace Kit {

void setArchiveFilename(const std::string& name)
{
    _archivePath = name;
}

const std::string& getArchiveFilename()
{
    return _archivePath;
}

#if defined(_WIN32)
// The Windows entry point has no arguments to give: it passes the program's
// folder alone, and the search starts in the folder that contains it (the
// packaged layout puts the program one folder below the archive). With
// nothing found the program's folder is the root.
void autoSetGameRoot(int, char** argv)
{
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == '\0') {
        return;
    }
    const std::string folder = argv[0];
    std::string archiveName;
    basename(_archivePath, archiveName);
    const GameRootSearch found = searchGameRoot(folder, '\\', archiveName, fileExists, directoryExists);
    _archivePath = found.archive;
    setGameRoot(found.step > 0 ? found.folder : folder);
}
#else
void autoSetGameRoot(int argc, char** argv)
{
    if (argc <= 0 || argv == nullptr || argv[0] == nullptr) {
        return;
    }
    std::string path = argv[0];
    // A name without a folder was found through PATH, not in the working
    // folder, where a file of that name may be something else entirely.
    if (path.find('/') == std::string::npos) {
        std::string own = ownExecutable();
        if (!own.empty()) {
            path = own;
        }
    }
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) != nullptr) {
        path = resolved;
    }
    if (path.empty()) {
        return;
    }
    _exePath = path;

    std::string archiveName;
    basename(_archivePath, archiveName);
    _archivePath.clear();

    const GameRootSearch found = searchGameRoot(path, '/', archiveName, fileExists, directoryExists);
    _archivePath = found.archive;
    size_t chosen = path.rfind('/');
    if (found.step > 0) {
        chosen = found.folder.size() < path.size() ? found.folder.size() : std::string::npos;
    }
    // A root at the very top of the file system stays empty: files are then
    // found relative to the working folder.
    if (chosen != std::string::npos && chosen > 0) {
        setGameRoot(path.substr(0, chosen) + "/");
    }
}
#endif

GameRootSearch searchGameRoot(const std::string& start, char separator, const std::string& archiveName,
                              const std::function<bool(const std::string&)>& isFile,
                              const std::function<bool(const std::string&)>& isFolder)
{
    GameRootSearch result;
    size_t searchFrom = std::string::npos;
    for (int step = 1; step <= kRootSearchLevels; ++step) {
        const size_t cut = start.rfind(separator, searchFrom);
        if (cut == std::string::npos && step > 1) {
            break;  // above the top folder ("C:"): nothing more to search
        }
        const std::string folder = cut == std::string::npos ? start : start.substr(0, cut);
        const std::string archive = folder + separator + archiveName;
        const bool archiveFound = !archiveName.empty() && isFile(archive);
        if (archiveFound || isFolder(folder + separator + "Assets")) {
            result.step = step;
            result.folder = folder;
            result.archive = archiveFound ? archive : std::string();
            return result;
        }
        if (cut == 0 || cut == std::string::npos) {
            break;  // no folder above this one
        }
        searchFrom = cut - 1;
    }
    return result;
}

void setGameRoot(const std::string& path)
{
    std::string root = path;
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    if (root != _gameRoot) {
        _gameRoot = root;
        log("\nGame root set to: %s\n", _gameRoot.c_str());
    }
    installArchive();
}

const std::string& getGameRoot()
{
    return _gameRoot;
}

const std::string& getExecutablePath()
{
    return _exePath;
}

char getTrailingSlash()
{
    return '/';
}

#if defined(_WIN32)
namespace {

// Empty for a path that is not UTF-8: nothing is found or opened there.
std::filesystem::path systemPath(const std::string& path)
{
    try {
        return std::filesystem::u8path(path);
    } catch (const std::exception&) {
        return std::filesystem::path();
    }
}

}  // namespace

FILE* openFile(const std::string& path, const char* mode)
{
    const std::filesystem::path wide = systemPath(path);
    const std::string narrow = mode;
    return wide.empty() ? nullptr : _wfopen(wide.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

bool fileExists(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path wide = systemPath(path);
    return !wide.empty() && std::filesystem::exists(wide, error);
}

bool directoryExists(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path wide = systemPath(path);
    return !wide.empty() && std::filesystem::is_directory(wide, error);
}
#else
FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool directoryExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

bool basename(const std::string& path, std::string& out)
{
    size_t cut = path.rfind('/');
    if (cut == std::string::npos) {
        cut = path.rfind('\\');
    }
    out = cut == std::string::npos ? path : path.substr(cut + 1);
    return !out.empty();
}

bool hasFile(const std::string& name)
{
    if (name.empty()) {
        return false;
    }
    gx::FileUtils* files = gx::FileUtils::getInstance();
    if (files == nullptr) {
        return false;
    }
    std::string path = files->fullPathForFilename(name);
    return !path.empty() && files->isFileExist(path);
}

bool read(const std::string& path, std::string& out, int64_t limit)
{
    FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        return false;
    }
    long size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    int64_t count = size < 0 || size > INT_MAX ? 0 : size;
    int64_t from = 0;
    if (limit > 0 && limit < count) {
        count = limit;
    } else if (limit < 0 && limit > -count) {
        from = count + limit;
        count = -limit;
    }
    out.assign(static_cast<size_t>(count), ' ');
    if (count > 0 && std::fseek(file, static_cast<long>(from), SEEK_SET) == 0) {
        size_t got = std::fread(out.data(), 1, out.size(), file);
        (void)got;  // a short read leaves blanks at the end
    }
    std::fclose(file);
    return true;
}

void exit(bool playerChose)
{
    (void)playerChose;
    _exitRequested.store(true);
    gx::Director* director = gx::Director::getInstance();
    if (director->getRunningScene() != nullptr) {
        director->end();
    } else {
        // The scene is about to run: the request waits for the end of the
        // next frame update of the main loop.
        Tick::scheduleAfterUpdate([] { gx::Director::getInstance()->end(); });
    }
}

void requestExit()
{
    _exitRequested.store(true);
}

bool exitRequested()
{
    return _exitRequested.load();
}

void watchForExit()
{
    static bool handled = false;
    gx::Director::getInstance()->getScheduler()->schedulePerFrame(
        [](float) {
            if (_exitRequested.load() && !handled) {
                handled = true;
                exit(false);
            }
        },
        &handled, gx::Scheduler::PRIORITY_NON_SYSTEM_MIN, false);
}

}  // namespace Kit
