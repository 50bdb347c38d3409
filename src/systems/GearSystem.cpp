// The inventory's work each step, and what containers give up.
#include "systems/GearSystem.h"

#include "Anims.h"
#include "Area.h"
#include "Entity.h"
#include "Lens.h"
#include "Profile.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"

void GearSystem::tick(double step) {}

bool GearSystem::emitItem(System::Ent& container, bool force)
{
    ItemComponent& item = container.item();
    if (item.empty()) {
        return false;
    }
    const std::string& title = container.profile->profile->getTitle();
    Area& area = Area::area();
    const bool stays = (container.collision->flags & CollisionComponent::kNoRemove) != 0 &&
                       (container.health->flags & HealthComponent::kJostle) == 0 &&
                       !(title == "Bush" && area.hiddenKind == 1);
    float hover = 6.0f;
    V3f velocity(0.0f, 0.1f, 0.0f);
    bool record = false;
    if (stays) {
        hover = 32.0f;
        velocity = V3f();
    } else if ((container.collision->category & CollisionComponent::kWater) != 0) {
        // floats: not remembered
    } else if (force) {
        record = true;
    } else {
        item.type = 0;  // lost with the container
        return false;
    }
    if (title == "Lampatron9009") {
        velocity = V3f(0.0f, 0.1f, 0.0f);
        hover = 0.0f;
    }
    const V3f& pos = container.position->pos;
    const uint32_t eid = area.createItem(item.type, V3f(pos.x, pos.y + 1.0f, pos.z), record, velocity, hover);
    auto* box = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    if (box != nullptr) {
        box->size.z = 40.0f;
        if (title == "Chest") {
            // The pickup box reaches down into the chest.
            const float h = 0.5f * Area::blockSize.y;
            auto* position = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
            position->pos.y -= h;
            position->lastPos = position->pos;
            box->size.x += 4.0f;
            box->size.y += h;
        }
    }
    Lens::pushEffect(new Lens::Shake(0.618, stays ? 1.5f : 0.5f));
    if (title == "Chest") {
        Anims::lightBeam(pos, 2.0f);
    }
    item.type = 0;
    return eid != 0;
}
