#pragma once
// The players' input each step: buttons read into each player's
// InputComponent, then turned into item use, crafting, pause and menus.
// Main thread only.

// The input-recording mode. During a replay the game reports nothing to the
// community service and takes several replay branches.
enum PlaybackType : int {
    kPlaybackNone = 0,
    kPlaybackPlay = 1,    // recorded input is being played back
    kPlaybackRecord = 2,  // input is being recorded
};

class InputSystem {
public:
    // Starts the step's input: button states advance, controllers are
    // polled, recorded input is replayed or recorded.
    static void preTick(double step);
    // Turns buttons into item use, crafting, waking up, pause and menus.
    static void tick(double step);
    // Ends the step's input.
    static void postTick(double step);

    // The mode; setting it changes nothing else.
    static void setPlaybackMode(PlaybackType mode);
    static PlaybackType getPlaybackMode();
};
