// The adaptive music: its clock, parameters and faders follow the
#include "systems/MusicSystem.h"

#include <map>
#include <sstream>
#include <vector>

#include <cmath>

#include "Area.h"
#include "Constants.h"
#include "Game.h"
#include "Kit_display.h"
#include "Kit_log.h"
#include "Kit_parse.h"
#include "Kit_sound.h"
#include "Kit_text.h"
#include "Tick.h"

namespace {

std::map<std::string, double> positions;
double bpm = 120.0;
double bpb = 4.0;
double fadeBars = 8.0;

std::string oldMusicFile;  // playing now
std::string newMusicFile;  // pending
int newMusicId = -1;       // the playing file music's sound; -1 for none and for events
double newMusicStart = 0;  // wall clock
bool paused = false;
double silenceTimer = 0;
std::map<std::string, float> parameters;  // for the music, by name

constexpr PatternType kPatternDrobthMiniboss = 117;
constexpr PatternType kPatternSphere1 = 144;
constexpr int kSwordCaveLevel = -1;

bool isEvent(const std::string& name)
{
    return name.find("event:") != std::string::npos;
}

double fadePeriod()
{
    return 60.0 / bpm * bpb * fadeBars;
}

// The time already spent in the current fade period.
double sinceLastPeriod()
{
    return std::fmod(Kit::time() - newMusicStart, fadePeriod());
}

// Hands the values to the event once it plays; a file music has none.
void setParameters(const std::string& event)
{
    if (event.empty() || !isEvent(event)) {
        return;
    }
    for (const auto& parameter : parameters) {
        Kit::setSoundParameter(event, parameter.first, parameter.second);
    }
}

}  // namespace

void MusicSystem::animate(double frameTime, double alpha)
{
    setParameters(oldMusicFile);
}

void MusicSystem::setMusicFile(const std::string& name)
{
    if (!name.empty() && name != newMusicFile) {
        parameters.clear();
    }
    newMusicFile = name;
}

void MusicSystem::play(const Area& area)
{
    setMusicFile(area.ambienceFilename);
    play();
}

void MusicSystem::play()
{
    if (newMusicFile.empty() || Game::getBoolSetting("noMusic", false)) {
        return;
    }
    if (silenceTimer > 0) {
        return;
    }
    if (newMusicFile == oldMusicFile) {
        newMusicFile.clear();
        return;
    }
    fade(sinceLastPeriod());
    if (isEvent(newMusicFile)) {
        newMusicId = -1;
        setParameters(newMusicFile);
        Kit::setVolumeOfMusicEffect(newMusicFile, 1.0f);
        if (newMusicFile.find("/World") != std::string::npos || newMusicFile.find("/Level8") != std::string::npos) {
            Kit::setSoundPosition(newMusicFile, positions[newMusicFile]);
        }
        Kit::startSoundEvent(newMusicFile);
        Kit::log("[%d] Music starting %s", Tick::getTick(), newMusicFile.c_str());
    } else {
        newMusicId = Kit::playSound(newMusicFile, true, 1.0f, 0.0f, false);
        Kit::setVolumeOfMusicEffect(newMusicId, 1.0f);
        Kit::log("[%d] Music playing %s, id %d", Tick::getTick(), newMusicFile.c_str(), newMusicId);
    }
    newMusicStart = Kit::time();
    oldMusicFile = newMusicFile;
    newMusicFile.clear();
    paused = false;
}

void MusicSystem::stop()
{
    pause(false);
    if (isEvent(oldMusicFile)) {
        Kit::stopSoundEvent(oldMusicFile, true);
    } else {
        Kit::stopSound(newMusicId);
    }
    oldMusicFile.clear();
    newMusicId = -1;
}

void MusicSystem::pause(bool p)
{
    if (p == paused) {
        return;
    }
    paused = p;
    if (isEvent(oldMusicFile)) {
        Kit::pauseSoundEvent(oldMusicFile, p);
    } else {
        Kit::pauseSound(newMusicId, p);
    }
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

void MusicSystem::fade(double seconds)
{
    // The sound layer carries the fade out: an event with its own fade-out,
    // a file by a fade to silence that stops it.
    if (isEvent(oldMusicFile)) {
        Kit::stopSoundEvent(oldMusicFile, true);
    } else if (newMusicId == -1) {
        return;
    } else {
        Kit::fadeSound(newMusicId, kFadeOut, seconds, 0);
    }
    oldMusicFile.clear();
    newMusicId = -1;
    newMusicStart = 0;
}

void MusicSystem::fade()
{
    fade(sinceLastPeriod());
}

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
    newMusicId = -1;
    newMusicStart = 0;
    paused = false;
    silenceTimer = 0;
    bpm = 120.0;
    bpb = 4.0;
    fadeBars = 8.0;
    positions.clear();
    parameters.clear();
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
}

void MusicSystem::setParameter(const std::string& name, float value)
{
    if (name.empty()) {
        return;
    }
    parameters[name] = value;
    if (isEvent(oldMusicFile)) {
        Kit::setSoundParameter(oldMusicFile, name, value);
    }
}

float MusicSystem::getParameter(const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? 0.0f : found->second;
}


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
        positions[parts[i]] = parseDouble(parts[i + 1]);
    }
}

void MusicSystem::setBpm(double value)
{
    bpm = value;
}

double MusicSystem::getBpm()
{
    return bpm;
}
