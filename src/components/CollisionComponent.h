#pragma once
// An entity's box in the world, what it is (its category), what it meets
// (its mask), what it does to what it meets (contact damage) and which
// activations it answers. A plain record: the collision queries, the tick
// and the activation handlers work on it.
//
// The box: size.x wide, centred on the position's x; size.y deep from the
// position's y upward; size.z high from its z upward. Matching is one-sided:
// an entity finds those whose live category shares a bit with its mask.

#include <array>
#include <cstdint>
#include <string>

#include "entity/Entity.h"
#include "base/KitTypes.h"

class Area;
class ValTree;
namespace gx {
class Node;
}

class CollisionComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 6;

    // Category and mask bits (the words of Words::kFilters).
    enum : uint64_t {
        kGround = 0x1,
        kStatic = 0x2,
        kWater = 0x4,
        kSky = 0x8,
        kNeutral = 0x10,
        kFriend = 0x20,
        kFoe = 0x40,
        kInvalidPos = 0x80,
        kExit = 0x100,
        kItem = 0x200,
        kContainer = 0x400,
        kSwitch = 0x800,
        kShotNeutral = 0x1000,
        kShotFriend = 0x2000,
        kShotFoe = 0x4000,
        kSword = 0x10000,
        kTophat = 0x20000,
        kBomb = 0x40000,
        kSuperBomb = 0x80000,
        kGhostSword = 0x100000,
        kBlink = 0x200000,
        kLighter = 0x400000,
        kFire = 0x800000,
        kIce = 0x1000000,
        kLightning = 0x2000000,
        kPoison = 0x4000000,
        kFear = 0x8000000,
    };

    // Flag bits (the words of Words::kCollisionFlags), and two the game sets
    // at run time, which have no word.
    enum : uint64_t {
        kActivateChangeHP = 0x1,
        kActivateZeroHP = 0x2,
        kActivateCollision = 0x4,
        kActivateNoCollision = 0x8,
        kActivateSwitch = 0x10,
        kActivatePuzzle = 0x20,
        kActivatePush = 0x40,
        kActivateIncomplete = 0x80,
        kActivateComplete = 0x100,
        kActivatePuzzleComplete = 0x200,
        kActivateSpirit = 0x400,
        kNoRemove = 0x10000,
        kDamageMaximum = 0x20000,
        kNoChain = 0x40000,
        kShieldReflect = 0x80000,
        kTrackTouching = 0x100000,
        kUntargetable = 0x200000,
        kContacted = 0x1000000,   // (run time) met something in this tick
        kReportsHits = 0x2000000, // (run time) an attack box whose hits count for its combo
        kToggled = 0x4000000,
        kPassthrough = 0x8000000,
    };

    // The length of the contact-damage pause the explicit form starts with:
    // one step, as the float it is stored as elsewhere.
    static constexpr double kDefaultDamageRefresh = static_cast<double>(1.0f / 60.0f);

    CollisionComponent();  // blank
    // "category", "mask", "damage" (hearts, 0..99 quarters), "damageRefresh"
    // (0 when absent), "mass" (0..1), "flags", "size" (x,y,z; "b" counts tiles).
    explicit CollisionComponent(const ValTree& tree);
    // The placement step of a template build, in line with the other
    // components' hooks. A box is the same wherever it is placed (its size
    // and category come whole from the template, and its position is the
    // entity's), so placing changes nothing of it.
    static void setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& placement, Area& area);
    CollisionComponent(uint64_t category, uint64_t mask, const V3f& size, int32_t damage, uint32_t flags);
    // Takes the debug rectangle out of the scene.
    ~CollisionComponent() override;

    // Blank while it has no base category, no flags and no size.
    bool empty() const override;
    bool operator==(const CollisionComponent& other) const;

    // The first Words::kFilters word (in word order) of exactly this value;
    // "" when none.
    static std::string unparseMask(uint64_t value);
    // Forgets every debug rectangle without touching it (the scene that held
    // them is gone).
    static void purge();

    V3f size;
    uint64_t category = 0;      // live: what queries match; changes at run time
    uint64_t baseCategory = 0;  // as built: decides foe or friend
    uint64_t mask = 0;
    int32_t damage = 0;         // quarter hearts; 0 while suspended
    int32_t baseDamage = 0;
    int32_t damageDealt = 0;    // dealt as a source, in total
    double damageTimer = 0;     // time left of the contact-damage pause
    double damageRefresh = kDefaultDamageRefresh;
    float mass = 0;             // 0..1
    uint64_t flags = 0;
    // The first entity met one step away per CompassDir (0..7), then the one
    // met clockwise (8) and counter-clockwise (9) of the way it moves; only
    // for "trackTouching".
    std::array<uint32_t, 10> touching{};
    std::array<uint32_t, 10> lastTouching{};
    gx::Node* debugNode = nullptr;  // held by the scene, not owned
};
