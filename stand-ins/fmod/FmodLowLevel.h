#pragma once
// Our sound layer's low-level half: the system that plays sounds on channels,
// the channel groups they are mixed through, the sounds themselves and the
// channels playing them.
//
// Sounds are Ogg Vorbis files, read through the game's file system when one
// is installed (setFileSystem), else from disk. A channel plays in time with
// the layer's clock: a one-shot ends when its sound's length has played, its
// handle then answers FMOD_ERR_INVALID_HANDLE (getCurrentSound fails), and a
// stale handle never reaches the channel that later reuses its slot. With a
// sound device the channels are mixed and played through the sound server;
// without one the same state and timing run silently.
//
// Calls come from the game's main thread; the layer's own threads (loading,
// mixing) only read files through the installed callbacks.

#include "fmod/FmodTypes.h"

namespace FMOD {

// What channels and groups share: playing state, volume, pan, pause, reverb
// sends and stopping. A stopped or finished channel answers
// FMOD_ERR_INVALID_HANDLE to all of these.
class ChannelControl {
public:
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT setPan(float pan);  // -1 left .. 1 right
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setPaused(bool paused);
    // The send level to one of the system's reverb instances (0 = none).
    FMOD_RESULT setReverbProperties(int instance, float wet);
    FMOD_RESULT getReverbProperties(int instance, float* wet);
    FMOD_RESULT stop();
    // A channel group rather than a channel.
    bool isGroup() const { return _isGroup; }

    ChannelControl(const ChannelControl&) = delete;
    ChannelControl& operator=(const ChannelControl&) = delete;

protected:
    explicit ChannelControl(bool isGroup) : _isGroup(isGroup) {}
    ~ChannelControl() = default;

private:
    bool _isGroup;
};

class ChannelGroup : public ChannelControl {
public:
    // Makes group a child of this one; with propagatedspclock it runs on this
    // group's clock. A group has one parent at a time.
    FMOD_RESULT addGroup(ChannelGroup* group, bool propagatedspclock = true,
                         DSPConnection** connection = nullptr);
    FMOD_RESULT getName(char* name, int namelen);

protected:
    ChannelGroup() : ChannelControl(true) {}
    ~ChannelGroup() = default;
};

// A handle: valid from playSound until the channel is stopped or its sound
// has played out.
class Channel : public ChannelControl {
public:
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setFrequency(float frequency);  // playback rate in Hz; 0 or less is refused
    FMOD_RESULT getLoopCount(int* loopcount);
    FMOD_RESULT setLoopCount(int loopcount);    // -1 for ever, 0 once, n: n more times

protected:
    Channel() : ChannelControl(false) {}
    ~Channel() = default;
};

// A sound made with FMOD_NONBLOCKING is read in the background, one after
// the other in the order they were asked for: until it lands it is loading,
// and getFormat, getLength and playSound answer FMOD_ERR_NOT_READY; one
// whose file would not open or read answers why to those and to
// getOpenState, and can only be released.
class Sound {
public:
    // READY for every sound made blocking; percentbuffered, starving and
    // diskbusy (any may be null) say 100 or 0, false and whether it loads.
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving,
                             bool* diskbusy);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    // -1 for a sound made with FMOD_LOOP_NORMAL, 0 otherwise.
    FMOD_RESULT getLoopCount(int* loopcount);
    // The file's name without its folders, cut to namelen - 1 characters.
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT getLength(unsigned int* lengthMs);
    // Stops the channels playing it and frees it.
    FMOD_RESULT release();

    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

protected:
    Sound() = default;
    ~Sound() = default;
};

class System {
public:
    // The mixer's format; known before initialisation.
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SPEAKERMODE* speakermode, int* numrawspeakers);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    // Installs the file system that sounds and banks are read through (all
    // four or none); the asynchronous pair is not offered and must be null.
    // blockalign is accepted and has no effect.
    FMOD_RESULT setFileSystem(FMOD_FILE_OPEN_CALLBACK useropen, FMOD_FILE_CLOSE_CALLBACK userclose,
                              FMOD_FILE_READ_CALLBACK userread, FMOD_FILE_SEEK_CALLBACK userseek,
                              FMOD_FILE_ASYNCREAD_CALLBACK userasyncread,
                              FMOD_FILE_ASYNCCANCEL_CALLBACK userasynccancel, int blockalign);
    // Reads and checks the file (on the layer's loading thread). A sample is
    // held in memory; FMOD_CREATESTREAM reads the file while it plays. With
    // FMOD_NONBLOCKING it returns at once with the sound loading (see Sound).
    FMOD_RESULT createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                            Sound** sound);
    // Plays on group (the master group for null); the channel's loop count
    // starts at the sound's own.
    FMOD_RESULT playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel);
    FMOD_RESULT setReverbProperties(int instance, const FMOD_REVERB_PROPERTIES* prop);
    FMOD_RESULT getReverbProperties(int instance, FMOD_REVERB_PROPERTIES* prop);
    FMOD_RESULT update();

    System(const System&) = delete;
    System& operator=(const System&) = delete;

protected:
    System() = default;
    ~System() = default;
};

}  // namespace FMOD
