// Collision between entities and with the area's tiles.
#include "systems/CollisionSystem.h"

#include "Entity.h"
#include "System.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"

namespace {

constexpr uint64_t kFilterFoe = 0x40;

}  // namespace

void CollisionSystem::animate(double frameTime, double alpha) {}

bool CollisionSystem::isComplete()
{
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const CollisionComponent& collision = System::Ent::getCollision(eid);
        const HealthComponent& health = System::Ent::getHealth(eid);
        if ((collision.baseCategory & kFilterFoe) != 0 && health.hp > 0) {
            return false;
        }
    }
    return true;
}
