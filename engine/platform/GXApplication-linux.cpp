#include "platform/GXApplication.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace gx {

bool systemLanguage(std::string* prefix)
{
    const char* lang = std::getenv("LANG");
    if (lang == nullptr) {
        return false;
    }
    // The text of LANG before its first "_".
    const std::string text(lang);
    *prefix = text.substr(0, text.find('_'));
    return true;
}

bool Application::openURL(const std::string& url)
{
    // The address goes to the opener as one argument: no shell ever sees it.
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
        return false;
    }
    const char* opener = "xdg-open";
    char* const argv[] = {const_cast<char*>(opener), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace gx
