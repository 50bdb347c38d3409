/*
 * Turns raw button and direction input into per-button states that last a known number of ticks,
 * and answers questions about them. A press goes from kPressed to kHeld and a release from
 * kReleased to kUp, one step for each call of tickButtonStates, so the setters and queries rely on
 * that call coming once a tick. Press and release times are ages in the unit of dt, with -1 for
 * never, and the double tap and latest direction searches compare them. Item slots have separate
 * cooldowns and use counts.
 */
#include "components/InputComponent.h"

#include <algorithm>

#include "play/Game.h"
#include "base/Kit_parse.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "base/Words.h"

namespace {

// Mask for a button that is down, whether the press is new or already a tick old.
constexpr uint32_t kDown = InputComponent::kPressed | InputComponent::kHeld;

bool isButton(ButtonType b)
{
    return b >= 0 && b < kNumButtons;
}

}  // namespace

InputComponent::InputComponent()
{
    states.fill(kUp);
    pressTimes.fill(-1.0);
    releaseTimes.fill(-1.0);
}

// A negative argument leaves the component inactive and without directions. The first two slots
// allow one use more than the number given, so 2 and 0 become limits of 3 and 1; the other four
// slots allow one.
InputComponent::InputComponent(int a, int b) : InputComponent()
{
    active = a >= 0 && b >= 0;
    useLimits = {{static_cast<uint32_t>(a + 1), static_cast<uint32_t>(b + 1), 1, 1, 1, 1}};
    flags = active ? kCompassAll : 0;
}

InputComponent::InputComponent(const ValTree& input) : InputComponent()
{
    active = true;
    useLimits.fill(1);
    flags = static_cast<uint32_t>(Kit::parseFlags(input.getChild("flags").getStr(), Words::kInputFlags));
}

bool InputComponent::empty() const
{
    return !active;
}

bool InputComponent::operator==(const InputComponent& o) const
{
    return active == o.active && states == o.states && pressTimes == o.pressTimes &&
           releaseTimes == o.releaseTimes && cooldowns == o.cooldowns &&
           doubleTapLock == o.doubleTapLock && uses == o.uses && useLimits == o.useLimits &&
           flags == o.flags;
}

// Returns whether the button is now in the state asked for; false means the change was refused and
// has to be asked again after a tick. An inactive component answers true and changes nothing.
bool InputComponent::setButtonDown(ButtonType b, bool down)
{
    if (!active) {
        return true;
    }
    if (!isButton(b)) {
        return false;
    }
    uint32_t& state = states[b];
    if (down) {
        if (state == kPressed || state == kHeld) {
            return true;
        }
        // A release must be seen for its tick before the button can go down again, otherwise a
        // quick second press would hide it.
        if (state == kReleased) {
            return false;
        }
        state = kPressed;
        pressTimes[b] = 0;
        return true;
    }
    if (state == kReleased || state == kUp) {
        return true;
    }
    // Likewise a new press cannot be let go before a tick has made it kHeld, so a very short tap
    // is still noticed.
    if (state == kPressed) {
        return false;
    }
    state = kReleased;
    releaseTimes[b] = 0;
    return true;
}

void InputComponent::setButtonDown(CompassDir dir, bool down)
{
    if (!active) {
        return;
    }
    ButtonType first = kButtonNone;
    ButtonType second = kButtonNone;
    Constants::compassDirToButtons(dir, first, second);
    // A refused button no longer counts as part of the direction.
    for (ButtonType* b : {&first, &second}) {
        if (*b != kButtonNone && !setButtonDown(*b, down)) {
            *b = kButtonNone;
        }
    }
    if (!down) {
        return;
    }
    // A new direction replaces the old one: with up and right held, asking for east releases up. A
    // button still in kPressed is left alone, since it has not had its tick yet.
    for (ButtonType b : {kButtonUp, kButtonLeft, kButtonDown, kButtonRight}) {
        if (b != first && b != second && states[b] == kHeld) {
            states[b] = kReleased;
            releaseTimes[b] = 0;
        }
    }
}

