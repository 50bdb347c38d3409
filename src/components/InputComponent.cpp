#include "components/InputComponent.h"

#include "Game.h"
#include "Tick.h"

InputComponent::InputComponent()
{
    states.fill(kUp);
    pressTimes.fill(-1.0);
    releaseTimes.fill(-1.0);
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

bool InputComponent::setButtonDown(ButtonType b, bool down)
{
    if (!active) {
        return true;
    }
    if (b < 0 || b >= static_cast<ButtonType>(states.size())) {
        return false;
    }
    uint32_t& state = states[b];
    if (down) {
        if (state == kPressed || state == kHeld) {
            return true;
        }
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
    for (ButtonType b : {first, second}) {
        if (b != kButtonNone) {
            setButtonDown(b, down);
        }
    }
    if (!down) {
        return;
    }
    for (ButtonType b : {kButtonUp, kButtonLeft, kButtonDown, kButtonRight}) {
        if (b != first && b != second && states[b] == kHeld) {
            states[b] = kReleased;
            releaseTimes[b] = 0;
        }
    }
}

CompassDir InputComponent::adjustDir(CompassDir dir) const
{
    if (dir == kCompassNone) {
        return kCompassNone;
    }
    const int side = (Tick::getTick() & 1) == 0 ? 1 : -1;
    int candidate = dir;
    for (int step = 0; step <= 4; ++step) {
        for (int sign : {1, -1}) {
            if (step == 0 && sign == -1) {
                continue;
            }
            candidate = ((dir + sign * side * step) % 8 + 8) % 8;
            if (isCompassDirAllowed(static_cast<CompassDir>(candidate), flags)) {
                return static_cast<CompassDir>(candidate);
            }
        }
    }
    return static_cast<CompassDir>(candidate);
}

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
        states[b] = kUp;
    }
}

bool InputComponent::didReleaseButton(ButtonType b, bool ignorePause) const
{
    if (!active || b < 0 || b >= static_cast<ButtonType>(states.size()) || (!ignorePause && Game::isPaused())) {
        return false;
    }
    return (states[b] & kReleased) != 0;
}

void InputComponent::setCooldowns(double seconds)
{
    cooldowns.fill(seconds);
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
    if (!active || b < 0 || b >= static_cast<ButtonType>(states.size()) || (!ignorePause && Game::isPaused())) {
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
    switch (findLatestDirectionalButton(true)) {
    case kButtonUp: d = kCompassN; break;
    case kButtonLeft: d = kCompassW; break;
    case kButtonDown: d = kCompassS; break;
    case kButtonRight: d = kCompassE; break;
    default: return kCompassNone;
    }
    return isCompassDirAllowed(d, flags) ? d : kCompassNone;
}
