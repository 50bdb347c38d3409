// The desktop services against X servers of the test's own (Xvfb without a
// window manager), with a real GLFW window and a second X client that moves
// the focus and watches the messages sent to the root window. The services
// keep their connection, window and sizes for the run, so each case runs in
// a fresh child process and reports what it saw as text.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "look/Kit_display.h"
#include "base/Kit_platform.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"
#include "support/InChild.h"
#include "support/TestSupport.h"

extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);
extern char** environ;

namespace {

// An Xvfb server on a free display, stopped with the object.
class XServer {
public:
    explicit XServer(const char* screen)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Its chatter stays out of the test's output.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) {
            _pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (_pid > 0 && poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }
    ~XServer()
    {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            waitpid(_pid, nullptr, 0);
        }
    }

    std::string display;  // empty when the server did not start

private:
    pid_t _pid = -1;
};

// Runs body(report) in a child connected to display; what it appended to
// report, or why it failed.
template <typename Body>
std::string inChildOn(const std::string& display, Body body)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("report.txt");
    const int status = gametest::inChild([&] {
        setenv("DISPLAY", display.c_str(), 1);
        std::string report;
        body(report);
        testsupport::writeFile(path, report);
    });
    if (status != 0) {
        return "child failed with status " + std::to_string(status);
    }
    return testsupport::readFile(path);
}

std::string yesNo(bool value)
{
    return value ? "yes" : "no";
}

// The game's window, made as the game makes it and given to the director.
Window openGameWindow()
{
    gx::GLContextAttrs attrs = {8, 8, 8, 8, 0, 0};
    gx::GLView::setGLContextAttrs(attrs);
    gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron", gx::Rect(0, 0, 320, 200), 1.0f);
    if (view == nullptr) {
        return 0;
    }
    gx::Director::getInstance()->setOpenGLView(view);
    return glfwGetX11Window(view->getWindow());
}

// The second client: it owns another program's window, moves the focus
// and counts the messages that reach the root window.
class OtherClient {
public:
    OtherClient() : _display(XOpenDisplay(nullptr))
    {
        if (_display == nullptr) {
            return;
        }
        const Window root = DefaultRootWindow(_display);
        XSelectInput(_display, root, SubstructureNotifyMask);
        window = XCreateSimpleWindow(_display, root, 400, 0, 100, 100, 0, 0, 0);
        XMapWindow(_display, window);
        XSync(_display, False);
    }
    ~OtherClient()
    {
        if (_display != nullptr) {
            XCloseDisplay(_display);
        }
    }

    bool ok() const { return _display != nullptr; }

    void focus(Window target)
    {
        // A window takes the focus only once it is viewable.
        for (int i = 0; i < 200; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(_display, target, &attributes) != 0 && attributes.map_state == IsViewable) {
                break;
            }
            usleep(10000);
        }
        XSetInputFocus(_display, target, RevertToParent, CurrentTime);
        XSync(_display, False);
    }

    // The client messages of that type sent to the root since the last
    // call, as "window data0 data2" lines.
    std::vector<std::string> messages(const char* type)
    {
        XSync(_display, False);
        const Atom atom = XInternAtom(_display, type, False);
        std::vector<std::string> out;
        while (XPending(_display) > 0) {
            XEvent event{};
            XNextEvent(_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom) {
                out.push_back(std::to_string(event.xclient.window) + " " + std::to_string(event.xclient.data.l[0]) +
                              " " + std::to_string(event.xclient.data.l[2]));
            }
        }
        return out;
    }

    // Sets the root's work area, or deletes it for an empty list.
    void setWorkArea(const std::vector<long>& area)
    {
        const Atom atom = XInternAtom(_display, "_NET_WORKAREA", False);
        if (area.empty()) {
            XDeleteProperty(_display, DefaultRootWindow(_display), atom);
        } else {
            XChangeProperty(_display, DefaultRootWindow(_display), atom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(area.data()), static_cast<int>(area.size()));
        }
        XSync(_display, False);
    }

    Window window = 0;

private:
    Display* _display;
};

// What xprop reads of a window's decoration hints.
std::string motifHints(Window window)
{
    const std::string command = "xprop -id " + std::to_string(window) + " _MOTIF_WM_HINTS 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    return out;
}

#define REQUIRE_SERVER(server)                                          \
    if ((server).display.empty()) {                                     \
        FAIL() << "Xvfb did not start";                                 \
    }

