// The adaptive music: starting, stopping and fading the current music,
// the zone's tempo, reverb and banks, panning and the saved positions of
// the long world pieces. The per-frame clock is in MusicSystem_clock.cpp.
#include "systems/MusicSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "services/Kit_sound.h"
#include "base/Kit_text.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/PositionComponent.h"
#include "systems/MusicSystem_local.h"

namespace musicsystem {

std::string oldMusicFile;
std::string newMusicFile;
int newMusicId = -1;
double newMusicStart = 0;
bool paused = false;
double silenceTimer = 0;
gx::Vec2 listenerPos;
int verbosity = 0;
double bpm = 120.0;
double bpb = 4.0;
double fadeBars = 8.0;
double accumulator = 0;
int beatIndex = 0;
int barIndex = 0;
std::vector<Fader> fades;
std::map<std::string, float> parameters;
std::map<std::string, float> oldParameters;
// Entries of the queue kept after it is handed over, so that the beat's
// parameters are queued again without allocating.
std::vector<std::map<std::string, float>::node_type> spareParameters;
std::vector<std::string> currentBanks;
std::vector<std::string> oldBanks;
std::map<std::string, double> positions;
std::vector<float> reverbParams;
// The first twelve in the order of the sound layer's reverb properties;
// "musicLevel" is the wet level of the music event's own reverb.
const std::vector<std::string> kReverbKeys = {"decay",    "earlyDelay", "lateDelay",   "highFreq", "highDecayRatio",
                                              "diffusion", "density",    "lowFreq",     "lowGain",  "highCutFreq",
                                              "earlyLateMix", "wetLevel", "musicLevel"};

bool isEvent(const std::string& name)
{
    return name.find("event:") != std::string::npos;
}

bool isPositioned(const std::string& name)
{
    return name.find("/World") != std::string::npos || name.find("/Level8") != std::string::npos;
}

double fadePeriod()
{
    return 60.0 / bpm * bpb * fadeBars;
}

void setParameters(const std::string& event)
{
    if (event.empty() || !isEvent(event)) {
        return;
    }
    for (const auto& parameter : parameters) {
        Kit::setSoundParameter(event, parameter.first, parameter.second);
        if (std::find(kReverbKeys.begin(), kReverbKeys.end(), parameter.first) != kReverbKeys.end()) {
            oldParameters[parameter.first] = parameter.second;
        }
    }
    while (!parameters.empty()) {
        spareParameters.push_back(parameters.extract(parameters.begin()));
    }
}

void queueParameter(const std::string& name, float value)
{
    const auto found = parameters.find(name);
    if (found != parameters.end()) {
        found->second = value;
        return;
    }
    if (spareParameters.empty()) {
        parameters[name] = value;
        return;
    }
    auto entry = std::move(spareParameters.back());
    spareParameters.pop_back();
    entry.key() = name;
    entry.mapped() = value;
    parameters.insert(std::move(entry));
}

}  // namespace musicsystem

using namespace musicsystem;

