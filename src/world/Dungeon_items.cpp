// What the rooms hold once the doors stand: keys and the boss switch,
// puzzles, the level's items with their chests, and the reward and dark
// rooms. Each placement takes the best candidate (the last after the
// ascending sort); only the reward and dark rooms draw, and they set the
// random index back afterwards.
#include <algorithm>
#include <cmath>

#include "world/Dungeon.h"
#include "base/Kit.h"
#include "world/World.h"

namespace {

// Rooms that are never dark: boss switch, before-boss, boss, goal and stairs.
constexpr uint64_t kDarkExclusion = 0xC03A00;

// Gives the scoring lambdas a one-line way out: it logs the reason at verbosity 3 and up and hands
// back -1, the same negative value other lambdas return directly to rule a room out.
template <class... Args>
float reject(int verbosity, const char* format, Args... args)
{
    if (verbosity > 2) {
        Kit::log(format, args...);
    }
    return -1.0f;
}

}  // namespace

// ---- keys and the boss switch ---------------------------------------------------------------

bool Dungeon::placeKey(int j, int keyLevel)
{
    const int levelZ = Constants::getLevelZ(_z);
    // The index alone decides between key and switch. With the boss-switch flag set and _numKeys
    // at 3, indices 0 to 2 place keys and index 3 places the switch.
    const bool isSwitch = hasFlag(kDungeonBossSwitch) && _numKeys <= j;
    const std::string name = Kit::format(isSwitch ? "switch %d" : "key %d", j);
    if (verbosity > 2) {
        Kit::log(" ");
    }
    if (verbosity > 1) {
        const int switches = hasFlag(kDungeonBossSwitch) ? 1 : 0;
        Kit::log("Placing %s, %d key levels, %d keys, %d boss switches", name.c_str(), _numKeyLevels,
                 _numKeys - switches, switches);
    }
    const gx::Vec2 beforeBoss = getBeforeBossPos();
    std::vector<RoomSort> candidates;
    getPossibleRooms(candidates, [&](DungeonRoom& room) {
        const int x = room.pos.x;
        const int y = room.pos.y;
        // Corridor rooms pass this test even when they carry other flags as well. They are held
        // back further down by a lower score, not by rejection.
        if (room.flags != 0 && !(room.flags & kFlagCorridor)) {
            return reject(verbosity, "    %d,%d has flags", x, y);
        }
        if (room.item) {
            return reject(verbosity, "    %d,%d has item", x, y);
        }
        // A key must lie exactly in the key level asked for, while the switch accepts a range at
        // the top. With 5 key levels and 1 tunnel, the switch may go into rooms of key level 3 or
        // higher.
        if (isSwitch ? room.keyLevel < _numKeyLevels - 1 - _numTunnels : room.keyLevel != keyLevel) {
            return reject(verbosity, "    %d,%d has wrong key level %d / %d", x, y, room.keyLevel, _numKeyLevels);
        }
        int condition = 0;
        float factor = 0.0f;
        float score;
        // A negative x in beforeBoss means there is no position to measure from, and the switch is
        // then scored like a key. Otherwise the factor grows with distance and is full from 4
        // rooms away; 2 rooms away gives 0.5.
        if (isSwitch && beforeBoss.x >= 0.0f) {
            // Mostly far from the before-boss room, a little by difficulty.
            factor = clampf01(gx::Vec2(room.pos).distance(beforeBoss) * 0.25f);
            score = mixf(room.difficulty, factor, 0.75f);
        } else {
            // The highest condition among the doors counts. It starts at 0, so a room whose doors
            // have no positive condition keeps its full difficulty below.
            for (const DungeonDoor& door : room.doors) {
                condition = std::max(condition, door.condition);
            }
            const float difficulty = room.difficulty * (condition != 0 ? 0.25f : 1.0f);
            // Fewer doors score higher, and from four doors on this part is 0. A room with one
            // door and difficulty 0.6 gets 0.75 + 0.6 = 1.35, or 0.75 + 0.15 = 0.9 if that door
            // has a condition.
            score = 1.0f - clampf01(static_cast<float>(room.doors.size()) * 0.25f) + difficulty;
            // Cut to an eighth, a corridor's 1.35 becomes about 0.17, so it tends to win only when
            // no better room is left.
            if (room.flags & kFlagCorridor) {
                score *= 0.125f;
            }
        }
        if (verbosity > 2) {
            Kit::log("    %d,%d key condition %d, doors %d, difficulty %d, factor %d", x, y, condition,
                     static_cast<int>(room.doors.size()), x100(room.difficulty), x100(factor));
        }
        return score;
    });
    if (candidates.empty()) {
        World::setError("No possible rooms for " + name);
        return false;
    }
    DungeonRoom& room = *candidates.back().room;
    // The flags set here do more than mark the content: placePuzzle and addFlags skip rooms with
    // flags, so the key or switch room stays out of their choice.
    if (isSwitch) {
        room.item = Constants::getItemTypeForDungeonKey(levelZ, 16);
        room.flags |= kFlagBossSwitch | kFlagLocked;
    } else {
        room.item = Constants::getItemTypeForDungeonKey(levelZ, j);
        room.flags |= kFlagChest;
    }
    if (verbosity > 1) {
        Kit::log("  Placed in room %d,%d", room.pos.x, room.pos.y);
    }
    return true;
}

