// The hand-made layouts of named places: the hero's home, gates, stores,
// refills and waterfalls of the overworld, lore rooms, the rooms that show an
// item out of reach, tower rooms, the big tree, a boss and a miniboss floor,
// rock faces, spheres, crash sites, ship decks and memorials. The table
// kPatternFuncs maps each pattern to its function.
//
// Every varying choice reads a stored random byte; nothing draws from the
// random table. Writes are not clipped: beyond the area they land in the
// neighbouring area of the level.
#include <cmath>
#include <cstdlib>
#include <map>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/AreaPatterns_local.h"
#include "world/Blocks.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"
#include "world/World.h"

using namespace patterntools;

namespace {

using PatternFunc = void (*)(Area&);

// The two points need not mirror each other. Most callers pass one tile each side of the centre
// column, but waterfall and brutus use it to open two tiles of one column.
void setPair(const Area& a, int x1, int y1, int x2, int y2, TileType t)
{
    Blocks::set(a.pos, x1, y1, t);
    Blocks::set(a.pos, x2, y2, t);
}

// Callers pass the middle tile and an odd width and height. It overwrites whatever lies there, so
// it has to run before the details that stand inside the clearing.
void ellipse(const Area& a, int x, int y, int w, int h, TileType t)
{
    Blocks::shape(a.pos, V3i(x, y, 0), kShapeEllipse, w, h, t);
}

// Every tile of the kind on the exit paths to the centre becomes empty.
void clearOnCentrePath(const Area& a, TileType t)
{
    // The sweep covers the whole area, so tiles of the kind laid before the pattern ran are
    // cleared as well. Callers run it after their own bushes and before any tile of that kind that
    // must stay on a path.
    sweepTiles(a, [&](int x, int y) {
        if (Blocks::is(a.pos, x, y, t) && onPath(a, x, y, a.centerX, a.centerY)) {
            set(a, x, y, kTileEmpty);
        }
    });
}

// The layout is worked out once, for stairs on the low-x side, and reflected when mirrored is set.
// Tests on the shape use the plain x, while reads and writes of tiles use the reflected tx; mixing
// the two breaks only the mirrored version.
void home(Area& a)
{
    const Maze& maze = World::getMaze(a.pos.z);
    const int w = a.width;
    const int h = a.height;
    const int cx = a.centerX;
    const int cy = a.centerY;
    // The home lies in the maze's first row, so the level number picks the
    // row of its own cell.
    const bool mirrored = maze.getStyle(a.pos.x, a.pos.z, kQuadrantNE) == kStyleMountain1;
    // The parity of the stored byte gives column 5 or 6, counted in the unmirrored frame like l1x
    // and l2x below.
    const int px = 5 + r1(a, 0, 0) % 2;
    const int py = h - 5;
    const int l1x = px - 1;
    const int l2x = px + 1;
    const int ly = py - 3;
    // The reflection is w - 1 - x: with a width of 21, column 5 becomes column 15.
    a.hiddenStairs = V3i(mirrored ? w - 1 - px : px, py, 0);
    a.hiddenPos = V3i(cx + (mirrored ? -1 : 1), cy >> 1, 0);
    set(a, a.hiddenPos.x, a.hiddenPos.y, kTileBikeCrash);
    // The growback column stands on the same side as the hidden position, three tiles further from
    // the centre, and is three tiles high.
    const int g = mirrored ? -4 : 4;
    for (int dy = -1; dy <= 1; ++dy) {
        set(a, cx + g, (cy >> 1) + dy, kTileGrowback);
    }
    set(a, cx + 1, cy - 2, kTileNpc);

    // True for the four neighbours of the tile one row below each light. The light's own tile is
    // one of them, so the loop skips it after placing the light. The tile below the light has
    // distance 0 and is not covered, so it goes on to the later tests.
    const auto besideBelowLight = [&](int x, int y) {
        for (int lx : {l1x, l2x}) {
            if (std::abs(x - lx) + std::abs(y - (ly - 1)) == 1) {
                return true;
            }
        }
        return false;
    };
    // The order of the tests matters: the stairs tile, the lights and their surroundings are
    // settled first, and only what is left can be given a style.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int tx = mirrored ? w - 1 - x : x;
            if (x == px && y == py) {
                continue;
            }
            if (y == ly && (x == l1x || x == l2x)) {
                set(a, tx, y, kTileLightPillar);
            }
            if (besideBelowLight(x, y)) {
                continue;
            }
            // Only empty tiles are styled, which keeps the crash, growback and figure written
            // above, and open exterior paths stay open.
            if (!Blocks::is(a.pos, tx, y, kTileEmpty) || a.isOpenPathExterior(tx, y)) {
                continue;
            }
            StyleType s = maze.getStyle(a.pos.x, a.pos.y, a.getQuadrant(tx, y));
            // Three columns by four rows, with the stairs tile in the middle of the lowest row.
            const bool mountainBlock = std::abs(x - px) <= 1 && y >= py && y <= py + 3;
            const bool bushColumn = (x == 2 || x == w - 3) && y > 2 && y < cy - 3;
            bool draw = false;
            if (std::abs(x - px) <= 2 && y > cy && y < py) {
                draw = false;  // the passage up to the stairs
            } else if (y > cy) {
                // The open slope rises one row per column. With px = 5, column 3 is open up to cy
                // + 1 and column 4 up to cy + 2; with px = 6 each limit is one row higher.
                const bool diagonal = x >= 2 && x < cx && y < h - 3 && !mountainBlock && y <= px + x + cy - 7;
                // Above the centre row a tile is drawn when it is off the slope and more than 5
                // steps from the centre, counted along rows and columns.
                draw = !diagonal && std::abs(x - cx) + (y - cy) > 5;
            } else if (y == cy) {
                draw = true;
            } else if (x <= 2 || x >= w - 3) {
                // The three outer columns are tested before the distance, so they keep the
                // quadrant's style and the sea stays inside them.
                draw = true;
            } else if (Area::getTileDist(cx, cy, x, y) > 7.0f) {
                s = kStyleSea;
                draw = true;
            }
            if (draw) {
                // The bush columns and the block around the stairs replace the chosen style, but
                // only on tiles the branches above decided to draw.
                a.setTileStyle(tx, y, bushColumn ? kStyleLight1 : (mountainBlock ? kStyleMountain1 : s));
            }
        }
    }
}

