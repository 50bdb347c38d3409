// Where an area meets its neighbours and its exits: terrain blended across
// the west and south edges, bands of gate tiles, door tiles, the hidden
// stairs to the area's exit and the tile that hides its hidden item.
//
// Sections: closing the side of a gap; blending; gates; doors; hidden
// stairs; the hidden item's tile.
#include "area/Area.h"
#include "area/Area_local.h"

#include <cstdlib>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "world/World.h"

// ---- closing the side of a gap ----------------------------------------------------------------

void Area::closeSides(int x, int y, TileType t, Dir d)
{
    // The two cells checked lie diagonally one step towards the edge from (x, y). For a south gate
    // tile at (10, 2) they are (9, 1) and (11, 1).
    int cx[2] = {0, 0};
    int cy[2] = {0, 0};
    switch (d) {
    case kDirSouth:
        cx[0] = x - 1, cy[0] = y - 1, cx[1] = x + 1, cy[1] = y - 1;
        break;
    case kDirNorth:
        cx[0] = x - 1, cy[0] = y + 1, cx[1] = x + 1, cy[1] = y + 1;
        break;
    case kDirWest:
        cx[0] = x - 1, cy[0] = y - 1, cx[1] = x - 1, cy[1] = y + 1;
        break;
    case kDirEast:
        cx[0] = x + 1, cy[0] = y - 1, cx[1] = x + 1, cy[1] = y + 1;
        break;
    default:
        return;
    }
    for (int i = 0; i < 2; ++i) {
        // Each cell is projected onto the border row or column of side d. If the path is open
        // there, the cell belongs to the way through and must not be filled.
        bool edgeOpen = false;
        switch (d) {
        case kDirSouth:
            edgeOpen = isOpenPath(cx[i], 0);
            break;
        case kDirNorth:
            edgeOpen = isOpenPath(cx[i], height - 1);
            break;
        case kDirWest:
            edgeOpen = isOpenPath(0, cy[i]);
            break;
        // This can only be east, since any other value already returned from the first switch.
        default:
            edgeOpen = isOpenPath(width - 1, cy[i]);
            break;
        }
        if (Blocks::is(pos, cx[i], cy[i], kTilesEmptyEdge) && !edgeOpen) {
            Blocks::set(pos, cx[i], cy[i], t);
            // At most one cell is filled per call, the left or lower one first. addGates calls
            // this for each gate tile it sets, so the other end of a gap is handled by its own
            // tile.
            return;
        }
    }
}

// ---- blending ---------------------------------------------------------------------------------

void Area::blendEdges()
{
    if (pos.z == -2) {
        return;
    }
    // Limits what may cross an edge: blendable tiles pass unchanged, static ones become mountain,
    // and anything else arrives as empty ground.
    const auto map = [](TileType m) -> TileType {
        if (isTileListed(kTilesBlendable, m)) {
            return m;
        }
        return m == kTileStatic ? kTileMountain : kTileEmpty;
    };
    for (int y = 0; y < height; ++y) {
        // Only the two western columns and the southern row take a
        // neighbour's tile: the rest are not even looked at.
        const int columns = y == 0 ? width : std::min(width, 2);
        for (int x = 0; x < columns; ++x) {
            if (!Blocks::is(pos, x, y, kTilesBlendable)) {
                continue;
            }
            if (pos.x > 0) {
                // One value serves both columns of a row, so the deeper column needs a higher
                // roll: 150 changes only column 0, while 200 can change columns 0 and 1.
                const int c = Blocks::getRand1(pos, -1, y);
                if ((x == 0 && c > 127) || (x == 1 && c > 191)) {
                    if (pattern == kPatternHome) {
                        // Home keeps its own tiles and lends them westwards.
                        if (!Blocks::is(pos, -x - 1, y, kTilesNotBlendable)) {
                            // -x - 1 mirrors the column across the edge: column 0 is written to -1
                            // and column 1 to -2, both in the western neighbour.
                            Blocks::set(pos, -x - 1, y, map(Blocks::get(pos, x, y)));
                        }
                    } else if (!Blocks::is(pos, x, y, kTilesNotBlendable)) {
                        // Both columns copy the neighbour's nearest column, -1, so a high roll
                        // carries the same tile two columns inwards.
                        Blocks::set(pos, x, y, map(Blocks::get(pos, -1, y)));
                    }
                }
            }
            // Runs after the western step for the same tile, so in the corner (0, 0) the southern
            // neighbour can replace what the west has just given.
            if (pos.y > 0 && y == 0 && Blocks::getRand1(pos, x, -1) > 127 &&
                !Blocks::is(pos, x, y, kTilesNotBlendable)) {
                Blocks::set(pos, x, y, map(Blocks::get(pos, x, -1)));
            }
        }
    }
    if (isStyleDark(style)) {
        // Comes after the blending, so tiles taken from neighbours are judged too. Listed tiles
        // with nothing open around them become sky, which is not in the open set and so does not
        // keep later tiles from turning.
        const Blocks::TileSet open({kTileEmpty, kTileWater, kTileMooring});
        const Blocks::TileSet converted(*kTilesDoConvertBushes);
        const OwnCells own(*this);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (converted.has(own.tile(x, y)) && !Blocks::areAny(pos, V3i(x, y, 0), 3, 3, open, 1)) {
                    Blocks::set(pos, x, y, kTileSky);
                }
            }
        }
    }
}

