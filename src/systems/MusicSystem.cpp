// The adaptive music: its clock, parameters and faders follow the
#include "systems/MusicSystem.h"

#include <map>
#include <sstream>
#include <vector>

#include "Kit_parse.h"
#include "Kit_text.h"

void MusicSystem::animate(double frameTime, double alpha) {}

namespace {

std::map<std::string, double> positions;
double bpm = 120.0;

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
