// The base steps, and the entity handle: construction, the lazy kinds,
// facing, the collision margin, complete destruction and the boss search.
#include "entity/System.h"

#include <cassert>
#include <utility>
#include <vector>

#include "entity/Entity.h"
#include "base/KitTypes.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"
#include "systems/RenderSystem.h"

// ---- base steps -------------------------------------------------------------------

void System::tick(double)
{
#ifndef NDEBUG
    // The end of the step: every blank default must still read as blank, or
    // some system changed a component it never checked was there.
    const int damaged = Entity::checkBlanks();
    // The assert exists only in debug builds. By then checkBlanks has already logged a line for
    // each damaged default, so the log tells which kind to look for.
    assert(damaged == 0 && "a blank component was written to: check full() before changing one");
    (void)damaged;
#endif
}

void System::animate(double, double)
{
}

// ---- the handle ---------------------------------------------------------------------

System::Ent::Ent(uint32_t eid)
    : eid(eid),
      profile(&Entity::getWritable<ProfileComponent>(eid)),
      render(&Entity::getWritable<RenderComponent>(eid)),
      position(&Entity::getWritable<PositionComponent>(eid)),
      input(&Entity::getWritable<InputComponent>(eid)),
      move(&Entity::getWritable<MoveComponent>(eid)),
      collision(&Entity::getWritable<CollisionComponent>(eid)),
      health(&Entity::getWritable<HealthComponent>(eid)),
      attack(&Entity::getWritable<AttackComponent>(eid)),
      ai(&Entity::getWritable<AIComponent>(eid)),
      gear(&Entity::getWritable<GearComponent>(eid))
{
}

// Forgets the nine lazy pointers only. The ten eager ones keep the addresses fetched by the
// constructor, so after such a component is attached, replaced or removed the handle must be built
// anew.
void System::Ent::clear()
{
    _dialogue = nullptr;
    _door = nullptr;
    _exit = nullptr;
    _item = nullptr;
    _light = nullptr;
    _name = nullptr;
    _reflection = nullptr;
    _secret = nullptr;
    _shadow = nullptr;
}

System::Ent& System::Ent::ZERO()
{
    // Built on the first call. Its eager pointers never need refreshing, since eid 0 can carry no
    // component and the blank defaults they point at last for the whole run.
    static Ent zero(0);
    zero.clear();
    return zero;
}

namespace {

// A null slot means not fetched yet. The lookup never gives null, so a blank default is cached
// like a real component, and a component attached afterwards stays unseen until clear().
template <class T>
T& cached(T*& slot, uint32_t eid)
{
    if (slot == nullptr) {
        slot = &Entity::getWritable<T>(eid);
    }
    return *slot;
}

}  // namespace

// These give writable references that may be the shared blank default, so test full() before
// changing anything through them.
DialogueComponent& System::Ent::dialogue() { return cached(_dialogue, eid); }
DoorComponent& System::Ent::door() { return cached(_door, eid); }
ExitComponent& System::Ent::exit() { return cached(_exit, eid); }
ItemComponent& System::Ent::item() { return cached(_item, eid); }
LightComponent& System::Ent::light() { return cached(_light, eid); }
NameComponent& System::Ent::name() { return cached(_name, eid); }
ReflectionComponent& System::Ent::reflection() { return cached(_reflection, eid); }
SecretComponent& System::Ent::secret() { return cached(_secret, eid); }
ShadowComponent& System::Ent::shadow() { return cached(_shadow, eid); }

// The const forms bypass the cache and so see what the store holds now. The constness of the
// handle picks the overload: after a component is replaced, a const handle finds the new one while
// a non-const one that had cached it still points at the old.
const DialogueComponent& System::Ent::dialogue() const { return Entity::get<DialogueComponent>(eid); }
const DoorComponent& System::Ent::door() const { return Entity::get<DoorComponent>(eid); }
const ExitComponent& System::Ent::exit() const { return Entity::get<ExitComponent>(eid); }
const ItemComponent& System::Ent::item() const { return Entity::get<ItemComponent>(eid); }
const LightComponent& System::Ent::light() const { return Entity::get<LightComponent>(eid); }
const NameComponent& System::Ent::name() const { return Entity::get<NameComponent>(eid); }
const ReflectionComponent& System::Ent::reflection() const { return Entity::get<ReflectionComponent>(eid); }
const SecretComponent& System::Ent::secret() const { return Entity::get<SecretComponent>(eid); }
const ShadowComponent& System::Ent::shadow() const { return Entity::get<ShadowComponent>(eid); }

