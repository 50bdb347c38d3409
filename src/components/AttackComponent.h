#pragma once
// One melee or projectile attack of an entity: what its hit box hits and how
// hard, the wind-up and the strike, the box's size for horizontal and
// vertical facings, the camera shake and the combo count; while it runs,
// its countdown, its direction and the entity that carries the box.

#include <cstdint>

#include "entity/Entity.h"
#include "base/KitTypes.h"

class ValTree;

class AttackComponent : public Entity::Component {
public:
    static constexpr uint32_t cid = 8;

    // Attack flags (Words::kAttackFlags).
    enum : uint64_t {
        kClash = 0x1,  // clashes with a hostile clashing attack
    };

    AttackComponent();  // blank
    // The damage is stored negated (a hit takes hit points away).
    AttackComponent(uint64_t category, uint64_t mask, int damage, double delay, double duration,
                    const V3f& sizeH, const V3f& sizeV);
    // "category", "mask", "damage" (hearts, with its sign), "delay" and
    // "duration" (0..9 s), "sizeH" and "sizeV" (x,y,z), "shakeDuration"
    // (0..99 s), "shakeStrength" (0..9), "comboDuration" (0..29 s), "flags".
    explicit AttackComponent(const ValTree& tree);

    // Blank while it has no mask.
    bool empty() const override;
    bool operator==(const AttackComponent& other) const;

    bool isActive() const;        // timer is running
    void startTimer();            // timer = delay + duration
    double getElapsed() const;    // 0 while idle
    bool isNowAttacking() const;  // running and past the wind-up
    // The entity carrying the hit box, made on the first call: a position at
    // (-1, -1, -1), a box of 1 by 1 by 1 meeting nothing, and a name
    // component with the owner as parent.
    uint32_t createCollision(uint32_t owner);

    uint32_t boxEid = 0;
    uint64_t category = 0;   // given to the hit box
    uint64_t mask = 0;
    int32_t damage = 0;      // quarter hearts; only its size counts where it lands
    double delay = 0;        // wind-up
    double duration = 0;     // strike
    V3f sizeH;               // box facing east or west
    V3f sizeV;               // box facing north or south
    double timer = 0;        // from delay + duration down to 0
    int32_t dir = -1;        // CompassDir of the running or last attack
    double shakeDuration = 0;
    float shakeStrength = 0;
    int32_t attackCount = 0;
    int32_t comboCount = 0;
    double comboDuration = 0;
    double comboTimer = 0;
    uint64_t flags = 0;
};
