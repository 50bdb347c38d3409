// What the game asks of the desktop it runs on, Windows edition: the screen
// and its monitors, the program's version texts and the system's, the game
// window (borderless restyle, focus, cursor), the message box, the timer
// resolution and vertical sync. The decisions themselves live in
// win32/WindowsRules.cpp; this file makes the calls.
//
// Main thread only. Values are measured or read on first use and kept.

#include "base/Kit_platform.h"
#include "win32/KitServices_testing.h"
#include "win32/WindowsProc.h"
#include "win32/WindowsRules.h"
#include "win32/WindowsText.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <windows.h>
#include <mmsystem.h>

namespace {

int _screenWidth = 0;
int _screenHeight = 0;
int _monitorX = 0;
int _monitorY = 0;
std::vector<RECT> _monitors;
HWND _window = nullptr;
bool _borderless = false;
bool _wasActive = true;
std::string _productName;
std::string _productVersion;
std::string _osVersion;
std::string _yesText;
std::string _noText;
std::string _cancelText;
HHOOK _hook = nullptr;
unsigned _timerPeriod = 0;
bool _hookFails = false;
bool _restartGameFlag = false;

// ---- screen metrics --------------------------------------------------------------

BOOL CALLBACK monitorEnumProc(HMONITOR, HDC, LPRECT rect, LPARAM)
{
    _monitors.push_back(*rect);
    return TRUE;
}

// The whole monitor (task bar included) that holds the game window, or the
// mouse cursor while there is no window yet.
RECT getMonitorRect()
{
    HMONITOR monitor = nullptr;
    if (_window != nullptr) {
        monitor = MonitorFromWindow(_window, MONITOR_DEFAULTTONEAREST);
    } else {
        POINT cursor{};
        GetCursorPos(&cursor);
        monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        return RECT{0, 0, _screenWidth, _screenHeight};
    }
    return info.rcMonitor;
}

void initScreenMetrics()
{
    if (_screenWidth > 0) {
        return;
    }
    // Physical pixels, also on a display scaled above 100 %.
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    _monitorX = 0;
    _monitorY = 0;
    _screenWidth = GetDeviceCaps(screen, HORZRES);
    _screenHeight = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    EnumDisplayMonitors(nullptr, nullptr, monitorEnumProc, 0);
    if (_monitors.size() >= 2) {
        const RECT rect = getMonitorRect();
        _monitorX = rect.left;
        _monitorY = rect.top;
        _screenWidth = std::abs(rect.right - rect.left);
        _screenHeight = std::abs(rect.bottom - rect.top);
    }
}

// ---- version texts ---------------------------------------------------------------

bool isWow64()
{
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process = Kit::moduleProc<IsWow64ProcessFn>(GetModuleHandleW(L"kernel32"), "IsWow64Process");
    BOOL wow64 = FALSE;
    if (isWow64Process == nullptr || !isWow64Process(GetCurrentProcess(), &wow64)) {
        return false;
    }
    return wow64 != FALSE;
}

// A 64-bit program runs only on 64-bit Windows; a 32-bit one there runs
// under WOW64.
bool runsOn64BitWindows()
{
    return sizeof(void*) == 8 || isWow64();
}

// The language-neutral version calls are missing from the 32-bit MinGW
// import library, so they are found in version.dll when needed.
using GetFileVersionInfoSizeExFn = DWORD(WINAPI*)(DWORD, LPCWSTR, LPDWORD);
using GetFileVersionInfoExFn = BOOL(WINAPI*)(DWORD, LPCWSTR, DWORD, DWORD, LPVOID);

bool readOSVersion()
{
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length > MAX_PATH) {
        return false;
    }
    const std::wstring path = std::wstring(folder) + L"\\kernel32.dll";
    HMODULE version = LoadLibraryW(L"version.dll");
    if (version == nullptr) {
        return false;
    }
    auto sizeEx = Kit::moduleProc<GetFileVersionInfoSizeExFn>(version, "GetFileVersionInfoSizeExW");
    auto infoEx = Kit::moduleProc<GetFileVersionInfoExFn>(version, "GetFileVersionInfoExW");
    bool done = false;
    DWORD ignored = 0;
    const DWORD size = sizeEx != nullptr ? sizeEx(FILE_VER_GET_NEUTRAL, path.c_str(), &ignored) : 0;
    if (size > 0 && infoEx != nullptr) {
        std::vector<unsigned char> info(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedSize = 0;
        if (infoEx(FILE_VER_GET_NEUTRAL, path.c_str(), 0, size, info.data()) &&
            VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) && fixed != nullptr &&
            fixedSize > 0) {
            _osVersion = WindowsRules::osVersionText(HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                                     HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                                                     runsOn64BitWindows());
            done = true;
        }
    }
    FreeLibrary(version);
    return done;
}