// ---- gates ------------------------------------------------------------------------------------

TileType Area::getGateTile(Dir d) const
{
    const DungeonDoor& door = getDoor(static_cast<CompassDir>(2 * d));
    // The four tease patterns must be numbered consecutively in the order of Dir, because
    // kPatternTeaseS + d picks the one whose side d gets no gate.
    if (!Constants::isValidGateNum(door.condition) || pattern == kPatternTeaseS + d) {
        return kTileEmpty;
    }
    const int lz = Constants::getLevelZ(pos.z);
    const bool gateDoor = door.type == kDoorGate || door.type == kDoorBacktrack;
    // Inside a level, a door that is neither gate nor backtrack is limited to gate numbers up to
    // the level's own: with pos.z 3, hi is 3. Elsewhere the limit is 9.
    const int hi = !gateDoor && Constants::isLevel(pos.z) ? clampi(pos.z, 1, 9) : 9;
    // A gate door takes the number after its level and ignores its stored condition; other doors
    // use the condition as it stands.
    const int g = door.type == kDoorGate ? lz + 1 : door.condition;
    std::vector<TileType> excluded;
    if (pos.z == 0) {
        excluded = {kTileEmpty, kTileWater, kTileHeat, kTileAcidPillar, kTileShieldTower};
    } else if (flags & kFlagSwordless) {
        excluded = {kTileGhostPillar};
    }
    TileType t = World::getGateTile(clampi(g, 1, hi));
    // Climbs from g until a tile is not excluded. With g = 4 and hi = 9, if 4 and 5 are excluded
    // the tile of 6 is used. If the climb reaches hi without success, the last tile tried is kept.
    for (int n = g + 1; n <= hi && isTileListed(excluded, t); ++n) {
        t = World::getGateTile(clampi(n, 1, hi));
    }
    // Where the dungeon's goal is the teleport item, a water gate is swapped for the tile one
    // number lower. g > 1 makes sure there is a lower one.
    if (World::getDungeon(lz).getGoalItem() == kItemTeleport && t == kTileWater && g > 1) {
        t = World::getGateTile(clampi(g - 1, 1, hi));
    }
    return t;
}

