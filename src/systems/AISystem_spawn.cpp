// The actions of a behaviour tree that make and unmake things: "spawn"
// (new creatures), "launch" (projectiles), "remove" (entities or their
// components), "hp" and "explode".
//
// Nothing is created or destroyed during the walk of a tree: each order is a
// callback on the fixed-step clock that runs before a later step, holding
// plain values (names, eids, positions, the area it was ordered in), never a
// component, and checking the world again when it runs. Several spawns or
// launches ordered by one creature in one step come out one after another,
// spaced by its frequency.
#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "look/Kit_nodes.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/KitTypes.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem.h"
#include "systems/AISystem_local.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"

namespace AIBehave {

namespace {

// More live creatures than this and spawning stops.
constexpr int kMaxSpawnable = 255;

// What a spawn order keeps until it runs.
struct SpawnOrder {
    std::string name;
    V3f pos;
    V3i area;
    uint32_t parent;
    float difficulty;
    float difficulty2;
    bool keepPosition;
};

// The creature of one spawn order, if the player is still in the area and its
// maker has not died meanwhile.
void runSpawn(const SpawnOrder& order)
{
    if (World::getPos() != order.area) {
        return;
    }
    const HealthComponent& makerHealth = System::Ent::getHealth(order.parent);
    if (!makerHealth.empty() && makerHealth.hp <= 0) {
        return;
    }
    const uint32_t eid =
        Area::area().createAI(order.name, order.pos, true, order.parent, static_cast<int>(ProfileComponent::count(order.name)),
                              order.difficulty, order.difficulty2, drandf01());
    if (eid == 0) {
        return;
    }
    System::Ent made(eid);
    if (!order.keepPosition && !made.position->empty() && !made.collision->empty() && !made.move->empty()) {
        // Friends and foes trade places in the mask: a spawned foe may stand
        // on a foe, but not on the hero.
        made.position->pos = MoveSystem::getAnyValidPosition(eid, made.position->pos, made.collision->size,
                                                             made.move->mask ^ CollisionComponent::kFoe, false);
    }
    if (!made.ai->empty()) {
        made.ai->flags |= AIComponent::kSpawned;
    }
    if (!made.health->empty() && made.health->spawnItem == 0) {
        made.health->spawnItem = HealthComponent::getSpawnItem(eid, ValTree());
    }
    if (order.name == "FireSmart") {
        // Fires vary in size, and stand a little apart from where they were
        // lit together with their parts.
        if (made.render->sprite != nullptr) {
            const float factor = 1.25f - 0.5f * drandf01();
            Kit::forAllChildrenAndSelf(made.render->sprite, true, [factor](gx::Node& node) {
                node.setScale(node.getScale() * factor);
            });
        }
        const float d1 = drandf();
        const float d2 = drandf();
        const V3f shift(6.0f * d2, 6.0f * 0.707f * d1, 0.0f);
        std::vector<uint32_t> moved{eid};
        NameComponent::findAll(moved, "", eid, 0);
        for (uint32_t part : moved) {
            auto& position = Entity::getWritable<PositionComponent>(part);
            if (!position.empty()) {
                position.pos += shift;
                position.lastPos = position.pos;
            }
        }
    }
}

bool actSpawn(System::Ent& ent, const Node& node)
{
    if (node.count == 0) {
        return false;
    }
    AIComponent& ai = *ent.ai;
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    V3f pos = ent.position->pos;
    if (node.count >= 2) {
        if (second.id == kArea) {
            pos = V3f::ZERO;
        } else if (contains(second.text, "rand")) {
            if (contains(second.text, "target-rand")) {
                pos = System::Ent::getPosition(ai.target).pos;
            }
            Area::area().parsePosition(pos, second.text);
        } else {
            V3f offset;
            Constants::parseBlockSize(second.text, offset);
            if (ent.render->sprite != nullptr && ent.render->sprite->isFlippedX()) {
                offset.x = -offset.x;
            }
            if (contains(second.text, "ground")) {
                offset.z = 0.0f;
                pos.z = 0.0f;
            }
            pos += offset;
        }
    }
    SpawnOrder order{operand(node, 0).text, pos, World::getPos(), ent.eid, -1.0f, -1.0f, false};
    if (node.count >= 3) {
        order.keepPosition = third.text == "~";
        order.difficulty = third.type == Val::kText ? -1.0f : third.number;
        order.difficulty2 = node.count >= 4 ? operand(node, 3).number : -1.0f;
    }
    if (AISystem::countLive(~0ull) > kMaxSpawnable) {
        Kit::log("Reached maximum spawnable AI");
        return true;
    }
    const double spacing = ai.frequency > 0 ? ai.frequency : 0.1;
    const double delay = ai.frequency == 0 || ai.spawnCount == 0 ? 0.0 : spacing * ai.spawnCount;
    Tick::scheduleBeforeTick([order]() { runSpawn(order); }, static_cast<float>(delay));
    ++ai.spawnCount;
    return true;
}

bool actLaunch(System::Ent& ent, const Node& node)
{
    if (node.count == 0) {
        return false;
    }
    AIComponent& ai = *ent.ai;
    const Val& second = operand(node, 1);
    int dir;
    float lifetime;
    if (second.type == Val::kWord) {
        // Any word passes its id on as the direction; the projectile's own
        // code makes what it can of one outside the compass.
        dir = second.id;
        lifetime = operand(node, 2).number;
    } else {
        dir = ent.getAnyDir();
        lifetime = second.number;
    }
    if (dir == kCompassNone) {
        dir = kCompassE;
    }
    if (lifetime <= 0.0f) {
        lifetime = 1.0f;
    }
    V3f offset;
    gx::Color3B tint = gx::Color3B::WHITE;
    for (size_t i = 1; i < node.args.size(); ++i) {
        const std::string& text = node.args[i].text;
        if (text.find(',') != std::string::npos) {
            offset.set(text, ',');
        } else if (text.size() == 6) {
            tint = rgb(text);
        }
    }
    const uint32_t eid = ent.eid;
    const uint32_t target = ai.target;
    const std::string name = operand(node, 0).text;
    const V3f start = ent.position->pos + offset;
    const V3i area = World::getPos();
    const auto direction = static_cast<CompassDir>(dir);
    const double delay = (ai.frequency > 0 ? ai.frequency : 0.3) * ai.spawnCount;
    Tick::scheduleBeforeTick(
        [=]() {
            if (World::getPos() == area) {
                AttackSystem::startShot(eid, target, name, start, direction, lifetime, tint);
            }
        },
        static_cast<float>(delay));
    ++ai.spawnCount;
    return true;
}

// Takes one kind of component off the creature before the next step.
void removeComponentLater(uint32_t eid, uint32_t cid)
{
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, cid, stamp]() {
            if (Entity::exists(eid) && Entity::getStamp(eid) == stamp) {
                Entity::removeComponent(cid, eid);
            }
        },
        0.0f);
}

