#pragma once
// The game shell's process-wide play facts: the local players' entities,
// the play time of the current game and the in-game clock, and the
// testing-release switch. All of it is static state of Game.cpp; the
// fixed-step clock advances the two times.
// Main thread only.

#include <cstdint>

class Game {
public:
    // The entity of local player 0 or 1; 0 for none and for any other index.
    static uint32_t getMyPlayerEid(int index);
    // Stores the entity of local player 0 or 1 and logs it; other indexes
    // change nothing.
    static void setMyPlayerEid(uint32_t eid, int index);

    // Play time of the current game; every whole minute of it also counts
    // towards the players' total-time statistic.
    static double getPlayTime();
    static void addPlayTime(double seconds);
    // The in-game clock: one day lasts 600 s of game time.
    static double getGameTime();
    static void addGameTime(double seconds);

    // Testing releases end themselves after 90 s of play time stepped.
    static bool isTestingRelease();
    static void setTestingRelease(bool testing);
};
