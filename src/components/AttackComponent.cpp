/*
 * Holds an attack's settings and runs it off a single countdown. startTimer loads the wind-up plus
 * the strike into timer, and isActive, getElapsed and isNowAttacking all derive their answers from
 * what is left, with exactly 0 meaning idle. Nothing here lowers the timer, so the code that steps
 * it must end on 0. The hit box is a separate entity, made on demand by createCollision and
 * remembered in boxEid.
 */
#include "components/AttackComponent.h"

#include "base/Constants.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/CollisionComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"

AttackComponent::AttackComponent() = default;

// Takes damage as a positive amount and flips it, so 4 is stored as -4; the tree form below keeps
// the sign the data gives.
AttackComponent::AttackComponent(uint64_t category, uint64_t mask, int damage, double delay,
                                 double duration, const V3f& sizeH, const V3f& sizeV)
    : category(category),
      mask(mask),
      damage(-damage),
      delay(delay),
      duration(duration),
      sizeH(sizeH),
      sizeV(sizeV)
{
}

AttackComponent::AttackComponent(const ValTree& tree)
    : category(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("category").getStr(), Words::kFilters))),
      mask(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("mask").getStr(), Words::kFilters))),
      damage(Constants::hp(static_cast<float>(tree.getChild("damage").getFloat()))),
      delay(clampd(tree.getChild("delay").getFloat(), 0.0, 9.0)),
      duration(clampd(tree.getChild("duration").getFloat(), 0.0, 9.0)),
      shakeDuration(clampd(tree.getChild("shakeDuration").getFloat(), 0.0, 99.0)),
      shakeStrength(clampf(static_cast<float>(tree.getChild("shakeStrength").getFloat()), 0.0f, 9.0f)),
      comboDuration(clampd(tree.getChild("comboDuration").getFloat(), 0.0, 29.0)),
      flags(static_cast<uint64_t>(Kit::parseFlags(tree.getChild("flags").getStr(), Words::kAttackFlags)))
{
    sizeH.set(tree.getChild("sizeH").getStr(), ',');
    sizeV.set(tree.getChild("sizeV").getStr(), ',');
}

bool AttackComponent::empty() const
{
    return mask == 0;
}

bool AttackComponent::operator==(const AttackComponent& o) const
{
    return boxEid == o.boxEid && category == o.category && mask == o.mask && damage == o.damage &&
           delay == o.delay && duration == o.duration && sizeH == o.sizeH && sizeV == o.sizeV &&
           timer == o.timer && dir == o.dir && shakeDuration == o.shakeDuration &&
           shakeStrength == o.shakeStrength && attackCount == o.attackCount &&
           comboCount == o.comboCount && comboDuration == o.comboDuration &&
           comboTimer == o.comboTimer && flags == o.flags;
}

bool AttackComponent::isActive() const
{
    return timer != 0;
}

void AttackComponent::startTimer()
{
    // Calling it during an attack starts the wind-up over. With delay and duration both 0 the
    // timer stays 0 and the attack never becomes active.
    timer = delay + duration;
}

double AttackComponent::getElapsed() const
{
    // With delay 1 and duration 2 the timer starts at 3, giving 0 elapsed; at 2 left it gives 1,
    // the moment the strike begins.
    return timer == 0 ? 0.0 : delay + duration - timer;
}

bool AttackComponent::isNowAttacking() const
{
    // The timer test is needed because an idle attack reports 0 elapsed, which would pass as
    // striking whenever delay is 0.
    return timer != 0 && delay <= getElapsed();
}

uint32_t AttackComponent::createCollision(uint32_t owner)
{
    // Id 0 stands for no box yet. Later calls return the same entity and ignore owner, so the
    // parent stays that of the first call.
    if (boxEid != 0) {
        return boxEid;
    }
    boxEid = Entity::create();
    Entity::addComponent(PositionComponent::cid, boxEid, new PositionComponent(-1.0f, -1.0f, -1.0f));
    Entity::addComponent(CollisionComponent::cid, boxEid,
                         new CollisionComponent(0, 0, V3f(1.0f, 1.0f, 1.0f), 0, 0));
    Entity::addComponent(NameComponent::cid, boxEid, new NameComponent("", owner, 0));
    return boxEid;
}
