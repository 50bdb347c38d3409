// The set pieces at a dungeon's end: the boss switch room with its diamond of
// walls, the rooms right before the boss (chest halls, a pit with stairs, a
// sky hall), the frozen foe's hall, the boss arenas with their borders of
// pillars, water or sky, and the goal room with the level's reward and the
// way on.
//
// The rooms are fixed; the few choices read a stored byte of a named tile.
// Several rows are absolute (13, 14, 15, 16): the rooms are 21 x 20 tiles.
#include <cstdlib>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/AreaPatterns_local.h"
#include "world/Blocks.h"
#include "world/Dungeon.h"
#include "world/World.h"

using namespace patterntools;

namespace {

// Each offset from the centre becomes t.
void atCentreOffsets(const Area& a, Offsets offsets, TileType t)
{
    // The list is a copy, so it can be shifted into area coordinates in place. With the centre at
    // (10, 10) the offset (6, -5) becomes (16, 5).
    for (auto& o : offsets) {
        o.first += a.centerX;
        o.second += a.centerY;
    }
    setTiles(a, offsets, t);
}

// The frame of an arena: a band a columns deep on the west and east and b
// rows deep on the south, two more on the north.
bool inBorderBand(const Area& a, int x, int y, int depthX, int depthY)
{
    // The bounds include the depth itself: in a 21 x 20 room the depths 3 and 4 cover columns 0 to
    // 3 and 17 to 20, and rows 0 to 4 and 14 to 19.
    return x <= depthX || y <= depthY || x >= a.width - depthX - 1 || y >= a.height - depthY - 2;
}

// The doors of a boss room, by side.
struct Sides {
    // Reads the doors once, so that the sweeps test four flags instead of asking the area again
    // for each tile.
    explicit Sides(const Area& a)
        : north(a.hasDoor(kCompassN)), south(a.hasDoor(kCompassS)), west(a.hasDoor(kCompassW)),
          east(a.hasDoor(kCompassE))
    {
    }
    bool north;
    bool south;
    bool west;
    bool east;
};

// The tiles kept open in front of an existing door.
bool inDoorGap(const Area& a, const Sides& s, int x, int y, bool withSouth)
{
    // The gap is three rows deep at the north, five at the south (rows 0 to 4) and two columns at
    // the west and east. Without withSouth, a south door gets no gap.
    return (s.north && a.isXCenter(x) && y >= a.height - 3) || (withSouth && s.south && a.isXCenter(x) && y <= 4) ||
           (s.west && x <= 1 && a.isYCenter(y)) || (s.east && x >= a.width - 2 && a.isYCenter(y));
}

// The bridge tile of an empty tile on a lane from the centre to a door:
// rising towards west, east and north, falling towards the south; empty off
// the lanes.
TileType skyBridge(const Area& a, const Sides& s, int x, int y)
{
    // The lanes are one tile wide and the comparisons strict, so the centre tile belongs to none
    // and yields kTileEmpty. Callers read kTileEmpty as "no bridge here" and go on to their own
    // rule for the tile.
    const int cx = a.centerX;
    const int cy = a.centerY;
    if ((y == cy && ((x > cx && s.east) || (x < cx && s.west))) || (x == cx && y > cy && s.north)) {
        return kTileSkyBridgeRise;
    }
    if (x == cx && y < cy && s.south) {
        return kTileSkyBridgeFall;
    }
    return kTileEmpty;
}

// ---- boss switch rooms ------------------------------------------------------------------------

void switchDiamond(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(cx - x);
        const int d = std::abs(cy - y) + dx;
        // d adds the column and row distances, so equal values form a diamond: floor up to 9, a
        // rim of sky at 10 and 11 broken by the centre lanes, wall beyond. With the centre at (10,
        // 10), tile (4, 5) has d = 5 + 6 = 11 and becomes sky, while (3, 5) has 12 and becomes
        // wall.
        if (d > 11) {
            Blocks::set(a.pos, x, y, kTileWall);
        } else if ((d == 10 || d == 11) && !a.isXCenter(x) && !a.isYCenter(y)) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
        // The north wings are walled whatever the diamond made of them.
        if (dx >= 2 && dx <= 4 && y > 14) {
            Blocks::set(a.pos, x, y, kTileWall);
        }
    });
    Blocks::set(a.pos, cx, cy - 2, kTileBossSwitch);
    setTiles(a, {{cx - 3, 13}, {cx + 3, 13}}, kTileLightPillar);
}

