// Items held to ready and let go to fire: the top hat, aimed while its
// button is down and thrown when it comes up, and the palm, charged while
// down and firing a bolt when released however short the charge.
#include <algorithm>
#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/AttackSystem.h"
#include "systems/InputSystem_local.h"
#include "world/AreaPatterns.h"
#include "actions/GXAnimation.h"

namespace {

constexpr double kPalmCooldown = 0.5;
constexpr float kPalmChargedAfter = 0.692f;
constexpr float kPalmLifetime = 3.0f;

// Where a thrown hat or a palm bolt starts, by the hero's facing: the
// compass turns from south (0) through west (2) and north (4) to east (6).
V3f startOffset(CompassDir dir, float south, float side, float north)
{
    // The diagonals share the side offset, so a hat thrown south-west starts at (-10, 0, 0) from
    // the hero, just like one thrown west. A direction outside the eight starts the shot on the
    // hero's own position.
    switch (dir) {
    case kCompassS: return V3f(0, -south, 0);
    case kCompassSW:
    case kCompassW:
    case kCompassNW: return V3f(-side, 0, 0);
    case kCompassN: return V3f(0, north, 0);
    case kCompassNE:
    case kCompassE:
    case kCompassSE: return V3f(side, 0, 0);
    default: return V3f(0, 0, 0);
    }
}

// A hat may leave the hand when none flies and the hero is free to move,
// or, with a glove, while catching or well into a swing.
bool canThrow(const System::Ent& hero)
{
    // Asked at the press and again at the release, so a hat still in flight blocks both aiming and
    // throwing the next one.
    if (AttackSystem::find(CollisionComponent::kTophat) != 0) {
        return false;
    }
    const RenderComponent& render = *hero.render;
    if ((render.flags & RenderComponent::kAnimOverridable) != 0) {
        return true;
    }
    if (hero.gear->count(kItemGlove) <= 0) {
        return false;
    }
    // Reached only with a glove and an animation that can't be overridden. A melee pose at 0.2
    // still refuses, one at 0.31 lets the hat go.
    return render.animName.find("catch") != std::string::npos ||
           (render.animName.find("melee") != std::string::npos && render.poseTime > 0.3);
}

// The element a crafted hat adds, and the effects it plays on the hat.
struct HatElement {
    ItemType item;
    uint64_t bit;
    const char* particles;
    const char* trail;
};

constexpr HatElement kHatElements[] = {
    {17, CollisionComponent::kFire, "fireParticles", "fireTrail"},
    {18, CollisionComponent::kIce, "iceParticles", nullptr},
    {19, CollisionComponent::kLightning, "lightningParticles", nullptr},
    {20, CollisionComponent::kPoison, nullptr, "poisonTrail"},
    {21, CollisionComponent::kFear, "fearParticles", nullptr},
};
constexpr int kHatPoisonTrail = 14;

// Called once the shot exists. A plain hat matches no row of the table and stays as startShot made
// it.
void dressHat(uint32_t hat, ItemType crafted)
{
    System::Ent ent(hat);
    if (ent.collision->empty()) {
        return;
    }
    for (const HatElement& element : kHatElements) {
        if (element.item != crafted) {
            continue;
        }
        if (ent.attack->full()) {
            // The element is added to the category, so the bits the shot already carries stay.
            ent.attack->category |= element.bit;
        }
        const V3f& at = ent.position->pos;
        if (element.particles != nullptr) {
            Anims::request(Anims::Effect(element.particles, hat, at, 3, 0));
        }
        if (element.trail != nullptr) {
            // Item 20 asks for a trail of 14; the fire trail of item 17 passes 0.
            const int length = crafted == 20 ? kHatPoisonTrail : 0;
            Anims::request(Anims::Effect(element.trail, hat, at, 3, static_cast<float>(length)));
        }
    }
}

// The companion's crafted shield lends a palm bolt its element and colour.
void dressBolt(uint32_t bolt)
{
    System::Ent shot(bolt);
    // The shield is read from hero 0 whoever fired, and at the moment the bolt leaves, not when
    // the charge began.
    const ItemType shield = GameScene::hero(0)->gear->findCraftedVozShield();
    if (shot.collision->full()) {
        // This replaces the whole category instead of adding to it, so kShotFriend has to be named
        // here to be in the result. It runs without a shield too.
        shot.collision->category = Constants::getItemFilter(shield) | CollisionComponent::kShotFriend;
    }
    if (shield != 0 && shot.render->sprite != nullptr) {
        const gx::Color3B& colour = Constants::getItemColor(shield);
        shot.render->sprite->setColor(colour);
        // Judged by the brightest channel: (100, 60, 120) counts as dark and gets the default
        // blend, while (200, 0, 0) keeps the blend the sprite came with.
        if (std::max({colour.r, colour.g, colour.b}) < 128) {
            shot.render->sprite->setBlendFunc(kDefaultBlendFunc);
        }
    }
    const System::Ent first(itemuse::localPlayer());
    if (Area::area().pattern == kPatternBossB && first.render->full() &&
        first.render->animName.find("meditateEnergy") != std::string::npos && shot.collision->full()) {
        // The cast drops the fraction: a damage of 3 becomes 4, and a damage of 1 stays 1.
        shot.collision->damage = static_cast<int>(shot.collision->damage * 1.5);
    }
}

void lockInput(RenderComponent& render)
{
    // Both bits change together: with kAnimOverridable gone, canThrow falls back to its glove rule
    // until something sets the bit again.
    render.flags = (render.flags & ~RenderComponent::kAnimOverridable) | RenderComponent::kAnimInputLocked;
}

}  // namespace

