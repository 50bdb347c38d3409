#pragma once
// The sound engine's state, shared by Kit_sound.cpp and Kit_soundEffects.cpp
// only. Main thread.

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
    std::map<int, FMOD::Channel*> channels;      // by effect id
    int nextEffectId = 0;                        // never reset
    std::map<std::string, double> playTimes;     // by full path, wall-clock seconds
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