void Area::addGates()
{
    if (styleChar == '8' || styleChar == 'T' || pattern == kPatternDungeonGate || pattern == kPatternMooringGate) {
        return;
    }
    // Clearing the ground behind a gate must not remove these: stairs, entrances, buttons, toggle
    // parts and invincible blocks survive.
    static const std::vector<TileType> kept = {
        kTileEntrance, kTileCliffStairs, kTileTogglePillar0, kTileTogglePillar1,
        kTileToggleSwitch, kTileButtonUpward, kTileButtonDownward, kTileSpiritButtonDownward,
        kTileStairsC, kTileStairsRight, kTileStairsLeft, kTileStaticInvincible,
    };
    const auto clear = [this](int x, int y) {
        // The centre tile is spared as well, whatever it holds.
        if ((x != centerX || y != centerY) && !Blocks::is(pos, x, y, kept)) {
            Blocks::set(pos, x, y, kTileEmpty);
        }
    };
    const int W = width;
    const int H = height;
    for (int d = 0; d < 4; ++d) {
        const TileType g = getGateTile(static_cast<Dir>(d));
        if (g == kTileEmpty) {
            continue;
        }
        // Each band is two tiles thick and set in from the edge. With W = 20 and H = 14, south
        // covers rows 2 and 3, north rows 8 and 9, west columns 3 and 4, and east columns 15 and
        // 16.
        int x0 = 0;
        int x1 = 0;
        int y0 = 0;
        int y1 = 0;
        switch (d) {
        case kDirSouth:
            x0 = 2, x1 = W - 3, y0 = 2, y1 = 3;
            break;
        case kDirWest:
            x0 = 3, x1 = 4, y0 = 2, y1 = H - 3;
            break;
        case kDirNorth:
            x0 = 2, x1 = W - 3, y0 = H - 6, y1 = H - 5;
            break;
        default:
            x0 = W - 5, x1 = W - 4, y0 = 2, y1 = H - 3;
            break;
        }
        if ((d == kDirWest || d == kDirEast) && H - 2 <= 2) {
            continue;
        }
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // The gate follows the gap: a band tile is used only if the border tile straight
                // outwards from it is an open path, so walls beside the gap stay as they are.
                const bool edgeOpen = d == kDirSouth  ? isOpenPath(x, 0)
                                      : d == kDirNorth ? isOpenPath(x, H - 1)
                                      : d == kDirWest  ? isOpenPath(0, y)
                                                       : isOpenPath(W - 1, y);
                if (!edgeOpen || !Blocks::is(pos, x, y, kTilesReplaceWithGate)) {
                    continue;
                }
                Blocks::set(pos, x, y, g);
                // Clear the ground on the inner side of the band.
                for (int k = 1; k <= 3; ++k) {
                    // Only the inner line of the band clears the three tiles further in. If the
                    // outer line did so too, the north band, filled from its inner row outwards,
                    // would lose the gate tiles it had just placed.
                    if (d == kDirNorth && y == y0) {
                        clear(x, y - k);
                    } else if (d == kDirSouth && y == y1) {
                        clear(x, y + k);
                    } else if (d == kDirEast && x == x0) {
                        clear(x - k, y);
                    } else if (d == kDirWest && x == x1) {
                        clear(x + k, y);
                    }
                }
                closeSides(x, y, g, static_cast<Dir>(d));
            }
        }
    }
}

// ---- doors ------------------------------------------------------------------------------------

