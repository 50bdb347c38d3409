// The inventory's work each step, and the ways items reach an inventory.
#include "systems/GearSystem.h"

#include <algorithm>

#include "Area.h"
#include "GameScene.h"
#include "Kit_shapes.h"
#include "Kit_numbers.h"
#include "Profile.h"
#include "Sprites.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"

namespace {

constexpr ItemType kItemTophatBombs = 52;

}  // namespace

void GearSystem::tick(double step) {}

bool GearSystem::pickupItem(Area& area, System::Ent& picker, System::Ent& item, uint32_t /*toucherEid*/)
{
    const ItemComponent& offered = item.item();
    if (offered.empty() || offered.type == 0 || offered.price > 0 || picker.gear->empty()) {
        return false;
    }
    GearComponent& gear = *picker.gear;
    const int held = gear.count(offered.type);
    const int max = gear.getMax(offered.type);
    gear.counts[offered.type] = max > 0 ? std::min(held + 1, max) : held + 1;
    area.deleteEntity(item.eid);
    return true;
}

bool GearSystem::pickupWithTophat(Area& area, System::Ent& hat)
{
    if (hat.attack->empty()) {
        return false;
    }
    V3f at;
    V3f box;
    AttackSystem::getAttackRect(hat, at, box);
    box.z = static_cast<float>(mix(hat.attack->sizeH.z, hat.attack->sizeV.z, 0.5));
    if ((hat.attack->category & CollisionComponent::kTophat) == 0) {
        return false;
    }

    System::Ent* hero = GameScene::hero(0);
    if (hero != nullptr && hero->gear->count(kItemTophatBombs) > 0 && hat.position->full() &&
        hat.position->chain.empty()) {
        const uint32_t bomb =
            CollisionSystem::getCollision(hat.eid, CollisionComponent::kBomb, hat.position->pos, box);
        if (bomb != 0) {
            System::Ent lit(bomb);
            if (lit.ai->mood == kMoodTree) {
                return false;
            }
            hat.position->chain.emplace_back(bomb);
            if (lit.render->full()) {
                lit.render->zOffset = -11;
                if (lit.render->sprite != nullptr) {
                    lit.render->sprite->setAnchorPoint(Kit::anchorOffset(lit.render->sprite, gx::Vec2(-1, 9)));
                }
                lit.render->setAnimation("magnet", -1);
            }
            hero->profile->profile->playSound("pickup", false, 0, false);
            return false;
        }
    }

    const uint32_t found = CollisionSystem::getCollision(hat.eid, CollisionComponent::kItem, at, box);
    if (found == 0) {
        return false;
    }
    System::Ent item(found);
    const ItemType type = item.item().type;
    if (item.item().price > 0 || !area.canPickupWithTophat(type)) {
        return false;
    }
    if (item.move->full()) {
        item.move->slide = V2f();
        item.move->zVelocity = 0;
        item.move->zStep = 0;
    }
    System::Ent thrower(hat.ai->target);
    return pickupItem(area, thrower, item, hat.eid);
}
