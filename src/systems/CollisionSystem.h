#pragma once
// Collision between entities and with the area's tiles.
//
// The query side answers which entities of the current area a box touches,
// whether a straight line is free for an entity and which way it can step.
// Every query reads a cache of the collision entities (the broadphase): the
// entries grouped foes first, then friends, then static objects, containers
// and switches, then the rest, each listed in the bins of the 20-unit cells
// its box covered when the cache was built. The cache is rebuilt on the
// first query after an invalidation (clearCache), and also after any
// position or collision component was removed, since entries point at
// those components. Between builds, boxes are tested at their current
// positions but found through the bins of their positions at the build, and
// categories are the copies taken then.
//
// Matching is one-sided: the query gives a mask, a cached entity matches by
// its live category. Boxes that only touch overlap.
//
// Files: CollisionSystem.cpp (debug drawing), CollisionSystem_completion.cpp,
// CollisionSystem_handlers.cpp (the activation handlers), CollisionSystem_queries.cpp (the
// broadphase and the queries), CollisionSystem_tick.cpp (the step).
// Main thread only; queries are not reentrant.

#include <cstdint>
#include <string>
#include <vector>

#include "entity/System.h"

class Area;
class CollisionComponent;
class PositionComponent;
struct V3f;

class CollisionSystem {
public:
    // One cache entry: the entity, its components (read live by the
    // queries) and its live category when the cache was built.
    struct Object {
        Object() { clear(); }
        void clear()
        {
            eid = 0;
            collision = nullptr;
            position = nullptr;
        }

        uint32_t eid;  // 0 ends the cache
        CollisionComponent* collision;
        PositionComponent* position;
        uint64_t category = 0;
    };
    // An entity can sit in up to four groups, so the cache holds four entries
    // per possible entity and the end marker.
    static constexpr uint32_t kMaxObjects = 4 * 8191 + 1;
    static constexpr float kCellSize = 20.0f;
    static constexpr int kBins = 64;

    // Finds the step's collisions and lets them act.
    static void tick(double step);
    // After movement: the contacts that began or ended in this step.
    static void tickTouching(double step);
    // Presents the collision shapes shown for debugging.
    static void animate(double frameTime, double alpha);
    // Runs the activation handlers of target with source as the cause: with
    // bit 0 every handler whose bit is set in target's collision flags, else
    // only the handler of exactly that bit when it is set there. Handlers
    // run in ascending bit order; each reads the flags afresh. Nothing for a
    // target without a collision component.
    static void activate(uint32_t target, uint32_t source, uint64_t bit);
    // activate(eid, source, bits) for every collision entity whose flags
    // share a bit with bits (a value of several bits thus runs nothing).
    static void activateAll(uint32_t source, uint64_t bits);
    // ---- completion (CollisionSystem_completion.cpp) -------------------------------------
    // The puzzle elements still unsolved: collision entities flagged
    // activatePuzzle.
    static int countPuzzleIncomplete();
    static bool isPuzzleComplete();
    // The area is won: no story action runs in it, no puzzle element is
    // unsolved and no creature built as a foe lives. Changes nothing.
    static bool isComplete();
    // Refreshes the locks (a locked area locks its doors and exits), the
    // switch items' progress and the music's intensity; when the area is
    // won, unlocks it for good and carries out the completion: switch
    // reward, completion activations, reward item, story, achievements,
    // boss victory and after-boss music. True when the area was won.
    static bool checkCompletion(Area& area);

    // ---- broadphase (CollisionSystem_queries.cpp) ------------------------------------
    // Invalidates the cache; the next query rebuilds it.
    static void clearCache();
    // Rebuilds the cache and the bins now.
    static void cacheObjects();
    // The bin of a 20-unit cell.
    static int getBin(int cx, int cy);
    // The bins a box covers, row by row from low y, each bin listed once
    // (where it first appears). Reuses one scratch list.
    static const std::vector<uint32_t>& getCoverage(const V3f& pos, const V3f& size);
    // The entries of the current cache (for tests and the debug display).
    static uint32_t countObjects();
    static const Object& getObject(uint32_t index);

    // ---- queries -------------------------------------------------------------------------
    // The first entity other than eid whose category shares a bit with mask
    // and whose box overlaps the box at pos, in the order of the covered
    // bins and then cache order; 0 when none or for mask 0.
    static uint32_t getCollision(uint32_t eid, uint64_t mask, const V3f& pos, const V3f& size);
    // The same with the entity's own box; 0 when its position or collision
    // component is blank.
    static uint32_t getCollision(const System::Ent& ent, uint64_t mask);
    // Every corner of the box, a hair inside it (so that what it only
    // touches does not count), lies in something of the mask but eid: the
    // box stands wholly in it.
    static bool isWalledIn(uint32_t eid, uint64_t mask, const V3f& pos, const V3f& size);
    // The rise a walker takes in its stride: ground this much higher is
    // walked up, and a switch no taller is a floor plate it steps onto.
    static constexpr float kStride = 4.0f;
    // What stops a walker of that mask in the box at pos: the first entity
    // met as getCollision finds it, but passing over floor plates (a switch
    // no taller than a stride), which are pressed by what stands on them;
    // 0 when nothing but plates is met.
    static uint32_t getObstacle(uint32_t eid, uint64_t mask, const V3f& pos, const V3f& size);
    // A switch no taller than a stride: a floor plate, walked over.
    static bool isFloorPlate(uint32_t eid);
    // out becomes every entity met, ascending and each once.
    static void getCollisions(std::vector<uint32_t>& out, uint32_t eid, uint64_t mask, const V3f& pos,
                              const V3f& size);
    // Appends, in cache order, every cached entity of the mask but eid (an
    // entity in two groups twice); no box test.
    static void getEids(std::vector<uint32_t>& out, uint32_t eid, uint64_t mask);
    // The same when eid and mask are both given; when out is still empty,
    // the live entities of the profile titled name, else the entities named
    // name.
    static void getEids(std::vector<uint32_t>& out, uint32_t eid, uint64_t mask, const std::string& name);
    // The entity's box, under its move mask, meets nothing at the points
    // half a block apart strictly between from and to (the ends are not
    // tested).
    static bool isClearLine(const System::Ent& ent, const V3f& from, const V3f& to);
    // A random one of the eight directions in which the entity's box, moved
    // one box size, meets nothing of its move mask; -1 when none.
    static CompassDir getSmartDir(const System::Ent& ent);
    // Box A overlaps box B (touching counts).
    static bool isIntersection(const V3f& posA, const V3f& sizeA, const V3f& posB, const V3f& sizeB);
    // Once the hero carries the sword (outside swordless areas), the entity
    // answers only to the sword, the blink and bits outside the weapons.
    static void reduceCollisionMasks(const Area& area, const System::Ent& ent, const System::Ent& hero);
};
