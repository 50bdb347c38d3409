// The weapons of the hand: the sword (the first press draws it, every later
// press swings it, and a ghost sword held sends its shot after the swing's
// wind-up) and the bombs dropped at the hero's feet.
#include <algorithm>
#include <cmath>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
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
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/AttackSystem.h"
#include "systems/InputSystem_local.h"
#include "systems/RenderSystem.h"

namespace {

constexpr ItemType kItemFireSword = 38;
constexpr ItemType kItemIceSword = 39;
constexpr ItemType kItemLightningSword = 40;
constexpr ItemType kItemPoisonSword = 41;
constexpr ItemType kItemFearSword = 42;
const char* const kGhostSwordName = "GhostSword";
// A swing feeds the blink's cooldown by the golden part of its own.
constexpr double kBlinkShareOfSwing = 0.618;
// The input lock of the unsheathing ends before its animation does, so a
// quick swing can follow.
constexpr float kUnsheathLockShare = 0.8f;

// The unsheathing: the slot is ready whether or not the profile draws it.
void drawSword(int slot, System::Ent& hero)
{
    RenderComponent& render = *hero.render;
    if ((render.flags & RenderComponent::kAnimOverridable) == 0) {
        return;
    }
    hero.gear->ready[static_cast<size_t>(slot)] = true;
    Kit::log("Sword drawn on slot %c", Constants::getEquipableChar(slot));
    const std::string key = RenderSystem::getAnimKey(hero, "unsheath", false);
    const Profile* profile = hero.profile->profile;
    if (profile != nullptr && profile->hasAnimation(key)) {
        render.setAnimation(key, 0, RenderSystem::getAnimKey(hero, "idle", false), -1);
        render.flags = (render.flags & ~RenderComponent::kAnimOverridable) | RenderComponent::kAnimInputLocked;
        profile->playSound("unsheath", false, hero.eid, false);
        const float duration = hero.getAnimDuration();
        Anims::removeInputLock(hero.eid, kUnsheathLockShare * duration);
        if (hero.move->full()) {
            hero.move->idleTime = -duration;
        }
    }
    GameScene::setHeroStates();
}

// How a ghost sword of each kind marks its shot.
struct GhostLook {
    ItemType item;
    uint64_t category;
    const char* sound;
    const char* particles;
    const char* trail;
};

const GhostLook kGhostLooks[] = {
    {kItemGhostSword, 0, "launchGhost", "ghostParticles", nullptr},
    {kItemFireSword, CollisionComponent::kFire, "launchFire", "fireParticles", "fireTrail"},
    {kItemIceSword, CollisionComponent::kIce, "launchIce", "iceParticles", nullptr},
    {kItemLightningSword, CollisionComponent::kLightning, "launchLightning", "lightningParticles", nullptr},
    {kItemPoisonSword, CollisionComponent::kPoison, "launchPoison", "poisonParticles", "poisonTrail"},
    {kItemFearSword, CollisionComponent::kFear, "launchFear", "fearParticles", nullptr},
};

// The poison trail is the longer one.
constexpr int kPoisonTrailLength = 14;
constexpr float kFearDamageFactor = 1.5f;
constexpr uint8_t kFearOpacity = 180;

}  // namespace

void itemuse::useSword(int slot, System::Ent& hero)
{
    if (refuseWeapons(slot, hero)) {
        return;
    }
    GearComponent& gear = *hero.gear;
    if (!gear.ready[static_cast<size_t>(slot)]) {
        drawSword(slot, hero);
        return;
    }
    if (!AttackSystem::startAttack(hero)) {
        return;
    }
    const int combo = std::clamp(hero.attack->comboCount, 0, 2);
    const double cooldown = gear.count(kItemGlove) > 0 ? 0.3 - 0.05 * combo : 0.6 - 0.1 * combo;
    hero.input->setCooldown(slot, cooldown);
    Kit::log("Sword swing %d, cooldown %.2f s", hero.attack->attackCount, cooldown);

    ItemType ghost = gear.findCraftedGhostSword();
    if (ghost == 0 && gear.count(kItemGhostSword) > 0) {
        ghost = kItemGhostSword;
    }
    if (ghost != 0) {
        // The shot flies even if the sword is put away meanwhile.
        Tick::scheduleForEntity(hero.eid, static_cast<float>(hero.attack->delay),
                                [ghost](uint32_t eid) { launchGhostSword(eid, ghost); });
    }
    const int blink = gear.getEquipIndex(kItemBlink);
    if (Constants::isValidEquipIndex(blink)) {
        hero.input->cooldowns[static_cast<size_t>(blink)] += kBlinkShareOfSwing * cooldown;
    }
}