void switchSquare(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const Sides s(a);
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!a.isWithinWalls(x, y, 0)) {
            return;
        }
        // A lane one tile wide stays floor from the centre to each door; without it the sky around
        // the square would cut the doors off.
        const bool lane = (s.east && x > cx && y == cy) || (s.west && x < cx && y == cy) ||
                          (s.north && y > cy && x == cx) || (s.south && y < cy && x == cx);
        if (lane) {
            return;
        }
        // The 1 taken off south of the centre gives the square an extra row there: the floor spans
        // rows cy - 5 to cy + 4 and columns cx - 4 to cx + 4.
        if (std::abs(cy - y - (y < cy ? 1 : 0)) > 4 || std::abs(cx - x) > 4) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    setTiles(a, {{cx - 3, 15}, {cx + 3, 15}}, kTileLamp);
}

// ---- rooms before the boss --------------------------------------------------------------------

// The hall's sunken approach up the middle and its stepped northern corners;
// the band beside the approach is `band`.
void chestHallSweep(Area& a, TileType band)
{
    const int cx = a.centerX;
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(cx - x);
        if (dx <= 1 && y >= h - 8) {
            // The depth is -1, -2 or -3 by the tile's stored byte: a byte of 7 gives 7 % 3 = 1 and
            // so -2. The tile type is untouched, so the approach stays floor.
            Blocks::setZ(a.pos, x, y, -1 - Blocks::getRand1(a.pos, x, y) % 3);
        }
        if (dx >= 3 && dx <= 5 && y > 10) {
            // Columns at dx 2 match no rule here, which leaves a strip of floor between the
            // approach and the band.
            Blocks::set(a.pos, x, y, band);
        } else if ((y > 14 && dx > 5) || (y > 13 && dx > 6) || (y > 12 && dx > 7) || (y > 11 && dx > 8)) {
            // The wall descends one row with each column outwards: it starts at row 15 for dx 6,
            // 14 for dx 7, 13 for dx 8 and 12 from dx 9 on.
            Blocks::set(a.pos, x, y, kTileWall);
        }
    });
}

void chestHallFurniture(Area& a)
{
    atCentreOffsets(a, {{-6, -5}, {6, -5}, {-3, -2}, {3, -2}}, kTileStatue);
    atCentreOffsets(a, {{-2, -4}, {2, -4}}, kTileSmallChest);
    addAmbience(a, "BeforeBoss");
}

void chestHall(Area& a)
{
    chestHallSweep(a, kTileStaticInvincible);
    chestHallFurniture(a);
}

void walledChestHall(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    chestHallSweep(a, kTileWall);
    // Together with the next two calls this draws a U of sky, open to the north: a base of five
    // columns at row cy + 2 and two arms up to row cy + 4.
    Blocks::rect(a.pos, cx - 2, cx + 2, cy + 2, cy + 2, kTileSky);
    Blocks::rect(a.pos, cx - 2, cx - 2, cy + 3, cy + 4, kTileSky);
    Blocks::rect(a.pos, cx + 2, cx + 2, cy + 3, cy + 4, kTileSky);
    chestHallFurniture(a);
}

void pitWithStairs(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int top = a.height - 1;
    // The southern ring is centred 0 to 3 rows below the room's centre by the byte of tile (4, 2);
    // a byte of 6 gives 6 % 4 = 2 rows.
    const V3i p(cx, cy - Blocks::getRand1(a.pos, 4, 2) % 4, 0);
    const Offsets inner = {{-4, -1}, {4, -1}};
    const Offsets outer = {{-5, -1}, {-6, 0}, {-7, 1}, {-8, 2}, {5, -1}, {6, 0}, {7, 1}, {8, 2}};
    // A stair strip to the north edge with a row of invalid tiles at its foot.
    Blocks::rect(a.pos, cx - 3, cx + 3, cy + 1, top, kTileInvalidPos);
    // Must follow the fill above, which covers the same columns from one row lower; in the other
    // order the stairs would be overwritten.
    Blocks::rect(a.pos, cx - 3, cx + 3, cy + 2, top, kTileStairsC);
    fillQuadrantRing(a, kQuadrantSE, p, 6, kTileEmpty, kTileBush, kTilePillar);
    fillQuadrantRing(a, kQuadrantSW, p, 6, kTileEmpty, kTileBush, kTilePillar);
    // Clearing and planting need separate loops. The cleared row is three tiles wide and one row
    // below its bush, so the entry (-6, 0) clears (-5, -1), where its neighbour's bush belongs.
    for (const auto& b : outer) {
        Blocks::rect(a.pos, cx + b.first - 1, cx + b.first + 1, cy + b.second - 1, cy + b.second - 1, kTileEmpty);
    }
    for (const auto& b : outer) {
        Blocks::set(a.pos, cx + b.first, cy + b.second, kTileBush);
        Blocks::rect(a.pos, cx + b.first, cx + b.first, cy + b.second + 1, top, kTileEmpty, kTileStaticInvincible);
    }
    for (const auto& b : inner) {
        Blocks::rect(a.pos, cx + b.first, cx + b.first, cy + b.second, top, kTileEmpty, kTileStaticInvincible);
    }
    const Blocks::TileList plants = {kTileBush, kTilePillar};
    Blocks::rect(a.pos, cx + 4, cx + 7, cy - 3, cy - 2, plants, kTileEmpty);
    Blocks::rect(a.pos, cx - 7, cx - 4, cy - 3, cy - 2, plants, kTileEmpty);
    // The stones are set after the ring, so they stand even where it put a bush or a pillar.
    setTiles(a, {{cx + 3, cy - 4}, {cx - 3, cy - 4}, {cx, cy - 7}}, kTileSwitchStone);
    addAmbience(a, "BeforeBoss");
}

