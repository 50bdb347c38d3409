#pragma once
// The adaptive music: its clock, parameters and faders follow the
// place and the action.
// Main thread only.

#include <string>

class MusicSystem {
public:
    // Where the long world pieces stopped, so they resume there, also in a
    // saved game: "path seconds" pairs in path order, joined by blanks;
    // pieces at 0 are left out.
    static std::string getPositions();
    // Replaces the positions with those of such a text (a last unpaired
    // part is ignored; a later pair of a path wins).
    static void setPositions(const std::string& text);

    // The music clock's tempo in beats per minute: 120 until a piece sets
    // its own; not clamped.
    static void setBpm(double bpm);
    static double getBpm();

    // Advances the music clock, its parameters and faders.
    static void animate(double frameTime, double alpha);
};
