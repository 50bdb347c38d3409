#pragma once
// What the game says about itself and asks of the desktop it runs on, in the
// same words on every platform; each platform defines these
// (src/linux/KitServices.cpp, src/win32/KitServices.cpp). Main thread only.

#include <string>

class ValTree;

namespace Kit {

const char* getProductName();
const char* getProductVersion();
const char* getOSVersion();

// ---- screen and window ------------------------------------------------------
// The default screen's size and the desktop's work area (the screen less
// its panels), read once and kept for the run; 0 without a display.
float getScreenScale();
int getScreenWidth();
int getScreenHeight();
int getVisibleWidth();
int getVisibleHeight();
void enableVsync(bool on);
// The game window (the GL view's) gets an invisible cursor.
void hideMouseCursor();
// Removes the game window's decorations and asks for it to be activated.
void hideTitlebar();
// Asks the window manager to activate the window that has the focus.
void focusWindow();
// Whether the game window has the keyboard focus. A borderless or
// full-screen window is iconified once when it loses the focus.
bool isActiveWindow();
bool isAlreadyRunning();
// Shows title and text with one to three buttons (empty labels are left
// out) and waits for the player: the index of the chosen label, 0 for
// button1. Closing the box, or having no desktop to show it on, answers the
// last label given.
int messageBox(const std::string& title, const std::string& text, const std::string& button1,
               const std::string& button2 = "", const std::string& button3 = "");
// Where messageBox sends its questions instead of the desktop while set
// (null: the desktop again); the handler's answer is messageBox's. Tests
// script the player's answers with it.
using MessageBoxHandler = int (*)(const std::string& title, const std::string& text, const std::string& button1,
                                  const std::string& button2, const std::string& button3);
void setMessageBoxHandler(MessageBoxHandler handler);
// The game window's native id for the controller library; 0 without one.
unsigned long getWindowHandle();

// Writes a tree-text record to a file through a temporary file that then
// replaces it (ValTree::save); false, with a log line, when any step fails,
// for example when the folder does not exist.
[[nodiscard]] bool saveData(const ValTree& tree, const std::string& path);

// ---- life cycle and platform flags -----------------------------------------
// Hooks at launch and at exit (the exit closes the display connection).
void onEnter();
void onExit();
// Called by the main loop every frame before the steps.
void preTickUpdate();
void updateEngine();
// A restart of the whole game asked for by the platform.
bool getRestartGameFlag();
void setRestartGameFlag(bool restart);
bool getUserSignedOutFlag();
void setUserSignedOutFlag(bool signedOut);
void handleUserSignOut();

}  // namespace Kit

// A platform message box that play must wait for.
class MsgBox {
public:
    static bool isDisplayed();
};
