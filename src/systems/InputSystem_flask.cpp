// Items that need free hands, so a drawn sword is put away first: the
// flask, drunk for a heart at a time; the cup, drunk at the area's drink
// exit; the lighter, a short flame in front of the hero.
#include <cmath>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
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
#include "play/Tick.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/GearSystem.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem_local.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"

namespace {

// The overworld entrance where drinking is refused.
constexpr PatternType kPatternEntrance04 = kPatternEntrance01 + 3;
constexpr FluxType kFluxDrink = 19;
constexpr double kFlaskRefusal = 1.0;
// The cup's and the lighter's wait (not the weapons' 1.111).
constexpr double kHandsCooldown = 1.11;
constexpr float kFirstHeal = 0.7f;
constexpr float kHealInterval = 0.808f;
constexpr int kHealStep = 4;  // one heart
// The drink follows the sheathing before its animation has quite ended.
constexpr float kAfterSheath = 0.75f;

// One heal of the flask: nothing for a hero already down, and the heal
// neither uses nor ends the hero's invincibility.
void flaskHeal(uint32_t eid)
{
    // The heals run seconds after the press, by which time the entity may have lost its health, so
    // the component is checked before it is opened for writing.
    if (Entity::getComponent(HealthComponent::cid, eid) == nullptr) {
        return;
    }
    HealthComponent& health = Entity::getWritable<HealthComponent>(eid);
    if (health.hp <= 0) {
        return;
    }
    // useFlask has set this timer for the length of the drink, and the first heals can fall inside
    // it. The value is kept here, and the zero lets changeHP see a hero without invincibility.
    const double invincible = health.invincibleTimer;
    health.invincibleTimer = 0;
    HealthSystem::changeHP(eid, kHealStep, 0);
    // The component is looked up again instead of reusing the reference from before changeHP.
    // Writing the saved value back also replaces whatever changeHP left in the timer.
    if (Entity::getComponent(HealthComponent::cid, eid) != nullptr) {
        Entity::getWritable<HealthComponent>(eid).invincibleTimer = invincible;
    }
}

// Starts the named animation with idle to follow, then trades the overridable flag for the input
// lock, leaving the other render flags as they were. A hero without a full render component is
// left alone.
void lockForAnimation(System::Ent& hero, const std::string& name)
{
    if (hero.render->full()) {
        hero.render->setAnimation(RenderSystem::getAnimKey(hero, name, false), 0,
                                  RenderSystem::getAnimKey(hero, "idle", false), -1);
        hero.render->flags =
            (hero.render->flags & ~RenderComponent::kAnimOverridable) | RenderComponent::kAnimInputLocked;
    }
}

}  // namespace

// With the sword drawn this runs twice: the first call only puts the sword away and schedules the
// second, which starts from the top. Flasks, health and area are therefore judged again as they
// are then, and nothing is spent before that.
void itemuse::useFlask(int slot, System::Ent& hero)
{
    GearComponent& gear = *hero.gear;
    if (gear.countFullFlasks() == 0) {
        return;
    }
    // The refusal comes before the sheathing, so a hero who cannot drink keeps the sword in hand.
    // The cooldown keeps a held button from repeating the sound on every step.
    if (hero.health->hp >= hero.health->maxHp || Area::area().pattern == kPatternEntrance04) {
        hero.input->setCooldown(slot, kFlaskRefusal);
        StorySystem::setStatus("useFlaskFail", true);
        playCommonSound("invalid");
        return;
    }
    if (GearSystem::sheathSword()) {
        // Only the slot is captured; the hero is found again by its id, as the reference passed in
        // may not outlive this call. A sheathing of 0.4 s, for example, starts the drink after 0.3
        // s.
        Tick::scheduleForEntity(hero.eid, kAfterSheath * hero.getAnimDuration(), [slot](uint32_t eid) {
            System::Ent again(eid);
            useFlask(slot, again);
        });
        return;
    }
    const ItemType full = gear.getFullFlask();
    gear.useFlask(full);
    gear.unequipItem(full);
    // Asked again only after the first flask is used and off its slot, so that the answer is
    // another full one, or 0 when none is left. The HUD is refreshed in both cases.
    const ItemType next = gear.getFullFlask();
    if (next != 0) {
        gear.autoEquipItem(next);
    }
    gear.refreshHud(next);
    if (hero.profile->profile != nullptr) {
        hero.profile->profile->playSound("drink", false, hero.eid, false);
    }
    if (hero.move->full()) {
        // The hero stops walking, and one last facing north is turned south before
        // lockForAnimation picks the animation key. Other facings stay.
        hero.move->dir = kCompassNone;
        if (hero.move->lastDir == kCompassN) {
            hero.move->lastDir = kCompassS;
        }
    }
    lockForAnimation(hero, "flask");
    // Read after lockForAnimation, so it measures the drinking and not the animation before it.
    // The same length serves as cooldown and as invincibility.
    const double d = hero.getAnimDuration();
    hero.input->setCooldown(slot, d);
    hero.health->invincibleTimer = d;
    // The hearts missing, rounded up, and one more step.
    const int missing = hero.health->maxHp - hero.health->hp;
    // With maxHp 20 and hp 10, 10 are missing: 2.5 hearts, rounded up to 3, plus 1 gives 4 steps,
    // the first after 0.7 s and the rest 0.808 s apart. Full health was refused above, so there
    // are at least 2.
    const int steps = static_cast<int>(std::ceil(missing * 0.25)) + 1;
    Tick::scheduleForEntity(hero.eid, kFirstHeal, kHealInterval, steps, &flaskHeal);
}

