// The desktop window's input and window callbacks, called with made-up
// arguments on a view that has no window.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "platform/GXApplication.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXEventListenerMouse.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXEventMouse.h"
#include "runtime/GXIMEDelegate.h"
#include "runtime/GXIMEDispatcher.h"
#include "runtime/GXTouch.h"
#include "scene/GXCamera.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"

namespace {

using gx::Director;
using gx::EventKeyboard;
using KeyCode = gx::EventKeyboard::KeyCode;
using Lines = std::vector<std::string>;

// The desktop view without its window: GLFW never calls it, the test does.
class WindowlessView : public gx::GLViewImpl {
public:
    WindowlessView() = default;
};

// %g prints whole values without decimals and rounds to six significant digits, so 10.0 becomes
// "10" and small float errors from the scaling don't reach the expected strings. snprintf cuts off
// anything past the buffer.
std::string format(const char* fmt, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// Three listeners, for keys, mouse and touches, write every event they see as a text line into one
// shared log, so a test can check the order of events as well as their values. The order is that
// in which the view sends them: "touch began" comes before "down" for one click although the touch
// listener has the later priority number.
class DesktopInput : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        view = new WindowlessView();
        // The frame size has to be set before the design resolution, because the scale and the
        // viewport are worked out from both.
        view->setFrameSize(1920, 1080);
        Director::getInstance()->setOpenGLView(view);
        view->release();  // the director's reference is the one end() gives up
        // SHOW_ALL takes the smaller of 1920/420 (about 4.57) and 1080/240 (4.5). The design is
        // then 420 * 4.5 = 1890 pixels wide, which leaves a bar of (1920 - 1890) / 2 = 15 pixels
        // on either side. The cursor positions in the tests are chosen to divide evenly by this
        // scale.
        view->setDesignResolutionSize(420, 240, gx::ResolutionPolicy::SHOW_ALL);  // viewport (15, 0), scale 4.5

        auto* dispatcher = Director::getInstance()->getEventDispatcher();
        auto* keys = gx::EventListenerKeyboard::create();
        // The callbacks hold a pointer to the fixture, so they may run only while it lives.
        keys->onKeyPressed = [this](KeyCode code, gx::Event*) {
            lines.push_back("pressed " + std::to_string(static_cast<int>(code)));
        };
        keys->onKeyReleased = [this](KeyCode code, gx::Event*) {
            lines.push_back("released " + std::to_string(static_cast<int>(code)));
        };
        dispatcher->addEventListenerWithFixedPriority(keys, 1);

        auto* mouse = gx::EventListenerMouse::create();
        auto record = [this](const char* kind) {
            // The inner lambda copies kind, because it outlives the call to record. The pointer
            // stays valid since each caller passes a string literal.
            return [this, kind](gx::EventMouse* event) {
                lines.push_back(std::string(kind) + format(" %g,%g", event->getCursorX(), event->getCursorY()) +
                                " button " + std::to_string(event->getMouseButton()));
            };
        };
        mouse->onMouseDown = record("down");
        mouse->onMouseUp = record("up");
        mouse->onMouseMove = record("move");
        mouse->onMouseScroll = [this](gx::EventMouse* event) {
            lines.push_back(format("scroll %g,%g", event->getScrollX(), event->getScrollY()) +
                            format(" at %g,%g", event->getCursorX(), event->getCursorY()));
        };
        dispatcher->addEventListenerWithFixedPriority(mouse, 2);

        auto* touches = gx::EventListenerTouchAllAtOnce::create();
        auto touch = [this](const char* kind) {
            return [this, kind](const std::vector<gx::Touch*>& all, gx::Event*) {
                // The callback gets all touches of one event together; each gives its own line, so
                // a second touch would show up in the log.
                for (gx::Touch* t : all) {
                    lines.push_back(std::string(kind) + " " + std::to_string(t->getId()) +
                                    format(" %g,%g", t->getLocationInView().x, t->getLocationInView().y));
                }
            };
        };
        touches->onTouchesBegan = touch("touch began");
        touches->onTouchesMoved = touch("touch moved");
        touches->onTouchesEnded = touch("touch ended");
        dispatcher->addEventListenerWithFixedPriority(touches, 3);
    }
    // Hands over the log and leaves it empty, so each check covers just the events since the last
    // call. Tests also call it and drop the result to discard set-up moves.
    Lines take()
    {
        Lines out;
        out.swap(lines);
        return out;
    }

    // Not owned: after SetUp the director's reference is the one that keeps it alive.
    WindowlessView* view = nullptr;
    Lines lines;
};

