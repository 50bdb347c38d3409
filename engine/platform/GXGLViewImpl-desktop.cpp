/*
 * Runs the game's desktop window: it starts GLFW, opens the window with its OpenGL context, loads
 * the GL entry points through GLEW and turns window system callbacks into engine events. A factory
 * builds a view, whose constructor starts GLFW, and then one of the init methods does the work
 * that can fail. GLFW calls plain functions, so static handlers pass each callback on to the one
 * registered view, which sends out touches, mouse, key and text input. Frame size, zoom, density
 * factor and the base class's scale and viewport rectangle are shared by the resizing, viewport
 * and cursor code. The context must be current before GLEW or GL is used.
 */
#include "platform/GXGLViewImpl-desktop.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <unordered_map>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <malloc.h>

#include "platform/GXApplication.h"
#include "platform/GXCommon.h"
#include "renderer/GXGLCheck.h"
#include "runtime/GXConfiguration.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventMouse.h"
#include "runtime/GXIMEDispatcher.h"
#include "runtime/GXString.h"
#include "runtime/gxUTF8.h"
#include "runtime/gxUtils.h"
#include "scene/GXCamera.h"

// Map of this file: the key table; the event handler; creation and the
// window; frame size and density; viewport and scissor; the callbacks.

namespace gx {

// ---- the key table ------------------------------------------------------------------------

namespace {

// The software GL driver takes and frees large scratch blocks on every draw.
// glibc serves blocks above its mmap threshold with fresh pages each time and
// only raises that threshold once the process frees a large mapped block, so
// a frame took either its normal time or several times as long with
// thousands of page faults, depending on what had been freed before (a
// renderer that never re-allocates its buffers stayed in the slow state).
// Fixed thresholds keep such blocks in the heap for reuse from the start.
void keepLargeBlocksInHeap()
{
#if defined(__GLIBC__)
    // Requests under 32 MiB now come from the heap, larger ones are still mapped separately.
    // Setting the value by hand also stops glibc from adjusting the threshold as blocks are freed,
    // so the behaviour no longer depends on what was freed earlier.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // The heap's free top goes back to the system only once it exceeds 64 MiB. With a low limit a
    // freed scratch block could be handed back at once and its pages faulted in again on the next
    // draw.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

using KeyCode = EventKeyboard::KeyCode;

struct KeyCodeItem {
    int glfwKeyCode;
    KeyCode keyCode;
};

constexpr KeyCode code(int engineKey)
{
    return static_cast<KeyCode>(engineKey);
}

// Read in order: a later pair for the same GLFW key wins (the menu key ends at
// KEY_NONE). Bindings store the engine codes, so they never change.
const KeyCodeItem g_keyCodeStructArray[] = {
    {GLFW_KEY_UNKNOWN, KeyCode::KEY_NONE},
    {GLFW_KEY_SPACE, KeyCode::KEY_SPACE},
    {GLFW_KEY_APOSTROPHE, KeyCode::KEY_APOSTROPHE},
    {GLFW_KEY_COMMA, KeyCode::KEY_COMMA},
    {GLFW_KEY_MINUS, KeyCode::KEY_MINUS},
    {GLFW_KEY_PERIOD, KeyCode::KEY_PERIOD},
    {GLFW_KEY_SLASH, KeyCode::KEY_SLASH},
    {GLFW_KEY_0, KeyCode::KEY_0},
    {GLFW_KEY_1, KeyCode::KEY_1},
    {GLFW_KEY_2, KeyCode::KEY_2},
    {GLFW_KEY_3, KeyCode::KEY_3},
    {GLFW_KEY_4, KeyCode::KEY_4},
    {GLFW_KEY_5, KeyCode::KEY_5},
    {GLFW_KEY_6, KeyCode::KEY_6},
    {GLFW_KEY_7, KeyCode::KEY_7},
    {GLFW_KEY_8, KeyCode::KEY_8},
    {GLFW_KEY_9, KeyCode::KEY_9},
    {GLFW_KEY_SEMICOLON, KeyCode::KEY_SEMICOLON},
    {GLFW_KEY_EQUAL, KeyCode::KEY_EQUAL},
    {GLFW_KEY_A, KeyCode::KEY_A},
    {GLFW_KEY_B, KeyCode::KEY_B},
    {GLFW_KEY_C, KeyCode::KEY_C},
    {GLFW_KEY_D, KeyCode::KEY_D},
    {GLFW_KEY_E, KeyCode::KEY_E},
    {GLFW_KEY_F, KeyCode::KEY_F},
    {GLFW_KEY_G, KeyCode::KEY_G},
    {GLFW_KEY_H, KeyCode::KEY_H},
    {GLFW_KEY_I, KeyCode::KEY_I},
    {GLFW_KEY_J, KeyCode::KEY_J},
    {GLFW_KEY_K, KeyCode::KEY_K},
    {GLFW_KEY_L, KeyCode::KEY_L},
    {GLFW_KEY_M, KeyCode::KEY_M},
    {GLFW_KEY_N, KeyCode::KEY_N},
    {GLFW_KEY_O, KeyCode::KEY_O},
    {GLFW_KEY_P, KeyCode::KEY_P},
    {GLFW_KEY_Q, KeyCode::KEY_Q},
    {GLFW_KEY_R, KeyCode::KEY_R},
    {GLFW_KEY_S, KeyCode::KEY_S},
    {GLFW_KEY_T, KeyCode::KEY_T},
    {GLFW_KEY_U, KeyCode::KEY_U},
    {GLFW_KEY_V, KeyCode::KEY_V},
    {GLFW_KEY_W, KeyCode::KEY_W},
    {GLFW_KEY_X, KeyCode::KEY_X},
    {GLFW_KEY_Y, KeyCode::KEY_Y},
    {GLFW_KEY_Z, KeyCode::KEY_Z},
    {GLFW_KEY_LEFT_BRACKET, KeyCode::KEY_LEFT_BRACKET},
    {GLFW_KEY_BACKSLASH, KeyCode::KEY_BACK_SLASH},
    {GLFW_KEY_RIGHT_BRACKET, KeyCode::KEY_RIGHT_BRACKET},
    {GLFW_KEY_GRAVE_ACCENT, KeyCode::KEY_GRAVE},
    {GLFW_KEY_WORLD_1, KeyCode::KEY_GRAVE},
    {GLFW_KEY_WORLD_2, KeyCode::KEY_NONE},
    {GLFW_KEY_ESCAPE, KeyCode::KEY_ESCAPE},
    {GLFW_KEY_ENTER, KeyCode::KEY_ENTER},
    {GLFW_KEY_TAB, KeyCode::KEY_TAB},
    {GLFW_KEY_BACKSPACE, KeyCode::KEY_BACKSPACE},
    {GLFW_KEY_INSERT, KeyCode::KEY_INSERT},
    {GLFW_KEY_DELETE, KeyCode::KEY_DELETE},
    {GLFW_KEY_RIGHT, KeyCode::KEY_RIGHT_ARROW},
    {GLFW_KEY_LEFT, KeyCode::KEY_LEFT_ARROW},
    {GLFW_KEY_DOWN, KeyCode::KEY_DOWN_ARROW},
    {GLFW_KEY_UP, KeyCode::KEY_UP_ARROW},
    {GLFW_KEY_PAGE_UP, KeyCode::KEY_PG_UP},
    {GLFW_KEY_PAGE_DOWN, KeyCode::KEY_PG_DOWN},
    {GLFW_KEY_HOME, KeyCode::KEY_HOME},
    {GLFW_KEY_END, KeyCode::KEY_END},
    {GLFW_KEY_CAPS_LOCK, KeyCode::KEY_CAPS_LOCK},
    {GLFW_KEY_SCROLL_LOCK, KeyCode::KEY_SCROLL_LOCK},
    {GLFW_KEY_NUM_LOCK, KeyCode::KEY_NUM_LOCK},
    {GLFW_KEY_PRINT_SCREEN, KeyCode::KEY_PRINT},
    {GLFW_KEY_PAUSE, KeyCode::KEY_PAUSE},
    {GLFW_KEY_F1, KeyCode::KEY_F1},
    {GLFW_KEY_F2, KeyCode::KEY_F2},
    {GLFW_KEY_F3, KeyCode::KEY_F3},
    {GLFW_KEY_F4, KeyCode::KEY_F4},
    {GLFW_KEY_F5, KeyCode::KEY_F5},
    {GLFW_KEY_F6, KeyCode::KEY_F6},
    {GLFW_KEY_F7, KeyCode::KEY_F7},
    {GLFW_KEY_F8, KeyCode::KEY_F8},
    {GLFW_KEY_F9, KeyCode::KEY_F9},
    {GLFW_KEY_F10, KeyCode::KEY_F10},
    {GLFW_KEY_F11, KeyCode::KEY_F11},
    {GLFW_KEY_F12, KeyCode::KEY_F12},
    {GLFW_KEY_F13, KeyCode::KEY_NONE},
    {GLFW_KEY_F14, KeyCode::KEY_NONE},
    {GLFW_KEY_F15, KeyCode::KEY_NONE},
    {GLFW_KEY_F16, KeyCode::KEY_NONE},
    {GLFW_KEY_F17, KeyCode::KEY_NONE},
    {GLFW_KEY_F18, KeyCode::KEY_NONE},
    {GLFW_KEY_F19, KeyCode::KEY_NONE},
    {GLFW_KEY_F20, KeyCode::KEY_NONE},
    {GLFW_KEY_F21, KeyCode::KEY_NONE},
    {GLFW_KEY_F22, KeyCode::KEY_NONE},
    {GLFW_KEY_F23, KeyCode::KEY_NONE},
    {GLFW_KEY_F24, KeyCode::KEY_NONE},
    {GLFW_KEY_F25, KeyCode::KEY_NONE},
    // The keypad's digits are the digit row's keys.
    {GLFW_KEY_KP_0, KeyCode::KEY_0},
    {GLFW_KEY_KP_1, KeyCode::KEY_1},
    {GLFW_KEY_KP_2, KeyCode::KEY_2},
    {GLFW_KEY_KP_3, KeyCode::KEY_3},
    {GLFW_KEY_KP_4, KeyCode::KEY_4},
    {GLFW_KEY_KP_5, KeyCode::KEY_5},
    {GLFW_KEY_KP_6, KeyCode::KEY_6},
    {GLFW_KEY_KP_7, KeyCode::KEY_7},
    {GLFW_KEY_KP_8, KeyCode::KEY_8},
    {GLFW_KEY_KP_9, KeyCode::KEY_9},
    {GLFW_KEY_KP_DECIMAL, KeyCode::KEY_PERIOD},
    {GLFW_KEY_KP_DIVIDE, KeyCode::KEY_KP_DIVIDE},
    {GLFW_KEY_KP_MULTIPLY, KeyCode::KEY_KP_MULTIPLY},
    {GLFW_KEY_KP_SUBTRACT, KeyCode::KEY_KP_MINUS},
    {GLFW_KEY_KP_ADD, KeyCode::KEY_KP_PLUS},
    {GLFW_KEY_KP_ENTER, KeyCode::KEY_KP_ENTER},
    {GLFW_KEY_KP_EQUAL, KeyCode::KEY_EQUAL},
    {GLFW_KEY_LEFT_SHIFT, KeyCode::KEY_LEFT_SHIFT},
    {GLFW_KEY_LEFT_CONTROL, KeyCode::KEY_LEFT_CTRL},
    {GLFW_KEY_LEFT_ALT, KeyCode::KEY_LEFT_ALT},
    {GLFW_KEY_LEFT_SUPER, KeyCode::KEY_HYPER},
    {GLFW_KEY_RIGHT_SHIFT, KeyCode::KEY_RIGHT_SHIFT},
    {GLFW_KEY_RIGHT_CONTROL, KeyCode::KEY_RIGHT_CTRL},
    {GLFW_KEY_RIGHT_ALT, KeyCode::KEY_RIGHT_ALT},
    {GLFW_KEY_RIGHT_SUPER, KeyCode::KEY_HYPER},
    {GLFW_KEY_MENU, KeyCode::KEY_MENU},
    {GLFW_KEY_MENU, KeyCode::KEY_NONE},
};

// Shared by all views and filled from the table above. Lookups may add entries of their own for
// keys the table does not name.
std::unordered_map<int, KeyCode> g_keyCodeMap;

// Runs in each view's constructor. Clearing first also drops the entries that lookups added for
// unnamed keys.
void buildKeyCodeMap()
{
    g_keyCodeMap.clear();
    g_keyCodeMap.max_load_factor(1.0f);
    for (const KeyCodeItem& item : g_keyCodeStructArray) {
        // Assignment through the index is what lets a later pair win; insert() would keep the
        // first. GLFW_KEY_MENU is stored as KEY_MENU and then overwritten with KEY_NONE.
        g_keyCodeMap[item.glfwKeyCode] = item.keyCode;
    }
}

// Shown after the failure text; a page on updating graphics drivers.
const char* const kDefaultDriverHelpURL = "https://www.khronos.org/opengl/wiki/Getting_Started#Downloading_OpenGL";

// What the player reads when the window's OpenGL cannot start: what failed,
// then the usual cure.
std::string driverFailureMessage(const std::string& whatFailed)
{
    // The argument lands in the middle of a sentence that supplies its own full stop, so callers
    // pass a bare clause such as "glfwCreateWindow() failed". The help address can be replaced
    // through the configuration key; the default is used when that key has no value.
    return "There was an error trying to create the OpenGL window. More specifically, " + whatFailed +
           ".\n\nThe most common fix for this is to find the exact make and model for your graphics card, "
           "then manually download and install the latest drivers directly from the manufacturer's "
           "website.\n\nDetailed instructions here: " +
           Configuration::getInstance()
               ->getValue("gx.x.gl.driver_help_url", Value(kDefaultDriverHelpURL))
               .asString();
}

// The callbacks below pass events that live on their own stack, so the pointer is valid only until
// this call returns.
void dispatch(Event* event)
{
    Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
}

}  // namespace

// The number counts pairs, so the menu key's two entries count twice. Adding or removing a pair
// means changing it here as well.
static_assert(sizeof(g_keyCodeStructArray) / sizeof(g_keyCodeStructArray[0]) == 122,
              "the key table has one pair per GLFW key it names");

// Relies on the map built in the constructor. The index operator inserts a zero value for a
// missing key, so even a lookup can change the shared map.
EventKeyboard::KeyCode GLViewImpl::keyCodeForGLFWKey(int glfwKey)
{
    // A key the table does not name is remembered as KEY_NONE.
    return g_keyCodeMap[glfwKey];
}

// ---- the event handler ---------------------------------------------------------------------

GLViewImpl* GLFWEventHandler::_view = nullptr;

namespace {
// GLFW is ended only with the last view, so that dropping an old view never
// takes the live view's window with it.
int s_viewsAlive = 0;
}  // namespace

// The handlers are static, as GLFW takes plain function pointers, and they find their object
// through _view. It is null once the registered view has been destroyed, and the callback is then
// dropped. The do/while makes the macro one statement, which takes its semicolon like a normal
// call.
#define GX_FORWARD_TO_VIEW(call) \
    do {                         \
        if (_view != nullptr) {  \
            _view->call;         \
        }                        \
    } while (0)

// Can run inside glfwInit() itself, before there is any window. The view already receives it then,
// because the constructor registers the view first.
void GLFWEventHandler::onGLFWError(int errorID, const char* errorDesc)
{
    GX_FORWARD_TO_VIEW(onGLFWError(errorID, errorDesc));
}
// As in the handlers below, the window is passed along but does not choose the receiver: that is
// the view registered last.
void GLFWEventHandler::onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify)
{
    GX_FORWARD_TO_VIEW(onGLFWMouseCallBack(window, button, action, modify));
}
void GLFWEventHandler::onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y)
{
    GX_FORWARD_TO_VIEW(onGLFWMouseMoveCallBack(window, x, y));
}
void GLFWEventHandler::onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y)
{
    GX_FORWARD_TO_VIEW(onGLFWMouseScrollCallback(window, x, y));
}
void GLFWEventHandler::onGLFWKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    GX_FORWARD_TO_VIEW(onGLFWKeyCallback(window, key, scancode, action, mods));
}
void GLFWEventHandler::onGLFWCharCallback(GLFWwindow* window, unsigned int character)
{
    GX_FORWARD_TO_VIEW(onGLFWCharCallback(window, character));
}
void GLFWEventHandler::onGLFWWindowPosCallback(GLFWwindow* window, int x, int y)
{
    GX_FORWARD_TO_VIEW(onGLFWWindowPosCallback(window, x, y));
}
void GLFWEventHandler::onGLFWframebuffersize(GLFWwindow* window, int w, int h)
{
    GX_FORWARD_TO_VIEW(onGLFWframebuffersize(window, w, h));
}
void GLFWEventHandler::onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height)
{
    GX_FORWARD_TO_VIEW(onGLFWWindowSizeFunCallback(window, width, height));
}
void GLFWEventHandler::onGLFWWindowIconifyCallback(GLFWwindow* window, int iconified)
{
    GX_FORWARD_TO_VIEW(onGLFWWindowIconifyCallback(window, iconified));
}
void GLFWEventHandler::onGLFWWindowFocusCallback(GLFWwindow* window, int focused)
{
    GX_FORWARD_TO_VIEW(onGLFWWindowFocusCallback(window, focused));
}