void itemuse::useCup(int slot, System::Ent& hero)
{
    if (hero.gear->count(kItemCup) <= 0 || AttackSystem::find(CollisionComponent::kTophat) != 0) {
        return;
    }
    // Unlike the flask, the cup schedules no second try: the press that puts the sword away ends
    // here, and drinking takes another press.
    if (GearSystem::sheathSword()) {
        return;
    }
    const uint32_t exit = ExitComponent::find(V3i::INVALID, kFluxDrink);
    if (exit != 0) {
        const System::Ent drink(exit);
        const bool mirrored = hero.render->flipX;
        // Mirrored counts as facing left. With the exit at x 100, a hero at 120 must be mirrored
        // and one at 80 must not; at exactly 100 only the unmirrored hero passes.
        const bool facing = (hero.position->pos.x > drink.position->pos.x) == mirrored;
        const V3f ownSize = hero.collision->full() ? V3f(hero.collision->size) : V3f(0, 0, 0);
        const V3f exitSize = drink.collision->full() ? V3f(drink.collision->size) : V3f(0, 0, 0);
        if (facing && CollisionSystem::isIntersection(hero.position->pos, ownSize, drink.position->pos, exitSize)) {
            Flux::transition(Area::area().exitDest, hero.eid, kFluxDrink);
            return;
        }
    }
    hero.input->setCooldown(slot, kHandsCooldown);
    // The story hears of the failure only where the area has no drink exit. A hero who merely
    // stands too far from it or faces away gets just the sound and the cooldown.
    if (exit == 0) {
        StorySystem::setStatus("useCupFail", true);
    }
    playCommonSound("invalid");
}

// Scales the unit facing by 8 across and 4 along y, and never returns a positive y. A facing of
// (0, -1) gives (0, -4), then 4 or -4 sideways by mirroring; (0, 1) ends at (0, 0), as does no
// direction.
V3f itemuse::lighterOffset(CompassDir dir, bool mirrored)
{
    gx::Vec2 v(0, 0);
    if (dir != kCompassNone) {
        v = vectorFromCompassDirection(dir);
        const float length = std::sqrt(v.x * v.x + v.y * v.y);
        if (length > 0) {
            v = gx::Vec2(v.x / length, v.y / length);
        }
    }
    V3f offset(8 * v.x, 4 * v.y, 0);
    if (offset.x == 0 && offset.y < 0) {
        offset.x = mirrored ? -4.0f : 4.0f;
    }
    if (offset.y > 0) {
        offset.y = 0;
    }
    return offset;
}

void itemuse::useLighter(int slot, System::Ent& hero)
{
    // The count is tested first because sheathSword acts as well as answers: a hero without a
    // lighter keeps the sword drawn.
    if (hero.gear->count(kItemLighter) <= 0 || GearSystem::sheathSword()) {
        return;
    }
    const CompassDir dir = hero.getAttackDir();
    hero.input->setCooldown(slot, kHandsCooldown);
    lockForAnimation(hero, "lighter");
    if (hero.profile->profile != nullptr) {
        hero.profile->profile->playSound("lighter", false, hero.eid, false);
    }
    const V3f offset = lighterOffset(dir, hero.render->flipX);
    const V3f& at = hero.position->pos;
    const uint32_t fire = AttackSystem::createLighter(V3f(at.x + offset.x, at.y + offset.y, at.z + offset.z), dir, false);
    if (fire == 0 || Entity::getComponent(RenderComponent::cid, fire) == nullptr) {
        return;
    }
    // The flame's sparks wait for its wind-up.
    const float delay = kAfterSheath * static_cast<float>(System::Ent::getAttack(fire).delay);
    // Scheduled on the flame, not the hero, and the position is read when the step runs, so the
    // sparks start where the flame is by then.
    Tick::scheduleForEntity(fire, delay, [](uint32_t flame) {
        const V3f& pos = System::Ent::getPosition(flame).pos;
        Anims::request(Anims::Effect("fireParticles", flame, pos, 0, 0.05f));
        Anims::request(Anims::Effect("fireTrail", flame, pos, 0, 0.05f));
    });
}
