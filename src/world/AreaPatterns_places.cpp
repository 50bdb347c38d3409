// The special places of the world: velle's areas with their moorings and the
// gate mooring, the rooms of the ship (teleport, smithy, bridge, hangar,
// observation deck, systems and engine), the open sky, the rooms of the
// world tunnels and the first trip room. Most of them place characters
// (npc) and furniture (misc, system) that the tile creators turn into
// entities.
//
// The rooms are fixed; the few choices read a stored byte of a named tile.
#include <cstdlib>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "world/World.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// The row distance from the centre line between rows CY - 1 and CY.
int rowsFromCentreLine(const Area& a, int y) { return std::abs(y - a.centerY + (y >= a.centerY ? 1 : 0)); }

// Cuts the distance down to a whole number, so a test such as "<= 4" takes in everything nearer
// than 5 and gives rounder rooms than the exact distance would.
int truncDist(int x1, int y1, int x2, int y2) { return static_cast<int>(Area::getTileDist(x1, y1, x2, y2)); }

// Pillars at the foot of mountains: an empty tile just south of a mountain
// tile whose first byte is low, in the columns the filter allows.
template <class Columns>
void sprinklePillars(const Area& a, Columns allowed)
{
    sweepTiles(a, [&](int x, int y) {
        // The test of y comes first so that y - 1 stays inside the area. The mountain itself is
        // kept; the stored value is read at the mountain's position, not at the pillar's.
        if (y > 0 && allowed(x) && Blocks::is(a.pos, x, y, kTileMountain) && Blocks::is(a.pos, x, y - 1, kTileEmpty) &&
            Blocks::getRand1(a.pos, x, y) <= 127) {
            Blocks::set(a.pos, x, y - 1, kTilePillar);
        }
    });
}

// ---- velle -------------------------------------------------------------------------------------

void velleConnector(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    Blocks::shape(a.pos, V3i(cx, cy - 1, 0), kShapeEllipse, 7, 7, kTileSky);
    setTiles(a, {{cx - 5, cy - 1}, {cx + 5, cy - 1}}, kTileLightPillar);
    // Runs last because it fills empty tiles only: the sky and the light pillars are already in
    // place and are left alone.
    sprinklePillars(a, [](int) { return true; });
}

// Floods the empty tiles around a small island, five columns wide and running from row centerY - 2
// to centerY + 1, then places the fixed tiles over the result.
void velleVelle(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int qx = a.quarterX;
    const int qy = a.quarterY;
    const V3i c(cx, cy - 2, 0);
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - cx);
        const int e = rowsFromCentreLine(a, y);
        // The flanks, on the three rows either side of the centre line.
        if (dx > 2 && e <= 3) {
            Blocks::set(a.pos, x, y, kTileWater);
        } else if ((y > c.y && e > 2) || (y < c.y && e >= 3 && e <= 5 && dx <= 4)) {
            // The first half of the test above floods what is still empty from row cy + 2 upwards.
            // The second reaches three rows south of the island, cy - 5 to cy - 3, where the
            // columns cx - 2 and cx + 2 become moorings with water between them.
            Blocks::set(a.pos, x, y, y < cy && dx == 2 ? kTileMooring : kTileWater);
        }
    });
    // From here on tiles are written without asking whether they are empty, so they replace the
    // water of the sweep where they meet it.
    Blocks::set(a.pos, c.x, c.y + 1, kTileNpc);
    Blocks::set(a.pos, c.x, c.y, kTileMisc);
    setTiles(a, {{cx - 3, cy}, {cx + 3, cy}}, kTileGargoyle);
    setTiles(a, {{qx, qy + 3}, {cx + qx, qy + 3}}, kTileLightPillar);
    Blocks::rect(a.pos, cx - qx, cx - qx, qy, qy + 2, kTileWater);
    Blocks::rect(a.pos, cx + qx, cx + qx, qy, qy + 2, kTileWater);
    Blocks::rect(a.pos, cx - 1, cx + 1, qy - 1, qy - 1, kTileWater);
    setTiles(a, {{cx - qx, qy - 1}, {cx + qx, qy - 1}}, kTileEmpty);
    setTiles(a, {{cx - 6, cy + 4}, {cx + 6, cy + 4}}, kTileStatue);
}

