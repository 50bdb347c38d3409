// The refill station's steps that other phases share.
#include "components/CollisionComponent.h"
#include "components/NameComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_phases.h"

void disableRefill()
{
    const uint32_t refill = NameComponent::find("Refill", 0, 0);
    auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, refill));
    if (refill == 0 || collision == nullptr || collision->empty()) {
        return;
    }
    collision->category = 0;
}
