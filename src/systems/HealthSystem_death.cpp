// What happens when hit points reach 0: the activations it fires, the hit
// points remembered in the tile, indestructible things turning static, and
// the deaths of heroes, foes and bosses with their drops, counters and the
// boss's explosions. Every later step goes on the fixed-step clock and
// captures only the eid with its stamp (and the area), so it does nothing
// once its entity is gone, even when a new entity got the same id.
#include <cmath>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "scene/GXLayer.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "services/Steam.h"
#include "play/Tick.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem_local.h"
#include "systems/InputSystem.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"

namespace healthsystem {

namespace {

constexpr StatType kStatKills = 1;
constexpr StatType kStatBossKills = 2;
constexpr StatType kStatDeaths = 3;
constexpr AchievementType kAchievementSimukill = 19;

// This bit and the next are tested in a render component's flags. kLightNoRemove also has the
// value 0x20 but is tested in a light's flags, so the two are not interchangeable.
constexpr uint32_t kRenderNoZOrderOnDeath = 0x20;
constexpr uint32_t kRenderCannotSink = 0x2000;
constexpr uint32_t kLightNoRemove = 0x20;

// The boss drop, shared by every boss death and used up by its explosions.
int lifeCount = 0;
int diamondCount = 0;
int cactusCount = 0;
int bombCount = 0;
int superBombCount = 0;

// Takes one item out of the shared boss counts, or returns 0 when the draw finds nothing. Because
// the counts shrink with each call, the explosions of one death together never give more than
// bossDeath put in.
ItemType chooseBossDrop()
{
    // One draw decides everything. With 3 diamonds left, 0.02 fails the first test (it needs 5)
    // and gives a single diamond. 0.7 skips diamonds altogether, so the result is 0 once the other
    // four counts are empty, even if diamonds remain.
    const float r = drandf01();
    if (r < 0.03f && diamondCount > 4) {
        diamondCount -= 5;
        return kItemDiamond5;
    }
    if (r < 0.5f && diamondCount > 0) {
        diamondCount -= 1;
        return kItemDiamond;
    }
    // The order is a priority: the first count above 0 wins, so lives come out of this list only
    // after cacti, bombs and super bombs are used up. The pairs hold pointers so that the shared
    // counts themselves go down.
    const std::pair<int*, ItemType> rest[] = {
        {&cactusCount, kItemCactus},
        {&bombCount, kItemBomb},
        {&superBombCount, kItemSuperBomb},
        {&lifeCount, kItemLife},
    };
    for (const auto& entry : rest) {
        if (*entry.first > 0) {
            *entry.first -= 1;
            return entry.second;
        }
    }
    return 0;
}

// An entity without a profile answers false, so callers need no check of their own.
bool profileBool(const System::Ent& ent, const char* key)
{
    return ent.profile->profile != nullptr && ent.profile->profile->getAttribute(key).getInt() != 0;
}

const std::string& title(const System::Ent& ent)
{
    return ent.profile->profile != nullptr ? ent.profile->profile->getTitle() : kBlankStr;
}

bool isVisible(const System::Ent& ent)
{
    return ent.render->sprite != nullptr && ent.render->sprite->isVisible();
}

float spriteHeight(const System::Ent& ent)
{
    return spriteSize(ent).y;
}

bool sinksHere(const Area& area, const System::Ent& ent)
{
    TileType tile = 0;
    return (ent.render->flags & kRenderCannotSink) == 0 && area.doesTileSink(ent.position->pos, tile);
}

void recordDrop(Area& area, ItemType item, const V3f& pos)
{
    area.setItemStatus(ItemStatus(-1, item, pos, ItemStatus::hidden));
}

// Reacts only to the death of local player 0; other entities on the friends' side pass through
// without effect. During playback the game pauses instead, and neither the death statistic nor the
// death transition happens.
void heroDeath(System::Ent& target, System::Ent& source)
{
    if (target.eid != Game::getMyPlayerEid(0)) {
        return;
    }
    if (InputSystem::getPlaybackMode() == kPlaybackPlay) {
        Flux::transition(World::getPos(), target.eid, kFluxPause);
        return;
    }
    Kit::communityAddStat(kStatDeaths, 1);
    // A source of 0 means nothing caused the death, so there is no position to compare and the
    // hero keeps the direction it had.
    if (source.eid != 0 && source.position->full() && target.render->full()) {
        target.render->flipX = source.position->pos.x < target.position->pos.x;
    }
    Flux::transition(World::getPos(), target.eid, kFluxDeath);
}

// The body of a dead foe goes, all but what shows it (and, for a boss, what
// its explosions still need).
void cleanUpBody(uint32_t eid, bool bossKill, bool sinks)
{
    // Runs as a scheduled step after foeDeath has returned, since foeDeath and onDeath still read
    // these components through target.
    System::Ent body(eid);
    body.position->lastPos = body.position->pos;
    Entity::removeComponent(MoveComponent::cid, eid);
    Entity::removeComponent(InputComponent::cid, eid);
    // A body marked kNoRemove stays in the collision world, but as a static thing and no longer as
    // a foe. Otherwise the component goes, except for a boss, whose collision and AI stay until
    // the last step of bossDeath removes them.
    if (body.collision->full() && (body.collision->flags & CollisionComponent::kNoRemove) != 0) {
        body.collision->category = CollisionComponent::kStatic;
    } else if (!bossKill) {
        Entity::removeComponent(CollisionComponent::cid, eid);
    }
    Entity::removeComponent(AttackComponent::cid, eid);
    if (!bossKill) {
        Entity::removeComponent(AIComponent::cid, eid);
    }
    const bool keepsShadow = (System::Ent::getRender(eid).flags & kRenderNoZOrderOnDeath) != 0;
    if (sinks) {
        Entity::removeComponent(ReflectionComponent::cid, eid);
    }
    // A sinking body loses its shadow in any case; one that stays on the ground keeps it only if
    // its render flag says so.
    if (sinks || !keepsShadow) {
        Entity::removeComponent(ShadowComponent::cid, eid);
    }
    // The name has to be saved before the entity is destroyed. The Ent is built anew because the
    // one above was made before components were removed. A boss skips this here and is saved and
    // destroyed at the end of its explosions.
    if (!bossKill && GameScene::isFreeEid(eid)) {
        System::Ent dead(eid);
        Area::area().saveName(dead, false);
        GameScene::destroyAnyEid(eid);
    }
}

// Sets up the whole boss death in one call: length, drops and effects are fixed now, the rest is
// scheduled against the boss's eid. The entity must therefore stay alive until duration has
// passed, which is why cleanUpBody spares it when bossKill is set.
void bossDeath(Area& area, System::Ent& target, bool isBoss, const V3f& size)
{
    const GearComponent& gear = *GameScene::hero(0)->gear;
    const bool hidden = area.doHideItemInFoe();
    const bool metatron = title(target) == "Metatron";
    const bool inLevel = Constants::isLevel(area.pos.z);
    // Worked lengths: in a level 60 * 0.12 + 0.2 = 7.4 s, elsewhere 30 * 0.12 + 0.2 = 3.8 s, for
    // Metatron 70 * 0.16 + 0.2 = 11.4 s. A small boss, or one hiding the area's item, takes 2 s
    // without a sequence. An explosion size of 6,4 just reaches the limit of 10; 5,4 does not.
    int count = inLevel ? 60 : 30;
    float interval = 0.12f;
    float firstDelay = 0.2f;
    float duration = 0.0f;
    bool sequence = true;
    if (metatron) {
        count = 70;
        interval = 0.16f;
        duration = 70 * 0.16f + 0.2f;
    } else if (!hidden && size.x + size.y >= 10.0f) {
        duration = static_cast<float>(count) * interval + firstDelay;
    } else {
        firstDelay = 2.0f;
        duration = 2.0f;
        sequence = false;
    }
    if (isBoss) {
        Kit::communityAddStat(kStatBossKills, 1);
    }
    // With an item hidden in the boss the only drops are three lives, which the first three calls
    // of chooseBossDrop that get past the diamonds hand out. Container items are filled in only if
    // the hero owns a container for them.
    if (hidden) {
        lifeCount = 3;
        diamondCount = cactusCount = bombCount = superBombCount = 0;
    } else if (!metatron) {
        lifeCount = 12 + static_cast<int>(drand(12));
        diamondCount = 20 + static_cast<int>(drand(15));
        cactusCount = gear.countCactusContainers() > 0 ? 1 + static_cast<int>(drand(2)) : 0;
        bombCount = gear.countBombContainers() > 0 ? 1 + static_cast<int>(drand(3)) : 0;
        superBombCount = gear.countSuperBombContainers() > 0 ? 1 + static_cast<int>(drand(2)) : 0;
    }
    Lens::pushEffect(new Lens::Shake(duration, 0.5f));
    Profile::get(kCommon)->playSound("release", false, 0, true);
    const V3f& pos = target.position->pos;
    // The zoom is left out of the 2 s death. At 3.8 s the last argument is 2.182, at 7.4 s it is
    // 5.782.
    if (!metatron && duration > 3.236f) {
        Anims::zoomInOn(gx::Vec2(pos.x, pos.y + 0.5f * spriteHeight(target)), 0.808f, 1.618, duration - 1.618);
    }
    HealthComponent& health = *target.health;
    // Timer and duration are set together so that the dying body stays invincible for the whole
    // sequence. Blinks are recomputed only if it blinked already: 2 s gives 10. A real boss then
    // has them set to 0.
    health.invincibleDuration = duration;
    health.invincibleTimer = duration;
    if (health.invincibleBlinks > 0) {
        health.invincibleBlinks = static_cast<int>(duration / 0.2f);
    }
    if (isBoss) {
        health.invincibleBlinks = 0;
    }
    target.collision->damage = 0;
    // Putting lastPos 4 units aside and 2 up or down, each with a random sign, makes the body
    // jitter until the step at firstDelay sets lastPos back to pos. That is 0.2 s with a sequence
    // and the full 2 s without one.
    target.position->lastPos =
        pos + V3f(drandf() > 0 ? 4.0f : -4.0f, drandf() > 0 ? 2.0f : -2.0f, 0.0f);

    const uint32_t eid = target.eid;
    Tick::scheduleForEntity(eid, firstDelay, [](uint32_t boss) {
        System::Ent b(boss);
        b.position->lastPos = b.position->pos;  // the jitter stops
    });
    // Has an effect only if the boss still exists after 5 s; in the 2 s and 3.8 s deaths it may
    // have been destroyed by then.
    Tick::scheduleForEntity(eid, 5.0f, [](uint32_t boss) {
        System::Ent b(boss);
        if (b.render->full() && b.profile->profile != nullptr && b.profile->profile->hasAnimation("explode")) {
            b.render->setAnimation("explode", 0);
        }
    });
    if (sequence) {
        // The drop is chosen when each explosion fires, not when it is scheduled, so every one
        // sees the counts the earlier ones left. size is copied because this function has returned
        // by then.
        Tick::scheduleForEntity(eid, firstDelay, interval, count,
                                [size](uint32_t boss) { Anims::bossExplosion(boss, V2f(size.x, size.y), chooseBossDrop()); });
    }
    if (target.profile->profile != nullptr) {
        target.profile->profile->playSound("explode", false, eid, true);
    }
    // The final burst sets off count explosions at once, also after a sequence, and hands out what
    // is left in the counts. It needs the boss's position, so it must come before the next step,
    // which is due at the same moment and may destroy the boss.
    Tick::scheduleForEntity(eid, duration, [count](uint32_t boss) {
        for (int i = 0; i < count; ++i) {
            Anims::bossExplosion(boss, V2f(52.0f, 32.0f), chooseBossDrop());
        }
        Area& here = Area::area();
        const ItemType item = here.getItem();
        // The area's item appears only if the hero does not have it yet, so beating the boss again
        // does not give a second one.
        if (item != kItemEnding && here.doHideItemInFoe() && GameScene::hero(0)->gear->count(item) < 1) {
            here.createItem(item, System::Ent::getPosition(boss).pos, true, V3f(0.0f, 0.1f, 30.0f), 0.0f);
        }
    });
    StorySystem::setStatus("bossVictoryStart", true);
    const V3i areaPos = area.pos;
    Tick::scheduleForEntity(eid, duration, [areaPos](uint32_t boss) {
        // If the player has left the area meanwhile, Area::area() would be a different one, and
        // its drops, completion and saved names must not be touched.
        if (World::getPos() != areaPos) {
            return;
        }
        Area& here = Area::area();
        System::Ent b(boss);
        const ItemType item = b.health->spawnItem;
        if (item != 0 && item != kItemEnding) {
            recordDrop(here, item, b.position->pos);
        }
        // These are the two components cleanUpBody left on the boss. They go before
        // checkCompletion so that the check no longer meets them.
        Entity::removeComponent(AIComponent::cid, boss);
        Entity::removeComponent(CollisionComponent::cid, boss);
        CollisionSystem::checkCompletion(here);
        StorySystem::setStatus("bossVictory", true);
        if (GameScene::isFreeEid(boss)) {
            System::Ent dead(boss);
            here.saveName(dead, true);
            GameScene::destroyAnyEid(boss);
        }
    });
    MusicSystem::fade(area, duration, "event:/AfterBoss");
    // Put off to before a tick, so that further deaths do not start in the middle of this one.
    Tick::scheduleBeforeTick([eid]() { AISystem::killAll(CollisionComponent::kFoe, eid); }, 0.0f);

    const uint32_t blocker = area.autoEntity("PreventCompletion", pos);
    auto* ai = static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, blocker));
    if (ai != nullptr && ai->full()) {
        // Holds the blocker for at least 30 intervals and at most 60 s. The 2 s death is raised to
        // 30 * 0.12 = 3.6; 7.4 s stays as it is.
        ai->timer = clampf(duration, 30.0f * interval, 60.0f);
    }
    area.saveName(target, true);
}

