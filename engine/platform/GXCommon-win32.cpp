#include "platform/GXCommon.h"

#include <filesystem>
#include <string>
#include <windows.h>

#include "runtime/GXConsole.h"

// <windows.h> names MessageBoxW "MessageBox"; the engine's own comes next.
#undef MessageBox

namespace gx {

void MessageBox(const char* msg, const char* title)
{
    const std::string message = msg != nullptr ? msg : "";
    const std::string heading = title != nullptr ? title : "";
    log("%s: %s", heading.c_str(), message.c_str());
    MessageBoxW(nullptr, std::filesystem::u8path(message).wstring().c_str(),
                std::filesystem::u8path(heading).wstring().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

// ---- device services -----------------------------------------------------------------

int Device::getDPI()
{
    static int dpi = -1;
    if (dpi == -1) {
        // 96 is the density Windows assumes where the screen tells none.
        dpi = 96;
        if (HDC screen = GetDC(nullptr)) {
            const int measured = GetDeviceCaps(screen, LOGPIXELSX);
            if (measured > 0) {
                dpi = measured;
            }
            ReleaseDC(nullptr, screen);
        }
    }
    return dpi;
}

}  // namespace gx
