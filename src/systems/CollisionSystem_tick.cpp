// The collision step: every collision entity meets what its mask finds,
// contact damage is booked and handed to the attack system, pickups start,
// exits fire, contact activations run and attack combos count; then the
// touching records, and the single entry to the activation handlers.
#include "systems/CollisionSystem.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "base/Kit_numbers.h"
#include "look/Profile.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "look/Sprites.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem_local.h"
#include "systems/ExitSystem.h"
#include "systems/GearSystem.h"

namespace collisionsystem {

std::map<uint64_t, ActivateFunc>& activateFuncs()
{
    static std::map<uint64_t, ActivateFunc> funcs = {
        {CollisionComponent::kActivateChangeHP, activateChangeHP},
        {CollisionComponent::kActivateZeroHP, activateZeroHP},
        {CollisionComponent::kActivateCollision, activateCollision},
        {CollisionComponent::kActivateNoCollision, activateNoCollision},
        {CollisionComponent::kActivateSwitch, activateSwitch},
        {CollisionComponent::kActivatePuzzle, activatePuzzle},
        {CollisionComponent::kActivatePush, activatePush},
        {CollisionComponent::kActivateComplete, activateComplete},
        // The puzzle's completion does what the area's does.
        {CollisionComponent::kActivatePuzzleComplete, activateComplete},
        {CollisionComponent::kActivateSpirit, activateSpirit},
    };
    return funcs;
}

}  // namespace collisionsystem

using namespace collisionsystem;

