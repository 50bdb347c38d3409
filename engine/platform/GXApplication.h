#pragma once
// The application: owns the program's main loop. The game's application class
// derives from it and supplies the launch hooks.

#include <string>

namespace gx {

// The engine's version text.
const char* engineVersion();

// The system's language as the start of its locale name ("en" of "en_GB" or
// "en-GB"); false when the system names none. Each platform has its own.
bool systemLanguage(std::string* prefix);

enum class LanguageType {
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
    TURKISH,
    UKRAINIAN,
    ROMANIAN,
    BULGARIAN,
};

class ApplicationProtocol {
public:
    enum class Platform { OS_WINDOWS = 0, OS_LINUX = 1 };

    // Drains and frees every autorelease pool.
    virtual ~ApplicationProtocol();
    // The game launches here; false ends run() before any frame.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(float interval) = 0;
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    static Application* getInstance();
    static Application* sharedApplication() { return getInstance(); }

    // Launches the game and loops until the window is to close; always 0.
    int run();

    // Paces the loop, in whole milliseconds (1/60 s gives 16 ms).
    void setAnimationInterval(float interval) override;
    long long getAnimationIntervalMilliseconds() const { return _animationInterval; }
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
#ifdef _WIN32
    Platform getTargetPlatform() override { return Platform::OS_WINDOWS; }
#else
    Platform getTargetPlatform() override { return Platform::OS_LINUX; }
#endif
    // Opens an http or https address in the desktop's browser.
    bool openURL(const std::string& url) override;

    void setResourceRootPath(const std::string& rootResDir);
    const std::string& getResourceRootPath() const { return _resourceRootPath; }

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

protected:
    long long _animationInterval = 16;
    std::string _resourceRootPath;

    static Application* sm_pSharedApplication;
};

}  // namespace gx
