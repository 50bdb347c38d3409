#pragma once
// The sound engine's state, shared by Kit_sound.cpp and Kit_soundEffects.cpp
// only. Main thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "services/Kit_sound.h"
#include "fmod/FmodLowLevel.h"
#include "fmod/FmodStudio.h"

namespace Kit {
namespace soundlocal {

constexpr int kFirstEventId = 9000;
constexpr int kLastEventId = 9999;
// At most this many effects play at once: one-shots, loops.
constexpr int kOneShotLimit = 64;
constexpr int kLoopLimit = 16;

// A sound file as a name found it: its sound and its entry in the play
// times. A preloaded sound is read in the background; ready says it has
// been seen to land.
struct KnownSound {
    FMOD::Sound* sound = nullptr;
    double* playedAt = nullptr;
    bool ready = false;
};

// The effects' channels by id. Ids only grow, so appending keeps the table
// sorted; its room is made with it, for more effects than may play at once,
// so that starting a sound in the middle of play (a voice in a reveal frame)
// takes nothing from the heap.
class ChannelTable {
public:
    struct Entry {
        int id;
        FMOD::Channel* channel;
    };
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    ChannelTable() { _entries.reserve(kRoom); }

    // Null for an id the table does not hold.
    FMOD::Channel* find(int id) const;
    // The id must be greater than every id held.
    void add(int id, FMOD::Channel* channel);
    void erase(int id);
    iterator erase(iterator at) { return _entries.erase(at); }
    void clear() { _entries.clear(); }
    size_t size() const { return _entries.size(); }
    iterator begin() { return _entries.begin(); }
    iterator end() { return _entries.end(); }
    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

private:
    // Played-out channels stay until the next start tidies them: twice the
    // limits leaves room for those.
    static constexpr size_t kRoom = 2 * (kOneShotLimit + kLoopLimit);
    // The index of the first entry whose id is not below id.
    size_t lowerBound(int id) const;
    std::vector<Entry> _entries;
};

struct SoundState {
    FMOD::Studio::System* studio = nullptr;  // null while the engine is off
    FMOD::System* lowLevel = nullptr;
    FMOD::ChannelGroup* masterGroup = nullptr;
    FMOD::ChannelGroup* onceGroup = nullptr;  // mono one-shots
    FMOD::ChannelGroup* loopGroup = nullptr;  // loops and stereo one-shots
    FMOD::ChannelGroup* musicGroup = nullptr;
    bool enableSound = true;
    bool enableMusic = true;
    float globalSoundVolume = 1.0f;
    float globalMusicVolume = 1.0f;
    int verbosity = 0;

    std::map<std::string, FMOD::Studio::Bank*> banks;  // by the name asked for
    std::map<std::string, FMOD::Studio::EventDescription*> events;
    std::map<std::string, FMOD::Studio::EventInstance*> instances;
    std::map<int, std::string> eventIds;

    std::map<std::string, FMOD::Sound*> sounds;  // by full path
    // By the name asked for, each found once: a play by a known name builds
    // no path.
    std::map<std::string, KnownSound> soundNames;
    ChannelTable channels;
    int nextEffectId = 0;                     // never reset
    std::map<std::string, double> playTimes;  // by full path, wall-clock seconds; never reset
    double duplicateWindow = 0.15;
    std::vector<Fade> fades;

    FMOD::Sound* music = nullptr;
    FMOD::Channel* musicChannel = nullptr;
    std::string musicFile;
};
SoundState& state();

// The name with a three-letter extension made "ogg".
std::string oggName(const std::string& name);
// oggName, then the engine's full path (the entry name for an archived file).
std::string fmodGetPath(const std::string& name);
// The path's instance, made on first use; null for an unregistered path.
FMOD::Studio::EventInstance* fmodGetEventInstance(const std::string& path);
// The event path an id names, or null for an effect id.
const std::string* eventPathOf(int id);
// A handle as the log shows it.
unsigned handleOf(const void* handle);
// Stops an effect channel or an event by id, leaving fades alone.
void stopById(int id);
// Clears the effect side: the sound cache, channels and music.
void forgetEffects();

}  // namespace soundlocal
}  // namespace Kit