namespace {

constexpr PatternType kPatternDrobthMiniboss = 117;
constexpr PatternType kPatternSphere1 = 144;
constexpr int kSwordCaveLevel = -1;
constexpr char kTowerStyle = 'T';

// The time already spent in the current fade period.
double sinceLastPeriod()
{
    return std::fmod(Kit::time() - newMusicStart, fadePeriod());
}

// Picks the variant of an event that fits: the world pieces by the number
// of defeated dungeon bosses, any other by the current area's style letter
// when the banks hold such an event.
void evolveEventName(std::string& name)
{
    const std::string asked = name;
    if (name.find("/World") != std::string::npos) {
        std::vector<std::string> found;
        Kit::findSoundEvents(name, found);
        if (!found.empty()) {
            const int defeated = World::countBosses(BossStatus::defeated);
            name = found[static_cast<size_t>(defeated) % found.size()];
        }
    } else {
        const std::string candidate = name + Area::area().styleChar;
        if (Kit::hasSoundEvent(candidate)) {
            name = candidate;
        }
    }
    if (name != asked && verbosity > 1) {
        Kit::log("[%d] Music playing %s instead of %s", Tick::getTick(), name.c_str(), asked.c_str());
    }
}

// The pending name with its variant; a new name forgets the read-back
// values of the music before.
void setPending(const std::string& name)
{
    const std::string before = newMusicFile;
    newMusicFile = name;
    if (isEvent(newMusicFile)) {
        evolveEventName(newMusicFile);
    }
    if (!newMusicFile.empty() && newMusicFile != before) {
        oldParameters.clear();
    }
}

// Stops the sound of the current music, or of a fader: an event with its
// own fade-out, a file at once.
void stopSound(const std::string& event, int id)
{
    if (isEvent(event)) {
        Kit::stopSoundEvent(event, true);
    } else {
        Kit::stopSound(id);
    }
}

void pauseCurrent(bool p)
{
    if (isEvent(oldMusicFile)) {
        Kit::pauseSoundEvent(oldMusicFile, p);
    } else {
        Kit::pauseSound(newMusicId, p);
    }
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The zone's reverb as parameters of the music event it starts: its own
// wet level is "musicLevel", the low shelf 3 dB lower than the effects'.
void queueReverb()
{
    for (size_t j = 0; j < kReverbKeys.size() && j < reverbParams.size(); ++j) {
        const std::string& key = kReverbKeys[j];
        if (key == "wetLevel") {
            continue;
        }
        if (key == "musicLevel") {
            MusicSystem::setParameter("wetLevel", reverbParams[j]);
        } else if (key == "lowGain") {
            MusicSystem::setParameter(key, reverbParams[j] - 3.0f);
        } else {
            MusicSystem::setParameter(key, reverbParams[j]);
        }
    }
}

}  // namespace

// ---- the current and the pending music ------------------------------------------------

void MusicSystem::setMusicFile(const std::string& name)
{
    setPending(name);
}

void MusicSystem::play(const Area& area)
{
    setPending(area.ambienceFilename);
    area.setMusicParams();
    play();
}

void MusicSystem::play()
{
    if (newMusicFile.empty() || Game::getBoolSetting("noMusic", false)) {
        return;
    }
    if (silenceTimer > 0) {
        if (verbosity > 2) {
            Kit::log("[%d] Music not playing because has silence timer %.1f", Tick::getTick(), silenceTimer);
        }
        return;
    }
    if (newMusicFile == oldMusicFile) {
        newMusicFile.clear();
        if (verbosity > 2) {
            Kit::log("[%d] Music not playing because it's the same as old %s", Tick::getTick(), oldMusicFile.c_str());
        }
        return;
    }
    fade(sinceLastPeriod());
    const std::string& name = newMusicFile;
    if (isEvent(name)) {
        newMusicId = -1;
        setParameters(name);
        queueReverb();
        Kit::setVolumeOfMusicEffect(name, 1.0f);
        const bool resumes = isPositioned(name);
        if (resumes) {
            Kit::setSoundPosition(name, positions[name]);
        }
        Kit::startSoundEvent(name);
        if (verbosity >= 0) {
            Kit::log("[%d] Music starting %s", Tick::getTick(), name.c_str());
        }
        // A music that was fading out and starts again stops fading.
        fades.erase(std::remove_if(fades.begin(), fades.end(), [&](const Fader& f) { return f.name == name; }),
                    fades.end());
        if (resumes) {
            fades.push_back(Fader{-1, name, 0.0f, static_cast<float>(fadePeriod()), true});
        }
    } else {
        newMusicId = Kit::playSound(name, true, 1.0f, 0.0f, false);
        Kit::setVolumeOfMusicEffect(newMusicId, 1.0f);
        if (verbosity >= 0) {
            Kit::log("[%d] Music playing %s, id %d", Tick::getTick(), name.c_str(), newMusicId);
        }
    }
    newMusicStart = Kit::time();
    oldMusicFile = newMusicFile;
    newMusicFile.clear();
    paused = false;
    barIndex = 0;
    beatIndex = 0;
    accumulator = 0;
}

void MusicSystem::stop()
{
    if (paused) {
        paused = false;
        pauseCurrent(false);
    }
    if (verbosity > 1) {
        Kit::log("[%d] Music stop", Tick::getTick());
    }
    stopSound(oldMusicFile, newMusicId);
    oldMusicFile.clear();
    newMusicId = -1;
    for (const Fader& fader : fades) {
        stopSound(fader.name, fader.id);
    }
    fades.clear();
}

void MusicSystem::pause(bool p)
{
    if (p == paused) {
        return;
    }
    paused = p;
    pauseCurrent(p);
}

bool MusicSystem::isPaused()
{
    return paused;
}

bool MusicSystem::isPlaying()
{
    return newMusicId != -1 || !oldMusicFile.empty();
}

bool MusicSystem::isMusicFile(const std::string& text)
{
    return oldMusicFile.find(text) != std::string::npos;
}

void MusicSystem::setVolume(float volume)
{
    Kit::setGlobalMusicVolume(volume);
    Kit::setMusicVolume("", 1.0f);
    if (isEvent(oldMusicFile)) {
        Kit::setVolumeOfMusicEffect(oldMusicFile, 1.0f);
    } else if (newMusicId != -1) {
        Kit::setVolumeOfMusicEffect(newMusicId, 1.0f);
    }
}

void MusicSystem::fade(double seconds)
{
    if (isEvent(oldMusicFile)) {
        fades.push_back(Fader{-1, oldMusicFile, 0.0f, static_cast<float>(seconds), false});
    } else if (newMusicId == -1) {
        return;
    } else {
        fades.push_back(Fader{newMusicId, "", 0.0f, static_cast<float>(seconds), false});
    }
    if (verbosity > 1) {
        Kit::log("[%d] Music new fade out %s, id %d", Tick::getTick(), oldMusicFile.c_str(), newMusicId);
    }
    oldMusicFile.clear();
    newMusicId = -1;
    newMusicStart = 0;
}

void MusicSystem::fade()
{
    fade(sinceLastPeriod());
}

void MusicSystem::fade(Area& area, double seconds, const std::string& name)
{
    if (silenceTimer > 0) {
        return;
    }
    area.ambienceFilename = name;
    const bool bossy = (area.flags & (kFlagBossSwitch | kFlagBeforeBoss | kFlagBoss)) != 0 ||
                       area.pos.z == kSwordCaveLevel || area.pattern == kPatternDrobthMiniboss ||
                       area.pattern == kPatternSphere1;
    if (!bossy) {
        return;
    }
    setMusicFile("");
    fade(seconds);
    // In the sword cave and on the tower's roof the new music follows the
    // old one; elsewhere the area's next music start brings it.
    if (World::getPos().z == kSwordCaveLevel || (area.styleChar == kTowerStyle && area.outdoorness > 0.5f)) {
        Tick::scheduleBeforeTick(
            [] {
                const Area& current = Area::area();
                setMusicFile(current.ambienceFilename);
                current.setMusicParams();
                play();
            },
            static_cast<float>(seconds));
    }
}

// ---- the silence timer ---------------------------------------------------------------------

double MusicSystem::getSilenceTimer()
{
    return silenceTimer;
}

void MusicSystem::setSilenceTimer(double seconds)
{
    if (seconds >= 0) {
        silenceTimer = seconds;
    }
}

bool MusicSystem::hasSilenceTimer()
{
    return silenceTimer > 0;
}

void MusicSystem::clear()
{
    oldMusicFile.clear();
    newMusicFile.clear();
    accumulator = 0;
    bpm = 120.0;
    bpb = 4.0;
    beatIndex = 0;
    barIndex = 0;
    fadeBars = 8.0;
    paused = false;
    newMusicId = -1;
    newMusicStart = 0;
    silenceTimer = 0;
    fades.clear();
    parameters.clear();
    oldParameters.clear();
    positions.clear();
    for (const std::string& bank : currentBanks) {
        Kit::unloadBank(bank);
    }
    currentBanks.clear();
    oldBanks.clear();
}

// ---- zones and banks -------------------------------------------------------------------------

void MusicSystem::setAttributes(int z)
{
    const ValTree& zone = World::getData(z);
    const ValTree& music = zone.query("attributes.music");
    // A zone that names no tempo keeps the usual one: a tempo of 0 would
    // stretch a quarter bar to a minute and a fade to a quarter hour.
    const double tempo = music.getChild("bpm").getFloat();
    bpm = tempo > 0 ? std::min(tempo, 512.0) : 120.0;
    const double beats = music.getChild("bpb").getFloat();
    bpb = std::clamp(beats == 0 ? 4.0 : beats, 1.0, 64.0);
    const double bars = music.getChild("fadeBars").getFloat();
    fadeBars = std::clamp(bars == 0 ? 4.0 : bars, 1.0, 64.0);
    std::vector<std::string> banks;
    split(music.getChild("banks").getStr(), ',', banks, true);

    const ValTree& defaults = World::getData().query("defaults.reverb");
    const ValTree& reverb = zone.query("attributes.reverb");
    reverbParams.clear();
    for (const std::string& key : kReverbKeys) {
        const ValTree& own = reverb.getChild(key);
        double value = own.isNull() ? defaults.getChild(key).getFloat() : own.getFloat();
        // The sound layer takes these ratios in whole per cent.
        if (key == "highDecayRatio" || key == "diffusion" || key == "density" || key == "earlyLateMix") {
            value = static_cast<double>(x100(value));
        }
        reverbParams.push_back(static_cast<float>(value));
    }
    if (reverbParams.size() >= 12) {
        const std::vector<float>& r = reverbParams;
        Kit::setReverbProperties(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]);
    }