void itemuse::launchGhostSword(uint32_t heroEid, ItemType item)
{
    if (NameComponent::find(kGhostSwordName, 0, 0) != 0 || !Entity::exists(heroEid)) {
        return;
    }
    System::Ent hero(heroEid);
    const float maxHp = std::max(1.0f, static_cast<float>(hero.health->maxHp));
    const float hp = static_cast<float>(hero.health->hp);
    const float part = item == kItemFearSword ? 1.0f / maxHp + (1.0f - hp / maxHp) : hp / maxHp;
    const float power = std::clamp(part, 0.0f, 1.0f) * 0.85f + 0.15f;

    const CompassDir dir = hero.getAnyDir();
    V3f start(hero.position->pos.x, hero.position->pos.y, 0);
    // Sideways the blade is held at the hip, higher than the feet.
    if (dir == kCompassW) {
        start.x -= 8;
        start.y += 8;
    } else if (dir == kCompassE) {
        start.x += 8;
        start.y += 8;
    }
    const uint32_t shot = AttackSystem::startShot(heroEid, 0, kGhostSwordName, start, dir, power, gx::Color3B::WHITE);
    if (shot == 0) {
        return;
    }
    Entity::addComponent(NameComponent::cid, shot, new NameComponent(kGhostSwordName));
    Kit::log("Ghost sword %u launched facing %d, power %.2f", shot, static_cast<int>(dir), static_cast<double>(power));
    const GhostLook* look = std::find_if(std::begin(kGhostLooks), std::end(kGhostLooks),
                                         [item](const GhostLook& l) { return l.item == item; });
    if (look == std::end(kGhostLooks)) {
        look = &kGhostLooks[0];
    }
    System::Ent ghost(shot);
    if (ghost.attack->full()) {
        ghost.attack->category |= look->category;
    }
    Sprite* sprite = ghost.render->full() ? ghost.render->sprite : nullptr;
    if (item == kItemPoisonSword && sprite != nullptr) {
        sprite->setBlendFunc(kDefaultBlendFunc);
        sprite->setColor(Constants::getItemColor(kItemPoisonSword));
    } else if (item == kItemFearSword) {
        if (ghost.collision->full()) {
            ghost.collision->damage =
                static_cast<int32_t>(std::ceil(static_cast<float>(ghost.collision->damage) * kFearDamageFactor));
        }
        if (sprite != nullptr) {
            sprite->setOpacity(kFearOpacity);
            sprite->setColor(gx::Color3B::BLACK);
            sprite->setBlendFunc(kDefaultBlendFunc);
        }
    }
    if (ghost.profile->profile != nullptr) {
        ghost.profile->profile->playSound(look->sound, false, shot, false);
    }
    const V3f& at = ghost.position->pos;
    Anims::request(Anims::Effect(look->particles, shot, at, 0, power));
    if (look->trail != nullptr) {
        Anims::Effect trail(look->trail, shot, at, item == kItemPoisonSword ? kPoisonTrailLength : 0, power);
        Anims::request(trail);
    }
}

// ---- bombs ------------------------------------------------------------------------------

namespace {

constexpr double kBombCooldown = 1.0;

// One bomb of kind k (the bomb or the super bomb) from the inventory, made
// after this update where the hero stands now, in whichever area is
// current then.
void dropBomb(int slot, System::Ent& hero, ItemType k, bool super)
{
    GearComponent& gear = *hero.gear;
    if (gear.count(k) <= 0 || itemuse::refuseWeapons(slot, hero)) {
        return;
    }
    const V3f at = hero.position->pos;
    Tick::scheduleAfterUpdate([at, super]() {
        Area& area = Area::area();
        const uint32_t bomb = super ? area.createSuperBomb(at) : area.createBomb(at);
        const char* kind = super ? "SuperBomb" : "Bomb";
        const double x = at.x;
        const double y = at.y;
        if (bomb == 0) {
            Kit::log("%s not made at (%.0f, %.0f)", kind, x, y);
        } else {
            Kit::log("%s %u set down at (%.0f, %.0f)", kind, bomb, x, y);
        }
    });
    gear.counts[k] = gear.count(k) - 1;
    gear.clamp();
    GameScene::setItemImage(slot, k);
    if (!super) {
        GameScene::setBombs(gear.count(k));
    }
    gear.autoUnequipItem(slot);
    hero.input->setCooldown(slot, kBombCooldown);
    // Standing still, the hero bends down to set it.
    const Profile* profile = hero.profile->profile;
    if (!super && hero.render->animName.find("idle") != std::string::npos && profile != nullptr &&
        profile->hasAnimation("drop", hero.render->skin)) {
        hero.setAnimation("drop", 0, "idle", -1);
    }
}

}  // namespace

void itemuse::useBomb(int slot, System::Ent& hero)
{
    // Every bomb row takes a plain bomb: the crafted ones only change how it explodes.
    dropBomb(slot, hero, kItemBomb, false);
}

void itemuse::useSuperBomb(int slot, System::Ent& hero)
{
    dropBomb(slot, hero, kItemSuperBomb, true);
}
