/*
 * Pure functions turn measured sizes, version numbers, box labels and a frame rate into the values
 * the Windows services use, and keep no state between calls. A message box needs two of them in
 * order: boxButtonsFor picks the button set from the labels, then boxAnswer reads the press
 * against that same set.
 */
#include "win32/WindowsRules.h"

#include <algorithm>

namespace WindowsRules {

namespace {
constexpr int kMinScreenWidth = 840;
constexpr int kMinScreenHeight = 480;
constexpr unsigned kCoarsestTimerPeriod = 50;
constexpr float kHighestSyncedRate = 60.0f;

const char* releaseName(unsigned major, unsigned minor)
{
    if (major == 10) {
        return "10 ";
    }
    if (major != 6) {
        return "";
    }
    switch (minor) {
    case 1: return "7 ";
    case 2: return "8 ";
    case 3: return "8.1 ";
    default: return "";
    }
}
}  // namespace

int clampScreenWidth(int measured)
{
    return std::max(measured, kMinScreenWidth);
}

int clampScreenHeight(int measured)
{
    return std::max(measured, kMinScreenHeight);
}

std::string osVersionText(unsigned major, unsigned minor, unsigned build, unsigned revision, bool wow64)
{
    return std::string("Windows ") + releaseName(major, minor) + (wow64 ? "64-bit " : "32-bit ") +
           std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + "." +
           std::to_string(revision);
}

BoxButtons boxButtonsFor(const std::string& yes, const std::string& no, const std::string& cancel)
{
    if (!wantsRelabel(yes, no, cancel)) {
        return BoxButtons::ok;
    }
    // A cancel label asks for three buttons even when the no label is empty, so cancel keeps its
    // answer of 2.
    if (!cancel.empty()) {
        return BoxButtons::yesNoCancel;
    }
    return no.empty() ? BoxButtons::ok : BoxButtons::yesNo;
}

bool wantsRelabel(const std::string& yes, const std::string& no, const std::string& cancel)
{
    return yes != "OK" || !no.empty() || !cancel.empty();
}

int boxAnswer(BoxButtons buttons, BoxPress press)
{
    if (buttons == BoxButtons::ok) {
        return 0;
    }
    if (press == BoxPress::no) {
        return 1;
    }
    if (press == BoxPress::cancel && buttons == BoxButtons::yesNoCancel) {
        return 2;
    }
    // Yes, other and a cancel press on a yesNo box all end here as the first answer.
    return 0;
}

unsigned timerPeriod(unsigned periodMin, unsigned periodMax)
{
    // The upper bound is applied last and wins: a range of 0 to 1000 gives 1, a range of 60 to 100
    // gives 60 and so 0.
    const unsigned period = std::min(std::max(periodMin, 1u), periodMax);
    return period >= kCoarsestTimerPeriod ? 0 : period;
}

const char* vsyncSettingForRate(float rate)
{
    return rate > kHighestSyncedRate ? "1" : "0";
}

}  // namespace WindowsRules