    for (const std::string& bank : currentBanks) {
        if (!contains(oldBanks, bank)) {
            oldBanks.push_back(bank);
        }
    }
    currentBanks.erase(std::remove_if(currentBanks.begin(), currentBanks.end(),
                                      [&](const std::string& bank) { return !contains(banks, bank); }),
                       currentBanks.end());
    for (const std::string& bank : banks) {
        loadBank(bank);
    }
    // The clock's quarter bar, so that its steps can be told in a log.
    Kit::log("Music tempo %g bpm, %g beats a bar: steps of %g s", bpm, bpb, 60.0 / bpm * bpb * 0.25);
    Kit::log("Old banks: %s", joined(oldBanks).c_str());
    Kit::log("Current banks: %s", joined(currentBanks).c_str());
}

void MusicSystem::loadBank(const std::string& name)
{
    Kit::loadBank(name);
    if (!contains(currentBanks, name)) {
        currentBanks.push_back(name);
    }
    oldBanks.erase(std::remove_if(oldBanks.begin(), oldBanks.end(),
                                  [](const std::string& bank) { return contains(currentBanks, bank); }),
                   oldBanks.end());
}

// ---- panning -------------------------------------------------------------------------------------

void MusicSystem::setListenerPos(const gx::Vec2& pos)
{
    listenerPos = pos;
}