TEST(DesktopKeyTable, GLFWKeysBecomeTheEngineCodesBindingsStore)
{
    testsupport::Owned<gx::GLViewImpl> view(new WindowlessView());  // builds the table
    // The expected codes are plain numbers rather than enum names, so renumbering the enum fails
    // here. Several keys share a code (the keypad 0 and the 0 of the main row are both 76, both
    // super keys 19), so the table can't be reversed. Keys without an engine code give 0, and so
    // do 315 and 337, which are gaps in GLFW's numbering, and 5000, which is past its last key.
    const std::pair<int, int> cases[] = {
        {GLFW_KEY_UNKNOWN, 0},  {GLFW_KEY_SPACE, 59},    {GLFW_KEY_APOSTROPHE, 67}, {GLFW_KEY_COMMA, 72},
        {GLFW_KEY_SLASH, 75},   {GLFW_KEY_0, 76},        {GLFW_KEY_9, 85},          {GLFW_KEY_SEMICOLON, 87},
        {GLFW_KEY_EQUAL, 89},   {GLFW_KEY_A, 124},       {GLFW_KEY_Z, 149},         {GLFW_KEY_LEFT_BRACKET, 119},
        {GLFW_KEY_RIGHT_BRACKET, 121}, {GLFW_KEY_GRAVE_ACCENT, 123}, {GLFW_KEY_WORLD_1, 123}, {GLFW_KEY_WORLD_2, 0},
        {GLFW_KEY_ESCAPE, 6},   {GLFW_KEY_ENTER, 164},   {GLFW_KEY_TAB, 8},         {GLFW_KEY_BACKSPACE, 7},
        {GLFW_KEY_INSERT, 20},  {GLFW_KEY_DELETE, 23},   {GLFW_KEY_RIGHT, 27},      {GLFW_KEY_LEFT, 26},
        {GLFW_KEY_DOWN, 29},    {GLFW_KEY_UP, 28},       {GLFW_KEY_PAGE_UP, 22},    {GLFW_KEY_PAGE_DOWN, 25},
        {GLFW_KEY_HOME, 21},    {GLFW_KEY_END, 24},      {GLFW_KEY_CAPS_LOCK, 11},  {GLFW_KEY_SCROLL_LOCK, 2},
        {GLFW_KEY_NUM_LOCK, 30}, {GLFW_KEY_PRINT_SCREEN, 3}, {GLFW_KEY_PAUSE, 1},   {GLFW_KEY_F1, 47},
        {GLFW_KEY_F12, 58},     {GLFW_KEY_F13, 0},       {GLFW_KEY_F25, 0},         {GLFW_KEY_KP_0, 76},
        {GLFW_KEY_KP_9, 85},    {GLFW_KEY_KP_DECIMAL, 74}, {GLFW_KEY_KP_DIVIDE, 34}, {GLFW_KEY_KP_MULTIPLY, 33},
        {GLFW_KEY_KP_SUBTRACT, 32}, {GLFW_KEY_KP_ADD, 31}, {GLFW_KEY_KP_ENTER, 35}, {GLFW_KEY_KP_EQUAL, 89},
        {GLFW_KEY_LEFT_SHIFT, 12}, {GLFW_KEY_LEFT_CONTROL, 14}, {GLFW_KEY_LEFT_ALT, 16}, {GLFW_KEY_LEFT_SUPER, 19},
        {GLFW_KEY_RIGHT_SHIFT, 13}, {GLFW_KEY_RIGHT_CONTROL, 15}, {GLFW_KEY_RIGHT_ALT, 17},
        {GLFW_KEY_RIGHT_SUPER, 19}, {GLFW_KEY_MENU, 0}, {315, 0}, {337, 0}, {5000, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(gx::GLViewImpl::keyCodeForGLFWKey(c.first)), c.second) << "GLFW key " << c.first;
    }
}

// Text input's receiver.
class TextField : public gx::IMEDelegate {
public:
    std::string text;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // len counts bytes, not characters: one character can arrive as two or three of them.
    void insertText(const char* t, size_t len) override { text.append(t, len); }
    // Takes off one byte, which is a whole character only for ASCII. The test therefore ends its
    // text with "bc" and erases no further.
    void deleteBackward() override
    {
        if (!text.empty()) {
            text.pop_back();
        }
    }
    const std::string& getContentText() override { return text; }
};

