// The sound engine: starting and ending it, global switches and volumes, the
// bank and event registries, and the events' instances and ids.
#include "services/Kit_soundLocal.h"

#include <algorithm>
#include <cstdint>

#include "services/FileUtilsZip.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "platform/GXFileUtils.h"

namespace Kit {
namespace soundlocal {

namespace {

// The channel count handed to the studio system when it is initialised in startSoundEngine.
constexpr int kEngineChannels = 256;
// Also the size of the stack arrays that eventsOf and isBankInUse give the engine to fill, so
// array and limit passed must change together.
constexpr int kListLimit = 128;  // events per bank and instances per event looked at
constexpr int kPathLimit = 256;

// Asks the engine for an event's path. A failed call, which includes a path too long for the
// buffer, gives an empty string, and loadBank takes that as an event it cannot register.
std::string pathOf(FMOD::Studio::EventDescription* description)
{
    char path[kPathLimit] = {};
    if (description->getPath(path, sizeof path, nullptr) != FMOD_OK) {
        return std::string();
    }
    return path;
}

// Copies the engine's list into a vector that callers can loop over. A failed call gives an empty
// vector, so their loops run zero times and need no error branch.
std::vector<FMOD::Studio::EventDescription*> eventsOf(FMOD::Studio::Bank* bank)
{
    FMOD::Studio::EventDescription* list[kListLimit];
    int count = 0;
    if (bank->getEventList(list, kListLimit, &count) != FMOD_OK) {
        return {};
    }
    return std::vector<FMOD::Studio::EventDescription*>(list, list + count);
}

FMOD::Studio::Bank* bankNamed(const std::string& name)
{
    // Looked up with find rather than [], which would add a null bank under an unknown name and
    // make loadBank believe that name is loaded.
    auto found = state().banks.find(name);
    return found == state().banks.end() ? nullptr : found->second;
}

}  // namespace

SoundState& state()
{
    // Built on the first call and shared by all the sound functions, so the references they take
    // to it stay valid for the whole run.
    static SoundState sound;
    return sound;
}

std::string oggName(const std::string& name)
{
    // Tests for a dot exactly four places from the end. "Step.wav" has it at index 4, so "Step."
    // is kept and "ogg" added; "Master.bank" has a 'b' there and passes unchanged, which is why
    // banks can use the same path lookup as sounds.
    if (name.size() >= 4 && name[name.size() - 4] == '.') {
        return name.substr(0, name.size() - 3) + "ogg";
    }
    return name;
}

// With the archive installed this yields an entry name such as "Assets/Sounds/Master.bank", which
// the engine then hands to the file callbacks; otherwise it is what the disk search finds.
std::string fmodGetPath(const std::string& name)
{
    return gx::FileUtils::getInstance()->fullPathForFilename(oggName(name));
}

// The lazy lookup behind the event functions: a path must be registered by a loaded bank, then its
// cached instance is returned or a new one made and cached. Null means an unknown path or a failed
// creation, and nothing is cached in either case.
FMOD::Studio::EventInstance* fmodGetEventInstance(const std::string& path)
{
    SoundState& s = state();
    auto description = s.events.find(path);
    if (description == s.events.end()) {
        return nullptr;
    }
    auto found = s.instances.find(path);
    if (found != s.instances.end()) {
        return found->second;
    }
    FMOD::Studio::EventInstance* instance = nullptr;
    if (description->second->createInstance(&instance) != FMOD_OK || instance == nullptr) {
        return nullptr;
    }
    s.instances[path] = instance;
    return instance;
}

// Tells an event id from an effect id by its range, then finds its path. The pointer leads into
// eventIds, which endSoundEngine clears, so it must not be kept beyond that.
const std::string* eventPathOf(int id)
{
    if (id < kFirstEventId || id > kLastEventId) {
        return nullptr;
    }
    auto found = state().eventIds.find(id);
    return found == state().eventIds.end() ? nullptr : &found->second;
}

// Shortens a pointer to an unsigned for the %x in log lines. On 64-bit platforms the upper half is
// dropped, so the result serves to recognise an object, not to reach it.
unsigned handleOf(const void* handle)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace soundlocal

using namespace soundlocal;

// ---- the engine ------------------------------------------------------------------

void startSoundEngine()
{
    SoundState& s = state();
    if (s.studio != nullptr || (!s.enableSound && !s.enableMusic)) {
        return;
    }
    if (FMOD::Studio::System::create(&s.studio, FMOD_VERSION) != FMOD_OK || s.studio == nullptr) {
        // Null again, so that a later call may retry and the other functions see no running
        // engine.
        s.studio = nullptr;
        return;
    }
    // From here on the engine counts as running, even when a later step fails.
    if (s.studio->getLowLevelSystem(&s.lowLevel) != FMOD_OK || s.lowLevel == nullptr) {
        s.lowLevel = nullptr;
        return;
    }
    int rate = 0;
    if (s.lowLevel->getSoftwareFormat(&rate, nullptr, nullptr) == FMOD_OK) {
        log("FMOD sample rate: %d", rate);
    }
    s.studio->initialize(kEngineChannels, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr);
    // Groups are created before they are attached to the master group. The chain stops at the
    // first failure, and then no file callbacks are installed and no bank is loaded.
    if (s.lowLevel->createChannelGroup("Once Group", &s.onceGroup) != FMOD_OK ||
        s.lowLevel->createChannelGroup("Loop Group", &s.loopGroup) != FMOD_OK ||
        s.lowLevel->createChannelGroup("Music Group", &s.musicGroup) != FMOD_OK ||
        s.lowLevel->getMasterChannelGroup(&s.masterGroup) != FMOD_OK ||
        s.masterGroup->addGroup(s.onceGroup, true, nullptr) != FMOD_OK ||
        s.masterGroup->addGroup(s.loopGroup, true, nullptr) != FMOD_OK ||
        s.masterGroup->addGroup(s.musicGroup, true, nullptr) != FMOD_OK) {
        return;
    }
    // Installed before the first loadBank, because bank files named by archive entry can be opened
    // only through these callbacks.
    if (!getArchiveFilename().empty()) {
        s.lowLevel->setFileSystem(FileUtilsZip::useropen, FileUtilsZip::userclose, FileUtilsZip::userread,
                                  FileUtilsZip::userseek, nullptr, nullptr, -1);
    }
    loadBank("Master.bank");
    // The engine takes event paths from the strings bank, so it has to be loaded before the banks
    // whose events are to be registered by path.
    loadBank("Master.strings.bank");
    playSound("SilenceStereo.wav", true, 1.0f, 0.0f, false);
}

void endSoundEngine()
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    // The music, instances and banks belong to the studio system, so they are dealt with while it
    // still exists; the maps holding their pointers are emptied afterwards.
    stopMusic();
    for (auto& entry : s.instances) {
        entry.second->release();
    }
    for (auto& entry : s.banks) {
        entry.second->unload();
    }
    s.studio->release();
    s.studio = nullptr;
    s.lowLevel = nullptr;
    s.masterGroup = s.onceGroup = s.loopGroup = s.musicGroup = nullptr;
    forgetEffects();
    s.banks.clear();
    s.events.clear();
    s.instances.clear();
    // New ids are counted from this map's size, so clearing it is what makes them start at 9000
    // again.
    s.eventIds.clear();
}

void enableSound(bool enabled)
{
    state().enableSound = enabled;
}

void enableMusic(bool enabled)
{
    state().enableMusic = enabled;
}

void enablePadSpeaker(bool)
{
}

void setGlobalSoundVolume(float volume)
{
    // Stores the factor without touching any instance; setEventVolume multiplies by it the next
    // time a volume is set.
    state().globalSoundVolume = clampf01(volume);
}

void setGlobalMusicVolume(float volume)
{
    state().globalMusicVolume = clampf01(volume);
}

float getGlobalSoundVolume()
{
    return state().globalSoundVolume;
}

float getGlobalMusicVolume()
{
    return state().globalMusicVolume;
}

void setSoundVerbosity(int level)
{
    state().verbosity = level;
}

// ---- banks --------------------------------------------------------------------------

void loadBank(const std::string& name)
{
    SoundState& s = state();
    if (s.studio == nullptr || name.empty() || s.banks.count(name) != 0) {
        return;
    }
    FMOD::Studio::Bank* bank = nullptr;
    FMOD_STUDIO_LOADING_STATE loading = FMOD_STUDIO_LOADING_STATE_ERROR;
    // The bank is recorded only once it reports itself loaded. After a failure the name stays
    // unknown, so a later call tries again.
    if (s.studio->loadBankFile(fmodGetPath(name).c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank) != FMOD_OK ||
        bank == nullptr || bank->getLoadingState(&loading) != FMOD_OK ||
        loading != FMOD_STUDIO_LOADING_STATE_LOADED) {
        return;
    }
    s.banks[name] = bank;
    const int eventsBefore = static_cast<int>(s.events.size());
    int count = 0;
    for (FMOD::Studio::EventDescription* description : eventsOf(bank)) {
        const std::string path = pathOf(description);
        if (!path.empty()) {
            // A path already registered is pointed at the newer description. It still adds to
            // count, so count can be larger than the growth of the event map logged below.
            s.events[path] = description;
            ++count;
        }
    }
    if (s.verbosity >= 0) {
        const int instances = static_cast<int>(s.instances.size());
        log("FMOD loaded '%s' with %d events", name.c_str(), count);
        log("FMOD %d => %d events, %d => %d instances, %ldk => %ldk", eventsBefore,
            static_cast<int>(s.events.size()), instances, instances, 0L, 0L);
    }
}

// Works from the engine's own event list, which must be read before the bank is unloaded: the
// descriptions are the keys by which instances and registry entries are found.
void unloadBank(const std::string& name)
{
    SoundState& s = state();
    FMOD::Studio::Bank* bank = bankNamed(name);
    if (bank == nullptr) {
        return;
    }
    const int eventsBefore = static_cast<int>(s.events.size());
    const int instancesBefore = static_cast<int>(s.instances.size());
    int count = 0;
    for (FMOD::Studio::EventDescription* description : eventsOf(bank)) {
        for (auto it = s.instances.begin(); it != s.instances.end();) {
            FMOD::Studio::EventDescription* of = nullptr;
            if (it->second->getDescription(&of) != FMOD_OK) {
                break;
            }
            if (of == description) {
                it->second->release();
                // Erasing invalidates the iterator, so the loop goes on from the one erase
                // returns.
                it = s.instances.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = s.events.begin(); it != s.events.end();) {
            // Matched by description, not by path, so an entry that another bank has since pointed
            // at its own description survives.
            it = it->second == description ? s.events.erase(it) : std::next(it);
        }
        ++count;
    }
    bank->unload();
    s.banks.erase(name);
    if (s.verbosity >= 0) {
        log("FMOD unloaded bank '%s' with %d events, event count %d => %d, instance count %d => %d",
            name.c_str(), count, eventsBefore, static_cast<int>(s.events.size()), instancesBefore,
            static_cast<int>(s.instances.size()));
    }
}

bool isBankInUse(const std::string& name)
{
    FMOD::Studio::Bank* bank = bankNamed(name);
    if (bank == nullptr) {
        return false;
    }
    for (FMOD::Studio::EventDescription* description : eventsOf(bank)) {
        FMOD::Studio::EventInstance* list[kListLimit];
        int count = 0;
        if (description->getInstanceList(list, kListLimit, &count) != FMOD_OK) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            FMOD_STUDIO_PLAYBACK_STATE playback = FMOD_STUDIO_PLAYBACK_STOPPED;
            // Anything but stopped counts, so an event still fading out after stopSoundEvent keeps
            // its bank in use.
            if (list[i]->getPlaybackState(&playback) == FMOD_OK && playback != FMOD_STUDIO_PLAYBACK_STOPPED) {
                return true;
            }
        }
    }
    return false;
}

bool isPartOfBank(const std::string& name, const std::string& path)
{
    FMOD::Studio::Bank* bank = bankNamed(name);
    if (bank == nullptr) {
        return false;
    }
    for (FMOD::Studio::EventDescription* description : eventsOf(bank)) {
        if (pathOf(description) == path) {
            return true;
        }
    }
    return false;
}

// ---- events ---------------------------------------------------------------------------

bool hasSoundEvent(const std::string& path)
{
    return state().events.count(path) != 0;
}

bool findSoundEvents(const std::string& text, std::vector<std::string>& paths)
{
    bool found = false;
    for (const auto& entry : state().events) {
        // An empty text is found in every path and so lists all registered events.
        if (entry.first.find(text) != std::string::npos) {
            paths.push_back(entry.first);
            found = true;
        }
    }
    std::sort(paths.begin(), paths.end());
    return found;
}

int startSoundEvent(const std::string& path)
{
    SoundState& s = state();
    if (s.studio == nullptr || path.empty()) {
        return -1;
    }
    FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path);
    if (instance == nullptr) {
        return -1;
    }
    auto known = std::find_if(s.eventIds.begin(), s.eventIds.end(),
                              [&](const std::pair<const int, std::string>& entry) { return entry.second == path; });
    // A path started before keeps its id; a new one gets the next number, since ids are not
    // removed singly. With 9000 and 9001 given, the third path gets 9002; after 1000 paths the
    // next would be 10000, which is refused.
    const int id = known != s.eventIds.end() ? known->first : kFirstEventId + static_cast<int>(s.eventIds.size());
    // Beyond the range an id would be taken for an effect's.
    if (id > kLastEventId) {
        log("FMOD: no event id left for %s", path.c_str());
        return -1;
    }
    if (instance->start() != FMOD_OK) {
        return -1;
    }
    // Recorded after a successful start, so a failed one uses up no id.
    s.eventIds[id] = path;
    return id;
}

