#pragma once
// Attacks: swings and shots start here; every striking attack's hit box is
// set in front of its attacker each step; hostile clashing swings parry
// each other; carried shields go up and down; contact damage is shared out
// over its targets; and short-lived damage entities make area, explosive
// and lighter damage. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Kit_directions.h"
#include "entity/System.h"
#include "runtime/gxTypes.h"

struct V3f;

class AttackSystem {
public:
    // Seconds that must pass after a clash before the next one.
    static constexpr double kClashInterval = 4.0;
    // The hit box's flag telling the collision tick to credit its hits to
    // the attack's combo.
    static constexpr uint64_t kReportsHits = 0x2000000;

    // Advances every attack by one step (nothing while paused).
    static void tick(double dt);
    static void animate(double dt, double alpha);
    // Forgets the clash clock: the next clash may come kClashInterval after
    // this.
    static void clear();

    // Starts the attacker's swing: false when it has no attack, one runs
    // already, or the attack has no box size.
    static bool startAttack(System::Ent& attacker);
    // Launches a projectile made from the template name at position,
    // flying dir; 0 for a dead owner, no name or no such template.
    static uint32_t startShot(uint32_t owner, uint32_t target, const std::string& name, const V3f& position,
                              CompassDir dir, float lifetime, const gx::Color3B& tint);
    // The hit box of the attacker's attack in its direction: out x and y
    // (z is left alone) and size (z raised to a tile's height at least).
    static void getAttackRect(const System::Ent& attacker, V3f& out, V3f& size);
    // Shares |damage| out over targets, heaviest first (see the .cpp);
    // true when some damage was dealt. targets is reordered.
    static bool distributeDamage(System::Ent& source, std::vector<uint32_t>& targets, int damage);
    // A short-lived damage entity ("aoe") over the box at position of size;
    // its eid, 0 when none could be made.
    static uint32_t aoeDamage(const V3f& position, const V3f& size, int damage, uint64_t category, uint64_t flags);
    // The blast of source around centre, kept within the area.
    static uint32_t explosiveDamage(uint32_t source, const V3f& centre, const V3f& size, int damage);
    // The lighter's flame at position towards dir, or all around (burst).
    static uint32_t createLighter(const V3f& position, CompassDir dir, bool burst);
    // The first attacker (attack order) whose attack category meets mask.
    static uint32_t find(uint64_t mask);
    // The attacker whose attack carries the box; 0 for eid 0 or none.
    static uint32_t findCollisionEidParent(uint32_t boxEid);
    // The hero's attack from its gear.
    static void setState(System::Ent& hero);
};
