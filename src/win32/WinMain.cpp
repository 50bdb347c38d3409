// Program entry of the Windows build. The game takes no command-line
// options; the program's own folder is the working folder and the start of
// the game-root search.
#include "play/Game.h"
#include "base/Kit_files.h"
#include "win32/CrashHandler.h"

#include <string>

#include <windows.h>

namespace {

void setWorkingDirectoryAndGameRoot()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    const size_t cut = folder.rfind('\\');
    if (cut != std::string::npos) {
        folder.resize(cut);
    }
    SetCurrentDirectoryA(folder.c_str());
    Kit::setArchiveFilename("Assets.zp");
    // The folder itself, not the program's path: the search begins above it.
    char* paths[] = {folder.data(), nullptr};
    Kit::autoSetGameRoot(0, paths);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // A processor fault never reaches the catch below: the crash handler
    // reports it and ends the process with -1.
    CrashHandler::install();
    try {
        setWorkingDirectoryAndGameRoot();
        // No screen saver or sleep while the game runs.
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
        Game game;
        return gx::Application::getInstance()->run();
    } catch (...) {
        return -1;
    }
}
