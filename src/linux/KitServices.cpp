// What the game asks of the desktop it runs on, Linux edition: the program
// entry's home folder and desktop entry, the screen, the game window and the
// platform flags.
#include "linux/KitServices.h"
#include "linux/KitServices_testing.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "look/Kit_display.h"
#include "base/Kit_files.h"
#include "base/Kit_platform.h"
#include "base/ValTree.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <GLFW/glfw3.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The X11 window of a GLFW window (GLFW's native header would pull in
// extension headers the game does not otherwise need).
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

// Escapes of a desktop entry's string values.
std::string escapeValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of an Exec line: quoted when it holds a reserved character
// (a blank in the game root is the common one), '%' doubled so it is not
// taken for a field code. The value's own escapes come on top.
std::string execArgument(const std::string& arg)
{
    const bool quoted = arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out = quoted ? "\"" : "";
    for (char c : arg) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out += '\\';
        }
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    if (quoted) {
        out += '"';
    }
    return escapeValue(out);
}

}  // namespace

namespace Kit {

const char* getProductName()
{
    return "Halvaron";
}

const char* getProductVersion()
{
    return "1.0.0";
}

const char* getOSVersion()
{
    return "Linux";
}

std::string getHomeFolder()
{
    std::string home;
    if (const char* env = std::getenv("HOME")) {
        home = env;
    } else if (const passwd* user = getpwuid(getuid())) {
        home = user->pw_dir != nullptr ? user->pw_dir : "";
    }
    if (!home.empty() && home.back() != '/') {
        home += '/';
    }
    return home;
}

std::string desktopEntryText(const std::string& exePath, const std::string& gameRoot,
                             const std::string& iconPath)
{
    const std::string name = escapeValue(getProductName());
    return "[Desktop Entry]\n"
           "Version=" + escapeValue(getProductVersion()) + "\n"
           "Name=" + name + "\n"
           "StartupWMClass=" + name + "\n"
           "Comment=An action role-playing game in a world made anew from every seed\n"
           "Exec=" + execArgument(exePath) + "\n"
           "Path=" + escapeValue(gameRoot) + "\n"
           "Icon=" + escapeValue(iconPath) + "\n"
           "Terminal=false\n"
           "Type=Application\n"
           "Categories=Game;RolePlaying;\n";
}

void writeDesktopEntry(const std::string& home, const std::string& exePath, const std::string& gameRoot)
{
    size_t slash = exePath.rfind('/');
    if (home.empty() || slash == std::string::npos) {
        return;
    }
    const std::string iconPath = exePath.substr(0, slash) + "/icon.png";
    for (const char* candidate : {".local/share/applications/", ".local/applications/"}) {
        const std::string folder = home + candidate;
        if (!directoryExists(folder)) {
            continue;
        }
        const std::string path = folder + "halvaron.desktop";
        if (fileExists(path)) {
            return;
        }
        if (FILE* file = std::fopen(path.c_str(), "w")) {
            const std::string text = desktopEntryText(exePath, gameRoot, iconPath);
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
            chmod(path.c_str(), 0755);
        }
        return;
    }
}

bool saveData(const ValTree& tree, const std::string& path)
{
    return tree.save(path);
}

}  // namespace Kit

// ---- the desktop: X11 ----------------------------------------------------------
//
// The services speak to the X server over a connection of their own, so
// they work whatever the window library does with its own.


