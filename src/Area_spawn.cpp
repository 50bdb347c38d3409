// Entities the area makes while the game runs: from a named template, and
// the fires that burning things leave.
#include "Area.h"

#include "Entity.h"
#include "ValTree.h"
#include "World.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"

uint32_t Area::autoEntity(const std::string& name, const V3f& at)
{
    if (name.empty()) {
        return 0;
    }
    const ValTree& tmpl = World::getAnyEntityData(name, styleChar);
    if (tmpl.isNull()) {
        return 0;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    V3f offset;
    const ValTree& position = tmpl.getChild("position");
    if (!position.isNull()) {
        offset = PositionComponent(position).pos;
    }
    Entity::addComponent(PositionComponent::cid, eid,
                         new PositionComponent(at.x + offset.x, at.y + offset.y, at.z + offset.z));
    const ValTree& collision = tmpl.getChild("collision");
    if (!collision.isNull()) {
        Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(collision));
    }
    const ValTree& health = tmpl.getChild("health");
    if (!health.isNull()) {
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(health));
    }
    const ValTree& attack = tmpl.getChild("attack");
    if (!attack.isNull()) {
        Entity::addComponent(AttackComponent::cid, eid, new AttackComponent(attack));
    }
    const std::string& label = tmpl.getChild("name").getStr();
    if (!label.empty()) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(label));
    }
    entities.push_back(eid);
    return eid;
}

uint32_t Area::createFire(const V3f& at, int damage, uint64_t category)
{
    const uint32_t eid = autoEntity("FireSmart", at);
    auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    if (collision != nullptr) {
        collision->category = category;
        collision->baseCategory = category;
        collision->damage = damage;
        collision->baseDamage = damage;
    }
    return eid;
}