// A ring of sky around the warrior's stand; the empty one leaves a gap of
// five tiles in the south of it.
void velleRing(Area& a, bool gap)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const V3i c(cx, cy - 2, 0);
    sweepTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - cx);
        const int e = rowsFromCentreLine(a, y);
        // Two upright bands and two level ones, each two tiles thick, with the outermost corners
        // cut off. The rows cy - 1 and cy, where e is 1, bulge out by one more column.
        const bool ring = ((dx >= 3 && dx <= 4 && e <= 3) || (e >= 3 && e <= 4 && dx <= 4) || (e == 1 && dx == 5)) &&
                          !(e == 4 && dx == 4);
        // With a gap, the columns cx - 2 to cx + 2 keep their tiles on the rows cy - 4 and cy - 3;
        // the northern band is not affected.
        if (ring && (!gap || y >= c.y || dx > 2)) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    Blocks::set(a.pos, c.x, c.y, kTileMisc);
    setTiles(a, {{cx - 3, cy}, {cx + 3, cy}}, kTileGargoyle);
    // The last two pillars stand on row cy - 4: in the closed ring they replace sky, in the open
    // one they mark both edges of the gap.
    setTiles(a, {{a.quarterX - 1, c.y + 3}, {cx + a.quarterX + 1, c.y + 3}, {cx - 2, c.y - 2}, {cx + 2, c.y - 2}},
           kTileLightPillar);
    // The seven middle columns are left out, so no pillar can block the way through the centre.
    sprinklePillars(a, [cx](int x) { return std::abs(x - cx) > 3; });
}

// ---- the gate mooring --------------------------------------------------------------------------

// The side whose door is closed by a gate; south when none is.
Dir gateSide(const Area& a)
{
    // The compass counts eight directions, so the four sides are its even values 0, 2, 4 and 6. If
    // several doors have a gate, the first in this order wins.
    for (int d = 0; d < 4; ++d) {
        if (Constants::isValidGateNum(a.getDoor(static_cast<CompassDir>(2 * d)).condition)) {
            return static_cast<Dir>(d);
        }
    }
    return kDirSouth;
}

// Inside the mooring lane's bounds of side g, grown by `grow` tiles on each
// side.
bool inMooringBounds(const Area& a, Dir g, int x, int y, int grow)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    // Only the axis that runs towards the gate is narrowed below; across the lane the whole area
    // is allowed, and the exit path test of the caller sets the width.
    int x0 = 0;
    int x1 = a.width - 1;
    int y0 = 0;
    int y1 = a.height - 1;
    switch (g) {
    case kDirNorth:
        y0 = cy + 3;
        // The lane ends one tile earlier on the centre column, and two tiles earlier on the centre
        // row for east and west. With height 22 and centerY 11, the north lane covers rows 14 to
        // 17, but 14 to 16 in the middle.
        y1 = a.height - 5 - (x == cx ? 1 : 0);
        break;
    case kDirEast:
        x0 = cx + 3;
        x1 = a.width - 4 - (y == cy - 1 ? 2 : 0);
        break;
    case kDirWest:
        x0 = 3 + (y == cy - 1 ? 2 : 0);
        x1 = cx - 3;
        break;
    default:
        y0 = 2 + (x == cx ? 1 : 0);
        y1 = cy - 4;
        break;
    }
    return x >= x0 - grow && x <= x1 + grow && y >= y0 - grow && y <= y1 + grow;
}

