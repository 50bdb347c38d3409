#pragma once
// Fixed steps of the menu widget with a player's buttons, as the tests of
// the menu screens drive it on the hand clock (support/HandClock.h).
#include <algorithm>
#include <vector>

#include "base/Constants.h"
#include "components/InputComponent.h"
#include "front/Interface.h"
#include "support/HandClock.h"

namespace gltest {

// One step with the buttons in the list down (all others up); the widget's
// answer. Last step's presses and releases age first, as the input system
// ages them at the end of a step.
inline bool menuStep(InputComponent& input, const std::vector<ButtonType>& down)
{
    testsupport::fakeNow += 1.0 / 60;
    input.tickButtonStates(1.0 / 60);
    for (ButtonType b = 0; b < 12; ++b) {
        (void)input.setButtonDown(b, std::find(down.begin(), down.end(), b) != down.end());
    }
    return Interface::get()->tick(1.0 / 60);
}

// A tap: down for a few steps, then the release step; the widget's answer
// in that step. Then the clock moves on by pause (the key repeat waits a
// moment between moves).
inline bool menuTap(InputComponent& input, ButtonType b, double pause)
{
    for (int i = 0; i < 3; ++i) {
        (void)menuStep(input, {b});
    }
    const bool open = menuStep(input, {});
    testsupport::fakeNow += pause;
    return open;
}

}  // namespace gltest
