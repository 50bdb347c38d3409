/*
 * Keeps two separate states for exits: a disabled flag on each exit, and one lock for the whole
 * area that is written into the exits' collision categories. Locking remembers its last setting,
 * while forgetting the lock resets only that memory and touches no exit. The nearness query looks
 * at the disabled flags and ignores the lock.
 */
#include "systems/ExitSystem.h"

#include "area/Area.h"
#include "entity/Entity.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/PositionComponent.h"
#include "renderer/GXVec2.h"

namespace {

bool _locked = false;

bool isElevator(FluxType flux)
{
    return flux == 8 || flux == 9;
}

}  // namespace

void ExitSystem::enableExits(bool enable, FluxType flux)
{
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        auto& exit = static_cast<ExitComponent&>(*Entity::getComponent(ExitComponent::cid, eid));
        // Exits with category 0 are passed over. Locked elevators are among them, so enabling or
        // disabling during a lock does not reach them.
        if (exit.empty() || (flux != 0 && exit.flux != flux) || exit.disabled == !enable ||
            Entity::get<CollisionComponent>(eid).category == 0) {
            continue;
        }
        exit.disabled = !enable;
    }
}

void ExitSystem::lockExits(bool lock)
{
    _locked = lock;
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        const auto& exit = Entity::get<ExitComponent>(eid);
        auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        if (exit.empty() || collision == nullptr || collision->empty()) {
            continue;
        }
        if (!lock) {
            collision->category = CollisionComponent::kExit;
        } else {
            collision->category = isElevator(exit.flux) ? uint64_t{0} : uint64_t{CollisionComponent::kStatic};
        }
    }
}

bool ExitSystem::areExitsLocked()
{
    return _locked;
}

void ExitSystem::forgetLock()
{
    _locked = false;
}

bool ExitSystem::isExitDisabled(const V3f& pos)
{
    const float reach = 2.0f * Area::blockSize.x;
    for (uint32_t eid : Entity::getAll(ExitComponent::cid)) {
        if (!Entity::get<ExitComponent>(eid).disabled) {
            continue;
        }
        V3f at;
        PositionComponent::get(eid, at);
        // Plain distance in x and y; an exit exactly two tiles away does not count.
        if (gx::Vec2(at.x - pos.x, at.y - pos.y).length() < reach) {
            return true;
        }
    }
    return false;
}
