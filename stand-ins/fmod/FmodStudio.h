#pragma once
// Our sound layer's event half: the studio system with its banks, the events
// a bank describes and their playing instances.
//
// A bank is a text file of our own, read through the low-level system's file
// system on the layer's loading thread:
//
//     halvaron-bank 1
//     # a comment
//     event:/Music/Boss 60000
//     event:/Ambience/Cave 0
//
// The first line names the format; every other non-empty line that does not
// begin with "#" is an event path (no blanks, at most 255 characters) and its
// length in milliseconds (0 for an event without a timeline). Format 2 (what
// the asset tool writes) adds an event's loop region and the sound files that
// play it, its stems, found beside the bank; and a strings bank's names:
//
//     halvaron-bank 2
//     event:/TitleTheme 8000 loop 0 8000
//     stem TitleTheme.ogg Intensity Muffle
//     stem TitleTheme_Lead.ogg Note1=0
//     string event:/TitleTheme
//
// A stem's words say which parameter it answers to: Note1..Note4=K and
// DrumNote=K play it only while the parameter, rounded, is K (unset: 0);
// Intensity scales it by the parameter (unset: 1); Muffle closes a low-pass
// over it as the parameter goes from 0 to 1 (unset: open). A bank that breaks
// these rules does not load (FMOD_ERR_FORMAT).
//
// An instance plays from start() until it is stopped, its timeline running
// with the layer's clock, wrapping round its loop region (or, without one, at
// the event's length). Starting it opens its stems as streams; the mixer
// plays them in the "Music Group" (the master group when there is none) from
// the timeline position, and reads the parameters afresh for every block it
// mixes. Without a loop region the stems play through once. Our banks hold
// no fade-outs, so both stop modes end an instance at once.

#include "fmod/FmodTypes.h"

namespace FMOD {
namespace Studio {

class System {
public:
    // Fails with FMOD_ERR_HEADER_MISMATCH for another header version.
    static FMOD_RESULT create(System** system, unsigned int headerversion = FMOD_VERSION);
    FMOD_RESULT initialize(int maxchannels, FMOD_STUDIO_INITFLAGS studioflags, FMOD_INITFLAGS flags,
                           void* extradriverdata);
    // Available from creation on, so the file system can be set before
    // initialisation.
    FMOD_RESULT getLowLevelSystem(FMOD::System** system);
    // Loads the whole bank before returning.
    FMOD_RESULT loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS flags, Bank** bank);
    FMOD_RESULT update();
    // Frees everything: banks, events, instances, the low-level system with its
    // sounds, channels and groups.
    FMOD_RESULT release();

    System(const System&) = delete;
    System& operator=(const System&) = delete;

protected:
    System() = default;
    ~System() = default;
};

class Bank {
public:
    FMOD_RESULT getLoadingState(FMOD_STUDIO_LOADING_STATE* state);
    // At most capacity descriptions, in the bank's order.
    FMOD_RESULT getEventList(EventDescription** array, int capacity, int* count);
    // Frees the bank's events and their instances.
    FMOD_RESULT unload();

    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

protected:
    Bank() = default;
    ~Bank() = default;
};

class EventDescription {
public:
    // The path with its terminating zero; FMOD_ERR_TRUNCATED when it does not fit.
    FMOD_RESULT getPath(char* path, int size, int* retrieved);
    FMOD_RESULT createInstance(EventInstance** instance);
    FMOD_RESULT getInstanceList(EventInstance** array, int capacity, int* count);
    FMOD_RESULT getLength(int* length);

    EventDescription(const EventDescription&) = delete;
    EventDescription& operator=(const EventDescription&) = delete;

protected:
    EventDescription() = default;
    ~EventDescription() = default;
};

class EventInstance {
public:
    // From the start of the timeline, also when already playing; from the
    // position set while it was stopped, when one was.
    FMOD_RESULT start();
    FMOD_RESULT stop(FMOD_STUDIO_STOP_MODE mode);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state);
    // Any name may be set; reading a name never set is FMOD_ERR_EVENT_NOTFOUND.
    FMOD_RESULT setParameterValue(const char* name, float value);
    FMOD_RESULT getParameterValue(const char* name, float* value);
    FMOD_RESULT getTimelinePosition(int* position);
    FMOD_RESULT setTimelinePosition(int position);  // milliseconds, not negative
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getDescription(EventDescription** description);
    // Frees the instance at once.
    FMOD_RESULT release();

    EventInstance(const EventInstance&) = delete;
    EventInstance& operator=(const EventInstance&) = delete;

protected:
    EventInstance() = default;
    ~EventInstance() = default;
};

}  // namespace Studio
}  // namespace FMOD