#undef GX_FORWARD_TO_VIEW

// ---- creation and the window -----------------------------------------------------------------

GLViewImpl::GLViewImpl()
{
    // A placeholder until initWithRect sets the name it is given.
    _viewName = "gx";
    buildKeyCodeMap();
    // Registration comes before glfwInit(), so that an error raised there reaches this view's
    // _glfwError. A newer view takes over from an older one as the receiver of callbacks.
    GLFWEventHandler::setGLViewImpl(this);
    // One of the few GLFW calls allowed before glfwInit(), and needed that early to learn why
    // starting failed.
    glfwSetErrorCallback(GLFWEventHandler::onGLFWError);
    // A constructor cannot fail: every init first asks whether this worked
    // (checkGLFWStarted), so the player hears the real cause, not a later call's
    // "not initialized".
    _glfwStarted = glfwInit() == GLFW_TRUE;
    // Counted even when glfwInit() failed, because the destructor counts down in either case.
    ++s_viewsAlive;
}

GLViewImpl::~GLViewImpl()
{
    // Unregisters only itself. When an old view is dropped after its successor was created, the
    // successor must stay registered or its window would get no input.
    if (GLFWEventHandler::getGLViewImpl() == this) {
        GLFWEventHandler::setGLViewImpl(nullptr);
    }
    // With two views alive the first to go takes the count from 2 to 1 and destroys just its own
    // window; the second takes it from 1 to 0 and ends GLFW altogether.
    if (--s_viewsAlive == 0) {
        glfwTerminate();  // also destroys the window
    } else if (_ownWindow != nullptr) {
        // Uses _ownWindow, since end() has set _mainWindow to null by the time a closed view is
        // destroyed.
        glfwDestroyWindow(_ownWindow);
    }
}

