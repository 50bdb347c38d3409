#include "platform/GXCommon.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/GXConsole.h"
#include "runtime/gxTypes.h"

// Last: Xlib's macros (None, Status, Bool) would clash with names above.
#include <X11/Xlib.h>

extern char** environ;

namespace gx {

namespace {

bool desktopPresent()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Runs a program found on PATH with the arguments as given (no shell ever sees
// them) and waits for it. stdinFd, when not -1, becomes its standard input.
// False when it could not be started or could not show anything (a dialog
// closed by the player answers 0 or 1).
bool runAndWait(const char* const argv[], int stdinFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd != -1) {
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    }
    pid_t pid = 0;
    int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

bool showWithZenity(const std::string& msg, const std::string& title)
{
    // Plain text, not markup: a "<" or "&" in the message stays as written.
    const std::string titleArg = "--title=" + title;
    const std::string textArg = "--text=" + msg;
    const char* const argv[] = {"zenity", "--error", "--no-markup", titleArg.c_str(), textArg.c_str(), nullptr};
    return runAndWait(argv, -1);
}

bool showWithXmessage(const std::string& msg, const std::string& title)
{
    // The text goes in through standard input, so no part of it can be read
    // as an option. The pipe is filled before the dialog starts, so writing
    // never waits on it; a text longer than the pipe holds is cut.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    size_t offset = 0;
    while (offset < msg.size()) {
        ssize_t written = write(fds[1], msg.data() + offset, msg.size() - offset);
        if (written <= 0) {
            break;
        }
        offset += static_cast<size_t>(written);
    }
    close(fds[1]);
    const char* const argv[] = {"xmessage", "-center", "-title", title.c_str(), "-file", "-", nullptr};
    bool shown = runAndWait(argv, fds[0]);
    close(fds[0]);
    return shown;
}

}  // namespace

void MessageBox(const char* msg, const char* title)
{
    const std::string message = msg != nullptr ? msg : "";
    const std::string heading = title != nullptr ? title : "";
    log("%s: %s", heading.c_str(), message.c_str());
    if (!desktopPresent()) {
        return;
    }
    if (!showWithZenity(message, heading)) {
        showWithXmessage(message, heading);
    }
}

// ---- device services -----------------------------------------------------------------

int Device::getDPI()
{
    static int dpi = -1;
    if (dpi == -1) {
        // Without a display (or one that states no size) there is nothing to
        // measure: 96 is the density desktops assume.
        dpi = 96;
        if (Display* display = XOpenDisplay(nullptr)) {
            const int millimetres = DisplayWidthMM(display, 0);
            if (millimetres > 0) {
                dpi = static_cast<int>(DisplayWidth(display, 0) * 25.4 / millimetres + 0.5);
            }
            XCloseDisplay(display);
        }
    }
    return dpi;
}

}  // namespace gx
