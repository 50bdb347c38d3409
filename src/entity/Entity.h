#pragma once
// The entity store: every creature, item, door, tile object, projectile and
// attack box of the current area is an entity id (eid) here, with at most
// one component of each of the 19 kinds.
//
//   eids        1..8191, the lowest free one handed out first; 0 is "none"
//   components  one table per kind indexed by eid (constant-time lookup) and
//               one list per kind of the eids that carry it, in the order
//               their component of that kind was attached
//   blanks      one shared blank default per component class, handed out
//               (read-only) for every entity that lacks that kind
//
// The store owns its components from addComponent until they are removed,
// replaced or their entity destroyed. Every operation on eid 0, a freed eid,
// an eid above 8191 or a kind id of 19 or more does nothing, and nothing is
// logged. Main thread only.

#include <cstdint>
#include <vector>

class Entity {
public:
    // Slots indexed by eid; slot 0 is never handed out.
    static constexpr uint32_t kSlots = 8192;
    static constexpr uint32_t kMaxLive = kSlots - 1;

    // Base of the 19 component classes. Every class has a compile-time
    // `static constexpr uint32_t cid` (0..18) and a default constructor that
    // builds its blank form.
    class Component {
    public:
        static constexpr uint32_t numCids = 19;

        Component() = default;
        Component(const Component&) = default;
        Component& operator=(const Component&) = default;
        virtual ~Component();

        // The component carries nothing: each kind says what blank means.
        virtual bool empty() const = 0;
        bool full() const { return !empty(); }
    };

    // A set of eids, for walks that follow links between entities (owners,
    // carried chains, damage passed on) and must not loop on a cycle. Fixed
    // size, no allocation: one bit per slot.
    class Visited {
    public:
        // True the first time an eid is visited; false for an eid already
        // visited, for 0 and for one above 8191.
        bool visit(uint32_t eid);
        bool contains(uint32_t eid) const;

    private:
        uint64_t _bits[kSlots / 64] = {};
    };

    // Allocates the store when it is not allocated.
    static void alloc();
    // Destroys every live entity and frees the store; a later alloc or
    // create starts a fresh one.
    static void dealloc();
    // Marks the lowest free eid alive (allocating the store if needed) and
    // returns it; 0 when all 8191 are alive.
    static uint32_t create();
    // The identity of the entity that now holds a live eid: a number given
    // at its creation and never given again in the run; 0 for an eid that
    // is not alive. Eids are reused at once, so code that acts on an eid
    // later (queued calls) keeps the stamp and checks it first.
    static uint64_t getStamp(uint32_t eid);
    // Removes every component of a live eid, kind 0 first, then frees the
    // eid. Entities it owns are the entity handle's business.
    static void destroyNow(uint32_t eid);
    // destroyNow of every live eid in increasing order; the store stays.
    static void destroyAll();

    // Attaches a component (ownership passes), replacing and deleting any
    // component of that kind, and moves the eid to the end of the kind's
    // list. Handing over the component already attached there does nothing.
    // A refused component (bad eid or kind) is deleted.
    static void addComponent(uint32_t cid, uint32_t eid, Component* component);
    // Deletes the entity's component of that kind.
    static void removeComponent(uint32_t cid, uint32_t eid);
    // The stored component, or null.
    static Component* getComponent(uint32_t cid, uint32_t eid);
    // The eids carrying a kind, in attachment order: the store's own list,
    // which attaching and removing change, so walk a copy when the walk
    // destroys entities or removes components of that kind.
    static const std::vector<uint32_t>& getAll(uint32_t cid);
    // How many components of the kind have been removed (destroyed with
    // their entity or replaced included) over the whole run. Code that keeps
    // component pointers across calls compares it to know they may be gone.
    static uint64_t getRemovals(uint32_t cid);
    static uint32_t count();              // live entities
    static uint32_t count(uint32_t cid);  // entities carrying the kind
    static bool exists(uint32_t eid);

    // The entity's component of class T, or T's shared blank default. The
    // blank default is read-only: change a component only after checking
    // that the entity has one (full() or getComponent).
    template <class T>
    static const T& get(uint32_t eid)
    {
        const Component* found = getComponent(T::cid, eid);
        return found != nullptr ? static_cast<const T&>(*found) : blank<T>();
    }

    // The same, writable, for the entity handle, whose callers change the
    // components they have checked. A write into a blank default is a fault
    // that checkBlanks reports.
    template <class T>
    static T& getWritable(uint32_t eid)
    {
        Component* found = getComponent(T::cid, eid);
        return found != nullptr ? static_cast<T&>(*found) : const_cast<T&>(blank<T>());
    }

    // T's blank default: one default-constructed T, made on first need and
    // kept for the rest of the run.
    template <class T>
    static const T& blank()
    {
        static_assert(T::cid < Component::numCids, "a component kind id is 0..18");
        static const T& made = static_cast<const T&>(
            keepBlank(T::cid, new T(), [](const Component& kept) { return static_cast<const T&>(kept) == T(); }));
        return made;
    }

    // Compares every blank default handed out so far with a fresh one and
    // logs a line for each that was written to; returns how many were.
    static int checkBlanks();

    // The class name of a kind ("HealthComponent"); "" for a bad kind.
    static const char* kindName(uint32_t cid);

private:
    using SameAsFresh = bool (*)(const Component&);
    static const Component& keepBlank(uint32_t cid, const Component* made, SameAsFresh sameAsFresh);
};