// Each gated side gets up to two gargoyles, placed at matching corners of a square around the
// centre. An area with stairs is left untouched.
void gate(Area& a)
{
    if (a.flags & kFlagStairs) {
        return;
    }
    const Maze& maze = World::getMaze(a.pos.z);
    for (int side = 0; side < 4; ++side) {
        const Dir d = static_cast<Dir>(side);
        if (!maze.hasGate(a.pos.x, a.pos.y, d)) {
            continue;
        }
        int dx = 0;
        int dy = 0;
        addDir(d, dx, dy);
        // e is 1 for an east or west side and f is 1 for a north or south side. They turn the
        // cleared patch, three tiles by two, so that its long side follows the direction of the
        // gate.
        const int e = dy == 0 ? 1 : 0;
        const int f = dx == 0 ? 1 : 0;
        // The corners of the square of half-size n on the gate's side, from
        // the farthest in.
        for (int n = 3; n >= 1; --n) {
            // For an east gate and n = 3 the corners are (centerX + 3, centerY - 3) and (centerX +
            // 3, centerY + 3); for a north gate they are (centerX - 3, centerY + 3) and (centerX +
            // 3, centerY + 3).
            const int ax = a.centerX + (dx != 0 ? n * dx : -n);
            const int ay = a.centerY + (dy != 0 ? n * dy : -n);
            const int bx = a.centerX + (dx != 0 ? n * dx : n);
            const int by = a.centerY + (dy != 0 ? n * dy : n);
            bool placed = false;
            if (Blocks::is(a.pos, ax, ay, kTileEmpty)) {
                // The patch reaches one tile towards the other corner. Even at n = 1 neither
                // clearing touches the other gargoyle.
                fill(a, ax - e, ax + 1, ay - f, ay + 1, kTileEmpty);
                set(a, ax, ay, kTileGargoyle);
                // Remembered rather than breaking here, so that the second corner is still tried
                // at the same n and a pair stays level.
                placed = true;
            }
            if (Blocks::is(a.pos, bx, by, kTileEmpty)) {
                fill(a, bx - 1, bx + e, by - 1, by + f, kTileEmpty);
                set(a, bx, by, kTileGargoyle);
                break;
            }
            // One gargoyle is enough to end the search, so a side can end up with a single one. If
            // no corner is empty for n = 3, 2 or 1, the side gets none.
            if (placed) {
                break;
            }
        }
    }
}

// Builds the room from its walls inwards: the sweep lays the walls, then the lights and the
// vending tile are written over the result. Stairs at the bottom centre are registered only when
// the area has a valid exit destination.
void store(Area& a)
{
    const int cx = a.centerX;
    a.lightness = 1.0f;
    if (a.exitDest.isValid()) {
        a.hiddenStairs = V3i(cx, 0, 0);
    }
    // Rows 0 to 2 keep an opening three columns wide at the centre, and rows 3 to 6 stay open up
    // to 6 columns either side, with the two corners of row 6 filled. From row 7 up the walls are
    // the invincible kind.
    sweepTiles(a, [&](int x, int y) {
        const int b = std::abs(x - cx);
        if (b >= 7) {
            set(a, x, y, y < 7 ? kTileStatic : kTileStaticInvincible);
        } else if ((y <= 2 && b > 1) || (y == 6 && b == 6)) {
            set(a, x, y, kTileStatic);
        } else if (y > 6) {
            set(a, x, y, kTileStaticInvincible);
        }
    });
    // A stored byte from 0 to 163 lights the room, which is 164 of the 256 values, or about 64
    // percent.
    if (r1(a, 0, 2) <= 163) {
        setPair(a, a.quarterX - 2, a.centerY + 5, a.quarterX + cx + 2, a.centerY + 5, kTileLight);
        setPair(a, a.quarterX - 1, a.quarterY - 1, a.quarterX + cx + 1, a.quarterY - 1, kTileLightPillar);
    }
    set(a, cx, 1, kTileVending);
}

// Outside level 0 the ground is left as it was apart from the clearing. On level 0 the quadrants
// are patterned first, so that the ellipse can cut through what they drew.
void refill(Area& a)
{
    const bool overworld = a.pos.z == 0;
    if (overworld) {
        for (int q = 0; q < 4; ++q) {
            a.patternQuadrant(q, kStyleLight1, 0, 0.3f);
        }
    }
    // The clearing is centred one row below the area's centre on every level, so on level 0 the
    // refill tile stands one row above the clearing's middle.
    ellipse(a, a.centerX, a.centerY - 1, 11, 9, kTileEmpty);
    set(a, a.centerX, overworld ? a.centerY : a.centerY - 1, kTileRefill);
}

