/*
 * Runs the game as one loop: once the launch hook succeeds, each pass steps the director, polls
 * the window's events and sleeps for the rest of the frame interval, until the window is to close.
 * The constructor publishes the object through a static pointer, which getInstance returns and the
 * destructor clears. Both language calls start from systemLanguage and fall back to English when
 * it finds nothing.
 */
#include "platform/GXApplication.h"

// The application's loop and what every platform shares; the platform's
// own parts (the system's language, opening an address) are in
// GXApplication-linux.cpp and GXApplication-win32.cpp.

#include <cstring>
#include <sys/time.h>
#include <unistd.h>

#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"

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
    // The fraction of a millisecond is dropped: 12 s and 345678 µs give 12345.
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
    // The launch hook must have given the director its view, which is used from here on without a
    // null test.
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
            // A frame that took 5 ms of 16 sleeps 11000 µs; one that overran does not sleep.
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

LanguageType Application::getCurrentLanguage()
{
    // The order must follow LanguageType, since the index is cast to it: "de" at index 4 gives
    // GERMAN.
    static const char* const kCodes[] = {"en", "zh", "fr", "it", "de", "es", "nl", "ru", "ko", "ja",
                                         "hu", "pt", "ar", "nb", "pl", "tr", "uk", "ro", "bg"};
    std::string prefix;
    if (!systemLanguage(&prefix)) {
        return LanguageType::ENGLISH;
    }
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
    std::string prefix;
    if (!systemLanguage(&prefix)) {
        return "en";
    }
    std::strncpy(code, prefix.c_str(), 2);
    // strncpy writes no terminator when the prefix has two or more letters. The buffer is static,
    // so a later call overwrites the returned text.
    code[2] = '\0';
    return code;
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
    // In front, so that the root comes before the paths already set.
    searchPaths.insert(searchPaths.begin(), _resourceRootPath);
    fileUtils->setSearchPaths(searchPaths);
}

}  // namespace gx