TEST(KitServicesX11, ScreenAndWorkArea)
{
    XServer wide("1920x1080x24");
    XServer small("1280x720x24");
    REQUIRE_SERVER(wide);
    REQUIRE_SERVER(small);
    struct Case {
        const XServer& server;
        std::vector<long> workArea;
        const char* expected;  // screen, then visible size
    };
    const Case cases[] = {
        {wide, {0, 32, 1920, 1048}, "1920x1080 1920x1048"},  // a 32-pixel panel on top
        {wide, {}, "1920x1080 1920x1080"},                  // no window manager says anything
        {wide, {0, 32, 1920}, "1920x1080 1920x1080"},       // not four numbers
        {small, {}, "1280x720 1280x720"},
    };
    for (const Case& c : cases) {
        const std::string report = inChildOn(c.server.display, [&](std::string& out) {
            OtherClient desktop;
            desktop.setWorkArea(c.workArea);
            out += std::to_string(Kit::getScreenWidth()) + "x" + std::to_string(Kit::getScreenHeight()) + " " +
                   std::to_string(Kit::getVisibleWidth()) + "x" + std::to_string(Kit::getVisibleHeight());
            // Read once for the run: a later change and closing the
            // connection do not change the answers.
            desktop.setWorkArea({0, 0, 800, 600});
            Kit::onExit();
            if (Kit::getVisibleWidth() != std::stoi(out.substr(out.find(' ') + 1))) {
                out += " (changed)";
            }
            desktop.setWorkArea({});
        });
        EXPECT_EQ(report, c.expected);
    }
}

TEST(KitServicesX11, WithoutADisplayNothingIsAnsweredOrDone)
{
    const std::string report = inChildOn("127.0.0.1:9999", [](std::string& out) {
        Kit::hideTitlebar();
        Kit::hideMouseCursor();
        Kit::focusWindow();
        out += std::to_string(Kit::getScreenWidth()) + " " + std::to_string(Kit::getVisibleHeight()) + " " +
               yesNo(Kit::isActiveWindow()) + " " + std::to_string(Kit::getWindowHandle());
        Kit::onExit();
    });
    EXPECT_EQ(report, "0 0 no 0");
}

TEST(KitServicesX11, HideTitlebarStripsTheGameWindowAndActivatesIt)
{
    XServer server("1280x720x24");
    REQUIRE_SERVER(server);
    const std::string report = inChildOn(server.display, [](std::string& out) {
        OtherClient other;
        const Window game = openGameWindow();
        if (!other.ok() || game == 0) {
            out += "no window";
            return;
        }
        // Another program has the focus while the game starts: the services
        // still work on the game's own window.
        other.focus(other.window);
        other.messages("_NET_ACTIVE_WINDOW");
        Kit::hideMouseCursor();
        Kit::hideTitlebar();
        out += motifHints(game);
        out += "other: " + motifHints(other.window);
        for (const std::string& line : other.messages("_NET_ACTIVE_WINDOW")) {
            out += "activate " + std::string(line == std::to_string(game) + " 1 " + std::to_string(game) ? "game" : line) + "\n";
        }
        out += "handle " + std::string(Kit::getWindowHandle() == game ? "game" : "other") + "\n";
        out += "active " + yesNo(Kit::isActiveWindow()) + "\n";
        Kit::onExit();
    });
    EXPECT_EQ(report,
              "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0, 0x0, 0x0\n"
              "other: _MOTIF_WM_HINTS:  not found.\n"
              "activate game\n"
              "handle game\n"
              "active no\n");
}

TEST(KitServicesX11, LosingTheFocusIconifiesABorderlessOrFullScreenWindowOncePerLoss)
{
    XServer server("1280x720x24");
    REQUIRE_SERVER(server);
    struct Case {
        const char* name;
        bool borderless;
        bool fullscreen;
        const char* expected;
    };
    const Case cases[] = {
        {"borderless", true, false, "yes no no no yes no no iconified 2"},
        {"full screen", false, true, "yes no no no yes no no iconified 2"},
        {"windowed", false, false, "yes no no no yes no no iconified 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string report = inChildOn(server.display, [&](std::string& out) {
            OtherClient other;
            const Window game = openGameWindow();
            if (!other.ok() || game == 0) {
                out += "no window";
                return;
            }
            Kit::setIsFullscreen(c.fullscreen);
            other.focus(game);
            if (c.borderless) {
                Kit::hideTitlebar();
            }
            out += yesNo(Kit::isActiveWindow());
            other.focus(other.window);
            for (int i = 0; i < 3; ++i) {
                out += " " + yesNo(Kit::isActiveWindow());
            }
            other.focus(game);
            out += " " + yesNo(Kit::isActiveWindow());
            other.focus(other.window);
            for (int i = 0; i < 2; ++i) {
                out += " " + yesNo(Kit::isActiveWindow());
            }
            int iconified = 0;
            for (const std::string& line : other.messages("WM_CHANGE_STATE")) {
                iconified += line == std::to_string(game) + " 3 0" ? 1 : 100;  // 3: iconic
            }
            out += " iconified " + std::to_string(iconified);
            Kit::onExit();
        });
        EXPECT_EQ(report, c.expected);
    }
}

}  // namespace
