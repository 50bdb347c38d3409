#include "platform/GXFileUtils-linux.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/GXConsole.h"

namespace gx {

namespace {

// The user's configuration folder. By the XDG rule an empty or relative
// XDG_CONFIG_HOME counts as unset; without HOME the password database knows
// the home folder.
std::string configurationFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config";
    }
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return std::string(found->pw_dir) + "/.config";
    }
    return std::string();
}

}  // namespace

FileUtilsLinux::~FileUtilsLinux() = default;

bool FileUtilsLinux::init()
{
    // A path that fills the buffer may have been cut: refuse it rather than
    // derive folders from part of it.
    char executable[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof(executable));
    if (length < 1 || static_cast<size_t>(length) >= sizeof(executable)) {
        log("FileUtilsLinux: cannot read the executable's path");
        return false;
    }
    const std::string path(executable, static_cast<size_t>(length));
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? "/" + path : path.substr(slash);
    _defaultResRootPath = folder + "/Resources/";
    const std::string configuration = configurationFolder();
    if (!configuration.empty()) {
        _linuxWritablePath = configuration + name + "/";
    }
    return FileUtils::init();
}

std::string FileUtilsLinux::getWritablePath() const
{
    struct stat info;
    if (!_linuxWritablePath.empty() &&
        !(::stat(_linuxWritablePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        // One level only; callers' writes fail on their own when this does.
        ::mkdir(_linuxWritablePath.c_str(), 0744);
    }
    return _linuxWritablePath;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filename) const
{
    if (filename.empty()) {
        return false;
    }
    const std::string path = isAbsolutePath(filename) ? filename : _defaultResRootPath + filename;
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace gx
