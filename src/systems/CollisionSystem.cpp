// Collision between entities and with the area's tiles.
#include "systems/CollisionSystem.h"

#include "Entity.h"
#include "System.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"

namespace {

constexpr uint64_t kFilterFoe = 0x40;

}  // namespace

void CollisionSystem::tick(double step) {}

void CollisionSystem::tickTouching(double step) {}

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

uint32_t CollisionSystem::getCollision(uint32_t skip, uint64_t mask, const V3f& p, const V3f& size)
{
    const auto overlaps = [](float a, float aLength, float b, float bLength) {
        return a < b + bLength && b < a + aLength;
    };
    for (uint32_t eid : Entity::getAll(CollisionComponent::cid)) {
        const CollisionComponent& other = System::Ent::getCollision(eid);
        if (eid == skip || (other.category & mask) == 0) {
            continue;
        }
        const V3f& q = System::Ent::getPosition(eid).pos;
        if (overlaps(p.x - size.x / 2, size.x, q.x - other.size.x / 2, other.size.x) &&
            overlaps(p.y, size.y, q.y, other.size.y) && overlaps(p.z, size.z, q.z, other.size.z)) {
            return eid;
        }
    }
    return 0;
}
