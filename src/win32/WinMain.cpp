// Program entry of the Windows build. The game takes no command-line
// options; the program's own folder is the working folder and the start of
// the game-root search.
#include "play/Game.h"
#include "base/Kit_files.h"
#include "win32/CrashHandler.h"
#include "win32/WindowsText.h"

#include <string>

#include <windows.h>

namespace {

// The program's full path, in UTF-16 as Windows keeps it: the ANSI form
// turns a folder named outside the system's code page into question marks,
// and the game's paths are UTF-8 everywhere else.
std::wstring programPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::wstring();
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut short: a longer path than MAX_PATH
    }
}

void setWorkingDirectoryAndGameRoot()
{
    std::wstring wide = programPath();
    const size_t cut = wide.rfind(L'\\');
    if (cut != std::wstring::npos) {
        wide.resize(cut);
    }
    SetCurrentDirectoryW(wide.c_str());
    std::string folder = Kit::toUtf8(wide.c_str());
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