namespace {
// Autoreleases a view that is ready, deletes one that is not.
GLViewImpl* finish(GLViewImpl* view, bool ready)
{
    // Null here means that the non-throwing new found no memory.
    if (view == nullptr) {
        return nullptr;
    }
    if (!ready) {
        // Dropping the creation reference runs the destructor, so a window opened before the init
        // failed is cleaned up there and the init methods need no cleanup of their own.
        view->release();
        return nullptr;
    }
    // The caller gets a view it does not own yet and must retain it to keep it beyond the
    // autorelease pool's next clearing.
    view->autorelease();
    return view;
}
}  // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName)
{
    // An ordinary window of 960 by 640 at zoom 1, unless the window manager decides on another
    // size.
    return createWithRect(viewName, Rect(0, 0, 960, 640), 1.0f);
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    auto* view = new (std::nothrow) GLViewImpl();
    // The null test comes first and short-circuits, so init is never called on a failed
    // allocation; finish() then sorts out the three outcomes.
    return finish(view, view != nullptr && view->initWithRect(viewName, rect, frameZoomFactor));
}

// The two full screen inits differ only in the case of one letter: initWithFullScreen looks up the
// primary monitor and its current mode, while initWithFullscreen takes both from the caller.
GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName)
{
    auto* view = new (std::nothrow) GLViewImpl();
    return finish(view, view != nullptr && view->initWithFullScreen(viewName));
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName, const GLFWvidmode& videoMode,
                                             GLFWmonitor* monitor)
{
    auto* view = new (std::nothrow) GLViewImpl();
    return finish(view, view != nullptr && view->initWithFullscreen(viewName, videoMode, monitor));
}

