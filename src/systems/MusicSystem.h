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

    // Advances the music clock, its parameters and faders: the parameters
    // queued since the last frame reach the playing music event.
    static void animate(double frameTime, double alpha);

    // ---- what plays ------------------------------------------------------------
    // The music to start with the next play().
    static void setMusicFile(const std::string& name);
    // Starts the pending music in place of the playing one: an "event:"
    // path as a sound event (the queued parameters go with it), any other
    // name as a looping file. Nothing without a pending name, with the
    // setting "noMusic", or when the pending music plays already.
    static void play();
    // Stops the playing music.
    static void stop();
    // The playing music's name contains text.
    static bool isMusicFile(const std::string& text);

    // ---- parameters ------------------------------------------------------------
    // Queues a value for the playing music event; a later value of the same
    // name replaces it; an empty name is ignored.
    static void setParameter(const std::string& name, float value);
};