// Covers all four quadrants with mountain style, then carves pool, fall and banks out of it in one
// sweep. The position (fx, fy) anchors everything: the fall covers rows fy to fy + 4, and the
// stairs, if present, lie at fy + 6.
void waterfall(Area& a)
{
    const Maze& maze = World::getMaze(a.pos.z);
    const int w = a.width;
    const int h = a.height;
    const int cx = a.centerX;
    const int n = a.getFlagNumber();
    const bool isStore = (a.flags & kFlagStore) != 0;
    // The store flag takes precedence over a flag number, so a store is never treated as numbered
    // or upper.
    const bool numbered = !isStore && n > 0;
    const bool upper = numbered && a.pos.y > (maze.getSizeY() >> 1);
    // This local hides the helper function r2 for the rest of the function, so further second
    // bytes must be read through Blocks::getRand2.
    const int r2 = Blocks::getRand2(a.pos, 0, 0);
    // The width is 9 to 11 for an upper numbered area, 1 to 5 for a store and 1 to 7 otherwise.
    const int fall = upper ? 9 + r2 % 3 : (isStore ? 1 + r2 % 5 : 1 + r2 % 7);
    const int fx = cx;
    const int fy = a.centerY - 1 - r1(a, 0, 0) % 3;

    a.setLoopPosition("event:/Waterfall", fx, fy + 4);
    for (int q = 0; q < 4; ++q) {
        a.patternQuadrant(q, kStyleMountain1, 0, 1.0f);
    }
    // A store and numbers 1 and 2 get stairs behind the fall. Other areas with a valid exit
    // destination only have the exit marked as hidden.
    if (isStore || n == 1 || n == 2) {
        a.hiddenStairs = V3i(fx, fy + 6, 0);
    } else if (a.exitDest.isValid()) {
        a.exitHidden = true;
    }
    sweepTiles(a, [&](int x, int y) {
        // Columns are counted from the nearer side edge, so that the banks on both sides follow
        // one rule.
        const int u = x <= cx ? x : w - 1 - x;
        // Up to the centre row the distance is taken from fy + 2, above it from fy. The lower
        // reference point makes distances larger up there and so flattens the top of the pool.
        const float d = y <= a.centerY ? Area::getTileDist(x, y, fx, fy + 2) : Area::getTileDist(x, y, fx, fy);
        const int above = y - fy - 1;
        const int off = std::abs(x - cx);
        if (d < 5.0f) {
            set(a, x, y, kTileWater);
        } else if (y >= fy && y <= fy + 4 && static_cast<float>(off) <= static_cast<float>(fall) / 2.0f) {
            set(a, x, y, kTileWater);
        } else if (y == h - 1 && off <= fall >> 1) {
            set(a, x, y, kTileWater);
        } else if (above > 0 && (u < 2 * above || above > 3)) {
            // The banks widen by two columns per row: columns 0 and 1 in the first row, 0 to 3 in
            // the second, 0 to 5 in the third, and the whole width from the fourth. Near the pool,
            // within distance 7, the first four rows get the top tile instead of the plain one.
            if (above <= 4 && d <= 7.0f) {
                set(a, x, y, kTileStaticTop);
            } else if (y >= h - 3 || x == 0 || x == w - 1) {
                set(a, x, y, kTileMountain);
            } else {
                set(a, x, y, kTileStatic);
            }
        } else if (d <= 6.0f) {
            set(a, x, y, kTileEmpty);
        }
    });
    // A position of all zeros counts as no stairs, so hiddenStairs must still be zero on entry for
    // the branch without stairs to be taken.
    if (a.hiddenStairs == V3i(0, 0, 0)) {
        if (!maze.isOpenSq(2 * a.pos.x, 2 * a.pos.y, kDirEast)) {
            set(a, fx, fy + 5, kTileStatic);
        }
    } else {
        // Opens the stairs tile and the one below it, which join the stairs to the top row of the
        // fall.
        setPair(a, cx, fy + 5, cx, fy + 6, kTileEmpty);
    }
    // The first tile met on each side of the fall's banks is a statue, the
    // rest bushes.
    bool westMet = false;
    bool eastMet = false;
    // Which tile becomes the statue depends on the order in which sweepTiles visits the tiles;
    // another order would move it.
    sweepTiles(a, [&](int x, int y) {
        const int off = std::abs(x - cx);
        if (off < 6 || off > 8 || y < a.centerY) {
            return;
        }
        bool& met = x < cx ? westMet : eastMet;
        set(a, x, y, met ? kTileBush : kTileStatue);
        // met refers to the flag of the current side, so each bank counts its own first tile.
        met = true;
    });
    set(a, fx - 5, fy + 2, kTileWaterfall);
    set(a, r1(a, 0, 0) < 128 ? fx + 1 : fx - 1, fy + 2, kTileGargoyle);
    // Only empty tiles in the two rows change, so the pool and the banks keep their shape.
    if (numbered && !upper) {
        replace(a, 3, w - 4, fy - 3, fy - 2, kTileEmpty, kTileGrowback);
    }
}

// Opens a diamond of 6 steps around the centre, puts bushes on empty tiles directly above or below
// water, and then builds the arena. Later writes override earlier ones, which the door gaps and
// the final bush rely on.
void drobthMiniboss(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    sweepTiles(a, [&](int x, int y) {
        if (std::abs(x - cx) + std::abs(y - cy) <= 6) {
            set(a, x, y, kTileEmpty);
        }
    });
    sweepEmptyTiles(a, [&](int x, int y) {
        if (Blocks::is(a.pos, x, y - 1, kTileWater) || Blocks::is(a.pos, x, y + 1, kTileWater)) {
            set(a, x, y, kTileBush);
        }
    });
    // Without stairs the arena becomes a full rectangle, which also wipes bushes the sweep laid
    // inside it. The west row of arches covers five rows and the east one six, since it starts one
    // row lower.
    if (!(a.flags & kFlagStairs)) {
        fill(a, cx - 6, cx + 6, cy - 4, cy + 3, kTileEmpty);
        fill(a, cx - 5, cx - 5, cy - 2, cy + 2, kTileBoneArch);
        fill(a, cx + 5, cx + 5, cy - 3, cy + 2, kTileBoneArch);
    }
    // The arches cross the centre row, so a door on that side needs its tile opened again.
    if (a.hasDoor(kCompassW)) {
        set(a, cx - 5, cy, kTileEmpty);
    }
    if (a.hasDoor(kCompassE)) {
        set(a, cx + 5, cy, kTileEmpty);
    }
    for (int x : {cx - 3, cx + 3}) {
        if (!onPath(a, x, cy + 3, cx, cy)) {
            set(a, x, cy + 3, kTileLightPillar);
        }
    }
    // Has to come before the bush at (cx, cy + 2), which is meant to stay even where a path to the
    // centre crosses it.
    clearOnCentrePath(a, kTileBush);
    set(a, cx, cy + 3, kTileGargoyle);
    set(a, cx, cy + 2, kTileBush);
}

void bossB(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    // Pillars go only on empty tiles in rows 4 to 11 with no sky in the box tested around them.
    // The nine middle columns take every such row, the outer ones only odd rows.
    sweepEmptyTiles(a, [&](int x, int y) {
        if (y >= 4 && y <= 11 && !Blocks::areAny(a.pos, V3i(x, y, 0), 3, 3, kTilesSky, 0) &&
            (std::abs(x - cx) <= 4 || y % 2 == 1)) {
            set(a, x, y, kTilePillar);
        }
    });
    Blocks::shape(a.pos, V3i(cx, 15, 0), kShapeRectangle, a.width - 2 * a.wallThickness, 5, kTileSky);
    setPair(a, cx - 6, 14, cx + 6, 14, kTileLamp);
    setPair(a, cx - 2, 14, cx + 2, 14, kTileSmallChest);
    setPair(a, cx - 2, 13, cx + 2, 13, kTileSkySecret);
    setPair(a, cx - 9, cy - 4, cx + 9, cy - 4, kTileGargoyle);
    fill(a, cx - 6, cx + 7, cy + 5, cy + 9, kTileSky);
    set(a, cx - 7, cy + 8, kTileEmpty);
}

// Draws nothing where the area has river style, yet drawNamedLayout still reports the pattern as
// handled.
void bigTree(Area& a)
{
    const Maze& maze = World::getMaze(a.pos.z);
    if (maze.hasStyles(a.pos.x, a.pos.y, {kStyleRiver})) {
        return;
    }
    // The tree stands at the centre only when three things hold: a light style, a stored draw
    // below one half, and no opening to the north. Otherwise it moves five rows down.
    const bool centred = isStyleLight(a.style) && Blocks::getRand2f(a.pos, 0, 0) < 0.5f &&
                         !maze.isOpen(a.pos.x, a.pos.y, kDirNorth);
    const int px = a.centerX;
    const int py = centred ? a.centerY : a.centerY - 5;
    // Clears five by five tiles, with the tree in the second row from the bottom.
    fill(a, px - 2, px + 2, py - 1, py + 3, kTileEmpty);
    set(a, px, py, kTileTreeInterest);
}