float MusicSystem::getPanning(unsigned int eid)
{
    if (eid == 0 || eid == Game::getMyPlayerEid(0)) {
        return 0.0f;
    }
    V3f pos(0, 0, 0);
    PositionComponent::get(eid, pos);
    if (pos == V3f(0, 0, 0)) {
        return 0.0f;
    }
    return Kit::getPanning(gx::Vec2(pos.x, pos.y), listenerPos);
}

float MusicSystem::getPanning(const gx::Vec2& pos)
{
    return Kit::getPanning(pos, listenerPos);
}

int MusicSystem::getVerbosity()
{
    return verbosity;
}

void MusicSystem::setVerbosity(int level)
{
    verbosity = level;
}

// ---- saved positions ----------------------------------------------------------------------------

std::string MusicSystem::getPositions()
{
    std::string text;
    for (const auto& position : positions) {
        if (position.first.empty() || !(position.second > 0)) {
            continue;
        }
        std::ostringstream number;
        number << position.second;
        text += (text.empty() ? "" : " ") + position.first + " " + number.str();
    }
    return text;
}

void MusicSystem::setPositions(const std::string& text)
{
    positions.clear();
    std::vector<std::string> parts;
    split(text, ' ', parts, true);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() || parts[i + 1].empty()) {
            continue;
        }
        // The save is text a player can edit: only a whole number that is a
        // real time, not NaN, an infinity, a negative one or words, may reach
        // the sound layer.
        const char* begin = parts[i + 1].c_str();
        char* end = nullptr;
        const double seconds = std::strtod(begin, &end);
        if (end != begin && *end == '\0' && std::isfinite(seconds) && seconds >= 0) {
            positions[parts[i]] = seconds;
        } else {
            Kit::log("MusicSystem: saved position '%s' of %s dropped", parts[i + 1].c_str(), parts[i].c_str());
        }
    }
}