// The text of one string of the US English, Unicode block; empty when the
// resource lacks it.
bool queryString(const std::vector<unsigned char>& info, const wchar_t* name, std::string& out)
{
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr) {
        return false;
    }
    out = Kit::toUtf8(value);
    return true;
}

void readVersionResource()
{
    if (!_productName.empty() || !_productVersion.empty()) {
        return;
    }
    _productName = "Game";
    _productVersion = "1.0";
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) {
        return;
    }
    std::vector<unsigned char> info(size);
    if (!GetFileVersionInfoW(path, 0, size, info.data())) {
        return;
    }
    std::string name;
    std::string version;
    if (queryString(info, L"ProductName", name) && queryString(info, L"ProductVersion", version)) {
        _productName = name;
        _productVersion = version;
        readOSVersion();
    }
}

// ---- the game window -------------------------------------------------------------

HWND gameWindow()
{
    if (_window == nullptr) {
        _window = GetActiveWindow();
    }
    return _window;
}

void placeOnTop()
{
    SetWindowPos(_window, HWND_TOPMOST, _monitorX, _monitorY, _screenWidth, _screenHeight, SWP_NOSENDCHANGING);
}

// ---- message box -----------------------------------------------------------------

LRESULT CALLBACK messageBoxHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HCBT_ACTIVATE) {
        return CallNextHookEx(_hook, code, wParam, lParam);
    }
    HWND box = reinterpret_cast<HWND>(wParam);
    if (box == nullptr) {
        return 0;
    }
    const std::pair<const std::string*, int> buttons[] = {{&_yesText, IDYES}, {&_noText, IDNO},
                                                          {&_cancelText, IDCANCEL}};
    for (const auto& [text, id] : buttons) {
        if (text->empty()) {
            continue;
        }
        if (HWND button = GetDlgItem(box, id)) {
            // The game's button labels are plain ASCII.
            SetWindowTextA(button, text->c_str());
        }
    }
    return 0;
}

WindowsRules::BoxPress pressOf(int id)
{
    switch (id) {
    case IDYES: return WindowsRules::BoxPress::yes;
    case IDNO: return WindowsRules::BoxPress::no;
    case IDCANCEL: return WindowsRules::BoxPress::cancel;
    default: return WindowsRules::BoxPress::other;
    }
}

UINT boxType(WindowsRules::BoxButtons buttons)
{
    switch (buttons) {
    case WindowsRules::BoxButtons::yesNoCancel: return MB_ICONERROR | MB_YESNOCANCEL;
    case WindowsRules::BoxButtons::yesNo: return MB_ICONERROR | MB_YESNO;
    case WindowsRules::BoxButtons::ok: break;
    }
    return MB_ICONERROR;
}

Kit::MessageBoxHandler _messageBoxHandler = nullptr;

}  // namespace

