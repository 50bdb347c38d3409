// The dungeon rooms that frame a reward: the item room puts the level's item
// behind the one tile its power removes, the gate room blocks its centre with
// the level's gate tiles, and the three chest rooms place the chest spot
// (itemPos) and the floor button that opens the way to it.
//
// Every choice reads a stored byte of a named tile; nothing draws from the
// random table.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "world/Dungeon.h"
#include "base/Kit_directions.h"

namespace {

// Tiles around the item: the centre tile (which only the item's power
// clears), a pair beside it, the ring at distance 7 and the field beyond.
struct ItemRoomTiles {
    TileType centre = kTileLightPillar;
    TileType side = kTileGargoyle;
    TileType ring = kTileWater;
    TileType field = kTileWater;
    bool hidesInWater = false;
};

ItemRoomTiles itemRoomTiles(const Area& a)
{
    ItemRoomTiles t;
    const float f = Blocks::getRand3f(a.pos, 9, 8);
    if (f >= 0.667f) {
        t.ring = kTileSky;
        t.field = kTileSky;
    } else if (f >= 0.333f) {
        t.field = kTilePillar;
    }
    const ItemType it = a.getItem();
    if (Constants::isBombContainer(it) || Constants::isSuperBombContainer(it)) {
        t.side = kTileBombablePillar;
        t.field = kTilePillar;
    } else if (it == kItemLighter || it == kItemFire) {
        t.centre = kTileFirePillar;
    } else if (it == kItemGhostSword) {
        t.centre = kTileGhostPillar;
    } else if (it == kItemPoison) {
        t.centre = kTileAcidPillar;
    } else if (it == kItemGlove) {
        t.centre = kTileGloveGate;
    } else if (Constants::isShield(it)) {
        t.centre = kTileShieldTower;
    } else if (it == kItemIce) {
        // The ice item freezes the water, and its spot is water.
        t.centre = kTileWater;
        t.side = kTileLamp;
        t.ring = kTilePillar;
        t.field = kTileSky;
        t.hidesInWater = true;
    } else if (it == kItemFireArmor) {
        t.centre = kTileHeat;
        t.side = kTileLightPillar;
        t.ring = kTileHeat;
        t.field = kTileHeat;
    }
    return t;
}

void itemRoom(Area& a)
{
    const V3i& p = a.pos;
    const int cx = a.centerX;
    const int cy = a.centerY;
    const ItemRoomTiles t = itemRoomTiles(a);
    // Everything but the walls beyond distance 6 of the tile south of the
    // centre, leaving the passage from the south door.
    sweepTiles(a, [&](int x, int y) {
        if (Blocks::is(p, x, y, kTileWall)) {
            return;
        }
        const int d = std::abs(cx - x) + std::abs(cy - y - 1);
        if (d > 6 && !(y < cy && a.isXCenter(x))) {
            Blocks::set(p, x, y, d == 7 ? t.ring : t.field);
        }
    });
    if (t.centre == kTileWater || t.centre == kTileGloveGate) {
        Blocks::rect(p, cx - 1, cx + 1, cy + 1, cy + 1, t.centre);
        Blocks::rect(p, cx, cx, cy, cy + 2, t.centre);
    } else {
        Blocks::set(p, cx, cy + 1, t.centre);
    }
    Blocks::set(p, cx - 2, cy - 2, t.side);
    Blocks::set(p, cx + 2, cy - 2, t.side);
    if (t.field != kTileHeat) {
        Blocks::set(p, cx - 7, cy - 1, kTileStatue);
        Blocks::set(p, cx + 7, cy - 1, kTileStatue);
    }
    a.hiddenStairs = V3i(cx, 0, 0);
    if (t.hidesInWater) {
        a.hiddenKind = 3;
    }
}

void gateRoom(Area& a)
{
    const V3i& p = a.pos;
    const int cx = a.centerX;
    const int cy = a.centerY;
    TileType gate = kTileEmpty;
    CompassDir gateSide = kCompassS;
    for (const DungeonDoor& door : a.doors) {
        if (door.type == kDoorGate) {
            gateSide = door.dir;
            gate = a.getGateTile(static_cast<Dir>(gateSide / 2));
        }
    }
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!isInDoorLane(a, x, y, 1)) {
            Blocks::set(p, x, y, kTileWall);
        }
    });
    Blocks::rect(p, cx - 2, cx + 2, cy - 1, cy + 1, gate);
    Blocks::rect(p, cx - 1, cx + 1, cy - 2, cy + 2, gate);
    // Every other door is joined to the centre, so the gate tiles stand only
    // between the centre and the gate's door.
    for (int d = kDirSouth; d <= kDirEast; ++d) {
        const CompassDir side = static_cast<CompassDir>(2 * d);
        if (a.hasDoor(side) && side != gateSide) {
            const Dir dir = static_cast<Dir>(d);
            Blocks::rect(p, cx, addDirX(dir, addDirX(dir, cx)), cy, addDirY(dir, addDirY(dir, cy)), kTileEmpty);
        }
    }
}

