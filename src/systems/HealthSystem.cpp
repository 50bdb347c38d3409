// Hit points: changeHP and its refusals, shields, sides and what a hit
// looks and sounds like;
// the per-step timers, recharge, hazards, looks and the low-health beep.
#include "systems/HealthSystem.h"

#include <cmath>
#include <cstdlib>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "scene/GXLayer.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem_local.h"
#include "systems/RenderSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"

using namespace healthsystem;

namespace healthsystem {

// Set back to 0 at the start of each tick, so it covers one step.
int foeKillsThisTick = 0;

}  // namespace healthsystem

namespace {

// Null means no rumble; changeHP tests it before the call.
HealthSystem::RumbleFunc hurtRumble = nullptr;
// While true, changeHP refuses every change, healing included. setHP does not look at it.
bool _invincibility = false;
// Seconds of battle left: a hit sets it to kBattleDuration and tick runs it down to 0.
double _battleTimer = 0;
// Beeps since the player's health became low; set back once it reaches 5 again.
int _beepIndex = 0;
bool _lowHPBeepEnabled = true;

constexpr uint64_t kAreaBoss = 0x1000;

bool holds(const GearComponent& gear, ItemType type)
{
    return gear.count(type) > 0;
}

// Pass-through targets hand the change on to their owner; the walk ends at
// the first entity that keeps it, or refuses (0) on an owner loop.
uint32_t resolveTarget(uint32_t target, int amount)
{
    Entity::Visited visited;
    while (true) {
        if (target == 0) {
            return 0;
        }
        const HealthComponent& health = System::Ent::getHealth(target);
        // A dead target takes no more damage but can still be healed, since only negative amounts
        // are refused at 0.
        if (health.empty() || (amount < 0 && health.hp <= 0)) {
            return 0;
        }
        if ((System::Ent::getAI(target).flags & AIComponent::kDormant) != 0) {
            return 0;
        }
        const uint32_t owner = System::Ent::getName(target).owner;
        // Both are needed to go on: the pass-through flag and an owner. A flagged entity without
        // an owner keeps the change itself.
        if ((System::Ent::getCollision(target).flags & CollisionComponent::kPassthrough) == 0 || owner == 0) {
            return target;
        }
        // Two entities that own each other would otherwise keep this loop running for ever.
        if (!visited.visit(target)) {
            return 0;
        }
        target = owner;
    }
}

// The owner a hit is credited to for knock-back: the source's name owner,
// else the entity carrying it as its attack box, else the source.
uint32_t knockBackOwner(const System::Ent& source)
{
    if (source.eid == 0) {
        return 0;
    }
    const uint32_t owner = source.name().owner;
    if (owner != 0) {
        return owner;
    }
    const uint32_t carrier = AttackSystem::findCollisionEidParent(source.eid);
    return carrier != 0 ? carrier : source.eid;
}

}  // namespace

namespace {

// Strength grows with the owner's weight, its hit points and the size of the blow, and always ends
// between 100 and 1000. A small blow from a known source with weight 0 and no hit points gives 400
// * 0.5 = 200. Weight 1 and full hit points multiply that by 2.5 twice, to 1250, which is cut to
// 1000.
float knockBackStrength(const System::Ent& source, int amount)
{
    const uint32_t owner = knockBackOwner(source);
    // A boss counts as weight 1, whatever its collision mass says.
    const float heavy = clampf01(System::Ent::getProfile(owner).getInt("boss", 0) > 0
                                     ? 1.0f
                                     : System::Ent::getCollision(owner).mass);
    float base = 400.0f;
    float factor = 0.5f;
    // Blows of more than 3 points lose the halving, and now and then their base doubles as well.
    if (amount < -3 || amount > 3) {
        factor = 1.0f;
        base = drandf() < 0.309f ? 800.0f : 400.0f;
    }
    // Harm without a source pushes half as hard.
    const float sourceFactor = source.eid == 0 ? 0.5f : 1.0f;
    const float ownerHp = static_cast<float>(System::Ent::getHealth(owner).hp);
    const float strength = (1.5f * heavy + 1.0f) * base * factor * sourceFactor *
                           (1.0f + 1.5f * clampf01(ownerHp / static_cast<float>(Constants::hp(32.0f))));
    return clampf(strength, 100.0f, 1000.0f);
}

void knockBack(System::Ent& target, const System::Ent& source, const V3f& hit, int amount)
{
    MoveSystem::knockBack(target, knockBackOwner(source), hit, knockBackStrength(source, amount),
                          target.collision->mass);
}

}  // namespace