void skyHall(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const Sides s(a);
    // Visits every tile and not just the empty ones, because pillars have to become walls too.
    sweepTiles(a, [&](int x, int y) {
        const int dx = std::abs(cx - x);
        const int dy = std::abs(cy - y);
        const bool doorway = (s.west && x <= 1 && a.isYCenter(y)) || (s.east && x >= a.width - 2 && a.isYCenter(y));
        // The way to a side door is one tile wide where it crosses the sky column at dx 5 and
        // three tiles wide beyond it.
        const bool lane = ((dx == 5 && dy == 0) || (dx > 5 && dy <= 1)) && ((x > cx && s.east) || (x < cx && s.west));
        if (doorway || lane) {
            return;
        }
        // In the columns at dx 5, the rows between the south wall and the centre become
        // kTileSkySecret and the others below cy + quarterY - 1 plain sky. Higher rows fall
        // through to the pillar rule further down.
        if (dx == 5) {
            if (a.wallThickness < y && y < cy) {
                Blocks::set(a.pos, x, y, kTileSkySecret);
                return;
            }
            if (y < cy + a.quarterY - 1) {
                Blocks::set(a.pos, x, y, kTileSky);
                return;
            }
        }
        const TileType t = Blocks::get(a.pos, x, y);
        if (dx == 6 && y == 13) {
            Blocks::set(a.pos, x, y, kTileLamp);
        } else if (dx > 6) {
            // Only floor and pillars are walled up, so whatever else already stands in the outer
            // columns survives.
            if (t == kTileEmpty || t == kTilePillar) {
                Blocks::set(a.pos, x, y, kTileWall);
            }
        } else if (a.isWithinWalls(x, y, 0) && y == 1 && dx > 1) {
            Blocks::set(a.pos, x, y, kTileMisc);
        } else if (t == kTilePillar) {
            Blocks::set(a.pos, x, y, kTileWall);
        }
    });
    addAmbience(a, "BeforeBoss");
}

void foeCryo(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int r = Blocks::getRand1(a.pos, 1, 2);
    // The parity of one byte moves both limits together: an even byte gives sky from distance 4 to
    // 8, an odd one from 5 to 9, with pillars beyond.
    const int hd = r % 2 + 4;
    const int lim = r % 2 + 8;
    sweepTiles(a, [&](int x, int y) {
        if (y < cy && a.isXCenter(x)) {
            return;  // the passage in from the south
        }
        // The diamond is centred on row cy - 1, one below the room's centre.
        const int d = std::abs(cy - y - 1) + std::abs(cx - x);
        if (d > lim) {
            Blocks::set(a.pos, x, y, kTilePillar);
        } else if (d >= hd) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    // On the diamond's own middle row the distance is exactly hd, so the statues stand in the
    // innermost ring of sky, at its west and east corners.
    setTiles(a, {{cx - hd, cy - 1}, {cx + hd, cy - 1}}, kTileStatue);
    Blocks::set(a.pos, cx, cy - 2, kTileNpc);
    a.hiddenStairs = V3i(cx, 0, 0);
}

// ---- boss arenas ------------------------------------------------------------------------------

void pillarArena(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    // m decides the two columns beside the centre column. With 20 rows and a centre row of 10,
    // their tiles in rows 4 and 14 get pillars when m is 1 and stay open when the area is
    // swordless. The centre column is open either way.
    const int m = (a.flags & kFlagSwordless) ? 2 : 1;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - cx);
        const int dy = std::abs(y - cy);
        if ((dx > 1 || (3 < y && y < h - 5)) && dx >= m && dy > 1 && inBorderBand(a, x, y, 3, 4)) {
            Blocks::set(a.pos, x, y, kTilePillar);
        }
    });
    // In a room of 20 rows, row 14 is the first row of the northern band, so the lights and chests
    // replace pillars and must come after the sweep.
    setTiles(a, {{cx - 5, 14}, {cx + 5, 14}}, kTileLightPillar);
    setTiles(a, {{cx - 2, 14}, {cx + 2, 14}}, kTileSmallChest);
}

