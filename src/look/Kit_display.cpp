// Display metrics and the wall clock.
#include "look/Kit_display.h"

#include <GL/glew.h>
#include <chrono>
#include <cmath>
#include <ctime>

#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_time.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLView.h"
#include "renderer/GXGLCheck.h"
#include "runtime/GXDirector.h"
#include "scene/GXCamera.h"
#include "scene/GXScene.h"

namespace {

// Keeps the display decisions and the replaceable clocks in file-level variables that the Kit
// functions read and write. init() sets the display part in order: the design's sides give the HD
// flags, the flags give the pixel size and asset folder, and setFramebufferSize() runs after the
// design resolution has been handed to the view. Before init() the getters give the starting
// values below, such as a pixel size of 1. time() and localClock() ask a replacement function
// first and the system second, while getTimeVal() goes straight to the system.
double (*_timeSource)() = nullptr;
Kit::ClockTime (*_localClockSource)() = nullptr;

// The wall clock in whole microseconds since 1970, on every platform.
int64_t systemMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

double systemTime()
{
    const int64_t us = systemMicroseconds();
    // Whole seconds and the rest are converted apart: 12345678 microseconds give 12 + 345678 *
    // 1e-6 = 12.345678.
    return static_cast<double>(us / 1000000) + static_cast<double>(us % 1000000) * 1e-6;
}

gx::Size _designRes(480, 320);
bool _isHD = false;
bool _isHDR = false;
bool _isSmallScreen = false;
bool _is16x9 = false;
bool _isFullscreen = false;
int _pixelSize = 1;
float _pixelInverse = 1.0f;
std::string _assetSubdir;
uint16_t _cameraFlag = 1;
gx::Size _framebufferSize;
gx::Vec2 _framebufferSizeVec2;
gx::Vec2 _framebufferOffset;
// Taken while static data is set up, before main.
const double _appStartTime = systemTime();

// The design's larger side above this is HD; its smaller side above the
// second is HDR. A window whose smaller side is below the third is small.
constexpr float kHDSide = 512;
constexpr float kHDRSide = 950;
constexpr float kSmallScreenSide = 750;
// A 1366x768 design has a ratio of about 1.779 and counts as 16:9; 1280x800 has 1.6 and misses by
// more than the tolerance.
constexpr float kAspect16x9 = 1.7777778f;
constexpr float kAspectTolerance = 0.05f;

float alignCoordinate(float c)
{
    // The step is 1 / _pixelSize: at pixel size 4, 10.3 becomes 41.2, rounds to 41 and comes back
    // as 10.25.
    return std::round(c * static_cast<float>(_pixelSize)) * _pixelInverse;
}

}  // namespace