// Handles each dead foe and decides whether it gets the boss treatment. That depends on an
// explosion size in the profile, not on the boss attribute: a boss without a size dies like an
// ordinary foe.
void foeDeath(Area& area, System::Ent& target)
{
    const bool sinks = sinksHere(area, target);
    const bool isBoss = profileBool(target, "boss");
    V3f size;
    if (target.profile->profile != nullptr) {
        const std::vector<double> xy = target.profile->profile->getAttribute("health.explosionsSize").getFloats(',');
        // Fewer than two numbers leave size at zero, which means an ordinary death.
        if (xy.size() >= 2) {
            size = V3f(static_cast<float>(xy[0]), static_cast<float>(xy[1]), 0.0f);
        }
    }
    bool bossKill = size.x != 0.0f || size.y != 0.0f;
    if (bossKill) {
        // When several bosses fight together, only the last one to fall explodes. This relies on
        // target itself no longer counting as alive here.
        for (uint32_t eid : Entity::getAll(AIComponent::cid)) {
            const System::Ent other(eid);
            if (profileBool(other, "boss") && AISystem::isAlive(other)) {
                bossKill = false;
                break;
            }
        }
    }
    Kit::communityAddStat(kStatKills, 1);
    Game::trackFoes(title(target));
    foeKillsThisTick += 1;
    // Reached with the fourth kill counted, since the counter has already been raised for this
    // one.
    if (foeKillsThisTick > 3) {
        Game::setAchievement(kAchievementSimukill);
    }
    // The body keeps its components until the scheduled clean-up, so it is made inactive and
    // harmless at once.
    if (target.ai->full()) {
        target.ai->active = false;
    }
    target.collision->damage = 0;
    target.collision->damageRefresh = 0;

    HealthComponent& health = *target.health;
    // Bosses are left out because their last step records the drop, and important items because
    // onDeath has already created them. An invisible foe leaves nothing.
    if (health.full() && isVisible(target) && !bossKill && (health.flags & HealthComponent::kImportantItem) == 0) {
        const System::Ent& hero = *GameScene::hero(0);
        // In areas with z 0 a life is dropped from the loot while the hero is at full health; this
        // has to happen before the drop is recorded.
        if (area.pos.z == 0 && health.spawnItem == kItemLife && hero.health->hp >= hero.health->maxHp) {
            health.spawnItem = 0;
        }
        if ((health.flags & HealthComponent::kScannedItem) == 0 && health.spawnItem != 0) {
            recordDrop(area, health.spawnItem, target.position->pos);
        }
    }
    Tick::scheduleForEntity(target.eid, 0.0f, [bossKill, sinks](uint32_t eid) { cleanUpBody(eid, bossKill, sinks); });
    if (isVisible(target) && area.pattern != kSpherePattern) {
        const V3f& pos = target.position->pos;
        // This size is the sprite's and hides the outer one for this block only; bossDeath below
        // still gets the explosion size.
        const gx::Vec2 size = spriteSize(target);
        gx::Layer* layer = GameScene::getMainLayer();
        if ((health.flags & HealthComponent::kNoBlood) == 0 && layer != nullptr) {
            const int drops = 3 + static_cast<int>(drand(9));
            Anims::blood(*layer, gx::Vec2(pos.x, pos.y), size, drops, gx::Color3B::BLACK, 15.0f, 61.8f);
        }
        Lens::pushEffect(new Lens::Shake(0.309, 1.25f));
        Anims::smoke(gx::Vec2(pos.x, pos.y + 0.5f * 0.707f * size.y), size * 0.707f, 3, 2.0f, 0.75f, 60,
                     gx::Color3B::WHITE, 0.0f);
        Anims::lightBeam(gx::Vec2(pos.x, pos.y), 0.5f, gx::Color3B::WHITE, 2.0f);
    }
    if (!bossKill) {
        area.saveName(target, isBoss);
        // checkCompletion stands first on purpose of order: it has to run for every ordinary foe,
        // and behind isBoss it would be skipped for most of them.
        if (CollisionSystem::checkCompletion(area) && isBoss && !MusicSystem::hasSilenceTimer()) {
            area.ambienceFilename = "event:/AfterBoss";
        }
        return;
    }
    bossDeath(area, target, isBoss, size);
}

}  // namespace

