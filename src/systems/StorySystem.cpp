// The story script: dialogue, statuses and the story nodes that run
// when their conditions hold.
#include "systems/StorySystem.h"

#include "Entity.h"
#include "Kit_text.h"
#include "System.h"
#include "World.h"
#include "components/NameComponent.h"
#include "systems/StorySystem_local.h"

void StorySystem::tick(double /*step*/)
{
    // The statuses of a step are seen in that step only.
    storysystem::storyStatus.clear();
}

namespace storysystem {

std::map<std::string, int> storyData;
std::vector<StoryAction> storyActions;
std::map<std::string, V3i> storyAreas;
std::map<std::string, bool> storyStatus;

bool belongsTo(const StoryAction& action, const V3i& pos)
{
    const bool anyLevel = action.area.z < -82 || action.area.z > 111;
    return (anyLevel || action.area.z == pos.z) && (action.area.x < 0 || action.area.x == pos.x) &&
           (action.area.y < 0 || action.area.y == pos.y);
}

}  // namespace storysystem

using namespace storysystem;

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
    storyActions.clear();
    storyAreas.clear();
    storyStatus.clear();
}

bool StorySystem::isRunningActions()
{
    const V3i& pos = World::getPos();
    for (const StoryAction& action : storyActions) {
        if (belongsTo(action, pos)) {
            return true;
        }
    }
    return false;
}

void StorySystem::onCompletion(const V3i& area)
{
    for (auto& entry : storyData) {
        if (entry.second != -2) {
            continue;
        }
        const auto where = storyAreas.find(entry.first);
        if (where != storyAreas.end() && where->second == area) {
            entry.second = 1;
        }
    }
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
