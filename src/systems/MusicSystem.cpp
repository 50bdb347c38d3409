// The adaptive music: its clock, parameters and faders follow the
#include "systems/MusicSystem.h"

#include <map>
#include <sstream>
#include <vector>

#include "Game.h"
#include "Kit_parse.h"
#include "Kit_sound.h"
#include "Kit_text.h"

namespace {

std::map<std::string, double> positions;
double bpm = 120.0;
std::string newMusicFile;  // pending, started by play()
std::string oldMusicFile;  // playing
int newMusicId = -1;       // the playing file's sound id
// Values waiting for the music event.
std::map<std::string, float> parameters;

bool isEvent(const std::string& name)
{
    return name.find("event:") != std::string::npos;
}

// Hands the queue to the event; a file music keeps it waiting.
void setParameters(const std::string& event)
{
    if (event.empty() || !isEvent(event)) {
        return;
    }
    for (const auto& parameter : parameters) {
        Kit::setSoundParameter(event, parameter.first, parameter.second);
    }
    parameters.clear();
}

}  // namespace

void MusicSystem::animate(double frameTime, double alpha)
{
    setParameters(oldMusicFile);
}

void MusicSystem::setMusicFile(const std::string& name)
{
    newMusicFile = name;
}

void MusicSystem::play()
{
    if (newMusicFile.empty() || Game::getBoolSetting("noMusic", false)) {
        return;
    }
    if (newMusicFile == oldMusicFile) {
        newMusicFile.clear();
        return;
    }
    stop();
    if (isEvent(newMusicFile)) {
        newMusicId = -1;
        setParameters(newMusicFile);
        Kit::startSoundEvent(newMusicFile);
    } else {
        newMusicId = Kit::playSound(newMusicFile, true, 1.0f, 0.0f, false);
    }
    oldMusicFile = newMusicFile;
    newMusicFile.clear();
}

void MusicSystem::stop()
{
    if (isEvent(oldMusicFile)) {
        Kit::stopSoundEvent(oldMusicFile, true);
    } else {
        Kit::stopSound(newMusicId);
    }
    oldMusicFile.clear();
    newMusicId = -1;
}

bool MusicSystem::isMusicFile(const std::string& text)
{
    return oldMusicFile.find(text) != std::string::npos;
}

void MusicSystem::setParameter(const std::string& name, float value)
{
    if (!name.empty()) {
        parameters[name] = value;
    }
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