namespace Kit {

const char* getProductName()
{
    readVersionResource();
    return _productName.c_str();
}

const char* getProductVersion()
{
    readVersionResource();
    return _productVersion.c_str();
}

const char* getOSVersion()
{
    readVersionResource();
    return _osVersion.c_str();
}

float getScreenScale()
{
    return 1.0f;
}

int getScreenWidth()
{
    initScreenMetrics();
    return WindowsRules::clampScreenWidth(_screenWidth);
}

int getScreenHeight()
{
    initScreenMetrics();
    return WindowsRules::clampScreenHeight(_screenHeight);
}

// Windows gives the game the whole monitor: there is no separate work area.
int getVisibleWidth()
{
    return getScreenWidth();
}

int getVisibleHeight()
{
    return getScreenHeight();
}

void enableVsync(bool on)
{
    // Looked up at every call: the function belongs to the current context.
    using SwapIntervalFn = BOOL(WINAPI*)(int);
    if (auto swapInterval = glProc<SwapIntervalFn>("wglSwapIntervalEXT")) {
        swapInterval(on ? 1 : 0);
    }
}

void hideMouseCursor()
{
    ShowCursor(FALSE);
}

void hideTitlebar()
{
    _borderless = true;
    if (gameWindow() == nullptr) {
        return;
    }
    initScreenMetrics();
    SendMessageW(_window, WM_SYSCOMMAND, SC_RESTORE, 0);
    SetWindowLongW(_window, GWL_STYLE, 0);
    ShowWindow(_window, SW_SHOW);
    placeOnTop();
}

void focusWindow()
{
    if (gameWindow() != nullptr) {
        ShowWindow(_window, SW_SHOW);
    }
}

bool isActiveWindow()
{
    gameWindow();
    const bool active = GetActiveWindow() != nullptr;
    if (_borderless && _window != nullptr && active != _wasActive) {
        if (active) {
            placeOnTop();
        } else {
            // Behind every other window, where it was and as big as it was.
            SetWindowPos(_window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        }
    }
    _wasActive = active;
    return active;
}

bool isAlreadyRunning()
{
    return false;
}

unsigned long getWindowHandle()
{
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(gameWindow()));
}

void setMessageBoxHandler(MessageBoxHandler handler)
{
    _messageBoxHandler = handler;
}

int messageBox(const std::string& title, const std::string& text, const std::string& button1,
               const std::string& button2, const std::string& button3)
{
    if (_messageBoxHandler != nullptr) {
        return _messageBoxHandler(title, text, button1, button2, button3);
    }
    _yesText = button1;
    _noText = button2;
    _cancelText = button3;
    const WindowsRules::BoxButtons buttons = WindowsRules::boxButtonsFor(_yesText, _noText, _cancelText);
    if (WindowsRules::wantsRelabel(_yesText, _noText, _cancelText) && !_hookFails) {
        _hook = SetWindowsHookExW(WH_CBT, messageBoxHookProc, nullptr, GetCurrentThreadId());
    }
    const int pressed = MessageBoxW(nullptr, toUtf16(text.c_str()).c_str(), toUtf16(title.c_str()).c_str(),
                                    boxType(buttons));
    if (_hook != nullptr) {
        UnhookWindowsHookEx(_hook);
        _hook = nullptr;
    }
    // Without the hook the buttons keep the system's texts, but they are the
    // same buttons: a "No" is still the second answer.
    return WindowsRules::boxAnswer(buttons, pressOf(pressed));
}

void onEnter()
{
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOERROR) {
        _timerPeriod = WindowsRules::timerPeriod(caps.wPeriodMin, caps.wPeriodMax);
    }
    if (_timerPeriod != 0) {
        timeBeginPeriod(_timerPeriod);
    }
}

void onExit()
{
    if (_timerPeriod != 0) {
        timeEndPeriod(_timerPeriod);
    }
}

// ---- platform flags -------------------------------------------------------------
// The desktop build has no user sign-out and no per-frame platform work.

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

// The box is modal: no frame of play runs while it is shown.
bool MsgBox::isDisplayed()
{
    return false;
}

namespace KitServicesTesting {

void reset()
{
    _screenWidth = 0;
    _screenHeight = 0;
    _monitorX = 0;
    _monitorY = 0;
    _monitors.clear();
    _window = nullptr;
    _borderless = false;
    _wasActive = true;
    _productName.clear();
    _productVersion.clear();
    _osVersion.clear();
    _timerPeriod = 0;
    _hookFails = false;
}

void setHookFails(bool fails)
{
    _hookFails = fails;
}

bool isWow64()
{
    return ::isWow64();
}

int monitorX()
{
    return _monitorX;
}

int monitorY()
{
    return _monitorY;
}

int measuredWidth()
{
    return _screenWidth;
}

int measuredHeight()
{
    return _screenHeight;
}

unsigned timerPeriod()
{
    return _timerPeriod;
}

}  // namespace KitServicesTesting
