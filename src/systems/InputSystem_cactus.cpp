// The cactus, eaten from its button: a heart back on the next step, then a
// psychedelic spell that shows the area's secrets and opens its spirit
// walls. Cacti eaten close together weaken each other: every cactus adds
// to one shared timer, and the more of it is left, the shorter and weaker
// the next spell.
#include <algorithm>
#include <cmath>
#include <string>

#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/CollisionSystem.h"
#include "systems/InputSystem_local.h"
#include "systems/RenderSystem.h"
#include "systems/SecretSystem.h"
#include "world/AreaPatterns.h"
#include "world/Dungeon.h"
#include "world/World.h"
#include "actions/GXAnimation.h"

namespace {

// Seconds each cactus adds to the shared timer: the span over which one
// cactus still weakens the next.
constexpr double kCactusSpan = 23.77;
constexpr double kFullSpell = 7.07;
constexpr double kUndergroundFactor = 1.5;
constexpr double kMinCooldown = 3.0;
constexpr float kSpellDelay = 1.0f;
constexpr float kZeroDelay = 3.82f;
constexpr float kSpiritDelay = 2.618f;
constexpr int kReveals = 8;
constexpr double kGlow = 60.0;
constexpr double kBlinkEvery = 0.2;
constexpr float kMindDelay = 2.0f;

// The heal of one cactus, a step after it is eaten: one heart up to the
// maximum, for a hero still standing.
void cactusHeal(uint32_t eid)
{
    System::Ent hero(eid);
    if (hero.health->empty() || hero.health->hp <= 0) {
        return;
    }
    HealthComponent& health = *hero.health;
    const int before = health.hp;
    health.hp = std::min(health.hp + Constants::hp(1), health.maxHp);
    if (hero.profile->profile != nullptr) {
        hero.profile->profile->playSound("heal", false, eid, false);
    }
    GameScene::setLife(health.hp);
    Anims::request(Anims::Effect("healingParticles", eid, hero.position->pos, health.hp - before, 1.118f));
}

// The spell of one cactus: D seconds of it at strength k, on the local
// player.
void cactusSpell(double d, double k)
{
    System::Ent hero(itemuse::localPlayer());
    if (hero.health->empty() || hero.health->hp <= 0) {
        return;
    }
    Lens::pushEffect(new Lens::Psychedelic(2 * d));
    itemuse::playCommonSound(k > 0.5 ? "psychedelic" : k > 0.25 ? "psychedelic2" : "psychedelic3");
    RenderSystem::setLivingGlowTimer(kGlow);
    if (k >= 0.25) {
        HealthComponent& health = *hero.health;
        const double duration = health.invincibleDuration;
        const int blinks = health.invincibleBlinks;
        health.invincibleDuration = d;
        health.invincibleTimer = d;
        health.invincibleBlinks = static_cast<int>(d / kBlinkEvery);
        Tick::scheduleForEntity(hero.eid, static_cast<float>(d), [duration, blinks](uint32_t eid) {
            System::Ent again(eid);
            if (again.health->full()) {
                again.health->invincibleDuration = duration;
                again.health->invincibleBlinks = blinks;
            }
        });
    }
    Tick::scheduleBeforeTick([] { Area::triggerZeroNPC(); }, kZeroDelay);
    Tick::scheduleBeforeTick([] { SecretSystem::revealSecrets(Area::area()); }, 0.0f, 1.0f, kReveals);
    Tick::scheduleBeforeTick([] { itemuse::openSpiritWalls(Area::area()); }, kSpiritDelay);
    CollisionSystem::activateAll(0, CollisionComponent::kActivateSpirit);
}

}  // namespace

double itemuse::cactusSpellDuration(double timer, int z)
{
    // The spell halves with every span of the timer still to run, down to
    // an eighth.
    const int n = std::min(static_cast<int>(std::ceil(timer / kCactusSpan)), 3);
    const double d = kFullSpell / static_cast<double>(1 << std::max(n, 0));
    return Constants::isUndergroundEntrance(z) ? d * kUndergroundFactor : d;
}

void itemuse::openSpiritWalls(Area& area)
{
    const V3f centre(area.size.x * 0.5f, area.size.y * 0.5f, area.size.z * 0.5f);
    const int radius = static_cast<int>(std::max<float>(area.size.x, area.size.y));
    SecretSystem::openSecretWall(centre, radius, kDoorSpirit);
}

void itemuse::useCactus(int slot, System::Ent& hero)
{
    GearComponent& gear = *hero.gear;
    if (gear.count(kItemCactus) <= 0) {
        return;
    }
    // The strength comes from the timer before this cactus adds to it; the
    // underground only lengthens the spell.
    const double plain = cactusSpellDuration(inputstate::cactusTimer, 0);
    const double k = plain / kFullSpell;
    const double d = cactusSpellDuration(inputstate::cactusTimer, World::getPos().z);
    inputstate::cactusTimer += kCactusSpan;

    gear.counts[kItemCactus] = gear.count(kItemCactus) - 1;
    gear.clamp();
    GameScene::setItemImage(slot, kItemCactus);
    GameScene::setCacti(gear.count(kItemCactus));
    gear.autoUnequipItem(slot);
    hero.input->setCooldown(slot, std::max(kMinCooldown, d));

    // A hero low on health eats faster.
    const Profile* profile = hero.profile->profile;
    if (profile != nullptr && hero.render->full()) {
        if (gx::Animation* eat = profile->getAnimation(RenderSystem::getAnimKey(hero, "eat", false),
                                                       hero.render->skin)) {
            eat->setDelayPerUnit(hero.health->hp < hero.health->maxHp / 2 ? 0.05f : 0.1f);
        }
    }
    Tick::scheduleForEntity(hero.eid, 0.0f, &cactusHeal);

    if (profile != nullptr) {
        profile->playSound("eat", false, hero.eid, false);
    }
    if (hero.render->full()) {
        hero.setAnimation("eat", 0, "idle", -1);
        hero.render->flags =
            (hero.render->flags & ~RenderComponent::kAnimOverridable) | RenderComponent::kAnimInputLocked;
    }
    if (hero.position->full()) {
        hero.position->lastPos = hero.position->pos;
    }
    Tick::scheduleBeforeTick([d, k] { cactusSpell(d, k); }, kSpellDelay);
    // In the last boss's area a cactus stirs the great mind as a
    // meditation does.
    if (Area::area().pattern == kPatternBossB) {
        Tick::scheduleBeforeTick(&itemuse::wakeTheMind, kMindDelay);
    }
}
