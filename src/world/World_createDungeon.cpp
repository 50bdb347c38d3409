// Dungeon-shaped levels: the ten dungeons and the extra levels with a style
// of their own (the tower's upper floors, the acid dungeon's depths). The
// style's attributes give the room layout's numbers and the items it must
// hold; each room of the layout becomes one area with its exits, doors,
// pattern, foes and tiles.
//
// The table index is put back when a level is done, so a dungeon's draws
// never shift the levels built after it.
#include <algorithm>
#include <cmath>
#include <map>

#include "area/Area.h"
#include "world/Blocks.h"
#include "look/Kit_display.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "world/World_local.h"

using namespace worldstate;

namespace {

// Each failed try is cleared away and its number handed to the next generate call, so after ten
// failures the level is given up and createDungeonZ returns false.
constexpr int kMaxTries = 10;
constexpr int kSwitchGate = 16;  // the boss switch's doors

// Several values are bases that code adds to, so their runs must stay contiguous. kPatBossSwitch1,
// kPatBeforeBoss1, kPatBoss1 and kPatEntrance1 take num, 0 to 9, which gives 25-34, 35-44, 45-54
// and 86-95. The tease patterns 21 to 24 follow the order south, west, north, east.
enum : PatternType {
    kPatJunction = 10,
    kPatCorridor = 11,
    kPatStairs = 12,
    kPatStairs2 = 13,
    kPatTeaseS = 21,
    kPatTeaseE = 24,
    kPatBossSwitch1 = 25,
    kPatBeforeBoss1 = 35,
    kPatBoss1 = 45,
    kPatBossB = 55,
    kPatGoal = 56,
    kPatEntrance1 = 86,
    kPatRefill = 114,
    kPatShipSystems = 129,
    kPatShipEngine = 130,
    kPatTowerBrain = 136,
    kPatTowerJunction = 137,
    kPatTowerJunctionStairs = 138,
};
// With 3 keys the item looked for is 179 + 3 = 182, after getItemTypeForZ has adapted it to level
// 1.
constexpr ItemType kFirstKeyBase = 179;  // plus the key count: the first dungeon's last key

// A count of the layout: the range's ends cut to integers, t of the way
// through, kept within lo..hi.
int countOf(const ValTree& attributes, const char* key, float t, int lo, int hi)
{
    // The final clamp matters when t leaves 0..1, as on level 10 where it is 1.125, and when the
    // style gives ends beyond what the layout accepts. A range of 4-12 with t 0.5 gives 8.
    const V2f range(attributes.getChild(key).getStr(), '-');
    return clampi(withinRange(static_cast<int>(range.x), static_cast<int>(range.y), t), lo, hi);
}

// Only x and y are compared, so the position must belong to the same level the path was made for.
// An empty path matches nothing.
bool onPath(const CellList& path, const V3i& pos)
{
    return std::find(path.begin(), path.end(), Cell(pos.x, pos.y)) != path.end();
}

// The items the layout must hold, in their order.
std::vector<ItemType> layoutItems(int z, int levelZ, char sc, bool isTower3, const ValTree& attributes,
                                  uint64_t dungeonFlags)
{
    // Building the list uses up shared state: the fronts of levelItems and goalItems are removed,
    // and another dungeon's goal room may be emptied. It must therefore run once per level, which
    // is why createDungeonZ calls it before the tries and gives each try the same list.
    std::vector<ItemType> items;
    if (!world.levelItems.empty()) {
        items.push_back(world.levelItems.front());
        world.levelItems.erase(world.levelItems.begin());
    } else if ((dungeonFlags & kDungeonBoss) && !Constants::isLevel(z)) {
        // With no level item left, an extra level with a boss takes over the item of its main
        // dungeon's goal room. The goal area is emptied so the item does not exist twice, and the
        // main dungeon has to be built first or there is nothing to take.
        const DungeonRoom& goal = World::getDungeon(levelZ).findRoom(kFlagGoal);
        if (goal.pos.isValid()) {
            Area& area = areaGuaranteed(goal.pos);
            items.push_back(area.getItem());
            area.setItems({});
        }
    }
    for (const std::string& key : attributes.getChild("items").getStrs(',')) {
        ItemType it = Constants::getItemTypeForZ(Constants::getItemType(key), levelZ);
        // Setting the type to 0 drops the item, since only nonzero types reach the list below.
        if (Constants::isLifeContainer(it) && levelZ == 9) {
            it = 0;
        }
        // A bomb container still waiting in goalItems is handed out from that list, so taking it
        // here as well would place it twice.
        if (Constants::isBombContainer(it) && has(world.goalItems, it)) {
            continue;
        }
        if (it != 0) {
            items.push_back(it);
        }
    }
    // Entry z - 1 belongs to level z and 0 means no extra item. The test for z > 0 comes first so
    // that level 0 never reads index -1.
    if (z > 0 && static_cast<size_t>(z) <= world.extraItems.size() && world.extraItems[static_cast<size_t>(z - 1)] != 0) {
        items.push_back(world.extraItems[static_cast<size_t>(z - 1)]);
    }
    if (!world.goalItems.empty()) {
        items.push_back(world.goalItems.front());
        world.goalItems.erase(world.goalItems.begin());
    }
    if (sc == 'T') {
        // Zeros go first so that the index below counts real items only.
        items.erase(std::remove(items.begin(), items.end(), 0), items.end());
        if (!isTower3 && !Constants::isLevel(z)) {
            // Each of these tower floors gets one item of the list by its extra number: extra 5
            // takes the first, extra 6 the second, extra 7 the third. A map is left out, which
            // leaves the floor with an empty list.
            const int i = Constants::getExtra(z) - 5;
            const ItemType g = i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : 0;
            items.clear();
            if (!Constants::isMap(g)) {
                items.push_back(g);
            }
        }
    }
    return items;
}

// The tease pattern of a chest room: the side whose tease door has the
// longest way back; 0 when none.
PatternType teasePattern(const std::vector<DungeonDoor>& doors, CompassDir& side)
{
    // The map holds one door per direction and is walked in direction order. Because only a
    // strictly longer path replaces the best, a tie goes to the lowest direction value, whatever
    // order the doors came in.
    std::map<int, const DungeonDoor*> byDir;
    for (const DungeonDoor& door : doors) {
        if (door.flags & kDoorFlagTease) {
            byDir[door.dir] = &door;
        }
    }
    if (byDir.empty()) {
        return 0;
    }
    auto best = byDir.begin();
    for (auto it = byDir.begin(); it != byDir.end(); ++it) {
        if (it->second->path.size() > best->second->path.size()) {
            best = it;
        }
    }
    // The side is written only when a tease door exists, so the caller has to give it a starting
    // value.
    side = static_cast<CompassDir>(best->first);
    switch (best->first) {
    case kCompassS:
        return kPatTeaseS;
    case kCompassW:
        return kPatTeaseS + 1;
    case kCompassN:
        return kPatTeaseS + 2;
    case kCompassE:
        return kPatTeaseE;
    default:
        return 0;
    }
}

// Only open walls leading to the target become regular doors; locked and other types keep theirs.
// It is used on the neighbour of a tease room, so that both sides of the shared wall agree.
void openTowards(std::vector<DungeonDoor>& doors, const V3i& target)
{
    for (DungeonDoor& door : doors) {
        if (door.pos == target && door.type == kDoorOpenWall) {
            door.type = kDoorRegular;
        }
    }
}

}  // namespace

