// The explored-map record, the map-reveal drones and the boss locator.
#include <algorithm>

#include "base/Constants.h"
#include "world/Dungeon.h"
#include "play/GameScene.h"
#include "play/GameScene_local.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "world/World.h"
#include "components/GearComponent.h"

// Where the drones' search for unexplored cells starts; invalid when no flight has an origin.
V3i GameScene::dronePos = V3i::INVALID;
V3i GameScene::bossPos = V3i::INVALID;

namespace {

// Holds a cell in one of its two forms, visited or known, as long as entries come through
// addMapPos; setMapPositions takes a list as it is.
std::vector<V3i> mapPositions;

int droneCount = 0;
double droneTimer = 0;
double biodroneTimer = 0;

// Items and patterns the boss locator asks about.
constexpr PatternType kPatternShipSmith = 125;
constexpr PatternType kPatternShipHangar = 127;
constexpr PatternType kPatternShipSystems = 129;
constexpr int kShipZ = -2;
constexpr int kLastDungeonZ = 10;
// The overworld store with the number flag "1".
constexpr uint64_t kFlagNumber1 = 0x100000000ull;
// The item set of a dungeon's switch key (Constants::getItemTypeForDungeonKey).
constexpr int kSwitchKey = 16;

// A known cell is stored with x complemented (always negative).
V3i visitedForm(const V3i& cell)
{
    // The complement is its own inverse and, unlike a minus sign, can also mark column 0: ~0 is
    // -1, ~4 is -5 and ~-5 is 4 again.
    return cell.x < 0 ? V3i(~cell.x, cell.y, cell.z) : cell;
}

V3i knownForm(const V3i& cell)
{
    return cell.x >= 0 ? V3i(~cell.x, cell.y, cell.z) : cell;
}

std::vector<V3i>::iterator find(const V3i& entry)
{
    return std::find(mapPositions.begin(), mapPositions.end(), entry);
}

}  // namespace

// ---- the record ---------------------------------------------------------------------------

const std::vector<V3i>& GameScene::getMapPositions()
{
    return mapPositions;
}

void GameScene::setMapPositions(const std::vector<V3i>& positions)
{
    mapPositions = positions;
}

// Adding (4,2,0) as known stores (-5,2,0). A later visit rewrites that same entry to (4,2,0), so
// the cell keeps its place in the list and is not doubled.
void GameScene::addMapPos(const V3i& cell, bool visited)
{
    const V3i v = visitedForm(cell);
    auto it = find(v);
    if (it != mapPositions.end()) {
        // A visit is never taken back: the gates and doors that open on
        // visited cells must stay open after a later reveal.
        return;
    }
    const V3i k = knownForm(cell);
    it = find(k);
    if (it != mapPositions.end()) {
        *it = visited ? v : k;
        return;
    }
    mapPositions.push_back(visited ? v : k);
}

// Flag 2 asks for visited cells, flag 1 for known ones, 3 for either; 0 gives false. The cell may
// be passed in either form.
bool GameScene::hasMapPos(const V3i& cell, unsigned flags)
{
    return ((flags & 2) != 0 && find(visitedForm(cell)) != mapPositions.end()) ||
           ((flags & 1) != 0 && find(knownForm(cell)) != mapPositions.end());
}

// Needs the plain form of the cell: with a complemented x, a step along x would move the wrong
// way.
bool GameScene::hasMapPos(const V3i& cell, Dir d, unsigned flags)
{
    V3i next = cell;
    addDir(d, next.x, next.y);
    return hasMapPos(next, flags);
}

int GameScene::countMapPositions(bool visited)
{
    int n = 0;
    for (const V3i& p : mapPositions) {
        // An entry with x at or above 0 but a negative y is counted neither as visited nor as
        // known.
        n += (visited ? p.x >= 0 && p.y >= 0 : p.x < 0) ? 1 : 0;
    }
    return n;
}

// ---- drones ----------------------------------------------------------------------------------

void GameScene::launchDrones()
{
    const V3i& current = World::getPos();
    if (current.z < 0 || current.z > kLastDungeonZ) {
        dronePos = V3i::INVALID;
        return;
    }
    // A new flight searches from where the hero is now; a launch during a
    // flight only lengthens it.
    if (droneCount <= 0 || !dronePos.isValid()) {
        dronePos = current;
    }
    // Launches add up, while a running timer is left alone, so a new launch does not delay the
    // next drone's report.
    droneCount += kDronesPerLaunch;
    if (droneTimer <= 0) {
        droneTimer += kDroneInterval;
    }
}

