// Program entry of the Linux build. The game takes no command-line options;
// the arguments only serve to find the game root.
#include <csignal>
#include <ctime>

#include "Kit.h"
#include "KitServices.h"

namespace {

// Async-signal-safe: Kit::exit only records the request; the loop acts on
// it on the main thread.
void term(int)
{
    Kit::exit(false);
}

// Stands in for the game's application loop until the game shell exists:
// the log is open, and the program waits for its way out.
int runUntilExit()
{
    Kit::logOpen();
    Kit::log("%s %s on %s", Kit::getProductName(), Kit::getProductVersion(), Kit::getOSVersion());
    const timespec frame{0, 16 * 1000 * 1000};
    while (!Kit::exitRequested()) {
        nanosleep(&frame, nullptr);
    }
    Kit::log("Game exiting cleanly");
    Kit::logClose();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    struct sigaction action = {};
    action.sa_handler = term;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);

    Kit::setArchiveFilename("Assets.zp");
    Kit::autoSetGameRoot(argc, argv);
    Kit::writeDesktopEntry(Kit::getHomeFolder(), Kit::getExecutablePath(), Kit::getGameRoot());

    return runUntilExit();
}