// ---- what a hit looks and sounds like -------------------------------------------------

namespace {

// Hard things that burst when hit, and the blows that shake the camera.
constexpr uint64_t kHitSparkCategories = CollisionComponent::kStatic | CollisionComponent::kContainer |
                                         CollisionComponent::kSwitch;
constexpr uint64_t kHitShakeSources = CollisionComponent::kSword | CollisionComponent::kBomb |
                                     CollisionComponent::kSuperBomb | CollisionComponent::kGhostSword |
                                     CollisionComponent::kBlink;
// The green that shed leaves lean to.
const gx::Color3B kShedLeafGreen(0x0B, 0x30, 0x15);
const gx::Color3B kSwordSparkColor(0xF7, 0xF8, 0xD8);

// Stays silent for an entity without a profile.
void playHitSound(const System::Ent& ent, const char* key)
{
    if (ent.profile->profile != nullptr) {
        ent.profile->profile->playSound(key, false, ent.eid, true);
    }
}

// The entity's sprite colour, white without one.
gx::Color3B tintOf(const System::Ent& ent)
{
    return ent.render->sprite != nullptr ? ent.render->sprite->getColor() : gx::Color3B::WHITE;
}

void hitSparks(const System::Ent& target, const System::Ent& source)
{
    // Everything is read now: a hit that breaks the thing still bursts
    // where it stood.
    const gx::Color3B color = tintOf(target);
    // An entity without a sprite size bursts as if it were 32 by 32.
    gx::Vec2 size = spriteSize(target);
    if (size.x == 0 && size.y == 0) {
        size = gx::Vec2(32, 32);
    }
    const V3f& pos = target.position->pos;
    // The burst starts half the sprite's height above its foot, but no more than 24: a height of
    // 32 gives 16, one of 80 gives 24.
    const gx::Vec2 at(pos.x, pos.y + clampf(0.5f * size.y, 1.0f, 24.0f));
    const float z = target.render->sprite != nullptr ? target.render->sprite->getGlobalZOrder() : 0.0f;
    const bool sword = (source.collision->category & CollisionComponent::kSword) != 0;
    const bool heavy = target.collision->mass > 0.5f;
    // Remembered so that a burst which comes due after the player has gone to another area is
    // dropped.
    const V3i areaPos = World::getPos();
    const float delay = 0.025f + 0.05f * drandf01();
    // Runs 0.025 to 0.075 seconds later. Everything is captured by value, because target and
    // source may be gone by then.
    Tick::scheduleBeforeTick(
        [=] {
            // The layer is asked for when the burst runs, not captured, since the scene may have
            // changed in between.
            gx::Layer* layer = GameScene::getMainLayer();
            if (layer == nullptr || World::getPos() != areaPos) {
                return;
            }
            const gx::Vec2 reach(32, 32);
            if (sword) {
                Anims::sparks(*layer, at, reach, heavy ? 12 : 8, 8.0f, kSwordSparkColor);
            } else {
                Anims::sparks(*layer, at, reach, heavy ? 12 : 8, heavy ? 2.0f : 1.0f, applyTone(color, 1.218f));
            }
            const gx::Vec2 p(at.x, at.y - 6);
            const int n = sword ? 48 : 32;
            // Two clouds, one 24 in front of the thing and one just behind it. The rear one has
            // 70% of the puffs, rounded down: 33 of 48, or 22 of 32.
            Anims::smoke(p, gx::Vec2(16, 24), 8, 1.0f, 0.24f, n, color, z + 24);
            Anims::smoke(p, gx::Vec2(10, 16), 8, 1.0f, 0.16f, static_cast<int>(0.7f * static_cast<float>(n)), color,
                         z - 1);
        },
        delay);
}

// Chooses sounds and effects from what was hit and by what. changeHP calls it after writing the
// new hit points but before any instant recharge, so health.hp is still what the blow left.
void showHurt(const Area& area, System::Ent& target, const System::Ent& source, int amount, const V3f& hit,
              bool isPlayer)
{
    const HealthComponent& health = *target.health;
    const uint64_t category = target.collision->category;
    const uint64_t sourceCategory = source.collision->category;
    const bool jostles = (health.flags & HealthComponent::kJostle) != 0;
    const bool instantRecharge = (health.flags & HealthComponent::kInstantRecharge) != 0;
    // An entity with no render component counts as visible, so it still sounds; one whose sprite
    // is missing or hidden does not.
    const bool visible =
        target.render->empty() || (target.render->sprite != nullptr && target.render->sprite->isVisible());

    if (jostles) {
        // Shaken away from the side the blow came from.
        const float side = hit.x < target.position->pos.x ? -1.0f : 1.0f;
        // Sound and leaves come only when jostle reports true, so they do not pile up on a
        // refusal.
        if (Anims::jostle(target.eid, gx::Vec2(side, 0), 0.2f)) {
            playHitSound(target, "jostle");
            const int count = 6 + static_cast<int>(drand(4));
            const float duration = 1.0f + 0.618f * drandf01();
            Anims::leaves(target.eid, count, mix(tintOf(target), kShedLeafGreen, 0.707), duration);
        }
    } else if (target.collision->full() && category != 0 && visible && !instantRecharge &&
               (target.collision->baseCategory & CollisionComponent::kWater) == 0 &&
               target.render->sprite != nullptr) {
        const uint32_t eid = target.eid;
        const gx::Vec2 from(hit.x, hit.y);
        // The callback takes the id and the point by value. target is a local of changeHP and no
        // longer exists when the sparkle comes 0.1 seconds later.
        target.render->sprite->scheduleOnce([eid, from](float) { Anims::sparkle(eid, from); }, 0.1f, "sparkle");
    }

    if ((category & kHitSparkCategories) != 0 && !jostles) {
        hitSparks(target, source);
    }

    // A fatal blow to something with a "release" sound leaves out "hurt". Things that recharge at
    // once still play it, as they do not die of the blow.
    if (visible && !(health.hp < 1 && !instantRecharge && target.profile->profile != nullptr &&
                     target.profile->profile->hasSound("release"))) {
        playHitSound(target, "hurt");
    }

    if (isPlayer) {
        Anims::hurt(0.0f, 0.2f, 128);  // the window's corners flash red
    }

    // Without a play scene (a headless game) nothing draws the camera, so no
    // shake is pushed: nothing would ever run it to its end.
    gx::Layer* layer = GameScene::getMainLayer();
    // Targets other than foes shake the camera only for the listed heavy blows, and only when
    // their full health is above 4, so small breakables do not.
    if ((category & CollisionComponent::kFoe) == 0) {
        if ((sourceCategory & kHitShakeSources) != 0 && (sourceCategory & CollisionComponent::kTophat) == 0 &&
            health.maxHp > 4 && !jostles && layer != nullptr) {
            Lens::pushEffect(new Lens::Shake(0.309, instantRecharge ? 0.25f : 0.5f));
        }
        if ((category & CollisionComponent::kFriend) != 0) {
            // Lasts 0.05 seconds per point: a change of -4 gives 0.2 seconds.
            const float duration = static_cast<float>(std::abs(amount)) * 0.05f;
            Anims::courageExplosion(target.eid, duration, 10.0f + 5.0f * drandf01());
        }
    } else if (visible && area.pattern != kSpherePattern) {
        if ((health.flags & HealthComponent::kNoBlood) == 0 && layer != nullptr) {
            const int drops = 3 + static_cast<int>(drand(3));
            const V3f& pos = target.position->pos;
            Anims::blood(*layer, gx::Vec2(pos.x, pos.y), spriteSize(target), drops, gx::Color3B::BLACK, 61.8f, 15.0f);
        }
        if ((sourceCategory & CollisionComponent::kTophat) == 0 && layer != nullptr) {
            Lens::pushEffect(new Lens::Shake(0.2, 0.707f));
        }
    }
}

// Leaves the animation alone for the dead, during an active attack, and when the current animation
// may not be replaced.
void playHurtPose(System::Ent& target)
{
    RenderComponent& render = *target.render;
    if (target.health->hp <= 0 || render.empty() || (render.flags & kRenderAnimOverridable) == 0) {
        return;
    }
    if (target.attack->full() && target.attack->isActive()) {
        return;
    }
    if (target.profile->profile == nullptr ||
        !target.profile->profile->hasAnimation(RenderSystem::getAnimKey(target, "hurt", false))) {
        return;
    }
    target.setAnimation("hurt", 0, kIdle, -1);
    // Cleared so that further hits do not restart the pose while the flag stays off.
    render.flags &= ~kRenderAnimOverridable;
}

}  // namespace