void waterArena(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int w = a.width;
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - cx);
        const int dy = std::abs(y - cy);
        // A cross three tiles wide through the centre stays dry along with the mouths of the door
        // lanes, so the band of water leaves the way to the doors open.
        const bool open = (a.isXCenter(x) && (y <= 3 || y >= h - 5)) || (a.isYCenter(y) && (x <= 2 || x >= w - 3)) ||
                          dx <= 1 || dy <= 1;
        if (!open && inBorderBand(a, x, y, 3, 4)) {
            Blocks::set(a.pos, x, y, kTileWater);
        }
    });
    Blocks::set(a.pos, cx - 4, cy + 4, kTileLightPillar);
    setTiles(a, {{cx - 2, 14}, {cx + 2, 14}}, kTileSmallChest);
    // With the centre row at 10 these tiles lie just inside the southern band and thicken its
    // corners. In the east they leave (5, -5) free for the sconce.
    atCentreOffsets(a, {{6, -4}, {6, -5}, {4, -5}, {-5, -5}, {-6, -5}}, kTileWater);
    Blocks::set(a.pos, cx + 5, cy - 5, kTileLightSconce);
}

void skyArena(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const Sides s(a);
    sweepTiles(a, [&](int x, int y) {
        if (inDoorGap(a, s, x, y, true)) {
            return;
        }
        const TileType t = Blocks::get(a.pos, x, y);
        const int dx = std::abs(x - cx);
        // Measured from row cy - 2, so the platform covers rows cy - 6 to cy + 2.
        const int dyy = std::abs(cy - y - 2);
        if (t == kTileEmpty) {
            if (dx <= 4 && dyy <= 4) {
                // Only the platform's top row, cy + 2, passes this test; its columns cx - 4 to cx
                // - 2 are cut away.
                if (dyy == 4 && y > cy && x < cx - 1) {
                    Blocks::set(a.pos, x, y, kTileSky);
                }
                return;
            }
            const TileType bridge = skyBridge(a, s, x, y);
            Blocks::set(a.pos, x, y, bridge == kTileEmpty ? kTileSky : bridge);
        } else if (t == kTileWall) {
            // Walls on a side without a door open to the sky.
            const bool doorless = (x < cx && !s.west) || (x > cx && !s.east);
            // With a centre column of 10 the outermost columns have dx 10 and fail all three
            // tests, so their walls stay.
            if ((dx < cx && dyy <= 4 && doorless) || (dx < cx - 1 && dyy <= 5) || (dx <= 5 && y == a.height - 4)) {
                Blocks::set(a.pos, x, y, kTileSky);
            }
        }
    });
    Blocks::set(a.pos, cx - 4, cy + 5, kTileSky);
    setTiles(a, {{cx - 6, 16}, {cx + 6, 16}, {cx - 8, cy - 2}, {cx + 8, cy + 2}}, kTileLamp);
    setTiles(a, {{cx - 3, 3}, {cx + 3, 3}}, kTileSmallChest);
}

