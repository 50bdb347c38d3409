// The story script: dialogue, statuses and the story nodes that run
#include "systems/StorySystem.h"

namespace {

std::map<std::string, int> storyData;
std::map<std::string, bool> storyStatus;

}  // namespace

void StorySystem::getAllData(std::map<std::string, int>& out)
{
    out.clear();
    for (const auto& value : storyData) {
        if (!value.first.empty() && value.second != 0) {
            out.insert(value);
        }
    }
}

void StorySystem::setAllData(const std::map<std::string, int>& values)
{
    storyData = values;
}

void StorySystem::clear()
{
    storyData.clear();
    storyStatus.clear();
}

void StorySystem::tick(double /*step*/)
{
    storyStatus.clear();
}

void StorySystem::setStatus(const std::string& name, bool value)
{
    storyStatus[name] = value;
}

bool StorySystem::getStatus(const std::string& name)
{
    const auto found = storyStatus.find(name);
    return found != storyStatus.end() && found->second;
}