void HealthSystem::setRumble(RumbleFunc rumble)
{
    hurtRumble = rumble;
}

// Works in a fixed order: refusals, resistance and shield, the new hit points, what the change
// shows, then recharge, death and storing. The result is true only if the hit points end up
// different from the start, so a blow fully absorbed by a shield, or undone by an instant
// recharge, gives false.
bool HealthSystem::changeHP(uint32_t targetEid, int amount, uint32_t sourceEid)
{
    if (amount == 0 || targetEid == 0 || _invincibility) {
        return false;
    }
    // From here on the target is the entity that keeps the change, which may be an owner of the
    // one that was hit.
    targetEid = resolveTarget(targetEid, amount);
    if (targetEid == 0) {
        return false;
    }
    System::Ent target(targetEid);
    System::Ent source(sourceEid);
    HealthComponent& health = *target.health;

    // The blow has a category that this instantly recharging thing reacts to. Such a blow ignores
    // the invincible time and, further down, takes the recharge away so that the loss stays.
    const bool activateHit = health.activate != 0 && (health.activate & source.collision->category) != 0 &&
                             (health.flags & HealthComponent::kInstantRecharge) != 0;
    // Only damage is held off by the timer; healing passes.
    if (!activateHit && amount < 0 && health.invincibleTimer != 0) {
        return false;
    }
    // When wakeDormant reports true for the source, this hit does nothing else.
    if (AISystem::wakeDormant(source)) {
        return false;
    }
    if ((health.flags & HealthComponent::kInvincibleDuringAttack) != 0 && target.attack->full() &&
        target.attack->isNowAttacking()) {
        return false;
    }

    // Sides come from the base categories, while the kind of blow is read from the current
    // category further down.
    const uint64_t targetBase = target.collision->baseCategory;
    const uint64_t sourceBase = source.collision->baseCategory;
    const bool targetFoe = (targetBase & CollisionComponent::kFoe) != 0;
    const bool targetFriend = (targetBase & CollisionComponent::kFriend) != 0;
    const bool sourceFoeSide = (sourceBase & kFoeSide) != 0;
    const bool sourceFriendSide = (sourceBase & kFriendSide) != 0;
    const bool sameSide = (sourceFoeSide && targetFoe) || (sourceFriendSide && targetFriend);
    // The sign of amount is not looked at, so a source cannot heal its own side this way either,
    // unless it carries the maximum-damage flag.
    if (sameSide && (source.collision->flags & CollisionComponent::kDamageMaximum) == 0) {
        return false;
    }

    Area& area = Area::area();
    const uint32_t me = Game::getMyPlayerEid(0);
    const int old = health.hp;

    if ((source.collision->category & (CollisionComponent::kBomb | CollisionComponent::kSuperBomb)) != 0 &&
        (health.flags & HealthComponent::kExplosiveResist) != 0) {
        // A foe takes 1 from its own side and half from others, with halves rounded away from
        // zero: -3 becomes -1.5 and then -2. A friend takes 1 from its own side and 2 otherwise.
        if (targetFoe) {
            amount = sourceFoeSide ? -1 : static_cast<int>(std::lroundf(static_cast<float>(amount) * 0.5f));
        } else if (targetFriend) {
            amount = sourceFriendSide ? -1 : -2;
        }
    }

    // Changes without a source, such as recharge and the area's hazard, go past the shield.
    if (sourceEid != 0) {
        bool shielded = true;
        if ((health.flags & HealthComponent::kShieldUntilComplete) != 0) {
            // Filled up again at each hit, so this shield does not wear out by being hit.
            health.shieldHp = 999;
        } else if (health.shieldHp < 1) {
            shielded = false;
        }
        // While the shield cools down, damage goes through even if the shield has points left.
        if (shielded && amount < 0 && health.shieldTimer <= 0) {
            // The shield takes what it can and the rest goes on: -5 against 3 shield points leaves
            // -2 and an empty shield.
            const int absorbed = clampi(std::abs(amount), 0, health.shieldHp);
            amount += absorbed;
            health.shieldHp -= absorbed;
            // Set even when nothing gets through, so a blocked blow also gives the target its
            // pause.
            health.invincibleTimer = health.invincibleDuration;
            health.shieldTimer = health.shieldCooldown;
            if (target.profile->profile != nullptr) {
                target.profile->profile->playSound(target.gear->countShields() > 0 ? "shieldItem" : "shield", false,
                                                   targetEid, true);
            }
            if ((target.collision->category & CollisionComponent::kStatic) != 0) {
                hitSparks(target, source);
            }
        }
        // Needs one of the three items and a shield with points, but not a finished cooldown: the
        // block also runs when nothing was absorbed.
        if (shielded && holds(*target.gear, 59) + holds(*target.gear, 60) + holds(*target.gear, 61) > 0) {
            if (target.move->full()) {
                target.move->idleTime = -0.8;
            }
            // Only light sources with their own movement and ai, flagged as reflectable, change
            // their mode, and only against a friend.
            if (targetFriend && source.move->full() && source.collision->mass < 1.0f && source.ai->full() &&
                (source.collision->flags & CollisionComponent::kShieldReflect) != 0) {
                source.ai->mode = 1;
            }
        }
    }

    // A blow from the target's own side that came this far brings no elemental effect.
    if (!sameSide) {
        applyElements(area, target, source, amount);
    }

    // Surplus is lost at both ends: 3 points with -5 give 0, and healing stops at maxHp.
    health.hp = clampi(health.hp + amount, 0, health.maxHp);
    if (health.hp != old) {
        if (activateHit) {
            // Must come before the recharge test near the end, which would otherwise fill the
            // health up again.
            health.flags &= ~uint64_t{HealthComponent::kInstantRecharge};
        }
        if ((target.collision->flags & CollisionComponent::kActivateChangeHP) != 0) {
            CollisionSystem::activate(targetEid, sourceEid, CollisionComponent::kActivateChangeHP);
        }
    }

    if (health.hp > old) {
        if (target.profile->profile != nullptr) {
            target.profile->profile->playSound("heal", false, targetEid, true);
        }
        if ((target.collision->category & (CollisionComponent::kFriend | CollisionComponent::kFoe)) != 0) {
            Anims::healingParticles(targetEid, 1.118f, amount);
        }
        // Healing starts the invincible time too; tick therefore saves and restores the timer
        // around its recharge.
        health.invincibleTimer = health.invincibleDuration;
        if ((health.flags & HealthComponent::kTrackStatus) != 0) {
            StorySystem::setStatus(targetEid, "Heal", true);
        }
    } else if (health.hp < old) {
        V3f hit = source.position->full() ? source.position->pos : target.position->pos;
        // Without a source position the target's own is used, shifted at random so that the push
        // gets some direction.
        if (source.position->empty()) {
            hit.x += 8.0f * drandf();
            hit.y += 8.0f * drandf();
        }
        // Things flagged with kNoLock can be hit without starting or prolonging a battle.
        if ((health.flags & HealthComponent::kNoLock) == 0) {
            _battleTimer = kBattleDuration;
        }
        if ((health.flags & HealthComponent::kTrackStatus) != 0 && health.hp > 0) {
            // The status is chosen after the change: below 5 it is "LowCourage", otherwise "Hurt".
            // A fatal blow sets neither.
            StorySystem::setStatus(targetEid, health.hp < 5 ? "LowCourage" : "Hurt", true);
        }
        health.invincibleTimer = health.invincibleDuration;
        if ((source.collision->category & CollisionComponent::kSword) != 0) {
            // The game holds for a moment on impact, clearly longer for a killing blow. The sword
            // is tested first, so a player hit by a sword gets this hold and no rumble.
            Tick::sleep(health.hp == 0 ? 101 : 16 + static_cast<int>(drandu(16)));
        } else if (targetEid == me) {
            Tick::sleep(health.hp == 0 ? 318 : 62);
            // The pad shakes with the blow, less under the psychedelic lens.
            const float m = clampf01(static_cast<float>(std::abs(amount)) * 0.25f);
            const float p = Lens::Psychedelic::getStrength();
            if (hurtRumble != nullptr) {
                hurtRumble(0, 0.0f, 0.25f, 0.25f * m + 0.125f, (0.75f * m + 0.25f) * (1.0f - 0.75f * p), 0.5f);
            }
        }
        if (targetEid == me) {
            Kit::log("Player hurt by %u: hp %d of %d", sourceEid, health.hp, health.maxHp);
        } else if (targetFoe) {
            const std::string kind = target.profile->profile != nullptr ? target.profile->profile->getTitle() : "";
            Kit::log("Foe %s %u hurt by %u: hp %d of %d", kind.c_str(), targetEid, sourceEid, health.hp,
                     health.maxHp);
        }
        showHurt(area, target, source, amount, hit, targetEid == me);
        // The dead are not pushed, and a hit at exactly (0, 0) counts as having no place.
        if (health.hp > 0 && (hit.x != 0.0f || hit.y != 0.0f)) {
            knockBack(target, source, hit, amount);
        }
        playHurtPose(target);
    }

    // Comes before the death test, so a thing that recharges at once does not die of a blow.
    if ((health.flags & HealthComponent::kInstantRecharge) != 0) {
        health.hp = health.maxHp;
    }
    // Testing the old value as well makes death run only on the step from alive to dead.
    if (old > 0 && health.hp < 1) {
        onDeath(area, target, source);
    }
    // Follows onDeath, so what is stored includes anything death did to the hit points.
    if (health.hp != old && (health.flags & HealthComponent::kStoreHP) != 0) {
        storeHP(health, area);
    }
    return health.hp != old;
}