// ---- puzzles ------------------------------------------------------------------------------------

bool Dungeon::placePuzzle(int p)
{
    const std::string name = Kit::format("puzzle %d", p + 1);
    if (verbosity > 2) {
        Kit::log(" ");
    }
    if (verbosity > 1) {
        Kit::log("Placing %s / %d", name.c_str(), _numPuzzles);
    }
    // The first entry of _rooms is taken as the entrance, so its place in the list must not change
    // before this runs.
    const gx::Vec2 entrance = _rooms.empty() ? gx::Vec2(0.0f, 0.0f) : gx::Vec2(_rooms.front().pos);
    const gx::Vec2 beforeBoss = getBeforeBossPos();
    std::vector<RoomSort> candidates;
    getPossibleRooms(candidates, [&](DungeonRoom& room) {
        const int x = room.pos.x;
        const int y = room.pos.y;
        // Stricter than placeKey: one flag of whatever kind rules the room out, corridors
        // included.
        if (room.flags || room.item) {
            return reject(verbosity, "    %d,%d has flags or item", x, y);
        }
        int open = 0;
        int teased = 0;
        for (const DungeonDoor& door : room.doors) {
            // One door with a condition of 1 or more is enough to reject the room. The loop also
            // counts the non-secret doors and the teased ones for the penalties below.
            if (door.condition >= 1) {
                return reject(verbosity, "    %d,%d has a locked door", x, y);
            }
            open += door.isTypeMatch(kDoorsSecret) ? 0 : 1;
            teased += (door.flags & kDoorFlagTease) ? 1 : 0;
        }
        const gx::Vec2 at = room.pos;
        const float dEntrance = at.distance(entrance);
        // Subtracting 1 gives the direct neighbour of the before-boss room nothing. A distance of
        // 3 gives 0.5, and from 5 on the value stays at 1.
        const float dBoss = clampf01((at.distance(beforeBoss) - 1.0f) * 0.25f);
        // Measures against rooms that already carry the puzzle flag, which earlier calls set.
        // Puzzles therefore have to be placed one after another for them to spread out.
        const float dPuzzle = clampf01(getClosestDistance(room.pos, kFlagPuzzle) * 0.25f);
        // The first half of the puzzles prefers easy rooms, the rest hard
        // ones.
        float score = 0.0f;
        // Rooms within one step of the entrance get no difficulty share and live on the distance
        // terms alone. The index p counts from 0 and the middle puzzle still goes easy: with 5
        // puzzles, 0 to 2 favour easy rooms and 3 and 4 hard ones.
        if (dEntrance > 1.0f) {
            score = p > (_numPuzzles >> 1) ? 0.5f * room.difficulty : (1.0f - room.difficulty) * 0.5f;
        }
        score += 0.25f * dBoss;
        if (p > 0) {
            score += dPuzzle;
        }
        // A single way in, or more than one teased door, lowers the score without rejecting the
        // room, so it remains as a fallback. Both together leave 1/64 of the score.
        if (open <= 1) {
            score *= 0.125f;
        }
        if (teased > 1) {
            score *= 0.125f;
        }
        if (verbosity > 2) {
            Kit::log("    %d,%d weight %d", x, y, x100(score));
        }
        return score;
    });
    if (candidates.empty()) {
        World::setError("No possible rooms for " + name);
        return false;
    }
    DungeonRoom& room = *candidates.back().room;
    room.flags |= kFlagPuzzle;
    // The number is stored from 1 upward and only for the first 32 puzzles. Later ones get the
    // puzzle flag without a number.
    if (p < 32) {
        room.flags |= flagNumberBit(p + 1);
    }
    if (verbosity > 1) {
        Kit::log("  Placed in room %d,%d", room.pos.x, room.pos.y);
    }
    return true;
}

// ---- items ----------------------------------------------------------------------------------------

