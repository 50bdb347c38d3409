#pragma once
// The machinery behind our sound layer's calls; only the layer's own files
// include this.
//
// One lock guards all of the layer's state: the calls take it, and so does
// the mixer thread for each block it mixes. Channel and timeline positions
// are not ticked: each keeps the clock time at which it was last measured
// and is brought up to date whenever it is looked at.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fmod/FmodLowLevel.h"
#include "fmod/FmodStudio.h"

namespace FMOD {
namespace local {

constexpr int kMixRate = 48000;
constexpr int kGenerations = 1024;  // handles of one channel slot before one repeats

std::recursive_mutex& layerLock();
using Guard = std::lock_guard<std::recursive_mutex>;

// The layer clock in milliseconds.
double now();

// Appends one line to the call log when recording.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line to the call file only: something the layer did by itself,
// not a call, such as an event heard once its stems are decoded. The
// in-memory log stays the calls alone.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct Switches {
    bool failCreate = false;
    bool failBankLoad = false;
    bool failPlaySound = false;
    bool allowDevice = true;
};
Switches& switches();

// ---- files ---------------------------------------------------------------------------

struct FileSystem {
    FMOD_FILE_OPEN_CALLBACK open = nullptr;
    FMOD_FILE_CLOSE_CALLBACK close = nullptr;
    FMOD_FILE_READ_CALLBACK read = nullptr;
    FMOD_FILE_SEEK_CALLBACK seek = nullptr;
};

// A file opened through the installed callbacks, from disk without them, or
// bytes already in memory. Used on one thread at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Bytes read, 0 at the end, -1 on an error.
    virtual long read(void* buffer, size_t bytes) = 0;
    virtual bool seek(uint64_t position) = 0;
    virtual uint64_t tell() const = 0;
};
// FMOD_OK with source set, or why not.
FMOD_RESULT openFile(const FileSystem& files, const std::string& name, std::unique_ptr<ByteSource>* source);
std::unique_ptr<ByteSource> memorySource(const std::string* bytes);
FMOD_RESULT readWhole(ByteSource& source, std::string* bytes);

// Runs the job on the layer's loading thread and waits for it; the job must
// not take the layer lock.
void onLoadingThread(const std::function<void()>& job);
// Runs the job on a thread of its own without waiting; it may take the layer
// lock. waitForBackground waits for every job started so far (never with
// the layer lock held; it returns at once while the tests hold loads).
void inBackground(std::function<void()> job);
// Runs the job in the background after every job queued so far has run, on
// one thread at a time (as inBackground, which waitForBackground waits for).
void inQueue(std::function<void()> job);
void waitForBackground();
void holdBackground(bool held);

// ---- Ogg Vorbis ----------------------------------------------------------------------

struct AudioInfo {
    int channels = 0;
    int rate = 0;
    int64_t frames = 0;
};
// Reads the stream's header and length; false when it is not Ogg Vorbis.
bool probeVorbis(ByteSource& source, AudioInfo* info);
// The whole stream as interleaved floats.
bool decodeVorbis(ByteSource& source, std::vector<float>* samples);
// A stream read while it plays (the mixer's side of a streamed sound).
class StreamDecoder;

// ---- low-level objects ------------------------------------------------------------------

class SystemImpl;
class StudioImpl;
struct SoundLoad;

class SoundImpl final : public Sound {
public:
    SystemImpl* system = nullptr;
    std::string path;  // as given to createSound
    std::string name;  // without folders
    FMOD_MODE mode = 0;
    AudioInfo info;
    double lengthMs = 0;
    std::string bytes;          // the file, for samples
    std::vector<float> pcm;     // decoded on first mix
    bool decoded = false;
    // A sound made with FMOD_NONBLOCKING: its read under way (null once it
    // landed), and how it ended.
    std::shared_ptr<SoundLoad> load;
    FMOD_RESULT failure = FMOD_OK;
    // FMOD_OK when it can play, else why not.
    FMOD_RESULT readiness() const { return load != nullptr ? FMOD_ERR_NOT_READY : failure; }
    bool loops() const { return (mode & FMOD_LOOP_NORMAL) != 0; }
    bool stream() const { return (mode & FMOD_CREATESTREAM) != 0; }
};

