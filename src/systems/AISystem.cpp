// Creature behaviour: each creature's behaviour tree, run every step.
#include "systems/AISystem.h"

#include "Area.h"
#include "Entity.h"
#include "Sprites.h"
#include "Tick.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem_local.h"

void AISystem::tick(double step) {}

namespace {

// The wake-up's end: the creature runs again and its blocker goes.
void finishWaking(uint32_t eid)
{
    auto* ai = static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, eid));
    if (ai == nullptr || ai->empty()) {
        return;
    }
    ai->flags &= ~AIComponent::kDormant;
    Area::area().deleteEntity(ai->target);
    ai->target = 0;
}

}  // namespace

bool AISystem::wakeDormant(System::Ent& ent)
{
    if (ent.ai->empty() || (ent.ai->flags & AIComponent::kDormant) == 0) {
        return false;
    }
    Sprite* sprite = ent.render->sprite;
    const uint32_t eid = ent.eid;
    if (sprite != nullptr) {
        if (sprite->getNumberOfRunningActions() != 0 || sprite->isScheduled("wakeDormant")) {
            return true;
        }
        // On the sprite's own scheduler: dropped together with the sprite.
        sprite->scheduleOnce([eid](float) { finishWaking(eid); }, 1.0f, "wakeDormant");
        return true;
    }
    // Without a sprite the clock keeps the wake-up, for this very entity (a
    // second touch meanwhile only queues the same harmless end again).
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, stamp]() {
            if (Entity::getStamp(eid) == stamp) {
                finishWaking(eid);
            }
        },
        1.0f);
    return true;
}

namespace AIBehave {

VozState& vozState()
{
    static VozState state;
    return state;
}

}  // namespace AIBehave

int AISystem::countLive(uint64_t mask)
{
    int live = 0;
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const HealthComponent& health = System::Ent::getHealth(eid);
        if ((System::Ent::getCollision(eid).baseCategory & mask) == 0 ||
            (health.flags & HealthComponent::kNoLock) != 0) {
            continue;
        }
        if (health.empty() || health.hp > 0) {
            ++live;
        }
    }
    return live;
}

void AISystem::clear()
{
    AIBehave::VozState& voz = AIBehave::vozState();
    voz.debug = nullptr;  // the scene owns it
    voz.path.clear();
    voz.pathAreaPos = V3i(0, 0, 0);
}
