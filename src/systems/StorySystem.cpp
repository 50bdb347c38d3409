// The story script: dialogue, statuses and the story nodes that run
#include "systems/StorySystem.h"

void StorySystem::tick(double step) {}

namespace {

std::map<std::string, int> storyData;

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
}
