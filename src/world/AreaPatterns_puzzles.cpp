// The puzzle rooms of the dungeons, built from the level's interactive tiles:
// push pillars to shove into a ring, fire pillars to burn, toggle pillars and
// their switch, shield towers, floor buttons and sky bridges. Each layout
// sets its pieces so that the room can be solved from its doors; two of them
// look up the way back to the level's start in the room graph.
//
// Every choice reads a stored byte of a named tile, except the shuffles of
// the two- and four-pillar rooms, which draw from the random table and put
// its index back.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/AreaPatterns_local.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "world/Dungeon.h"
#include "base/Kit_directions.h"
#include "base/Kit_random.h"
#include "world/World.h"

using namespace patterntools;

namespace {

constexpr int kWayStepLimit = 2048;

// The square of half size `half` around a tile.
void clearAround(const Area& a, const V3i& at, int half)
{
    fill(a, at.x - half, at.x + half, at.y - half, at.y + half, kTileEmpty);
}

// A door that leads somewhere and is not one of the hidden kinds.
bool isRealExit(const DungeonDoor& door) { return door.pos.isValid() && !door.isTypeMatch(kDoorsSecret); }

// The next room on the way from this room back to its level's start; false
// in the start room itself and where no way is found.
bool nextRoomTowardsStart(const Area& a, V3i& next)
{
    const V3i start = World::getStartPos(a.pos.z);
    CellList path;
    World::getDungeon(a.pos.z).getPath(Cell(a.pos.x, a.pos.y), Cell(start.x, start.y), path, kWayStepLimit);
    if (path.size() < 2) {
        return false;
    }
    next = V3i(path[1].first, path[1].second, a.pos.z);
    return true;
}

bool hasShieldStyle(const Area& a) { return a.styleChar == '4'; }
bool isSwordless(const Area& a) { return (a.flags & kFlagSwordless) != 0; }

void oneDot(Area& a)
{
    const V3i c(a.centerX - 2 + r1(a, 1, 1) % 5, a.centerY - 4 + r2(a, 1, 1) % 5, 0);
    const int rad = r2(a, 2, 3) % 6 + 3;
    const TileType ring = isSwordless(a) ? kTileBush : kTilePillar;
    TileType piece = kTilePushPillar;
    if (hasShieldStyle(a)) {
        piece = kTileShieldTower;
    } else if (isSwordless(a)) {
        piece = kTileFirePillar;
    }
    fillRingsByByte(a, c, rad, kTileEmpty, ring, 191, kTilePillar, kTileWater);
    set(a, c.x, c.y + 1, piece);
    set(a, c, kTileSkeleton);
}

// Two pieces of a kind in a ring; the shuffle decides which offset gets the
// first piece.
void twoDots(Area& a)
{
    const V3i c(a.centerX, a.centerY - 2, 0);
    const int rad = r2(a, 2, 3) % 6 + 4;
    const int m = r1(a, 1, 2) % 3;
    const int n = r2(a, 2, 1) % 3;
    const bool shield = hasShieldStyle(a);
    TileType ring = kTileEmpty;
    TileType alt = kTileWall;
    TileType first = shield ? kTileShieldTower : kTilePushPillar;
    TileType second = shield ? kTileShieldTower : kTilePillar;
    if (isSwordless(a)) {
        ring = kTilePillar;
        alt = kTileBush;
        first = shield ? kTileShieldTower : kTileFirePillar;
        second = first;
    }
    std::vector<V3i> offsets = {V3i(-2 - m, 2 - n, 0), V3i(m + 2, n, 0)};
    Kit::randomizeElements(offsets);
    fillRingsByByte(a, c, rad, kTileEmpty, ring, 63, alt, kTileWater);
    fill(a, c.x - 4, c.x + 4, c.y, c.y + 2, kTileEmpty);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const V3i at = c + offsets[i];
        clearAround(a, at, 2);
        set(a, at, i == 0 ? first : second);
        if (r3(a, at.x, at.y) <= 127) {
            set(a, at.x, at.y - 1, kTileSkeleton);
        }
    }
}

