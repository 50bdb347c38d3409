// The five elements a hit can carry (ice, fire, lightning, poison, fear):
// what they do to a susceptible target, how its weaknesses, resistances and
// heal flags change the damage, and the timed ends of each state.
#include <cmath>
#include <cstdlib>
#include <map>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "play/Game.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/HealthSystem_local.h"

namespace healthsystem {

namespace {

using Flags = uint64_t;

// Where the area's pattern has this bit, applyFire skips its water and sky probe, so targets there
// catch fire wherever they stand.
constexpr uint64_t kPatternNoDousing = 0x2000;

// A queued effect of one element: it acts only while the entity it was
// queued for exists and the game is still in the same area.
struct Later {
    // Build this when the effect is queued, not inside the callback: stamp and area are read here
    // and compared with the current ones when valid() is called later.
    explicit Later(uint32_t eid) : eid(eid), stamp(Entity::getStamp(eid)), area(World::getPos()) {}
    bool valid() const { return stillThere(eid, stamp, area); }
    uint32_t eid;
    uint64_t stamp;
    V3i area;
};

// Queued callbacks look the component up again through this instead of keeping a pointer across
// the delay. The result is null when the component is missing or not full, so test it before
// writing.
template <class T>
T* writable(uint32_t eid)
{
    auto* c = static_cast<T*>(Entity::getComponent(T::cid, eid));
    return c != nullptr && c->full() ? c : nullptr;
}

// Puts an element bit back into the entity's mask after delay seconds.
void restoreMaskBit(uint32_t eid, uint64_t bit, float delay)
{
    // Only the one bit is ORed back in, so other changes made to the mask during the delay
    // survive. The bit is set without asking whether it was there before; applyIce and applyFire
    // call this only after applyElements found it in the mask.
    const Later later(eid);
    Tick::scheduleBeforeTick(
        [later, bit]() {
            if (!later.valid()) {
                return;
            }
            if (auto* collision = writable<CollisionComponent>(later.eid)) {
                collision->mask |= bit;
            }
        },
        delay);
}

void setShader(const RenderComponent& render, const char* name)
{
    if (render.sprite != nullptr) {
        render.sprite->setShader(name);
    }
}

// ---- ice ------------------------------------------------------------------

void thaw(const Later& later, uint32_t source, uint64_t category, float offset)
{
    // Undoes applyIce once the freeze time is over. The frozen look and the input lock go first,
    // even for a target that died meanwhile; the category and the thaw damage are only for one
    // still alive.
    if (!later.valid()) {
        return;
    }
    System::Ent target(later.eid);
    if (target.render->full()) {
        target.render->flags &= ~(kRenderFrozen | kRenderAnimInputLocked);
        target.render->flags |= kRenderAnimOverridable;
        setShader(*target.render, "Blend");
    }
    if (target.health->hp < 1) {
        return;
    }
    if (target.collision->full()) {
        target.collision->category = category;
    }
    // Cleared before changeHP so that leftover invincibility time is not running when the thaw
    // amount lands. changeHP runs the element rules again with the same source, but a negative
    // offset comes with the ice bit still off the target's mask, so the blow cannot freeze it
    // anew.
    target.health->invincibleTimer = 0;
    // The ice breaks (or, for ice healers, melts into health).
    HealthSystem::changeHP(later.eid, Constants::hp(offset), source);
}

void applyIce(Area& area, System::Ent& target, System::Ent& source, int& amount)
{
    (void)area;
    // Stays 0 for a target that is already frozen, for ice healers and for water. The block at the
    // end then neither weakens the hit nor takes the ice bit away.
    double duration = 0;
    HealthComponent& health = *target.health;
    CollisionComponent& collision = *target.collision;
    if ((target.render->flags & kRenderFrozen) == 0) {
        // Hit points applied at the thaw, not now. A friend loses 0.25 and others 0.75; weakness
        // makes that 0.75 and 1.25.
        float offset = (collision.category & CollisionComponent::kFriend) != 0 ? -0.25f : -0.75f;
        if ((health.flags & HealthComponent::kIceResist) != 0) {
            // Resistance still leaves some thaw damage: -0.75 becomes -0.5, while a friend's -0.25
            // would reach 0 and is clamped back to -0.25.
            offset = clampf(offset + 0.25f, -1.0f, -0.25f);
            duration = 1.1;
        } else if ((health.flags & HealthComponent::kIceWeak) != 0) {
            offset -= 0.5f;
            duration = 3.09;
        } else if ((health.flags & HealthComponent::kIceHeal) != 0) {
            // A healer is frozen too, but its thaw is queued with no delay and gives back 1.0; the
            // hit's own amount stays as it was.
            duration = 0;
            offset = 1.0f;
        } else {
            duration = 2.109;
        }
        if (target.render->full()) {
            if ((target.render->flags & kRenderNoColor) == 0) {
                setShader(*target.render, "Freeze");
            }
            target.render->flags = (target.render->flags & ~kRenderAnimOverridable) | kRenderFrozen |
                                   kRenderAnimInputLocked;
        }
        // Taken before the changes below, so thaw puts back the category the target really had,
        // which may differ from baseCategory.
        const uint64_t category = collision.category;
        if ((collision.baseCategory & CollisionComponent::kFoe) != 0) {
            collision.category = CollisionComponent::kNeutral;
        } else if ((collision.baseCategory & CollisionComponent::kWater) != 0) {
            collision.category = CollisionComponent::kInvalidPos;
        }
        if ((collision.baseCategory & CollisionComponent::kWater) == 0) {
            if (target.ai->full()) {
                if ((collision.baseCategory & CollisionComponent::kFoe) != 0) {
                    target.ai->setMood(kMoodTree);
                }
                target.ai->dir = -1;
                // Added to the delay rather than assigned, so a wait already running is prolonged
                // by the freeze and not cut short.
                target.ai->delay += duration;
            }
            const Later later(target.eid);
            // The callback outlives this call, so it takes the eid by value and not the source
            // reference.
            const uint32_t sourceEid = source.eid;
            Tick::scheduleBeforeTick([later, sourceEid, category, offset]() { thaw(later, sourceEid, category, offset); },
                                     static_cast<float>(duration));
        } else {
            // Water freezes over for good.
            collision.mask = 0;
            // Emptying the mask and the hit points comes with duration = 0 below; otherwise
            // restoreMaskBit would later make the frozen water susceptible to ice again.
            health.hp = 0;
            CollisionSystem::activate(target.eid, 0, CollisionComponent::kActivatePuzzle);
            duration = 0;
        }
    }
    if (duration > 0) {
        // The freezing hit itself is two quarters weaker.
        amount = std::min(amount + Constants::hpCeil(0.5f), 0);
        collision.mask &= ~uint64_t{CollisionComponent::kIce};
        // The ice bit returns 1.618 seconds after the thaw, so a target cannot be kept frozen
        // without a break: an ordinary one thaws at 2.109 and can freeze again at 3.727.
        restoreMaskBit(target.eid, CollisionComponent::kIce, static_cast<float>(duration + 1.618));
    }
}

// ---- fire ------------------------------------------------------------------

void applyFire(Area& area, System::Ent& target, System::Ent& source, int& amount)
{
    const HealthComponent& health = *target.health;
    CollisionComponent& collision = *target.collision;
    // A kNoChain source only has its damage adjusted and starts no fire. Healing is tested before
    // weakness and resistance: -3 becomes 3, -4 or -2 respectively, and a resisted -1 stays -1.
    if ((source.collision->flags & CollisionComponent::kNoChain) != 0) {
        if ((health.flags & HealthComponent::kFireHeal) != 0) {
            amount = -amount;
        } else if ((health.flags & HealthComponent::kFireWeak) != 0) {
            amount -= 1;
        } else if ((health.flags & HealthComponent::kFireResist) != 0) {
            amount = std::min(amount + 1, -1);
        }
        return;
    }
    // A target whose whole mask is the fire bit and that activates at zero hit points takes the
    // plain hit, with no fire created on it.
    if (collision.mask == CollisionComponent::kFire && (collision.flags & CollisionComponent::kActivateZeroHP) != 0) {
        return;
    }
    const V3f& pos = target.position->pos;
    if ((Constants::getPatternFlags(area.pattern) & kPatternNoDousing) == 0) {
        // Probes a unit box half the collision height along y from the position. Touching water or
        // sky there means no fire and no mask change, but the hit's amount still stands.
        const V3f probe(pos.x, pos.y + 0.5f * collision.size.y, pos.z);
        if (CollisionSystem::getCollision(target.eid, CollisionComponent::kWater | CollisionComponent::kSky, probe,
                                          V3f(1.0f, 1.0f, 1.0f)) != 0) {
            return;
        }
    }
    const uint64_t sourceCategory = source.collision->category;
    uint64_t fireCategory = CollisionComponent::kFire | CollisionComponent::kShotNeutral;
    // The new fire takes the side of whoever caused it, friends tested first. This mask lacks the
    // bits 0x480000 of kFriendSide, so a source with only those makes neutral fire.
    if ((sourceCategory & 0x362020) != 0) {
        fireCategory = CollisionComponent::kFire | CollisionComponent::kShotFriend;
    } else if ((sourceCategory & kFoeSide) != 0) {
        fireCategory = CollisionComponent::kFire | CollisionComponent::kShotFoe;
    }
    area.createFire(pos, Constants::hp(0.25f), fireCategory);
    Anims::burnt(target.eid);
    // For a tenth of a second the target no longer meets fire, so further fire hits in that time
    // do not each create another fire on it.
    collision.mask &= ~uint64_t{CollisionComponent::kFire};
    restoreMaskBit(target.eid, CollisionComponent::kFire, 0.1f);
}

// ---- lightning ----------------------------------------------------------------

// The second strike a second after the first, and the burn and shock it
// leaves around where it lands.
void secondStrike(const V3i& areaPos, const V3f& first)
{
    // The strike belongs to a place and not to an entity: it still falls if the first target is
    // gone, but not once the game has moved to another area.
    if (World::getPos() != areaPos) {
        return;
    }
    const Area& area = Area::area();
    V3f at = first;
    // Half of the strikes land anywhere in the middle 80 percent of the area, for a width of 100
    // between 10 and 90. The rest scatter around the first strike, less widely along y.
    if (drandf01() < 0.5f) {
        at.x = (0.1f + 0.8f * drandf01()) * area.size.x;
        at.y = (0.1f + 0.8f * drandf01()) * area.size.y;
    } else {
        at.x += 5.0f * drandf();
        at.y += 5.0f * 0.707f * drandf();
    }
    Anims::lightning(gx::Vec2(at.x, at.y));
    const V3f& bs = Area::blockSize;
    const V3f size(3.0f * bs.x, 3.0f * bs.y, 200.0f);
    const V3f box(at.x, at.y - 0.5f * size.y, at.z);
    const int damage = Constants::hp(-0.5f);
    // Fire and lightning go out as two blows because only the lightning one carries kNoChain. The
    // fire may thus set targets alight, while applyLightning queues no third strike.
    AttackSystem::aoeDamage(box, size, damage, CollisionComponent::kFire | CollisionComponent::kShotNeutral,
                            CollisionComponent::kDamageMaximum);
    AttackSystem::aoeDamage(box, size, damage, CollisionComponent::kLightning | CollisionComponent::kShotNeutral,
                            CollisionComponent::kDamageMaximum | CollisionComponent::kNoChain);
}

void applyLightning(System::Ent& target, System::Ent& source, int& amount)
{
    const HealthComponent& health = *target.health;
    // Healing flips the sign, which makes applyElements stop after this element. Resistance keeps
    // at least one point of damage: -5 becomes -3, but -2 becomes -1. With none of the flags -5
    // becomes -7.
    if ((health.flags & HealthComponent::kLightningHeal) != 0) {
        amount = -amount;
    } else if ((health.flags & HealthComponent::kLightningWeak) != 0) {
        amount -= Constants::hp(1.0f);
    } else if ((health.flags & HealthComponent::kLightningResist) != 0) {
        amount = std::min(amount + 2, -1);
    } else {
        amount -= 2;
    }
    // The follow-up is queued even when the target was healed or resisted. Area and position are
    // copied, so the target may move or vanish before it falls.
    if ((source.collision->flags & CollisionComponent::kNoChain) == 0) {
        const V3i areaPos = World::getPos();
        const V3f first = target.position->pos;
        Anims::lightning(gx::Vec2(first.x, first.y));
        Tick::scheduleBeforeTick([areaPos, first]() { secondStrike(areaPos, first); }, 1.0f);
    }
}

// ---- poison ------------------------------------------------------------------

// The pending end of each poisoning; a new one replaces it.
std::map<uint32_t, uint64_t>& unpoisonTokens()
{
    static std::map<uint32_t, uint64_t> tokens;
    return tokens;
}

void applyPoison(System::Ent& target, int& amount)
{
    const HealthComponent& health = *target.health;
    // Before rounding, the ticks add up to 3 x 0.5 = 1.5 lost by default, 6 x 0.5 = 3 when weak
    // and 2 x 0.25 = 0.5 when resistant; a healer gains 3 x 0.25 = 0.75.
    int perTick = Constants::hpCeil(-0.5f);
    int ticks = 3;
    if ((health.flags & HealthComponent::kPoisonHeal) != 0) {
        perTick = Constants::hp(0.25f);
    } else if ((health.flags & HealthComponent::kPoisonWeak) != 0) {
        ticks = 6;
    } else if ((health.flags & HealthComponent::kPoisonResist) != 0) {
        ticks = 2;
        perTick = Constants::hpCeil(-0.25f);
    }
    if (target.render->full()) {
        target.render->flags |= kRenderPoisoned;
    }
    const Later later(target.eid);
    // Each poisoning queues its own ticks and cancels none from before, so repeated hits add up.
    // The ticks name 0 as their source, not the attacker.
    Tick::scheduleBeforeTick(
        [later, perTick]() {
            if (later.valid()) {
                HealthSystem::changeHP(later.eid, perTick, 0);
            }
        },
        1.0f, 1.0f, ticks);
    static uint64_t nextToken = 0;
    const uint64_t token = ++nextToken;
    // Overwriting the token disarms the older end callback. Poisoned at 0 and again at 2 seconds,
    // the callback at 3 finds a newer token and leaves the flag; the one at 5 clears it.
    unpoisonTokens()[target.eid] = token;
    Tick::scheduleBeforeTick(
        [later, token]() {
            auto found = unpoisonTokens().find(later.eid);
            if (found == unpoisonTokens().end() || found->second != token) {
                return;
            }
            // Erased before the validity check, so that entities which are gone or left behind in
            // another area leave no entry in the map.
            unpoisonTokens().erase(found);
            if (!later.valid()) {
                return;
            }
            if (auto* render = writable<RenderComponent>(later.eid)) {
                render->flags &= ~kRenderPoisoned;
            }
        },
        3.0f);
    // Targets that poison activates take the hit in full. For others the cap at -1 keeps the hit
    // negative, so fear can still follow; a poison healer is hurt by the hit too and gains only
    // from the ticks.
    if ((health.activate & CollisionComponent::kPoison) == 0) {
        // The poisoning hit itself is three quarters weaker, at least one.
        amount = std::min(amount + Constants::hpCeil(0.75f), -1);
    }
}

// ---- fear --------------------------------------------------------------------

void applyFear(System::Ent& target, int& amount)
{
    MoveComponent& move = *target.move;
    // The panic flag, not the mask, stops repeats here: a target already in panic gets neither the
    // extra damage nor a longer panic. It also gets no healing or resistance from this element
    // while the flag is set.
    if (move.empty() || (move.flags & MoveComponent::kPanic) != 0) {
        return;
    }
    const HealthComponent& health = *target.health;
    if ((health.flags & HealthComponent::kFearHeal) != 0) {
        amount = std::abs(amount);
        return;
    }
    if ((health.flags & HealthComponent::kFearResist) != 0) {
        // Resistance means no panic at all and one point less damage, but never less than one: -3
        // becomes -2 and -1 stays.
        amount = std::min(amount + 1, -1);
        return;
    }
    double duration = 3.0;
    if ((health.flags & HealthComponent::kFearWeak) != 0) {
        amount -= 4;
        duration = 5.0;
    } else {
        amount -= 2;
    }
    move.flags |= MoveComponent::kPanic;
    // Only the panic flag is taken back when the time is up; the extra damage was already added to
    // this hit.
    const Later later(target.eid);
    Tick::scheduleBeforeTick(
        [later]() {
            if (!later.valid()) {
                return;
            }
            if (auto* m = writable<MoveComponent>(later.eid)) {
                m->flags &= ~uint64_t{MoveComponent::kPanic};
            }
        },
        static_cast<float>(duration));
}

// Local player 1's own attacks never heal a target nor give it the element.
// Without a second player nothing is said about the source here.
bool isSecondPlayersHealing(const System::Ent& target, const System::Ent& source)
{
    const uint32_t second = Game::getMyPlayerEid(1);
    if (second == 0) {
        return false;
    }
    const uint64_t carried = source.collision->category & kElements;
    const uint64_t heals = target.health->flags;
    // One matching pair of element and heal flag is enough, and applyElements then skips all
    // elements of the hit. Fire and ice together on a fire healer therefore do not freeze it
    // either, and the amount stays negative.
    const bool heal = ((carried & CollisionComponent::kFire) != 0 && (heals & HealthComponent::kFireHeal) != 0) ||
                      ((carried & CollisionComponent::kIce) != 0 && (heals & HealthComponent::kIceHeal) != 0) ||
                      ((carried & CollisionComponent::kLightning) != 0 &&
                       (heals & HealthComponent::kLightningHeal) != 0) ||
                      ((carried & CollisionComponent::kPoison) != 0 && (heals & HealthComponent::kPoisonHeal) != 0) ||
                      ((carried & CollisionComponent::kFear) != 0 && (heals & HealthComponent::kFearHeal) != 0);
    if (!heal) {
        return false;
    }
    // The attack counts as the second player's if the source is that player, if its collision
    // parent is, or if the parent's owner is. Without a parent only the first test can succeed.
    const uint32_t carrier = AttackSystem::findCollisionEidParent(source.eid);
    return second == source.eid || (carrier != 0 && (second == carrier || second == System::Ent::getName(carrier).owner));
}

}  // namespace

// Runs the elements in a fixed order, ice, fire, lightning, poison, fear, each working on the
// amount the one before left. With hpCeil(0.5f) at 2, ice turns -4 into -2 and lightning makes it
// -4 again. As soon as the amount is 0 or more the function returns, so healing is not altered by
// a later element.
void applyElements(Area& area, System::Ent& target, System::Ent& source, int& amount)
{
    if (amount >= 0 || isSecondPlayersHealing(target, source)) {
        return;
    }
    // Both masks are copied up front: bits that applyIce or applyFire clear on the target do not
    // change which later elements meet it in this same hit. The amount is read afresh each time,
    // through the lambda's reference.
    const uint64_t carried = source.collision->category;
    const uint64_t susceptible = target.collision->mask;
    const auto meets = [&](uint64_t bit) { return amount < 0 && (carried & bit) != 0 && (susceptible & bit) != 0; };

    if (meets(CollisionComponent::kIce)) {
        applyIce(area, target, source, amount);
        if (amount >= 0) {
            return;
        }
    }
    if (meets(CollisionComponent::kFire)) {
        applyFire(area, target, source, amount);
        if (amount >= 0) {
            return;
        }
    }
    if (meets(CollisionComponent::kLightning)) {
        applyLightning(target, source, amount);
        if (amount >= 0) {
            return;
        }
    }
    if (meets(CollisionComponent::kPoison)) {
        applyPoison(target, amount);
        if (amount >= 0) {
            return;
        }
    }
    if (meets(CollisionComponent::kFear)) {
        applyFear(target, amount);
        if (amount >= 0) {
            return;
        }
    }
    // A thrown hat or ghost sword loses its element on a wall.
    if (amount < 0 && (target.collision->baseCategory & CollisionComponent::kStatic) != 0 &&
        (carried & (CollisionComponent::kTophat | CollisionComponent::kGhostSword)) != 0 && source.collision->full()) {
        // This changes the live source and not the copy in carried, so the projectile's later hits
        // are plain. It is reached only while the hit still does damage, since the returns above
        // leave before it.
        source.collision->category &= ~kElements;
    }
}

}  // namespace healthsystem