// These go straight to the store's table and spare the ten lookups that building a handle costs.
const ProfileComponent& System::Ent::getProfile(uint32_t eid) { return Entity::get<ProfileComponent>(eid); }
const RenderComponent& System::Ent::getRender(uint32_t eid) { return Entity::get<RenderComponent>(eid); }
const PositionComponent& System::Ent::getPosition(uint32_t eid) { return Entity::get<PositionComponent>(eid); }
const InputComponent& System::Ent::getInput(uint32_t eid) { return Entity::get<InputComponent>(eid); }
const MoveComponent& System::Ent::getMove(uint32_t eid) { return Entity::get<MoveComponent>(eid); }
const CollisionComponent& System::Ent::getCollision(uint32_t eid) { return Entity::get<CollisionComponent>(eid); }
const HealthComponent& System::Ent::getHealth(uint32_t eid) { return Entity::get<HealthComponent>(eid); }
const AttackComponent& System::Ent::getAttack(uint32_t eid) { return Entity::get<AttackComponent>(eid); }
const AIComponent& System::Ent::getAI(uint32_t eid) { return Entity::get<AIComponent>(eid); }
const GearComponent& System::Ent::getGear(uint32_t eid) { return Entity::get<GearComponent>(eid); }
const DialogueComponent& System::Ent::getDialogue(uint32_t eid) { return Entity::get<DialogueComponent>(eid); }
const DoorComponent& System::Ent::getDoor(uint32_t eid) { return Entity::get<DoorComponent>(eid); }
const ExitComponent& System::Ent::getExit(uint32_t eid) { return Entity::get<ExitComponent>(eid); }
const ItemComponent& System::Ent::getItem(uint32_t eid) { return Entity::get<ItemComponent>(eid); }
const LightComponent& System::Ent::getLight(uint32_t eid) { return Entity::get<LightComponent>(eid); }
const NameComponent& System::Ent::getName(uint32_t eid) { return Entity::get<NameComponent>(eid); }
const ReflectionComponent& System::Ent::getReflection(uint32_t eid) { return Entity::get<ReflectionComponent>(eid); }
const SecretComponent& System::Ent::getSecret(uint32_t eid) { return Entity::get<SecretComponent>(eid); }
const ShadowComponent& System::Ent::getShadow(uint32_t eid) { return Entity::get<ShadowComponent>(eid); }

// ---- facing ----------------------------------------------------------------------------

CompassDir System::Ent::getAnyDir() const
{
    // A direction of none falls through to the next source rather than ending the search. With an
    // AI wish of -1, a move direction of -1 and a last direction of 2, the answer is 2.
    if (ai->full() && ai->dir != kCompassNone) {
        return static_cast<CompassDir>(ai->dir);
    }
    if (move->full()) {
        if (move->dir != kCompassNone) {
            return move->dir;
        }
        // This keeps the facing of an entity that has stopped, whose move direction is none.
        if (move->lastDir != kCompassNone) {
            return move->lastDir;
        }
    }
    // Unlike the earlier sources, the attack direction is passed on without a test for none, so
    // the result may still be -1 here.
    if (attack->full()) {
        return static_cast<CompassDir>(attack->dir);
    }
    return kCompassNone;
}

CompassDir System::Ent::getAttackDir() const
{
    const CompassDir dir = getAnyDir();
    // An entity without a move component counts as having no move direction; the position test
    // below then decides alone.
    const CompassDir moving = move->full() ? move->dir : kCompassNone;
    // Both tests are needed: an entity shifted without a move direction of its own still has a
    // position that differs from lastPos, and keeps its full direction.
    if (moving == kCompassNone && position->pos == position->lastPos) {
        return compassDirOnlyFour(dir);
    }
    return dir;
}

void System::Ent::setAnimation(const std::string& name, int loops, const std::string& next, int nextLoops) const
{
    // The blank render component is shared by every entity that lacks one, so starting an
    // animation on it would be a write into the default that System::tick reports.
    if (eid == 0 || render->empty()) {
        return;
    }
    const std::string nextKey = RenderSystem::getAnimKey(*this, next, false);
    render->setAnimation(RenderSystem::getAnimKey(*this, name, false), loops, nextKey, nextLoops);
}