// Content size of the sprite, or zero for an entity without one, so effects can be sized without a
// null check.
gx::Vec2 spriteSize(const System::Ent& ent)
{
    if (ent.render->sprite == nullptr) {
        return gx::Vec2::ZERO;
    }
    const gx::Size& size = ent.render->sprite->getContentSize();
    return gx::Vec2(size.width, size.height);
}

// Guards a delayed step. The stamp tells the same entity from a new one that reuses its id, a
// stamp of 0 never matches, and the area must still be the current one.
bool stillThere(uint32_t eid, uint64_t stamp, const V3i& areaPos)
{
    return stamp != 0 && Entity::getStamp(eid) == stamp && World::getPos() == areaPos;
}

void storeHP(const HealthComponent& health, Area& area)
{
    // Turns storePos into a block column and row. Only x is shifted by half a block: 3.5 blocks
    // across gives column 3, while 2.0 blocks up gives row 2.
    const int x = static_cast<int>(std::lroundf(health.storePos.x / Blocks::blockSizeX - 0.5f));
    const int y = static_cast<int>(std::lroundf(health.storePos.y / Blocks::blockSizeY));
    // Stored one higher than hp, so that 0 hit points is written as 1 and stays distinct from a 0
    // in the block data.
    Blocks::setData(area.pos, x, y, static_cast<unsigned>(health.hp + 1));
}

