// The Windows services against the real Windows API, run under Wine on an
// 800 x 600 screen (scripts/build-windows.sh): version resources, the screen
// and the game window, the message box clicked from inside its own modal
// loop, the timer and vertical sync in a real GL context.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>

#include <windows.h>
#include <mmsystem.h>

#include "base/Kit_platform.h"
#include "win32/KitServices_testing.h"
#include "win32/WindowsProc.h"
#include "win32/WindowsRules.h"
#include "win32/WindowsText.h"

namespace {

class WindowsServices : public ::testing::Test {
protected:
    void SetUp() override { KitServicesTesting::reset(); }
    void TearDown() override { KitServicesTesting::reset(); }
};

// A plain top-level window of this thread, shown and made active.
class TestWindow {
public:
    explicit TestWindow(DWORD classStyle = 0)
    {
        WNDCLASSW windowClass{};
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassW(&windowClass);
        _window = CreateWindowExW(0, kClassName, L"Halvaron", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
        ShowWindow(_window, SW_SHOW);
        SetForegroundWindow(_window);
        SetActiveWindow(_window);
        pump();
    }
    ~TestWindow()
    {
        DestroyWindow(_window);
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    HWND get() const { return _window; }

    static void pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

private:
    static constexpr const wchar_t* kClassName = L"HalvaronTestWindow";
    HWND _window = nullptr;
};

// ---- version texts ----------------------------------------------------------------

TEST_F(WindowsServices, VersionTextsComeFromTheProgramsResource)
{
#if HALVARON_VERSION_RESOURCE
    EXPECT_STREQ("Halvaron Test", Kit::getProductName());
    EXPECT_STREQ("0.9.7 \xC3\xA9t\xC3\xA9", Kit::getProductVersion());
    const std::string os = Kit::getOSVersion();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(os, match, std::regex(R"(Windows (7 |8 |8\.1 |10 )?(32|64)-bit (\d+)\.(\d+)\.\d+\.\d+)")))
        << os;
    // A 64-bit program is on 64-bit Windows whatever WOW64 says.
    EXPECT_EQ(sizeof(void*) == 8 || KitServicesTesting::isWow64() ? "64" : "32", match[2].str());
    // The name part belongs to the numbers that follow it.
    const std::string expectedName =
        WindowsRules::osVersionText(std::stoul(match[3]), std::stoul(match[4]), 0, 0, false).substr(8);
    EXPECT_EQ(expectedName.substr(0, match[1].length()), match[1].str()) << os;
#else
    // Without a resource the defaults stay and no OS text is made.
    EXPECT_STREQ("Game", Kit::getProductName());
    EXPECT_STREQ("1.0", Kit::getProductVersion());
    EXPECT_STREQ("", Kit::getOSVersion());
#endif
}

TEST_F(WindowsServices, Wow64FollowsThePrefix)
{
    // Only 64-bit Windows has a folder for its 32-bit programs, and only a
    // 32-bit program runs through it.
    wchar_t folder[MAX_PATH];
    const bool has32BitFolder = GetSystemWow64DirectoryW(folder, MAX_PATH) != 0;
    EXPECT_EQ(sizeof(void*) == 4 && has32BitFolder, KitServicesTesting::isWow64());
}

// ---- screen and window --------------------------------------------------------

TEST_F(WindowsServices, SmallScreenIsClampedButTheWindowIsNot)
{
    ASSERT_EQ(800, GetSystemMetrics(SM_CXSCREEN)) << "run on an 800 x 600 screen, as scripts/build-windows.sh does";
    ASSERT_EQ(600, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(840, Kit::getScreenWidth());
    EXPECT_EQ(600, Kit::getScreenHeight());
    EXPECT_EQ(840, Kit::getVisibleWidth());
    EXPECT_EQ(600, Kit::getVisibleHeight());
    EXPECT_EQ(800, KitServicesTesting::measuredWidth());
    EXPECT_EQ(0, KitServicesTesting::monitorX());
    EXPECT_EQ(0, KitServicesTesting::monitorY());

    TestWindow window;
    Kit::hideTitlebar();
    TestWindow::pump();
    EXPECT_EQ(window.get(), reinterpret_cast<HWND>(static_cast<std::uintptr_t>(Kit::getWindowHandle())));
    // No caption and no frame; the system keeps the bits it always sets.
    const LONG style = GetWindowLongW(window.get(), GWL_STYLE);
    EXPECT_EQ(0, style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << std::hex << style;
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(GetWindowLongW(window.get(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT rect{};
    GetWindowRect(window.get(), &rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(800, rect.right);
    EXPECT_EQ(600, rect.bottom);
    EXPECT_TRUE(Kit::isActiveWindow());
}

// ---- message box ----------------------------------------------------------------

// The player, played by a timer that fires inside the box's modal loop:
// reads the buttons' texts and presses one.
struct Player {
    int press = IDOK;
    std::string texts[3];  // IDYES, IDNO, IDCANCEL ... or IDOK in the first
    bool sawBox = false;
};
Player player;

std::string buttonText(HWND box, int id)
{
    char text[64] = {};
    if (GetDlgItem(box, id) == nullptr) {
        return "-";
    }
    GetDlgItemTextA(box, id, text, sizeof text);
    return text;
}

void CALLBACK pressButton(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND box = FindWindowW(L"#32770", L"Halvaron box");
    if (box == nullptr) {
        return;
    }
    KillTimer(nullptr, timer);
    player.sawBox = true;
    const bool hasYes = GetDlgItem(box, IDYES) != nullptr;
    player.texts[0] = buttonText(box, hasYes ? IDYES : IDOK);
    player.texts[1] = buttonText(box, IDNO);
    player.texts[2] = buttonText(box, IDCANCEL);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(player.press, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(box, player.press)));
}

int answerBox(int press, const char* yes, const char* no, const char* cancel)
{
    player = Player{};
    player.press = press;
    SetTimer(nullptr, 0, 50, pressButton);
    return Kit::messageBox("Halvaron box", "Send a report?", yes, no, cancel);
}

TEST_F(WindowsServices, MessageBoxShowsTheLabelsAndAnswersByButton)
{
    struct Case {
        const char* yes;
        const char* no;
        const char* cancel;
        bool hookFails;
        int press;
        int answer;
        const char* texts[3];
    };
    const Case cases[] = {
        // A plain error box: one OK button, always 0.
        {"OK", "", "", false, IDOK, 0, {"OK", "-", "-"}},
        // The crash-report offer: three relabelled buttons.
        {"Yes", "Yes, Always", "No", false, IDYES, 0, {"Yes", "Yes, Always", "No"}},
        {"Yes", "Yes, Always", "No", false, IDNO, 1, {"Yes", "Yes, Always", "No"}},
        {"Yes", "Yes, Always", "No", false, IDCANCEL, 2, {"Yes", "Yes, Always", "No"}},
        // Two buttons.
        {"Quit", "Stay", "", false, IDNO, 1, {"Quit", "Stay", "-"}},
        // A lone custom label: the OK box keeps its button's own text.
        {"Understood", "", "", false, IDOK, 0, {"OK", "-", "-"}},
        // No hook: the system's texts, but the same buttons and answers, so
        // the second button never counts as the first.
        {"Yes", "Yes, Always", "No", true, IDNO, 1, {"&Yes", "&No", "Cancel"}},
        {"Yes", "Yes, Always", "No", true, IDCANCEL, 2, {"&Yes", "&No", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.yes) + "/" + c.no + "/" + c.cancel + " press " + std::to_string(c.press) +
                     (c.hookFails ? " without hook" : ""));
        KitServicesTesting::setHookFails(c.hookFails);
        EXPECT_EQ(c.answer, answerBox(c.press, c.yes, c.no, c.cancel));
        ASSERT_TRUE(player.sawBox);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.texts[i], player.texts[i]) << "button " << i;
        }
    }
}

TEST_F(WindowsServices, MessageBoxHandlerAnswersInsteadOfTheDesktop)
{
    Kit::setMessageBoxHandler([](const std::string&, const std::string&, const std::string&, const std::string&,
                                 const std::string&) { return 2; });
    EXPECT_EQ(2, Kit::messageBox("t", "x", "Yes", "Yes, Always", "No"));
    Kit::setMessageBoxHandler(nullptr);
}

// ---- timer and vertical sync ------------------------------------------------------

TEST_F(WindowsServices, TimerPeriodIsTheFinestTheTimerOffers)
{
    TIMECAPS caps{};
    ASSERT_EQ(static_cast<MMRESULT>(TIMERR_NOERROR), timeGetDevCaps(&caps, sizeof caps));
    Kit::onEnter();
    const unsigned expected = caps.wPeriodMin <= 1 ? 1 : caps.wPeriodMin;
    EXPECT_EQ(expected < 50 ? expected : 0u, KitServicesTesting::timerPeriod());
    Kit::onExit();
}

TEST_F(WindowsServices, VsyncSwitchesTheSwapIntervalOfTheCurrentContext)
{
    TestWindow window(CS_OWNDC);
    HDC dc = GetDC(window.get());
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &format), &format));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(wglMakeCurrent(dc, context));

    using GetSwapIntervalFn = int(WINAPI*)();
    auto getSwapInterval = Kit::glProc<GetSwapIntervalFn>("wglGetSwapIntervalEXT");
    ASSERT_NE(nullptr, wglGetProcAddress("wglSwapIntervalEXT"));
    ASSERT_NE(nullptr, getSwapInterval);
    Kit::enableVsync(false);
    EXPECT_EQ(0, getSwapInterval());
    Kit::enableVsync(true);
    EXPECT_EQ(1, getSwapInterval());

    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window.get(), dc);
}

// ---- text ---------------------------------------------------------------------------

TEST_F(WindowsServices, TextConvertsBetweenUtf8AndUtf16)
{
    const char* utf8 = "Halvaron \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E";
    const std::wstring utf16 = Kit::toUtf16(utf8);
    EXPECT_EQ((std::wstring{L'H', L'a', L'l', L'v', L'a', L'r', L'o', L'n', L' ', 0xE9, L't', 0xE9, L' ', 0x20AC,
                            L' ', 0xD834, 0xDD1E}),
              utf16);
    EXPECT_EQ(utf8, Kit::toUtf8(utf16.c_str()));
    EXPECT_EQ("", Kit::toUtf8(L""));
    EXPECT_EQ("", Kit::toUtf8(nullptr));
    EXPECT_EQ(L"", Kit::toUtf16(nullptr));
    // Text that is not UTF-8, and a lone surrogate, convert to nothing.
    EXPECT_EQ(L"", Kit::toUtf16("bad \xFF byte"));
    const wchar_t lone[] = {L'a', 0xD800, 0};
    EXPECT_EQ("", Kit::toUtf8(lone));
}

}  // namespace
