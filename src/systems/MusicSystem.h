#pragma once
// The adaptive music: its clock, parameters and faders follow the
// place and the action.
// Main thread only.

#include <string>

class Area;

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

    // ---- what plays --------------------------------------------------------------
    // The pending music: the next play() starts it. A new non-empty name
    // forgets the parameters the last music was given.
    static void setMusicFile(const std::string& name);
    // Starts the pending music ("event:" paths as events, other names as
    // looping files) after fading out the current one; nothing while the
    // silence timer runs (the name stays pending) or for the music that
    // plays already (the pending name is dropped).
    static void play();
    // The current music fades out over seconds (an event plays its own
    // fade-out); afterwards nothing is current.
    static void fade(double seconds);
    // The area's music changes to name while the player is in it: nothing
    // while the silence timer runs; the area keeps the name, and in boss,
    // before-boss and boss-switch areas, the sword cave and the two
    // mini-boss places the current music fades out over seconds.
    static void fade(Area& area, double seconds, const std::string& name);
    // The name of the current music contains text.
    static bool isMusicFile(const std::string& text);
    static bool isPlaying();

    // Parameters for the music: a later value of a name replaces the
    // earlier one; an empty name is ignored. 0 for a name never set.
    static void setParameter(const std::string& name, float value);
    static float getParameter(const std::string& name);

    // While the silence timer runs no music starts (values below 0 are
    // ignored).
    static void setSilenceTimer(double seconds);
    static double getSilenceTimer();
    static bool hasSilenceTimer();
    // Back to no music, no parameters, no silence.
    static void clear();
};