// Turns the room into solid wall with corridors three tiles wide leading to the open sides, then
// cuts the middle open around the central tile. Rows count upwards here: y < cy is the southern
// half.
void lore(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int vx = cx;
    const int vy = cy - 1;
    bool north = false;
    bool south = false;
    bool west = false;
    bool east = false;
    a.getOpenings(north, south, west, east);
    sweepTiles(a, [&](int x, int y) {
        if (Blocks::is(a.pos, x, y, kTileRock)) {
            set(a, x, y, kTileMountain);
            return;
        }
        // Each arm runs from the centre to one open side. Empty tiles off the arms become wall;
        // other tiles keep their kind, apart from rock, which was handled above.
        const bool arm = (std::abs(x - cx) < 2 && ((y < cy && south) || (y > cy && north))) ||
                         (std::abs(y - cy) < 2 && ((x < cx && west) || (x > cx && east)));
        if (!arm && Blocks::is(a.pos, x, y, kTileEmpty)) {
            set(a, x, y, kTileWall);
        }
    });
    ellipse(a, vx, vy, 9, 7, kTileEmpty);
    set(a, vx, vy, kTileMisc);
    // Encloses the central tile on its four sides. This must follow the ellipse, which would erase
    // it.
    for (int d = 0; d < 4; ++d) {
        set(a, addDirX(static_cast<Dir>(d), vx), addDirY(static_cast<Dir>(d), vy), kTileStaticInvincible);
    }
    // The button and the item go on opposite sides, two columns from the centre, and only when
    // there is an item and the area is not swordless.
    if (!a.items.empty() && !(a.flags & kFlagSwordless)) {
        const int z = a.pos.z;
        // Levels up to 4 use the downward button, 5 to 7 the upward one, and 8 and beyond the
        // spirit one.
        const TileType button = z <= 4 ? kTileButtonDownward : (z <= 7 ? kTileButtonUpward : kTileSpiritButtonDownward);
        set(a, vx - 2, vy - 2, button);
        a.itemPos = V3i(vx + 2, vy - 2, 0);
    }
    if (a.styleChar == 'T') {
        addBeforeBossAmbience(a);
    }
}

// An item shown across a gap of sky, on the side the pattern names.
void tease(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    // A swordless area shows its chest openly: the hidden flag is exchanged for the plain one. The
    // cast widens the flag before it is inverted, so that the mask keeps the upper bits of flags.
    if (a.flags & kFlagSwordless) {
        a.flags &= ~static_cast<uint64_t>(kFlagChestHidden);
        a.flags |= kFlagChest;
    }
    // The subtraction needs the four tease patterns to be consecutive and in the same order as
    // Dir.
    const Dir side = static_cast<Dir>(a.pattern - kPatternTeaseS);
    int dx = 0;
    int dy = 0;
    addDir(side, dx, dy);
    if (dx != 0) {
        // The item lies 6 tiles out. Sky fills distances 3 to 5 in its own three rows and 3 to 8
        // in the rows on both sides, which leaves a ledge under the item that begins at distance
        // 6.
        a.itemPos = V3i(cx + 6 * dx, cy, 0);
        // For a west side dx is -1 and the bounds arrive high first, as cx - 3 and cx - 5, so the
        // rectangle call is relied on to take them in either order.
        replace(a, cx + 3 * dx, cx + 5 * dx, cy - 1, cy + 1, kTileEmpty, kTileSky);
        replace(a, cx + 3 * dx, cx + 8 * dx, cy + 2, cy + 4, kTileEmpty, kTileSky);
        replace(a, cx + 3 * dx, cx + 8 * dx, cy - 4, cy - 2, kTileEmpty, kTileSky);
    } else {
        // The vertical version measures from two rows below the centre: the item lands at cy + 4
        // to the north and cy - 8 to the south.
        const int b = cy - 2;
        a.itemPos = V3i(cx, b + 6 * dy, 0);
        replace(a, cx - 1, cx + 1, b + 3 * dy, b + 5 * dy, kTileEmpty, kTileSky);
        replace(a, cx - 4, cx - 2, b + 3 * dy, b + 8 * dy, kTileEmpty, kTileSky);
        replace(a, cx + 2, cx + 4, b + 3 * dy, b + 8 * dy, kTileEmpty, kTileSky);
    }
}

// Starts from solid mountain, so the only open ground is the corridor, three tiles wide from the
// bottom edge, and the small round chamber at its end.
void brutusCave(Area& a)
{
    const int px = a.centerX;
    const int py = a.centerY - 2;
    fill(a, 0, a.width - 1, 0, a.height - 1, kTileMountain);
    fill(a, px - 1, px + 1, 0, py + 1, kTileEmpty);
    ellipse(a, px, py, 5, 5, kTileEmpty);
}

void towerBrain(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    // isWithinWalls is asked about the centre column, so the row alone decides: side walls turn to
    // sky, while the rows of the top and bottom walls stay.
    sweepTiles(a, [&](int x, int y) {
        if (Blocks::is(a.pos, x, y, kTileWall) && a.isWithinWalls(cx, y, 0)) {
            set(a, x, y, kTileSky);
        }
    });
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!a.isXCenter(x)) {
            set(a, x, y, kTileSky);
        }
    });
    // Puts back a platform five tiles wide and four high, since the two sweeps before it left only
    // the centre columns. The entrance tile is set on it last.
    fill(a, cx - 2, cx + 2, cy - 2, cy + 1, kTileEmpty);
    setPair(a, cx - 3, cy + 1, cx + 3, cy + 1, kTileGargoyle);
    setPair(a, cx - 2, cy + 4, cx + 2, cy + 4, kTileEmpty);
    fill(a, cx - 5, cx - 4, cy + 4, cy + 4, kTileSkySecret);
    fill(a, cx + 4, cx + 5, cy + 4, cy + 4, kTileSkySecret);
    fill(a, cx - 9, cx - 6, cy + 2, cy + 6, kTilePillar);
    fill(a, cx + 6, cx + 9, cy + 2, cy + 6, kTilePillar);
    setPair(a, cx - 1, cy - 6, cx + 1, cy - 6, kTileMisc);
    set(a, cx, cy, kTileEntrance);
}