// Draws a round pool with a switch in its centre and a mooring lane from the pool's side of the
// area towards the gate. The pool is lined up with the exit on the gate's side, so gateSide has to
// be known first.
void mooringGate(Area& a)
{
    const Dir g = gateSide(a);
    V3i c(a.centerX, a.centerY - 1, 0);
    // The first exit point on the gate's side shifts the pool along that side, at most a quarter
    // of the area from the middle. Without such a point the pool stays in the centre.
    for (const Area::ExitPoint& point : a.exitPoints) {
        if (point.side != g) {
            continue;
        }
        if (g == kDirSouth || g == kDirNorth) {
            c.x = clampi(point.opening.x, a.quarterX, a.centerX + a.quarterX);
        } else {
            c.y = clampi(point.opening.y, a.quarterY, a.centerY + a.quarterY);
        }
        break;
    }
    sweepTiles(a, [&](int x, int y) {
        const float d = Area::getTileDist(x, y, c.x, c.y);
        // The lane is tested first, so it runs on through the shore and the water. Next comes a
        // cleared shore between distance 4 and 6, then the water; tiles farther out keep what they
        // had.
        if (a.isExitPath(x, y, g) && inMooringBounds(a, g, x, y, 0)) {
            Blocks::set(a.pos, x, y, kTileMooring);
        } else if (d > 4.0f && d <= 6.0f) {
            Blocks::set(a.pos, x, y, kTileEmpty);
        } else if (d <= 4.0f) {
            Blocks::set(a.pos, x, y, kTileWater);
        }
        // Grown by one tile, the bounds take in the banks beside the lane as well as the lane
        // itself.
        if (!inMooringBounds(a, g, x, y, 1)) {
            return;
        }
        // The lane's banks close towards the gate side.
        const Points next = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next) {
            if (a.isExitPath(n.first, n.second, g)) {
                a.closeSides(x, y, kTileMooring, g);
                // One neighbour on the exit path is enough; stopping here keeps closeSides to one
                // call per tile.
                break;
            }
        }
    });
    // Has to follow the sweep, which would cover the switch with water.
    Blocks::set(a.pos, c.x, c.y, kTileTophatSwitch);
}

// ---- the ship ----------------------------------------------------------------------------------

void shipTeleport(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int w = a.width;
    sweepTiles(a, [&](int x, int y) {
        const int dx = std::abs(cx - x);
        const int dyy = std::abs(cy - y - 2);
        // The floor is measured from two centres, cy - 1 for the rows below cy and cy - 2 for the
        // others. With the limit of 4, the centre column gives rows cy - 5 to cy + 2.
        const int d = y < cy ? truncDist(cx, cy - 1, x, y) : truncDist(cx, cy - 2, x, y);
        // Kept tiles are not written at all: a lane three columns wide, a level passage of three
        // rows, the round floor and a small corner near the bottom left.
        const bool keep = (dx <= 1 && y > 2) || (y >= cy - 2 && y <= cy) || d <= 4 ||
                          ((y == 2 || y == 3) && x >= 2 && x <= 5) || (y <= 3 && x >= 2 && x <= 4);
        if (keep) {
            return;
        }
        // Walls close the two outer columns on each side and the far corners; all else outside the
        // floor is open sky.
        Blocks::set(a.pos, x, y, x <= 1 || x >= w - 2 || (dx > 5 && dyy > 6) ? kTileWall : kTileSky);
    });
    setTiles(a, {{cx - 3, cy + 1}, {cx + 3, cy + 1}}, kTileLightSconce);
    setTiles(a, {{cx - 8, cy + 4}, {cx + 8, cy + 4}}, kTileLightPillar);
    setTiles(a, {{cx - 8, cy + 5}, {cx + 8, cy + 5}}, kTileEmpty);
    setTiles(a, {{cx - 2, cy - 5}, {cx + 2, cy - 5}}, kTileGargoyle);
}

void shipSmith(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    sweepTiles(a, [&](int x, int y) {
        const int dx = std::abs(cx - x);
        if (dx <= 1) {
            // A block of three columns and five rows. The rest of these columns stays open below
            // row h - 8; above that they go through the same tests as other tiles.
            if (y >= cy - 3 && y <= cy + 1) {
                Blocks::set(a.pos, x, y, kTileStatic);  // the anvil
                return;
            }
            if (y < h - 8) {
                return;
            }
        }
        const int d = y < cy ? truncDist(cx, cy - 1, x, y) : truncDist(cx, cy - 2, x, y);
        if (d <= 3 || ((y == 2 || y == 3) && dx <= 3)) {
            return;
        }
        // Sky shows only south of the centre row and within five columns of the middle, so the
        // smithy is walled in elsewhere.
        Blocks::set(a.pos, x, y, y < cy && dx <= 5 ? kTileSky : kTileWall);
    });
    // Replaces the middle tile of the block's lowest row, so it must come after the sweep; the
    // character stands directly south of it.
    Blocks::set(a.pos, cx, cy - 3, kTileMisc);
    Blocks::set(a.pos, cx, cy - 4, kTileNpc);
    setTiles(a, {{a.quarterX - 3, cy - 2}, {cx + a.quarterX + 3, cy - 2}}, kTileLightPillar);
}