void Area::placeDoors()
{
    if (Constants::isUndergroundEntrance(pos.z)) {
        return;
    }
    if (Constants::isLevel(Constants::getLevelZ(pos.z)) || pos.z == -2) {
        for (const DungeonDoor& door : doors) {
            if (isTileListed(kDoorsNotDoors, door.type)) {
                continue;
            }
            const CompassDir side = getDoorDir(door);
            if (side == kCompassNone) {
                continue;
            }
            int px = -1;
            int py = -1;
            getDoorPos(side, px, py);
            // The boss door stands six rows below the usual north door: at height 20 that door is
            // at row 17 and the boss door at row 11. It replaces the normal door tile of that
            // side.
            if ((flags & kFlagBeforeBoss) && side == kCompassN && pattern != kPatternBeforeBoss8) {
                Blocks::set(pos, px, py - 6, kTileBossDoor);
            } else if (door.type == kDoorGate) {
                // A gate door gets no door tile; the 3 by 3 block around its spot is opened
                // instead. The validity test drops row -1 at a south door, and row height - 2 is
                // kept, which matters for a north door centred on height - 3.
                for (int j = -1; j <= 1; ++j) {
                    for (int i = -1; i <= 1; ++i) {
                        if (isValidPos(px + i, py + j) && py + j != height - 2) {
                            Blocks::set(pos, px + i, py + j, kTileEmpty);
                        }
                    }
                }
            } else if (!(flags & kFlagSwordless)) {
                Blocks::set(pos, px, py, kTileDoor);
            }
        }
        return;
    }
    if (pos.z != 0) {
        return;
    }
    // Overworld secret paths hide behind bushes.
    for (const DungeonDoor& door : doors) {
        if (door.type != kDoorSecretPath) {
            continue;
        }
        const CompassDir side = getDoorDir(door);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // In the outer two rows and columns even empty ground turns to bush, so the way
                // out is covered. Further in, only tiles that are already filled change, which
                // leaves the walkable inside open.
                const bool band = x < 2 || x >= width - 2 || y < 2 || y >= height - 2;
                if ((band || !Blocks::is(pos, x, y, kTileEmpty)) && !Blocks::is(pos, x, y, kTilesNoOverworldSecretPath) &&
                    getSecretDir(x, y, -1, -1) == side) {
                    Blocks::set(pos, x, y, kTileBush);
                }
            }
        }
    }
}

// ---- hidden stairs ------------------------------------------------------------------------------