// The shared frame of both tower junctions: the far side walled, a sky drop
// on the door's side. Answers the side, +1 for a door on the east.
int towerJunctionFrame(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    // With doors on both sides the east one wins, and a room without an east door is treated as
    // having a west one.
    const int s = a.hasDoor(kCompassE) ? 1 : -1;
    if (s == 1) {
        fill(a, 0, cx - 4, 0, h - 1, kTileWall);
    } else {
        // Column 2 * cx is the mirror image of column 0 about the centre.
        fill(a, cx + 4, 2 * cx, 0, h - 1, kTileWall);
    }
    // The drop is wide from cy + 2 upwards and only two columns wide below that, down to cy - 4.
    // With s = -1 the column bounds arrive high first.
    fill(a, cx + 3 * s, cx + 8 * s, cy + 2, h - 1, kTileSky);
    fill(a, cx + 4 * s, cx + 5 * s, cy - 4, h - 1, kTileSky);
    return s;
}

// The two walls are two tiles thick and leave the three centre columns free between them.
void wallTowerAisles(Area& a, int y1, int y2)
{
    fill(a, a.centerX - 3, a.centerX - 2, y1, y2, kTileWall);
    fill(a, a.centerX + 2, a.centerX + 3, y1, y2, kTileWall);
}

void towerJunction(Area& a)
{
    towerJunctionFrame(a);
    // Comes after the frame because the drop begins 3 columns from the centre, in the outer column
    // of one of these walls, and the wall has to win there.
    wallTowerAisles(a, a.centerY - 4, a.height - 1);
    addBeforeBossAmbience(a);
}

// Uses the side returned by the frame to place the gargoyle next to the drop, and runs a staircase
// three tiles wide up the centre. The outdoorness then decides between open rows of lamps and
// closed walls beside the stairs.
void towerJunctionStairs(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    const int s = towerJunctionFrame(a);
    set(a, cx + 6 * s, cy + 1, kTileGargoyle);
    fill(a, cx - 1, cx + 1, cy - 4, h - 1, kTileStairsC);
    if (a.outdoorness > 0.5f) {
        set(a, cx - 6 * s, cy + 1, kTileGargoyle);
        // Outdoors only the top two rows are walled; below them the aisles hold lamps and, one
        // column further out, secret sky.
        wallTowerAisles(a, h - 2, h - 1);
        fill(a, cx - 2, cx - 2, cy - 4, h - 3, kTileLamp);
        fill(a, cx + 2, cx + 2, cy - 4, h - 3, kTileLamp);
        fill(a, cx - 3, cx - 3, cy - 4, h - 3, kTileSkySecret);
        fill(a, cx + 3, cx + 3, cy - 4, h - 3, kTileSkySecret);
        // Removes every second lamp. The lamp column starts at cy - 4, so lamps remain at cy - 4,
        // cy - 2, cy and so on.
        for (int y = cy - 3; y < h - 2; y += 2) {
            setPair(a, cx - 2, y, cx + 2, y, kTileEmpty);
        }
        // Replaces the lowest tile of each secret sky column, so this has to follow the fills
        // above.
        setPair(a, cx - 3, cy - 4, cx + 3, cy - 4, kTileStatue);
    } else {
        wallTowerAisles(a, cy - 4, h - 1);
        set(a, cx + 2, cy - 5, kTileLamp);
    }
    addBeforeBossAmbience(a);
}

// Builds a terrace with stairs on three sides, a pool in front of the central tile and a figure
// above it. The pieces overlap, so the order of the writes decides which one shows.
void overworldSecret1(Area& a)
{
    const int vx = a.centerX;
    const int vy = a.centerY;
    ellipse(a, vx, vy, 11, 9, kTileEmpty);
    // The side stairs only take empty tiles, so they stay within the open ground at those columns.
    // The gargoyles below then replace their top tiles.
    replace(a, vx - 4, vx - 4, vy - 3, vy + 4, kTileEmpty, kTileStairsLeft);
    replace(a, vx + 4, vx + 4, vy - 3, vy + 4, kTileEmpty, kTileStairsRight);
    fill(a, vx - 3, vx + 3, vy + 2, vy + 4, kTileStairsC);
    fill(a, vx - 3, vx + 3, vy + 5, vy + 5, kTileEmpty);
    setPair(a, vx - 4, vy + 4, vx + 4, vy + 4, kTileGargoyle);
    setPair(a, vx + 3, vy + 2, vx - 3, vy + 2, kTileLightPillar);
    fill(a, vx - 8, vx - 4, vy - 5, vy - 4, kTileBush);
    fill(a, vx + 4, vx + 8, vy - 5, vy - 4, kTileBush);
    // Runs after the bushes and before the pool, so exits to the centre are freed of bushes, while
    // the water is laid regardless of paths.
    clearOnCentrePath(a, kTileBush);
    fill(a, vx - 2, vx + 2, vy - 2, vy - 1, kTileWater);
    fill(a, vx - 1, vx + 1, vy - 3, vy - 3, kTileWater);
    setPair(a, vx - 1, vy, vx + 1, vy, kTileStaticInvincible);
    set(a, vx, vy, kTileMisc);
    set(a, vx, vy + 1, kTileNpc);
}

void zeroShipInterior(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    replace(a, 0, a.width - 1, 0, a.height - 1, kTileRock, kTileWall);
    // This wall closes the room above the two lamps, while the sky five rows high ends one row
    // below them.
    fill(a, cx - 3, cx + 3, cy + 3, a.height - 2, kTileWall);
    fill(a, cx - 2, cx + 2, cy - 3, cy + 1, kTileSky);
    setPair(a, cx - 4, cy - 1, cx + 4, cy - 1, kTileSystem);
    setPair(a, cx - 2, cy + 2, cx + 2, cy + 2, kTileLamp);
}

void velleOverworld(Area& a)
{
    // The stored byte shifts the whole layout by -1, 0 or 1 columns.
    const int px = a.centerX - 1 + r1(a, 0, 1) % 3;
    const int py = a.centerY - 2;
    for (int q = 0; q < 4; ++q) {
        a.patternQuadrant(q, kStyleLight1, 0, 1.0f);
    }
    // The water goes first and the smaller mountain ellipse, one row lower, covers its middle,
    // which leaves water around the island.
    ellipse(a, px, py + 4, 9, 7, kTileWater);
    ellipse(a, px, py + 3, 7, 5, kTileMountain);
    // An island raised three tiles.
    const int lift = static_cast<int>(3.0f * Area::blockSize.y);
    // The test is on the tile kind, so any mountain tile between the quarter lines is raised, not
    // only those of the ellipse. Mountain outside that box keeps its height.
    sweepTiles(a, [&](int x, int y) {
        if (Blocks::is(a.pos, x, y, kTileMountain) && x >= a.quarterX && x <= a.width - a.quarterX &&
            y >= a.quarterY && y <= a.height - a.quarterY) {
            Blocks::setZ(a.pos, x, y, lift);
        }
    });
    a.hiddenStairs = V3i(px, py, 0);
    fill(a, px - 1, px + 1, py - 3, py - 1, kTileEmpty);
    setPair(a, px - 3, py, px + 3, py, r1(a, 0, 0) < 128 ? kTileStatue : kTileGargoyle);
    setPair(a, px - 2, py - 2, px + 2, py - 2, kTileLightPillar);
    // This byte also chose px, so the trees and the shift of the layout are not independent draws.
    if (r1(a, 0, 1) <= 127) {
        setPair(a, px - 2, py, px + 2, py, kTileTree);
    }
}

