// The blink, which throws the hero up to three tiles through what stands
// in the way and hurts what lies on the path and where it lands, and the
// dash, which lunges with the sword's box live.
#include <algorithm>
#include <cmath>
#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/InputSystem_local.h"
#include "systems/RenderSystem.h"

namespace {

// These five ids are matched against what findCraftedBlink returns. An id of 0 means a plain blink
// with no element.
constexpr ItemType kItemFireBlink = 32;
constexpr ItemType kItemIceBlink = 33;
constexpr ItemType kItemLightningBlink = 34;
constexpr ItemType kItemPoisonBlink = 35;
constexpr ItemType kItemFearBlink = 36;
// A probe along a wall slides this far sideways to find ground.
constexpr float kBlinkSlide = 5;
// Seconds added to the sword's slot by a blink, on top of whatever cooldown already runs there.
constexpr double kSwordShareOfBlink = 0.27;
// Counted from the press, this outlasts the 0.2 s wait for the landing by 0.318 s.
constexpr double kBlinkInvincible = 0.518;
constexpr float kBlinkLanding = 0.2f;
constexpr uint8_t kBlinkFaintOpacity = 128;
constexpr double kDashCooldown = 0.618;
constexpr float kDashSpeed = 1000;
// Seconds until the dash's no-auto-stop flag is cleared again.
constexpr float kDashNoAutoStop = 0.4f;
constexpr double kDashInvincible = 0.1;
// Frames of the dash during which the sword's box stays live.
constexpr int kDashLiveRepeats = 6;
constexpr double kDashAttackTimer = 0.05;

// The element a crafted blink gives its hurt and its effects.
struct BlinkKind {
    ItemType item;
    // Collision bits handed to the area damage: the blink bit, joined by the element's bit for a
    // crafted blink.
    uint64_t category;
    const char* explosion;
};

// The plain blink must stay in the first row, because blinkKind falls back to that row by index.
const BlinkKind kBlinkKinds[] = {
    {0, CollisionComponent::kBlink, nullptr},
    {kItemFireBlink, CollisionComponent::kBlink | CollisionComponent::kFire, "fire"},
    {kItemIceBlink, CollisionComponent::kBlink | CollisionComponent::kIce, "ice"},
    {kItemLightningBlink, CollisionComponent::kBlink | CollisionComponent::kLightning, "lightning"},
    {kItemPoisonBlink, CollisionComponent::kBlink | CollisionComponent::kPoison, "poison"},
    {kItemFearBlink, CollisionComponent::kBlink | CollisionComponent::kFear, "fear"},
};

// Walks the table for the crafted item. An item without a row gets the plain blink's bits, so
// callers need no check for a miss. The reference points into a constant table and stays valid.
const BlinkKind& blinkKind(ItemType crafted)
{
    for (const BlinkKind& kind : kBlinkKinds) {
        if (kind.item == crafted) {
            return kind;
        }
    }
    return kBlinkKinds[0];
}

bool isDiagonal(CompassDir d)
{
    // The eight directions run clockwise or counterclockwise in steps of one, so the odd ones are
    // diagonals. The sign test is needed because a negative odd value such as -1 also has its low
    // bit set.
    return d >= 0 && (d & 1) != 0;
}

// The element's burst where the hero lands.
void blinkExplosion(uint32_t eid, ItemType crafted)
{
    // A plain blink, or an item not listed here, lands without a burst.
    switch (crafted) {
    case kItemFireBlink:
        Anims::fireExplosion(eid, 0.05f, 0.618f, 10);
        break;
    case kItemIceBlink:
        Anims::iceExplosion(eid, 0.05f, 10);
        break;
    case kItemLightningBlink:
        Anims::lightningExplosion(eid, 0.05f, 10);
        break;
    case kItemPoisonBlink:
        Anims::poisonExplosion(eid, 0.05f, 10);
        break;
    case kItemFearBlink:
        Anims::fearExplosion(eid, 0.05f, 10);
        break;
    default:
        break;
    }
}

// Undoes the hiding done in useBlink. It runs from the scheduler, so the render component and the
// sprite are both checked again before use.
void showAgain(uint32_t eid)
{
    if (Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    RenderComponent& render = Entity::getWritable<RenderComponent>(eid);
    if (render.sprite == nullptr) {
        return;
    }
    // Must test the verbosity the same way as useBlink does: one branch restores the opacity, the
    // other the visibility.
    if (RenderSystem::getVerbosity() >= 1) {
        render.sprite->setOpacity(255);
    } else {
        render.sprite->setVisible(true);
    }
}

// The landing, 0.2 s after the press: the hero turns the held way, shows
// again once the landing has played, and blasts where it stands.
void landBlink(uint32_t eid, CompassDir d, ItemType crafted, int blinks)
{
    System::Ent hero(eid);
    // During a transition the landing changes neither direction nor animation and deals no damage,
    // but the burst and the reappearance still happen.
    const bool fluxing = Flux::isFluxing();
    if (!fluxing && d != kCompassNone && hero.move->full()) {
        hero.move->dir = d;
        hero.move->lastDir = d;
    }
    const BlinkKind& kind = blinkKind(crafted);
    // Only fire has animation and sound names of its own; the other elements share the plain
    // blink's.
    const std::string prefix = crafted == kItemFireBlink ? "fire" : "blink";
    std::string key = RenderSystem::getAnimKey(hero, prefix + "Blink1", true);
    if (hero.gear->isReady(kItemSword)) {
        key += "-sword";
    }
    const float t = hero.getAnimDuration(key);
    if (hero.render->full() && (hero.render->flags & RenderComponent::kAnimOverridable) != 0 && !fluxing) {
        if (hero.move->full()) {
            // Set below zero by the animation's length. The slot code resets idle time only when
            // it is above zero, so it leaves this value alone.
            hero.move->idleTime = -t;
        }
        hero.render->setAnimation(key, 0, RenderSystem::getAnimKey(hero, "idle", false), -1);
    }
    // Scheduled outside the branch above, because useBlink may have hidden the sprite even when no
    // landing animation could be set.
    Tick::scheduleForEntity(eid, t, &showAgain);
    blinkExplosion(eid, crafted);
    // The blast grows with the blinks: one gives a square 2 blocks wide, two 2.5 and three 3. The
    // damage below is multiplied by the same count.
    const float s = 1.5f + 0.5f * static_cast<float>(blinks);
    const V3f size(Area::blockSize.x * s, Area::blockSize.y * s, 40);
    const V3f& at = hero.position->pos;
    const float boxHeight = hero.collision->full() ? static_cast<float>(hero.collision->size.y) : 0.0f;
    const V3f centre(at.x, at.y - size.y / 2 + boxHeight / 2, at.z);
    if (!fluxing) {
        AttackSystem::aoeDamage(centre, size, Constants::hp(0.5f) * blinks, kind.category, 0);
    }
}

}  // namespace

// Probes outward in half-block steps and reports the landing point. The distance is in blocks, not
// position units. When nothing is free, target stays at the hero's position, distance is 0 and the
// result is false.
bool itemuse::getBlinkDist(const System::Ent& hero, CompassDir dir, int blinks, V3f& target, float& distance,
                           bool& flip)
{
    // Without a direction each probe falls on the hero's own x and y. If that spot is free, the
    // result is true with a distance above 0 although the hero does not move.
    const gx::Vec2 v = dir == kCompassNone ? gx::Vec2(0, 0) : vectorFromCompassDirection(dir);
    // Exits are taken out of the mask, so they do not count as an obstacle at a probe.
    const uint64_t mask = (hero.move->full() ? hero.move->mask : 0) & ~static_cast<uint64_t>(CollisionComponent::kExit);
    // Clamped to 1 to 3 blocks, whatever the count.
    const float reach = blinks <= 1 ? 1.0f : static_cast<float>(std::min(blinks, 3));
    const V3f& from = hero.position->pos;
    const V3f box = hero.collision->full() ? hero.collision->size : V3f(0, 0, 0);
    const Area& area = Area::area();
    target = from;
    distance = 0;
    flip = v.x != 0 ? v.x < 0 : hero.render->flipX;
    const auto isFree = [&](const V3f& probe) {
        return area.isWithinArea(probe, 0) && CollisionSystem::getCollision(hero.eid, mask, probe, box) == 0;
    };
    // The farthest free point within reach wins: blocked probes between do
    // not stop the blink.
    for (float u = 0.5f; u <= reach + 1e-4f; u += 0.5f) {
        // Two blinks probe at 0.5, 1, 1.5 and 2 blocks. If only 0.5 and 2 are free, the later hit
        // overwrites the earlier one and the hero lands at 2.
        const V3f probe(from.x + v.x * Area::blockSize.x * u, from.y + v.y * Area::blockSize.y * u, 0);
        if (isFree(probe)) {
            target = probe;
            distance = u;
            continue;
        }
        // Only straight directions try the sidestep; useBlink handles a blocked diagonal by
        // turning to its neighbours.
        if (dir == kCompassNone || isDiagonal(dir)) {
            continue;
        }
        // The offset is the direction turned by a right angle: for (1, 0) the two points lie 5
        // above and 5 below the probe in y. The first wins when both are free.
        const V3f left(probe.x - kBlinkSlide * v.y, probe.y + kBlinkSlide * v.x, 0);
        const V3f right(probe.x + kBlinkSlide * v.y, probe.y - kBlinkSlide * v.x, 0);
        if (isFree(left)) {
            target = left;
            distance = u;
        } else if (isFree(right)) {
            target = right;
            distance = u;
        }
    }
    return distance > 0;
}

// Moves the hero at once and hides the sprite; landBlink finishes the move 0.2 s later. Damage
// along the path is dealt here, damage at the landing there.
void itemuse::useBlink(int slot, System::Ent& hero)
{
    GearComponent& gear = *hero.gear;
    const int blinks = gear.countBlinks();
    // Leaving here sets no cooldown in this function.
    if (blinks <= 0 || refuseWeapons(slot, hero)) {
        return;
    }
    const ItemType crafted = gear.findCraftedBlink();
    const BlinkKind& kind = blinkKind(crafted);
    CompassDir d = hero.input->getCompassDirection(false);
    // More blinks recover faster: one gives 0.928 s, two 0.748 s and three 0.568 s.
    hero.input->setCooldown(slot, (3 - blinks) * 0.18 + 0.568);
    const int sword = gear.getEquipIndex(kItemSword);
    // The sword may not be equipped, and its index must be valid before it is used on the
    // cooldowns.
    if (Constants::isValidEquipIndex(sword)) {
        hero.input->cooldowns[static_cast<size_t>(sword)] += kSwordShareOfBlink;
    }

    V3f target;
    float distance = 0;
    bool flip = false;
    getBlinkDist(hero, d, blinks, target, distance, flip);
    if (distance == 0 && isDiagonal(d)) {
        // No landing on the diagonal: the straight neighbours, the lower first.
        const CompassDir lower = static_cast<CompassDir>((d + 7) % 8);
        // Adding 7 modulo 8 steps back by one without going negative: direction 1 tries 0, then 2,
        // and direction 7 tries 6, then 0. Each call resets target and distance, so a failed try
        // leaves nothing behind. If both fail, the hero stays in place but faces the second
        // neighbour.
        if (!getBlinkDist(hero, lower, blinks, target, distance, flip)) {
            d = static_cast<CompassDir>((d + 1) % 8);
            getBlinkDist(hero, d, blinks, target, distance, flip);
        } else {
            d = lower;
        }
    }
    if (hero.move->full()) {
        hero.move->dir = d;
        // Momentum survives a turn of up to two compass steps, a right angle, and is dropped on a
        // sharper one.
        if (d != kCompassNone && hero.move->momentumDir != kCompassNone &&
            getCompassDirDelta(d, hero.move->momentumDir) > 2) {
            hero.move->momentumDir = kCompassNone;
            hero.move->momentum = 0;
        }
    }

    const V3f from = hero.position->pos;
    const float dx = target.x - from.x;
    const float dy = target.y - from.y;
    // Measured afresh because the distance from getBlinkDist counts blocks and can be above 0
    // without any movement.
    const float length = std::sqrt(dx * dx + dy * dy);
    const gx::Color3B color = crafted == 0 ? gx::Color3B(0xd1, 0x82, 0xff) : Constants::getItemColor(crafted);
    Anims::dashTrail(hero.eid, 0.8f, 2 * length, color, 0.5f);
    const std::string prefix = crafted == kItemFireBlink ? "fire" : "blink";
    if (hero.profile->profile != nullptr) {
        hero.profile->profile->playSound(prefix + "Blink", false, hero.eid, false);
    }
    if (hero.render->full()) {
        hero.render->setAnimation(RenderSystem::getAnimKey(hero, "idle", false), -1);
    }
    // A blink that goes nowhere hurts nothing on the path; the landing blast still follows.
    if (length > 0) {
        const V3f centre((from.x + target.x) / 2, std::min(from.y, target.y), 0);
        // A straight blink has no extent on one axis, so the clamp gives the box at least half a
        // block there, and at most four blocks on either axis.
        const V3f size(clampf(std::fabs(dx), Area::blockSize.x / 2, Area::blockSize.x * 4),
                       clampf(std::fabs(dy), Area::blockSize.y / 2, Area::blockSize.y * 4), 40);
        AttackSystem::aoeDamage(centre, size, Constants::hp(0.25f) * blinks, kind.category, 0);
    }
    if (hero.health->full()) {
        hero.health->invincibleTimer = kBlinkInvincible;
    }
    if (hero.render->full() && hero.render->sprite != nullptr) {
        if (RenderSystem::getVerbosity() >= 1) {
            hero.render->sprite->setOpacity(kBlinkFaintOpacity);
        } else {
            hero.render->sprite->setVisible(false);
        }
    }
    // The position changes right away; only the sprite and the blast wait for the landing.
    hero.position->pos = target;
    // The values are captured by copy, so a change of equipment or held direction before the
    // landing does not alter it.
    Tick::scheduleForEntity(hero.eid, kBlinkLanding,
                            [d, crafted, blinks](uint32_t eid) { landBlink(eid, d, crafted, blinks); });
}

void itemuse::useDash(int slot, System::Ent& hero)
{
    // Set before the sword is checked, so a refused dash also has to wait and the invalid sound
    // does not repeat every step while the button is held.
    hero.input->setCooldown(slot, kDashCooldown);
    if (!hero.gear->isReady(kItemSword)) {
        playCommonSound("invalid");
        return;
    }
    if (hero.move->full()) {
        const CompassDir d = hero.move->dir;
        const gx::Vec2 v = d == kCompassNone ? gx::Vec2(0, 0) : vectorFromCompassDirection(d);
        // The dash follows the way the hero faces, not the held direction; without a facing the
        // slide is zero.
        hero.move->slide = V2f(v.x * kDashSpeed, v.y * kDashSpeed);
        hero.move->flags |= MoveComponent::kNoAutoStop;
        Tick::scheduleForEntity(hero.eid, kDashNoAutoStop, [](uint32_t eid) {
            // The component may be gone by the time this runs, so it is looked up before being
            // written.
            if (Entity::getComponent(MoveComponent::cid, eid) != nullptr) {
                Entity::getWritable<MoveComponent>(eid).flags &= ~MoveComponent::kNoAutoStop;
            }
        });
    }
    if (hero.health->full()) {
        hero.health->invincibleTimer = kDashInvincible;
    }
    hero.input->clearDirection();
    // The sword's box stays live for the dash's first frames.
    Tick::scheduleForEntity(hero.eid, 0, Tick::kStep, kDashLiveRepeats + 1, [](uint32_t eid) {
        if (Entity::getComponent(AttackComponent::cid, eid) != nullptr) {
            // Each run sets the timer afresh instead of adding to it, so the time never builds up
            // beyond 0.05.
            Entity::getWritable<AttackComponent>(eid).timer = kDashAttackTimer;
        }
    });
    Anims::dashTrail(hero.eid, 0.1f, 75, gx::Color3B(0xd2, 0x9c, 0xff), 1.0f);
    if (hero.render->full()) {
        hero.render->setAnimation(RenderSystem::getAnimKey(hero, "dash", false), 0,
                                  RenderSystem::getAnimKey(hero, "idle", false), -1);
        // While this flag is off, landBlink does not replace the running animation, so a blink
        // landing during a dash leaves the dash's pose alone.
        hero.render->flags &= ~RenderComponent::kAnimOverridable;
    }
}