// Removes two obstacles and then goes the normal way; the other refusals in changeHP, such as
// global invincibility or same side, still hold. The recharge flag is not put back afterwards.
// Both are cleared on the entity named here, not on an owner the change may be passed to.
bool HealthSystem::forceChangeHP(uint32_t target, int amount, uint32_t source)
{
    auto* health = static_cast<HealthComponent*>(Entity::getComponent(HealthComponent::cid, target));
    if (health == nullptr || health->empty()) {
        return false;
    }
    health->invincibleTimer = 0;
    health->flags &= ~uint64_t{HealthComponent::kInstantRecharge};
    return changeHP(target, amount, source);
}

// Writes the hit points directly, without shield, invincible time, sides or hit effects. A value
// of 0 does not go through onDeath; only the two on-death flags below are honoured.
void HealthSystem::setHP(uint32_t eid, int hp, bool animateDeath)
{
    (void)animateDeath;
    System::Ent ent(eid);
    HealthComponent& health = *ent.health;
    if (health.empty() || hp == health.hp) {
        return;
    }
    health.hp = clampi(hp, 0, health.maxHp);
    if (health.hp == 0 && (health.flags & HealthComponent::kNoRechargeOnDeath) != 0) {
        // A duration of 0 stops the gradual recharge in tick, so the entity stays at 0.
        health.rechargeDuration = 0;
    }
    CollisionSystem::activate(eid, 0, 0);
    if (health.hp == 0 && (health.flags & HealthComponent::kInstantRechargeOnDeath) != 0) {
        rechargeOnDeath(ent, Area::area());
    }
}