// A rock face with a figure standing at its foot.
void rockface(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    const bool n = a.hasDoor(kCompassN);
    const bool e = a.hasDoor(kCompassE);
    const bool wd = a.hasDoor(kCompassW);
    // Exits that leave towards the north-west (nw) and north-east (ne).
    bool nw = false;
    bool ne = false;
    // Only exits more than one tile off the centre line count as leaning to a corner, and one exit
    // is enough to set a flag.
    for (const Area::ExitPoint& p : a.exitPoints) {
        const int ox = p.opening.x;
        const int oy = p.opening.y;
        nw = nw || (p.side == kDirNorth && cx - ox > 1) || (p.side == kDirWest && oy - cy > 1);
        ne = ne || (p.side == kDirNorth && ox - cx > 1) || (p.side == kDirEast && oy - cy > 1);
    }
    // With exits towards both corners the offset stays 0 and the spread 1, which keeps the figure
    // on the centre column.
    int t = 0;
    int m = 1;
    if (!(nw && ne)) {
        if (!n) {
            // Without a north door the figure's column is a range: cx - 2 to cx + 3 with no side
            // door, cx to cx + 3 with a west door, cx - 2 to cx with an east door, and exactly cx
            // with both.
            static const int kOffset[4] = {-2, 0, -2, 0};  // by (east, west)
            static const int kSpread[4] = {6, 4, 3, 1};
            const int i = (e ? 2 : 0) + (wd ? 1 : 0);
            t = kOffset[i];
            m = kSpread[i];
        } else if (!e && !wd) {
            // With a north door the face moves away from the leaning exit: one to the north-west
            // sends it 3 columns east. When no exit leans, a stored byte picks the side.
            t = nw ? 3 : (ne ? -3 : (r1(a, 1, 0) <= 127 ? 3 : -3));
        } else if (e && !wd) {
            t = nw ? 2 : -3;
        } else {
            t = ne ? -2 : 3;
        }
    }
    const bool anyDoor = n || e || wd;
    const int px = cx + t + r1(a, 4, 0) % m;
    // With a door on the north, east or west the figure stands at cy + 1 or cy + 2, otherwise at
    // cy - 4 or cy - 3.
    const int py = cy + r1(a, 5, 0) % 2 + (anyDoor ? 1 : -4);

    sweepTiles(a, [&](int x, int y) {
        if (!onPath(a, x, y, cx, cy) && Area::getTileDist(x, y, cx + 1, cy - 2) > 7.0f) {
            set(a, x, y, kTileMountain);
        }
    });
    Blocks::rect(a.pos, px - 3, px + 3, py, py + 2, *kTilesMountain, kTileEmpty);
    // Runs after the first sweep and replaces its mountain wherever neither the figure's nor the
    // centre's path passes.
    sweepTiles(a, [&](int x, int y) {
        if (!onPath(a, x, y, px, py) && !onPath(a, x, y, cx, cy)) {
            set(a, x, y, y < cy ? kTileWater : kTileBush);
        }
    });
    const Blocks::TileList plants = {kTileEmpty, kTileBush, kTileTree};
    // Only empty, bush and tree tiles are replaced. What an earlier call made static is therefore
    // left alone by later calls, so their order matters.
    const auto over = [&](int x1, int x2, int y1, int y2, TileType to) { Blocks::rect(a.pos, x1, x2, y1, y2, plants, to); };
    // Stops the static face below the top two rows of the area.
    const int top = clampi(py + 8, 0, h - 3);
    if (px > cx) {
        over(px + 4, px + 8, py + 2, py + 8, kTileBush);
        over(px - 2, px + 3, py + 2, top, kTileStatic);
    } else if (px == cx) {
        over(px - 3, px - 3, py + 2, py + 8, kTileBush);
    } else {
        over(px - 7, px - 3, py + 2, py + 8, kTileBush);
        over(px - 2, px + 2, py + 2, top, kTileStatic);
    }
    // The two widest rows gain a column on each side when the face lies east of the centre.
    const int k = px > cx ? 1 : 0;
    over(px, px, py + 6, py + 6, kTileStaticInvincible);
    over(px - 1, px + 1, py + 5, py + 5, kTileStaticInvincible);
    over(px - 2, px + 2, py + 4, py + 4, kTileStaticInvincible);
    over(px - 2 - k, px + 2 + k, py + 2, py + 3, kTileStaticInvincible);
    over(px - 1, px + 1, py + 1, py + 1, kTileStaticInvincible);
    over(px, px, py, py, kTileStaticInvincible);
    set(a, px, py, kTileNpc);
    if (anyDoor) {
        // The parity of the byte decides which side gets the light; the tree with its three bushes
        // takes the other.
        const int s = r1(a, 1, 0) % 2 == 1 ? 1 : -1;
        set(a, px - 3 * s, py - 4, kTileLightPillar);
        set(a, px + 3 * s, py - 4, kTileTree);
        set(a, px + 4 * s, py - 4, kTileBush);
        set(a, px + 2 * s, py - 4, kTileBush);
        set(a, px + 3 * s, py - 3, kTileBush);
    }
}

// The stairs and the figure lie on opposite sides of the column of the light: with d = 1 the
// stairs are one column west and the figure one east.
void brutus(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int d = r1(a, 0, 0) < 128 ? -1 : 1;
    const int vx = cx;
    const int vy = cy - 2;
    const V3i stairs(vx - d, vy + 4, 0);
    a.hiddenStairs = stairs;
    replace(a, 0, a.width - 1, 0, a.height - 1, kTileBush, kTileMountain);
    sweepTiles(a, [&](int x, int y) {
        const bool toCentre = onPath(a, x, y, cx, cy);
        // Mountain near and above the stairs is decided first and spares only paths to the centre.
        // Elsewhere paths to the light stay open too, and the rest becomes bush.
        if (std::abs(x - stairs.x) <= a.quarterX && y >= stairs.y && !toCentre) {
            set(a, x, y, kTileMountain);
        } else if (!onPath(a, x, y, vx, vy) && !toCentre) {
            set(a, x, y, kTileBush);
        }
    });
    ellipse(a, vx, vy, 7, 5, kTileEmpty);
    // Opens the two tiles below the stairs to link them with the clearing, so this has to follow
    // the sweep that fills the ground.
    setPair(a, stairs.x, stairs.y - 1, stairs.x, stairs.y - 2, kTileEmpty);
    set(a, vx, vy, kTileLight);
    set(a, vx + d, vy + 1, kTileNpc);
}