// Makes a thing that cannot be used up: it gets full hit points again, is flagged to recharge at
// once, and becomes static with the elements taken out of its collision mask. Code that runs later
// in onDeath therefore sees hp at maxHp, not 0.
void rechargeOnDeath(System::Ent& ent, Area& area)
{
    (void)area;
    HealthComponent& health = *ent.health;
    if (health.empty()) {
        return;
    }
    health.flags |= HealthComponent::kInstantRecharge;
    health.hp = health.maxHp;
    if (ent.collision->full()) {
        ent.collision->mask &= ~kElements;
        ent.collision->category = CollisionComponent::kStatic;
    }
    if (ent.profile->profile != nullptr && ent.profile->profile->getTitle() == "Pillar") {
        // The profile is replaced in a later step, because onDeath goes on using the present
        // components after this returns.
        Tick::scheduleForEntity(ent.eid, 0.0f, [](uint32_t eid) {
            Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent("Static"));
        });
    }
}

// Runs the steps shared by all deaths, then branches by side to heroDeath, foeDeath or plain AI
// removal. Activations come first, while the collision data is still as it was in life. Removals
// of target's own components are scheduled, since the code further down still reads them.
void onDeath(Area& area, System::Ent& target, System::Ent& source)
{
    const uint32_t eid = target.eid;
    if ((target.collision->flags & CollisionComponent::kActivateZeroHP) != 0) {
        CollisionSystem::activate(eid, source.eid, CollisionComponent::kActivateZeroHP);
    }
    if ((target.collision->flags & CollisionComponent::kActivatePuzzle) != 0) {
        CollisionSystem::activate(eid, source.eid, CollisionComponent::kActivatePuzzle);
    }
    HealthComponent& health = *target.health;
    if ((health.flags & HealthComponent::kNoRechargeOnDeath) != 0) {
        health.rechargeDuration = 0;
        health.rechargeTimer = 0;
    }
    if ((health.flags & HealthComponent::kInstantRechargeOnDeath) != 0) {
        // Must come before rechargeOnDeath, which refills hp; the tile would otherwise remember
        // maxHp. Clearing the flag keeps this entity from being stored here again.
        if ((health.flags & HealthComponent::kStoreHP) != 0) {
            storeHP(health, area);
            health.flags &= ~uint64_t{HealthComponent::kStoreHP};
        }
        rechargeOnDeath(target, area);
    }
    // These items are created on the spot. Setting spawnItem to 0 keeps foeDeath from recording
    // the same item a second time.
    if ((health.flags & (HealthComponent::kImportantItem | HealthComponent::kScannedItem)) != 0 &&
        health.spawnItem != kItemEnding) {
        area.createItem(health.spawnItem, target.position->pos, true, V3f(0.0f, 0.1f, 30.0f), 0.0f);
        health.spawnItem = 0;
    }
    if (target.input->full()) {
        target.input->clearDirection();
    }
    if (target.ai->full()) {
        target.ai->dir = -1;
        target.ai->path.clear();
        // An invalid area goes with the emptied path, so no stale route is taken for one of the
        // current area.
        target.ai->pathArea = V3i::INVALID;
    }
    if (target.render->full()) {
        Anims::death(eid, area.isActive());
        target.render->flags &= ~uint32_t{kRenderFrozen};
        TileType tile = 0;
        // The same test as sinksHere, repeated because the tile type is needed for the animation.
        // The position is removed in a later step, as foeDeath still reads it.
        if ((target.render->flags & kRenderCannotSink) == 0 && area.doesTileSink(target.position->pos, tile)) {
            Tick::scheduleForEntity(eid, 0.0f,
                                    [](uint32_t id) { Entity::removeComponent(PositionComponent::cid, id); });
            Anims::sinkOrFall(target.render->sprite, tile, false);
        }
    }
    // The component goes after 0.5 s, as long as the shrinking takes. A light marked to stay
    // shrinks too but keeps its component.
    if (target.light().full()) {
        if ((target.light().flags & kLightNoRemove) == 0) {
            Tick::scheduleForEntity(eid, 0.5f, [](uint32_t id) { Entity::removeComponent(LightComponent::cid, id); });
        }
        Anims::shrinkLight(eid, 0.5f);
    }
    if (target.attack->full() && target.attack->boxEid != 0) {
        area.deleteEntity(target.attack->boxEid);
    }
    if ((target.collision->flags & CollisionComponent::kNoRemove) == 0) {
        area.deleteChildren(eid);
    }
    // Sides are judged by baseCategory because rechargeOnDeath may just have turned category into
    // kStatic.
    const uint64_t base = target.collision->baseCategory;
    if ((base & CollisionComponent::kFriend) != 0) {
        heroDeath(target, source);
    } else if ((base & CollisionComponent::kFoe) != 0) {
        foeDeath(area, target);
    } else if (target.ai->full() && (target.ai->flags & AIComponent::kNoRemoveOnDeath) == 0 &&
               (target.collision->category & CollisionComponent::kFriend) == 0 && !GameScene::isFreeEid(eid)) {
        Tick::scheduleForEntity(eid, 0.0f, [](uint32_t id) { Entity::removeComponent(AIComponent::cid, id); });
    }
}

}  // namespace healthsystem
