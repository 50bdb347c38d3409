#pragma once
// The players' input each step: buttons read into each player's
// InputComponent, then turned into item use, crafting, pause and menus.
// Main thread only.

class InputSystem {
public:
    // Starts the step's input: button states advance, controllers are
    // polled, recorded input is replayed or recorded.
    static void preTick(double step);
    // Turns buttons into item use, crafting, waking up, pause and menus.
    static void tick(double step);
    // Ends the step's input.
    static void postTick(double step);
};