void sphere1(Area& a)
{
    ellipse(a, a.centerX, a.centerY, 9, 7, kTileEmpty);
    set(a, a.centerX, a.centerY - 2, kTileSphere);
    a.setLoopPosition("Sphere0.wav", a.centerX, a.centerY);
}

void sphere2(Area& a)
{
    // The remainder matches the loop's quadrant index, so exactly one of the four spheres supplies
    // the hidden position.
    const int k = r1(a, 0, 3) % 4;
    ellipse(a, a.centerX, a.centerY, 9, 7, kTileEmpty);
    for (int q = 0; q < 4; ++q) {
        int qx = 0;
        int qy = 0;
        addQuadrant(static_cast<Quadrant>(q), qx, qy);
        const int x = a.centerX + 6 * qx - 3;
        const int y = a.centerY + 4 * qy - 3;
        set(a, x, y, kTileSphere);
        if (q == k) {
            a.hiddenPos = V3i(x, y, 0);
        }
    }
    a.setLoopPosition("Sphere2.wav", a.centerX, a.centerY);
}

void archway1(Area& a)
{
    ellipse(a, a.centerX, a.centerY, 9, 7, kTileEmpty);
    set(a, a.centerX - 2, a.centerY - 1, kTileMisc);
    set(a, a.centerX + 2, a.centerY - 1, kTileStaticInvincible);
}

void memorial1(Area& a)
{
    const int vx = a.centerX;
    const int vy = a.centerY - 2;
    ellipse(a, vx, vy, 9, 7, kTileEmpty);
    // Only empty tiles turn solid, so the block stays inside open ground. The central tile is then
    // set in the middle of its lowest row.
    replace(a, vx - 2, vx + 2, vy, vy + 3, kTileEmpty, kTileStaticInvincible);
    set(a, vx, vy, kTileMisc);
    setPair(a, vx - 4, vy + 1, vx + 4, vy + 1, kTileTree);
}

void bench1(Area& a)
{
    const int vx = a.centerX;
    const int vy = a.centerY - 1;
    ellipse(a, vx, vy, 9, 7, kTileEmpty);
    for (int row : {vy + 4, vy + 3, vy - 3}) {
        replace(a, vx - 3, vx + 3, row, row, kTileEmpty, kTileBush);
    }
    setPair(a, vx - 4, vy + 4, vx + 4, vy + 4, kTileGargoyle);
    setPair(a, vx - 4, vy - 3, vx + 4, vy - 3, kTileBush);
    // Keeps the exits to the centre passable. The gargoyles stay even on a path, because only
    // bushes are removed.
    clearOnCentrePath(a, kTileBush);
    setPair(a, vx - 1, vy, vx + 1, vy, kTileStaticInvincible);
    set(a, vx, vy, kTileMisc);
}

// The crash sites: the bike crash marks the hidden position.
void bikeCrash1(Area& a)
{
    const V3i h(a.centerX + 2, a.centerY, 0);
    a.hiddenPos = h;
    ellipse(a, a.centerX, a.centerY - 2, 7, 5, kTileEmpty);
    // The box includes the tile of the light, at its lower left corner, so the light must be
    // placed afterwards.
    fill(a, h.x - 2, h.x + 2, h.y - 1, h.y + 1, kTileEmpty);
    set(a, h.x, h.y, kTileBikeCrash);
    set(a, a.centerX, a.centerY - 1, kTileLight);
    set(a, a.centerX - 1, a.centerY - 1, kTileNpc);
}

void bikeCrash2(Area& a)
{
    // The site falls within 3 columns and 2 rows of the centre, each coordinate drawn from its own
    // stored byte.
    const V3i h(a.centerX - 3 + Blocks::getRand2(a.pos, 0, 1) % 7, a.centerY - 2 + Blocks::getRand3(a.pos, 0, 1) % 5, 0);
    a.hiddenPos = h;
    fill(a, h.x - 2, h.x + 2, h.y - 1, h.y + 1, kTileEmpty);
    set(a, h.x, h.y, kTileBikeCrash);
}

void bikeCrash3(Area& a)
{
    const V3i h(a.centerX - 2 + Blocks::getRand2(a.pos, 0, 1) % 5, a.centerY - 2 + Blocks::getRand3(a.pos, 0, 1) % 3, 0);
    a.hiddenPos = h;
    // Clears a margin, lays a bush block over it and a row of trees through the block. The crash
    // tile lies on the block's lowest row and so is written after it.
    fill(a, h.x - 3, h.x + 3, h.y - 2, h.y + 3, kTileEmpty);
    fill(a, h.x - 2, h.x + 2, h.y, h.y + 3, kTileBush);
    fill(a, h.x - 2, h.x + 2, h.y + 1, h.y + 1, kTileTree);
    set(a, h.x, h.y, kTileBikeCrash);
    set(a, r1(a, 0, 1) < 128 ? h.x - 2 : h.x + 2, h.y, kTileLightPillar);
}

// The ship's two decks reach across the area's edges into the neighbours.
void zeroShip1(Area& a)
{
    const int w = a.width;
    const int h = a.height;
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int sx = w - 3;
    const int sy = cy - 2;
    a.hiddenStairs = V3i(sx, sy + 2, 0);
    const V3i& stairs = a.hiddenStairs;
    fill(a, 3, w, 1, h - 3, kTileEmpty);
    fill(a, 3, w, cy + 3, h - 1, kTileWater);
    ellipse(a, cx - 2, cy + 2, 9, 7, kTileWater);
    // Only rock gives way to water here, so ground opened by the earlier fills is not flooded by
    // these two calls.
    replace(a, 0, 0, cy - 3, h - 3, kTileRock, kTileWater);
    replace(a, 1, 3, 0, h - 3, kTileRock, kTileWater);
    ellipse(a, 0, cy + 4, 9, 7, kTileWater);
    fill(a, w - 2, w, 0, 3, kTileMountain);
    set(a, 4, 9, kTileBush);
    fill(a, sx - 4, sx + 4, sy, sy, kTileMountain);
    fill(a, sx - 5, sx + 5, sy + 1, sy + 5, kTileMountain);
    fill(a, 3, w, sy + 6, sy + 9, kTileMountain);
    fill(a, 3, 4, 5, 7, kTileMountain);
    fill(a, 2, 3, 7, h - 3, kTileMountain);
    fill(a, 1, 1, 9, h - 3, kTileMountain);
    fill(a, 4, 4, 10, h - 3, kTileMountain);
    fill(a, 5, 6, 13, 13, kTileMountain);
    // Reopens exit paths in the western quarter after the hull, which would otherwise block them.
    sweepTiles(a, [&](int x, int y) {
        if (x <= a.quarterX && onPath(a, x, y, cx, cy - a.quarterY)) {
            set(a, x, y, kTileEmpty);
        }
    });
    setPair(a, sx - 2, sy - 2, sx + 2, sy - 2, kTileGargoyle);
    set(a, sx, sy, kTileEmpty);
    // Together with the tile at (sx, sy) this cuts a passage three tiles long from the hull's
    // lower edge to the stairs.
    fill(a, stairs.x, stairs.x, stairs.y - 1, stairs.y, kTileEmpty);
}

