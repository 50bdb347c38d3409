#pragma once
// The adaptive music: its clock, parameters and faders follow the
// place and the action.
// Main thread only.

#include <string>

class Area;
namespace gx {
class Vec2;
}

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
    // The music volume as a whole (0..1); the current music keeps its own
    // relative volume 1.
    static void setVolume(float volume);
    // Fades the current music out over seconds and forgets it (0 or less:
    // stopped at the next frame); nothing without a current music. Without seconds: over what has passed of
    // the current fade period (60 / bpm x beats per bar x fade bars).
    static void fade(double seconds);
    static void fade();
    // The area's music changes to name while the player is in it: nothing
    // while the silence timer runs; the area keeps the name, and in boss,
    // before-boss and boss-switch areas, the sword cave and the two
    // mini-boss places the current music fades out over seconds.
    static void fade(Area& area, double seconds, const std::string& name);
    // Parameters for the music event: queued (a later value of a name
    // replaces the earlier one; an empty name is ignored) and handed to the
    // current event once per frame by the clock, or to a new event as it
    // starts. What can be read back is only what reached the event of the
    // reverb values, and "Position" of the long world pieces; 0 otherwise.
    static void setParameter(const std::string& name, float value);
    static float getParameter(const std::string& name);
    // While the silence timer runs no music starts. Negative values are
    // ignored.
    static double getSilenceTimer();
    static void setSilenceTimer(double seconds);
    static bool hasSilenceTimer();
    // Everything back to the start; the sounds themselves are not stopped,
    // the current zone's banks are unloaded.
    static void clear();

    // The zone of level z: tempo (120 when missing or not above 0, at most
    // 512), beats per bar and fade length from its "attributes.music" (banks too), reverb from its "attributes.reverb"
    // over the World.txt "defaults.reverb". Banks the zone no longer needs
    // are unloaded by the clock once nothing plays from them.
    static void setAttributes(int z);
    static void loadBank(const std::string& name);

    // Panning of positioned sounds against the listener (the local hero).
    static void setListenerPos(const gx::Vec2& pos);
    // 0 for no entity, the local player's own and an entity at the origin.
    static float getPanning(unsigned int eid);
    static float getPanning(const gx::Vec2& pos);

    // The debug level: 0 logs starts, 1 shows the clock on screen, 2 logs
    // fade-outs and stops, 3 refusals and every fader's frame.
    static int getVerbosity();
    static void setVerbosity(int level);

    // Where the long world pieces stopped, so they resume there, also in a
    // saved game: "path seconds" pairs in path order, joined by blanks;
    // pieces at 0 are left out.
    static std::string getPositions();
    // Replaces the positions with those of such a text (a last unpaired
    // part is ignored; a later pair of a path wins). A time that is not a
    // finite number of at least 0 is dropped with a log line.
    static void setPositions(const std::string& text);

    // The music clock's tempo in beats per minute: 120 until a piece sets
    // its own; not clamped.
    static void setBpm(double bpm);
    static double getBpm();
    // Bars since the current music started, in quarter bars (1.75 is the
    // last quarter of the second bar).
    static double getBar();

    // Once a frame: the music clock (in quarter bars, on whose steps
    // pending music starts), the parameters it and the game feed to the
    // current event, the faders, the unloading of banks no longer needed
    // and the sound layer's update. Nothing at all with "noMusic".
    static void animate(double frameTime, double alpha);
    // The pause transition holds the clock, unless this answers true (the
    // menu shows the sound settings, where the music is heard as it is
    // set). Null: always held.
    static void setPauseClockQuery(bool (*query)());
};