TEST_F(DesktopInput, AKeyStrokeIsOnePressAndOneReleaseWhateverTheRepeats)
{
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_A, 38, GLFW_PRESS, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_A, 38, GLFW_REPEAT, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_A, 38, GLFW_REPEAT, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_A, 38, GLFW_RELEASE, 0);
    // A key without an engine code is still sent, as code 0.
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_F13, 191, GLFW_PRESS, 0);
    EXPECT_EQ(take(), (Lines{"pressed 124", "released 124", "pressed 0"}));
}

TEST_F(DesktopInput, BackspaceRepeatsAndCharactersReachTextInput)
{
    TextField field;
    // Characters go to the attached delegate, so nothing below would mean anything if this failed.
    ASSERT_TRUE(field.attachWithIME());
    view->onGLFWCharCallback(nullptr, 'a');
    view->onGLFWCharCallback(nullptr, 0xE9);     // é: two bytes of UTF-8
    view->onGLFWCharCallback(nullptr, 0x20AC);   // €: three
    view->onGLFWCharCallback(nullptr, 'b');
    view->onGLFWCharCallback(nullptr, 'c');
    // The literal is split before "bc" because b and c are hex digits and would be read as part of
    // the \xAC escape.
    EXPECT_EQ(field.text, "a\xC3\xA9\xE2\x82\xAC" "bc");

    // The press and the repeat each erase one character, c and then b, while the key listener is
    // told of the press alone. The release erases nothing.
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_BACKSPACE, 22, GLFW_PRESS, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_BACKSPACE, 22, GLFW_REPEAT, 0);
    view->onGLFWKeyCallback(nullptr, GLFW_KEY_BACKSPACE, 22, GLFW_RELEASE, 0);
    EXPECT_EQ(field.text, "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(take(), (Lines{"pressed 7", "released 7"}));
    ASSERT_TRUE(field.detachWithIME());
}

TEST_F(DesktopInput, TheLeftButtonIsTouchZeroAndEveryButtonAMouseEvent)
{
    // x is (60 - 15) / 4.5 = 10. y is 90 / 4.5 = 20 from the top, so 240 - 20 = 220 from the
    // bottom. A move reports button -1, even during the drag below.
    view->onGLFWMouseMoveCallBack(nullptr, 60, 90);
    EXPECT_EQ(take(), (Lines{"move 10,220 button -1"}));  // design points, origin bottom left

    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    EXPECT_TRUE(view->isCaptured());
    view->onGLFWMouseMoveCallBack(nullptr, 105, 180);
    // Button callbacks carry no position, so the release is reported where the last move left the
    // cursor.
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_FALSE(view->isCaptured());
    // Touches keep the view's origin at the top left.
    EXPECT_EQ(take(), (Lines{"touch began 0 10,20", "down 10,220 button 0", "touch moved 0 20,40", "move 20,200 button -1",
                             "touch ended 0 20,40", "up 20,200 button 0"}));

    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0);
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_MIDDLE, 7, 0);  // not a press or a release
    EXPECT_EQ(take(), (Lines{"down 20,200 button 1", "up 20,200 button 1"}));
}

TEST_F(DesktopInput, AClickOutsideTheViewportStartsNoTouch)
{
    // (6 - 15) / 4.5 = -2: mouse events still report a point outside the design area, and only the
    // touch is held back.
    view->onGLFWMouseMoveCallBack(nullptr, 6, 90);  // in the bar left of the design area
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    view->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(take(), (Lines{"move -2,220 button -1", "down -2,220 button 0", "up -2,220 button 0"}));
}