// Each end is checked by itself, and one that is zero or negative becomes 1. A range of 0.8-0 thus
// gives 0.8 to 1.
void worldstate::readFrictionRange(const std::string& text, float& lo, float& hi)
{
    const V2f range(text, '-');
    lo = range.x <= 0 ? 1.0f : static_cast<float>(range.x);
    hi = range.y <= 0 ? 1.0f : static_cast<float>(range.y);
}

// Maps a stairs number to a cell of one of five extra levels. Number 1 has extra level 0 to
// itself; after that two numbers share a level, so 2 and 3 give x 0 and 1 of extra level 1, and 4
// and 5 those of extra level 2. From 10 up the clamp to 4 makes numbers reuse the cells of 8 and
// 9.
V3i worldstate::stairsExit(int z, int n)
{
    const int m = n == 1 ? 0 : clampi(n / 2, 1, 4);
    const int c = n == 1 ? 0 : n % 2;
    return V3i(c, 0, Constants::getExtraLevelZ(z, m));
}

// The level's links reach into others, so maze 0 and, for extra levels from 5 up, the dungeon they
// hang from must be built before. A false return means that no layout was found, with the reason
// left in the world's error.
bool worldstate::createDungeonZ(int z)
{
    // The guard lives until the function returns, so the index is also put back when no layout
    // could be made.
    const Kit::DrandIndexGuard keep;
    const ValTree& attributes = World::getData(z).getChild("attributes");
    const int levelZ = Constants::getLevelZ(z);
    const char sc = World::getStyleChar(levelZ);
    // Offset into the per-style pattern runs: style 1 gives 0, style 9 gives 8 and the tower gives
    // 9. The clamp keeps any other style character inside a run of ten.
    const int num = sc == 'T' ? 9 : clampi(sc - '1', 0, 9);
    const bool isTower3 = sc == 'T' && World::getStyleKey(z) == "tower3";
    const bool swordless = World::isSwordless(z);
    const DungeonType shape = static_cast<DungeonType>(Kit::parseEnumWord(attributes.getChild("shape").getStr(), *Words::kDungeonTypes));
    const int shapeWidth = static_cast<int>(attributes.getChild("width").getInt());
    const int shapeHeight = static_cast<int>(attributes.getChild("height").getInt());
    int wallMin = 1;
    int wallMax = 1;
    getWallThicknessRange(World::getData(z), wallMin, wallMax);
    // Progress through the main levels: level 1 gives 0, level 5 gives 0.5 and level 9 gives 1.
    const float t = static_cast<float>(z - 1) * 0.125f;
    const int numRooms = countOf(attributes, "numRooms", t, 3, 255);
    const int numKeys = countOf(attributes, "numKeys", t, 0, 16);
    const int numPuzzles = countOf(attributes, "numPuzzles", t, 0, 64);
    const int numSecrets = countOf(attributes, "numSecrets", t, 0, 64);
    const int numDarkRooms = countOf(attributes, "numDarkRooms", t, 0, 2);
    const int numOpenWalls = countOf(attributes, "numOpenWalls", t, 0, 64);
    const int numTunnels = countOf(attributes, "numTunnels", t, 0, 3);
    float frictionLo = 1;
    float frictionHi = 1;
    readFrictionRange(attributes.getChild("friction").getStr(), frictionLo, frictionHi);
    const V2f outdoorness(attributes.getChild("outdoorness").getStr(), '-');
    const V2f lightness(attributes.getChild("lightness").getStr(), '-');
    const std::string& goalTeleport = attributes.getChild("goalTeleport").getStr();
    const uint64_t constantDamage =
        static_cast<uint64_t>(Kit::parseFlags(attributes.getChild("constantDamage").getStr(), *Words::kFilters));
    const uint64_t dungeonFlags =
        static_cast<uint64_t>(Kit::parseFlags(attributes.getChild("flags").getStr(), *Words::kDungeonFlags));

    const std::vector<ItemType> items = layoutItems(z, levelZ, sc, isTower3, attributes, dungeonFlags);

    Dungeon* made = nullptr;
    {
        // The lock covers only finding or adding the entry. The rest of the build works through
        // the pointer without it, so the code relies on the entry keeping its place in the map.
        const MapsLock lock;
        made = &world.dungeons[z];
    }
    Dungeon& dungeon = *made;
    bool generated = false;
    std::string lastError;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        if (dungeon.generate(shape, shapeWidth, shapeHeight, z, numRooms, numKeys, numPuzzles, numSecrets,
                             numDarkRooms, numOpenWalls, numTunnels, items, dungeonFlags, tries)) {
            if (tries > 0 && verbosity > 0) {
                Kit::log("Dungeon succeeded after %d tries", tries);
            }
            generated = true;
            break;
        }
        if (verbosity > 0) {
            dungeon.log();
            Kit::log("Dungeon %d failed to generate\n  %s", z, world.error.c_str());
        }
        // The reason is saved before the world's error is wiped: a later success must leave no
        // stale error, while a last failure still has to report one.
        lastError = world.error;
        dungeon.clear();
        world.error.clear();
    }
    if (!generated) {
        // The attempt's log and the caller need the reason of the last try.
        World::setError(lastError.empty() ? "Dungeon " + std::to_string(z) + " failed to generate" : lastError);
        return false;
    }
    if (!items.empty() && verbosity > 2) {
        Kit::log("  %d, %s (%c), gate %s, goal %s, tile %s", z, World::getStyleKey(z).c_str(), sc,
                 Constants::getItemKey(items.back()).c_str(), Constants::getItemKey(items.front()).c_str(),
                 Words::reverseLookup(*Words::kGates, world.gateTiles[z + 1]).c_str());
    }
    const V3i entrancePos = dungeon.findRoom(kFlagEntrance).pos;
    const V3i beforeBossPos = dungeon.findRoom(kFlagBeforeBoss).pos;
    CellList path;
    // In style 7 the way between the first downstairs room and the layout's first room is kept
    // free of locked doors. If either room is missing the path stays empty and the unlocking below
    // matches no room.
    if (sc == '7' && !dungeon.getRooms().empty()) {
        const V3i from = dungeon.findRoom(kFlagDownstairs | flagNumberBit(1)).pos;
        const V3i to = dungeon.getRooms().front().pos;
        if (from.isValid() && to.isValid()) {
            dungeon.getPath(Cell(from.x, from.y), Cell(to.x, to.y), path, 2048);
        }
    }
    // The storage covers the whole grid, not just the rooms, because cells without a room are
    // filled with wall further down.
    Blocks::alloc(z, dungeon.getWidth(), dungeon.getHeight(), kAreaW, kAreaH);

    // Rooms are read by index: the tease rule may change the doors of a
    // room not yet built.
    const size_t roomCount = dungeon.getRooms().size();
    for (size_t index = 0; index < roomCount; ++index) {
        const DungeonRoom& room = dungeon.getRooms()[index];
        const V3i pos = room.pos;
        uint64_t flags = room.flags;
        Area& area = areaGuaranteed(pos);
        // This is a copy: the rules below change the doors the area receives, while the layout
        // keeps this room's doors as generated.
        std::vector<DungeonDoor> doors = room.doors;
        // Both numbers are drawn for each room before any rule is applied. Swapping them, or
        // drawing one only when needed, would change the friction and walls of this room and those
        // after it.
        const float roomFriction = clampf01(mixf(frictionLo, frictionHi, drandf01()));
        const float wallFraction = drandf01();
        V3i exit = V3i::INVALID;
        std::vector<ItemType> roomItems;
        PatternType pattern = 0;
        // Mixing by 1 - t runs the range backwards: level 1 gets its second end and level 9 its
        // first.
        const float outdoor = clampf01(mixf(outdoorness.x, outdoorness.y, 1 - t));
        float light = clampf01(mixf(lightness.x, lightness.y, 1 - t));
        if (room.item != 0) {
            roomItems.push_back(room.item);
        }
        // Only the local flags change, and these are what the area receives. The damage rule at
        // the end reads the area's flags, so a room unlocked here no longer counts as locked
        // there.
        if (swordless) {
            flags = (flags & ~kFlagLocked) | kFlagSwordless;
        }
        if (flags & kFlagEntrance) {
            if (Constants::isLevel(z)) {
                exit = World::getMaze(0).findEntrance(z);
            } else {
                // Extra 5 hangs from the last room of the main dungeon and each higher one from
                // the last room of the level at z - 1. Setting exitDest on that room's area makes
                // the link work from both ends; an extra number below 5 gets no exit here.
                const int extra = Constants::getExtra(z);
                if (extra == 5) {
                    exit = World::getDungeon(levelZ).getLastRoom().pos;
                } else if (extra > 5) {
                    exit = World::getDungeon(z - 1).getLastRoom().pos;
                }
                if (exit.isValid()) {
                    areaGuaranteed(exit).setExitDest(pos);
                }
            }
        }
        // This comes after the entrance rule, so a room with both flags takes the goal's exit. No
        // exitDest is set on the target, unlike the other links here.
        if (flags & kFlagGoal) {
            if (goalTeleport == "overworld") {
                exit = World::getMaze(0).findEntrance(levelZ);
            } else if (goalTeleport == "entrance") {
                exit = World::getStartPos(z);
            }
        }
        if (flags & (kFlagDownstairs | kFlagUpstairs)) {
            exit = stairsExit(z, getFlagNumber(flags));
            // The area below is created now, ahead of its own level. When that level is built as a
            // maze, cellPattern looks at this exitDest to tell a used cell from an empty one, and
            // applyRules looks at the items.
            Area& below = areaGuaranteed(exit);
            below.setExitDest(pos);
            below.setItems(roomItems);
            // The items have moved below, so the list is cleared to keep them out of this room's
            // own area.
            roomItems.clear();
        }
        // On level 1 the room with the last key sends it down to the side level of extra number 6
        // and becomes a stairs room. Setting the pattern here keeps the later rules from choosing
        // another.
        if (z == 1 && room.item == Constants::getItemTypeForZ(kFirstKeyBase + numKeys, 1)) {
            exit = V3i(0, 0, Constants::getExtraLevelZ(1, 6));
            Area& below = areaGuaranteed(exit);
            below.setExitDest(pos);
            below.setItems(roomItems);
            roomItems.clear();
            pattern = kPatStairs2;
        }
        if (z == 10) {
            // The room holding this key becomes the systems room; otherwise the middle cell of the
            // east edge becomes the engine. In a 5 by 5 layout that is cell 4, 2.
            if (!has(roomItems, kItemKeyA2)) {
                if (pos.x == shapeWidth - 1 && pos.y == shapeHeight / 2) {
                    pattern = kPatShipEngine;
                }
            } else {
                pattern = kPatShipSystems;
            }
            for (DungeonDoor& door : doors) {
                // Each room carries its own record of a shared door, so the door is locked both in
                // the before-boss room and in the rooms that lead to it.
                if (door.pos == beforeBossPos || (flags & kFlagBeforeBoss)) {
                    door.type = kDoorLocked;
                    door.condition = kSwitchGate;
                }
            }
        }
        if (sc == '7' && onPath(path, pos)) {
            for (DungeonDoor& door : doors) {
                // Both ends of the door must lie on the path, so locked doors leading off it to
                // side rooms stay locked.
                if (door.type == kDoorLocked && onPath(path, door.pos)) {
                    door.type = kDoorRegular;
                    door.condition = 0;
                }
            }
        }
        if (dungeonFlags & kDungeonDoubleBossRoom) {
            const bool beforeBoss = flags & kFlagBeforeBoss;
            const bool boss = flags & kFlagBoss;
            // The open side is north for the before-boss room, south for the boss room, and both
            // for a room that carries both flags.
            for (DungeonDoor& door : doors) {
                const bool open = (beforeBoss && boss && (door.dir == kCompassS || door.dir == kCompassN)) ||
                                  (beforeBoss && !boss && door.dir == kCompassN) ||
                                  (boss && !beforeBoss && door.dir == kCompassS);
                if (open) {
                    door.type = kDoorOpenWall;
                    door.condition = 0;
                }
            }
            // This loop runs second and therefore wins: a door that matches both loops ends up
            // locked.
            for (DungeonDoor& door : doors) {
                if (door.pos == beforeBossPos || (beforeBoss && door.pos.isValid() && door.dir != kCompassN)) {
                    door.type = kDoorLocked;
                    door.condition = kSwitchGate;
                }
            }
        }
        const uint64_t teaseBlockers = kFlagGoal | kFlagBoss | kFlagBeforeBoss | kFlagBossSwitch | kFlagEntrance;
        std::vector<PatternType>& used = world.usedPatterns[z];
        // The level's used patterns are searched for the run 21 to 24, which limits a level to one
        // tease room.
        const bool teaseUsed = std::any_of(used.begin(), used.end(),
                                           [](PatternType p) { return p >= kPatTeaseS && p <= kPatTeaseE; });
        if (pattern == 0 && (flags & (kFlagChest | kFlagChestHidden)) && !(flags & teaseBlockers) &&
            doors.size() >= 2 && !teaseUsed) {
            CompassDir side = kCompassNone;
            const PatternType tease = teasePattern(doors, side);
            if (tease != 0) {
                pattern = tease;
                used.push_back(tease);
                const V3i there = pos + V3i(side);
                Area& neighbour = Area::area(there);
                // A width above 0 means the neighbour has already been set up, so its area's doors
                // are changed. Otherwise the layout's record is changed, which this loop copies
                // when it reaches that room.
                if (neighbour.width > 0) {
                    openTowards(neighbour.doors, pos);
                } else {
                    DungeonRoom& target = dungeon.getRoom(there);
                    if (target.pos.isValid()) {
                        openTowards(target.doors, pos);
                    }
                }
                for (DungeonDoor& door : doors) {
                    if (door.dir == side && door.type == kDoorOpenWall) {
                        door.type = kDoorRegular;
                    }
                }
                // Cleared before the light rule below, which would otherwise set the light of a
                // dark tease room to 0.
                flags &= ~kFlagDark;
            }
        }
        if ((flags & kFlagSecret) && getFlagNumber(flags) == 1) {
            exit = V3i::INVALID;
            for (size_t j = 0; j < world.tunnelPairs.size(); ++j) {
                if (world.tunnelPairs[j].first == z) {
                    // Two consecutive entries share a tunnel level and take its two ends, x 0 and
                    // x 2. Entry 3 gives cell 2, 0 on level -79.
                    exit = V3i(static_cast<int>(j % 2) * 2, 0, -static_cast<int>(j / 2) - 78);
                }
            }
            if (exit.isValid()) {
                areaGuaranteed(exit).setExitDest(pos);
            }
        }
        if (flags & (kFlagDark | kFlagCorridor)) {
            light = 0;
        }
        if (sc == 'T' && pos.y == 0) {
            for (DungeonDoor& door : doors) {
                door.type = kDoorEmpty;
            }
        }
        // The first match wins, so the order is the priority: a goal room with a boss gets the
        // goal pattern. choosePattern stands last because it draws a random number and marks a
        // pattern as used, which must happen only for rooms that need it.
        if (pattern == 0) {
            const bool tower = sc == 'T';
            if (flags & kFlagEntrance) {
                pattern = kPatEntrance1 + num;
            } else if (flags & kFlagGoal) {
                pattern = kPatGoal;
            } else if ((flags & kFlagBoss) && tower && isTower3) {
                pattern = kPatBossB;
            } else if ((flags & kFlagBoss) && tower && Constants::getExtra(z) == 7) {
                pattern = kPatTowerBrain;
            } else if (tower && pos.y == 0 && !isTower3) {
                // Along the tower's bottom row the column of the entrance gets the plain junction
                // and the other columns the one with stairs.
                pattern = pos.x == entrancePos.x ? kPatTowerJunction : kPatTowerJunctionStairs;
            } else if (tower && pos.y == 0 && isTower3 && pos.x != entrancePos.x) {
                pattern = kPatTowerJunctionStairs;
            } else if (flags & kFlagBoss) {
                pattern = kPatBoss1 + num;
            } else if (flags & kFlagBeforeBoss) {
                pattern = kPatBeforeBoss1 + num;
            } else if (flags & kFlagBossSwitch) {
                pattern = kPatBossSwitch1 + num;
            } else if (flags & (kFlagDownstairs | kFlagUpstairs)) {
                pattern = kPatStairs;
            } else if (flags & kFlagCorridor) {
                pattern = kPatCorridor;
            } else if (isTower3 && pos.x == 0 && pos.y == 0) {
                // In tower3 the stairs rule above already takes this corner when the entrance lies
                // in another column, so the refill room appears only when the entrance column is 0
                // and no earlier rule matched.
                pattern = kPatRefill;
                flags = (flags & ~kFlagLocked) | kFlagRefill;
            } else if (!(flags & kFlagPuzzle) && DungeonDoor::isJunction(doors)) {
                pattern = kPatJunction;
            } else {
                pattern = choosePattern(pos, flags);
            }
        }
        const int wallThickness = Constants::getWallThickness(pattern, wallMin, wallMax, wallFraction);
        area.setup(kAreaW, kAreaH, wallThickness, sc, 0, pattern, roomItems, pos, exit, flags, outdoor, light);
        area.friction = roomFriction;
        area.setDoors(doors);
        addFoes(area, room.difficulty);
        setSpecialItemLocations(area);
        area.generateTiles();
        // These passes rework what generateTiles has laid down, so they must follow it. Removing
        // walls and setting heights wait for finishLevel, when the whole grid has been filled.
        const double t0 = Kit::time();
        area.rocksToPillars();
        area.rocksToMountains();
        area.convertWalls();
        area.addCliffs();
        area.addGates();
        area.placeDoors();
        area.placeStairs();
        area.countTiles();
        area.setAmbience(0);
        area.chooseStyles();
        creationStages.tilePasses += Kit::time() - t0;
        if (!roomItems.empty() && verbosity > 4) {
            Kit::log("%s has item %s", pos.desc().c_str(), Constants::getItemKey(roomItems.front()).c_str());
        }
    }

    // Cells without a room are solid wall.
    const std::vector<DungeonRoom>& rooms = dungeon.getRooms();
    // A width of 0 or less marks a cell that no room was set up for. The first room can stand for
    // all in size, since each is set up with kAreaW by kAreaH.
    if (!rooms.empty()) {
        const Area& first = Area::area(rooms.front().pos);
        const TileType wall = first.getWallTile();
        for (int y = 0; y < dungeon.getHeight(); ++y) {
            for (int x = 0; x < dungeon.getWidth(); ++x) {
                if (Area::area(V3i(x, y, z)).width <= 0) {
                    Blocks::rect(V3i(x, y, z), 0, first.width - 1, 0, first.height - 1, wall);
                }
            }
        }
    }
    // The pointers are handed to finishLevel, so the areas must keep their place until its work is
    // done.
    std::vector<Area*> finished;
    finished.reserve(rooms.size());
    std::vector<V3i> damaged;
    for (const DungeonRoom& room : rooms) {
        Area& area = Area::area(room.pos);
        finished.push_back(&area);
        const uint64_t blockers = kFlagEntrance | kFlagLocked | kFlagBeforeBoss | kFlagGoal | kFlagDownstairs |
                                  kFlagUpstairs | kFlagPuzzle;
        const V3i west = room.pos + V3i(-1, 0, 0);
        const V3i south = room.pos + V3i(0, -1, 0);
        // Looking at the west and south neighbours spreads the damage out: of three plain rooms in
        // a row, listed from west to east, the first and third get it. Only rooms already handled
        // are in the list, so the result depends on room order. A boss room skips this test.
        const bool besideDamage = std::find(damaged.begin(), damaged.end(), west) != damaged.end() ||
                                  std::find(damaged.begin(), damaged.end(), south) != damaged.end();
        if ((area.flags & kFlagBoss) ||
            (!Constants::isKey(area.getItem()) && !(area.flags & blockers) && !besideDamage)) {
            area.constantDamage = constantDamage;
            damaged.push_back(room.pos);
        }
    }
    // The damage above reads only the rooms' flags and items, which these
    // leave as they are.
    finishLevel(z, [finished = std::move(finished)](CreationStages& stages) {
        for (Area* area : finished) {
            const double t0 = Kit::time();
            area->bulldozeWalls();
            area->placeHiddenPosition();
            const double t1 = Kit::time();
            area->setTileZs();
            stages.tilePasses += t1 - t0;
            stages.tileZs += Kit::time() - t1;
        }
    });
    if (verbosity > 2) {
        Kit::log(" ");
    }
    return true;
}