class GroupImpl final : public ChannelGroup {
public:
    SystemImpl* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = false;
    float wet[FMOD_REVERB_MAXINSTANCES] = {};
};

class ChannelHandle final : public Channel {};

struct ChannelSlot {
    unsigned generation = 0;
    bool live = false;
    uint64_t order = 0;  // when it started, for listings
    SoundImpl* sound = nullptr;
    GroupImpl* group = nullptr;
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 0.0f;
    bool paused = false;
    int loopsLeft = 0;       // -1 for ever
    double passMs = 0;       // position within the current pass
    double measuredAt = 0;   // clock time of passMs
    float wet[FMOD_REVERB_MAXINSTANCES] = {};
    // The mixer's side: its read position in source frames, and for a stream
    // the open file.
    double cursor = 0;
    std::shared_ptr<StreamDecoder> decoder;
};

// The device thread; stopping it waits for its block, so never with the lock held.
class Output;
struct OutputCloser {
    void operator()(Output* output) const;
};
using OutputPtr = std::unique_ptr<Output, OutputCloser>;

class SystemImpl final : public System {
public:
    SystemImpl();
    ~SystemImpl();

    // Everything below with the layer lock held.
    FMOD_RESULT init(int maxChannels);
    // The live slot a handle names (brought up to date), or null when the
    // handle is stale, finished or not this system's.
    ChannelSlot* slotOf(const ChannelControl* handle);
    bool owns(const ChannelControl* handle) const;
    Channel* handleFor(size_t slot);
    // Whether the slot plays on: neither it nor a group above it is paused.
    bool running(const ChannelSlot& slot) const;
    // Moves the slot's position up to the clock; false once it has played out
    // (the slot is then freed).
    bool settle(ChannelSlot& slot);
    void settleAll();
    void freeSlot(ChannelSlot& slot);
    double remainingMs(const ChannelSlot& slot) const;
    float gainOf(const ChannelSlot& slot) const;
    void releaseSound(SoundImpl* sound);

    bool initialized = false;
    int maxChannels = 0;
    std::unique_ptr<ChannelHandle[]> handles;  // maxChannels * kGenerations
    std::vector<ChannelSlot> slots;
    size_t nextSlot = 0;
    uint64_t started = 0;
    std::vector<std::unique_ptr<GroupImpl>> groups;
    GroupImpl* master = nullptr;
    std::vector<std::unique_ptr<SoundImpl>> sounds;
    FMOD_REVERB_PROPERTIES reverb[FMOD_REVERB_MAXINSTANCES];
    FileSystem files;
    OutputPtr output;
    StudioImpl* studio = nullptr;  // the studio system above, whose events the mixer plays too
};

// A sound's file read in the background; owner is cleared (with the layer
// lock held) when the sound is released first.
struct SoundLoad {
    SoundImpl* owner = nullptr;
    std::string path;
    FMOD_MODE mode = 0;
    FileSystem files;
};

// Removes and frees the one item of owned that is item.
template <typename T>
void eraseOwned(std::vector<std::unique_ptr<T>>& owned, const T* item)
{
    for (auto it = owned.begin(); it != owned.end(); ++it) {
        if (it->get() == item) {
            owned.erase(it);
            return;
        }
    }
}

// The live low-level systems, newest last.
std::vector<SystemImpl*>& systems();

// ---- mixing --------------------------------------------------------------------------

// Mixes frames of the system's playing channels into interleaved stereo
// (layer lock held).
void mix(SystemImpl& system, float* stereo, int frames);
// Opens the sound device and starts the thread that feeds it; null when
// there is no device.
OutputPtr openOutput(SystemImpl& system);

// ---- studio objects -----------------------------------------------------------------------

class StudioImpl;
class DescriptionImpl;
struct StemLoad;

// What a stem of an event answers to: a select plays it only while the
// parameter, rounded, equals value (parameters never set read 0); Scale
// multiplies its volume by the parameter clamped to 0..1 (never set: 1);
// Muffle closes a low-pass over it as the parameter goes from 0 to 1.
struct StemBinding {
    enum class Kind { Select, Scale, Muffle };
    Kind kind = Kind::Select;
    std::string parameter;
    int value = 0;
};