// Each of the 11 items counts once, however many are held, on top of 3 that come without any: two
// held items give Constants::hp(5). The current hit points are left as they are.
void HealthSystem::setMaxHP(System::Ent& hero)
{
    if (hero.health->empty() || hero.gear->empty()) {
        return;
    }
    int containers = 0;
    for (ItemType type = 99; type <= 109; ++type) {
        containers += hero.gear->count(type) > 0 ? 1 : 0;
    }
    hero.health->maxHp = Constants::hp(static_cast<float>(containers + 3));
}

// Brings hero 0's or another hero's flags in line with its gear, and adjusts things in the area
// that react to that gear.
void HealthSystem::setState(System::Ent& hero)
{
    if (hero.health->empty()) {
        return;
    }
    HealthComponent& health = *hero.health;
    const GearComponent& gear = *hero.gear;
    const struct {
        ItemType armour;
        uint64_t resist;
    } armours[] = {
        {kItemFireArmor, HealthComponent::kFireResist},
        {kItemIceArmor, HealthComponent::kIceResist},
        {kItemLightningArmor, HealthComponent::kLightningResist},
        {kItemPoisonArmor, HealthComponent::kPoisonResist},
        {kItemFearArmor, HealthComponent::kFearResist},
    };
    // Flags are set and cleared here, so taking an armour away also ends its resistance.
    for (const auto& a : armours) {
        if (holds(gear, a.armour)) {
            health.flags |= a.resist;
        } else {
            health.flags &= ~a.resist;
        }
    }
    // Without the sword, a holder of the ghost sword can set off these pillars with the top hat.
    // The bit is only added here, and adding it again does no harm.
    if (!holds(gear, kItemSword) && holds(gear, kItemGhostSword)) {
        std::vector<uint32_t> pillars;
        NameComponent::findAll(pillars, "GhostPillar", 0, 0);
        for (uint32_t eid : pillars) {
            auto* pillar = static_cast<HealthComponent*>(Entity::getComponent(HealthComponent::cid, eid));
            if (pillar != nullptr && pillar->full()) {
                pillar->activate |= CollisionComponent::kTophat;
            }
        }
    }
    if (holds(gear, kItemFireArmor)) {
        std::vector<uint32_t> heat;
        ProfileComponent::getEids(heat, "Heat");
        for (uint32_t eid : heat) {
            auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
            const HealthComponent& h = System::Ent::getHealth(eid);
            // Heat that has burnt out is skipped; heat without a health component is still
            // treated.
            if (collision == nullptr || collision->empty() || (h.full() && h.hp <= 0)) {
                continue;
            }
            // Without category and damage the heat neither touches nor hurts. baseDamage goes too,
            // so the damage cannot be restored from it.
            collision->category = 0;
            collision->damage = 0;
            collision->baseDamage = 0;
        }
    }
}

