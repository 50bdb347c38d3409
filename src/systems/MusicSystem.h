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
    // The area's music changes to name while the player is in it: nothing
    // while the silence timer runs; the area keeps the name, and in boss,
    // before-boss and boss-switch areas, the sword cave and the two
    // mini-boss places the current music fades out over seconds.
    static void fade(Area& area, double seconds, const std::string& name);
    // Parameters for the music: a later value of a name replaces the
    // earlier one (a playing event gets it at once); an empty name is
    // ignored. 0 for a name never set; a new music forgets them.
    static void setParameter(const std::string& name, float value);
    static float getParameter(const std::string& name);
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
    // reach the music event that plays by then.
    static void animate(double frameTime, double alpha);
};
