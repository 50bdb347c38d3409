// The story script: dialogue, statuses and the story nodes that run
// when their conditions hold.
#include "systems/StorySystem.h"

#include "Entity.h"
#include "Kit_text.h"
#include "System.h"
#include "components/NameComponent.h"

namespace {

std::map<std::string, int> storyData;
// This step's statuses; emptied at the end of every story step.
std::map<std::string, bool> storyStatus;

}  // namespace

void StorySystem::tick(double step)
{
    storyStatus.clear();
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

void StorySystem::setStatus(const std::string& name, bool value)
{
    if (!name.empty()) {
        storyStatus[name] = value;
    }
}

void StorySystem::setStatus(uint32_t eid, const std::string& status, bool value)
{
    if (eid == 0 || status.empty()) {
        return;
    }
    const NameComponent& name = System::Ent::getName(eid);
    if (name.empty()) {
        return;
    }
    storyStatus[lowercase(name.name) + status] = value;
}

bool StorySystem::getStatus(const std::string& name)
{
    const auto it = storyStatus.find(name);
    return it != storyStatus.end() && it->second;
}
