// Sound effects on the engine's low-level system: one-shots and loops by id,
// their limits and the duplicate window, fades and positional sounds, the pan
// curve, reverb, the streamed music and the debug description.
//
// Map: ids and channels; playing; stopping, pausing and volumes; fades and
// the frame update; reverb and loops; music; the description.
#include "services/Kit_soundLocal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <ostream>
#include <thread>

#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "renderer/GXVec2.h"

namespace Kit {
namespace soundlocal {

namespace {

// In seconds; setSoundDuplicateDuration returns to it for a negative argument.
// SoundState::duplicateWindow starts from its own literal 0.15, so the two have to be changed
// together.
constexpr double kDefaultDuplicateWindow = 0.15;
// Distance at which a followed sound's volume reaches 0, falling in a straight line. Foes are
// divided down to 330 / 1.25 = 264.
constexpr float kHearingRange = 330.0f;
constexpr float kFoeRangeDivisor = 1.25f;  // foes are heard from closer only
constexpr uint64_t kFoeCategory = 0x40;    // "foe" of the collision categories
// Horizontal offset at which the pan reaches kPanLimit. It is shorter than the hearing range, so a
// sound farther out keeps its pan while its volume still falls.
constexpr float kPanDistance = 148.47f;
constexpr float kPanLimit = 0.618f;
constexpr const char* kSilentLoop = "SilenceStereo.wav";

FMOD::Channel* channelOf(int id)
{
    return state().channels.find(id);
}

// Reads the loop count that playSound sets on the channel, -1 or 0. The sound's own mode can't
// tell the two apart, as effect sounds are all made looping.
bool isLoop(FMOD::Channel* channel)
{
    int loops = 0;
    return channel->getLoopCount(&loops) == FMOD_OK && loops == -1;
}

// The sound's volume as the engine has it, relative to the global sound
// volume that setVolume applies again; 0 when the id names nothing.
float relativeVolume(int id)
{
    float volume = 0.0f;
    if (const std::string* path = eventPathOf(id)) {
        FMOD::Studio::EventInstance* instance = fmodGetEventInstance(*path);
        if (instance == nullptr || instance->getVolume(&volume) != FMOD_OK) {
            return 0.0f;
        }
    } else {
        FMOD::Channel* channel = channelOf(id);
        if (channel == nullptr || channel->getVolume(&volume) != FMOD_OK) {
            return 0.0f;
        }
    }
    const float global = state().globalSoundVolume;
    // With a global volume of 0.5, a channel at 0.4 gives 0.8, and setVolume(id, 0.8) brings back
    // 0.4. The test avoids dividing by zero while the global volume is 0.
    return global > 0.0f ? volume / global : 0.0f;
}

// fadeSound calls this before adding a fade, so a sound has at most one. It shifts the list, so it
// must not run inside soundUpdate's walk over the fades.
void dropFades(int id)
{
    auto& fades = state().fades;
    fades.erase(std::remove_if(fades.begin(), fades.end(), [id](const Fade& f) { return f.soundId == id; }),
                fades.end());
}

// Waited for at most, for a preloaded sound still being read when it is
// played: far more than any read takes, short of a hung file system.
constexpr double kLandingLimitSeconds = 2.0;

// Forgets the name's sound (and its file's) after its background read failed.
void forget(std::map<std::string, KnownSound>::iterator named)
{
    // The sound pointer is copied first because the second loop erases named itself; the iterator
    // is dead when this returns. Several names can share one sound, so all of them go before the
    // release. The play time stays, as it belongs to the path.
    SoundState& s = state();
    FMOD::Sound* sound = named->second.sound;
    for (auto it = s.sounds.begin(); it != s.sounds.end(); ++it) {
        if (it->second == sound) {
            s.sounds.erase(it);
            break;
        }
    }
    for (auto it = s.soundNames.begin(); it != s.soundNames.end();) {
        it = it->second.sound == sound ? s.soundNames.erase(it) : std::next(it);
    }
    sound->release();
}

// Whether the known sound can be played: a preloaded one once its read has
// landed, waited for if need be. Null when it failed (it is forgotten) or is
// still not there after the limit.
const KnownSound* landed(std::map<std::string, KnownSound>::iterator named)
{
    KnownSound& known = named->second;
    if (known.ready) {
        return &known;
    }
    // A steady clock keeps the limit right when the wall clock is changed. The calling thread is
    // held here, asking again about every millisecond.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(kLandingLimitSeconds);
    FMOD_OPENSTATE open = FMOD_OPENSTATE_LOADING;
    FMOD_RESULT result = known.sound->getOpenState(&open, nullptr, nullptr, nullptr);
    while (open == FMOD_OPENSTATE_LOADING && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result = known.sound->getOpenState(&open, nullptr, nullptr, nullptr);
    }
    if (open == FMOD_OPENSTATE_READY) {
        known.ready = true;
        return &known;
    }
    // Unlike a failed read, a slow one keeps its entry, so a later play can still find the sound
    // landed.
    if (open == FMOD_OPENSTATE_LOADING) {
        Kit::log("FMOD: %s still loading after %.0f s: not played", named->first.c_str(), kLandingLimitSeconds);
        return nullptr;
    }
    Kit::log("FMOD: %s cannot be loaded (%d)", named->first.c_str(), static_cast<int>(result));
    forget(named);
    return nullptr;
}

// The file's sound, made on first use (or at once and read in the background
// when preloaded). A name is looked up as a path once and remembered only
// when its sound could be made, so a file that is added later is still
// found. Its play time is made with it, as never played.
const KnownSound* soundNamed(const std::string& name, bool preload)
{
    SoundState& s = state();
    auto named = s.soundNames.find(name);
    if (named != s.soundNames.end()) {
        // A preload never waits: it returns the entry even while its read is still going on.
        if (preload) {
            return &named->second;
        }
        if (const KnownSound* known = landed(named)) {
            return known;
        }
        // landed returns null both for a timeout and for a failed read. Only the failed one has
        // removed the name, and then the code goes on to make the sound afresh. The name is looked
        // up again because named may no longer be valid.
        if (s.soundNames.count(name) != 0) {
            return nullptr;  // still loading
        }
    }
    const std::string path = fmodGetPath(name);
    FMOD::Sound* sound = nullptr;
    bool ready = true;
    auto found = s.sounds.find(path);
    // Sounds are kept by path, so two names that resolve to the same file share one sound and one
    // play time.
    if (found != s.sounds.end()) {
        sound = found->second;
        ready = false;  // another name's preload, perhaps still loading
    } else {
        if (preload && path.empty()) {
            return nullptr;  // no such file: nothing to read
        }
        // Made looping, so that any channel may loop it.
        const FMOD_MODE mode = FMOD_LOOP_NORMAL | (preload ? FMOD_NONBLOCKING : 0);
        if (s.lowLevel->createSound(path.c_str(), mode, nullptr, &sound) != FMOD_OK || sound == nullptr) {
            return nullptr;
        }
        s.sounds[path] = sound;
        // Without FMOD_NONBLOCKING, createSound returns only when the sound is usable, so landed
        // has nothing to wait for.
        ready = !preload;
    }
    // Minus infinity makes the time since the last play infinite, so a first play is never a
    // duplicate. emplace keeps an existing time, and map entries don't move, so the pointer held
    // in KnownSound stays good as other paths are added.
    double& playedAt = s.playTimes.emplace(path, -std::numeric_limits<double>::infinity()).first->second;
    named = s.soundNames.emplace(name, KnownSound{sound, &playedAt, ready}).first;
    return preload ? &named->second : landed(named);
}

// Forgets the ids whose channels have played out.
void tidyChannels()
{
    // A channel that has ended no longer reports a current sound. A paused one still does, so its
    // id is kept and can be resumed.
    SoundState& s = state();
    const size_t before = s.channels.size();
    for (auto it = s.channels.begin(); it != s.channels.end();) {
        FMOD::Sound* current = nullptr;
        if (it->channel != nullptr && it->channel->getCurrentSound(&current) == FMOD_OK && current != nullptr) {
            ++it;
            continue;
        }
        if (it->channel != nullptr && s.verbosity > 1) {
            Kit::log("  FMOD: erasing saved channel %x, id %d", handleOf(it->channel), it->id);
        }
        it = s.channels.erase(it);
    }
    if (s.channels.size() != before && s.verbosity > 1) {
        Kit::log("FMOD: %d => %d saved channels", static_cast<int>(before), static_cast<int>(s.channels.size()));
    }
}

void countPlaying(int* oneShots, int* loops)
{
    *oneShots = 0;
    *loops = 0;
    // FMOD counts a paused channel as playing, so paused sounds also use up the limits that
    // playSound checks.
    for (const ChannelTable::Entry& entry : state().channels) {
        bool playing = false;
        if (entry.channel->isPlaying(&playing) != FMOD_OK || !playing) {
            continue;
        }
        ++(isLoop(entry.channel) ? *loops : *oneShots);
    }
}

int takeEffectId()
{
    int& next = state().nextEffectId;
    // Effect ids step over the event range, so no id names two sounds.
    if (next >= kFirstEventId && next <= kLastEventId) {
        // After 8999 the next id is 10000. Ids still only grow, which ChannelTable::add requires.
        next = kLastEventId + 1;
    }
    return next++;
}

// The global volume is passed in so that effects and music effects can share this: 0.5 at a global
// 0.8 sets the channel to 0.4. An id without a channel changes nothing.
void setChannelVolume(int id, float volume, float global)
{
    FMOD::Channel* channel = channelOf(id);
    if (state().verbosity > 1) {
        Kit::log("FMOD: setting volume for %d (channel %x) to %.1f", id, handleOf(channel), volume);
    }
    if (channel != nullptr) {
        channel->setVolume(volume * global);
    }
}

// Split from setPanning so that soundUpdate can pan each followed sound without running the
// engine's update every time.
void setChannelPan(int id, float pan)
{
    FMOD::Channel* channel = channelOf(id);
    if (state().verbosity > 1) {
        Kit::log("FMOD: setting panning for %d (channel %x) to %.1f", id, handleOf(channel), pan);
    }
    if (channel != nullptr) {
        channel->setPan(pan);
    }
}

// An event's or a channel's volume, times the global sound or music volume.
void setIdVolume(int id, float volume, bool music)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    if (const std::string* path = eventPathOf(id)) {
        // The path selects the overloads that take a string, not the ones taking an id, which
        // would come straight back here.
        music ? setVolumeOfMusicEffect(*path, volume) : setVolume(*path, volume);
        return;
    }
    setChannelVolume(id, volume, music ? s.globalMusicVolume : s.globalSoundVolume);
}

}  // namespace

// Binary search, which is right only while the entries are sorted by id. Gives size() when every
// id held is lower, so callers test the index before using it.
size_t ChannelTable::lowerBound(int id) const
{
    return static_cast<size_t>(std::lower_bound(_entries.begin(), _entries.end(), id,
                                                [](const Entry& entry, int wanted) { return entry.id < wanted; }) -
                               _entries.begin());
}

FMOD::Channel* ChannelTable::find(int id) const
{
    const size_t at = lowerBound(id);
    return at < _entries.size() && _entries[at].id == id ? _entries[at].channel : nullptr;
}

void ChannelTable::add(int id, FMOD::Channel* channel)
{
    // An id out of order would break the sorting that lowerBound relies on, so it is refused and
    // logged, and the table stays as it was.
    if (!_entries.empty() && _entries.back().id >= id) {
        Kit::log("FMOD: channel id %d after %d: ids must grow", id, _entries.back().id);
        return;
    }
    _entries.push_back({id, channel});
}

// An id not in the table is ignored. Removing an entry moves the later ones down, so code walking
// the table must use the iterator overload and go on from what it returns.
void ChannelTable::erase(int id)
{
    const size_t at = lowerBound(id);
    if (at < _entries.size() && _entries[at].id == id) {
        _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

void stopById(int id)
{
    SoundState& s = state();
    if (const std::string* path = eventPathOf(id)) {
        stopSoundEvent(*path, false);
        return;
    }
    // -1 is what playSound returns when nothing was started, so callers may pass its result on
    // unchecked.
    if (id == -1) {
        return;
    }
    FMOD::Channel* channel = channelOf(id);
    if (s.verbosity > 0) {
        Kit::log("FMOD: stopping sound %d (channel %x)", id, handleOf(channel));
    }
    if (channel != nullptr) {
        channel->stop();
    }
    s.channels.erase(id);
}

void forgetEffects()
{
    // Only pointers are dropped here: nothing is stopped or released. nextEffectId and playTimes
    // are left, so old ids are not given out again and the duplicate window still holds for files
    // played before.
    SoundState& s = state();
    s.soundNames.clear();
    s.sounds.clear();
    s.channels.clear();
    s.music = nullptr;
    s.musicChannel = nullptr;
    s.musicFile.clear();
    // Fades outliving the engine would reach the events that reuse their ids.
    s.fades.clear();
}

}  // namespace soundlocal

using namespace soundlocal;

// ---- playing ----------------------------------------------------------------------------

int playSound(const std::string& name, bool loop, float volume, float pan, bool)
{
    // Returns an id for the stop, pause, volume and fade calls, or -1 when nothing was started.
    // The last parameter is ignored.
    SoundState& s = state();
    if (!s.enableSound || s.lowLevel == nullptr) {
        return -1;
    }
    // Events leave here, before the limits and the duplicate window, which apply to effect files
    // only.
    if (name.size() > 5 && name.compare(0, 6, "event:") == 0) {
        return startSoundEvent(name);
    }
    tidyChannels();
    int oneShots = 0;
    int loops = 0;
    countPlaying(&oneShots, &loops);
    // The two limits are counted apart, so 64 one-shots don't keep a loop from starting. Checking
    // before soundNamed means a refused play reads no file and leaves the play time alone.
    if ((loop && loops >= kLoopLimit) || (!loop && oneShots >= kOneShotLimit)) {
        return -1;
    }
    const KnownSound* known = soundNamed(name, false);
    if (known == nullptr) {
        return -1;
    }
    FMOD::Sound* sound = known->sound;
    const double now = Kit::time();
    // With a window of 0.15 s, a one-shot played at 10.0 is refused at 10.1 and plays at 10.2. A
    // refusal doesn't move the time, so steady requests can't silence a sound for good. Loops are
    // never refused, but they do set the time and so hold back a one-shot of the same file.
    if (!loop && now - *known->playedAt <= s.duplicateWindow) {
        if (s.verbosity > 0) {
            Kit::log("FMOD: already playing sound %s", name.c_str());
        }
        return -1;
    }
    *known->playedAt = now;

    int soundChannels = 1;
    sound->getFormat(nullptr, nullptr, &soundChannels, nullptr);
    // Stereo one-shots share the loops' group. The count starts at 1, the mono case.
    FMOD::ChannelGroup* group = loop || soundChannels >= 2 ? s.loopGroup : s.onceGroup;
    FMOD::Channel* channel = nullptr;
    // Started paused, so that pan, volume and loop count are in place before anything is heard;
    // setPaused(false) has to come last.
    if (s.lowLevel->playSound(sound, group, true, &channel) != FMOD_OK || channel == nullptr) {
        return -1;
    }
    float frequency = 0.0f;
    channel->setPan(pan);
    if (channel->getFrequency(&frequency) == FMOD_OK) {
        channel->setFrequency(frequency);
    }
    channel->setVolume(s.globalSoundVolume * volume);
    // The sound was made looping, so a one-shot needs the count 0 to end after one pass. isLoop
    // later reads this same value.
    channel->setLoopCount(loop ? -1 : 0);
    channel->setPaused(false);

    // Taken only once the channel exists, so a failed start uses up no id.
    const int id = takeEffectId();
    s.channels.add(id, channel);
    if (s.verbosity > 0) {
        Kit::log("FMOD: playing sound %d, %s", id, name.c_str());
    }
    return id;
}

// Returns without waiting, so the sound may still be loading; playSound waits for it when needed.
// The play time is not touched, so preloading can't make the first play a duplicate.
FMOD::Sound* preloadSound(const std::string& name)
{
    SoundState& s = state();
    if (!s.enableSound || s.lowLevel == nullptr) {
        return nullptr;
    }
    const KnownSound* known = soundNamed(name, true);
    return known != nullptr ? known->sound : nullptr;
}

// ---- stopping, pausing and volumes ------------------------------------------------------------

void stopSound(int id)
{
    if (state().studio == nullptr) {
        return;
    }
    // The fade goes too, or soundUpdate would keep setting the volume of an id that has stopped.
    dropFades(id);
    stopById(id);
}

void pauseSound(int id, bool paused)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    if (const std::string* path = eventPathOf(id)) {
        pauseSoundEvent(*path, paused);
        return;
    }
    if (id == -1) {
        return;
    }
    FMOD::Channel* channel = channelOf(id);
    if (channel != nullptr) {
        channel->setPaused(paused);
    }
    if (s.verbosity > 0) {
        Kit::log("FMOD: paused sound %d (channel %x)", id, handleOf(channel));
    }
}

// The volume is relative: the global sound volume is multiplied in on the way to the channel.
void setVolume(int id, float volume)
{
    setIdVolume(id, volume, false);
}

void setVolumeOfMusicEffect(int id, float volume)
{
    setIdVolume(id, volume, true);
}

void setPanning(int id, float pan)
{
    SoundState& s = state();
    if (s.lowLevel == nullptr) {
        return;
    }
    s.lowLevel->update();
    // Works on effect channels only. Event ids are not in the channel table, so for them nothing
    // is panned.
    setChannelPan(id, pan);
}

// Only the horizontal offset counts; negative results lean left. Half of kPanDistance to the right
// gives o = 0.5, inner about 0.25 and a pan near 0.05. At the full distance the curve reaches 1,
// so it meets kPanLimit without a jump.
float getPanning(const gx::Vec2& position, const gx::Vec2& listener)
{
    const float dx = position.x - listener.x;
    // An offset of exactly 0 counts as left, so a sound at the listener's own x gets about -0.18.
    const float sign = dx > 0.0f ? 1.0f : -1.0f;
    float o = std::fabs(dx / kPanDistance);
    // A NaN would fail the range test below and run through the cosine into the channel's pan.
    if (std::isnan(o)) {
        o = 0.0f;
    }
    if (o > 1.0f) {
        return kPanLimit * sign;
    }
    // The curve is 0 a third of the way out and rises both ways from there,
    // so a sound right at the listener still leans a little to one side.
    const float inner = (o - 0.333f) / 0.667f;
    const double curve = 1.0 - std::cos(inner * M_PI / 2.0);
    return static_cast<float>(sign * curve * kPanLimit);
}

// ---- fades and the frame update ----------------------------------------------------------------

void fadeSound(int id, FadeType type, double duration, unsigned entity)
{
    SoundState& s = state();
    if (id < 0 || s.studio == nullptr) {
        return;
    }
    // Written as a negation so that a NaN duration is caught as well. A fade-out without length
    // stops the sound at once; other timed fades are ignored and leave a running fade in place.
    if (type != kFadeFollow && !(duration > 0.0)) {
        if (type == kFadeOut) {
            stopSound(id);
        }
        return;
    }
    dropFades(id);
    // The start is the volume at this moment, so a fade-out begun halfway through a fade-in goes
    // on from the level reached, without a jump.
    float start = relativeVolume(id);
    // For a fade-in this is the level to reach: a sound at 0.6 rises from 0 to 0.6, while a silent
    // one would have nothing to rise to and aims for 1. A fade-out keeps its 0.
    if (type != kFadeOut && type != kFadeFollow && !(start > 0.0f)) {
        start = 1.0f;
    }
    s.fades.push_back(Fade{entity, id, type, start, 0.0, duration});
}

void soundUpdate(double frameTime, const gx::Vec2& listener)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    s.studio->update();
    for (size_t i = 0; i < s.fades.size();) {
        Fade& fade = s.fades[i];
        const double duration = std::max(fade.duration, 0.0);
        fade.elapsed = clampd(fade.elapsed + frameTime, 0.0, duration);
        // A follow fade ignores its duration and never ends here; it lasts until dropFades or
        // forgetEffects removes it.
        if (fade.type == kFadeFollow) {
            gx::Vec2 at;
            if (const auto* position = static_cast<const PositionComponent*>(
                    Entity::getComponent(PositionComponent::cid, fade.entity))) {
                at.set(position->pos.x, position->pos.y);
            }
            const auto* collision =
                static_cast<const CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, fade.entity));
            const bool foe = collision != nullptr && (collision->category & kFoeCategory) != 0;
            const float range = foe ? kHearingRange / kFoeRangeDivisor : kHearingRange;
            // At a distance of 165 this gives 1 - 165/330 = 0.5, and for a foe 1 - 165/264 =
            // 0.375. Beyond the range it is clamped to 0, but the sound plays on silently and can
            // come back.
            const float volume = clampf01(1.0f - at.distance(listener) / range);
            setVolume(fade.soundId, volume);
            setChannelPan(fade.soundId, getPanning(at, listener));
            ++i;
            continue;
        }
        // A fade-out of 4 s that started at 0.8 has g = 0.75 after 1 s, so the volume is 0.6. A
        // duration of 0 counts as finished.
        double g = duration > 0.0 ? clampd01(fade.elapsed / duration) : 1.0;
        if (fade.type == kFadeOut) {
            g = 1.0 - g;
        }
        const double v = fade.startVolume * g;
        bool stop = false;
        if (std::isnan(v) || v < 0.0) {
            setVolume(fade.soundId, 0.0f);
            stop = fade.type == kFadeOut;
        } else if (v > 1.0) {
            // A start above 1 is capped: a fade-out from 2 holds full volume for its first half
            // and falls only after that.
            setVolume(fade.soundId, 1.0f);
        } else {
            setVolume(fade.soundId, static_cast<float>(v));
            // The exact comparison works because elapsed is clamped to the duration, so the last
            // step gives a ratio of exactly 1 and g of exactly 0. A fade-in also begins near 0, so
            // the type is tested too.
            stop = fade.type == kFadeOut && v == 0.0;
        }
        if (stop) {
            stopById(fade.soundId);
        }
        // stopById leaves the fade list alone, so fade still names this fade.
        if (fade.elapsed >= duration) {
            // The next fade moves into place i, so i must not advance here or that fade would miss
            // a frame.
            s.fades.erase(s.fades.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

void setSoundDuplicateDuration(double seconds)
{
    // Zero is accepted and nearly turns the check off: playSound compares with <=, so only plays
    // at the very same time are refused.
    state().duplicateWindow = seconds < 0.0 ? kDefaultDuplicateWindow : seconds;
}

double getSoundDuplicateDuration()
{
    return state().duplicateWindow;
}

// ---- reverb and loops ------------------------------------------------------------------------------

void setReverbProperties(float decayTime, float earlyDelay, float lateDelay, float hfReference,
                         float hfDecayRatio, float diffusion, float density, float lowShelfFrequency,
                         float lowShelfGain, float highCut, float earlyLateMix, float wetLevel)
{
    // Filled by position, so the order must match the fields of FMOD_REVERB_PROPERTIES.
    FMOD_REVERB_PROPERTIES properties = {decayTime,    earlyDelay, lateDelay,         hfReference,
                                         hfDecayRatio, diffusion,  density,           lowShelfFrequency,
                                         lowShelfGain, highCut,    earlyLateMix,      wetLevel};
    // Three zero times mean reverb off; the other nine arguments are then ignored.
    if (decayTime == 0.0f && earlyDelay == 0.0f && lateDelay == 0.0f) {
        // The engine's published preset for no reverb.
        properties = {1000, 7, 11, 5000, 100, 100, 100, 250, 0, 20, 96, -80};
    }
    SoundState& s = state();
    if (s.studio == nullptr || s.lowLevel == nullptr || s.onceGroup == nullptr) {
        return;
    }
    // Effects only: the music keeps its own room.
    if (s.lowLevel->setReverbProperties(0, &properties) == FMOD_OK &&
        s.onceGroup->setReverbProperties(0, 1.0f) == FMOD_OK) {
        s.loopGroup->setReverbProperties(0, 1.0f);
    }
}

void stopAllLoops()
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    for (auto it = s.channels.begin(); it != s.channels.end();) {
        FMOD::Sound* current = nullptr;
        // The current sound is fetched only to see that the channel is still live; ended ones are
        // left for tidyChannels.
        if (it->channel == nullptr || it->channel->getCurrentSound(&current) != FMOD_OK || !isLoop(it->channel)) {
            ++it;
            continue;
        }
        if (s.verbosity >= 0) {
            Kit::log("  FMOD: stopping loop %x, id %d", handleOf(it->channel), it->id);
        }
        it->channel->stop();
        // This touches only the fade list, so it stays valid. stopSound would erase the entry by
        // id and break the walk.
        dropFades(it->id);
        it = s.channels.erase(it);
    }
    // Started after the walk, since it adds to the same table. It is a loop itself, so the next
    // call stops it and silent loops don't pile up. Its id is not kept.
    playSound(kSilentLoop, true, 1.0f, 0.0f, false);
}

// ---- music --------------------------------------------------------------------------------------------

int playMusic(const std::string& name, bool looping)
{
    // Returns 0 or -1, never an id: music has one slot and is controlled through the music
    // functions.
    SoundState& s = state();
    if (!s.enableMusic || s.lowLevel == nullptr) {
        return -1;
    }
    const std::string path = fmodGetPath(name);
    if (path.empty()) {
        return -1;
    }
    bool playing = false;
    // The same file is left running where it is, and a different looping argument has no effect on
    // it.
    if (s.musicChannel != nullptr && s.musicChannel->isPlaying(&playing) == FMOD_OK && playing &&
        s.musicFile == path) {
        if (s.verbosity >= 1) {
            Kit::log("FMOD: already playing music '%s'", path.c_str());
        }
        return 0;
    }
    s.lowLevel->update();
    // Must come before createSound, which overwrites s.music and would lose the old sound. Since
    // the path was checked earlier, an unknown name leaves the current music playing, but a file
    // that fails to open leaves silence.
    stopMusic();
    const FMOD_MODE mode = (looping ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF) | FMOD_2D | FMOD_CREATESTREAM |
                           FMOD_3D_WORLDRELATIVE | FMOD_3D_INVERSEROLLOFF;
    if (s.lowLevel->createSound(path.c_str(), mode, nullptr, &s.music) != FMOD_OK || s.music == nullptr) {
        s.music = nullptr;
        return -1;
    }
    if (s.lowLevel->playSound(s.music, s.musicGroup, false, &s.musicChannel) != FMOD_OK ||
        s.musicChannel == nullptr) {
        // Releases the sound just created, which has no channel to play it.
        stopMusic();
        return -1;
    }
    s.musicChannel->setPaused(false);
    s.musicFile = path;
    setMusicVolume("", 1.0f);
    if (s.verbosity >= 1) {
        Kit::log("FMOD: playing music %s, looping %d", path.c_str(), looping ? 1 : 0);
    }
    return 0;
}

void stopMusic()
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    if (s.musicChannel != nullptr) {
        // The channel stops before its sound is released. Clearing musicFile afterwards keeps
        // setMusicVolume from matching a track that is gone.
        s.musicChannel->stop();
        s.musicChannel = nullptr;
    }
    if (s.music != nullptr) {
        s.music->release();
        s.music = nullptr;
    }
    s.musicFile.clear();
}

