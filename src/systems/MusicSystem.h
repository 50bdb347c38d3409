#pragma once
// The adaptive music: its clock, parameters and faders follow the
// place and the action.
// Main thread only.

class MusicSystem {
public:
    // Advances the music clock, its parameters and faders.
    static void animate(double frameTime, double alpha);
};