void fourDotsPuzzle(Area& a)
{
    const V3i c(a.centerX, a.centerY - 2, 0);
    const int rad = r2(a, 2, 3) % 5 + 5;
    TileType ring = kTileEmpty;
    TileType alt = kTileWall;
    TileType first = kTilePushPillar;
    TileType other = kTilePillar;
    if (isSwordless(a)) {
        ring = kTileBush;
        alt = kTilePillar;
        first = kTileFirePillar;
        other = kTileFirePillar;
    }
    std::vector<V3i> offsets = {V3i(-3, 3, 0), V3i(3, 3, 0), V3i(-3, -1, 0), V3i(3, -1, 0)};
    Kit::randomizeElements(offsets);
    fillRingsByByte(a, c, rad, kTileEmpty, ring, 127, alt, kTileWater);
    fill(a, c.x - 4, c.x + 4, c.y - 2, c.y + 4, kTileEmpty);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const V3i at = c + offsets[i];
        set(a, at, i == 0 ? first : other);
        if (r3(a, at.x, at.y) <= 63) {
            set(a, at.x, at.y - 1, kTileSkeleton);
        }
    }
}

// A diamond, an X without its tips or a plus of fire pillars (shield towers
// in the shield style) one tile north of the ring's centre.
void diamondFigure(Area& a)
{
    const int m = r1(a, 0, 2) % 3;
    const V3i c(a.centerX - 1 + m, a.centerY - 3 + m, 0);
    const int rad = r2(a, 2, 3) % 4 + 5;
    const TileType ring = isSwordless(a) ? kTileBush : kTileGargoyle;
    fillRingsByByte(a, c, rad, kTileEmpty, ring, 127, kTilePillar, kTileWater);
    const int v = r3(a, 3, 2) % 3;
    const bool shield = hasShieldStyle(a);
    const TileType piece = shield ? kTileShieldTower : kTileFirePillar;
    const int k = shield ? 2 : 3;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - c.x);
        const int dy = std::abs(y - c.y - 1);
        bool on = false;
        if (v == 0) {
            on = dx + dy <= k;
        } else if (v == 1) {
            on = dx == dy && dx < k;
        } else {
            on = (dx == 0 || dy == 0) && dx <= k && dy <= k;
        }
        if (on) {
            set(a, x, y, piece);
        }
    });
}

// A sky room crossed by bridges that rise from each door to the centre when
// a button is pressed; deep down only the way back towards the start gets a
// button.
void bridge(Area& a)
{
    const V3i& p = a.pos;
    const int cx = a.centerX;
    const int cy = a.centerY;
    const bool dN = a.hasDoor(kCompassN);
    const bool dS = a.hasDoor(kCompassS);
    const bool dE = a.hasDoor(kCompassE);
    const bool dW = a.hasDoor(kCompassW);
    const int xL = a.wallThickness + 2;
    const int xR = a.width - a.wallThickness - 3;
    const int yB = a.wallThickness + 1;
    const int yT = a.height - a.wallThickness - 4;
    const TileType button = p.z <= 5 ? kTileButtonDownward : kTileButtonUpward;
    bool south = dS;
    bool north = dN;
    bool east = dE;
    bool west = dW;
    V3i next;
    if (p.z >= 7 && nextRoomTowardsStart(a, next)) {
        south = next.y < p.y;
        north = next.y > p.y;
        east = next.x > p.x;
        west = next.x < p.x;
    }
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!a.isWithinWalls(x, y, 0)) {
            return;
        }
        const int ax = std::abs(x - cx);
        const int ay = std::abs(y - cy);
        TileType t = kTileSky;
        if ((south && x == cx - 1 && y == yB) || (north && x == cx + 1 && y == yT) ||
            (east && y == cy + 1 && x == xR) || (west && y == cy - 1 && x == xL)) {
            t = button;
        } else if ((south && x == cx + 1 && y == yB) || (north && x == cx - 1 && y == yT) ||
                   (east && y == cy - 1 && x == xR) || (west && y == cy + 1 && x == xL)) {
            t = kTileLightPillar;
        } else if ((dS && y <= yB && ax <= 1) || (dN && y >= yT && ax <= 1) || (dE && x >= xR && ay <= 1) ||
                   (dW && x <= xL && ay <= 1)) {
            t = kTileInvalidPos;  // the landing before the door
        } else if ((dS && x == cx && y <= cy) || (dN && x == cx && y >= cy) || (dE && y == cy && x >= cx) ||
                   (dW && y == cy && x <= cx)) {
            t = kTileSkyBridgeRise;
        }
        set(a, x, y, t);
    });
}

