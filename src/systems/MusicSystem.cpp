// The adaptive music: its clock, parameters and faders follow the
#include "systems/MusicSystem.h"

#include <map>
#include <sstream>
#include <vector>

#include "Area.h"
#include "Constants.h"
#include "Kit_parse.h"
#include "Kit_sound.h"
#include "Kit_text.h"

void MusicSystem::animate(double frameTime, double alpha) {}

namespace {

std::map<std::string, double> positions;
double bpm = 120.0;
std::string newMusicFile;  // pending
std::string oldMusicFile;  // current
int newMusicId = -1;       // the current file music's sound
std::map<std::string, float> parameters;
double silenceTimer = 0.0;

constexpr PatternType kPatternDrobthMiniboss = 117;
constexpr PatternType kPatternSphere1 = 144;
constexpr int kSwordCaveLevel = -1;

bool isEvent(const std::string& name)
{
    return name.find("event:") != std::string::npos;
}

}  // namespace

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

void MusicSystem::setMusicFile(const std::string& name)
{
    const std::string old = newMusicFile;
    newMusicFile = name;
    if (!name.empty() && name != old) {
        parameters.clear();
    }
}

void MusicSystem::play()
{
    if (newMusicFile.empty() || silenceTimer > 0.0) {
        return;
    }
    if (newMusicFile == oldMusicFile) {
        newMusicFile.clear();
        return;
    }
    fade(0.0);
    if (isEvent(newMusicFile)) {
        newMusicId = -1;
        for (const auto& parameter : parameters) {
            Kit::setSoundParameter(newMusicFile, parameter.first, parameter.second);
        }
        Kit::setVolumeOfMusicEffect(newMusicFile, 1.0f);
        Kit::startSoundEvent(newMusicFile);
    } else {
        newMusicId = Kit::playSound(newMusicFile, true, 1.0f, 0.0f, false);
        Kit::setVolumeOfMusicEffect(newMusicId, 1.0f);
    }
    oldMusicFile = newMusicFile;
    newMusicFile.clear();
}

void MusicSystem::fade(double seconds)
{
    if (isEvent(oldMusicFile)) {
        Kit::stopSoundEvent(oldMusicFile, true);
    } else if (newMusicId == -1) {
        return;
    } else {
        Kit::fadeSound(newMusicId, kFadeOut, seconds, 0);
    }
    oldMusicFile.clear();
    newMusicId = -1;
}

void MusicSystem::fade(Area& area, double seconds, const std::string& name)
{
    if (silenceTimer > 0.0) {
        return;
    }
    area.musicName = name;
    const bool bossy = (area.flags & (kFlagBossSwitch | kFlagBeforeBoss | kFlagBoss)) != 0 ||
                       area.pos.z == kSwordCaveLevel || area.pattern == kPatternDrobthMiniboss ||
                       area.pattern == kPatternSphere1;
    if (!bossy) {
        return;
    }
    setMusicFile("");
    fade(seconds);
}

bool MusicSystem::isMusicFile(const std::string& text)
{
    return oldMusicFile.find(text) != std::string::npos;
}

bool MusicSystem::isPlaying()
{
    return newMusicId != -1 || !oldMusicFile.empty();
}

void MusicSystem::setParameter(const std::string& name, float value)
{
    if (!name.empty()) {
        parameters[name] = value;
        if (isEvent(oldMusicFile)) {
            Kit::setSoundParameter(oldMusicFile, name, value);
        }
    }
}

float MusicSystem::getParameter(const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? 0.0f : found->second;
}

void MusicSystem::setSilenceTimer(double seconds)
{
    if (seconds >= 0.0) {
        silenceTimer = seconds;
    }
}

double MusicSystem::getSilenceTimer()
{
    return silenceTimer;
}

bool MusicSystem::hasSilenceTimer()
{
    return silenceTimer > 0.0;
}

void MusicSystem::clear()
{
    newMusicFile.clear();
    oldMusicFile.clear();
    newMusicId = -1;
    parameters.clear();
    silenceTimer = 0.0;
}
