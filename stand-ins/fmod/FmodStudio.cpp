// The studio system: banks read on the loading thread, their events and the
// instances that play them.
#include "fmod/FmodLocal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace FMOD {

using namespace local;

namespace local {

void InstanceImpl::settle()
{
    const double t = now();
    if (playing && !waiting && !paused && t > measuredAt) {
        timelineMs = description->wrap(timelineMs + (t - measuredAt));
    }
    measuredAt = t;
}

DescriptionImpl::~DescriptionImpl()
{
    for (const auto& load : loads) {
        load->owner = nullptr;
    }
}

double DescriptionImpl::wrap(double ms) const
{
    if (loopEndMs > loopStartMs && loopStartMs >= 0 && ms >= loopEndMs) {
        return loopStartMs + std::fmod(ms - loopStartMs, static_cast<double>(loopEndMs - loopStartMs));
    }
    if (lengthMs > 0 && ms >= lengthMs) {
        return std::fmod(ms, static_cast<double>(lengthMs));
    }
    return ms;
}

}  // namespace local

namespace Studio {

namespace {

StudioImpl* impl(System* system)
{
    return static_cast<StudioImpl*>(system);
}

const char* instancePath(EventInstance* instance)
{
    return static_cast<InstanceImpl*>(instance)->description->path.c_str();
}

// The stems the instance plays under its parameters (with name set to value
// when given) that are neither decoded nor being decoded. Lock held.
std::vector<size_t> stemsToDecode(InstanceImpl* self, const char* name = nullptr, float value = 0.0f)
{
    DescriptionImpl& description = *self->description;
    description.decoded.resize(description.stems.size());
    description.pending.resize(description.stems.size());
    std::vector<size_t> wanted;
    for (size_t k = 0; k < description.stems.size(); ++k) {
        if (description.decoded[k] == nullptr && !description.pending[k] &&
            stemMix(self->parameters, description.stems[k], name, value).on) {
            wanted.push_back(k);
        }
    }
    return wanted;
}

// Gives the instance every stem decoded so far that it lacks. Lock held.
void takeDecoded(InstanceImpl* self)
{
    const DescriptionImpl& description = *self->description;
    for (size_t k = 0; k < self->stems.size() && k < description.decoded.size(); ++k) {
        if (self->stems[k].sound == nullptr) {
            self->stems[k].sound = description.decoded[k];
        }
    }
}

// A waiting instance begins once no stem it plays is still being decoded:
// its timeline runs from where it was started from this moment on, so the
// music begins at its first sample rather than joining late. Lock held.
void beginIfReady(InstanceImpl* self)
{
    if (!self->waiting) {
        return;
    }
    const DescriptionImpl& description = *self->description;
    for (size_t k = 0; k < description.stems.size() && k < description.pending.size(); ++k) {
        if (description.pending[k] && stemMix(self->parameters, description.stems[k]).on) {
            return;
        }
    }
    self->waiting = false;
    self->measuredAt = now();
    self->mixFromTimeline = true;
    takeDecoded(self);
    // The moment the music is heard, which on a busy machine is seconds
    // after the game started it.
    note("Event heard %s", self->description->path.c_str());
}

std::vector<std::shared_ptr<DecodedStem>> decodeAll(const FileSystem& files, const std::vector<std::string>& paths)
{
    std::vector<std::shared_ptr<DecodedStem>> made;
    for (const std::string& path : paths) {
        made.push_back(decodeStem(files, path));
    }
    return made;
}

// Decodes the stems the instance plays under its parameters (with name set
// to value when given) that no instance needed before, so mixing never
// decodes: the files are read on the loading thread with the lock released,
// and the mixer goes on meanwhile. Called without the lock; the instance
// then takes up every stem decoded so far. Parameters change every frame,
// so when nothing new is wanted this allocates nothing. Stems a start is
// decoding in the background are left to land.
void decodeAhead(InstanceImpl* self, const char* name = nullptr, float value = 0.0f)
{
    std::vector<size_t> wanted;
    std::vector<std::string> paths;
    FileSystem files;
    {
        Guard guard(layerLock());
        DescriptionImpl& description = *self->description;
        wanted = stemsToDecode(self, name, value);
        for (size_t k : wanted) {
            paths.push_back(description.folder + description.stems[k].file);
        }
        if (!wanted.empty()) {
            files = static_cast<BankImpl*>(description.bank)->studio->lowLevel->files;
        }
    }
    std::vector<std::shared_ptr<DecodedStem>> made;
    if (!wanted.empty()) {
        onLoadingThread([&] { made = decodeAll(files, paths); });
    }
    Guard guard(layerLock());
    DescriptionImpl& description = *self->description;
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (description.decoded[wanted[i]] == nullptr) {
            description.decoded[wanted[i]] = made[i];
        }
    }
    takeDecoded(self);
}

// The end of a start's background decode: the stems are kept by their event
// and every instance that waited on them begins. Runs on the load's thread.
void landStems(const std::shared_ptr<StemLoad>& load)
{
    const std::vector<std::shared_ptr<DecodedStem>> made = decodeAll(load->files, load->paths);
    Guard guard(layerLock());
    DescriptionImpl* description = load->owner;
    if (description == nullptr) {
        return;  // the bank was unloaded meanwhile
    }
    for (size_t i = 0; i < load->stems.size(); ++i) {
        const size_t k = load->stems[i];
        if (description->decoded[k] == nullptr) {
            description->decoded[k] = made[i];
        }
        description->pending[k] = false;
    }
    auto& loads = description->loads;
    loads.erase(std::remove(loads.begin(), loads.end(), load), loads.end());
    for (const auto& instance : description->instances) {
        if (instance->playing) {
            takeDecoded(instance.get());
            beginIfReady(instance.get());
        }
    }
}

template <typename T, typename Owned>
FMOD_RESULT list(const std::vector<std::unique_ptr<Owned>>& items, T** array, int capacity, int* count)
{
    if (capacity < 0 || (array == nullptr && capacity > 0)) {
        return FMOD_ERR_INVALID_PARAM;
    }
    const int n = std::min(capacity, static_cast<int>(items.size()));
    for (int i = 0; i < n; ++i) {
        array[i] = items[static_cast<size_t>(i)].get();
    }
    if (count != nullptr) {
        *count = n;
    }
    return FMOD_OK;
}

}  // namespace

