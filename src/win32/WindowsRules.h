#pragma once
// The decisions of the Windows services that need no Windows to make: the
// texts, numbers and answers they compute from what the system reports.
// Kept apart from the API calls (win32/KitServices.cpp) so the Linux test
// build checks them too.

#include <string>

namespace WindowsRules {

// The screen sizes the game is given never fall below what its smallest
// window needs; the window itself is still placed at the measured size.
int clampScreenWidth(int measured);
int clampScreenHeight(int measured);

// "Windows " + the release's name + the bitness + "major.minor.build.revision",
// from kernel32's file version. Releases without a name here (6.0, anything
// not yet known) get none: the bitness follows "Windows " directly.
std::string osVersionText(unsigned major, unsigned minor, unsigned build, unsigned revision, bool wow64);

// The buttons a message box shows for its labels (the yes, no and cancel
// labels in the order the game passes them; empty means left out).
enum class BoxButtons { ok, yesNo, yesNoCancel };
BoxButtons boxButtonsFor(const std::string& yes, const std::string& no, const std::string& cancel);
// Whether the box's button texts must be changed: anything but a lone "OK".
bool wantsRelabel(const std::string& yes, const std::string& no, const std::string& cancel);

// The button that closed a box, as the game counts: 0 for the first label,
// 1 for the second, 2 for the third. It follows from the box's buttons alone,
// whether or not relabelling them worked: an unrelabelled "No" is still the
// second answer, never the first.
enum class BoxPress { yes, no, cancel, other };
int boxAnswer(BoxButtons buttons, BoxPress press);

// The multimedia timer period asked for at start, from the timer's range:
// the finest period it offers, at least 1 ms and at most its coarsest; 0
// (leave the timer alone) when even that is 50 ms or more.
unsigned timerPeriod(unsigned periodMin, unsigned periodMax);

// The "disableVsync" value a frame cap implies: vertical sync would hold a
// cap above 60 frames a second back to the display's rate, so it goes off.
const char* vsyncSettingForRate(float rate);

}  // namespace WindowsRules