void stopSoundEvent(const std::string& path, bool allowFadeOut)
{
    if (state().studio == nullptr) {
        return;
    }
    if (FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path)) {
        instance->stop(allowFadeOut ? FMOD_STUDIO_STOP_ALLOWFADEOUT : FMOD_STUDIO_STOP_IMMEDIATE);
    }
}

void pauseSoundEvent(const std::string& path, bool paused)
{
    if (state().studio == nullptr) {
        return;
    }
    if (FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path)) {
        instance->setPaused(paused);
    }
}

void setSoundParameter(const std::string& path, const std::string& name, float value)
{
    if (state().studio == nullptr) {
        return;
    }
    if (FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path)) {
        instance->setParameterValue(name.c_str(), value);
    }
}

float getSoundParameter(const std::string& path, const std::string& name)
{
    if (state().studio == nullptr) {
        return 0.0f;
    }
    float value = 0.0f;
    FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path);
    if (instance == nullptr || instance->getParameterValue(name.c_str(), &value) != FMOD_OK) {
        return 0.0f;
    }
    return value;
}

double getSoundPosition(const std::string& path)
{
    if (state().studio == nullptr) {
        return 0.0;
    }
    int ms = 0;
    FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path);
    if (instance == nullptr || instance->getTimelinePosition(&ms) != FMOD_OK) {
        return 0.0;
    }
    // The engine counts in whole milliseconds: 1500 becomes 1.5.
    return ms / 1000.0;
}

