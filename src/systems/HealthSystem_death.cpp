// What happens when hit points reach 0: the activations it fires, the hit
// points remembered in the tile, indestructible things turning static.
#include <cmath>

#include "Area.h"
#include "Blocks.h"
#include "Entity.h"
#include "Profile.h"
#include "Tick.h"
#include "World.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/ProfileComponent.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem_local.h"

namespace healthsystem {

bool stillThere(uint32_t eid, uint64_t stamp, const V3i& areaPos)
{
    return stamp != 0 && Entity::getStamp(eid) == stamp && World::getPos() == areaPos;
}

void storeHP(const HealthComponent& health, Area& area)
{
    const int x = static_cast<int>(std::lroundf(health.storePos.x / Blocks::blockSizeX - 0.5f));
    const int y = static_cast<int>(std::lroundf(health.storePos.y / Blocks::blockSizeY));
    Blocks::setData(area.pos, x, y, static_cast<unsigned>(health.hp + 1));
}

void rechargeOnDeath(System::Ent& ent, Area& area)
{
    (void)area;
    HealthComponent& health = *ent.health;
    if (health.empty()) {
        return;
    }
    health.flags |= HealthComponent::kInstantRecharge;
    health.hp = health.maxHp;
    if (ent.collision->full()) {
        ent.collision->mask &= ~kElements;
        ent.collision->category = CollisionComponent::kStatic;
    }
    if (ent.profile->profile != nullptr && ent.profile->profile->getTitle() == "Pillar") {
        const uint32_t eid = ent.eid;
        const uint64_t stamp = Entity::getStamp(eid);
        Tick::scheduleBeforeTick(
            [eid, stamp]() {
                if (Entity::getStamp(eid) == stamp) {
                    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent("Static"));
                }
            },
            0.0f);
    }
}

void onDeath(Area& area, System::Ent& target, System::Ent& source)
{
    const uint32_t eid = target.eid;
    if ((target.collision->flags & CollisionComponent::kActivateZeroHP) != 0) {
        CollisionSystem::activate(eid, source.eid, CollisionComponent::kActivateZeroHP);
    }
    if ((target.collision->flags & CollisionComponent::kActivatePuzzle) != 0) {
        CollisionSystem::activate(eid, source.eid, CollisionComponent::kActivatePuzzle);
    }
    HealthComponent& health = *target.health;
    if ((health.flags & HealthComponent::kNoRechargeOnDeath) != 0) {
        health.rechargeDuration = 0;
        health.rechargeTimer = 0;
    }
    if ((health.flags & HealthComponent::kInstantRechargeOnDeath) != 0) {
        if ((health.flags & HealthComponent::kStoreHP) != 0) {
            storeHP(health, area);
            health.flags &= ~uint64_t{HealthComponent::kStoreHP};
        }
        rechargeOnDeath(target, area);
    }
    if (target.attack->full() && target.attack->boxEid != 0) {
        area.deleteEntity(target.attack->boxEid);
    }
    if ((target.collision->baseCategory & CollisionComponent::kFriend) == 0 &&
        (target.collision->baseCategory & CollisionComponent::kFoe) != 0) {
        foeKillsThisTick += 1;
        target.collision->damage = 0;
        target.collision->damageRefresh = 0;
    }
}

}  // namespace healthsystem
