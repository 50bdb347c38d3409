#pragma once
// The players' input each step: buttons read into each player's
// InputComponent, then turned into item use, crafting, pause and menus.
// Main thread only.

struct V3i;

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

    // Teleporting (InputSystem_teleport.cpp): hero 0 holds the teleport
    // item, the area is completed (or the ship), and the level is neither
    // the last nor the one before while the ending item is held.
    static bool canUseTeleport();
    // Between two distinct valid cells, except an overworld refill area
    // and a dungeon level, either way.
    static bool canTeleport(const V3i& from, const V3i& to);
};