struct Stem {
    std::string file;  // as the bank names it
    std::vector<StemBinding> bindings;
};

// A stem decoded whole ahead of mixing, already in stereo at the mixer's
// rate, and kept while its bank is loaded: the mixer then only adds memory
// into its block. pcm is empty when the file would not open or decode (the
// stem stays silent).
struct DecodedStem {
    int64_t frames = 0;
    std::vector<float> pcm;  // interleaved stereo at kMixRate
};
// Decodes a stem's file and brings it to stereo at the mixer's rate.
std::shared_ptr<DecodedStem> decodeStem(const FileSystem& files, const std::string& path);

// A stem while its instance plays: its samples and the mixer's filter.
struct StemPlay {
    std::shared_ptr<const DecodedStem> sound;
    float low[2] = {0.0f, 0.0f};
};

// How a stem sounds under the instance's parameters; with a name, as if that
// parameter were set to value (a change not yet made).
struct StemMix {
    bool on = true;
    float gain = 1.0f;
    double muffle = 0;
};
StemMix stemMix(const std::map<std::string, float>& parameters, const Stem& stem, const char* name = nullptr,
                float value = 0.0f);

class InstanceImpl final : public Studio::EventInstance {
public:
    DescriptionImpl* description = nullptr;
    bool playing = false;
    // Started while stems it plays were still being decoded in the
    // background: its timeline holds at its start, silent, until they land.
    bool waiting = false;
    bool paused = false;
    double timelineMs = 0;
    // A position set while stopped is where the next start begins;
    // otherwise a start begins at 0.
    bool startAtTimeline = false;
    double measuredAt = 0;
    float volume = 1.0f;
    std::map<std::string, float> parameters;
    // The mixer's side: its own position in the timeline, taken from the
    // timeline when the instance starts or is moved, then advanced by
    // what it mixes; and the streams opened when it started.
    double mixMs = 0;
    bool mixFromTimeline = true;
    std::vector<StemPlay> stems;
    void settle();
};

class DescriptionImpl final : public Studio::EventDescription {
public:
    Studio::Bank* bank = nullptr;
    std::string path;
    int lengthMs = 0;
    int loopStartMs = -1;  // -1: no loop region
    int loopEndMs = -1;
    std::vector<Stem> stems;
    std::string folder;  // of the bank, where its stems are found
    std::vector<std::unique_ptr<InstanceImpl>> instances;
    // Per stem, its samples once an instance needed them (null before), and
    // whether a background decode of it is under way.
    std::vector<std::shared_ptr<const DecodedStem>> decoded;
    std::vector<bool> pending;
    // The background decodes under way, told when the event goes away.
    std::vector<std::shared_ptr<StemLoad>> loads;
    ~DescriptionImpl();
    // A position on the timeline after time has run past its end: round the
    // loop region when there is one, otherwise round the whole length.
    double wrap(double ms) const;
};

// Stems of one event decoded in the background; owner is cleared (with the
// layer lock held) when the event is unloaded first.
struct StemLoad {
    DescriptionImpl* owner = nullptr;
    std::vector<size_t> stems;
    std::vector<std::string> paths;
    FileSystem files;
};

class BankImpl final : public Studio::Bank {
public:
    StudioImpl* studio = nullptr;
    std::string path;
    std::vector<std::unique_ptr<DescriptionImpl>> events;
    std::vector<std::string> strings;  // event paths named by a strings bank
};

class StudioImpl final : public Studio::System {
public:
    std::unique_ptr<SystemImpl> lowLevel;
    std::vector<std::unique_ptr<BankImpl>> banks;
    bool initialized = false;
};

// Reads a bank's text (format 1 or 2); false when it breaks the format.
struct BankEvent {
    std::string path;
    int lengthMs = 0;
    int loopStartMs = -1;
    int loopEndMs = -1;
    std::vector<Stem> stems;
};
struct BankText {
    std::vector<BankEvent> events;
    std::vector<std::string> strings;
};
bool parseBank(const std::string& text, BankText* bank);

// Mixes the studio's playing events into the stereo block (layer lock held).
void mixEvents(SystemImpl& system, float* stereo, int frames);

}  // namespace local
}  // namespace FMOD