bool Dungeon::placeItem(ItemType item, int index)
{
    // The three roles exclude each other in this order: goal, then boss, then gate. An index that
    // would fit two of them takes the earlier one.
    const bool goalItem = hasFlag(kDungeonGoal) && index == 0;
    const bool bossItem = !goalItem && isBossItem(index);
    const bool gateItem = !goalItem && !bossItem && isGateItem(index);
    if (verbosity > 2) {
        Kit::log(" ");
    }
    if (verbosity > 1) {
        Kit::log("Placing item %s, index %d%s", Constants::getItemKey(item).c_str(), index,
                 goalItem ? ", GOAL" : bossItem ? ", BOSS" : gateItem ? ", GATE" : "");
    }

    DungeonRoom* room = nullptr;
    if (goalItem || bossItem) {
        const uint64_t flag = goalItem ? kFlagGoal : kFlagBoss;
        // Goal and boss items are not scored. The search runs from the back, so the last room with
        // the flag wins, and its other flags or an item already in it are not looked at.
        for (auto it = _rooms.rbegin(); it != _rooms.rend() && !room; ++it) {
            if (it->flags & flag) {
                room = &*it;
            }
        }
    } else if (gateItem) {
        std::vector<V3i> criticalPath;
        getCriticalPath(criticalPath);
        std::vector<RoomSort> candidates;
        getPossibleRooms(candidates, [&](DungeonRoom& r) {
            if (r.flags || r.item) {
                return reject(verbosity, "    %d,%d has flags or item", r.pos.x, r.pos.y);
            }
            // The gate item must be reachable early: at _z 2, a room of key level 3 or more is
            // out.
            if (r.keyLevel > _z) {
                return reject(verbosity, "    %d,%d is key level %d / %d", r.pos.x, r.pos.y, r.keyLevel,
                              _numKeyLevels);
            }
            // Easy rooms lead, and the factors multiply. Difficulty 0.2 gives 0.8; key level 0 and
            // a place on the critical path raise it to 1.8, and an entrance nearby cuts that to
            // 0.45.
            float score = clampf01(1.0f - r.difficulty);
            if (hasNearby(r.pos.x, r.pos.y, 1, true,
                          [](const DungeonRoom& near) { return (near.flags & kFlagEntrance) != 0; })) {
                score *= 0.25f;
            }
            if (r.keyLevel <= 0) {
                score *= 1.5f;
            }
            if (std::find(criticalPath.begin(), criticalPath.end(), r.pos) != criticalPath.end()) {
                score *= 1.5f;
            }
            return score;
        });
        if (candidates.empty()) {
            World::setError("  No possible rooms for gate item");
            return false;
        }
        room = candidates.back().room;
    } else {
        std::vector<RoomSort> candidates;
        getPossibleRooms(candidates, [&](DungeonRoom& r) {
            if (r.item) {
                return -1.0f;
            }
            if (item == kItemAmber) {
                // Amber hides in a secret room, best a dead end by the edge.
                if (!(r.flags & kFlagSecret)) {
                    return -1.0f;
                }
                // With one door and difficulty 0.5 the start value is 1.25. Each adjacent position
                // that is excluded or outside the shape then adds 0.75, which easily outweighs
                // difficulty.
                float score = 1.0f + r.difficulty - static_cast<float>(r.doors.size()) * 0.25f;
                for (const V3i& step : V3i::ADJACENTS) {
                    const V3i p = r.pos + step;
                    // The x limit is half the shape width to either side of the first room, while
                    // y runs from 0 up to the shape height. Random dungeons skip this test and
                    // count only the excluded positions.
                    const bool outside = !_rooms.empty() && _type != kDungeonRandom &&
                                         (std::abs(p.x - _rooms.front().pos.x) > (_shapeWidth >> 1) || p.y < 0 ||
                                          p.y >= _shapeHeight);
                    if (contains(_excluded, p) || outside) {
                        score += 0.75f;
                    }
                }
                return score;
            }
            // The base of 2.5 lifts secret rooms above ordinary ones. Number 8 gives 0.75 + 2.5 =
            // 3.25, and from number 32 on the score stays at 2.5.
            if (r.flags & kFlagSecret) {
                // Secret rooms first, the earlier ones before the later.
                return 1.0f - clampf01(static_cast<float>(getFlagNumber(r.flags)) * 0.03125f) + 2.5f;
            }
            if (r.flags) {
                return -1.0f;
            }
            float score = r.difficulty;
            // Dead ends gain 0.8, and two or more teased doors gain 0.5 each. At difficulty 0.4 a
            // dead end reaches 1.2, while a room with two open doors, both teased, reaches 1.4.
            if (r.countDoors(kDoorsNotSecret) < 2) {
                score += 0.8f;
            }
            const int teased = r.countDoors(kDoorFlagTease);
            if (r.doors.size() >= 2 && teased > 1) {
                score += 0.5f * static_cast<float>(teased);
            }
            return score;
        });
        // Unlike the gate item, a plain item without a room only logs and returns false; no world
        // error is set here.
        if (candidates.empty()) {
            Kit::log("  No possible rooms");
            return false;
        }
        room = candidates.back().room;
    }
    // Only the goal and boss search can arrive here without a room, since the other two branches
    // return early when they have no candidates.
    if (!room) {
        if (verbosity > 1) {
            Kit::log("  Unable to place");
        }
        return false;
    }

    room->item = item;
    const bool swordless = hasFlag(kDungeonSwordless);
    // The gate test comes first so that a gate item gets the locked stairs flags whatever its type
    // is.
    if (gateItem) {
        room->flags |= kFlagLocked | kFlagDownstairs | flagNumberBit(1);
    } else if (goalItem || bossItem || Constants::isKey(item) || Constants::isSwitch(item)) {
        room->flags |= kFlagChest;
    } else if (Constants::isBombContainer(item)) {
        room->flags |= swordless && !(room->flags & kFlagSecret) ? kFlagChestHidden : kFlagChest;
    } else {
        room->flags |= swordless && (room->flags & kFlagSecret) ? kFlagChest : kFlagChestHidden;
    }
    if (verbosity > 1) {
        Kit::log("  Placed in room %d,%d", room->pos.x, room->pos.y);
    }
    return true;
}

