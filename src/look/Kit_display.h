#pragma once
// Display metrics and the wall clock.
//
// At launch Kit::init decides the design resolution, whether the display
// counts as HD, the size of one game pixel in canvas units (1, 2 or 4), the
// asset folder for that size and the size and letter-box offset of the
// game's frame buffers; the rest of the game reads the decisions here,
// snaps positions to whole game pixels and scales interface lengths.
// Main thread only.

#include <cstdint>
#include <string>
#include <sys/time.h>

#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"

namespace gx {
class Scene;
enum class CameraFlag : unsigned short;
enum class ResolutionPolicy;
}  // namespace gx

namespace Kit {

// The launch decision for a design size ((0, 0): the window's own size)
// on the director's window as it is now, with the asset folders of the
// three pixel sizes.
void init(const gx::Size& designSize, gx::ResolutionPolicy policy, const std::string& sdFolder,
          const std::string& hdFolder, const std::string& hdrFolder);

bool isHD();
bool isSmallScreen();
bool is16x9();
// Recorded from the window setting; the services iconify a full-screen
// window that loses the focus.
bool isFullscreen();
void setIsFullscreen(bool fullscreen);
bool isRetina();

// The game pixel in canvas units and its inverse.
int pixel();
float pixelInverse();
// The asset folder chosen for the pixel size.
const std::string& getAssetSubdir();

// The camera mask given to every node the toolkit makes.
uint16_t getCameraFlag();
void setCameraFlag(gx::CameraFlag flag);
void setCameraFlag(uint16_t flag);

const gx::Size& getFramebufferSize();
const gx::Vec2& getFramebufferSizeVec2();
const gx::Vec2& getFramebufferOffset();
// A size with both sides above 1 is taken as it is; anything else means the
// window's frame size in pixels. The offset is half the height the buffer
// lacks for the window's aspect, within 0 .. a quarter of its height.
void setFramebufferSize(const gx::Size& size);

// Snapped to whole game pixels, halves away from zero.
gx::Vec2 align(const gx::Vec2& point);
gx::Vec2 align(float x, float y);
// An interface length for the display: doubled on HD, unless the content is
// scaled already and the screen is small.
float scale(float length);
// The centre of the visible area plus offset, scaled as by scale().
gx::Vec2 centralize(const gx::Vec2& offset);
float getInverseContentScale();

// Wall-clock time in seconds: seconds plus microseconds * 1e-6.
double time();
// Fills out with the system's wall-clock time (as time() reads it unfaked); 0.
int getTimeVal(timeval& out);
// Seconds since the program was loaded.
double upTime();
// Makes time() answer source() instead of the system clock, for tests and
// tools that step time by hand; null gives the system clock back.
void setTimeSource(double (*source)());
// The local wall-clock time of day, from the system's time zone.
struct ClockTime {
    int hour;    // 0..23
    int minute;  // 0..59
};
ClockTime localClock();
// Makes localClock() answer source() instead, for tests; null gives the
// system's local time back.
void setLocalClockSource(ClockTime (*source)());

// Replaces the running scene, or runs scene as the first one.
void runScene(gx::Scene* scene);
// GL_MAX_TEXTURE_SIZE of the current context.
int maxTextureSize();
// Whether the director's view has a GL context to draw with (a test's
// stand-in view has none, and GL calls would then crash).
bool hasGLContext();
// Not measured on this platform: 0.
int64_t getMemoryUsage();

}  // namespace Kit