bool setSoundPosition(const std::string& path, double seconds)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return false;
    }
    auto description = s.events.find(path);
    FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path);
    if (description == s.events.end() || instance == nullptr) {
        return false;
    }
    int length = 0;
    description->second->getLength(&length);
    int ms = static_cast<int>(seconds * 1000);
    // Length stays 0 when the engine gives none, and a remainder by 0 must not be taken. With a
    // length of 5000 ms, 12.5 seconds becomes 12500 % 5000 = 2500 ms.
    if (length >= 1) {
        ms %= length;
    }
    return instance->setTimelinePosition(ms) == FMOD_OK;
}

namespace {

// Shared by both volume setters, which differ in the global factor and the word logged. The log
// shows the volume asked for, while the instance gets the product: 0.5 with a global 0.8 sets 0.4.
void setEventVolume(const std::string& path, float volume, float global, const char* kind)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    FMOD::Studio::EventInstance* instance = fmodGetEventInstance(path);
    if (instance == nullptr) {
        return;
    }
    if (s.verbosity > 1) {
        log("FMOD: setting volume for %s %s (%x) to %.1f", kind, path.c_str(), handleOf(instance), volume);
    }
    instance->setVolume(volume * global);
}

}  // namespace

void setVolume(const std::string& path, float volume)
{
    setEventVolume(path, volume, state().globalSoundVolume, "event");
}

void setVolumeOfMusicEffect(const std::string& path, float volume)
{
    setEventVolume(path, volume, state().globalMusicVolume, "music event");
}

}  // namespace Kit
