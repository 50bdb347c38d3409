// Puzzle and area completion: an area is won when no story action runs in
// it, no puzzle element is unsolved and none of its foes lives. The check
// is recomputed whenever something may have won the area and carries out
// all that follows: locks, the switch item's progress, the music, rewards,
// achievements and boss victories.
#include <cmath>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "world/Dungeon.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_numbers.h"
#include "world/World.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
#include "systems/DoorSystem.h"
#include "systems/ExitSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"

namespace {

// Compared with area.pattern in checkCompletion: an area of this pattern keeps its exits shut
// while a countdown is shown.
constexpr PatternType kPatternTowerBrain = 136;
constexpr AchievementType kAchievementDungeon1 = 3;
constexpr AchievementType kAchievementClear = 21;
constexpr AchievementType kAchievementClear2 = 22;
constexpr AchievementType kAchievementSurvive = 23;
constexpr float kHalfPi = 1.5707963f;

// The switch items of the area show how far the area is won.
void showSwitchProgress(float f, const GearComponent& gear)
{
    // The ids sit in a local vector, so nothing the overlay calls do to the component tables can
    // disturb the loop.
    const std::vector<uint32_t> eids = Entity::getAll(CollisionComponent::cid);
    for (uint32_t eid : eids) {
        auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        const ItemComponent& item = System::Ent::getItem(eid);
        if (collision == nullptr || (collision->flags & CollisionComponent::kActivateIncomplete) == 0 ||
            item.empty() || !Constants::isSwitch(item.type)) {
            continue;
        }
        // A switch item counts as done when the hero already has it or when f is exactly 1. At f =
        // 0.5 and not owned the overlay gets 0.5, false, false; owned at the same f it gets 1,
        // true, false.
        const bool owned = gear.count(item.type) > 0;
        const bool done = owned || f == 1.0f;
        // Clearing the bit makes this the last update for the entity, because the test above skips
        // it at the next check.
        if (done) {
            collision->flags &= ~uint64_t{CollisionComponent::kActivateIncomplete};
        }
        Anims::switchOverlay(eid, done ? 1.0f : f, done, done && !owned);
    }
}

// Needs the area's own flags and the level already worked out by checkCompletion. The last test
// stands outside the level test, so a boss area that is in no level can still earn it.
void grantAchievements(const Area& area, int z, int level, const System::Ent& hero)
{
    const bool boss = (area.flags & kFlagBoss) != 0;
    if (Constants::isLevel(level)) {
        if ((area.flags & kFlagSwordless) == 0 && World::checkDungeonCompletion(z)) {
            Game::setAchievement(level < 5 ? kAchievementClear : kAchievementClear2);
        }
        if (boss && area.styleChar != 'T') {
            // Level 1 gives 3 and level 9 gives 11; the clamp keeps a level outside 1 to 9 from
            // reaching the ids of other achievements.
            Game::setAchievement(kAchievementDungeon1 + clampi(level, 1, 9) - 1);
        }
    }
    if (boss && hero.health->full() && hero.health->hp <= Constants::hp(1.0f)) {
        Game::setAchievement(kAchievementSurvive);
    }
}

}  // namespace

int CollisionSystem::countPuzzleIncomplete()
{
    // The flag bit is itself the record of an unsolved element, so a handler must clear its bit
    // before it asks for this count.
    int n = 0;
    for (uint32_t eid : Entity::getAll(CollisionComponent::cid)) {
        if ((System::Ent::getCollision(eid).flags & CollisionComponent::kActivatePuzzle) != 0) {
            ++n;
        }
    }
    return n;
}

bool CollisionSystem::isPuzzleComplete()
{
    return countPuzzleIncomplete() <= 0;
}

bool CollisionSystem::isComplete()
{
    return !StorySystem::isRunningActions() && countPuzzleIncomplete() <= 0 &&
           AISystem::countLive(CollisionComponent::kFoe) == 0;
}