void GameScene::launchBioDrone()
{
    // Launching again during the countdown starts it over at the full delay.
    biodroneTimer = kBioDroneDelay;
}

int GameScene::getDroneCount()
{
    return droneCount;
}

void GameSceneLocal::tickDrones(double step)
{
    if (droneTimer > 0) {
        droneTimer = clampd0(droneTimer - step);
        // The timer is set again even after the last drone, runs out once more with a count of 0
        // and then rests. A launch in that last interval takes a new origin but keeps the running
        // timer.
        if (droneTimer <= 0 && droneCount > 0) {
            droneCount -= 1;
            droneTimer = GameScene::kDroneInterval;
            const V3i v = World::getUnexploredMapPos(GameScene::dronePos);
            // When no unexplored cell is found the drone is still used up.
            if (v.isValid()) {
                GameScene::addMapPos(v, false);
                if (v.z == World::getPos().z) {
                    GameScene::drawMap(World::getPos());
                }
            }
        }
    }
    if (biodroneTimer > 0) {
        biodroneTimer = clampd0(biodroneTimer - step);
        if (biodroneTimer <= 0) {
            // The position must be looked up before the redraw, because drawMap reads bossPos. It
            // may stay invalid when nothing is to be found.
            GameScene::resetBossPos();
            const V3i& boss = GameScene::bossPos;
            Kit::log("Bio-drone found boss pos %d,%d,%d", boss.x, boss.y, boss.z);
            GameScene::drawMap(World::getPos());
        }
    }
}

void GameSceneLocal::resetDrones()
{
    droneCount = 0;
    droneTimer = 0;
    biodroneTimer = 0;
    GameScene::dronePos = V3i::INVALID;
}

// ---- boss locator -------------------------------------------------------------------------------

void GameScene::resetBossPos()
{
    // The first matching case below decides, and bossPos stays invalid when none does. Forgetting
    // the shown position lets the locator play again even if the same cell is found. Hero 0 must
    // exist and have gear.
    bossPos = V3i::INVALID;
    GameSceneLocal::forgetShownBossPos();
    const V3i cur = World::getPos();
    const int level = Constants::getLevelZ(cur.z);
    const BossStatus status = World::getBossStatus(level);
    const GearComponent& gear = *hero(0)->gear;
    const int flasks = static_cast<int>(gear.count(kItemFlaskQuest));
    const int smith = static_cast<int>(gear.count(kItemDroidsmith));

    if (flasks == 2 && cur.z == 0) {
        bossPos = World::findFlag(0, kFlagStore | kFlagNumber1);
        return;
    }
    if (smith == 1 && cur.z == kShipZ) {
        bossPos = World::findPattern(kShipZ, kPatternShipSmith);
        return;
    }
    if (smith == 2 && (cur.z == kShipZ || cur.z == kLastDungeonZ)) {
        bossPos = World::findPattern(cur.z, cur.z == kShipZ ? kPatternShipHangar : kPatternShipSystems);
        return;
    }
    // The quest targets above are found whatever the boss status; everything below needs a tracked
    // boss.
    if (status != BossStatus::tracked) {
        return;
    }
    if (cur.z == 0) {
        const int b = World::getFirstUndefeatedBossZ();
        // On level 0 the target is the entrance that leads to the first undefeated boss's level.
        if (b >= 0) {
            bossPos = World::getEntrancePos(0, b);
        }
        return;
    }
    const uint64_t flags = World::getDungeon(cur.z).getFlags();
    // The switch comes first until its key item is carried, then the boss, then the goal. In a
    // dungeon with both switch and boss, picking up that item moves the target on to the boss.
    if ((flags & kDungeonBossSwitch) != 0 && gear.count(Constants::getItemTypeForDungeonKey(level, kSwitchKey)) == 0) {
        bossPos = World::findFlag(cur.z, kFlagBossSwitch);
    } else if ((flags & kDungeonBoss) != 0) {
        bossPos = World::findFlag(cur.z, kFlagBoss);
    } else if ((flags & kDungeonGoal) != 0) {
        bossPos = World::findFlag(cur.z, kFlagGoal);
    }
}

bool GameScene::hasBossPos()
{
    return bossPos.isValid();
}
