// The collision tick (contact damage, pickups, exits, contact activations
// and combos) and the activation dispatch.
#include "systems/CollisionSystem.h"

#include <map>
#include <vector>

#include "Entity.h"
#include "System.h"
#include "components/CollisionComponent.h"
#include "systems/CollisionSystem_local.h"

namespace collisionsystem {

std::map<uint64_t, ActivateFunc>& activateFuncs()
{
    static std::map<uint64_t, ActivateFunc> funcs = {
        {CollisionComponent::kActivateChangeHP, activateChangeHP},
        {CollisionComponent::kActivateZeroHP, activateZeroHP},
        {CollisionComponent::kActivateCollision, activateCollision},
        {CollisionComponent::kActivateNoCollision, activateNoCollision},
        {CollisionComponent::kActivateSwitch, activateSwitch},
        {CollisionComponent::kActivatePuzzle, activatePuzzle},
        {CollisionComponent::kActivatePush, activatePush},
        {CollisionComponent::kActivateComplete, activateComplete},
        // The puzzle's completion does what the area's does.
        {CollisionComponent::kActivatePuzzleComplete, activateComplete},
        {CollisionComponent::kActivateSpirit, activateSpirit},
    };
    return funcs;
}

}  // namespace collisionsystem

using namespace collisionsystem;

void CollisionSystem::activate(uint32_t targetEid, uint32_t sourceEid, uint64_t bit)
{
    System::Ent target(targetEid);
    if (target.collision->empty()) {
        return;
    }
    System::Ent source(sourceEid);
    for (const auto& entry : activateFuncs()) {
        // Read afresh: a handler may clear or set a later bit.
        const uint64_t flags = target.collision->flags;
        if ((bit == 0 || entry.first == bit) && (flags & entry.first) != 0) {
            entry.second(target, source);
        }
    }
}

void CollisionSystem::activateAll(uint32_t source, uint64_t bits)
{
    const std::vector<uint32_t> eids = Entity::getAll(CollisionComponent::cid);
    for (uint32_t eid : eids) {
        const CollisionComponent& collision = System::Ent::getCollision(eid);
        if (collision.full() && (collision.flags & bits) != 0) {
            activate(eid, source, bits);
        }
    }
}