float System::Ent::getAnimDuration(const std::string& name) const
{
    return profile->profile->getAnimDuration(name, render->skin);
}

float System::Ent::getAnimDuration() const
{
    return getAnimDuration(render->animName);
}

void System::Ent::addCollisionMargin(const V3f& margin)
{
    // Both components are changed below, so both must be real; otherwise a shared blank default
    // would be written to.
    if (position->empty() || collision->empty() || margin.isZero()) {
        return;
    }
    // The size grows by the whole margin, but only pos.y moves, by half. With pos.y 4 and size.y
    // 1, a margin.y of 0.5 gives pos.y 3.75 and size.y 1.5, so the box spans 3.75 to 5.25 around
    // the same middle, 4.5. lastPos is left alone.
    collision->size += margin;
    position->pos.y -= margin.y / 2.0f;
}

// ---- destruction --------------------------------------------------------------------------

namespace {

// What goes before an entity's own end and before the entities it owns.
void letGo(uint32_t eid)
{
    const System::Ent ent(eid);
    // The exists test covers an attack without a live box. The box goes through the store's own
    // destroyNow, so entities owned by the box are not followed.
    if (ent.attack->full() && Entity::exists(ent.attack->boxEid)) {
        Entity::destroyNow(ent.attack->boxEid);
    }
    // Must run while the carrier still has its position component, because the chain is stored
    // there.
    for (const auto& link : ent.position->chain) {
        if (link.eid == 0) {
            continue;
        }
        const System::Ent carried(link.eid);
        // Making lastPos equal to pos leaves no movement between steps for a carried entity that
        // has no move component to update it. Those with a move component are left as they are.
        if (carried.position->full() && carried.move->empty()) {
            carried.position->lastPos = carried.position->pos;
        }
    }
}

}  // namespace

void System::Ent::destroyNow(uint32_t eid)
{
    // Owned entities go first, depth first in name-list order; each entity
    // is entered once, so an ownership cycle cannot loop. Walked with an
    // explicit stack: a long chain of owners must not exhaust the real one.
    struct Pending {
        // Entered but not yet destroyed: it waits here until its owned list has been worked
        // through.
        uint32_t eid;
        std::vector<uint32_t> owned;
        // Index of the first entry of owned that has not been entered.
        size_t next;
    };
    std::vector<Pending> pending;
    Entity::Visited visited;
    // Skips dead and already entered eids. An owned entity that was destroyed in the meantime, for
    // instance as somebody's attack box, drops out here when its turn comes.
    auto enter = [&](uint32_t next) {
        if (!Entity::exists(next) || !visited.visit(next)) {
            return;
        }
        // letGo runs on the way down and the destruction on the way up. If A owns B and C, and B
        // owns D, letGo sees A, B, D, C while the entities die in the order D, B, C, A.
        letGo(next);
        Pending entry{next, {}, 0};
        // The list is taken once, into the entry itself, so the destruction of owned entities does
        // not disturb the walk over it.
        NameComponent::findAll(entry.owned, next);
        pending.push_back(std::move(entry));
    };
    // For eid 0 or a dead eid nothing is pushed and the loop does not run.
    enter(eid);
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.next < top.owned.size()) {
            // The index must advance before enter runs: enter may push and so reallocate the
            // stack, after which top is a dangling reference. The continue fetches it afresh.
            enter(top.owned[top.next++]);
            continue;
        }
        // Copied out first, because pop_back destroys the entry that top refers to.
        const uint32_t done = top.eid;
        pending.pop_back();
        // The qualifier matters: this is the store's plain removal of one entity, not a recursive
        // call of this method.
        Entity::destroyNow(done);
    }
}

uint32_t System::Ent::findBoss()
{
    // The music asks every frame: the key is made once.
    static const std::string kBossKey = "health.explosionsSize";
    // Walking the store's own list without a copy holds only as long as the loop attaches and
    // removes no AI component.
    for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
        const auto& kind = Entity::get<ProfileComponent>(eid);
        // full() comes first so that the profile pointer of a blank component is not followed. An
        // attribute with empty text counts as not given.
        if (kind.full() && !kind.profile->getAttribute(kBossKey).getStr().empty()) {
            return eid;
        }
    }
    return 0;
}
