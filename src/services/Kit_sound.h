#pragma once
// The game's sound: everything that plays goes through these functions,
// which own the sound engine (stand-ins/fmod) and nothing else talks to it.
//
// Two kinds of sound share one id space. Events ("event:/..." paths from the
// loaded banks: music and ambience) are started by path and get the ids
// 9000..9999, one per path, kept while the engine runs and starting again
// at 9000 after a restart. Effects (sound files, one-shots and loops) get
// 0, 1, 2, ... in the order they start, never reused in the run, and skip
// the event range, so an id names one sound only. -1 is no sound; every
// id-taking function accepts both kinds and ignores ids it does not know.
//
// File names follow one rule: a three-letter extension becomes "ogg"
// (Step.wav and Step.ogg are one file), and the file is found through the
// engine's file access, the archive first.
//
// Every function but getPanning and setSoundDuplicateDuration does nothing
// (or answers -1, 0, false or null) while the engine is not running. Main
// thread only; the engine's own threads only read files.
//
// Map: the engine, banks and events in Kit_sound.cpp; effects, fades,
// panning, reverb and music in Kit_soundEffects.cpp.

#include <iosfwd>
#include <string>
#include <vector>

namespace FMOD {
class Sound;
}
namespace gx {
class Vec2;
}

// How Kit::fadeSound changes a sound over time; other values act as kFadeIn.
using FadeType = int;
enum : FadeType {
    kFadeIn = 0,      // from silence up to the sound's volume (1 when it is silent)
    kFadeOut = 1,     // down to silence, then stop
    kFadeFollow = 2,  // volume and pan follow an entity's distance from the listener, until stopped
};

namespace Kit {

struct Fade {
    unsigned entity;   // the followed entity; 0 for the other types
    int soundId;
    FadeType type;
    float startVolume;  // relative to the global sound volume
    double elapsed;     // seconds
    double duration;    // seconds
};

// ---- the engine ------------------------------------------------------------------
// Starts once; does nothing while running or with both sound and music
// disabled. Loads "Master.bank" and "Master.strings.bank" and starts the
// silent loop "SilenceStereo.wav" that plays for the whole run.
void startSoundEngine();
// Stops and frees everything; event ids start again at 9000 afterwards.
void endSoundEngine();
// The game sets these before starting the engine.
void enableSound(bool enabled);
void enableMusic(bool enabled);
void enablePadSpeaker(bool enabled);  // no effect on this platform
// Kept within 0..1 (NaN gives 0, an infinity 1); playing sounds keep their
// volume until it is set again.
void setGlobalSoundVolume(float volume);
void setGlobalMusicVolume(float volume);
float getGlobalSoundVolume();
float getGlobalMusicVolume();
// 0 logs bank loads, 1 plays and stops, 2 volumes and panning.
void setSoundVerbosity(int level);

// ---- banks --------------------------------------------------------------------------
// Loads a bank once, under the name asked for, and registers its events.
void loadBank(const std::string& name);
// Frees the bank's event instances and forgets its events; event ids stay.
void unloadBank(const std::string& name);
// Whether any instance of any of the bank's events is not stopped.
bool isBankInUse(const std::string& name);
bool isPartOfBank(const std::string& name, const std::string& path);

// ---- events ---------------------------------------------------------------------------
// Each path has one instance, made on first use by any of these.
bool hasSoundEvent(const std::string& path);
// Appends the registered paths containing text, then sorts all of paths;
// true when something was appended.
bool findSoundEvents(const std::string& text, std::vector<std::string>& paths);
// The path's id (see above), or -1 for an unknown path or a failed start.
int startSoundEvent(const std::string& path);
void stopSoundEvent(const std::string& path, bool allowFadeOut);
void pauseSoundEvent(const std::string& path, bool paused);
void setSoundParameter(const std::string& path, const std::string& name, float value);
float getSoundParameter(const std::string& path, const std::string& name);  // 0 when unset
double getSoundPosition(const std::string& path);                          // seconds
// Wrapped to the event's length when it has one; false without an instance.
bool setSoundPosition(const std::string& path, double seconds);
// The event's volume: volume times the global sound volume, or for a music
// event times the global music volume.
void setVolume(const std::string& path, float volume);
void setVolumeOfMusicEffect(const std::string& path, float volume);

// ---- effects ----------------------------------------------------------------------------
// Plays a file (or starts an "event:" path) at volume times the global sound
// volume and pan -1..1; the last argument is not used. -1 when sound is off,
// when 64 one-shots or 16 loops play already, or for the same one-shot file
// again within the duplicate window (0.15 s).
int playSound(const std::string& name, bool loop, float volume, float pan, bool unused);
// Makes and keeps the file's sound without playing it. The file is read in
// the background: a play before it lands waits for it.
FMOD::Sound* preloadSound(const std::string& name);
// Drops the id's fades and stops it (an event at once).
void stopSound(int id);
void pauseSound(int id, bool paused);
void setVolume(int id, float volume);
void setVolumeOfMusicEffect(int id, float volume);
void setPanning(int id, float pan);
// The pan of a sound at position heard at listener: from the horizontal
// offset, at most 0.618 either way, 0 at 49.44 units and about 0.18 right
// at the listener.
float getPanning(const gx::Vec2& position, const gx::Vec2& listener);
// Starts a fade of the id, replacing its earlier ones (see FadeType). A fade
// in or out of duration 0 or less: a fade out stops the sound at once, a
// fade in does nothing. A kFadeFollow sound follows the entity's position
// component ((0, 0) without one) and is heard from 330 units, or from 264
// when its collision category has the foe bit.
void fadeSound(int id, FadeType type, double duration, unsigned entity);
// Once a frame: the engine's update and every fade, frameTime in seconds.
void soundUpdate(double frameTime, const gx::Vec2& listener);
// Stops every loop, then starts the silent loop again.
void stopAllLoops();
// The window within which the same one-shot is not started again; a
// negative value gives the default 0.15 s back.
void setSoundDuplicateDuration(double seconds);
double getSoundDuplicateDuration();
// The reverb of the one-shot and loop groups, in the engine's field order;
// decay time, early and late delay all 0 turn it off.
void setReverbProperties(float decayTime, float earlyDelay, float lateDelay, float hfReference,
                         float hfDecayRatio, float diffusion, float density, float lowShelfFrequency,
                         float lowShelfGain, float highCut, float earlyLateMix, float wetLevel);
// The playing effects as text, for a debug display.
void logSound(std::ostream& out);

// ---- music ------------------------------------------------------------------------------------
// Streams one file on the music group: 0 when playing (already playing
// leaves it alone), -1 when music is off or the file cannot play.
int playMusic(const std::string& name, bool looping);
void stopMusic();
void pauseMusic(bool paused);
// An "event:" path sets that event's music volume; an empty name, or the
// current music's, sets the music to volume times the global music volume.
void setMusicVolume(const std::string& name, float volume);

}  // namespace Kit