// Ticks per beat at 60 ticks a second, held between 30 and 120. A tempo of 60 gives 60 and 40
// gives 90, while 180 would give 20 and is raised to 30.
int HealthSystem::lowHPBeepPeriod(double bpm)
{
    // A zone without a tempo beeps at the default one.
    if (!(bpm > 0)) {
        bpm = 120;
    }
    return clampi(static_cast<int>(std::lround(60.0 / bpm * 60.0)), 30, 120);
}

namespace {

// Runs once per step while the player's health is low. It goes by the global tick and not by when
// the health dropped, so the first beep can be up to one period away.
void tickLowHPBeep()
{
    const int period = HealthSystem::lowHPBeepPeriod(MusicSystem::getBpm());
    const int r = Tick::getTick() % period;
    if (r == 0) {
        // Audible while enabled and for the first three beeps; the sound
        // itself ("lowHPb"/"lowHP" of the player's profile) is the profile
        // sound layer's, silent beeps only count.
        const bool audible = _lowHPBeepEnabled || _beepIndex <= 2;
        (void)audible;
        _beepIndex += 1;
    }
    // The pulse starts at 80% of the period, shortly before the next beep: at tick 24 of 30.
    if (r == static_cast<int>(std::lround(period * 0.8))) {
        // The corners pulse with the beat, fainter in the second half.
        const bool firstHalf = Tick::getTick() % (2 * period) < period;
        Anims::hurt(0.6f, 0.4f, firstHalf ? 96 : 64);
    }
}

// Picks one shader per step. wasInvincible is the state before this step's countdown.
void setLook(const System::Ent& ent, const HealthComponent& health, bool wasInvincible, const Area& area)
{
    Sprite* sprite = ent.render->sprite;
    if (sprite == nullptr) {
        return;
    }
    const char* shader = "Blend";
    if (!wasInvincible) {
        // In a boss area a living foe below a quarter of its health darkens for 60 of every 120
        // ticks. The quarter is a whole-number division: with a maximum of 30 it is 7, so the look
        // starts at 6.
        if ((area.flags & kAreaBoss) != 0 && (ent.collision->category & CollisionComponent::kFoe) != 0 &&
            health.hp < health.maxHp / 4 && health.hp > 0 && Tick::getTick() % 120 < 60) {
            shader = "BlendDark";
        }
    } else {
        const double elapsed = health.invincibleDuration - health.invincibleTimer;
        // Each blink takes 0.2 seconds, so three blinks flash during the first 0.6 seconds of the
        // invincible time.
        const double window = clampd(health.invincibleBlinks * 0.2, 0.1, health.invincibleDuration);
        // In each 0.2 seconds the first 0.05 look normal and the rest flash.
        const bool blink = elapsed < window && std::fmod(elapsed, 0.2) >= 0.05 && health.invincibleTimer != 0 &&
                           health.invincibleBlinks != 0 &&
                           (health.flags & HealthComponent::kInstantRecharge) == 0;
        // Being frozen wins over blinking.
        if ((ent.render->flags & kRenderFrozen) != 0 && (ent.render->flags & kRenderNoColor) == 0) {
            shader = "Freeze";
        } else if (blink) {
            shader = "Flash";
        }
    }
    if (sprite->getShader() != shader) {
        sprite->setShader(shader);
    }
}

// The hazard's damage to one friend: none where the element is resisted.
int hazardDamage(uint64_t mask, const HealthComponent& health, bool isPlayer)
{
    // Hero 0's fire armour protects the other friends as well, not just its wearer.
    const bool fireArmourHeld = holds(*GameScene::hero(0)->gear, kItemFireArmor);
    const uint64_t f = health.flags;
    if ((mask & CollisionComponent::kFire) != 0 &&
        ((f & HealthComponent::kFireResist) != 0 || (!isPlayer && fireArmourHeld))) {
        return 0;
    }
    // Ice as an area hazard costs nobody hit points here, resistant or not.
    if ((mask & CollisionComponent::kIce) != 0) {
        return 0;
    }
    if ((mask & CollisionComponent::kLightning) != 0 && (f & HealthComponent::kLightningResist) != 0) {
        return 0;
    }
    if ((mask & CollisionComponent::kPoison) != 0 && (f & HealthComponent::kPoisonResist) != 0) {
        return 0;
    }
    if ((mask & CollisionComponent::kFear) != 0 && (f & HealthComponent::kFearResist) != 0) {
        return 0;
    }
    // One point, reached only if no element in the mask was ruled out: with two elements,
    // resisting one of them spares both. The 0 returned above makes changeHP stop at once.
    return -1;
}

}  // namespace