V3f itemuse::tophatOffset(CompassDir dir)
{
    return startOffset(dir, 7, 10, 10);
}

V3f itemuse::palmOffset(CompassDir dir)
{
    return startOffset(dir, 5, 6, 2);
}

// The press only readies the slot and strikes the pose; the hat itself leaves in releaseTophat.
void itemuse::useTophat(int slot, System::Ent& hero)
{
    if (!canThrow(hero) || refuseWeapons(slot, hero)) {
        return;
    }
    bool& ready = hero.gear->ready[static_cast<size_t>(slot)];
    // A repeated press while the slot is ready changes nothing, so the aim doesn't start over.
    if (ready) {
        return;
    }
    ready = true;
    if (hero.move->full()) {
        hero.move->dir = compassDirOnlyFour(hero.move->dir);
    }
    if (hero.render->full()) {
        hero.setAnimation("aim", 0);
        // Unlike lockInput, this line leaves kAnimOverridable alone, because canThrow reads that
        // bit again when the button comes up.
        hero.render->flags |= RenderComponent::kAnimInputLocked;
    }
}

void itemuse::releaseTophat(int slot, System::Ent& hero)
{
    // A reference into the gear, set to false on both ways out; left true, it would make useTophat
    // return early at the next press.
    bool& ready = hero.gear->ready[static_cast<size_t>(slot)];
    if (!canThrow(hero) || refuseWeapons(slot, hero)) {
        // Let go with nothing thrown: back to standing, free to move.
        hero.setAnimation("idle", -1);
        ready = false;
        hero.render->flags = (hero.render->flags & ~RenderComponent::kAnimInputLocked) |
                             RenderComponent::kAnimOverridable;
        return;
    }
    const CompassDir dir = hero.getAttackDir();
    const bool glove = hero.gear->count(kItemGlove) > 0;
    // The throw must be set before the lines below, which look the animation up by the hero's
    // current animation name and then read its duration.
    hero.setAnimation("throw", 0, "idle", -1);
    const Profile* profile = hero.profile->profile;
    if (profile != nullptr && hero.render->full()) {
        if (gx::Animation* thrown = profile->getAnimation(hero.render->animName, hero.render->skin)) {
            // Ten units take 0.35 s with the glove and 0.5 s without. Both cases write their
            // value, so neither depends on what an earlier throw left.
            thrown->setDelayPerUnit(glove ? 0.035f : 0.05f);
        }
    }
    const double duration = hero.getAnimDuration();
    lockInput(*hero.render);
    if (hero.move->full()) {
        hero.move->idleTime = -duration;
    }
    // Keeps the cooldown sensible for very short or long animations: 0.05 s counts as 0.1, 2 s as
    // 1.0.
    const double cooldown = std::clamp(duration, 0.1, 1.0);
    hero.input->setCooldown(slot, cooldown);
    const int sword = hero.gear->getEquipIndex(kItemSword);
    if (Constants::isValidEquipIndex(sword)) {
        // Added to what the sword still has to wait, not set. With 0.2 s left and a 0.4 s throw
        // the sword waits 0.4 s with a glove, 0.6 s without. An unequipped sword has no valid
        // index into the cooldowns, hence the check.
        hero.input->cooldowns[static_cast<size_t>(sword)] += glove ? cooldown * 0.5 : cooldown;
    }
    const ItemType crafted = hero.gear->findCraftedTophat();
    ready = false;
    const V3f at = hero.position->pos + tophatOffset(dir);
    const uint32_t hat = AttackSystem::startShot(hero.eid, 0, "Tophat", at, dir, 0, gx::Color3B::WHITE);
    // A zero id means no hat was made; the throw animation and the cooldowns stand all the same.
    if (hat != 0) {
        dressHat(hat, crafted);
        Kit::log("Top hat %u thrown facing %d from (%d, %d)", hat, static_cast<int>(dir), static_cast<int>(at.x),
                 static_cast<int>(at.y));
    }
    GameScene::setHeroStates();
}