// Only the centre row and column stay open; a push pillar in the centre
// lets the player through once, unless the two exits face each other.
void oneWay(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int wall = a.wallThickness;
    int exits = 0;
    bool sides[4] = {false, false, false, false};  // by Dir
    for (const DungeonDoor& door : a.doors) {
        if (isRealExit(door)) {
            ++exits;
            if (door.dir != kCompassNone) {
                sides[door.dir / 2] = true;
            }
        }
    }
    const bool opposite =
        exits == 2 && ((sides[kDirNorth] && sides[kDirSouth]) || (sides[kDirEast] && sides[kDirWest]));
    TileType t = kTileWall;
    if (a.pos.z < 8) {
        t = r1(a, 2, 3) <= 127 ? kTileSky : kTileWater;
    }
    const int xa = wall + 1;
    const int xb = a.width - wall - 2;
    const int yb = a.height - wall - 3;
    const bool dS = a.hasDoor(kCompassS);
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!a.isWithinWalls(x, y, 0) || x == cx || y == cy || (dS && y <= 1 && a.isXCenter(x))) {
            return;
        }
        const bool landing =
            (std::abs(x - cx) <= 1 && (y <= wall || y >= yb)) || ((x >= xb || x <= xa) && std::abs(y - cy) <= 1);
        set(a, x, y, landing ? kTileInvalidPos : t);
    });
    set(a, cx, cy, opposite ? kTilePillar : kTilePushPillar);
    for (int dy : {-1, 1}) {
        for (int dx : {-1, 1}) {
            set(a, cx + dx, cy + dy, t);
        }
    }
}

// The barrier drawn before one exit of the push-gate room.
struct Barrier {
    const Area& a;
    V3i c;
    int lvl;
    TileType fire;  // fire pillars from level 4 on, else nothing

    void push(int x, int y) const { Blocks::set(a.pos, x, y, kTileEmpty, kTilePushPillar); }

    // The line across the exit's lane, reach tiles out from the centre.
    void line(int ox, int oy, int reach, TileType t) const
    {
        const int x1 = ox != 0 ? c.x + reach * ox : c.x - reach;
        const int x2 = ox != 0 ? c.x + reach * ox : c.x + reach;
        const int y1 = oy != 0 ? c.y + reach * oy : c.y - reach;
        const int y2 = oy != 0 ? c.y + reach * oy : c.y + reach;
        replace(a, x1, x2, y1, y2, kTileEmpty, t);
    }

    void draw(Dir d) const
    {
        const int s = r2(a, 3, d + 2);
        const int sg = s % 2 == 1 ? 1 : -1;
        int ox = 0;
        int oy = 0;
        addDir(d, ox, oy);
        switch (s % 3) {
        case 1:  // a diagonal of push pillars, fire behind it
            if (lvl > 3) {
                line(ox, oy, 6, kTileFirePillar);
            }
            for (int i = -2; i <= 2; ++i) {
                const int px = c.x + 4 * ox + i * sg;
                const int py = c.y + 4 * oy + i;
                push(px, py);
                Blocks::set(a.pos, px, py, kTileFirePillar, kTilePushPillar);
                if (i == 0) {
                    set(a, px, py - 1, kTileEmpty);
                    set(a, px, py + 1, kTileEmpty);
                } else {
                    push(px, py - 1);
                }
            }
            break;
        case 2:  // a chevron
            for (int i = -2; i <= 2; ++i) {
                const int px = oy == 0 ? c.x + 4 * ox + std::abs(i) * sg : c.x + i;
                const int py = oy == 0 ? c.y + i : c.y + 4 * oy + std::abs(i) * sg;
                push(px, py);
                if (i == 0) {
                    set(a, px - ox, py - oy, kTileEmpty);
                    set(a, px + ox, py + oy, fire);
                    set(a, px + 2 * ox, py + 2 * oy, fire);
                } else if (i != 1) {
                    push(px - ox, py - oy);
                }
            }
            break;
        default:  // a straight line, and a hook beside it
            line(ox, oy, 4, kTilePushPillar);
            if (s % 2 == 0 || lvl > 3) {
                if (oy != 0) {
                    replace(a, c.x + 1, c.x + 4, c.y + 3 * oy, c.y + 3 * oy, kTileEmpty, kTilePushPillar);
                } else {
                    replace(a, c.x + 3 * ox, c.x + 3 * ox, c.y + 1, c.y + 4, kTileEmpty, kTilePushPillar);
                }
                if (lvl > 3) {
                    Blocks::set(a.pos, c.x + 5 * ox - (ox == 0 ? 1 : 0), c.y + 5 * oy - (oy == 0 ? 1 : 0),
                                kTileEmpty, kTileFirePillar);
                }
            }
            break;
        }
    }
};