// Finds the allowed direction nearest to the one wanted by stepping outwards on the ring of eight,
// trying both sides at each distance.
CompassDir InputComponent::adjustDir(CompassDir dir) const
{
    if (dir == kCompassNone) {
        return kCompassNone;
    }
    // The tick's parity picks the side tried first, so ties do not favour one turn. From 0 an even
    // tick tries 0, 1, 7, 2, 6 and so on, an odd one 0, 7, 1, 6, 2.
    const int side = (Tick::getTick() & 1) == 0 ? 1 : -1;
    int candidate = dir;
    for (int step = 0; step <= 4; ++step) {
        for (int sign : {1, -1}) {
            if (step == 0 && sign == -1) {
                continue;
            }
            // The remainder of a negative number is negative in C++, so 8 is added before the
            // second remainder: -1 becomes 7.
            candidate = ((dir + sign * side * step) % 8 + 8) % 8;
            if (isCompassDirAllowed(static_cast<CompassDir>(candidate), flags)) {
                return static_cast<CompassDir>(candidate);
            }
        }
    }
    return static_cast<CompassDir>(candidate);
}

// Keeps the rules of the single button: one just released is not pressed again, and one just
// pressed is not released.
void InputComponent::setAllButtonsDown(bool down)
{
    if (!active) {
        return;
    }
    for (int b = 0; b < kNumButtons; ++b) {
        if (down && (states[b] == kUp || states[b] == 0)) {
            states[b] = kPressed;
            pressTimes[b] = 0;
        } else if (!down && states[b] == kHeld) {
            states[b] = kReleased;
            releaseTimes[b] = 0;
        }
    }
}

void InputComponent::tickButtonStates(double dt)
{
    for (int b = 0; b < kNumButtons; ++b) {
        // The else matters: a button moves one step per call, so kPressed and kReleased are each
        // visible for one tick.
        if (states[b] == kPressed) {
            states[b] = kHeld;
        } else if (states[b] == kReleased) {
            states[b] = kUp;
        }
        // Ages below 0 mean the event never happened and must not start to grow.
        if (pressTimes[b] >= 0) {
            pressTimes[b] += dt;
        }
        if (releaseTimes[b] >= 0) {
            releaseTimes[b] += dt;
        }
    }
}

// Forgets what was pressed and used, but keeps the setup: active, the use limits and the flags.
void InputComponent::clear()
{
    states.fill(kUp);
    pressTimes.fill(-1.0);
    releaseTimes.fill(-1.0);
    cooldowns.fill(0.0);
    uses.fill(0);
    doubleTapLock = 0;
}

void InputComponent::clearDirection()
{
    for (ButtonType b : {kButtonUp, kButtonLeft, kButtonDown, kButtonRight}) {
        // Goes straight to kUp, past kReleased, so no release is reported for these buttons.
        states[b] = kUp;
    }
}

bool InputComponent::didReleaseButton(ButtonType b, bool ignorePause) const
{
    if (!active || !isButton(b) || (!ignorePause && Game::isPaused())) {
        return false;
    }
    return (states[b] & kReleased) != 0;
}

void InputComponent::setCooldowns(double seconds)
{
    cooldowns.fill(seconds);
}

bool InputComponent::setCooldown(int slot, double seconds)
{
    if (!Constants::isValidEquipIndex(slot)) {
        return false;
    }
    cooldowns[slot] = seconds;
    // Each call counts as a use, even with 0 seconds, and the count stops at the slot's limit:
    // with a limit of 3 it runs 1, 2, 3, 3.
    uses[slot] = std::min(uses[slot] + 1, useLimits[slot]);
    return true;
}

bool InputComponent::hasCooldown(int slot) const
{
    return Constants::isValidEquipIndex(slot) && cooldowns[slot] > 0;
}

bool InputComponent::hasButtonsDown(bool ignorePause) const
{
    for (int b = 0; b < kNumButtons; ++b) {
        if (isButtonDown(b, ignorePause)) {
            return true;
        }
    }
    return false;
}