bool actRemove(System::Ent& ent, const Node& node)
{
    const Val& first = operand(node, 0);
    switch (first.id) {
    case kCollision:
        removeComponentLater(ent.eid, CollisionComponent::cid);
        return true;
    case kMove:
        removeComponentLater(ent.eid, MoveComponent::cid);
        return true;
    case kHealth:
        removeComponentLater(ent.eid, HealthComponent::cid);
        return true;
    case kAi:
        removeComponentLater(ent.eid, AIComponent::cid);
        return true;
    default:
        break;
    }
    std::vector<uint32_t> doomed;
    if (first.id == kAny) {
        const std::string& name = operand(node, 1).text;
        NameComponent::findAll(doomed, name, 0, 0);
        if (doomed.empty()) {
            ProfileComponent::getEids(doomed, name);
        }
    } else if (first.id == kTarget && ent.ai->target != 0 && !GameScene::isHero(ent.ai->target)) {
        doomed.push_back(ent.ai->target);
    } else {
        doomed.push_back(ent.eid);
    }
    const bool checks = (ent.health->flags & HealthComponent::kNoLock) == 0;
    for (uint32_t eid : doomed) {
        System::Ent victim(eid);
        if (!victim.health->empty() && AISystem::isAlive(victim) &&
            (victim.collision->flags & CollisionComponent::kPassthrough) == 0) {
            // A living creature dies its own death: drops, rewards and all.
            HealthSystem::forceChangeHP(eid, -victim.health->hp, 0);
            continue;
        }
        Area& area = Area::area();
        area.deleteChildren(eid);
        area.deleteEntity(eid);
        if (checks) {
            // The deletion may have taken the area's last foe or puzzle piece.
            const V3i at = World::getPos();
            Tick::scheduleBeforeTick(
                [at]() {
                    Area& here = Area::area(at);
                    if (here.width > 0) {
                        CollisionSystem::checkCompletion(here);
                    }
                },
                0.0f);
        }
    }
    return true;
}

bool actHp(System::Ent& ent, const Node& node)
{
    if (node.count == 0 || ent.health->empty()) {
        return false;
    }
    const Val& first = operand(node, 0);
    std::vector<uint32_t> eids;
    float amount;
    if (!first.text.empty()) {
        CollisionSystem::getEids(eids, 0, 0, first.text);
        amount = operand(node, 1).number;
    } else {
        eids.push_back(ent.eid);
        amount = first.number;
    }
    const bool total = operand(node, 1).text == "total" || operand(node, 2).text == "total";
    const int change = Constants::hp(amount);
    for (uint32_t eid : eids) {
        // "total" sets each one's hit points to the amount, whatever it had.
        const int own = total ? System::Ent::getHealth(eid).hp : 0;
        HealthSystem::forceChangeHP(eid, change - own, 0);
    }
    return true;
}

bool actExplode(System::Ent& ent, const Node& node)
{
    V3f size;
    Constants::parseBlockSize(operand(node, 0).text, size);
    AttackSystem::explosiveDamage(ent.eid, ent.position->pos, size, Constants::hp(operand(node, 1).number));
    return true;
}

}  // namespace

bool spawnAction(double, System::Ent& ent, const Node& node, int, const std::string&, bool& answer)
{
    switch (node.key.id) {
    case kSpawn:
        answer = actSpawn(ent, node);
        return true;
    case kLaunch:
        answer = actLaunch(ent, node);
        return true;
    case kRemove:
        answer = actRemove(ent, node);
        return true;
    case kHp:
        answer = actHp(ent, node);
        return true;
    case kExplode:
        answer = actExplode(ent, node);
        return true;
    default:
        return false;
    }
}

}  // namespace AIBehave