void gridArena(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int w = a.width;
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - cx);
        const int dy = std::abs(y - cy);
        // Kept are the 3 x 3 centre and the door lanes, which narrow towards the room: of 20 rows,
        // the centre column stays open in 0 to 3 and 15 to 19, its neighbours in 0 to 2 and 16 to
        // 19.
        const bool keep = (dx <= 1 && dy <= 1) || (dx == 0 && !(3 < y && y < h - 5)) ||
                          (dx == 1 && !(2 < y && y < h - 4)) || (dy <= 1 && !(2 < x && x < w - 3));
        // The even rows at dx 7 stay floor, which gives the sky a toothed edge.
        if (keep || (dx == 7 && y % 2 == 0)) {
            return;
        }
        // Sky everywhere but on the even-even tiles, which stay as posts.
        if (dx <= 7 && (x % 2 == 1 || y % 2 == 1)) {
            Blocks::set(a.pos, x, y, kTileSky);
        } else if (dx > 1 && dy > 1) {
            // Reached by the even-even tiles as well as by the columns past dx 7. With the centre
            // at (10, 10), tile (8, 6) becomes a pillar, while (8, 10) on the centre row stays
            // floor.
            Blocks::set(a.pos, x, y, kTilePillar);
        }
    });
    setTiles(a, {{cx - 5, 15}, {cx + 5, 15}, {cx - 8, 3}, {cx + 8, 3}}, kTileLamp);
    setTiles(a, {{cx - 8, cy}, {cx + 8, cy}}, kTileLightSconce);
    Blocks::set(a.pos, cx - 1, cy - 2, kTileStatue);
    // This tile and (cx + 1, cy - 1) are opposite corners of the 3 x 3 centre that the sweep kept.
    Blocks::set(a.pos, cx - 1, cy + 1, kTileSky);
    Blocks::set(a.pos, cx + 1, cy + 2, kTileStatue);
    Blocks::set(a.pos, cx + 1, cy - 1, kTileSky);
    setTiles(a, {{cx - 5, cy + 3}, {cx + 5, cy - 5}}, kTileStatue);
    // With a centre column of 10 all of these fall on odd columns, which the sweep turned to sky;
    // they become floor again, so this has to come after it.
    atCentreOffsets(a, {{-5, -4}, {3, -3}, {1, -4}, {-3, -6}, {3, -2}, {3, 4}, {-3, 2}}, kTileEmpty);
}

void walledSkyArena(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const Sides s(a);
    sweepTiles(a, [&](int x, int y) {
        if (inDoorGap(a, s, x, y, false)) {
            return;
        }
        const TileType t = Blocks::get(a.pos, x, y);
        const int dx = std::abs(x - cx);
        const int dy = std::abs(y - cy);
        const bool inBlock = dx <= 4 && dy <= 4;
        // Bridges are decided first, so a lane to a west or east door crosses the columns at dx 5.
        // Everywhere else those columns become sky whatever stood there.
        if (t == kTileEmpty && !inBlock) {
            const TileType bridge = skyBridge(a, s, x, y);
            if (bridge != kTileEmpty) {
                Blocks::set(a.pos, x, y, bridge);
                return;
            }
        }
        if (!(t == kTileEmpty && inBlock) && dx == 5) {
            Blocks::set(a.pos, x, y, kTileSky);
        } else if (dx == 6 && y == 13) {
            Blocks::set(a.pos, x, y, kTileLamp);
        } else if (dx > 6 && t == kTileEmpty) {
            Blocks::set(a.pos, x, y, kTileWall);
        }
    });
}