namespace Kit {

void init(const gx::Size& designSize, gx::ResolutionPolicy policy, const std::string& sdFolder,
          const std::string& hdFolder, const std::string& hdrFolder)
{
    gx::Director* director = gx::Director::getInstance();
    const gx::Size screen = director->getWinSizeInPixels();
    _designRes = designSize.equals(gx::Size::ZERO) ? screen : designSize;

    const float big = std::max(_designRes.width, _designRes.height);
    const float small = std::min(_designRes.width, _designRes.height);
    _isHD = big > kHDSide;
    _isHDR = small > kHDRSide;
    // Judged by the window, while the HD flags above follow the design size.
    _isSmallScreen = std::min(screen.width, screen.height) < kSmallScreenSide;
    // The test for a side above 0 keeps a zero out of the division.
    _is16x9 = small > 0 && std::fabs(big / small - kAspect16x9) < kAspectTolerance;

    // HDR is tested first because such a design passes the HD test too. 1920x1080 gets pixel size
    // 4; 1024x768 is HD only, since 768 is not above 950, and gets 2.
    if (_isHDR) {
        _pixelSize = 4;
        _assetSubdir = hdrFolder;
    } else if (_isHD) {
        _pixelSize = 2;
        _assetSubdir = hdFolder;
    } else {
        _pixelSize = 1;
        _assetSubdir = sdFolder;
    }
    _pixelInverse = 1.0f / static_cast<float>(_pixelSize);

    if (gx::GLView* view = director->getOpenGLView()) {
        view->setDesignResolutionSize(_designRes.width, _designRes.height, policy);
    }
    // isRetina() compares this factor with 1, so after init() it answers false until something
    // raises the factor.
    director->setContentScaleFactor(1.0f);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->addSearchResolutionsOrder(_assetSubdir);
    files->setPopupNotify(false);
    // Takes designSize and not _designRes, so a zero design size makes the buffers follow the
    // view's frame size.
    setFramebufferSize(designSize);

    Kit::log("Kit screen %.0fx%.0f, design res %.0fx%.0f, %s, pixel size %d, small screen %s, hd %s, hdr %s, "
             "scale factor %.0f, %ldk",
             screen.width, screen.height, _designRes.width, _designRes.height, _assetSubdir.c_str(), _pixelSize,
             _isSmallScreen ? "yes" : "no", _isHD ? "yes" : "no", _isHDR ? "yes" : "no", 1.0,
             static_cast<long>(getMemoryUsage() / 1024));
}

bool isHD()
{
    return _isHD;
}

bool isSmallScreen()
{
    return _isSmallScreen;
}

bool is16x9()
{
    return _is16x9;
}

bool isFullscreen()
{
    return _isFullscreen;
}

void setIsFullscreen(bool fullscreen)
{
    _isFullscreen = fullscreen;
}

bool isRetina()
{
    return gx::Director::getInstance()->getContentScaleFactor() > 1.0f;
}

int pixel()
{
    return _pixelSize;
}

float pixelInverse()
{
    return _pixelInverse;
}

const std::string& getAssetSubdir()
{
    return _assetSubdir;
}

uint16_t getCameraFlag()
{
    return _cameraFlag;
}

void setCameraFlag(gx::CameraFlag flag)
{
    _cameraFlag = static_cast<uint16_t>(flag);
}

void setCameraFlag(uint16_t flag)
{
    _cameraFlag = flag;
}

const gx::Size& getFramebufferSize()
{
    return _framebufferSize;
}

const gx::Vec2& getFramebufferSizeVec2()
{
    return _framebufferSizeVec2;
}

const gx::Vec2& getFramebufferOffset()
{
    return _framebufferOffset;
}

void setFramebufferSize(const gx::Size& size)
{
    gx::Director* director = gx::Director::getInstance();
    if (size.width > 1 && size.height > 1) {
        _framebufferSize = size;
    } else if (gx::GLView* view = director->getOpenGLView()) {
        // Frame size times the retina factor gives pixels: 800x600 at factor 2 becomes 1600x1200.
        const float retina = static_cast<float>(view->getRetinaFactor());
        _framebufferSize = gx::Size(view->getFrameSize().width * retina, view->getFrameSize().height * retina);
    } else {
        _framebufferSize = gx::Size::ZERO;
    }
    _framebufferSizeVec2 = gx::Vec2(_framebufferSize.width, _framebufferSize.height);

    const gx::Size& win = director->getWinSize();
    const float fbW = _framebufferSize.width;
    const float fbH = _framebufferSize.height;
    float offset = 0;
    if (win.width > 0) {
        // For a 480x360 window and a 480x320 buffer, 360 / 480 * 480 - 320 = 40 and half of it is
        // 20, below the limit of 80. A window wider in shape than the buffer gives a negative
        // value, which the clamp turns into 0.
        offset = std::round((win.height / win.width * fbW - fbH) * 0.5f);
    }
    _framebufferOffset = gx::Vec2(0, ::clampf(offset, 0, fbH * 0.25f));
}

gx::Vec2 align(const gx::Vec2& point)
{
    return align(point.x, point.y);
}

gx::Vec2 align(float x, float y)
{
    return gx::Vec2(alignCoordinate(x), alignCoordinate(y));
}

float scale(float length)
{
    if (!_isHD) {
        return length;
    }
    // On HD a length of 10 becomes 20; with a content scale factor above 1 on a small screen it
    // stays 10.
    return isRetina() && _isSmallScreen ? length : length * 2;
}

gx::Vec2 centralize(const gx::Vec2& offset)
{
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    // Only the offset is scaled: on HD with 1024x768 visible, an offset of (10, 0) normally gives
    // (532, 384).
    return gx::Vec2(visible.width * 0.5f + scale(offset.x), visible.height * 0.5f + scale(offset.y));
}

float getInverseContentScale()
{
    const float factor = gx::Director::getInstance()->getContentScaleFactor();
    // A factor of 0 would divide by zero, so it counts as unscaled.
    return factor == 0 ? 1.0f : 1.0f / factor;
}

double time()
{
    return _timeSource != nullptr ? _timeSource() : systemTime();
}

int getTimeVal(timeval& out)
{
    const int64_t us = systemMicroseconds();
    out.tv_sec = static_cast<decltype(out.tv_sec)>(us / 1000000);
    out.tv_usec = static_cast<decltype(out.tv_usec)>(us % 1000000);
    return 0;
}

double upTime()
{
    // A replaced time source shows through here: one that answers the start time plus 5 gives 5.
    return _appStartTime == 0 ? 0 : time() - _appStartTime;
}

void setTimeSource(double (*source)())
{
    _timeSource = source;
}

ClockTime localClock()
{
    if (_localClockSource != nullptr) {
        return _localClockSource();
    }
    const time_t now = ::time(nullptr);
    tm local{};
    // A failed conversion answers 0:00, which a caller cannot tell from midnight.
    if (!Kit::localTime(now, local)) {
        return ClockTime{0, 0};
    }
    return ClockTime{local.tm_hour, local.tm_min};
}

void setLocalClockSource(ClockTime (*source)())
{
    _localClockSource = source;
}

void runScene(gx::Scene* scene)
{
    gx::Director* director = gx::Director::getInstance();
    // The director starts its first scene in a different way from later ones, so the running scene
    // decides the call.
    if (director->getRunningScene() != nullptr) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}

int maxTextureSize()
{
    // GL leaves the variable untouched on an error, so the start value makes the answer 0 then. A
    // context must be current.
    GLint size = 0;
    GX_GL_CHECK(glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size));
    return size;
}

bool hasGLContext()
{
    const gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
    // No view yet counts as no context, so this can be asked before the window exists.
    return view != nullptr && view->hasGLContext();
}

int64_t getMemoryUsage()
{
    return 0;
}

}  // namespace Kit