void pauseMusic(bool paused)
{
    SoundState& s = state();
    if (s.studio != nullptr && s.musicChannel != nullptr) {
        // Paused music still counts as playing, so playMusic with the same file returns 0 and
        // leaves it paused; only this call resumes it.
        s.musicChannel->setPaused(paused);
    }
}

void setMusicVolume(const std::string& name, float volume)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    // compare looks at no more characters than the name has, so a short or empty name is merely
    // unequal.
    if (name.compare(0, 6, "event:") == 0) {
        setVolumeOfMusicEffect(name, volume);
        return;
    }
    // Compared like for like: the current music is known by its full path.
    if (!name.empty() && fmodGetPath(name) != s.musicFile) {
        // A volume meant for a track that is no longer current is dropped. An empty name skips
        // this test and applies to whatever is playing.
        return;
    }
    if (s.musicChannel != nullptr) {
        s.musicChannel->setVolume(volume * s.globalMusicVolume);
    }
}

// ---- the description ------------------------------------------------------------------------------------

void logSound(std::ostream& out)
{
    SoundState& s = state();
    if (s.studio == nullptr) {
        return;
    }
    int oneShots = 0;
    int loops = 0;
    countPlaying(&oneShots, &loops);
    out << oneShots << " oneshots\n" << loops << " loops\n";
    std::vector<int> listed;
    for (const ChannelTable::Entry& entry : s.channels) {
        bool playing = false;
        FMOD::Sound* sound = nullptr;
        if (entry.channel->isPlaying(&playing) != FMOD_OK || !playing ||
            entry.channel->getCurrentSound(&sound) != FMOD_OK) {
            continue;
        }
        // Zeroed, so an empty name is printed if the engine supplies none.
        char name[256] = {};
        sound->getName(name, sizeof name);
        float volume = 0.0f;
        entry.channel->getVolume(&volume);
        // This is the channel's real volume in percent, with the global volume included: 0.5 at a
        // global 0.8 prints 40.
        out << entry.id << ' ' << name << ": " << std::lround(volume * 100.0f) << ' '
            << (isLoop(entry.channel) ? "loop" : "");
        auto fade = std::find_if(s.fades.begin(), s.fades.end(),
                                 [&](const Fade& f) { return f.soundId == entry.id; });
        if (fade != s.fades.end()) {
            if (fade->type == kFadeIn || fade->type == kFadeOut) {
                out << " fade " << (fade->type == kFadeIn ? "in" : "out");
            } else if (fade->type == kFadeFollow && fade->entity != 0) {
                out << " eid " << fade->entity;
            }
        }
        out << '\n';
        listed.push_back(entry.id);
    }
    // Fades whose id was not printed above, such as those on events or on ended channels, get a
    // line with the id alone.
    for (const Fade& fade : s.fades) {
        if (std::find(listed.begin(), listed.end(), fade.soundId) == listed.end()) {
            out << fade.soundId << '\n';
        }
    }
}

}  // namespace Kit
