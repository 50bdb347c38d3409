// Program entry of the Linux build. The game takes no command-line options;
// the arguments only serve to find the game root.
#include <csignal>

#include "play/Game.h"
#include "base/Kit_files.h"
#include "linux/KitServices.h"

namespace {

// Only records the request: the frame loop acts on it on the main thread,
// where ending the director is safe, so the game leaves through its exit
// list.
void term(int)
{
    Kit::requestExit();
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

    Game game;
    return gx::Application::getInstance()->run();
}