// ---- the system -------------------------------------------------------------------------------

FMOD_RESULT System::create(System** system, unsigned int headerversion)
{
    Guard guard(layerLock());
    if (system == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *system = nullptr;
    if (switches().failCreate) {
        record("Studio::System::create refused");
        return FMOD_ERR_INTERNAL;
    }
    if (headerversion != FMOD_VERSION) {
        return FMOD_ERR_HEADER_MISMATCH;
    }
    auto* made = new StudioImpl;
    made->lowLevel = std::make_unique<SystemImpl>();
    made->lowLevel->studio = made;
    *system = made;
    record("Studio::System::create");
    return FMOD_OK;
}

FMOD_RESULT System::initialize(int maxchannels, FMOD_STUDIO_INITFLAGS, FMOD_INITFLAGS, void*)
{
    Guard guard(layerLock());
    StudioImpl* self = impl(this);
    if (self->initialized) {
        return FMOD_ERR_INTERNAL;
    }
    const FMOD_RESULT result = self->lowLevel->init(maxchannels);
    if (result == FMOD_OK) {
        self->initialized = true;
        record("Studio::System::initialize %d", maxchannels);
    }
    return result;
}

FMOD_RESULT System::getLowLevelSystem(FMOD::System** system)
{
    if (system == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *system = impl(this)->lowLevel.get();
    return FMOD_OK;
}

FMOD_RESULT System::loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS, Bank** bank)
{
    StudioImpl* self = impl(this);
    if (bank == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *bank = nullptr;
    const std::string path = filename != nullptr ? filename : "";
    FileSystem files;
    {
        Guard guard(layerLock());
        if (!self->initialized) {
            return FMOD_ERR_NOT_READY;
        }
        if (switches().failBankLoad) {
            record("Studio::System::loadBankFile %s refused", path.c_str());
            return FMOD_ERR_FILE_BAD;
        }
        for (const auto& loaded : self->banks) {
            if (loaded->path == path) {
                return FMOD_ERR_ALREADY_LOADED;
            }
        }
        files = self->lowLevel->files;
    }
    FMOD_RESULT result = FMOD_OK;
    BankText parsed;
    onLoadingThread([&] {
        std::unique_ptr<ByteSource> source;
        std::string text;
        result = openFile(files, path, &source);
        if (result == FMOD_OK) {
            result = readWhole(*source, &text);
        }
        if (result == FMOD_OK && !parseBank(text, &parsed)) {
            result = FMOD_ERR_FORMAT;
        }
    });
    Guard guard(layerLock());
    if (result != FMOD_OK) {
        record("Studio::System::loadBankFile %s failed %d", path.c_str(), static_cast<int>(result));
        return result;
    }
    auto made = std::make_unique<BankImpl>();
    made->studio = self;
    made->path = path;
    made->strings = parsed.strings;
    // Stems are found beside their bank, in the archive as on disk.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (const BankEvent& event : parsed.events) {
        auto description = std::make_unique<DescriptionImpl>();
        description->bank = made.get();
        description->path = event.path;
        description->lengthMs = event.lengthMs;
        description->loopStartMs = event.loopStartMs;
        description->loopEndMs = event.loopEndMs;
        description->stems = event.stems;
        description->folder = folder;
        made->events.push_back(std::move(description));
    }
    *bank = made.get();
    record("Studio::System::loadBankFile %s", path.c_str());
    self->banks.push_back(std::move(made));
    return FMOD_OK;
}

#if defined(HALVARON_FMOD_FAULT_FILE)
namespace {

// The crash tests' build of the layer (never shipped): the first update
// after a file of this name appears in the working folder writes through
// null on the calling thread, the game's main thread, so the game's own
// crash handler can be tried in play. Both the pointer and the store are
// volatile: the compiler can neither see the fault coming nor drop the store
// as one that nothing reads.
void faultWhenAsked()
{
    std::FILE* cue = std::fopen(HALVARON_FMOD_FAULT_FILE, "rb");
    if (cue == nullptr) {
        return;
    }
    std::fclose(cue);
    volatile int* volatile target = nullptr;
    *target = 1;
}

}  // namespace
#endif

FMOD_RESULT System::update()
{
#if defined(HALVARON_FMOD_FAULT_FILE)
    faultWhenAsked();
#endif
    Guard guard(layerLock());
    StudioImpl* self = impl(this);
    if (!self->initialized) {
        return FMOD_ERR_NOT_READY;
    }
    self->lowLevel->settleAll();
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    StudioImpl* self = impl(this);
    OutputPtr output;
    {
        Guard guard(layerLock());
        output = std::move(self->lowLevel->output);
    }
    // The mixer thread takes the lock for every block, and so does a
    // background decode as it lands: stop and finish them without holding it
    // (a decode reads through the game's file callbacks, which must not
    // outlive the system).
    output.reset();
    waitForBackground();
    Guard guard(layerLock());
    record("Studio::System::release");
    delete self;
    return FMOD_OK;
}

// ---- banks ------------------------------------------------------------------------------------

FMOD_RESULT Bank::getLoadingState(FMOD_STUDIO_LOADING_STATE* state)
{
    if (state == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    // Loads finish before loadBankFile returns, and only loaded banks exist.
    *state = FMOD_STUDIO_LOADING_STATE_LOADED;
    return FMOD_OK;
}

FMOD_RESULT Bank::getEventList(EventDescription** array, int capacity, int* count)
{
    Guard guard(layerLock());
    return list(static_cast<BankImpl*>(this)->events, array, capacity, count);
}

FMOD_RESULT Bank::unload()
{
    Guard guard(layerLock());
    auto* self = static_cast<BankImpl*>(this);
    record("Bank::unload %s", self->path.c_str());
    eraseOwned(self->studio->banks, self);
    return FMOD_OK;
}

// ---- event descriptions ------------------------------------------------------------------------

FMOD_RESULT EventDescription::getPath(char* path, int size, int* retrieved)
{
    Guard guard(layerLock());
    const std::string& text = static_cast<DescriptionImpl*>(this)->path;
    if (retrieved != nullptr) {
        *retrieved = static_cast<int>(text.size()) + 1;
    }
    if (path == nullptr || size <= 0) {
        return size == 0 && path == nullptr ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
    }
    const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(path, text.data(), length);
    path[length] = '\0';
    return length < text.size() ? FMOD_ERR_TRUNCATED : FMOD_OK;
}

FMOD_RESULT EventDescription::createInstance(EventInstance** instance)
{
    Guard guard(layerLock());
    auto* self = static_cast<DescriptionImpl*>(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    auto made = std::make_unique<InstanceImpl>();
    made->description = self;
    made->measuredAt = now();
    *instance = made.get();
    self->instances.push_back(std::move(made));
    record("EventDescription::createInstance %s", self->path.c_str());
    return FMOD_OK;
}

FMOD_RESULT EventDescription::getInstanceList(EventInstance** array, int capacity, int* count)
{
    Guard guard(layerLock());
    return list(static_cast<DescriptionImpl*>(this)->instances, array, capacity, count);
}

FMOD_RESULT EventDescription::getLength(int* length)
{
    if (length == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    *length = static_cast<DescriptionImpl*>(this)->lengthMs;
    return FMOD_OK;
}

// ---- event instances ---------------------------------------------------------------------------

FMOD_RESULT EventInstance::start()
{
    auto* self = static_cast<InstanceImpl*>(this);
    Guard guard(layerLock());
    self->settle();
    if (!self->startAtTimeline) {
        self->timelineMs = 0;
    }
    self->startAtTimeline = false;
    self->playing = true;
    self->mixFromTimeline = true;
    DescriptionImpl& description = *self->description;
    self->stems.assign(description.stems.size(), StemPlay());
    // Stems no instance played before are decoded in the background, as the
    // real layer loads sample data, through the game's file callbacks when
    // it installed them: the caller's frame does not wait for a whole song
    // (the title's theme held back the game's first picture). Until they
    // land the instance is starting: silent, its timeline at its start. A
    // stem that fails to open stays silent and the rest play. Stems a later
    // parameter selects are decoded then.
    const std::vector<size_t> wanted = stemsToDecode(self);
    if (!wanted.empty()) {
        auto load = std::make_shared<StemLoad>();
        load->owner = &description;
        load->stems = wanted;
        for (size_t k : wanted) {
            load->paths.push_back(description.folder + description.stems[k].file);
            description.pending[k] = true;
        }
        load->files = static_cast<BankImpl*>(description.bank)->studio->lowLevel->files;
        description.loads.push_back(load);
        inBackground([load] { landStems(load); });
    }
    self->waiting = true;
    self->measuredAt = now();
    beginIfReady(self);
    record("EventInstance::start %s", instancePath(this));
    return FMOD_OK;
}

FMOD_RESULT EventInstance::stop(FMOD_STUDIO_STOP_MODE mode)
{
    Guard guard(layerLock());
    auto* self = static_cast<InstanceImpl*>(this);
    if (mode != FMOD_STUDIO_STOP_ALLOWFADEOUT && mode != FMOD_STUDIO_STOP_IMMEDIATE) {
        return FMOD_ERR_INVALID_PARAM;
    }
    self->settle();
    self->playing = false;
    self->waiting = false;
    self->startAtTimeline = false;
    self->stems.clear();
    record("EventInstance::stop %s %s", instancePath(this),
           mode == FMOD_STUDIO_STOP_IMMEDIATE ? "immediate" : "allowfadeout");
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getPaused(bool* paused)
{
    if (paused == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    *paused = static_cast<InstanceImpl*>(this)->paused;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setPaused(bool paused)
{
    Guard guard(layerLock());
    auto* self = static_cast<InstanceImpl*>(this);
    self->settle();
    self->paused = paused;
    record("EventInstance::setPaused %s %d", instancePath(this), paused ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state)
{
    if (state == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    const auto* self = static_cast<InstanceImpl*>(this);
    *state = !self->playing  ? FMOD_STUDIO_PLAYBACK_STOPPED
             : self->waiting ? FMOD_STUDIO_PLAYBACK_STARTING
                             : FMOD_STUDIO_PLAYBACK_PLAYING;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setParameterValue(const char* name, float value)
{
    if (name == nullptr || *name == '\0') {
        return FMOD_ERR_INVALID_PARAM;
    }
    auto* self = static_cast<InstanceImpl*>(this);
    if (self->playing) {
        decodeAhead(self, name, value);
    }
    Guard guard(layerLock());
    self->parameters[name] = value;
    // A stem still loading may no longer be wanted.
    beginIfReady(self);
    record("EventInstance::setParameterValue %s %s %g", instancePath(this), name, value);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getParameterValue(const char* name, float* value)
{
    if (name == nullptr || value == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    const auto& parameters = static_cast<InstanceImpl*>(this)->parameters;
    auto found = parameters.find(name);
    *value = found != parameters.end() ? found->second : 0.0f;
    return found != parameters.end() ? FMOD_OK : FMOD_ERR_EVENT_NOTFOUND;
}

FMOD_RESULT EventInstance::getTimelinePosition(int* position)
{
    if (position == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    auto* self = static_cast<InstanceImpl*>(this);
    self->settle();
    *position = static_cast<int>(self->timelineMs);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setTimelinePosition(int position)
{
    if (position < 0) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    auto* self = static_cast<InstanceImpl*>(this);
    self->settle();
    self->timelineMs = position;
    self->startAtTimeline = !self->playing;
    self->mixFromTimeline = true;
    record("EventInstance::setTimelinePosition %s %d", instancePath(this), position);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getVolume(float* volume)
{
    if (volume == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    Guard guard(layerLock());
    *volume = static_cast<InstanceImpl*>(this)->volume;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setVolume(float volume)
{
    Guard guard(layerLock());
    static_cast<InstanceImpl*>(this)->volume = volume;
    record("EventInstance::setVolume %s %g", instancePath(this), volume);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getDescription(EventDescription** description)
{
    if (description == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *description = static_cast<InstanceImpl*>(this)->description;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::release()
{
    Guard guard(layerLock());
    auto* self = static_cast<InstanceImpl*>(this);
    record("EventInstance::release %s", instancePath(this));
    eraseOwned(self->description->instances, self);
    return FMOD_OK;
}

}  // namespace Studio
}  // namespace FMOD