namespace {

Display* _display = nullptr;
Window _window = 0;
int _screenWidth = 0;
int _screenHeight = 0;
int _workareaX = 0;
int _workareaY = 0;
int _workareaWidth = 0;
int _workareaHeight = 0;
bool _borderless = false;
bool _wasActive = true;
bool _restartGameFlag = false;

// What a screen that reports no size is taken to be.
constexpr int kFallbackScreenWidth = 420;
constexpr int kFallbackScreenHeight = 240;

Display* display()
{
    if (_display == nullptr) {
        _display = XOpenDisplay(nullptr);
    }
    return _display;
}

void readScreen()
{
    if (_screenWidth > 0 || display() == nullptr) {
        return;
    }
    Screen* screen = DefaultScreenOfDisplay(_display);
    _screenWidth = WidthOfScreen(screen) > 0 ? WidthOfScreen(screen) : kFallbackScreenWidth;
    _screenHeight = HeightOfScreen(screen) > 0 ? HeightOfScreen(screen) : kFallbackScreenHeight;
    _workareaWidth = _screenWidth;
    _workareaHeight = _screenHeight;

    Atom workarea = XInternAtom(_display, "_NET_WORKAREA", True);
    if (workarea == None) {
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(_display, DefaultRootWindow(_display), workarea, 0, 4, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && items == 4) {
        // Format 32 comes as longs, whatever their width.
        const long* area = reinterpret_cast<const long*>(data);
        _workareaX = static_cast<int>(area[0]);
        _workareaY = static_cast<int>(area[1]);
        _workareaWidth = static_cast<int>(area[2]);
        _workareaHeight = static_cast<int>(area[3]);
    }
    if (data != nullptr) {
        XFree(data);
    }
}

// The window the GL view shows the game in; 0 without one.
Window viewWindow()
{
    auto* view = dynamic_cast<gx::GLViewImpl*>(gx::Director::getInstance()->getOpenGLView());
    if (view == nullptr || view->getWindow() == nullptr) {
        return 0;
    }
    return glfwGetX11Window(view->getWindow());
}

Window currentFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(_display, &focus, &revert);
    // PointerRoot and None are no window.
    return focus == PointerRoot ? 0 : focus;
}

// Opens the display and learns the game's window from the GL view (never
// from the focus, which may be another program's window during launch);
// false when either is missing.
bool gameWindow()
{
    if (display() == nullptr) {
        return false;
    }
    if (_window == 0) {
        _window = viewWindow();
    }
    return _window != 0;
}

void activate(Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // asked by an application
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(_display, DefaultRootWindow(_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    XFlush(_display);
}

}  // namespace

// ---- message boxes --------------------------------------------------------------

extern char** environ;

namespace {

// Runs a dialog program found on PATH with argv as given (no shell sees
// them), input on its standard input, and waits for it: its exit status
// with its standard output in output, or -1 when it could not run.
int runDialog(const std::vector<std::string>& args, const std::string& input, std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        return -1;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (failed == 0) {
        // The text is short: it fits the pipe before the dialog reads it. A
        // dialog that ends without reading it (one that failed, or a script
        // standing in for one) must not end the game with SIGPIPE: the signal
        // is held back for the write and a pending one taken back after it.
        fcntl(in[1], F_SETFL, O_NONBLOCK);
        sigset_t pipeSignal;
        sigset_t previous;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
        ssize_t written = write(in[1], input.data(), input.size());
        (void)written;
        if (sigismember(&previous, SIGPIPE) == 0) {
            const timespec none = {0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    close(in[1]);
    if (failed == 0) {
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(out[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0) {
                output.append(buffer, static_cast<size_t>(got));
            }
        }
    }
    close(out[0]);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool desktopPresent()
{
    const char* x11 = std::getenv("DISPLAY");
    return x11 != nullptr && *x11 != '\0';
}

struct Button {
    std::string label;
    int index;
};

// zenity: the first label is OK, the last Cancel, a middle one an extra
// button whose label comes back on standard output. -1: not shown.
int askZenity(const std::string& title, const std::string& text, const std::vector<Button>& buttons)
{
    std::vector<std::string> args = {"zenity", buttons.size() == 1 ? "--info" : "--question", "--no-markup",
                                     "--title=" + title, "--text=" + text, "--ok-label=" + buttons.front().label};
    if (buttons.size() == 3) {
        args.push_back("--extra-button=" + buttons[1].label);
    }
    if (buttons.size() > 1) {
        args.push_back("--cancel-label=" + buttons.back().label);
    }
    std::string output;
    const int status = runDialog(args, "", output);
    if (status == 0) {
        return buttons.front().index;
    }
    if (status != 1) {
        return -1;
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    for (const Button& button : buttons) {
        if (!output.empty() && button.label == output) {
            return button.index;
        }
    }
    return buttons.back().index;
}

// xmessage: each button exits with its own status; the labels lose the two
// characters that its button list reserves. -1: not shown.
int askXmessage(const std::string& title, const std::string& text, const std::vector<Button>& buttons)
{
    constexpr int kFirstStatus = 101;
    std::string list;
    for (size_t i = 0; i < buttons.size(); ++i) {
        std::string label;
        for (char c : buttons[i].label) {
            if (c != ',' && c != ':') {
                label += c;
            }
        }
        list += (i > 0 ? "," : "") + label + ":" + std::to_string(kFirstStatus + static_cast<int>(i));
    }
    std::string output;
    const int status =
        runDialog({"xmessage", "-center", "-title", title, "-buttons", list, "-file", "-"}, text, output);
    if (status < 0) {
        return -1;
    }
    const size_t chosen = static_cast<size_t>(status - kFirstStatus);
    return status >= kFirstStatus && chosen < buttons.size() ? buttons[chosen].index : buttons.back().index;
}

}  // namespace

namespace Kit {

namespace {
MessageBoxHandler messageBoxHandler = nullptr;
}  // namespace

void setMessageBoxHandler(MessageBoxHandler handler)
{
    messageBoxHandler = handler;
}

int messageBox(const std::string& title, const std::string& text, const std::string& button1,
               const std::string& button2, const std::string& button3)
{
    if (messageBoxHandler != nullptr) {
        return messageBoxHandler(title, text, button1, button2, button3);
    }
    std::vector<Button> buttons;
    const std::string* labels[] = {&button1, &button2, &button3};
    for (int i = 0; i < 3; ++i) {
        if (!labels[i]->empty()) {
            buttons.push_back({*labels[i], i});
        }
    }
    if (buttons.empty()) {
        buttons.push_back({"OK", 0});
    }
    if (!desktopPresent()) {
        return buttons.back().index;
    }
    int answer = askZenity(title, text, buttons);
    if (answer < 0) {
        answer = askXmessage(title, text, buttons);
    }
    return answer < 0 ? buttons.back().index : answer;
}

}  // namespace Kit

namespace Kit {

float getScreenScale()
{
    return 1.0f;
}

int getScreenWidth()
{
    readScreen();
    return _screenWidth;
}

int getScreenHeight()
{
    readScreen();
    return _screenHeight;
}

int getVisibleWidth()
{
    readScreen();
    return _workareaWidth;
}

int getVisibleHeight()
{
    readScreen();
    return _workareaHeight;
}

void enableVsync(bool on) {}

void hideMouseCursor()
{
    if (!gameWindow()) {
        return;
    }
    static const char kBlank = 0;
    Pixmap bitmap = XCreateBitmapFromData(_display, _window, &kBlank, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(_display, bitmap, bitmap, &black, &black, 0, 0);
    XDefineCursor(_display, _window, cursor);
    XFreeCursor(_display, cursor);
    XFreePixmap(_display, bitmap);
    XFlush(_display);
}

void hideTitlebar()
{
    if (!gameWindow()) {
        return;
    }
    // flags (decorations valid), functions, decorations, input mode, status
    const long hints[5] = {2, 0, 0, 0, 0};
    Atom motif = XInternAtom(_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(_display, _window, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    _borderless = true;
    activate(_window);
}

void focusWindow()
{
    if (display() == nullptr) {
        return;
    }
    if (Window focus = currentFocus()) {
        activate(focus);
    }
}

bool isActiveWindow()
{
    if (!gameWindow()) {
        return false;
    }
    if (currentFocus() == _window) {
        _wasActive = true;
        return true;
    }
    if (!_wasActive) {
        return false;
    }
    // The focus has just gone elsewhere.
    _wasActive = false;
    if (_borderless || isFullscreen()) {
        XIconifyWindow(_display, _window, 0);
        XFlush(_display);
    }
    return false;
}

bool isAlreadyRunning()
{
    return false;
}

unsigned long getWindowHandle()
{
    return gameWindow() ? _window : 0;
}

void onEnter() {}

void onExit()
{
    if (_display != nullptr) {
        XCloseDisplay(_display);
        _display = nullptr;
    }
    // The window belonged to the display just closed: a later window is
    // found again, and starts out counted as having had the focus.
    _window = 0;
    _wasActive = true;
}

// ---- platform flags -------------------------------------------------------------
// Linux has no platform message box during play, no user sign-out and no
// per-frame platform work.

void preTickUpdate() {}

void updateEngine() {}

bool getRestartGameFlag()
{
    return _restartGameFlag;
}

void setRestartGameFlag(bool restart)
{
    _restartGameFlag = restart;
}

bool getUserSignedOutFlag()
{
    return false;
}

void setUserSignedOutFlag(bool signedOut) {}

void handleUserSignOut() {}

}  // namespace Kit

namespace {
// No box of this desktop's is ever up while a frame runs: only tests raise one.
bool messageBoxShown = false;
}  // namespace

bool MsgBox::isDisplayed()
{
    return messageBoxShown;
}

void KitServicesTesting::showMessageBox(bool shown)
{
    messageBoxShown = shown;
}