bool CollisionSystem::checkCompletion(Area& area)
{
    // Runs before the completion test, so a locked area shuts its doors even when false is
    // returned. The exits are shut once, and their closing is animated here only if no door entity
    // exists.
    if ((area.flags & kFlagLocked) != 0) {
        DoorSystem::lockDoors(area, true);
        if (!ExitSystem::areExitsLocked()) {
            ExitSystem::lockExits(true);
            if (Entity::getAll(DoorComponent::cid).empty()) {
                area.animateCloseExits();
            }
        }
    }
    const float f = area.getCompletionFactor();
    System::Ent& hero = *GameScene::hero(0);
    showSwitchProgress(f, *hero.gear);
    // The quarter sine falls slowly at first: f = 0 gives 1, f = 0.5 gives about 0.71 and f = 1
    // gives 0. An area without names gets 0.
    MusicSystem::setParameter("Intensity", area.hasNames() ? std::sin(clampf01(1.0f - f) * kHalfPi) : 0.0f);
    // The same three conditions as isComplete; a change to one belongs in both.
    if (StorySystem::isRunningActions() || countPuzzleIncomplete() > 0 ||
        AISystem::countLive(CollisionComponent::kFoe) != 0) {
        return false;
    }

    const int z = area.pos.z;
    const int level = Constants::getLevelZ(z);
    const bool inLevel = Constants::isLevel(level);
    const ItemType item = area.getItem();
    const uint64_t dungeonFlags = World::getDungeon(z).getFlags();
    // Must be read before the lock flag is cleared below, since it needs that flag still set. On a
    // later check of the same area it is therefore false unless the area was locked again.
    const bool doubleBoss = (area.flags & (kFlagLocked | kFlagBeforeBoss)) == (kFlagLocked | kFlagBeforeBoss) &&
                            (dungeonFlags & kDungeonDoubleBossRoom) != 0;

    area.clearFlags(kFlagLocked);
    DoorSystem::lockDoors(area, false);
    if (ExitSystem::areExitsLocked() && !(area.pattern == kPatternTowerBrain && RenderSystem::hasCountdown())) {
        ExitSystem::lockExits(false);
        area.animateOpenExits();
    }
    GearComponent& gear = *hero.gear;
    // The count test makes the reward and its cue happen once, although an area that stays won
    // comes through here at every check.
    if (Constants::isSwitch(item) && gear.full() && gear.count(item) < 1) {
        gear.counts[item] += 1;
        gear.clamp();
        if ((area.flags & kFlagBossSwitch) != 0 && (dungeonFlags & kDungeonDoubleBossRoom) == 0) {
            Anims::segue(World::findFlag(z, kFlagBeforeBoss), 3.0f);
        } else {
            Anims::puzzleComplete();
        }
        GameScene::drawMap(area.pos);
    }
    // Comes after the doors and exits are unlocked; source 0 means that no entity is the cause.
    activateAll(0, CollisionComponent::kActivateComplete);
    area.createRewardItem();
    StorySystem::onCompletion(area.pos);
    if (inLevel && (area.flags & kFlagDownstairs) != 0 && (area.flags & flagNumberBit(1)) != 0 &&
        area.hasLoopPosition("GateItem")) {
        area.removeLoopPosition("GateItem");
    }
    if ((area.flags & kFlagBoss) != 0) {
        World::unlockDoors(z);
    }
    grantAchievements(area, z, level, hero);
    const bool bossRoom = (area.flags & kFlagBoss) != 0 || doubleBoss;
    if (inLevel && bossRoom && (area.styleChar != 'T' || Constants::getExtra(z) == 6)) {
        // The first undefeated boss is asked for before this level is marked defeated below, since
        // that mark could change the answer.
        if (World::getBossStatus(0) == BossStatus::tracked && level == World::getFirstUndefeatedBossZ()) {
            World::setBossStatus(BossStatus::undefeated, 0);
        }
        // Keeps a repeated win from resetting the boss position or overwriting the victory time.
        if (World::getBossStatus(level) != BossStatus::defeated) {
            World::setBossStatus(BossStatus::defeated, level);
            GameScene::resetBossPos();
            World::setBossVictoryTime(Game::getPlayTime());
        }
    }
    if (MusicSystem::isMusicFile("event:/Boss") || MusicSystem::isMusicFile("event:/Miniboss")) {
        MusicSystem::fade(area, 4.0, "event:/AfterBoss");
    }
    return true;
}
