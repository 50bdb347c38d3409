#pragma once
// What the health system's files share: the element rules and the death
// steps that changeHP runs, and the bits of other components they read.

#include <cstdint>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "entity/System.h"

class Area;
class HealthComponent;

namespace healthsystem {

// Render flag bits (Words::kRenderFlags).
enum : uint32_t {
    kRenderAnimOverridable = 0x4,
    kRenderAnimInputLocked = 0x8,
    kRenderFrozen = 0x80,
    kRenderPoisoned = 0x100,
    kRenderNoColor = 0x10000,
};

// The pattern of the sphere's areas, where nothing bleeds.
constexpr PatternType kSpherePattern = 144;

// Input flag bits (Words::kInputFlags).
constexpr uint32_t kInputSitting = 0x100;

// Sources on either side of a fight, by their base category.
constexpr uint64_t kFoeSide = 0x4040;      // foe, shotFoe
constexpr uint64_t kFriendSide = 0x7e2020; // friend, shotFriend, tophat, bomb, superBomb, ghostSword, blink, lighter
constexpr uint64_t kElements = 0xf800000;  // fire, ice, lightning, poison, fear

// Foes killed since the tick began.
extern int foeKillsThisTick;

// The element rules of one hit: may change amount (only while it is
// negative), the target's state and queue the end of each effect.
void applyElements(Area& area, System::Ent& target, System::Ent& source, int& amount);
// The target's hit points went from above 0 to 0.
void onDeath(Area& area, System::Ent& target, System::Ent& source);
// Full health for ever, elements off, a static thing from now on.
void rechargeOnDeath(System::Ent& ent, Area& area);
// Remembers hp + 1 in the tile data byte under the placement position.
void storeHP(const HealthComponent& health, Area& area);
// The width and height of the entity's sprite; zero without one.
gx::Vec2 spriteSize(const System::Ent& ent);
// True when the entity with that stamp still exists and the current area is
// still the one at areaPos: what a queued effect checks before it acts.
bool stillThere(uint32_t eid, uint64_t stamp, const V3i& areaPos);

}  // namespace healthsystem