void itemuse::usePalm(int slot, System::Ent& hero)
{
    bool& ready = hero.gear->ready[static_cast<size_t>(slot)];
    if (ready) {
        return;
    }
    ready = true;
    hero.input->clearDirection();
    if (hero.render->full()) {
        hero.setAnimation("charge", 0, "charged", -1);
        // Two locks, since two animations follow each other: one for "charge" and one for the
        // "charged" pose after it. releasePalm takes the second one off.
        hero.render->flags |= RenderComponent::kAnimInputLocked | RenderComponent::kNextAnimInputLocked;
    }
    if (hero.profile->profile != nullptr) {
        hero.profile->profile->playSound("charge", false, hero.eid, false);
    }
    GameScene::setHeroStates();
    // The delay only times the sound. The slot is looked at again when it runs out, so a palm let
    // go earlier stays silent; the bolt doesn't depend on it.
    Tick::scheduleForEntity(hero.eid, kPalmChargedAfter, [slot](uint32_t eid) {
        System::Ent again(eid);
        if (again.gear->ready[static_cast<size_t>(slot)] && again.profile->profile != nullptr) {
            again.profile->profile->playSound("charged", false, eid, false);
        }
    });
}

void itemuse::releasePalm(int slot, System::Ent& hero)
{
    const uint32_t eid = hero.eid;
    // Only the id and the slot are captured, since the hero reference may not outlive this call.
    // The entity is looked up anew, and one without a position by then fires nothing.
    Tick::scheduleAfterUpdate([eid, slot] {
        System::Ent ent(eid);
        if (ent.position->empty()) {
            return;
        }
        const CompassDir dir = ent.getAttackDir();
        const V3f offset = palmOffset(dir);
        // The bolt starts at z 0, whereas the hat keeps the hero's own z.
        const V3f start(ent.position->pos.x + offset.x, ent.position->pos.y + offset.y, 0);
        const uint32_t bolt = AttackSystem::startShot(eid, 0, "PalmBolt", start, dir, kPalmLifetime,
                                                      gx::Color3B::WHITE);
        if (bolt != 0) {
            dressBolt(bolt);
            Kit::log("Palm bolt %u fired facing %d from (%d, %d)", bolt, static_cast<int>(dir),
                     static_cast<int>(start.x), static_cast<int>(start.y));
        }
        // Even without a bolt the hero lets go: a slot left ready would
        // hold the hero in the charged pose for good.
        if (ent.render->full()) {
            // The lock on the following animation goes, the one on the current animation stays, so
            // control comes back with the next animation and not at once.
            ent.render->flags = (ent.render->flags & ~RenderComponent::kNextAnimInputLocked) |
                                RenderComponent::kAnimInputLocked;
        }
        ent.input->setCooldown(slot, kPalmCooldown);
        // Cleared only in this deferred step, so until it runs usePalm still ignores a new press.
        ent.gear->ready[static_cast<size_t>(slot)] = false;
        if (ent.render->full()) {
            // Due north and south have an x of 0, which isn't below zero, so the sprite is left
            // unmirrored for them.
            const bool west = vectorFromCompassDirection(dir).x < 0;
            ent.render->flipX = west;
            if (ent.render->sprite != nullptr) {
                ent.render->sprite->setFlippedX(west);
            }
        }
        GameScene::setHeroStates();
    });
}