// A 9 x 9 square around a button, open on the side that faces away from a
// door; the chest waits outside it on the door's side.
void chestSquare(Area& a)
{
    const V3i& p = a.pos;
    const TileType light = (a.flags & kFlagDark) ? kTileGargoyle : kTileLightPillar;
    std::vector<CompassDir> candidates;
    for (const DungeonDoor& door : a.doors) {
        // A door without a side has no opposite to open towards.
        if (!door.isTypeMatch(kDoorsSecret) && door.dir != kCompassNone) {
            candidates.push_back(oppositeCompassDirection(door.dir));
        }
    }
    const CompassDir open =
        candidates.empty() ? kCompassN
                           : candidates[static_cast<size_t>(Blocks::getRand1(p, 0, 1)) % candidates.size()];
    const V3i c(a.centerX, a.centerY - 1, 0);
    const V3i v(open);
    const auto sideTile = [&](CompassDir side, TileType opened) { return open == side ? opened : kTileSky; };
    Blocks::rect(p, c.x + 4, c.x + 4, c.y - 4, c.y + 4, sideTile(kCompassE, kTileEmpty));
    Blocks::rect(p, c.x - 4, c.x - 4, c.y - 4, c.y + 4, sideTile(kCompassW, kTileEmpty));
    Blocks::rect(p, c.x - 4, c.x + 4, c.y + 4, c.y + 4, sideTile(kCompassN, kTileEmpty));
    Blocks::rect(p, c.x - 4, c.x + 4, c.y - 4, c.y - 4, sideTile(kCompassS, kTileStairsC));
    const int ax = std::abs(v.x);
    const int ay = std::abs(v.y);
    Blocks::set(p, c.x + 4 * (v.x + ay), c.y + 4 * (v.y + ax), light);
    Blocks::set(p, c.x + 4 * (v.x - ay), c.y + 4 * (v.y - ax), light);
    Blocks::set(p, c.x, c.y, kTileButtonDownward);
    // The chest one and a half square radii out, away from the opening.
    a.itemPos = V3i(static_cast<int>(static_cast<float>(c.x) - 4.0f * static_cast<float>(v.x) * 1.5f),
                    static_cast<int>(static_cast<float>(c.y) - 4.0f * static_cast<float>(v.y) * 1.5f), 0);
}

// A sky pit; the button and the chest sit at opposite outer corners, the
// chest's corner on a door's side.
void chestPit(Area& a)
{
    const V3i& p = a.pos;
    std::vector<Quadrant> candidates;
    for (const DungeonDoor& door : a.doors) {
        switch (door.dir) {
        case kCompassS: candidates.insert(candidates.end(), {kQuadrantSW, kQuadrantSE}); break;
        case kCompassW: candidates.insert(candidates.end(), {kQuadrantNW, kQuadrantSW}); break;
        case kCompassN: candidates.insert(candidates.end(), {kQuadrantNW, kQuadrantNE}); break;
        case kCompassE: candidates.insert(candidates.end(), {kQuadrantNE, kQuadrantSE}); break;
        default: break;
        }
    }
    if (candidates.empty()) {
        candidates.push_back(kQuadrantSW);
    }
    const Quadrant q = candidates[static_cast<size_t>(Blocks::getRand1(p, 0, 4)) % candidates.size()];
    const Quadrant oq = static_cast<Quadrant>((q + 2) % 4);
    const int k = a.centerX - 2 - a.wallThickness;
    const V3i c(a.centerX, a.centerY - 1, 0);
    Blocks::rect(p, c.x - k, c.x + k, c.y - k, c.y + k, kTileSky);
    // Diagonally just outside the pit.
    const auto corner = [&](Quadrant cq) {
        const V3i step(cq);
        return V3i(c.x + (k + 1) * step.x, c.y + (k + 1) * step.y, 0);
    };
    const V3i button = corner(oq);
    a.itemPos = corner(q);
    if (oq == kQuadrantNW || oq == kQuadrantNE) {
        Blocks::rect(p, button.x, button.x, button.y - 2, button.y - 1, kTileEmpty);
    } else {
        Blocks::rect(p, button.x, button.x, button.y - 1, button.y + 2, kTileEmpty);
    }
    Blocks::set(p, button.x, button.y, kTileButtonDownward);
}

// The button inside a pillar ring; pushing or burning a pillar reaches it,
// and the chest appears below it.
void chestRing(Area& a)
{
    const V3i& p = a.pos;
    const int lvl = Constants::getLevelZ(p.z);
    const int r = Blocks::getRand1(p, 2, 1);
    const bool guarded = a.hasDoor(kDoorLocked) || a.hasDoor(kDoorGate) || a.hasDoor(kDoorBacktrack);
    const int rad = guarded ? 3 : r % 2 + 3;
    const V3i c(a.centerX, a.centerY - 1, 0);
    const TileType rt = lvl < 4 ? kTilePushPillar : kTileFirePillar;
    fillRingsByByte(a, c, rad + 3, kTileEmpty, kTileEmpty, 127, kTileSky, kTilePillar);
    sweepTiles(a, [&](int x, int y) {
        const int dx = std::abs(c.x - x);
        const int dy = std::abs(c.y - y);
        const bool ring = r % 2 == 0 ? dx + dy == rad
                                     : (dy < rad && dx == rad - 1) || (dx < rad && dy == rad - 1);
        if (ring) {
            // The northern half burns for good: only the southern pillars open.
            Blocks::set(p, x, y, rt == kTileFirePillar && y >= c.y ? kTileFirePermanentPillar : rt);
        }
    });
    Blocks::set(p, c.x, c.y, kTileButtonDownward);
    a.itemPos = V3i(c.x, c.y - 1, 0);
    a.clearFlags(kFlagChest);
    a.addFlags(kFlagChestHidden);
}

}  // namespace

void drawItemRoomLayout(Area& area)
{
    switch (area.pattern) {
    case kPatternItem: itemRoom(area); break;
    case kPatternDungeonGate: gateRoom(area); break;
    case kPatternChest1: chestSquare(area); break;
    case kPatternChest2: chestPit(area); break;
    case kPatternChest3: chestRing(area); break;
    default: break;
    }
}