void shipBridge(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const V3i c(cx + 2, cy - 2, 0);
    sweepTiles(a, [&](int x, int y) {
        // The round floor lies around c, not the area's centre. Three rows from cx eastwards also
        // stay open as the way in.
        if (!(x < cx || y < cy - 2 || y > cy) || truncDist(c.x, c.y, x, y) <= 5) {
            return;
        }
        TileType t = kTileWall;
        // Seen from the centre column, tiles west of cx - 4 are empty sky, cx - 4 to cx - 1 are
        // sky with empty sky above row cy, and everything from cx on is wall.
        if (x < c.x - 6) {
            t = kTileSkyEmpty;
        } else if (x < c.x - 2) {
            t = y > c.y + 2 ? kTileSkyEmpty : kTileSky;
        }
        Blocks::set(a.pos, x, y, t);
    });
    Blocks::set(a.pos, a.width - 4, cy + 2, kTileEmpty);
    Blocks::set(a.pos, c.x - 3, 0, kTileSky);
    // The empty sky steps into the sky at the bottom edge: three tiles on row 0, two on row 1 and
    // one on row 2.
    Blocks::rect(a.pos, c.x - 6, c.x - 4, 0, 0, kTileSkyEmpty);
    Blocks::rect(a.pos, c.x - 6, c.x - 5, 1, 1, kTileSkyEmpty);
    Blocks::set(a.pos, c.x - 6, 2, kTileSkyEmpty);
    setTiles(a, {{c.x - 6, c.y + 2}, {c.x - 6, c.y - 2}}, kTileLightSconce);
    setTiles(a, {{c.x - 4, c.y + 4}, {c.x + 2, c.y + 4}}, kTileGargoyle);
    setTiles(a, {{c.x + 3, c.y + 5}, {c.x + 3, c.y - 5}}, kTileLightPillar);
    // The consoles.
    Blocks::rect(a.pos, c.x - 3, c.x - 3, c.y - 2, c.y - 1, kTileStatic);
    Blocks::rect(a.pos, c.x - 3, c.x - 3, c.y + 2, c.y + 3, kTileStatic);
    // A block of three by three whose middle tile is replaced by a character just below, so the
    // order of the two matters.
    Blocks::rect(a.pos, c.x, c.x + 2, c.y, cy, kTileStatic);
    // The other two characters stand directly east of the two narrow consoles.
    setTiles(a, {{c.x + 1, c.y + 1}, {c.x - 2, c.y - 1}, {c.x - 2, c.y + 3}}, kTileNpc);
    Blocks::set(a.pos, c.x - 1, c.y + 1, kTileMisc);
}

void shipHangar(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    sweepTiles(a, [&](int x, int y) {
        // The way in from the west steps down one row at a time, in the columns cx - 3 and cx - 2,
        // until it meets the round floor around (cx + 2, cy - 3).
        const bool keep = (x < cx - 3 && y >= cy - 2 && y <= cy) || (x == cx - 3 && y >= cy - 3 && y < cy) ||
                          (x == cx - 2 && y >= cy - 4 && y < cy - 1) || truncDist(cx + 2, cy - 3, x, y) <= 4;
        if (keep) {
            return;
        }
        const bool wall = x <= 1 || (y >= cy && x <= cx + 3) || y >= cy + a.quarterY;
        Blocks::set(a.pos, x, y, wall ? kTileWall : kTileSky);
    });
    // The stairs lie three rows above the middle of the round floor, within its radius, so the
    // sweep has left their tile alone. The walls, pillars and lights below are placed relative to
    // them.
    a.hiddenStairs = V3i(cx + 2, cy, 0);
    const int sx = a.hiddenStairs.x;
    const int sy = a.hiddenStairs.y;
    Blocks::rect(a.pos, sx - 1, sx + 1, sy + 1, sy + 1, kTileEmpty, kTileWall);
    setTiles(a, {{sx - 1, sy}, {sx + 1, sy}}, kTileWall);
    setTiles(a, {{sx - 2, sy}, {sx + 2, sy}}, kTilePillar);
    setTiles(a, {{sx - 3, sy - 1}, {sx + 3, sy - 1}}, kTileLightSconce);
    addAmbience(a, "Entrance");
}

