/*
 * Finds the resource and writable folders on Windows and answers path questions by Windows rules.
 * init derives both folders from the executable's path and must run before the other calls, which
 * build on the two stored strings. Paths are kept as UTF-8 with "/" and turned back into system
 * paths through u8path just before each file-system call.
 */
#include "platform/GXFileUtils-win32.h"

#include <cctype>
#include <filesystem>
#include <vector>
#include <windows.h>
#include <shlobj.h>

#include "runtime/GXConsole.h"

namespace gx {

namespace {

// A system path in the engine's form: UTF-8, "/" between the parts.
std::string enginePath(const std::filesystem::path& path)
{
    std::string text = path.u8string();
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    return text;
}

std::string localAppDataFolder()
{
    std::string folder;
    wchar_t* path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path) == S_OK) {
        folder = enginePath(path);
    }
    // Freed on failure too: the call may leave the pointer null, which CoTaskMemFree accepts.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

FileUtilsWin32::~FileUtilsWin32() = default;

bool FileUtilsWin32::init()
{
    // A path that fills the buffer may have been cut: the buffer grows until
    // it holds the whole path.
    std::vector<wchar_t> executable(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
        if (length == 0) {
            log("FileUtilsWin32: cannot read the executable's path");
            return false;
        }
        // A cut path reports the full buffer size: with 260 places a length of 260 means cut, so
        // the next try has 520.
        if (length < executable.size()) {
            executable.resize(length);
            break;
        }
        executable.resize(executable.size() * 2);
    }
    const std::filesystem::path path(std::wstring(executable.begin(), executable.end()));
    _defaultResRootPath = enginePath(path.parent_path()) + "/Resources/";
    const std::string local = localAppDataFolder();
    if (!local.empty()) {
        // For "C:/Games/Demo.exe" the stem is "Demo", which gives a folder ending in "/Demo/".
        _windowsWritablePath = local + "/" + enginePath(path.stem()) + "/";
    }
    return FileUtils::init();
}

std::string FileUtilsWin32::getWritablePath() const
{
    if (!_windowsWritablePath.empty()) {
        // One level only; callers' writes fail on their own when this does.
        std::error_code error;
        std::filesystem::create_directory(std::filesystem::u8path(_windowsWritablePath), error);
    }
    return _windowsWritablePath;
}

bool FileUtilsWin32::isAbsolutePath(const std::string& path) const
{
    // The separator is required: "C:/a" is absolute, while "C:a" depends on the drive's current
    // folder.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '/' || path[2] == '\\');
    return drive || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

bool FileUtilsWin32::isFileExistInternal(const std::string& filename) const
{
    if (filename.empty()) {
        return false;
    }
    const std::string path = isAbsolutePath(filename) ? filename : _defaultResRootPath + filename;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::u8path(path), error);
}

}  // namespace gx
