#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/GXApplication.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"

extern char** environ;

namespace gx {

const char* engineVersion()
{
    return "gx-3.9";
}

Application* Application::sm_pSharedApplication = nullptr;

ApplicationProtocol::~ApplicationProtocol()
{
    PoolManager::destroyInstance();
}

Application::Application()
{
    sm_pSharedApplication = this;
}

Application::~Application()
{
    sm_pSharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return sm_pSharedApplication;
}

namespace {
long long currentMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<long long>(static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_usec) * 0.001);
}
}  // namespace

int Application::run()
{
    initGLContextAttrs();
    if (!applicationDidFinishLaunching()) {
        return 0;
    }

    Director* director = Director::getInstance();
    GLView* glview = director->getOpenGLView();
    // The view must outlive the director's tear-down.
    glview->retain();

    while (!glview->windowShouldClose()) {
        long long start = currentMilliseconds();
        director->mainLoop();
        glview->pollEvents();
        long long elapsed = currentMilliseconds() - start;
        // Frames are paced by sleeping, never by busy waiting.
        if (elapsed < _animationInterval) {
            usleep(static_cast<unsigned int>((_animationInterval - elapsed) * 1000));
        }
    }

    // The user closed the window: end the director with one more main loop.
    if (glview->isOpenGLReady()) {
        director->end();
        director->mainLoop();
    }
    glview->release();
    return 0;
}

void Application::setAnimationInterval(float interval)
{
    _animationInterval = static_cast<long long>(interval * 1000.0f);
}

namespace {
// The text of LANG before its first "_".
std::string languagePrefix(const char* lang)
{
    std::string text(lang);
    size_t underscore = text.find('_');
    return underscore == std::string::npos ? text : text.substr(0, underscore);
}
}  // namespace

LanguageType Application::getCurrentLanguage()
{
    static const char* const kCodes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru", "ko", "ja",
                                         "hu", "pt", "ar", "nb", "pl", "tr", "uk", "ro", "bg"};
    const char* lang = std::getenv("LANG");
    if (lang == nullptr) {
        return LanguageType::ENGLISH;
    }
    std::string prefix = languagePrefix(lang);
    for (size_t i = 0; i < sizeof(kCodes) / sizeof(kCodes[0]); ++i) {
        if (prefix == kCodes[i]) {
            return static_cast<LanguageType>(i);
        }
    }
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode()
{
    static char code[3] = {0};
    const char* lang = std::getenv("LANG");
    if (lang == nullptr) {
        return "en";
    }
    std::string prefix = languagePrefix(lang);
    std::strncpy(code, prefix.c_str(), 2);
    code[2] = '\0';
    return code;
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

void Application::setResourceRootPath(const std::string& rootResDir)
{
    GX_ASSERT(!rootResDir.empty(), "setResourceRootPath needs a path");
    _resourceRootPath = rootResDir;
    if (_resourceRootPath.back() != '/') {
        _resourceRootPath += '/';
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    searchPaths.insert(searchPaths.begin(), _resourceRootPath);
    fileUtils->setSearchPaths(searchPaths);
}

}  // namespace gx