namespace {
constexpr FluxType kFluxElevatorUp = 8;
constexpr FluxType kFluxElevatorDown = 9;
constexpr uint32_t kRenderAnimOverridable = 0x4;

// Contact damage booked this step: (attacker, order of booking, target).
// Kept as one flat list sorted at the damage pass, so a step allocates
// nothing once the lists have grown.
struct Booking {
    uint32_t attacker;
    uint32_t order;
    uint32_t target;
};
std::vector<Booking> _damages;
// Attack boxes that report hits: (box, dealt damage this step).
std::vector<std::pair<uint32_t, bool>> _collisionEids;
std::vector<uint32_t> _eids;     // scratch
std::vector<uint32_t> _met;      // what one entity meets, walked while handlers run
std::vector<uint32_t> _walk;     // the collision entities at the start of the step
std::vector<uint32_t> _targets;  // one attacker's targets

CollisionComponent* writableCollision(uint32_t eid)
{
    auto* c = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    return c != nullptr && c->full() ? c : nullptr;
}

void reportHit(uint32_t box)
{
    for (auto& entry : _collisionEids) {
        if (entry.first == box) {
            entry.second = true;
        }
    }
}

// E holds the sword's button down.
bool holdsSwordButton(const System::Ent& e)
{
    const GearComponent& gear = *e.gear;
    for (int slot = 0; slot < static_cast<int>(gear.equipped.size()); ++slot) {
        if (gear.equipped[static_cast<size_t>(slot)] == kItemSword && Constants::isValidEquipIndex(slot)) {
            return e.input->isButtonDown(static_cast<ButtonType>(slot + 4), false);
        }
    }
    return false;
}

// An exit that E touches.
void touchExit(System::Ent& e, uint32_t other)
{
    const RenderComponent& render = Entity::get<RenderComponent>(other);
    if (render.full() && render.sprite != nullptr && !render.sprite->isVisible()) {
        return;
    }
    ExitComponent& exit = Entity::getWritable<ExitComponent>(other);
    if (exit.empty() || exit.disabled || !World::hasPos(exit.area)) {
        return;
    }
    if (exit.flux == kFluxElevatorUp || exit.flux == kFluxElevatorDown) {
        const bool still = e.position->pos == e.position->lastPos && e.move->dir == kCompassNone &&
                           e.move->idleTime > 0.25;
        if (!still && !holdsSwordButton(e)) {
            return;
        }
    }
    Flux::setItem(0);
    Flux::transition(exit.area, e.eid, exit.flux);
    exit.disabled = true;
}

void contactPass(System::Ent& e, uint32_t me)
{
    CollisionComponent& collision = *e.collision;
    _met.clear();
    if (collision.mask != 0) {
        CollisionSystem::getCollisions(_met, e.eid, collision.mask, e.position->pos, collision.size);
    }
    for (uint32_t other : _met) {
        collision.flags |= CollisionComponent::kContacted;
        // Only the two kinds every contact reads: a full handle of the other
        // looked up ten kinds per contact per step.
        CollisionComponent& oCollision = Entity::getWritable<CollisionComponent>(other);
        const HealthComponent& oHealth = Entity::get<HealthComponent>(other);
        if ((oCollision.flags & CollisionComponent::kActivateNoCollision) != 0) {
            continue;
        }
        if ((collision.flags & CollisionComponent::kActivateCollision) != 0 && collision.full()) {
            CollisionSystem::activate(e.eid, other, CollisionComponent::kActivateCollision);
        }
        if ((oCollision.flags & CollisionComponent::kActivateCollision) != 0 && oCollision.full()) {
            CollisionSystem::activate(other, e.eid, CollisionComponent::kActivateCollision);
        }
        if ((oCollision.category & CollisionComponent::kItem) != 0) {
            GearSystem::pickupItem(Area::area(), e, other, e.eid);
        }
        const bool otherDead = oHealth.full() && oHealth.hp <= 0;
        if (oCollision.damage != 0 && e.health->full() && !otherDead) {
            oCollision.flags |= CollisionComponent::kContacted;
            uint32_t target = e.eid;
            const uint32_t parent = e.name().parent;
            if ((collision.flags & CollisionComponent::kPassthrough) != 0 && parent != 0) {
                target = parent;
            }
            _damages.push_back({other, static_cast<uint32_t>(_damages.size()), target});
            continue;
        }
        if ((oCollision.category & CollisionComponent::kExit) != 0) {
            touchExit(e, other);
        }
    }
    if (_met.empty() && e.eid == me) {
        // Exits fire again once the player has stood clear of everything.
        ExitSystem::enableExits(true, 0);
    }
}

// A foe that hurt something swings at it, and the swing hurts what stands
// around the foe.
void melee(System::Ent& a, const std::vector<uint32_t>& others, int damage)
{
    if (a.render->empty() || (a.collision->baseCategory & CollisionComponent::kFoe) == 0 ||
        a.profile->profile == nullptr || !a.profile->profile->hasAnimation("melee")) {
        return;
    }
    const V3f& pos = a.position->pos;
    if ((a.render->flags & kRenderAnimOverridable) != 0 && !others.empty()) {
        const float x = System::Ent::getPosition(others.front()).pos.x;
        a.render->setAnimation("melee", 0, "idle", -1);
        a.render->flags &= ~kRenderAnimOverridable;
        a.render->flipX = x < pos.x;
        a.position->lastPos = pos;
        if (a.ai->full()) {
            const unsigned bit = pos.x <= x ? 0x40u : 0x4u;
            const int dir = a.ai->dir;
            if ((a.input->flags & bit) != 0 && dir != -1 && dir != kCompassS && dir != kCompassN) {
                a.ai->dir = pos.x <= x ? kCompassE : kCompassW;
            }
        }
    }
    const V3f& bs = Area::blockSize;
    const V3f& s = a.collision->size;
    const V3f size(clampf(s.x * 1.5f, 1.5f * bs.x, 7.0f * bs.x), clampf(s.y * 1.5f, 2.0f * bs.y, 7.0f * bs.y),
                   s.z * 1.5f);
    const V3f centre(pos.x, pos.y - (size.y - s.y) * 0.5f, pos.z);
    AttackSystem::aoeDamage(centre, size, damage, a.collision->category, 0);
}

void damagePass()
{
    std::sort(_damages.begin(), _damages.end(), [](const Booking& l, const Booking& r) {
        return l.attacker != r.attacker ? l.attacker < r.attacker : l.order < r.order;
    });
    for (size_t i = 0; i < _damages.size();) {
        const uint32_t attacker = _damages[i].attacker;
        _targets.clear();
        _eids.clear();
        for (; i < _damages.size() && _damages[i].attacker == attacker; ++i) {
            const uint32_t target = _damages[i].target;
            if ((System::Ent::getCollision(target).baseCategory & CollisionComponent::kFoe) != 0) {
                _eids.push_back(target);
            } else {
                _targets.push_back(target);
            }
        }
        System::Ent a(attacker);
        // What this step's contact was worth, before the pause below
        // takes the damage away.
        const int damage = a.collision->damage;
        const bool r1 = AttackSystem::distributeDamage(a, _eids, damage);
        const bool r2 = AttackSystem::distributeDamage(a, _targets, damage);
        if ((r1 || r2) && (a.collision->flags & CollisionComponent::kReportsHits) != 0) {
            reportHit(attacker);
        }
        if (a.collision->full() && a.collision->damageRefresh > 0) {
            a.collision->damage = 0;
            a.collision->damageTimer = a.collision->damageRefresh;
        }
        if (r1 || r2) {
            melee(a, _targets, damage);
        }
    }
}

void comboPass()
{
    std::sort(_collisionEids.begin(), _collisionEids.end());
    for (const auto& entry : _collisionEids) {
        const uint32_t parent = AttackSystem::findCollisionEidParent(entry.first);
        auto* attack = static_cast<AttackComponent*>(Entity::getComponent(AttackComponent::cid, parent));
        if (attack == nullptr || attack->empty()) {
            continue;
        }
        if (entry.second) {
            attack->comboCount += 1;
            attack->comboTimer = attack->comboDuration;
        } else if (attack->comboTimer > 0 && attack->comboDuration - attack->comboTimer > attack->duration) {
            attack->comboCount = 0;
            attack->comboTimer = 0;
        }
    }
}

}  // namespace

