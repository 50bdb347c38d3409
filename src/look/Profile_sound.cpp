// The sound half of asset profiles: choosing a variant, telling events
// from sound files, panning, the loops that are paused, resumed and faded
// together, the banks and the music.
#include <string>
#include <vector>

#include "look/Profile.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "services/Kit_sound.h"

namespace {

// Turns the sound keys of a loaded profile into playing sounds and keeps a record of each loop, so
// that loops can be stopped and started as a group. Playing a key first draws a name; an event
// path is started and forgotten, while a file gives an id that a loop's record holds. Pausing sets
// that id to -1, resuming plays the key again, and an entity id of 0 opens the record to fades.
constexpr double kLoopPauseSeconds = 0.618;
constexpr float kMusicPauseSeconds = 3.236f;

// Held in a function so that it exists before its first use, even one made while other globals are
// still being built.
Profile::Hooks& profileHooks()
{
    static Profile::Hooks installed;
    return installed;
}

// The prefix is looked for anywhere in the name, not just at its start.
bool isEventPath(const std::string& name)
{
    return name.find("event:") != std::string::npos;
}

}  // namespace

void Profile::setHooks(const Hooks& given)
{
    profileHooks() = given;
}

std::string Profile::getSoundForKey(const std::string& key) const
{
    if (!_loaded) {
        return "";
    }
    const ValTree& sound = _sounds.getChild(key);
    if (!sound.hasChildren()) {
        return sound.getStr();
    }
    // Only a key with variants uses up a draw of the seeded table; a single value has returned
    // before this.
    return sound.getIndex(static_cast<int>(drandu(static_cast<unsigned long>(sound.size())))).getStr();
}

int Profile::playSound(const std::string& key, bool loop, unsigned eid, bool flag) const
{
    const std::string name = getSoundForKey(key);
    if (name.empty()) {
        return -1;
    }
    if (isEventPath(name)) {
        Kit::startSoundEvent(name);
        return -1;
    }
    const float pan = profileHooks().entityPan != nullptr ? profileHooks().entityPan(eid) : 0.0f;
    // A loop starts silent: an entity's loop is raised by its distance at
    // the next sound update, a free one by a fade in.
    const int id = Kit::playSound(name, loop, loop ? 0.0f : 1.0f, pan, flag);
    if (loop && id != -1) {
        _loops.push_back(Loop{key, id, eid});
        if (eid != 0) {
            Kit::fadeSound(id, kFadeFollow, 0.0, eid);
        }
    }
    return id;
}

int Profile::playSound(const std::string& key, const gx::Vec2& pos) const
{
    const std::string name = getSoundForKey(key);
    if (name.empty()) {
        return -1;
    }
    if (isEventPath(name)) {
        Kit::startSoundEvent(name);
        return -1;
    }
    const int id = Kit::playSound(name, false, 1.0f, 0.0f, false);
    // The sound starts centred and is moved once its id is known, so the hook is not asked about a
    // sound that failed to start.
    if (id != -1 && profileHooks().pointPan != nullptr) {
        Kit::setPanning(id, profileHooks().pointPan(pos));
    }
    return id;
}

// ---- loops --------------------------------------------------------------------------------------

void Profile::pauseLoops()
{
    if (!_loaded) {
        return;
    }
    for (Loop& loop : _loops) {
        Kit::fadeSound(loop.soundId, kFadeOut, kLoopPauseSeconds, 0);
        // The key and the entity stay in the record; -1 is what tells resumeLoops to start it
        // again.
        loop.soundId = -1;
    }
    if (!_musicName.empty() && profileHooks().musicFade != nullptr) {
        profileHooks().musicFade(kMusicPauseSeconds);
    }
}

void Profile::resumeLoops()
{
    if (!_loaded || _loops.empty()) {
        return;
    }
    // playSound appends to _loops, so the old records are moved aside first; walking _loops itself
    // while it grows would break the iterators. A paused loop that cannot be started now, or whose
    // new variant is an event path, gets no new record and is dropped.
    std::vector<Loop> before;
    before.swap(_loops);
    for (const Loop& loop : before) {
        if (loop.soundId != -1) {
            // Started since the pause: it plays on, and stays reachable by
            // the next pause or fade.
            _loops.push_back(loop);
            continue;
        }
        const int id = playSound(loop.loopKey, true, loop.loopEid, false);
        if (id != -1 && loop.loopEid == 0) {
            Kit::fadeSound(id, kFadeIn, kLoopPauseSeconds, 0);
        }
    }
    Kit::log("%s resumed loops:", _title.c_str());
    for (const Loop& loop : _loops) {
        Kit::log("  %s, eid %u, id %d", loop.loopKey.c_str(), loop.loopEid, loop.soundId);
    }
}

void Profile::fadeLoops(int fadeType, double seconds)
{
    if (!_loaded) {
        return;
    }
    // Erasing moves the next record into place i, so i advances only when nothing is erased. With
    // entity ids 0, 7, 0 a fade out leaves just the record of 7.
    for (size_t i = 0; i < _loops.size();) {
        if (_loops[i].loopEid != 0) {
            ++i;
            continue;
        }
        Kit::fadeSound(_loops[i].soundId, fadeType, seconds, 0);
        if (fadeType == kFadeOut) {
            _loops.erase(_loops.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void Profile::allowLoopsToFade(unsigned eid)
{
    if (!_loaded) {
        return;
    }
    for (Loop& loop : _loops) {
        if (eid == 0 || loop.loopEid == eid) {
            loop.loopEid = 0;
        }
    }
}

void Profile::pauseAllLoops(const std::vector<std::string>& except)
{
    forAll([](Profile& profile) { profile.pauseLoops(); }, except);
}

void Profile::resumeAllLoops(const std::vector<std::string>& except)
{
    forAll([](Profile& profile) { profile.resumeLoops(); }, except);
}

void Profile::allowAllLoopsToFade(const std::vector<std::string>& except)
{
    forAll([](Profile& profile) { profile.allowLoopsToFade(0); }, except);
}

void Profile::fadeAllLoops(int fadeType, double seconds)
{
    forAll([fadeType, seconds](Profile& profile) { profile.fadeLoops(fadeType, seconds); });
}

// ---- banks and music ----------------------------------------------------------------------------

void Profile::loadBanks() const
{
    for (const std::string& bank : _banks) {
        Kit::loadBank(bank);
    }
}

void Profile::unloadBanks() const
{
    for (const std::string& bank : _banks) {
        Kit::unloadBank(bank);
    }
}

void Profile::playMusic(const std::string& name, bool looping)
{
    if (isEventPath(name)) {
        Kit::startSoundEvent(name);
    } else {
        Kit::playMusic(name, looping);
    }
    // Event paths are remembered too; a piece that does not loop leaves the earlier name in place.
    if (looping) {
        _musicName = name;
    }
}
