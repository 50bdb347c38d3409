// The front end's colours and the menus' key repeat.
#include "front/Interfaces.h"

#include <cmath>

#include "base/Constants.h"
#include "base/Kit_shapes.h"
#include "components/InputComponent.h"
#include "front/Interface.h"
#include "scene/GXMenuItem.h"
#include "look/Kit_display.h"

const gx::Color3B kFontColorInGame(253, 245, 232);
const gx::Color3B kDefaultCursorColor(255, 255, 255);

namespace Interfaces {

const gx::Color3B kFontColor(167, 170, 154);
const gx::Color3B kSaturatedCursorColor(253, 177, 59);
const gx::Color3B kAlternateCursorColor(216, 178, 187);
const gx::Color3B kPermadeathColor = mix(kFontColor, gx::Color3B(191, 0, 0), 0.5);
const gx::Vec2 kMappingButtonOffset(-12, 0);

namespace {

// The time of the last repeated move, and of the start of the current hold
// (0: nothing held).
double lastInputTime = 0;
double startInputTime = 0;
// The arrows that made the last repeated move: only their own releases
// within the repeat delay after it are the end of that hold, not a tap.
uint32_t repeatedButtons = 0;

constexpr double kRepeatDelay = 0.333;
constexpr double kRepeatInterval = 0.2;

}  // namespace

void disableChoice(Choice& choice)
{
    if (gx::MenuItem* item = choice.getMenuItem()) {
        item->setEnabled(false);
    }
}

void resetButtonRepeat()
{
    lastInputTime = 0;
    startInputTime = 0;
    repeatedButtons = 0;
}

void runButtonRepeat(const InputComponent& input, bool& up, bool& down, bool& left, bool& right)
{
    const double now = std::fabs(Kit::time());
    const bool held = input.hasButtonsDown(true);
    const bool fresh = now - lastInputTime > kRepeatDelay;
    bool repeat = false;
    if (held) {
        if (startInputTime == 0) {
            startInputTime = now;
        }
        repeat = now - startInputTime > kRepeatDelay;
        if (repeat) {
            startInputTime += kRepeatInterval;
        }
    } else {
        startInputTime = 0;
    }
    const auto pressed = [&](ButtonType b) {
        const bool isDown = input.isButtonDown(b, true);
        // A held arrow's release soon after it repeated ends the hold; any
        // other arrow's release is a tap of its own and moves.
        const bool released = input.didReleaseButton(b, true) && (fresh || (repeatedButtons & (1u << b)) == 0);
        return repeat ? (released || isDown) : released;
    };
    up = pressed(kButtonUp);
    down = pressed(kButtonDown);
    left = pressed(kButtonLeft);
    right = pressed(kButtonRight);
    if (repeat && (up || down || left || right)) {
        lastInputTime = now;
        repeatedButtons = (up ? 1u << kButtonUp : 0u) | (down ? 1u << kButtonDown : 0u) |
                          (left ? 1u << kButtonLeft : 0u) | (right ? 1u << kButtonRight : 0u);
    }
}

}  // namespace Interfaces