bool InputComponent::hasButtonsDown(const std::vector<ButtonType>& buttons, bool ignorePause) const
{
    for (ButtonType b : buttons) {
        if (isButton(b) && isButtonDown(b, ignorePause)) {
            return true;
        }
    }
    return false;
}

bool InputComponent::didReleaseButtons(bool ignorePause) const
{
    for (int b = 0; b < kNumButtons; ++b) {
        if (didReleaseButton(b, ignorePause)) {
            return true;
        }
    }
    return false;
}

bool InputComponent::didReleaseButtons(const std::vector<ButtonType>& buttons, bool) const
{
    for (ButtonType b : buttons) {
        if (isButton(b) && didReleaseButton(b, true)) {
            return true;
        }
    }
    return false;
}

// Finds a button that is down again soon after its last release; the lowest button number wins.
ButtonType InputComponent::findDoubleTap(double window) const
{
    if (!active || doubleTapLock > 0 || Game::isPaused()) {
        return kButtonNone;
    }
    for (int b = 0; b < kNumButtons; ++b) {
        // Both times are ages, so their difference is the gap between release and new press:
        // released 0.30 ago and pressed 0.10 ago is a gap of 0.20. Both grow together, so the tap
        // keeps being found while the button is held, unless doubleTapLock is set. A first ever
        // press has no release time and is passed over.
        if ((states[b] & kDown) != 0 && pressTimes[b] >= 0 && releaseTimes[b] >= 0 &&
            releaseTimes[b] - pressTimes[b] <= window) {
            return b;
        }
    }
    return kButtonNone;
}

bool InputComponent::hasCooldowns() const
{
    for (const double cooldown : cooldowns) {
        if (cooldown > 0) {
            return true;
        }
    }
    return false;
}

bool InputComponent::isButtonDown(ButtonType b, bool ignorePause) const
{
    if (!active || !isButton(b) || (!ignorePause && Game::isPaused())) {
        return false;
    }
    return (states[b] & (kPressed | kHeld)) != 0;
}

ButtonType InputComponent::findLatestDirectionalButton(bool ignorePause) const
{
    ButtonType best = kButtonNone;
    for (ButtonType b : {kButtonUp, kButtonLeft, kButtonDown, kButtonRight}) {
        if (!isButtonDown(b, ignorePause)) {
            continue;
        }
        // The smallest age is the latest press. On a tie the earlier button in the list stays.
        if (best == kButtonNone || (pressTimes[b] >= 0 && pressTimes[b] < pressTimes[best])) {
            best = b;
        }
    }
    return best;
}

CompassDir InputComponent::getCompassDirection(bool ignorePause) const
{
    if (!active || (!ignorePause && Game::isPaused())) {
        return kCompassNone;
    }
    // A button released this tick still counts here, so letting go of right while up is held gives
    // north-east for one more tick and then north.
    const auto engaged = [&](ButtonType b) { return (states[b] & (kPressed | kHeld | kReleased)) != 0; };
    const bool up = engaged(kButtonUp);
    const bool left = engaged(kButtonLeft);
    const bool down = engaged(kButtonDown);
    const bool right = engaged(kButtonRight);
    if (up && right && !left && !down) {
        return kCompassNE;
    }
    if (down && right && !up && !left) {
        return kCompassSE;
    }
    if (down && left && !up && !right) {
        return kCompassSW;
    }
    if (up && left && !right && !down) {
        return kCompassNW;
    }
    CompassDir d = kCompassNone;
    // Reached with one button, opposite buttons or three and more. The latest press decides, and a
    // button merely released no longer counts, so a lone release gives no direction. The pause was
    // checked above, hence true.
    switch (findLatestDirectionalButton(true)) {
    case kButtonUp: d = kCompassN; break;
    case kButtonLeft: d = kCompassW; break;
    case kButtonDown: d = kCompassS; break;
    case kButtonRight: d = kCompassE; break;
    default: return kCompassNone;
    }
    return isCompassDirAllowed(d, flags) ? d : kCompassNone;
}