// Steps the battle timer, then for each entity the invincible and shield timers, recharge and
// look, the player's warning and the area's hazard.
void HealthSystem::tick(double dt)
{
    const bool paused = Game::isPaused();
    Area& area = Area::area();
    const uint64_t hazard = area.constantDamage & kElements;
    // Fear strikes every 360 ticks, the other elements every 120, and all affected friends on the
    // same tick.
    const int period = (hazard & CollisionComponent::kFear) != 0 ? 360 : 120;
    const bool hazardFires = hazard != 0 && Tick::getTick() % period == 0;
    const uint32_t me = Game::getMyPlayerEid(0);

    // Outside the pause test below, so the battle runs out during a pause too.
    _battleTimer = std::max(0.0, _battleTimer - dt);
    foeKillsThisTick = 0;

    // Changes of hit points may add or remove health components (deaths,
    // drops): walk a copy, kept between steps so a step allocates nothing.
    static std::vector<uint32_t> eids;
    eids = Entity::getAll(HealthComponent::cid);
    for (uint32_t eid : eids) {
        // Looked up again for each id, since an earlier change in this loop may have removed the
        // component.
        auto* found = static_cast<HealthComponent*>(Entity::getComponent(HealthComponent::cid, eid));
        if (found == nullptr || found->empty()) {
            continue;
        }
        const System::Ent ent(eid);
        if (paused && (ent.ai->flags & AIComponent::kRunWhilePaused) == 0) {
            continue;
        }
        HealthComponent& health = *found;
        // Taken before the countdown, so the last invincible step still counts as one for setLook.
        const bool wasInvincible = health.invincibleTimer > 0;
        health.invincibleTimer = std::max(0.0, health.invincibleTimer - dt);
        health.shieldTimer = std::max(0.0, health.shieldTimer - dt);

        if (health.hp < health.maxHp && health.maxHp > 0 && health.rechargeDuration > 0) {
            const double acc = health.rechargeTimer + dt;
            // Seconds per point, so that the whole range takes rechargeDuration: 10 seconds for 20
            // points is 0.5 each. The remainder is carried over, and at most one point is added
            // per step.
            const double step = health.rechargeDuration / health.maxHp;
            if (step < acc) {
                health.rechargeTimer = acc - step;
                // The heal in changeHP would start the invincible time anew, and a recharging
                // entity would be hard to hurt; the saved value prevents that.
                const double invincible = health.invincibleTimer;
                changeHP(eid, 1, 0);
                health.invincibleTimer = invincible;
            } else {
                health.rechargeTimer = acc;
            }
        }

        setLook(ent, health, wasInvincible, area);

        if (eid == me) {
            if (health.hp < 5) {
                tickLowHPBeep();
            } else {
                _beepIndex = 0;
            }
            // The player recharges only while sitting; getting up ends the recharge for good until
            // something sets a new duration.
            if (health.rechargeDuration > 0 && (ent.input->flags & kInputSitting) == 0) {
                health.rechargeDuration = 0;
            }
        }

        // Friends flagged as free of gravity are spared. The damage has no source, so shields do
        // not help against it.
        if (hazardFires && (ent.collision->category & CollisionComponent::kFriend) != 0 &&
            (ent.move->flags & MoveComponent::kNoGravity) == 0) {
            changeHP(eid, hazardDamage(hazard, health, eid == me), 0);
        }
    }
}

void HealthSystem::animate(double dt, double alpha)
{
    (void)dt;
    (void)alpha;
}

bool HealthSystem::hasBattleTimer()
{
    return _battleTimer > 0;
}

// Reads 0 during an area change although the timer itself keeps its value; hasBattleTimer does not
// make this exception.
double HealthSystem::getBattleTimer()
{
    return Flux::isFluxing() ? 0.0 : _battleTimer;
}

// Share of the battle time left, from 1 right after a hit down to 0.
float HealthSystem::getBattlePercent()
{
    if (Flux::isFluxing() || _battleTimer == 0) {
        return 0.0f;
    }
    return clampf01(static_cast<float>(_battleTimer / kBattleDuration));
}

// Also starts the count of beeps again, whichever way the switch goes.
void HealthSystem::enableLowHPBeep(bool enabled)
{
    _lowHPBeepEnabled = enabled;
    _beepIndex = 0;
}

void HealthSystem::enableInvincibility(bool enabled)
{
    _invincibility = enabled;
}