void pushGate(Area& a)
{
    const V3i c(a.centerX, a.centerY, 0);
    const bool walled = r2(a, 0, 1) < 128;
    const TileType fillTile = walled ? kTileWall : kTileSky;
    const TileType centre = walled ? kTileLightPillar : kTileLamp;
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!isInDoorLane(a, x, y, 2)) {
            set(a, x, y, fillTile);
        }
    });
    clearAround(a, c, 2);
    set(a, c, centre);
    set(a, c.x, c.y - 1, kTileSkeleton);

    std::vector<Dir> exits;
    for (int d = kDirSouth; d <= kDirEast; ++d) {
        if (isRealExit(a.getDoor(static_cast<CompassDir>(2 * d)))) {
            exits.push_back(static_cast<Dir>(d));
        }
    }
    const int lvl = Constants::getLevelZ(a.pos.z);
    if (!exits.empty()) {
        const size_t pick = static_cast<size_t>(r1(a, 0, 0)) % exits.size();
        if (lvl <= 4) {
            exits = {exits[pick]};
        } else if (exits.size() >= 2) {
            exits.erase(exits.begin() + static_cast<long>(pick));
        }
    }
    const Barrier barrier{a, c, lvl, lvl > 3 ? kTileFirePillar : kTileEmpty};
    for (Dir d : exits) {
        barrier.draw(d);
    }
}

void fireGate(Area& a)
{
    const V3i c(a.centerX, a.centerY, 0);
    const TileType fillTile = r2(a, 0, 1) > 127 ? kTileSky : kTileWall;
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!isInDoorLane(a, x, y, 2)) {
            set(a, x, y, fillTile);
        }
    });
    clearAround(a, c, 2);
    set(a, c, kTileFirePillar);
    set(a, c.x + 1, c.y, kTilePushPillar);
}

void shield1(Area& a)
{
    const V3i c(a.centerX, a.centerY - 2, 0);
    fill(a, c.x - 4, c.x + 4, c.y - 3, c.y + 5, kTileEmpty);
    fill(a, c.x - 2, c.x + 2, c.y - 1, c.y + 3, kTileBush);
    set(a, c, kTileShieldTower);
    set(a, c.x, c.y - 1, kTileEmpty);
    set(a, c.x, c.y - 2, kTilePushPillar);
}