// ---- reward and dark rooms ----------------------------------------------------------------------

void Dungeon::addFlags()
{
    if (Constants::getLevelZ(_z) == 9) {
        return;
    }
    // The offset of 10 here and 20 in addDarkRooms start the two methods at different points of
    // the random sequence when both are entered at the same index.
    const Kit::DrandIndexGuard keep(getDrandIndex() + 10);
    // About one room in nine, rounded up: 20 rooms give 2.22 and so a limit of 3. A limit of 0
    // still lets the loop run and draw.
    const int limit = hasFlag(kDungeonSwordless) ? 0 : static_cast<int>(std::ceil(roomCount() * 0.111));
    int marked = 0;
    for (DungeonRoom& room : _rooms) {
        // Only rooms without flags and item qualify, so this belongs after the placements; run
        // earlier, it would take rooms away from them.
        if (room.flags || room.item) {
            continue;
        }
        // Drawn for every plain room, also once the limit is reached.
        const float e = mixf(drandf01(), 1.0f - clampf01(room.difficulty), 0.5f);
        if (marked >= limit) {
            continue;
        }
        // Hard rooms come out lower and are marked more often. Difficulty 0.8 with a draw of 0.5
        // gives 0.35, a locked reward room, while difficulty 0 never falls below 0.5 and is never
        // marked.
        if (e < 0.4f) {
            room.flags |= kFlagRewardItem | kFlagLocked;
            marked += 1;
        } else if (e < 0.5f) {
            room.flags |= kFlagRewardItem;
            marked += 1;
        }
    }
}

void Dungeon::addDarkRooms()
{
    const Kit::DrandIndexGuard keep(getDrandIndex() + 20);
    if (verbosity > 2) {
        Kit::log(" ");
    }
    if (verbosity > 1) {
        Kit::log("Choosing %d dark rooms", _numDarkRooms);
    }
    std::vector<RoomSort> candidates;
    getPossibleRooms(candidates, [&](DungeonRoom& room) {
        // Only the excluded kinds are left out, so a room with a chest, puzzle or reward can still
        // turn dark. The test comes before the draw, so excluded rooms use up no random number.
        if (room.flags & kDarkExclusion) {
            return -1.0f;
        }
        return mixf(1.0f - room.difficulty, drandf01(), 0.5f);
    });
    std::string chosen;
    // Taken from the front of the ascending list, unlike the placements above, so the lowest
    // scores win and hard rooms are more likely to be dark. With fewer candidates than
    // _numDarkRooms, the loop simply ends early.
    for (int i = 0; i < _numDarkRooms && i < static_cast<int>(candidates.size()); ++i) {
        DungeonRoom& room = *candidates[i].room;
        room.flags |= kFlagDark;
        chosen += std::to_string(room.pos.x) + "," + std::to_string(room.pos.y) + " ";
    }
    if (verbosity > 2) {
        Kit::log("  Chosen rooms: %s", chosen.c_str());
    }
}