// Each init calls this before any other GLFW call. On the full screen paths it runs a second time
// in initWithRect, where it only reads the flag again.
bool GLViewImpl::checkGLFWStarted()
{
    if (_glfwStarted) {
        return true;
    }
    // GLFW's own words name the cause (no display, a display that cannot be
    // reached); on one line, as the log keeps it.
    std::string reason = _glfwError.empty() ? "GLFW gave no reason" : _glfwError;
    // onGLFWError stores the code and the description with a newline between them. The first
    // newline is that separator, so "GLFW error 0x10008" and its text end up joined by a colon and
    // a space.
    const size_t newline = reason.find('\n');
    if (newline != std::string::npos) {
        reason.replace(newline, 1, ": ");
    }
    MessageBox(StringUtils::format("The window system could not be started: glfwInit() failed (%s).", reason.c_str())
                   .c_str(),
               "OpenGL Error");
    return false;
}

// Chooses the monitor and size, then leaves the rest to initWithRect, which reads _monitor when it
// creates the window.
bool GLViewImpl::initWithFullScreen(const std::string& viewName)
{
    if (!checkGLFWStarted()) {
        return false;
    }
    _monitor = glfwGetPrimaryMonitor();
    if (_monitor == nullptr) {
        return false;
    }
    // The current mode's size is used at zoom 1, so the window asks for the resolution the desktop
    // already has. GLFW owns the returned structure, which must not be freed.
    const GLFWvidmode* videoMode = glfwGetVideoMode(_monitor);
    if (videoMode == nullptr) {
        return false;
    }
    return initWithRect(viewName, Rect(0, 0, static_cast<float>(videoMode->width), static_cast<float>(videoMode->height)),
                        1.0f);
}