// The shield tower in a bush block, reached along a path of fire that only
// the pocket on the far side lights.
void shield2(Area& a)
{
    const V3i c(a.centerX, a.centerY - 1, 0);
    const int cx = a.centerX;
    const int cy = a.centerY;
    const bool dW = a.hasDoor(kCompassW);
    const bool dE = a.hasDoor(kCompassE);
    const bool dN = a.hasDoor(kCompassN);
    const bool dS = a.hasDoor(kCompassS);
    const int s = dE && !dW ? 1 : -1;
    const int off = 6 * s;
    const bool open = dS && !dN && dW != dE;
    sweepEmptyTiles(a, [&](int x, int y) {
        const bool corridor = (dN && y > cy && a.isXCenter(x)) || (dS && y < cy && a.isXCenter(x)) ||
                              (dE && x > cx && a.isYCenter(y)) || (dW && x < cx && a.isYCenter(y));
        const bool pocket = std::abs(x - (c.x + off)) <= 1 && std::abs(y - (c.y + 1)) <= 1;
        const int ax = std::abs(x - c.x);
        const int ay = std::abs(y - c.y);
        const bool walkway = (ax == 6 && ay <= 5) || (ay == 5 && ax <= 6);
        if (!corridor && !pocket && (open || !walkway)) {
            set(a, x, y, kTileBush);
        }
    });
    Blocks::shape(a.pos, c, kShapeRectangle, 9, 7, kTileBush);
    replace(a, c.x + 4 * s, c.x + 2 * s, c.y + 1, c.y + 1, kTileBush, kTileFirePermanentPillar);
    replace(a, c.x + 2 * s, c.x + 2 * s, c.y - 2, c.y + 1, kTileBush, kTileFirePermanentPillar);
    replace(a, c.x, c.x + 2 * s, c.y - 2, c.y - 2, kTileBush, kTileFirePermanentPillar);
    set(a, c.x, c.y - 2, kTileFirePillar);
    replace(a, c.x, c.x, c.y - 7, c.y, kTileBush, kTileEmpty);
    set(a, c.x, c.y - 3, kTileWater);
    set(a, c, kTileShieldTower);
}

void shield3(Area& a)
{
    const V3i c(a.centerX, a.centerY - 2, 0);
    clearAround(a, c, 4);
    fill(a, c.x - 2, c.x + 2, c.y - 2, c.y + 2, kTileTogglePillar0);
    for (const V3i& o : {V3i(-3, 0, 0), V3i(3, 0, 0), V3i(0, -3, 0), V3i(0, 3, 0)}) {
        set(a, c + o, kTileWater);
    }
    set(a, c, kTileShieldTower);
}

void toggleSquare(Area& a)
{
    const V3i c(a.centerX, a.centerY - 1, 0);
    Blocks::shape(a.pos, c, kShapeRectangle, 9, 9, kTileEmpty);
    set(a, c, kTileToggleSwitch);
    replace(a, c.x - 3, c.x + 3, c.y + 3, c.y + 3, kTileEmpty, kTileTogglePillar0);
    replace(a, c.x - 3, c.x - 3, c.y - 3, c.y + 3, kTileEmpty, kTileTogglePillar0);
    replace(a, c.x - 3, c.x + 3, c.y - 3, c.y - 3, kTileEmpty, kTileTogglePillar1);
    replace(a, c.x + 3, c.x + 3, c.y - 3, c.y + 3, kTileEmpty, kTileTogglePillar1);
}

// Toggle blocks on the four sides of a switch; the block on the way back to
// the start is the raised one, so the room is entered through it.
void toggleWay(Area& a)
{
    const V3i c(a.centerX, a.centerY, 0);
    CompassDir back = kCompassS;
    V3i next;
    if (nextRoomTowardsStart(a, next)) {
        const auto sign = [](int v) { return static_cast<float>((v > 0) - (v < 0)); };
        back = compassDirectionFromVector(sign(next.x - a.pos.x), sign(next.y - a.pos.y), kCompassStraight);
    }
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!isInDoorLane(a, x, y, 1)) {
            set(a, x, y, kTileWall);
        }
    });
    fill(a, c.x - 2, c.x + 2, c.y - 2, c.y + 2, kTileEmpty);
    fill(a, c.x - 3, c.x + 3, c.y - 1, c.y + 1, kTileEmpty);
    fill(a, c.x - 2, c.x + 2, c.y - 3, c.y + 2, kTileEmpty);
    set(a, c, kTileToggleSwitch);
    const auto block = [&](CompassDir side) { return back == side ? kTileTogglePillar1 : kTileTogglePillar0; };
    fill(a, c.x - 5, c.x - 4, c.y - 2, c.y + 1, block(kCompassW));
    fill(a, c.x + 4, c.x + 5, c.y - 1, c.y + 2, block(kCompassE));
    fill(a, c.x - 1, c.x + 2, c.y - 5, c.y - 4, block(kCompassS));
    fill(a, c.x - 2, c.x + 1, c.y + 3, c.y + 4, block(kCompassN));
}