void CollisionSystem::tick(double dt)
{
    const bool paused = Game::isPaused();
    const uint32_t me = Game::getMyPlayerEid(0);
    clearCache();
    _damages.clear();
    _collisionEids.clear();
    _eids.clear();

    // Handlers may make entities while the step walks: walk the list as it
    // was at the start.
    _walk = Entity::getAll(CollisionComponent::cid);
    for (uint32_t eid : _walk) {
        if (CollisionComponent* c = writableCollision(eid)) {
            c->flags &= ~uint64_t{CollisionComponent::kContacted};
        }
    }
    for (uint32_t eid : _walk) {
        // Most collision entities (tiles, pots, dressing) meet nothing: their
        // step reads three kinds, and only an entity whose contacts are
        // walked gets a full handle.
        CollisionComponent* const found = writableCollision(eid);
        const PositionComponent& position = Entity::get<PositionComponent>(eid);
        if (found == nullptr || position.empty() ||
            (paused && (Entity::get<AIComponent>(eid).flags & AIComponent::kRunWhilePaused) == 0)) {
            continue;
        }
        CollisionComponent& collision = *found;
        if (collision.damageTimer > 0) {
            collision.damageTimer -= dt;
            if (collision.damageTimer <= 0) {
                collision.damageTimer = 0;
                collision.damage = collision.baseDamage;
            }
        }
        if ((collision.flags & CollisionComponent::kReportsHits) != 0) {
            _collisionEids.emplace_back(eid, false);
        }
        if ((collision.flags & CollisionComponent::kActivateNoCollision) == 0) {
            // Without a mask the pass meets nothing and only the hero's
            // standing clear of everything counts.
            if (collision.mask != 0 || eid == me) {
                System::Ent e(eid);
                contactPass(e, me);
            }
        } else if (collision.mask == 0 ||
                   getCollision(eid, collision.mask, position.pos, collision.size) == 0) {
            activate(eid, 0, CollisionComponent::kActivateNoCollision);
        }
    }
    damagePass();
    comboPass();
}

void CollisionSystem::tickTouching(double dt)
{
    (void)dt;
    _walk = Entity::getAll(CollisionComponent::cid);
    for (uint32_t eid : _walk) {
        // Few entities track what they touch: the rest cost one lookup.
        CollisionComponent* const found = writableCollision(eid);
        if (found == nullptr || (found->flags & CollisionComponent::kTrackTouching) == 0) {
            continue;
        }
        CollisionComponent& collision = *found;
        System::Ent s(eid);
        collision.lastTouching = collision.touching;
        const uint64_t mask = s.move->mask;
        const float step = 1.0f / 60.0f;
        for (int d = 0; d < 8; ++d) {
            const gx::Vec2 v = vectorFromCompassDirection(static_cast<CompassDir>(d));
            const auto sign = [](float f) { return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f); };
            const V3f probe(s.position->pos.x + sign(v.x) * s.move->speed.x * step,
                            s.position->pos.y + sign(v.y) * s.move->speed.y * step, s.position->pos.z);
            collision.touching[static_cast<size_t>(d)] = mask == 0 ? 0 : getCollision(eid, mask, probe, collision.size);
        }
        const unsigned allowed = s.input->flags & 0xff;
        const CompassDir cw = rotateCompassDir(s.move->dir, true, allowed);
        const CompassDir ccw = rotateCompassDir(s.move->dir, false, allowed);
        collision.touching[8] = cw == kCompassNone ? 0 : collision.touching[static_cast<size_t>(cw)];
        collision.touching[9] = ccw == kCompassNone ? 0 : collision.touching[static_cast<size_t>(ccw)];
    }
}

void CollisionSystem::activate(uint32_t targetEid, uint32_t sourceEid, uint64_t bit)
{
    System::Ent target(targetEid);
    if (target.collision->empty()) {
        return;
    }
    System::Ent source(sourceEid);
    for (const auto& entry : activateFuncs()) {
        // Read afresh: a handler may clear or set a later bit.
        const uint64_t flags = target.collision->flags;
        if ((bit == 0 || entry.first == bit) && (flags & entry.first) != 0) {
            entry.second(target, source);
        }
    }
}

void CollisionSystem::activateAll(uint32_t source, uint64_t bits)
{
    const std::vector<uint32_t> eids = Entity::getAll(CollisionComponent::cid);
    for (uint32_t eid : eids) {
        const CollisionComponent& collision = System::Ent::getCollision(eid);
        if (collision.full() && (collision.flags & bits) != 0) {
            activate(eid, source, bits);
        }
    }
}
