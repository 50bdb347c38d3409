#pragma once
// Makes an entity damageable: hit points and their maximum in quarter
// hearts, the timers of post-hit invincibility, shield and recharge, the
// item dropped on death, and the flag words that pick the health system's
// special rules.

#include <cstdint>

#include "base/Constants.h"
#include "entity/Entity.h"
#include "base/KitTypes.h"

class Area;
class ValTree;

class HealthComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 7;

    // Health flags (the words of Words::kHealthFlags).
    enum : uint64_t {
        kInstantRecharge = 0x1,
        kShieldUntilComplete = 0x2,
        kStoreHP = 0x4,
        kInvincibleDuringAttack = 0x8,
        kJostle = 0x10,
        kImportantItem = 0x20,
        kScannedItem = 0x40,
        kTrackStatus = 0x80,
        kNoLock = 0x100,
        kNoRechargeOnDeath = 0x200,
        kInstantRechargeOnDeath = 0x400,
        kExplosiveResist = 0x800,
        kShieldDisabled = 0x1000,
        kTakeMaxDamage = 0x2000,
        kNoBlood = 0x4000,
        kFireWeak = 0x10000,
        kIceWeak = 0x20000,
        kLightningWeak = 0x40000,
        kPoisonWeak = 0x80000,
        kFearWeak = 0x100000,
        kWeak = 0x1f0000,
        kFireResist = 0x200000,
        kIceResist = 0x400000,
        kLightningResist = 0x800000,
        kPoisonResist = 0x1000000,
        kFearResist = 0x2000000,
        kResist = 0x3e00800,
        kFireHeal = 0x4000000,
        kIceHeal = 0x8000000,
        kLightningHeal = 0x10000000,
        kPoisonHeal = 0x20000000,
        kFearHeal = 0x40000000,
    };

    HealthComponent();  // blank
    // hp kept within 0..maxHp, blinks within 0..99; the rest as given.
    HealthComponent(int hp, int maxHp, double invincibleDuration, int invincibleBlinks, uint64_t flags);
    // "hp" (hearts; 0..9999 quarters, for both hp and maxHp),
    // "invincibleDuration" (0.001..60 s), "invincibleBlinks" (0..16),
    // "flags", "rechargeDuration" and "shieldCooldown" (0..3600 s),
    // "activate" (Words::kFilters).
    explicit HealthComponent(const ValTree& tree);

    // Blank while it has no maximum and no flags.
    bool empty() const override;
    bool operator==(const HealthComponent& other) const;

    // Placing an entity that stores its hit points (storeHP) in the tile it
    // stands on: it remembers the place, and a value kept there on an
    // earlier visit becomes its hit points again (below the maximum without
    // instantRecharge, which only a lifting blow lets it keep). The template
    // is not read.
    // Nothing for eid 0 or without a health component.
    static void setDataWithPos(uint32_t eid, const ValTree& tmpl, const V3f& placement, Area& area);

    // hp over maxHp; 0 without a maximum.
    float getHPPercent() const;
    // The item the entity drops, drawn from a table whose own value is the
    // chance of any drop and whose children are item keys with cumulative
    // thresholds; a null table reads the profile's "health.spawnItem". Items
    // the player could not carry (bombs without a container ...) are passed
    // over, and a "steal" table takes diamonds only from a player who has
    // them. 0: nothing.
    static ItemType getSpawnItem(uint32_t eid, const ValTree& table);

    int32_t hp = 0;              // quarter hearts, 0..maxHp
    int32_t maxHp = 0;
    int32_t shieldHp = 0;        // absorbs damage before hp
    double invincibleDuration = 0;
    double invincibleTimer = 0;
    int32_t invincibleBlinks = 0;
    double shieldTimer = 0;      // the shield absorbs only at 0
    double shieldCooldown = 0;
    double rechargeDuration = 0; // 0 to maxHp; 0 is no recharge
    double rechargeTimer = 0;
    ItemType spawnItem = 0;      // dropped on death
    V3f storePos;                // placement, for "storeHP"
    uint64_t flags = 0;
    uint64_t activate = 0;       // a hit from these categories lifts instantRecharge
};