// A figure of push pillars (fire pillars from level 4 on) around a reward.
void reward(Area& a)
{
    const int lvl = Constants::getLevelZ(a.pos.z);
    const int k = lvl >= 6 ? 2 : 1;
    const TileType rt = lvl < 4 ? kTilePushPillar : kTileFirePillar;
    const V3i c(a.centerX, a.centerY - 1, 0);
    const int m = r1(a, 2, 1) % 3;
    fillRingsByByte(a, c, k + 3, kTileEmpty, kTileEmpty, 127, kTileSky, kTilePillar);
    sweepTiles(a, [&](int x, int y) {
        const int dx = std::abs(c.x - x);
        const int dy = std::abs(c.y - y);
        bool on = false;
        if (m == 0) {
            on = dx + dy == k;
        } else if (m == 1) {
            on = dx == dy && dx <= k;
        } else {
            // Boxed in by the plus on all four sides, a push pillar on the
            // centre could never be moved: the centre keeps what it held.
            on = (dx == 0 || dy == 0) && dx <= k && dy <= k && !(rt == kTilePushPillar && dx == 0 && dy == 0);
        }
        if (on) {
            set(a, x, y, rt == kTileFirePillar && y >= c.y ? kTileFirePermanentPillar : rt);
        }
    });
}

void spirit1(Area& a)
{
    const V3i c(a.centerX - 2 + r1(a, 0, 1) % 5, a.centerY - 3 + r2(a, 0, 1) % 5, 0);
    fillRingsByByte(a, c, 3, kTileEmpty, kTileEmpty, 127, kTileSky, kTilePillar);
    clearAround(a, c, 2);
    set(a, c, kTileSpiritButtonDownward);
    // Nine values over eight directions: south-east comes out twice.
    const CompassDir d = static_cast<CompassDir>((r3(a, 0, 1) % 9 + 7) % 8);
    int ox = 0;
    int oy = 0;
    addCompassDir(d, ox, oy);
    a.itemPos = V3i(c.x + 2 * ox, c.y + 2 * oy, 0);
    clearAround(a, a.itemPos, 1);
}

}  // namespace

bool isInDoorLane(const Area& a, int x, int y, int w)
{
    return (std::abs(x - a.centerX) <= w &&
            ((y > a.centerY && a.hasDoor(kCompassN)) || (y < a.centerY && a.hasDoor(kCompassS)))) ||
           (std::abs(y - a.centerY) <= w &&
            ((x > a.centerX && a.hasDoor(kCompassE)) || (x < a.centerX && a.hasDoor(kCompassW))));
}

void fillRingsByByte(const Area& a, const V3i& c, int r, TileType inside, TileType edge, int threshold,
                     TileType above, TileType atOrBelow)
{
    for (int q = kQuadrantSE; q <= kQuadrantNE; ++q) {
        const TileType outside = r1(a, 0, q + 1) > threshold ? above : atOrBelow;
        fillQuadrantRing(a, static_cast<Quadrant>(q), c, r, inside, edge, outside);
    }
}

void drawPuzzleLayout(Area& area)
{
    switch (area.pattern) {
    case kPatternPuzzleOneDot: oneDot(area); break;
    case kPatternPuzzleTwoDots: twoDots(area); break;
    case kPatternPuzzleFourDots: fourDotsPuzzle(area); break;
    case kPatternPuzzleDiamond: diamondFigure(area); break;
    case kPatternPuzzleBridge: bridge(area); break;
    case kPatternPuzzleOneWay: oneWay(area); break;
    case kPatternPuzzlePushGate: pushGate(area); break;
    case kPatternPuzzleFireGate: fireGate(area); break;
    case kPatternPuzzleShield1: shield1(area); break;
    case kPatternPuzzleShield2: shield2(area); break;
    case kPatternPuzzleShield3: shield3(area); break;
    case kPatternPuzzleToggle: toggleSquare(area); break;
    case kPatternPuzzleToggleWay: toggleWay(area); break;
    case kPatternPuzzleReward: reward(area); break;
    case kPatternPuzzleSpirit1: spirit1(area); break;
    default: break;
    }
}
