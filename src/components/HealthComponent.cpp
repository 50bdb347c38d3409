/*
 * Builds health components from plain numbers or a template tree, compares them, and brings back
 * hit points kept in an area's tile data. The restoring step works on an entity that already has
 * its component: it notes the place, reads the tile's byte, adjusts the flags and then passes the
 * value to HealthSystem::setHP instead of writing hp itself.
 */
#include "components/HealthComponent.h"

#include <cmath>

#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "systems/HealthSystem.h"

HealthComponent::HealthComponent() = default;

HealthComponent::HealthComponent(int hp, int maxHp, double invincibleDuration, int invincibleBlinks,
                                 uint64_t flags)
    : hp(clampi(hp, 0, maxHp)),
      maxHp(maxHp),
      invincibleDuration(invincibleDuration),
      invincibleBlinks(clampi(invincibleBlinks, 0, 99)),
      flags(flags)
{
}

// The template has one hit point figure for both fields. maxHp copies the clamped hp, which works
// because hp is declared before maxHp and so is initialized first; swapping the declarations would
// read hp unset.
HealthComponent::HealthComponent(const ValTree& tree)
    : hp(clampi(Constants::hp(static_cast<float>(tree.getChild("hp").getFloat())), 0, 9999)),
      maxHp(hp),
      invincibleDuration(clampd(tree.getChild("invincibleDuration").getFloat(), 0.001, 60.0)),
      invincibleBlinks(static_cast<int32_t>(clampd(tree.getChild("invincibleBlinks").getFloat(), 0.0, 16.0))),
      shieldCooldown(clampd(tree.getChild("shieldCooldown").getFloat(), 0.0, 3600.0)),
      rechargeDuration(clampd(tree.getChild("rechargeDuration").getFloat(), 0.0, 3600.0)),
      flags(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("flags").getStr(), Words::kHealthFlags))),
      activate(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("activate").getStr(), Words::kFilters)))
{
}

void HealthComponent::setDataWithPos(uint32_t eid, const ValTree&, const V3f& placement, Area& area)
{
    auto* health = static_cast<HealthComponent*>(Entity::getComponent(cid, eid));
    if (eid == 0 || health == nullptr || health->empty() || (health->flags & kStoreHP) == 0) {
        return;
    }
    health->storePos = placement;
    // The middle of column 3 lies at 3.5 tiles, and taking off 0.5 gives 3. y has no half to lose,
    // so 2.0 tiles is row 2. Rounding to the nearest absorbs small offsets in the placement.
    const int x = static_cast<int>(std::lround(placement.x / Blocks::blockSizeX - 0.5f));
    const int y = static_cast<int>(std::lround(placement.y / Blocks::blockSizeY));
    // The byte holds hit points + 1, so 0 means nothing was stored.
    const unsigned stored = Blocks::getData(area.pos, x, y);
    if (stored != 0) {
        const int hp = static_cast<int>(stored) - 1;
        // An entity that heals every blow at once kept less than its
        // maximum only after a blow that lifts the healing (its "activate");
        // it comes back lifted, so that it shows the hit points it kept.
        if (hp < health->maxHp) {
            health->flags &= ~uint64_t{kInstantRecharge};
        }
        HealthSystem::setHP(eid, hp, false);
    }
}

// An entity at 0 hp with a maximum is not blank, and neither is one that has only flags.
bool HealthComponent::empty() const
{
    return maxHp == 0 && flags == 0;
}

// Running timers take part and doubles are compared exactly, so two otherwise equal components
// differ once one has ticked. A new field has to be added here to count.
bool HealthComponent::operator==(const HealthComponent& o) const
{
    return hp == o.hp && maxHp == o.maxHp && shieldHp == o.shieldHp &&
           invincibleDuration == o.invincibleDuration && invincibleTimer == o.invincibleTimer &&
           invincibleBlinks == o.invincibleBlinks && shieldTimer == o.shieldTimer &&
           shieldCooldown == o.shieldCooldown && rechargeDuration == o.rechargeDuration &&
           rechargeTimer == o.rechargeTimer && spawnItem == o.spawnItem && storePos == o.storePos &&
           flags == o.flags && activate == o.activate;
}

// A fraction, not a figure out of 100: 6 of 8 quarters gives 0.75.
float HealthComponent::getHPPercent() const
{
    return maxHp == 0 ? 0.0f : static_cast<float>(hp) / static_cast<float>(maxHp);
}