void Area::placeStairs()
{
    // (0, 0, 0) means no stairs chosen yet, so a second call changes nothing. Home, entrance and
    // stairs areas never get hidden ones.
    if (hiddenStairs != V3i(0, 0, 0) || !exitDest.isValid() ||
        (flags & (kFlagHome | kFlagEntrance | kFlagDownstairs | kFlagUpstairs))) {
        return;
    }
    const bool overworld = pos.z == 0;
    const int W = width;
    const int H = height;
    const int cx = centerX;
    const int cy = centerY;
    std::vector<TileType> hosts;
    if (overworld) {
        hosts = {kTileMountain, kTileRock};
        if (exitHidden) {
            hosts.push_back(kTileBush);
        }
    } else {
        hosts = {getWallTile()};
    }
    std::vector<V3i> doorSpots;
    if (!overworld) {
        for (const DungeonDoor& door : doors) {
            // A door without a side leaves the spot at (0, 0). That rejects no candidate, because
            // the scan starts at (2, 2), already 4 steps away.
            int x = 0;
            int y = 0;
            getDoorPos(getDoorDir(door), x, y);
            doorSpots.emplace_back(x, y, 0);
        }
    }
    const auto empty = [this](int x, int y) { return Blocks::is(pos, x, y, kTileEmpty); };
    std::vector<V3i> good;
    std::vector<V3i> plain;
    if (H > 5 && W > 5) {
        for (int y = 2; y < H - 3; ++y) {
            for (int x = 2; x < W - 3; ++x) {
                if (!Blocks::is(pos, x, y, hosts)) {
                    continue;
                }
                // Counts the empty tiles among the eight neighbours; the tile itself is left out.
                int e = 0;
                for (int j = -1; j <= 1; ++j) {
                    for (int i = -1; i <= 1; ++i) {
                        e += (i != 0 || j != 0) && empty(x + i, y + j) ? 1 : 0;
                    }
                }
                // Stairs in plain view must be reachable from the south, so the tile below has to
                // be empty along with some ground beside or under it. Hidden stairs skip these
                // tests and need only open ground nearby.
                if (!exitHidden) {
                    bool pass = true;
                    if (overworld) {
                        pass = empty(x, y - 1) && empty(x - 1, y - 1) && empty(x + 1, y - 1);
                    } else {
                        pass = empty(x, y - 1) && (empty(x - 1, y - 1) || empty(x, y - 2));
                        // Near the centre lines a wall tile can lie where a secret door or path
                        // runs through, so such a side is refused to keep the stairs from blocking
                        // it.
                        if (pass && std::abs(x - cx) <= 1) {
                            pass = !isSecretDoorOrPath(y >= cy ? kCompassN : kCompassS);
                        }
                        if (pass && std::abs(y - cy) <= 1) {
                            pass = !isSecretDoorOrPath(x >= cx ? kCompassE : kCompassW);
                        }
                        // Keeps the stairs off the item's tile and its four direct neighbours, and
                        // below more than two steps from each door.
                        if (pass && itemPos.isValid()) {
                            pass = manhattanDist(itemPos.x, itemPos.y, x, y) > 1;
                        }
                        for (const V3i& spot : doorSpots) {
                            pass = pass && manhattanDist(spot.x, spot.y, x, y) > 2;
                        }
                    }
                    if (!pass) {
                        continue;
                    }
                    // A good overworld spot sits in a rock face: filled on both sides, with host
                    // tiles two columns out as well, so the opening has rock around it.
                    const bool isGood = overworld ? e > 2 && !empty(x - 1, y) && !empty(x + 1, y) &&
                                                        Blocks::is(pos, x - 2, y, hosts) && Blocks::is(pos, x + 2, y, hosts)
                                                  : e > 2;
                    if (isGood) {
                        good.emplace_back(x, y, 0);
                    }
                } else if (e > 2) {
                    good.emplace_back(x, y, 0);
                }
                // Each good spot also lands here, because e > 2 implies e > 0. An empty plain list
                // therefore means that good is empty too.
                if (e > 0) {
                    plain.emplace_back(x, y, 0);
                }
            }
        }
    }
    // The same roll picks the fallback side and the candidate. With r = 200 and 7 candidates the
    // index is 200 % 7 = 4.
    const int r = Blocks::getRand1(pos, 7, 5);
    bool fallback = false;
    if (plain.empty()) {
        fallback = true;
        if (overworld) {
            plain.emplace_back(cx, cy - 2, 0);
        } else {
            plain.emplace_back(r <= 127 ? cx - quarterX : cx + quarterX, cy + 2, 0);
        }
    }
    const std::vector<V3i>& from = good.empty() ? plain : good;
    const V3i s = from[static_cast<size_t>(r) % from.size()];
    // The fallback spot can land on the border of a very small area. Leaving here, before any tile
    // is changed, keeps hiddenStairs unset.
    if (s.x <= 0 || s.x >= W - 1 || s.y <= 0 || s.y >= H - 1) {
        return;
    }
    if (fallback) {
        // No usable spot was found, so one is built: a host block 3 wide and 4 high with the
        // stairs at the middle of its bottom row.
        const TileType host = hosts[static_cast<size_t>(Blocks::getRand1(pos, 0, 1)) % hosts.size()];
        Blocks::rect(pos, s.x - 1, s.x + 1, s.y, s.y + 3, host);
        if (!overworld) {
            if (!items.empty()) {
                // The item moves into the 5 by 3 space cleared just below the new stairs, so the
                // block cannot bury it.
                itemPos = V3i(s.x - 2, s.y - 2, 0);
            }
            Blocks::rect(pos, s.x - 2, s.x + 2, s.y - 3, s.y - 1, kTileEmpty);
        } else {
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    // Opens the ways from the exits to the built spot, leaving tiles that are
                    // already open untouched.
                    if (isExitPathTo(x, y, s.x, s.y) && !Blocks::is(pos, x, y, kTilesOpen)) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                }
            }
            // Order matters: the ground is cleared first, then the wider base ellipse is laid,
            // then the mountain over it. The base drawn last would cover part of the mountain.
            Blocks::rect(pos, s.x - 2, s.x + 2, s.y - 3, s.y + 3, kTileEmpty);
            if (pattern != kPatternNone) {
                TileType base = getTileStyle(style);
                base = base == kTileRock ? kTileMountain : base;
                Blocks::shape(pos, V3i(s.x, s.y + 4, 0), kShapeEllipse, 9, 5, base);
            }
            Blocks::shape(pos, V3i(s.x, s.y + 3, 0), kShapeEllipse, 7, 5, kTileMountain);
        }
    }
    hiddenStairs = V3i(s.x, s.y, 0);
    if (!overworld) {
        // Uses plain wall tiles above and around the stairs, also where the host was the area's
        // own wall tile.
        Blocks::rect(pos, s.x - 1, s.x + 1, s.y, s.y + 3, kTileWall);
    } else if (exitHidden && Blocks::is(pos, s.x, s.y, kTilesRocks) && Blocks::is(pos, s.x, s.y - 1, kTilesRocks)) {
        // Rocks in the cross of five tiles around the stairs become bush, so the hidden entry and
        // its approach from the south match.
        Blocks::rect(pos, s.x, s.x, s.y - 1, s.y + 1, kTilesRocks, kTileBush);
        Blocks::rect(pos, s.x - 1, s.x + 1, s.y, s.y, kTilesRocks, kTileBush);
    }
}

