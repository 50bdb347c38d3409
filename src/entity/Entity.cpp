// The entity store: its one block of tables, creation and destruction,
// attaching and removing, lookups, and the blank defaults.
#include "entity/Entity.h"

#include <algorithm>

#include "base/Kit_log.h"
#include "components/ProfileComponent.h"
#include "look/Profile.h"
#include "services/Kit_sound.h"

namespace {

constexpr uint32_t kNumCids = Entity::Component::numCids;

// All store memory in one block, allocated once: alive flags, one table of
// component pointers per kind, one eid list per kind (reserved to its
// largest size, so attaching never allocates).
struct Store {
    Store()
    {
        for (auto& list : lists) {
            list.reserve(Entity::kMaxLive);
        }
    }

    bool alive[Entity::kSlots] = {};
    uint64_t stamps[Entity::kSlots] = {};  // the creation number of each live eid
    Entity::Component* tables[kNumCids][Entity::kSlots] = {};
    std::vector<uint32_t> lists[kNumCids];
    uint32_t live = 0;
    // No eid below this one is free, so creation starts its scan here.
    uint32_t firstFree = 1;
};

// Owned by alloc and dealloc. Never freed at exit: the program's statics go
// in no fixed order, and components may reach others' statics as they die.
Store* _store = nullptr;
// Counts creations over the whole run, so that no two entities, even in
// different stores, share a stamp.
uint64_t _lastStamp = 0;
// Removals per kind over the whole run (not kept in the store: a new store
// must not repeat a count an old one reached).
uint64_t _removals[Entity::Component::numCids] = {};

const std::vector<uint32_t>& noEids()
{
    static const std::vector<uint32_t> none;
    return none;
}

bool isLive(uint32_t eid)
{
    return _store != nullptr && eid != 0 && eid < Entity::kSlots && _store->alive[eid];
}

struct Blank {
    const Entity::Component* made = nullptr;
    bool (*sameAsFresh)(const Entity::Component&) = nullptr;
};

// The blank defaults handed out so far, by kind. Kept for the whole run.
Blank _blanks[kNumCids];

const char* const kKindNames[kNumCids] = {
    "ProfileComponent", "RenderComponent", "ShadowComponent", "PositionComponent",
    "InputComponent", "MoveComponent", "CollisionComponent", "HealthComponent",
    "AttackComponent", "AIComponent", "ExitComponent", "LightComponent",
    "ItemComponent", "GearComponent", "DoorComponent", "SecretComponent",
    "NameComponent", "ReflectionComponent", "DialogueComponent",
};

}  // namespace

Entity::Component::~Component() = default;

// ---- visited sets ---------------------------------------------------------------

bool Entity::Visited::visit(uint32_t eid)
{
    if (eid == 0 || eid >= kSlots || contains(eid)) {
        return false;
    }
    _bits[eid / 64] |= uint64_t(1) << (eid % 64);
    return true;
}

bool Entity::Visited::contains(uint32_t eid) const
{
    return eid < kSlots && (_bits[eid / 64] >> (eid % 64) & 1) != 0;
}

// ---- allocation -------------------------------------------------------------------

void Entity::alloc()
{
    if (_store == nullptr) {
        _store = new Store();
    }
}

void Entity::dealloc()
{
    if (_store == nullptr) {
        return;
    }
    destroyAll();
    delete _store;
    _store = nullptr;
}

// ---- creation and destruction ------------------------------------------------------

uint32_t Entity::create()
{
    alloc();
    for (uint32_t eid = _store->firstFree; eid < kSlots; ++eid) {
        if (!_store->alive[eid]) {
            _store->alive[eid] = true;
            _store->stamps[eid] = ++_lastStamp;
            _store->firstFree = eid + 1;
            ++_store->live;
            return eid;
        }
    }
    _store->firstFree = kSlots;
    return 0;
}

void Entity::destroyNow(uint32_t eid)
{
    if (!isLive(eid)) {
        return;
    }
    // The kind's loops that followed this entity would go on playing from
    // where it was: they fade out, with the kind's other free loops.
    if (const auto* kind = static_cast<const ProfileComponent*>(_store->tables[ProfileComponent::cid][eid])) {
        kind->profile->allowLoopsToFade(eid);
        kind->profile->fadeLoops(kFadeOut, 0.618);
    }
    for (uint32_t cid = 0; cid < kNumCids; ++cid) {
        removeComponent(cid, eid);
    }
    _store->alive[eid] = false;
    _store->stamps[eid] = 0;
    --_store->live;
    _store->firstFree = std::min(_store->firstFree, eid);
}

uint64_t Entity::getStamp(uint32_t eid)
{
    return isLive(eid) ? _store->stamps[eid] : 0;
}

void Entity::destroyAll()
{
    if (_store == nullptr) {
        return;
    }
    for (uint32_t eid = 1; eid < kSlots; ++eid) {
        destroyNow(eid);
    }
}

// ---- components -----------------------------------------------------------------------

void Entity::addComponent(uint32_t cid, uint32_t eid, Component* component)
{
    if (component == nullptr) {
        return;
    }
    if (!isLive(eid) || cid >= kNumCids) {
        // The caller handed it over and keeps no pointer to it.
        delete component;
        return;
    }
    if (_store->tables[cid][eid] == component) {
        return;
    }
    removeComponent(cid, eid);
    _store->tables[cid][eid] = component;
    _store->lists[cid].push_back(eid);
}

void Entity::removeComponent(uint32_t cid, uint32_t eid)
{
    if (!isLive(eid) || cid >= kNumCids) {
        return;
    }
    Component* component = _store->tables[cid][eid];
    if (component == nullptr) {
        return;
    }
    // Out of the store before its destructor runs, so a destructor that looks
    // the entity up finds the kind gone rather than a dying component.
    _store->tables[cid][eid] = nullptr;
    auto& list = _store->lists[cid];
    list.erase(std::find(list.begin(), list.end(), eid));
    ++_removals[cid];
    delete component;
}

Entity::Component* Entity::getComponent(uint32_t cid, uint32_t eid)
{
    if (_store == nullptr || eid >= kSlots || cid >= kNumCids) {
        return nullptr;
    }
    return _store->tables[cid][eid];
}

const std::vector<uint32_t>& Entity::getAll(uint32_t cid)
{
    if (_store == nullptr || cid >= kNumCids) {
        return noEids();
    }
    return _store->lists[cid];
}

uint64_t Entity::getRemovals(uint32_t cid)
{
    return cid < kNumCids ? _removals[cid] : 0;
}

uint32_t Entity::count()
{
    return _store == nullptr ? 0 : _store->live;
}

uint32_t Entity::count(uint32_t cid)
{
    return static_cast<uint32_t>(getAll(cid).size());
}

bool Entity::exists(uint32_t eid)
{
    return isLive(eid);
}

// ---- blank defaults ---------------------------------------------------------------------

const Entity::Component& Entity::keepBlank(uint32_t cid, const Component* made, SameAsFresh sameAsFresh)
{
    _blanks[cid] = Blank{made, sameAsFresh};
    return *made;
}

int Entity::checkBlanks()
{
    int damaged = 0;
    for (uint32_t cid = 0; cid < kNumCids; ++cid) {
        const Blank& blank = _blanks[cid];
        if (blank.made != nullptr && !blank.sameAsFresh(*blank.made)) {
            Kit::log("The blank %s was written to: check full() before changing a component",
                     kKindNames[cid]);
            ++damaged;
        }
    }
    return damaged;
}

const char* Entity::kindName(uint32_t cid)
{
    return cid < kNumCids ? kKindNames[cid] : "";
}
