// The story script: dialogue, statuses and the story nodes that run
#include "systems/StorySystem.h"

#include <cctype>

#include "Entity.h"
#include "components/NameComponent.h"

namespace {

std::map<std::string, int> storyData;
// The statuses of the current step.
std::map<std::string, bool> storyStatus;

}  // namespace

void StorySystem::tick(double step)
{
    // Statuses live for one story step: what earlier systems reported in
    // this step has been seen now.
    storyStatus.clear();
}

void StorySystem::setStatus(const std::string& name, bool value)
{
    if (!name.empty()) {
        storyStatus[name] = value;
    }
}

void StorySystem::setStatus(uint32_t eid, const std::string& name, bool value)
{
    if (eid == 0 || name.empty()) {
        return;
    }
    const NameComponent& named = Entity::get<NameComponent>(eid);
    if (named.name.empty()) {
        return;
    }
    std::string key = named.name;
    for (char& c : key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    setStatus(key + name, value);
}

bool StorySystem::isStatus(const std::string& name)
{
    const auto found = storyStatus.find(name);
    return found != storyStatus.end() && found->second;
}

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