bool GLViewImpl::initWithFullscreen(const std::string& viewName, const GLFWvidmode& videoMode, GLFWmonitor* monitor)
{
    if (!checkGLFWStarted()) {
        return false;
    }
    _monitor = monitor;
    // A null monitor would make glfwCreateWindow open an ordinary window, so a full screen request
    // without one fails here.
    if (_monitor == nullptr) {
        return false;
    }
    // Only the refresh rate outlives the window's own hints, which set the colour bits again.
    glfwWindowHint(GLFW_REFRESH_RATE, videoMode.refreshRate);
    glfwWindowHint(GLFW_RED_BITS, videoMode.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, videoMode.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, videoMode.blueBits);
    return initWithRect(viewName, Rect(0, 0, static_cast<float>(videoMode.width), static_cast<float>(videoMode.height)),
                        1.0f);
}

// Hints affect only windows created after they are set, and they stay set until changed. The bit
// depths come from the static attributes, so a call to setGLContextAttrs counts only if made
// before the view is created.
void GLViewImpl::applyWindowHints()
{
    // The version is a minimum: a driver may return a later one that is compatible with 2.0.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // This stops the player from dragging the window's edges. The program can still resize it
    // through glfwSetWindowSize, as updateFrameSize does.
    glfwWindowHint(GLFW_RESIZABLE, GL_FALSE);
    glfwWindowHint(GLFW_RED_BITS, _glContextAttrs.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, _glContextAttrs.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, _glContextAttrs.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, _glContextAttrs.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, _glContextAttrs.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, _glContextAttrs.stencilBits);
}

// All creation paths end here. The rectangle gives the size in frame units and its origin is not
// used; the window is that size times the zoom. After a failure the caller only has to release the
// view, as finish() does.
bool GLViewImpl::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor)
{
    if (!checkGLFWStarted()) {
        return false;
    }
    setViewName(viewName);
    _frameZoomFactor = frameZoomFactor;

    applyWindowHints();
    // The cast drops any fraction. A frame of 960 by 640 at zoom 1.5 asks for a window of 1440 by
    // 960.
    const int neededWidth = static_cast<int>(rect.size.width * _frameZoomFactor);
    const int neededHeight = static_cast<int>(rect.size.height * _frameZoomFactor);
    // A null _monitor gives a normal window, a set one a full screen window on that monitor.
    _mainWindow = glfwCreateWindow(neededWidth, neededHeight, _viewName.c_str(), _monitor, nullptr);
    if (_mainWindow == nullptr) {
        // Some drivers refuse the hints: GLFW's defaults may still give a window.
        glfwDefaultWindowHints();
        // The default hints ask only for OpenGL 1.0 or later, so a window gained this way still
        // has to pass the version test further down.
        _mainWindow = glfwCreateWindow(neededWidth, neededHeight, _viewName.c_str(), _monitor, nullptr);
    }
    // A second copy of the handle for the destructor. _mainWindow doubles as the "still open" mark
    // and is cleared by end().
    _ownWindow = _mainWindow;
    if (_mainWindow == nullptr) {
        std::string message = driverFailureMessage("glfwCreateWindow() failed");
        // Filled by the error callback while glfwCreateWindow was failing, so it usually names the
        // driver's reason.
        if (!_glfwError.empty()) {
            message += "\n\n" + _glfwError;
        }
        MessageBox(message.c_str(), "OpenGL Error");
        return false;
    }

    // A window manager may give another size than asked for: the frame follows the window.
    int realWidth = 0;
    int realHeight = 0;
    glfwGetWindowSize(_mainWindow, &realWidth, &realHeight);
    if (realWidth != neededWidth) {
        // Divided by the zoom to get back to frame units: if 1440 was asked for at zoom 1.5 and
        // the window came out 1200 wide, the frame becomes 800 wide. An axis that came out as
        // asked keeps its exact value and avoids the rounding.
        rect.size.width = static_cast<float>(realWidth) / _frameZoomFactor;
    }
    if (realHeight != neededHeight) {
        rect.size.height = static_cast<float>(realHeight) / _frameZoomFactor;
    }

    // glGetString, GLEW and the later GL calls act on the current context; without this line they
    // would have none.
    glfwMakeContextCurrent(_mainWindow);

    // The callbacks can be attached only once the window exists, so changes during its creation
    // are not reported through them.
    glfwSetMouseButtonCallback(_mainWindow, GLFWEventHandler::onGLFWMouseCallBack);
    glfwSetCursorPosCallback(_mainWindow, GLFWEventHandler::onGLFWMouseMoveCallBack);
    glfwSetScrollCallback(_mainWindow, GLFWEventHandler::onGLFWMouseScrollCallback);
    glfwSetCharCallback(_mainWindow, GLFWEventHandler::onGLFWCharCallback);
    glfwSetKeyCallback(_mainWindow, GLFWEventHandler::onGLFWKeyCallback);
    glfwSetWindowPosCallback(_mainWindow, GLFWEventHandler::onGLFWWindowPosCallback);
    glfwSetFramebufferSizeCallback(_mainWindow, GLFWEventHandler::onGLFWframebuffersize);
    glfwSetWindowSizeCallback(_mainWindow, GLFWEventHandler::onGLFWWindowSizeFunCallback);
    glfwSetWindowIconifyCallback(_mainWindow, GLFWEventHandler::onGLFWWindowIconifyCallback);
    glfwSetWindowFocusCallback(_mainWindow, GLFWEventHandler::onGLFWWindowFocusCallback);
    // The focus callback reports changes only, so the starting state has to be read once.
    _windowFocused = glfwGetWindowAttrib(_mainWindow, GLFW_FOCUSED) == GLFW_TRUE;

    // Needs _mainWindow to be set: this is the call that measures the pixel density and gives the
    // window its final size.
    setFrameSize(rect.size.width, rect.size.height);

    const char* glVersion = reinterpret_cast<const char*>(GX_GL_CHECK(glGetString(GL_VERSION)));
    // The string begins with the version number, so text that starts with "2.1" passes. A null
    // string is tested first and appears as "unknown" in the message.
    if (glVersion == nullptr || utils::atof(glVersion) < 1.5) {
        std::string text = StringUtils::format(
            "OpenGL 1.5 or higher is required (your version is %s). Please upgrade the driver of your video card.",
            glVersion != nullptr ? glVersion : "unknown");
        // The message as a fixed-size buffer would hold it.
        if (text.size() > 255) {
            text.resize(255);
        }
        MessageBox(text.c_str(), "OpenGL version too old");
        return false;
    }

    // Comes after the context is current, because GLEW looks up the entry points through it, and
    // before the GL calls that depend on those pointers.
    if (!initGlew()) {
        return false;
    }
    // Changes malloc for the whole process, and only when the C library is glibc.
    keepLargeBlocksInHeap();

    // Shaders that set gl_PointSize need this on desktop GL.
    GX_GL_CHECK(glEnable(GL_VERTEX_PROGRAM_POINT_SIZE));
    return true;
}