void pillarColumnsArena(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    Blocks::rect(a.pos, cx - 6, cx - 4, cy - 5, cy + 5, kTilePillar);
    Blocks::rect(a.pos, cx + 4, cx + 6, cy - 5, cy + 5, kTilePillar);
    Blocks::rect(a.pos, cx - 2, cx + 2, cy + 4, cy + 4, kTileEmpty, kTileLightPillar);
    Blocks::rect(a.pos, cx - 2, cx + 2, cy + 5, cy + 7, kTileEmpty, kTileGargoyle);
    // With a centre row of 10 the pillar blocks end at row 15, so this turns their top two rows to
    // sky. The light pillars set at row 14 further down then stand in the middle of it.
    Blocks::rect(a.pos, cx - 6, cx - 4, 14, 15, kTileSky);
    Blocks::rect(a.pos, cx + 4, cx + 6, 14, 15, kTileSky);
    sweepEmptyTiles(a, [&](int x, int y) {
        // The sweep sees only tiles that are still empty, so the blocks and rows drawn above keep
        // their place where the band reaches them.
        const bool open = (a.isXCenter(x) && (y <= 3 || y >= h - 5)) || std::abs(x - cx) <= 1;
        if (!open && inBorderBand(a, x, y, 4, 4)) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    setTiles(a, {{cx - 5, 14}, {cx + 5, 14}}, kTileLightPillar);
    setTiles(a, {{cx - 2, 14}, {cx + 2, 14}}, kTileLamp);
    setTiles(a, {{cx - 2, 13}, {cx + 2, 13}}, kTileSmallChest);
    setTiles(a, {{cx - 4, cy - 6}, {cx + 4, cy - 6}}, kTileLightSconce);
    Blocks::set(a.pos, cx, cy, kTileEntrance);
}

// ---- the goal ----------------------------------------------------------------------------------

void goal(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const bool swordless = (a.flags & kFlagSwordless) != 0;
    const bool boss = !swordless && (World::getDungeon(a.pos.z).getFlags() & kDungeonBoss) != 0;
    const TileType field = swordless ? kTileWater : kTileSky;
    // Only the first door gets a corridor; an area without doors gets none.
    const CompassDir dd = a.doors.empty() ? kCompassNone : a.getDoorDir(a.doors.front());
    sweepEmptyTiles(a, [&](int x, int y) {
        const bool corridor = (dd == kCompassN && a.isXCenter(x) && y >= cy) ||
                              (dd == kCompassS && a.isXCenter(x) && y < cy) ||
                              (dd == kCompassW && a.isYCenter(y) && x < cx) ||
                              (dd == kCompassE && a.isYCenter(y) && x >= cx);
        if (corridor) {
            return;
        }
        // Distance is taken from row cy - 1 in the northern half and cy - 2 in the southern, which
        // lengthens the floor by a row. The cast drops the fraction, so a distance of 4.9 still
        // counts as 4 and stays floor.
        const int d = static_cast<int>(Area::getTileDist(cx, cy - 1 - (y < cy ? 1 : 0), x, y));
        if (d > 4) {
            Blocks::set(a.pos, x, y, field);
        }
    });
    setTiles(a, {{cx - 6, cy - 2}, {cx + 6, cy - 2}}, kTileGargoyle);
    if (boss) {
        atCentreOffsets(a, {{-1, -1}, {1, -1}, {-1, -3}, {1, -3}}, kTileMisc);
    }
    // Stairs back up when the way on leads to the surface or stays on this
    // level; otherwise the entrance down, flanked by lights.
    if (Constants::isLevel(Constants::getLevelZ(a.pos.z)) && (a.exitDest.z == 0 || a.exitDest.z == a.pos.z)) {
        a.hiddenStairs = V3i(cx, cy + 4, 0);
        // Row cy + 4 is five rows from the floor's middle at cy - 1, so the sweep has filled it
        // unless a north corridor runs there; the stairs need it empty.
        Blocks::set(a.pos, cx, cy + 4, kTileEmpty);
        return;
    }
    if (swordless) {
        return;
    }
    Blocks::set(a.pos, cx, cy, kTileEntrance);
    setTiles(a, {{cx - 3, cy - 1}, {cx + 3, cy - 1}}, kTileLightPillar);
}

}  // namespace

bool drawBossLayout(Area& area)
{
    const PatternType p = area.pattern;
    // Single patterns are tested before the ranges that contain them: kPatternBossSwitch6 (30)
    // lies within 25 to 33 and would otherwise get the diamond. The same order serves the rooms
    // before the boss and the arenas, so a new special case belongs above its range.
    // kPatternBossSwitchA (34) and kPatternBossB (55) match no branch and return false.
    if (p == kPatternBossSwitch6) {
        switchSquare(area);
    } else if (p >= kPatternBossSwitch1 && p <= kPatternBossSwitch9) {
        switchDiamond(area);
    } else if (p == kPatternBeforeBoss3 || p == kPatternBeforeBoss4) {
        pitWithStairs(area);
    } else if (p == kPatternBeforeBoss8) {
        walledChestHall(area);
    } else if (p == kPatternBeforeBoss9) {
        skyHall(area);
    } else if (p >= kPatternBeforeBoss1 && p <= kPatternBeforeBossA) {
        chestHall(area);
    } else if (p == kPatternFoeCryo) {
        foeCryo(area);
    } else if (p == kPatternBoss5) {
        waterArena(area);
    } else if (p == kPatternBoss6) {
        skyArena(area);
    } else if (p == kPatternBoss8) {
        gridArena(area);
    } else if (p == kPatternBoss9) {
        walledSkyArena(area);
    } else if (p == kPatternBossA) {
        pillarColumnsArena(area);
    } else if (p >= kPatternBoss1 && p <= kPatternBoss7) {
        // Boss patterns 1 to 4 and 7 arrive here, since 5 and 6 were taken above.
        pillarArena(area);
    } else if (p == kPatternGoal) {
        goal(area);
    } else {
        return false;
    }
    return true;
}
