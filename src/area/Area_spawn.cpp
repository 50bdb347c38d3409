// Entities the area makes while the game runs: the fires that burning things
// leave and the bombs the heroes set down.
#include "area/Area.h"

#include <cmath>
#include <string>
#include <vector>

#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "entity/Entity.h"

namespace {

// A fire that hurts does not start this near a living one: burning spreads
// instead of stacking.
constexpr float kFireSpacing = 5.0f;

bool nearLivingFire(const V3f& at)
{
    std::vector<uint32_t> fires;
    ProfileComponent::getEids(fires, "FireSmart");
    for (uint32_t eid : fires) {
        const auto* p = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
        if (p != nullptr) {
            const float dx = p->pos.x - at.x;
            const float dy = p->pos.y - at.y;
            if (dx * dx + dy * dy < kFireSpacing * kFireSpacing) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

uint32_t Area::createFire(const V3f& at, int damage, uint64_t category)
{
    if (damage > 0 && nearLivingFire(at)) {
        return 0;
    }
    const uint32_t eid = autoEntity(damage == 0 ? "0light" : "FireSmart", at);
    auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    if (collision != nullptr) {
        // The base damage stays the template's: the collision system brings
        // the current one back to it.
        collision->damage = damage;
        collision->category = category;
        collision->baseCategory = category;
    }
    return eid;
}

uint32_t Area::createBomb(const V3f& at)
{
    return createBombOf("Bomb", at);
}

uint32_t Area::createSuperBomb(const V3f& at)
{
    return createBombOf("SuperBomb", at);
}

uint32_t Area::createBombOf(const std::string& name, const V3f& at)
{
    // Set down a little north of the hero's feet so it draws behind them.
    const V3f p(std::round(at.x), std::round(at.y) + 3.0f, std::round(at.z));
    const uint32_t eid = createBeing(name, p, true, 1, 1, 1);
    if (eid != 0) {
        entities.push_back(eid);
    }
    return eid;
}