unsigned int GLViewImpl::startGLEW()
{
    return glewInit();
}

bool GLViewImpl::initGlew()
{
    const unsigned int result = startGLEW();
    if (result != GLEW_OK) {
        // Without GLEW's entry points every later GL call would jump through a null pointer.
        const char* reason = reinterpret_cast<const char*>(glewGetErrorString(result));
        MessageBox(driverFailureMessage(StringUtils::format("glewInit() failed (%s)", reason)).c_str(),
                   "OpenGL Error");
        return false;
    }
    // These flags are filled in by glewInit(), so they mean nothing before it succeeds. The two
    // checks only write to the log: a missing feature does not make the init fail.
    if (GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader) {
        log("Ready for GLSL");
    } else {
        log("Not totally ready :(");
    }
    if (glewIsSupported("GL_VERSION_2_0")) {
        log("Ready for OpenGL 2.0");
    } else {
        log("OpenGL 2.0 not supported");
    }
    return true;
}

// Closes the view without destroying the window at once. From here on isOpenGLReady() is false,
// swapBuffers() does nothing and windowShouldClose() is true.
void GLViewImpl::end()
{
    if (_mainWindow != nullptr) {
        glfwSetWindowShouldClose(_mainWindow, 1);
        // Cleared before release(), which may destroy the view; no member may be touched after
        // that call.
        _mainWindow = nullptr;
    }
    // The window itself goes with the view's destructor (_ownWindow).
    release();
}

bool GLViewImpl::isOpenGLReady()
{
    return _mainWindow != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (_mainWindow != nullptr) {
        glfwSwapBuffers(_mainWindow);
    }
}

void GLViewImpl::setIMEKeyboardState(bool /*open*/)
{
}

bool GLViewImpl::windowShouldClose()
{
    // A view that has been ended counts as closed, so a loop that tests this stops and GLFW is not
    // asked about a null window.
    return _mainWindow == nullptr || glfwWindowShouldClose(_mainWindow) != 0;
}

void GLViewImpl::pollEvents()
{
    // GLFW runs the pending callbacks inside this call, on the calling thread, so input reaches
    // the listeners before it returns.
    glfwPollEvents();
}

