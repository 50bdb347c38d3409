#pragma once
// The adaptive music: its clock, parameters and faders follow the
// place and the action.
// Main thread only.

#include <string>

class Area;

class MusicSystem {
public:
    // ---- the current and the pending music -------------------------------------
    // A music is an "event:" path or a sound file name. The pending one
    // starts with play(); the current one plays until it is faded, stopped
    // or replaced.
    static void setMusicFile(const std::string& name);
    // Starts the pending music, fading the current one out over what has
    // passed of its fade period. Nothing without a pending music, with the
    // setting "noMusic", or while the silence timer runs (the pending one
    // then waits); the music already playing is not started again.
    static void play();
    // The same with the area's music made pending first.
    static void play(const Area& area);
    static void stop();
    static void pause(bool paused);
    static bool isPaused();
    static bool isPlaying();
    // The current music's name contains the text.
    static bool isMusicFile(const std::string& text);
    // Fades the current music out over seconds and forgets it; nothing
    // without a current music. Without seconds: over what has passed of
    // the current fade period (60 / bpm x beats per bar x fade bars).
    static void fade(double seconds);
    static void fade();
    // While the silence timer runs no music starts. Negative values are
    // ignored.
    static double getSilenceTimer();
    static void setSilenceTimer(double seconds);
    static bool hasSilenceTimer();
    // Everything back to the start; the sounds themselves are not stopped.
    static void clear();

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

    // Queues a value for the playing music event; a later value of the same
    // name replaces it; an empty name is ignored.
    static void setParameter(const std::string& name, float value);
};