void zeroShip2(Area& a)
{
    const int w = a.width;
    const int h = a.height;
    const int cx = a.centerX;
    const int cy = a.centerY;
    // Column -3 lies in the western neighbour. For areas of equal width it is that area's column w
    // - 3, the one zeroShip1 centres its hull on.
    const int fx = -3;
    const int fy = cy + 3;
    fill(a, 0, w - 3, 1, h - 3, kTileEmpty);
    fill(a, 0, w - 3, cy + 3, h - 1, kTileWater);
    replace(a, cx + 5, w - 3, 3, cy, kTileEmpty, kTileBush);
    ellipse(a, fx, fy, 9, 7, kTileWater);
    ellipse(a, fx + w, fy + 1, 9, 7, kTileWater);
    fill(a, fx + w - 2, fx + w + 2, fy - 2, fy - 2, kTileMountain);
    ellipse(a, cx, fy, 9, 7, kTileWater);
    fill(a, 0, 2, 0, 3, kTileMountain);
    fill(a, 0, 0, fy - 5, h - 3, kTileMountain);
    fill(a, 1, 1, fy - 4, h - 3, kTileMountain);
    fill(a, 2, 2, fy - 3, h - 3, kTileMountain);
    fill(a, 3, 15, fy + 2, h - 3, kTileMountain);
    fill(a, 6, 15, fy + 1, fy + 1, kTileMountain);
    fill(a, 11, 15, fy, fy, kTileMountain);
    fill(a, 12, 15, fy - 4, fy - 1, kTileMountain);
    fill(a, 11, 15, fy - 5, fy - 5, kTileMountain);
    fill(a, 11, 14, fy - 6, fy - 6, kTileMountain);
    // Here the exit paths are reopened east of the centre column, again after all the mountain is
    // laid.
    sweepTiles(a, [&](int x, int y) {
        if (x > cx && onPath(a, x, y, cx, cy - a.quarterY)) {
            set(a, x, y, kTileEmpty);
        }
    });
}

const std::map<PatternType, PatternFunc>& patternFuncs()
{
    // The table is built on the first call and shared by later ones. A new pattern needs an entry
    // here, or drawNamedLayout reports it as not drawn.
    static const std::map<PatternType, PatternFunc> kPatternFuncs = {
        {kPatternLore, lore},
        {kPatternTeaseS, tease},
        {kPatternTeaseW, tease},
        {kPatternTeaseN, tease},
        {kPatternTeaseE, tease},
        {kPatternBossB, bossB},
        {kPatternBigTree, bigTree},
        {kPatternHome, home},
        {kPatternGate, gate},
        {kPatternRefill, refill},
        {kPatternStore, store},
        {kPatternWaterfall, waterfall},
        {kPatternDrobthMiniboss, drobthMiniboss},
        {kPatternBrutusCave, brutusCave},
        {kPatternTowerBrain, towerBrain},
        {kPatternTowerJunction, towerJunction},
        {kPatternTowerJunctionStairs, towerJunctionStairs},
        {kPatternOverworldSecret1, overworldSecret1},
        {kPatternZeroShipInterior, zeroShipInterior},
        {kPatternVelleOverworld, velleOverworld},
        {kPatternRockface1, rockface},
        {kPatternBrutus, brutus},
        {kPatternSphere1, sphere1},
        {kPatternArchway1, archway1},
        {kPatternRockface2, rockface},
        {kPatternBikeCrash1, bikeCrash1},
        {kPatternSphere2, sphere2},
        {kPatternMemorial1, memorial1},
        {kPatternRockface3, rockface},
        {kPatternBikeCrash2, bikeCrash2},
        {kPatternBench1, bench1},
        {kPatternBikeCrash3, bikeCrash3},
        {kPatternRockface4, rockface},
        {kPatternZeroShip1, zeroShip1},
        {kPatternZeroShip2, zeroShip2},
        // Item, gate and chest rooms.
        {kPatternItem, drawItemRoomLayout},
        {kPatternDungeonGate, drawItemRoomLayout},
        {kPatternChest1, drawItemRoomLayout},
        {kPatternChest2, drawItemRoomLayout},
        {kPatternChest3, drawItemRoomLayout},
        // Puzzle rooms.
        {kPatternPuzzleOneDot, drawPuzzleLayout},
        {kPatternPuzzleTwoDots, drawPuzzleLayout},
        {kPatternPuzzleFourDots, drawPuzzleLayout},
        {kPatternPuzzleDiamond, drawPuzzleLayout},
        {kPatternPuzzleBridge, drawPuzzleLayout},
        {kPatternPuzzleOneWay, drawPuzzleLayout},
        {kPatternPuzzlePushGate, drawPuzzleLayout},
        {kPatternPuzzleFireGate, drawPuzzleLayout},
        {kPatternPuzzleShield1, drawPuzzleLayout},
        {kPatternPuzzleShield2, drawPuzzleLayout},
        {kPatternPuzzleShield3, drawPuzzleLayout},
        {kPatternPuzzleToggle, drawPuzzleLayout},
        {kPatternPuzzleToggleWay, drawPuzzleLayout},
        {kPatternPuzzleReward, drawPuzzleLayout},
        {kPatternPuzzleSpirit1, drawPuzzleLayout},
    };
    return kPatternFuncs;
}

}  // namespace

// Answers whether some layout took the pattern. True does not promise that tiles changed: gate
// returns early in an area with stairs, for example.
bool drawNamedLayout(Area& area)
{
    // These two are asked first and end the search when either accepts the area, so a table entry
    // is only reached when both decline.
    if (drawBossLayout(area) || drawSpecialLayout(area)) {
        return true;
    }
    const auto& funcs = patternFuncs();
    const auto it = funcs.find(area.pattern);
    if (it == funcs.end()) {
        return false;
    }
    it->second(area);
    return true;
}