void shipObservation(Area& a)
{
    const int w = a.width;
    const int h = a.height;
    sweepTiles(a, [&](int x, int y) {
        // The deck spans five rows and leaves two columns free on either side; the landing joins
        // its top edge and runs up to the last row.
        const bool deck = x >= 2 && x <= w - 3 && y >= h - 7 && y <= h - 3;
        const bool landing = y >= h - 2 && x >= 2 && x <= 4;
        if (!deck && !landing) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    const int cx = a.centerX;
    const int cy = a.centerY;
    // Placed after the sweep, since those that do not stand on the deck or the landing would be
    // turned into sky.
    setTiles(a, {{cx, cy + 2}, {cx - 1, cy + 1}, {cx, cy + 1}, {cx - 5, cy - 3}, {cx - 4, cy - 4}, {cx - 4, cy}},
           kTileNpc);
}

void shipSystems(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int qx = a.quarterX;
    Blocks::set(a.pos, cx, cy, kTileMisc);
    Blocks::set(a.pos, cx - 2, cy, kTileNpc);
    Blocks::rect(a.pos, cx - 4, cx - 3, cy - 2, cy + 4, kTileWall);
    Blocks::rect(a.pos, cx + 3, cx + 4, cy - 2, cy + 4, kTileWall);
    // With a north door the space between the two wall blocks stays passable and gets a gargoyle;
    // without one it is closed off across both blocks.
    if (a.hasDoor(kCompassN)) {
        Blocks::set(a.pos, cx, cy + 3, kTileGargoyle);
    } else {
        Blocks::rect(a.pos, cx - 4, cx + 4, cy + 3, cy + 4, kTileEmpty, kTileWall);
    }
    // The last two replace the inner tiles in the lowest row of the wall blocks, so the blocks
    // must be drawn before them.
    setTiles(a, {{cx - 5, cy}, {cx + 5, cy}, {cx - 2, cy + 1}, {cx + 2, cy + 1}, {cx - 3, cy - 2}, {cx + 3, cy - 2}},
           kTileSystem);
    Blocks::rect(a.pos, cx - 4, cx - 3, cy - 4, cy - 4, kTileGargoyle);
    Blocks::rect(a.pos, cx + 3, cx + 4, cy - 4, cy - 4, kTileGargoyle);
    Blocks::set(a.pos, cx + 1, cy + 2, kTileLamp);
    setTiles(a, {{cx - 6, cy + 4}, {cx + 6, cy + 4}}, kTileLightSconce);
    // Gargoyles face the room from the side walls on every other row.
    sweepTiles(a, [&](int x, int y) {
        if (y % 2 != 0 || !Blocks::is(a.pos, x, y, kTileWall) || !a.isWithinWalls(x, y, -1)) {
            return;
        }
        // Only a wall tile that directly faces empty floor is changed. This is why the sweep comes
        // last: a light or other furniture in front of the wall already counts as not empty.
        if ((x < cx - qx && Blocks::is(a.pos, x + 1, y, kTileEmpty)) ||
            (x > cx + qx && Blocks::is(a.pos, x - 1, y, kTileEmpty))) {
            Blocks::set(a.pos, x, y, kTileGargoyle);
        }
    });
}

void shipEngine(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    // The stairs exist only if the area has a destination for them. Their tile lies inside the
    // wall block, with two cleared rows in front of it.
    if (a.exitDest.isValid()) {
        a.hiddenStairs = V3i(cx - 5, cy + 4, 0);
        const int sx = a.hiddenStairs.x;
        const int sy = a.hiddenStairs.y;
        Blocks::rect(a.pos, sx - 1, sx + 1, sy, sy + 1, kTileWall);
        Blocks::rect(a.pos, sx - 1, sx + 1, sy - 2, sy - 1, kTileEmpty);
    }
    // The shaft and its furniture hang on this point, three columns east of the centre, so it
    // stays clear of the stairs in the west: it begins at cx - 1, and their block ends at cx - 4.
    const V3i c(cx + 3, cy - 1, 0);
    Blocks::rect(a.pos, c.x - 4, c.x + 4, c.y - 4, c.y + 3, kTileSky);  // the engine shaft
    // Statues, a pillar and a light replace the sky in the four corners of the shaft, so the shaft
    // is drawn first.
    setTiles(a, {{c.x - 4, c.y + 3}, {c.x + 4, c.y + 3}}, kTileStatue);
    Blocks::set(a.pos, c.x - 4, c.y - 4, kTilePillar);
    setTiles(a, {{cx - 6, cy - 3}, {c.x + 3, c.y - 5}}, kTileStatue);
    Blocks::set(a.pos, c.x + 4, c.y - 4, kTileLightSconce);
    Blocks::set(a.pos, c.x - 5, c.y + 3, kTileGargoyle);
    Blocks::set(a.pos, c.x, c.y - 5, kTileMisc);
    setTiles(a, {{c.x - 5, c.y + 2}, {cx + 6, cy + 3}}, kTileLightSconce);
    // The sound comes from the middle of the shaft.
    a.setLoopPosition("Engine1.wav", c.x, c.y);
}

// ---- sky, tunnels and trips ----------------------------------------------------------------------

void sky(Area& a)
{
    // Only empty tiles change, so whatever was drawn before remains standing in the sky.
    sweepEmptyTiles(a, [&](int x, int y) { Blocks::set(a.pos, x, y, kTileSkyEmpty); });
}

// The tunnel levels run from z -76 down to -81.
int tunnelDepth(int z) { return clampi(std::abs(z + 76), 0, 5); }

void worldTunnel(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int qy = a.quarterY;
    // Counts the levels from 1 at z -76 to 6 at z -81; beyond that the clamp holds it at 6.
    const int n = tunnelDepth(a.pos.z) + 1;
    const int r = Blocks::getRand1(a.pos, 0, 1);
    // The room is built for a door on one side, east or else west. This flag, and s further down,
    // mirror everything that depends on it.
    const bool e = a.hasDoor(kCompassE);
    const TileType wt = a.getWallTile();
    a.hiddenStairs = V3i(cx, 0, 0);
    sweepTiles(a, [&](int x, int y) {
        const bool doorSide = e ? x > cx : x < cx;
        if ((std::abs(x - cx) <= 1 && y <= qy) || (y == cy && doorSide)) {
            return;  // the way in from the south and the way on to the door
        }
        if (y >= cy + qy) {
            // Closes the top of the room before the diamond is considered, so the upper edge is
            // wall on the door side too.
            Blocks::set(a.pos, x, y, wt);
        } else if (manhattanDist(x, y, cx, cy) >= cx - 1) {
            // What remains open is a diamond around the centre. With cx 8, tiles at a distance of
            // 7 or more are filled: sky towards the door, wall on the other side.
            Blocks::set(a.pos, x, y, doorSide ? kTileSky : wt);
        }
    });
    const int s = e ? 1 : -1;
    setTiles(a, {{cx + 4 * s, cy + 3}, {cx + 4 * s, cy - 4}}, kTileStatue);
    Blocks::rect(a.pos, cx - 2, cx + 2, cy - 2, cy + 1, kTileWater);
    // The middle row of the basin is one tile longer at each end than the five columns of the
    // others.
    Blocks::rect(a.pos, cx - 3, cx + 3, cy, cy, kTileWater);
    Blocks::set(a.pos, cx, cy + 2, kTileLightPillar);
    // Trees grow only on the first two levels, and there only when the stored value is odd; they
    // stand on the side away from the door.
    if (n <= 2 && r % 2 == 1) {
        Blocks::set(a.pos, cx - s, cy - 3, kTileTree);
    }
    // The first tunnel level keeps its chest in the area at x 0, the others
    // everywhere else.
    if ((a.pos.x != 0) != (a.pos.z == -76)) {
        // The chest is placed opposite the door, beyond the water.
        Blocks::set(a.pos, e ? cx - 5 : cx + 5, cy, kTileSmallChest);
    }
    // Where the wall tile is sky, the skeleton gets a fixed place on the door side. Otherwise it
    // lies in the row just under the upper wall, in one of the columns cx - 3 to cx + 3.
    if (wt == kTileSky) {
        Blocks::set(a.pos, cx + 4 * s, cy + 2, kTileSkeleton);
    } else {
        Blocks::set(a.pos, cx + r % 7 - 3, cy + qy - 1, kTileSkeleton);
    }
}

void worldTunnelMiddle(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const int h = a.height;
    // Odd levels mirror the two light pillars, so that they change sides from one level to the
    // next.
    const int s = a.pos.z % 2 != 0 ? -1 : 1;
    const int m = tunnelDepth(a.pos.z);
    TileType gate = kTileEmpty;
    // Only depths 2 and 3 have a gate. The search starts at the depth's own number and takes the
    // first gate tile that is not empty; if none turns up as far as 9, no gate is drawn.
    if (m == 2 || m == 3) {
        for (int k = m; k <= 9 && gate == kTileEmpty; ++k) {
            gate = World::getGateTile(k);
        }
        if (gate == kTileWater && a.getSkyTile() == kTileWater) {
            gate = kTileSky;
        }
    }
    // A bridge along the centre row across a sky of scattered gargoyles.
    sweepTiles(a, [&](int x, int y) {
        if (y == cy) {
            return;
        }
        // Values from 0 to 8 give a gargoyle, which is rare among byte values; the first and last
        // rows never have one.
        const bool open = Blocks::getRand2(a.pos, x, y) > 8 || y == 0 || y == h - 1;
        Blocks::set(a.pos, x, y, open ? kTileSky : kTileGargoyle);
    });
    setTiles(a, {{cx - 3 * s, cy - s}, {cx + 3 * s, cy + s}}, kTileLightPillar);
    if (gate != kTileEmpty) {
        // Covers the centre row as well, so the gate interrupts the bridge, and it must be drawn
        // after the sweep.
        Blocks::rect(a.pos, cx - 1, cx + 1, cy - 1, cy + 1, gate);
    }
}

void trip1(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    // Filled solid first, then hollowed out: a room of nine by nine tiles and a lane three columns
    // wide that leads from row 0 into it.
    Blocks::rect(a.pos, 0, a.width - 1, 0, a.height - 1, kTileWall);
    Blocks::rect(a.pos, cx - 4, cx + 4, cy - 4, cy + 4, kTileEmpty);
    Blocks::rect(a.pos, cx - 1, cx + 1, 0, cy - 4, kTileEmpty);
    Blocks::rect(a.pos, cx - 3, cx + 3, cy + 4, cy + 4, kTilePillar);
    Blocks::rect(a.pos, cx - 3, cx + 3, cy + 2, cy + 2, kTilePillar);
    Blocks::rect(a.pos, cx - 3, cx - 2, cy - 2, cy - 2, kTilePillar);
    Blocks::rect(a.pos, cx + 2, cx + 3, cy - 2, cy - 2, kTilePillar);
    // Takes the place of the first pillar in the row drawn above, so it has to come later.
    Blocks::set(a.pos, cx - 3, cy + 2, kTileGargoyle);
    Blocks::set(a.pos, cx, cy, kTileMisc);
    Blocks::set(a.pos, cx, 0, kTileDoor);
    Blocks::set(a.pos, cx + 3, cy, kTileLightSconce);
}

}  // namespace

// Returns false, with nothing drawn, for a pattern that is not one of these special places, so the
// caller can tell whether the area was handled here.
bool drawSpecialLayout(Area& area)
{
    switch (area.pattern) {
    case kPatternVelleConnector: velleConnector(area); break;
    case kPatternVelleVelle: velleVelle(area); break;
    case kPatternVelleWarrior: velleRing(area, false); break;
    case kPatternVelleEmpty: velleRing(area, true); break;
    case kPatternMooringGate: mooringGate(area); break;
    case kPatternShipTeleport: shipTeleport(area); break;
    case kPatternShipSmith: shipSmith(area); break;
    case kPatternShipBridge: shipBridge(area); break;
    case kPatternShipHangar: shipHangar(area); break;
    case kPatternShipObservation: shipObservation(area); break;
    case kPatternShipSystems: shipSystems(area); break;
    case kPatternShipEngine: shipEngine(area); break;
    case kPatternSky: sky(area); break;
    case kPatternWorldTunnel: worldTunnel(area); break;
    case kPatternWorldTunnelMiddle: worldTunnelMiddle(area); break;
    case kPatternTrip1: trip1(area); break;
    default: return false;
    }
    return true;
}
