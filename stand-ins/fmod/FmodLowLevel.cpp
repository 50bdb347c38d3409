// The low-level system: channel slots and their handles, groups, sounds.
//
// A channel handle is one of maxChannels * kGenerations one-byte objects
// owned by the system: slot s in generation g is handles[g * maxChannels + s].
// Freeing a slot moves it to its next generation, so the handles the game
// still holds for a finished channel stop matching and answer
// FMOD_ERR_INVALID_HANDLE, instead of reaching whatever plays in that slot
// next.
#include "fmod/FmodLocal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FMOD {

using namespace local;

namespace local {

// Puts the new system on the list that ownerOf searches; a channel handle carries no pointer to
// its system, so it can be resolved only while its system is listed.
SystemImpl::SystemImpl()
{
    for (FMOD_REVERB_PROPERTIES& properties : reverb) {
        properties = FMOD_REVERB_PROPERTIES{};
    }
    systems().push_back(this);
}

SystemImpl::~SystemImpl()
{
    auto& live = systems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Sets up the slots, the handles and the master group, once per system; a second call answers
// FMOD_ERR_INTERNAL and changes nothing. A missing sound device is not a failure: output stays
// null and the result is still FMOD_OK.
FMOD_RESULT SystemImpl::init(int channels)
{
    if (initialized) {
        return FMOD_ERR_INTERNAL;
    }
    if (channels < 1 || channels > 4096) {
        return FMOD_ERR_INVALID_PARAM;
    }
    maxChannels = channels;
    // One handle per slot and generation, made up front and never moved, since owns and slotOf
    // work from addresses within this block. 32 channels take 32 * 1024 = 32768 handles.
    handles = std::make_unique<ChannelHandle[]>(static_cast<size_t>(channels) * kGenerations);
    slots.assign(static_cast<size_t>(channels), ChannelSlot());
    // The master group has no parent, so the walks up from a slot's group end here.
    auto group = std::make_unique<GroupImpl>();
    group->system = this;
    group->name = "Master";
    master = group.get();
    groups.push_back(std::move(group));
    initialized = true;
    // The device comes last because opening it starts the thread that mixes from the slots and
    // groups set up above.
    if (switches().allowDevice) {
        output = openOutput(*this);
    }
    return FMOD_OK;
}

// Tells by address alone whether the handle lies in this system's block; it says nothing about
// whether the channel still plays. The addresses are compared as integers because ordering
// pointers into unrelated objects has no defined meaning.
bool SystemImpl::owns(const ChannelControl* handle) const
{
    if (handles == nullptr || handle == nullptr || handle->isGroup()) {
        return false;
    }
    const auto at = reinterpret_cast<uintptr_t>(static_cast<const void*>(handle));
    const auto first = reinterpret_cast<uintptr_t>(static_cast<const void*>(handles.get()));
    const size_t count = static_cast<size_t>(maxChannels) * kGenerations;
    return at >= first && at < first + count * sizeof(ChannelHandle);
}

// Gives the handle for the slot's present generation. With 32 channels, slot 3 in generation 2 is
// handle 2 * 32 + 3 = 67.
Channel* SystemImpl::handleFor(size_t slot)
{
    return &handles[slots[slot].generation * static_cast<size_t>(maxChannels) + slot];
}

// Undoes handleFor: with 32 channels, index 67 is slot 67 % 32 = 3 in generation 67 / 32 = 2. The
// slot is settled before it is returned, so even a plain getter can find that the channel has just
// played out and free it.
ChannelSlot* SystemImpl::slotOf(const ChannelControl* handle)
{
    if (!owns(handle)) {
        return nullptr;
    }
    const auto at = reinterpret_cast<uintptr_t>(static_cast<const void*>(handle));
    const auto first = reinterpret_cast<uintptr_t>(static_cast<const void*>(handles.get()));
    const size_t index = (at - first) / sizeof(ChannelHandle);
    ChannelSlot& slot = slots[index % static_cast<size_t>(maxChannels)];
    if (!slot.live || slot.generation != index / static_cast<size_t>(maxChannels)) {
        return nullptr;
    }
    return settle(slot) ? &slot : nullptr;
}

// A pause anywhere on the way up to the master holds the channel, while each group keeps its own
// flag; resuming one group does not resume a channel that another one holds.
bool SystemImpl::running(const ChannelSlot& slot) const
{
    if (slot.paused) {
        return false;
    }
    for (const GroupImpl* group = slot.group; group != nullptr; group = group->parent) {
        if (group->paused) {
            return false;
        }
    }
    return true;
}

// Adds the time since the last measurement at the slot's present speed and pause state. Whatever
// changes frequency, pause or group parentage must therefore settle first, or the time already
// gone would be counted under the new state.
bool SystemImpl::settle(ChannelSlot& slot)
{
    if (!slot.live) {
        return false;
    }
    const double t = now();
    const double elapsed = t - slot.measuredAt;
    // Moved on even when the slot is paused, so that time spent paused is dropped and does not
    // arrive as a jump on resuming.
    slot.measuredAt = t;
    if (elapsed > 0 && running(slot)) {
        // Position is in milliseconds of the source, not of the clock: 10 ms at a frequency of
        // 96000 on a 48000 Hz sound moves it by 20 ms.
        slot.passMs += elapsed * slot.frequency / slot.sound->info.rate;
    }
    const double length = slot.sound->lengthMs;
    // A sound without length could never finish a pass, and the division below would be by zero,
    // so its channel ends the first time it is looked at.
    if (length <= 0) {
        freeSlot(slot);
        return false;
    }
    if (slot.passMs >= length) {
        // Several passes may have gone by since the last look. With a length of 1000, a position
        // of 2300 and 3 loops left, 2 passes are done, leaving 1 loop and position 300. With only
        // 1 loop left, 2 passes are more than it had, and the channel ends.
        const double passes = std::floor(slot.passMs / length);
        // The sound's own mode has the last word: without FMOD_LOOP_NORMAL the channel ends after
        // one pass whatever its loop count. A loop count below zero skips both tests and goes on
        // for ever.
        if (!slot.sound->loops() || slot.loopsLeft == 0 ||
            (slot.loopsLeft > 0 && passes > slot.loopsLeft)) {
            freeSlot(slot);
            return false;
        }
        if (slot.loopsLeft > 0) {
            slot.loopsLeft -= static_cast<int>(passes);
        }
        slot.passMs -= passes * length;
    }
    return true;
}

// Freeing a slot resets it in place and leaves the vector's size alone, so channels may end during
// this loop.
void SystemImpl::settleAll()
{
    for (ChannelSlot& slot : slots) {
        settle(slot);
    }
}

// Resets everything but the generation, including the reference to the stream decoder. The
// generation steps on, from 1023 back to 0, so a stale handle could match again only after the
// slot has been freed 1024 times.
void SystemImpl::freeSlot(ChannelSlot& slot)
{
    const unsigned generation = (slot.generation + 1) % kGenerations;
    slot = ChannelSlot();
    slot.generation = generation;
}

// Clock time until the channel ends at its present frequency, or -1 when it loops for ever. At 300
// of 1000 ms with 2 loops left, 700 + 2000 = 2700 ms of source remain, which take 1350 ms at
// double speed. The slot must be live and settled; pauses are not allowed for.
double SystemImpl::remainingMs(const ChannelSlot& slot) const
{
    const double length = slot.sound->lengthMs;
    const int loops = slot.sound->loops() ? slot.loopsLeft : 0;
    if (loops < 0) {
        return -1;
    }
    return (length - slot.passMs + loops * length) * slot.sound->info.rate / slot.frequency;
}

// Volumes multiply up the tree: a channel at 0.5 in a group at 0.8 under a master at 0.5 gives
// 0.2. Pause and pan are left out.
float SystemImpl::gainOf(const ChannelSlot& slot) const
{
    float gain = slot.volume;
    for (const GroupImpl* group = slot.group; group != nullptr; group = group->parent) {
        gain *= group->volume;
    }
    return gain;
}

// Slots hold plain pointers to the sound, so those playing it are freed before the sound itself is
// destroyed. The pointer passed in is dead afterwards.
void SystemImpl::releaseSound(SoundImpl* sound)
{
    // The queued job shares ownership of the load, so the load outlives the sound; clearing the
    // owner is what tells landSound that the sound is gone.
    if (sound->load != nullptr) {
        sound->load->owner = nullptr;  // its read lands on nothing
    }
    for (ChannelSlot& slot : slots) {
        if (slot.live && slot.sound == sound) {
            freeSlot(slot);
        }
    }
    eraseOwned(sounds, sound);
}

}  // namespace local

namespace {

// Groups carry their system; a channel handle is matched against each live system's block. Null
// means that the control is null or that no live system owns the handle.
SystemImpl* ownerOf(const ChannelControl* control)
{
    if (control == nullptr) {
        return nullptr;
    }
    if (control->isGroup()) {
        return static_cast<const GroupImpl*>(control)->system;
    }
    for (SystemImpl* system : systems()) {
        if (system->owns(control)) {
            return system;
        }
    }
    return nullptr;
}

// Null for a null, stale, finished or foreign handle. It is null for a group too, as owns refuses
// groups, which is why the callers deal with groups first.
ChannelSlot* liveSlot(const ChannelControl* control)
{
    SystemImpl* system = ownerOf(control);
    return system == nullptr ? nullptr : system->slotOf(control);
}

GroupImpl* groupOf(ChannelControl* control)
{
    return control->isGroup() ? static_cast<GroupImpl*>(control) : nullptr;
}

// True for the group itself and for groups nested at any depth below it; a free slot has no group
// and gives false.
bool inGroup(const ChannelSlot& slot, const GroupImpl* group)
{
    for (const GroupImpl* at = slot.group; at != nullptr; at = at->parent) {
        if (at == group) {
            return true;
        }
    }
    return false;
}

bool validInstance(int instance)
{
    return instance >= 0 && instance < FMOD_REVERB_MAXINSTANCES;
}

// Takes either kind of slash as a folder separator; a name without one is returned whole.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts text that does not fit and still answers FMOD_OK, always ending it with a null: "Master"
// into 4 bytes becomes "Mas".
FMOD_RESULT copyName(const std::string& text, char* out, int size)
{
    if (out == nullptr || size <= 0) {
        return FMOD_ERR_INVALID_PARAM;
    }
    const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return FMOD_OK;
}

}  // namespace

// ---- channels and groups -------------------------------------------------------------------

FMOD_RESULT ChannelControl::isPlaying(bool* isplaying)
{
    Guard guard(layerLock());
    if (isplaying == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *isplaying = false;
    if (GroupImpl* group = groupOf(this)) {
        for (ChannelSlot& slot : group->system->slots) {
            if (group->system->settle(slot) && inGroup(slot, group)) {
                *isplaying = true;
            }
        }
        return FMOD_OK;
    }
    *isplaying = liveSlot(this) != nullptr;
    return *isplaying ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT ChannelControl::getVolume(float* volume)
{
    Guard guard(layerLock());
    if (volume == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (GroupImpl* group = groupOf(this)) {
        *volume = group->volume;
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    *volume = slot != nullptr ? slot->volume : 0.0f;
    return slot != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

// The value is stored as given, without clamping. Nothing needs measuring first for a group,
// because volume does not affect how fast its channels advance.
FMOD_RESULT ChannelControl::setVolume(float volume)
{
    Guard guard(layerLock());
    if (GroupImpl* group = groupOf(this)) {
        group->volume = volume;
        record("ChannelGroup::setVolume %s %g", group->name.c_str(), volume);
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    slot->volume = volume;
    record("Channel::setVolume %s %g", slot->sound->name.c_str(), volume);
    return FMOD_OK;
}

FMOD_RESULT ChannelControl::setPan(float pan)
{
    Guard guard(layerLock());
    // NaN is turned into centre before the clamp, whose comparisons would all be false for it and
    // let it through.
    pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    if (GroupImpl* group = groupOf(this)) {
        group->pan = pan;
        record("ChannelGroup::setPan %s %g", group->name.c_str(), pan);
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    slot->pan = pan;
    record("Channel::setPan %s %g", slot->sound->name.c_str(), pan);
    return FMOD_OK;
}

// Reports the control's own flag only; a channel held by a paused group above it still reads as
// not paused.
FMOD_RESULT ChannelControl::getPaused(bool* paused)
{
    Guard guard(layerLock());
    if (paused == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (GroupImpl* group = groupOf(this)) {
        *paused = group->paused;
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    *paused = slot != nullptr && slot->paused;
    return slot != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT ChannelControl::setPaused(bool paused)
{
    Guard guard(layerLock());
    if (GroupImpl* group = groupOf(this)) {
        // Every channel below is measured before the group's pause changes
        // how fast it runs.
        group->system->settleAll();
        group->paused = paused;
        record("ChannelGroup::setPaused %s %d", group->name.c_str(), paused ? 1 : 0);
        return FMOD_OK;
    }
    // Looking up the slot also settles it, so the time up to now is counted under the old pause
    // state before the flag changes.
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    slot->paused = paused;
    record("Channel::setPaused %s %d", slot->sound->name.c_str(), paused ? 1 : 0);
    return FMOD_OK;
}

FMOD_RESULT ChannelControl::setReverbProperties(int instance, float wet)
{
    Guard guard(layerLock());
    if (!validInstance(instance)) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (GroupImpl* group = groupOf(this)) {
        group->wet[instance] = wet;
        record("ChannelGroup::setReverbProperties %s %d %g", group->name.c_str(), instance, wet);
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    slot->wet[instance] = wet;
    record("Channel::setReverbProperties %s %d %g", slot->sound->name.c_str(), instance, wet);
    return FMOD_OK;
}

FMOD_RESULT ChannelControl::getReverbProperties(int instance, float* wet)
{
    Guard guard(layerLock());
    if (!validInstance(instance) || wet == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (GroupImpl* group = groupOf(this)) {
        *wet = group->wet[instance];
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    *wet = slot != nullptr ? slot->wet[instance] : 0.0f;
    return slot != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

// Stopping a group frees the channels of nested groups too but leaves the groups themselves in
// place. The handles of stopped channels go stale at once.
FMOD_RESULT ChannelControl::stop()
{
    Guard guard(layerLock());
    if (GroupImpl* group = groupOf(this)) {
        for (ChannelSlot& slot : group->system->slots) {
            if (slot.live && inGroup(slot, group)) {
                group->system->freeSlot(slot);
            }
        }
        record("ChannelGroup::stop %s", group->name.c_str());
        return FMOD_OK;
    }
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Logged before the slot is freed, as freeing clears the slot's sound pointer.
    record("Channel::stop %s", slot->sound->name.c_str());
    ownerOf(this)->freeSlot(*slot);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* child, bool, DSPConnection** connection)
{
    Guard guard(layerLock());
    auto* self = static_cast<GroupImpl*>(this);
    auto* group = static_cast<GroupImpl*>(child);
    if (connection != nullptr) {
        *connection = nullptr;
    }
    if (group == nullptr || group->system != self->system) {
        return FMOD_ERR_INVALID_PARAM;
    }
    // The walk starts at this group itself, so adding a group to itself is refused as well. With a
    // ring, the walks up the parents in running, gainOf and inGroup would not end.
    for (const GroupImpl* at = self; at != nullptr; at = at->parent) {
        if (at == group) {
            return FMOD_ERR_INVALID_PARAM;  // would make a ring
        }
    }
    // The new parent may be paused where the old one was not, or the other way round, so positions
    // are measured under the old tree first.
    self->system->settleAll();
    group->parent = self;
    record("ChannelGroup::addGroup %s %s", self->name.c_str(), group->name.c_str());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    Guard guard(layerLock());
    return copyName(static_cast<GroupImpl*>(this)->name, name, namelen);
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    Guard guard(layerLock());
    if (sound == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    ChannelSlot* slot = liveSlot(this);
    *sound = slot != nullptr ? slot->sound : nullptr;
    return slot != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    Guard guard(layerLock());
    if (frequency == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    ChannelSlot* slot = liveSlot(this);
    *frequency = slot != nullptr ? slot->frequency : 0.0f;
    return slot != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

// The lookup settles the slot, so time already played is counted at the old frequency and only
// what follows runs at the new one.
FMOD_RESULT Channel::setFrequency(float frequency)
{
    Guard guard(layerLock());
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // remainingMs divides by the frequency.
    if (!(frequency > 0.0f) || std::isinf(frequency)) {
        return FMOD_ERR_INVALID_PARAM;
    }
    slot->frequency = frequency;
    record("Channel::setFrequency %s %g", slot->sound->name.c_str(), frequency);
    return FMOD_OK;
}

// Gives the loops still to come, not the number last set: after 3 was set and two passes have
// wrapped, it reads 1.
FMOD_RESULT Channel::getLoopCount(int* loopcount)
{
    Guard guard(layerLock());
    if (loopcount == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    ChannelSlot* slot = liveSlot(this);
    *loopcount = slot != nullptr ? slot->loopsLeft : 0;
    return slot != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::setLoopCount(int loopcount)
{
    Guard guard(layerLock());
    ChannelSlot* slot = liveSlot(this);
    if (slot == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // -1 loops for ever, 0 lets the current pass finish, and n plays n more passes after it.
    // Passes completed before this call were already taken off the old count by the lookup above.
    if (loopcount < -1) {
        return FMOD_ERR_INVALID_PARAM;
    }
    slot->loopsLeft = loopcount;
    record("Channel::setLoopCount %s %d", slot->sound->name.c_str(), loopcount);
    return FMOD_OK;
}

// ---- sounds -------------------------------------------------------------------------------

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving,
                                bool* diskbusy)
{
    Guard guard(layerLock());
    const auto* self = static_cast<SoundImpl*>(this);
    const FMOD_RESULT readiness = self->readiness();
    const bool loading = readiness == FMOD_ERR_NOT_READY;
    if (openstate != nullptr) {
        *openstate = loading ? FMOD_OPENSTATE_LOADING
                             : (readiness == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR);
    }
    if (percentbuffered != nullptr) {
        *percentbuffered = loading ? 0 : 100;
    }
    if (starving != nullptr) {
        *starving = false;
    }
    if (diskbusy != nullptr) {
        *diskbusy = loading;
    }
    // Loading is reported through openstate with FMOD_OK, so a caller can poll; a failed load
    // returns its own error here.
    return loading ? FMOD_OK : readiness;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    Guard guard(layerLock());
    const auto* self = static_cast<SoundImpl*>(this);
    // Until a background read has landed, info still holds its zero defaults, so the caller gets
    // the reason and the outputs are left untouched.
    if (self->readiness() != FMOD_OK) {
        return self->readiness();
    }
    if (type != nullptr) {
        *type = FMOD_SOUND_TYPE_OGGVORBIS;
    }
    if (format != nullptr) {
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    }
    if (channels != nullptr) {
        *channels = self->info.channels;
    }
    if (bits != nullptr) {
        *bits = 32;
    }
    return FMOD_OK;
}

// This is the default that playSound gives a new channel, taken from the mode, so it can be
// answered while the sound is still loading.
FMOD_RESULT Sound::getLoopCount(int* loopcount)
{
    Guard guard(layerLock());
    if (loopcount == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *loopcount = static_cast<SoundImpl*>(this)->loops() ? -1 : 0;
    return FMOD_OK;
}

FMOD_RESULT Sound::getName(char* name, int namelen)
{
    Guard guard(layerLock());
    return copyName(static_cast<SoundImpl*>(this)->name, name, namelen);
}

// Rounds to the nearest millisecond, while settle works with the unrounded length.
FMOD_RESULT Sound::getLength(unsigned int* lengthMs)
{
    Guard guard(layerLock());
    if (lengthMs == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    const auto* self = static_cast<SoundImpl*>(this);
    if (self->readiness() != FMOD_OK) {
        return self->readiness();
    }
    *lengthMs = static_cast<unsigned>(std::lround(self->lengthMs));
    return FMOD_OK;
}

FMOD_RESULT Sound::release()
{
    Guard guard(layerLock());
    auto* self = static_cast<SoundImpl*>(this);
    // Logged first, because releaseSound destroys this object; nothing after that call may touch
    // it.
    record("Sound::release %s", self->name.c_str());
    self->system->releaseSound(self);
    return FMOD_OK;
}

// ---- the system ---------------------------------------------------------------------------

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SPEAKERMODE* speakermode, int* numrawspeakers)
{
    if (samplerate != nullptr) {
        *samplerate = kMixRate;
    }
    if (speakermode != nullptr) {
        *speakermode = FMOD_SPEAKERMODE_STEREO;
    }
    if (numrawspeakers != nullptr) {
        *numrawspeakers = 2;
    }
    return FMOD_OK;
}

// New groups hang under the master, so its volume and pause reach them until addGroup moves them.
// The system owns the group through a pointer of its own, so the address handed out stays good as
// the list grows.
FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    Guard guard(layerLock());
    auto* self = static_cast<SystemImpl*>(this);
    if (group == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *group = nullptr;
    if (!self->initialized) {
        return FMOD_ERR_NOT_READY;
    }
    auto made = std::make_unique<GroupImpl>();
    made->system = self;
    made->name = name != nullptr ? name : "";
    made->parent = self->master;
    *group = made.get();
    record("System::createChannelGroup %s", made->name.c_str());
    self->groups.push_back(std::move(made));
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    Guard guard(layerLock());
    auto* self = static_cast<SystemImpl*>(this);
    if (group == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *group = self->master;
    return self->master != nullptr ? FMOD_OK : FMOD_ERR_NOT_READY;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPEN_CALLBACK useropen, FMOD_FILE_CLOSE_CALLBACK userclose,
                                  FMOD_FILE_READ_CALLBACK userread, FMOD_FILE_SEEK_CALLBACK userseek,
                                  FMOD_FILE_ASYNCREAD_CALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCEL_CALLBACK userasynccancel, int)
{
    Guard guard(layerLock());
    // The four callbacks work as a set: all of them, or none to go back to reading from disk. A
    // mixture is refused, and so is either asynchronous callback.
    const bool all = useropen != nullptr && userclose != nullptr && userread != nullptr && userseek != nullptr;
    const bool none = useropen == nullptr && userclose == nullptr && userread == nullptr && userseek == nullptr;
    if ((!all && !none) || userasyncread != nullptr || userasynccancel != nullptr) {
        return FMOD_ERR_UNSUPPORTED;
    }
    static_cast<SystemImpl*>(this)->files = FileSystem{useropen, userclose, userread, userseek};
    record("System::setFileSystem %s", all ? "callbacks" : "disk");
    return FMOD_OK;
}

namespace {

// Opens, reads (a sample) and checks the file; FMOD_OK with bytes and info
// filled, or why not.
FMOD_RESULT readSound(const FileSystem& files, const std::string& path, FMOD_MODE mode, std::string* bytes,
                      AudioInfo* info)
{
    // Touches no layer state, so both callers run it without the layer lock. A stream is probed
    // straight from its file and leaves bytes empty; a sample is read whole first and then probed
    // from memory.
    std::unique_ptr<ByteSource> source;
    FMOD_RESULT result = openFile(files, path, &source);
    if (result != FMOD_OK) {
        return result;
    }
    if ((mode & FMOD_CREATESTREAM) == 0) {
        result = readWhole(*source, bytes);
        if (result != FMOD_OK) {
            return result;
        }
        source = memorySource(bytes);
    }
    return probeVorbis(*source, info) ? FMOD_OK : FMOD_ERR_FORMAT;
}

// 66150 frames at 44100 Hz make 1500 ms; the multiplication by 1000.0 keeps the fraction. A rate
// of zero gives length 0, which settle treats as already finished.
void takeInfo(SoundImpl& sound, const AudioInfo& info)
{
    sound.info = info;
    sound.lengthMs = info.rate > 0 ? info.frames * 1000.0 / info.rate : 0.0;
}

// The background half of a sound made with FMOD_NONBLOCKING.
void landSound(const std::shared_ptr<SoundLoad>& load)
{
    std::string bytes;
    AudioInfo info;
    const FMOD_RESULT result = readSound(load->files, load->path, load->mode, &bytes, &info);
    // The lock is taken only once the reading is done, so calls and mixing go on meanwhile. The
    // owner must be read under it, because releaseSound may clear it at any time before.
    Guard guard(layerLock());
    SoundImpl* sound = load->owner;
    if (sound == nullptr) {
        return;
    }
    // From here readiness answers with failure instead of not ready; the fields below are filled
    // under the same lock, so nobody sees the sound half landed. The job's own reference keeps
    // load alive for the log line.
    sound->load.reset();
    sound->failure = result;
    if (result == FMOD_OK) {
        sound->bytes = std::move(bytes);
        takeInfo(*sound, info);
    } else {
        note("System::createSound %s 0x%x failed %d", load->path.c_str(), load->mode, static_cast<int>(result));
    }
}

}  // namespace

FMOD_RESULT System::createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO*, Sound** sound)
{
    auto* self = static_cast<SystemImpl*>(this);
    if (sound == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *sound = nullptr;
    const std::string path = name != nullptr ? name : "";
    FileSystem files;
    {
        // The lock covers just the check and the copy of the callbacks. A later setFileSystem does
        // not affect a load that has already taken its copy.
        Guard guard(layerLock());
        if (!self->initialized) {
            return FMOD_ERR_NOT_READY;
        }
        files = self->files;
    }
    auto made = std::make_unique<SoundImpl>();
    made->system = self;
    made->path = path;
    made->name = baseName(path);
    made->mode = mode;
    // This branch answers FMOD_OK before the file has been looked at; a missing or broken file
    // shows up later through getOpenState, or as the error playSound returns.
    if ((mode & FMOD_NONBLOCKING) != 0) {
        // Waiting on the loading thread took the start a few milliseconds
        // a sound on a busy machine, all of it the hand-over.
        auto load = std::make_shared<SoundLoad>();
        load->owner = made.get();
        load->path = path;
        load->mode = mode;
        load->files = files;
        made->load = load;
        // Held until the sound is listed and its job queued, so landSound cannot fill it in before
        // then. Moving the pointer into the list does not move the sound, so load->owner stays
        // right.
        Guard guard(layerLock());
        *sound = made.get();
        record("System::createSound %s 0x%x", path.c_str(), mode);
        self->sounds.push_back(std::move(made));
        inQueue([load] { landSound(load); });
        return FMOD_OK;
    }
    // The file is read on the loading thread, without the lock, so the mixer
    // goes on meanwhile.
    FMOD_RESULT result = FMOD_OK;
    AudioInfo info;
    // The job may capture locals by reference because this call waits for it. The sound is not yet
    // listed, so nothing else can reach it while its bytes are filled.
    onLoadingThread([&] { result = readSound(files, path, mode, &made->bytes, &info); });
    Guard guard(layerLock());
    // The new sound is destroyed on return, and the caller's pointer stays null from above.
    if (result != FMOD_OK) {
        record("System::createSound %s 0x%x failed %d", path.c_str(), mode, static_cast<int>(result));
        return result;
    }
    takeInfo(*made, info);
    *sound = made.get();
    record("System::createSound %s 0x%x", path.c_str(), mode);
    self->sounds.push_back(std::move(made));
    return FMOD_OK;
}

FMOD_RESULT System::playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel)
{
    Guard guard(layerLock());
    auto* self = static_cast<SystemImpl*>(this);
    if (channel != nullptr) {
        *channel = nullptr;
    }
    // Checked before the group is chosen, as the master is still null until init has run.
    if (!self->initialized) {
        return FMOD_ERR_NOT_READY;
    }
    if (sound == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    auto* played = static_cast<SoundImpl*>(sound);
    auto* into = group != nullptr ? static_cast<GroupImpl*>(group) : self->master;
    if (played->readiness() != FMOD_OK) {
        record("System::playSound %s %s not ready", played->name.c_str(), into->name.c_str());
        return played->readiness();
    }
    if (switches().failPlaySound) {
        record("System::playSound %s %s refused", played->name.c_str(), into->name.c_str());
        return FMOD_ERR_CHANNEL_ALLOC;
    }
    const size_t count = self->slots.size();
    // The search goes round from the slot after the last one used: with 4 slots and nextSlot 3 it
    // tries 3, 0, 1, 2. Spreading starts over the slots makes each one's generations, and so its
    // old handles, last longer. A playing channel is never displaced; when none is free the call
    // fails.
    for (size_t i = 0; i < count; ++i) {
        const size_t s = (self->nextSlot + i) % count;
        ChannelSlot& slot = self->slots[s];
        // Settling frees a channel that has played out, so its slot can be taken at once without
        // waiting for update.
        if (self->settle(slot)) {
            continue;
        }
        // A free slot is already back at its defaults, so volume, pan, position and wet levels
        // need no reset here.
        slot.live = true;
        slot.order = ++self->started;
        slot.sound = played;
        slot.group = into;
        slot.frequency = static_cast<float>(played->info.rate);
        slot.paused = paused;
        slot.loopsLeft = played->loops() ? -1 : 0;
        slot.measuredAt = now();
        // May equal the number of slots; the remainder taken in the search brings it back to 0.
        self->nextSlot = s + 1;
        record("System::playSound %s %s%s", played->name.c_str(), into->name.c_str(), paused ? " paused" : "");
        if (channel != nullptr) {
            *channel = self->handleFor(s);
        }
        return FMOD_OK;
    }
    record("System::playSound %s %s no free channel", played->name.c_str(), into->name.c_str());
    return FMOD_ERR_CHANNEL_ALLOC;
}

FMOD_RESULT System::setReverbProperties(int instance, const FMOD_REVERB_PROPERTIES* prop)
{
    Guard guard(layerLock());
    if (!validInstance(instance) || prop == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    static_cast<SystemImpl*>(this)->reverb[instance] = *prop;
    const FMOD_REVERB_PROPERTIES& p = *prop;
    record("System::setReverbProperties %d %g %g %g %g %g %g %g %g %g %g %g %g", instance, p.DecayTime,
           p.EarlyDelay, p.LateDelay, p.HFReference, p.HFDecayRatio, p.Diffusion, p.Density,
           p.LowShelfFrequency, p.LowShelfGain, p.HighCut, p.EarlyLateMix, p.WetLevel);
    return FMOD_OK;
}

FMOD_RESULT System::getReverbProperties(int instance, FMOD_REVERB_PROPERTIES* prop)
{
    Guard guard(layerLock());
    if (!validInstance(instance) || prop == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *prop = static_cast<SystemImpl*>(this)->reverb[instance];
    return FMOD_OK;
}

// Frees channels that have played out even when nobody asks about them. Positions do not depend on
// how often this is called, since settle works from the clock.
FMOD_RESULT System::update()
{
    Guard guard(layerLock());
    auto* self = static_cast<SystemImpl*>(this);
    if (!self->initialized) {
        return FMOD_ERR_NOT_READY;
    }
    self->settleAll();
    return FMOD_OK;
}

}  // namespace FMOD