// ---- the hidden item's tile ---------------------------------------------------------------------

void Area::placeHiddenPosition()
{
    if (hiddenPos.isValid()) {
        return;
    }
    // Applies only in the overworld or in swordless areas, for a hidden chest that is not a reward
    // item.
    if (!(pos.z == 0 || (flags & kFlagSwordless)) || !(flags & kFlagChestHidden) || (flags & kFlagRewardItem)) {
        return;
    }
    static const TileType kinds[4] = {kTileBush, kTilePillar, kTileWater, kTileTree};
    // -1 stands for no preference, which is what an unset or unlisted hiddenKind gives.
    TileType preferred = -1;
    switch (hiddenKind) {
    case 0:
    case 1:
        preferred = kTileBush;
        break;
    case 2:
        preferred = kTilePillar;
        break;
    case 3:
        preferred = kTileWater;
        break;
    case 4:
        preferred = kTileTree;
        break;
    default:
        break;
    }
    std::vector<std::pair<V3i, TileType>> candidates;
    // Candidates are grouped by kind in the order of the table, and by row within a kind. Each
    // needs an open tile next to it, so the player can get at the item.
    for (TileType kind : kinds) {
        for (int y = 1; y < height - 1; ++y) {
            for (int x = 1; x < width - 1; ++x) {
                if (Blocks::is(pos, x, y, kind) && areAnySurroundingTiles(x, y, *kTilesOpen)) {
                    candidates.emplace_back(V3i(x, y, 0), kind);
                }
            }
        }
    }
    bool chosen = false;
    if (hiddenKind == 4) {
        for (const auto& c : candidates) {
            if (std::abs(c.first.x - centerX) <= quarterX && std::abs(c.first.y - centerY) <= quarterY) {
                hiddenPos = c.first;
                chosen = true;
                break;
            }
        }
    }
    if (!chosen) {
        // The preferred kind narrows the list only if the area has such a tile. Otherwise all
        // candidates stay, so the item still finds a place of another kind.
        if (preferred >= 0) {
            std::vector<std::pair<V3i, TileType>> ofKind;
            for (const auto& c : candidates) {
                if (c.second == preferred) {
                    ofKind.push_back(c);
                }
            }
            if (!ofKind.empty()) {
                candidates.swap(ofKind);
            }
        }
        // Also protects the modulo from an empty list; in that case hiddenPos stays unset.
        if (!candidates.empty()) {
            hiddenPos = candidates[static_cast<size_t>(Blocks::getRand3(pos, 3, 7)) % candidates.size()].first;
        }
    }
    // With no kind given, it is read back from the tile that was chosen, so the two agree. Bush
    // gives 0, never 1, and a tile outside the four kinds leaves -1.
    if (hiddenKind == -1) {
        // An unset position reads the tile south-west of the area.
        const int hx = hiddenPos.isValid() ? hiddenPos.x : -1;
        const int hy = hiddenPos.isValid() ? hiddenPos.y : -1;
        switch (Blocks::get(pos, hx, hy)) {
        case kTileBush:
            hiddenKind = 0;
            break;
        case kTilePillar:
            hiddenKind = 2;
            break;
        case kTileWater:
            hiddenKind = 3;
            break;
        case kTileTree:
            hiddenKind = 4;
            break;
        default:
            break;
        }
    }
}