void GLViewImpl::setCursorVisible(bool isVisible)
{
    if (_mainWindow != nullptr) {
        // Hidden affects only the picture of the cursor over the window. It still moves freely and
        // its positions are still reported.
        glfwSetInputMode(_mainWindow, GLFW_CURSOR, isVisible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
    }
}

// ---- frame size and density ------------------------------------------------------------------

void GLViewImpl::setFrameSize(float width, float height)
{
    // The base class stores the size first, because updateFrameSize works from _screenSize.
    GLView::setFrameSize(width, height);
    updateFrameSize();
}

void GLViewImpl::setFrameZoomFactor(float zoomFactor)
{
    // An unchanged zoom returns early and spares the window a needless resize.
    if (std::fabs(_frameZoomFactor - zoomFactor) < FLT_EPSILON) {
        return;
    }
    _frameZoomFactor = zoomFactor;
    updateFrameSize();
}

// Compares the window with its framebuffer to find the density, then sizes the window to frame
// size times density factor times zoom. The frame size itself stays as it is.
void GLViewImpl::updateFrameSize()
{
    // Without a window there is nothing to measure or resize.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _mainWindow == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    glfwGetWindowSize(_mainWindow, &w, &h);
    int frameBufferW = 0;
    int frameBufferH = 0;
    glfwGetFramebufferSize(_mainWindow, &frameBufferW, &frameBufferH);

    // A framebuffer of exactly twice the window on both axes marks a high density monitor. A frame
    // of 960 by 640 at zoom 1 then gets a window of 960 / 2 * 2 = 960 by 640, backed by 1920 by
    // 1280 pixels.
    if (frameBufferW == 2 * w && frameBufferH == 2 * h) {
        _retinaFactor = 2;
        glfwSetWindowSize(_mainWindow, static_cast<int>(_screenSize.width / 2 * _retinaFactor * _frameZoomFactor),
                          static_cast<int>(_screenSize.height / 2 * _retinaFactor * _frameZoomFactor));
        _isInRetinaMonitor = true;
    } else {
        // The factor is reset only when the window was on a high density monitor until now;
        // otherwise it keeps its value and takes part in the size below.
        if (_isInRetinaMonitor) {
            _retinaFactor = 1;
        }
        glfwSetWindowSize(_mainWindow, static_cast<int>(_screenSize.width * _retinaFactor * _frameZoomFactor),
                          static_cast<int>(_screenSize.height * _retinaFactor * _frameZoomFactor));
        _isInRetinaMonitor = false;
    }
}

// ---- viewport and scissor ----------------------------------------------------------------------

void GLViewImpl::setViewPortInPoints(float x, float y, float w, float h)
{
    // Turns frame units into framebuffer pixels. The design scale and the viewport origin are
    // applied in frame units before it. With scale 2, origin 100 and f = 2, x = 10 becomes 10 * 2
    // * 2 + 100 * 2 = 240, while a width of 50 becomes 200, since sizes take no offset.
    const float f = static_cast<float>(_retinaFactor) * _frameZoomFactor;
    experimental::Viewport vp(x * _scaleX * f + _viewPortRect.origin.x * f,
                              y * _scaleY * f + _viewPortRect.origin.y * f, w * _scaleX * f, h * _scaleY * f);
    // The result becomes the camera's default viewport; no GL call is made here.
    Camera::setDefaultViewport(vp);
}

void GLViewImpl::setScissorInPoints(float x, float y, float w, float h)
{
    GX_GL_CHECK(glScissor(static_cast<GLint>(x), static_cast<GLint>(y),
                          static_cast<GLsizei>(w), static_cast<GLsizei>(h)));
}

// Turns GL's scissor box from framebuffer pixels into design units by undoing the viewport
// mapping: with scale 2, origin 100 and f = 2, a left edge of 240 gives (240 - 200) / 4 = 10.
// Neither scale may be zero.
Rect GLViewImpl::getScissorRect() const
{
    GLfloat params[4];
    GX_GL_CHECK(glGetFloatv(GL_SCISSOR_BOX, params));
    const float f = static_cast<float>(_retinaFactor) * _frameZoomFactor;
    return Rect((params[0] - _viewPortRect.origin.x * f) / (_scaleX * f),
                (params[1] - _viewPortRect.origin.y * f) / (_scaleY * f), params[2] / (_scaleX * f),
                params[3] / (_scaleY * f));
}

// ---- the callbacks ------------------------------------------------------------------------------

float GLViewImpl::cursorX() const
{
    // From frame units to design units: a cursor at 300 with the viewport starting at 100 and a
    // scale of 2 gives 100. Over a side bar the result lies outside the design area.
    return (_mouseX - _viewPortRect.origin.x) / _scaleX;
}

float GLViewImpl::cursorY() const
{
    // The mouse counts down from the top while the event's position counts up from the viewport's
    // bottom edge. With origin 0, height 640 and scale 2, a cursor at 140 gives (640 - 140) / 2 =
    // 250.
    return (_viewPortRect.origin.y + _viewPortRect.size.height - _mouseY) / _scaleY;
}

// Each error replaces the one before, so the messages show the latest. checkGLFWStarted relies on
// the newline between code and description.
void GLViewImpl::onGLFWError(int errorID, const char* errorDesc)
{
    // Kept for the messages of a failed glfwInit or window; nothing is logged here.
    _glfwError = StringUtils::format("GLFW error 0x%x\n%s", static_cast<unsigned int>(errorID),
                                     errorDesc != nullptr ? errorDesc : "");
}

// The left button also plays the part of a finger, always with platform id 0. The touch is handled
// first, then a mouse event goes out for whichever button it was.
void GLViewImpl::onGLFWMouseCallBack(GLFWwindow* /*window*/, int button, int action, int /*modify*/)
{
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
        if (action == GLFW_PRESS) {
            // Set even when the press falls outside the viewport and begins no touch, so the moves
            // and the release that follow are still passed on under id 0.
            _captured = true;
            // A zero rectangle means that no viewport has been worked out yet, and a press then
            // counts anywhere. Otherwise presses on the bars around the viewport begin no touch.
            if (_viewPortRect.equals(Rect::ZERO) || _viewPortRect.containsPoint(Vec2(_mouseX, _mouseY))) {
                intptr_t id = 0;
                handleTouchesBegin(1, &id, &_mouseX, &_mouseY);
            }
        } else if (action == GLFW_RELEASE && _captured) {
            // Reached only when this view saw the press, so a stray release ends no touch.
            _captured = false;
            intptr_t id = 0;
            handleTouchesEnd(1, &id, &_mouseX, &_mouseY);
        }
    }

    // The event below takes anything that is not a press for a release, so other actions must stop
    // here.
    if (action != GLFW_PRESS && action != GLFW_RELEASE) {
        return;
    }
    EventMouse event(action == GLFW_PRESS ? EventMouse::MouseEventType::MOUSE_DOWN
                                          : EventMouse::MouseEventType::MOUSE_UP);
    // GLFW sends no position with a button, so this is the one stored by the last move.
    event.setCursorPosition(cursorX(), cursorY());
    event.setMouseButton(button);
    dispatch(&event);
}

// Stores the position that the button and scroll callbacks use later, so it must be brought to
// frame units before anything is sent.
void GLViewImpl::onGLFWMouseMoveCallBack(GLFWwindow* /*window*/, double x, double y)
{
    _mouseX = static_cast<float>(x);
    _mouseY = static_cast<float>(y);
    // Window coordinates include the zoom and the frame does not: at zoom 1.5 a cursor at 300 is
    // at 200 in the frame.
    _mouseX /= getFrameZoomFactor();
    _mouseY /= getFrameZoomFactor();

    if (_isInRetinaMonitor && _retinaFactor == 1) {
        _mouseX *= 2;
        _mouseY *= 2;
    }

    // Touch moves are sent only while the left button is held; the mouse event below goes out for
    // every move.
    if (_captured) {
        intptr_t id = 0;
        handleTouchesMove(1, &id, &_mouseX, &_mouseY);
    }

    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    event.setCursorPosition(cursorX(), cursorY());
    // After end() there is no window to ask about its buttons.
    if (_mainWindow != nullptr) {
        // The first held button of left, right, middle; none leaves the event's -1.
        for (int button : {GLFW_MOUSE_BUTTON_LEFT, GLFW_MOUSE_BUTTON_RIGHT, GLFW_MOUSE_BUTTON_MIDDLE}) {
            if (glfwGetMouseButton(_mainWindow, button) == GLFW_PRESS) {
                event.setMouseButton(button);
                break;
            }
        }
    }
    dispatch(&event);
}