TEST_F(DesktopInput, WithoutADesignEveryClickStartsATouch)
{
    testsupport::Owned<WindowlessView> bare(new WindowlessView());  // replaces the live view; no viewport yet
    bare->setFrameSize(640, 480);
    // Far outside the 640 by 480 frame, yet the click below still starts a touch. With no design
    // size the scale is 1 and y is flipped against a height of 0, giving -5000.
    bare->onGLFWMouseMoveCallBack(nullptr, 5000, 5000);
    take();
    bare->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    bare->onGLFWMouseCallBack(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(take(), (Lines{"touch began 0 5000,5000", "down 5000,-5000 button 0", "touch ended 0 5000,5000",
                             "up 5000,-5000 button 0"}));
}

TEST_F(DesktopInput, ScrollTurnsTheVerticalSignAndZoomScalesTheCursor)
{
    // Scroll callbacks carry offsets only; the position they report comes from this move.
    view->onGLFWMouseMoveCallBack(nullptr, 60, 90);
    take();
    view->onGLFWMouseScrollCallback(nullptr, 0, 1);
    view->onGLFWMouseScrollCallback(nullptr, -2, -3);
    EXPECT_EQ(take(), (Lines{"scroll 0,-1 at 10,220", "scroll -2,3 at 10,220"}));

    view->setFrameZoomFactor(2.0f);
    view->setFrameZoomFactor(2.0f + 1e-8f);  // within the float epsilon: no change
    EXPECT_EQ(view->getFrameZoomFactor(), 2.0f);
    // 120 / 2 = 60 and 180 / 2 = 90, the same frame point as before the zoom, so the same design
    // point results.
    view->onGLFWMouseMoveCallBack(nullptr, 120, 180);  // window pixels: half as many frame pixels
    EXPECT_EQ(take(), (Lines{"move 10,220 button -1"}));
}

TEST_F(DesktopInput, WindowMovesAndResizesPutTheViewportBack)
{
    // A viewport that no layout here would give, so the values checked below can only come from
    // the callback.
    gx::Camera::setDefaultViewport(gx::experimental::Viewport(1, 2, 3, 4));
    view->onGLFWWindowPosCallback(nullptr, 100, 100);
    EXPECT_FLOAT_EQ(gx::Camera::getDefaultViewport()._left, 15);
    EXPECT_FLOAT_EQ(gx::Camera::getDefaultViewport()._width, 1890);

    // Spoiled again, since the first callback has already restored it and the next check would
    // pass without the second one doing anything.
    gx::Camera::setDefaultViewport(gx::experimental::Viewport(1, 2, 3, 4));
    view->onGLFWWindowSizeFunCallback(nullptr, 1920, 1080);
    EXPECT_FLOAT_EQ(gx::Camera::getDefaultViewport()._height, 1080);
}

TEST_F(DesktopInput, ATwiceDenseFramebufferDoublesTheViewportNotTheCursor)
{
    view->onGLFWframebuffersize(nullptr, 3840, 2160);
    EXPECT_EQ(view->getRetinaFactor(), 2);
    // The viewport is scaled by both factors: left 15 * 2 = 30, width 420 * 4.5 * 2 = 3780, height
    // 240 * 4.5 * 2 = 2160. Cursor positions are in window coordinates, so the density doesn't
    // enter into them.
    view->setViewPortInPoints(0, 0, 420, 240);
    EXPECT_FLOAT_EQ(gx::Camera::getDefaultViewport()._left, 30);
    EXPECT_FLOAT_EQ(gx::Camera::getDefaultViewport()._width, 3780);
    EXPECT_FLOAT_EQ(gx::Camera::getDefaultViewport()._height, 2160);
    view->onGLFWMouseMoveCallBack(nullptr, 60, 90);
    EXPECT_EQ(take(), (Lines{"move 10,220 button -1"}));

    view->onGLFWframebuffersize(nullptr, 1920, 1080);  // back on a plain monitor
    EXPECT_EQ(view->getRetinaFactor(), 1);
    view->onGLFWframebuffersize(nullptr, 1000, 1000);  // neither: nothing changes
    EXPECT_EQ(view->getRetinaFactor(), 1);
}

TEST_F(DesktopInput, IconifyingAndFocusReachTheEngine)
{
    // The object is never passed to the view: constructing it is enough for the iconify callback
    // to reach it.
    struct App : gx::Application {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override { calls.push_back("background"); }
        void applicationWillEnterForeground() override { calls.push_back("foreground"); }
        Lines calls;
    } app;
    view->onGLFWWindowIconifyCallback(nullptr, GLFW_TRUE);
    view->onGLFWWindowIconifyCallback(nullptr, GLFW_FALSE);
    EXPECT_EQ(app.calls, (Lines{"background", "foreground"}));

    // These handlers are static and take no view, so this also checks that they find the live one.
    gx::GLFWEventHandler::onGLFWWindowFocusCallback(nullptr, GLFW_TRUE);
    EXPECT_TRUE(view->isWindowFocused());
    gx::GLFWEventHandler::onGLFWWindowFocusCallback(nullptr, GLFW_FALSE);
    EXPECT_FALSE(view->isWindowFocused());
}

TEST_F(DesktopInput, GLFWErrorsAreKeptForTheFailureMessage)
{
    gx::GLFWEventHandler::onGLFWError(0x10009, "GLX: Failed to find a suitable GLXFBConfig");
    // The later error replaces the earlier one; the text keeps the code in hex, then the
    // description on its own line.
    gx::GLFWEventHandler::onGLFWError(0x10001, "The GLFW library is not initialized");
    EXPECT_EQ(view->getLastGLFWError(), "GLFW error 0x10001\nThe GLFW library is not initialized");
}

}  // namespace