void GLViewImpl::onGLFWMouseScrollCallback(GLFWwindow* /*window*/, double x, double y)
{
    EventMouse event(EventMouse::MouseEventType::MOUSE_SCROLL);
    // GLFW counts a turn away from the player as positive; the engine as negative.
    event.setScrollData(static_cast<float>(x), -static_cast<float>(y));
    // A scroll brings offsets but no cursor position, so the last move's is used.
    event.setCursorPosition(cursorX(), cursorY());
    dispatch(&event);
}

// A held backspace shows how the two tests work together: the press sends a key event and deletes
// once, each repeat only deletes, and the release only sends its key event.
void GLViewImpl::onGLFWKeyCallback(GLFWwindow* /*window*/, int key, int /*scancode*/, int action, int /*mods*/)
{
    const KeyCode keyCode = keyCodeForGLFWKey(key);
    // The window system's key repeat is not a key stroke.
    if (action != GLFW_REPEAT) {
        EventKeyboard event(keyCode, action == GLFW_PRESS);
        dispatch(&event);
    }
    // Text input does want backspace's repeats.
    if (action != GLFW_RELEASE && keyCode == KeyCode::KEY_BACKSPACE) {
        IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    }
}

// Typed text arrives here apart from the key events, with the keyboard layout and modifiers
// already applied by the system.
void GLViewImpl::onGLFWCharCallback(GLFWwindow* /*window*/, unsigned int character)
{
    const std::u16string wide(1, static_cast<char16_t>(character & 0xFFFF));
    std::string utf8;
    StringUtils::UTF16ToUTF8(wide, utf8);
    // The length is in bytes, not characters: an e with an acute accent (U+00E9) is one UTF-16
    // unit but two bytes in UTF-8.
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(utf8.c_str(), utf8.size());
}

void GLViewImpl::onGLFWWindowPosCallback(GLFWwindow* /*window*/, int /*x*/, int /*y*/)
{
    Director::getInstance()->setViewport();
}

// Notices a change of density while running by comparing the expected framebuffer size with the
// real one. With a frame 960 wide, zoom 1 and factor 1, a new width of 1920 gives 960 / 1920 =
// 0.5, which means high density. With factor 2, a return to 960 gives 960 / 960 * 2 = 2, which
// means normal density. Other ratios change nothing.
void GLViewImpl::onGLFWframebuffersize(GLFWwindow* /*window*/, int w, int h)
{
    const float frameSizeW = _screenSize.width;
    const float frameSizeH = _screenSize.height;
    const float factorX = frameSizeW / static_cast<float>(w) * static_cast<float>(_retinaFactor) * _frameZoomFactor;
    const float factorY = frameSizeH / static_cast<float>(h) * static_cast<float>(_retinaFactor) * _frameZoomFactor;

    if (std::fabs(factorX - 0.5f) < FLT_EPSILON && std::fabs(factorY - 0.5f) < FLT_EPSILON) {
        // The flag and factor are set before the resize, which can lead to this callback again.
        // With factor 2 the ratio is then 960 / 1920 * 2 = 1 and neither branch is taken.
        _isInRetinaMonitor = true;
        _retinaFactor = 2;
        if (_mainWindow != nullptr) {
            glfwSetWindowSize(_mainWindow, static_cast<int>(frameSizeW * 0.5f * _retinaFactor * _frameZoomFactor),
                              static_cast<int>(frameSizeH * 0.5f * _retinaFactor * _frameZoomFactor));
        }
    } else if (std::fabs(factorX - 2.0f) < FLT_EPSILON && std::fabs(factorY - 2.0f) < FLT_EPSILON) {
        _isInRetinaMonitor = false;
        _retinaFactor = 1;
        if (_mainWindow != nullptr) {
            glfwSetWindowSize(_mainWindow, static_cast<int>(frameSizeW * _frameZoomFactor),
                              static_cast<int>(frameSizeH * _frameZoomFactor));
        }
    }
}

void GLViewImpl::onGLFWWindowSizeFunCallback(GLFWwindow* /*window*/, int /*width*/, int /*height*/)
{
    // UNKNOWN means that no design resolution has been chosen, so there is no mapping to
    // recompute. Otherwise it is done before the director sets its viewport, as
    // setViewPortInPoints uses the new scale and origin.
    if (_resolutionPolicy != ResolutionPolicy::UNKNOWN) {
        updateDesignResolutionSize();
    }
    Director::getInstance()->setViewport();
}

void GLViewImpl::onGLFWWindowIconifyCallback(GLFWwindow* /*window*/, int iconified)
{
    // Without an application object there is nobody to tell, so the change is ignored.
    Application* application = Application::getInstance();
    if (application == nullptr) {
        return;
    }
    if (iconified == GLFW_TRUE) {
        application->applicationDidEnterBackground();
    } else {
        application->applicationWillEnterForeground();
    }
}

void GLViewImpl::onGLFWWindowFocusCallback(GLFWwindow* /*window*/, int focused)
{
    // The game asks for it when it decides whether to pause.
    _windowFocused = focused == GLFW_TRUE;
}

}  // namespace gx
