// The fourteen ordinary room layouts of the dungeon levels: a plus-shaped
// clearing, islands, an isthmus, four dots, an X, a diamond, a small maze,
// diagonal pillar rows, a junction, a corridor, two rooms around hidden stairs
// and a tunnel. They draw over the walls and open paths of the walled room,
// nearly always only on tiles that are still empty, so doors and paths stay
// clear.
//
// Every choice reads a stored byte of a named tile; only the maze draws from
// the random table (its local maze fills its own table with 1024 draws).
#include <cmath>
#include <cstdlib>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"

namespace {

// The three-way tile choice of several layouts.
TileType waterPillarOrSky(float f)
{
    if (f < 0.333f) {
        return kTileWater;
    }
    return f < 0.667f ? kTilePillar : kTileSky;
}

// A tile of the straight corridor towards a door of the side.
bool isDoorCorridor(const Area& a, int x, int y, bool north)
{
    // The centre row counts towards the north corridor and the centre column towards the east one,
    // so the south and west halves stop just short of them. With only a south door, no tile at or
    // above centerY is in the corridor.
    return (a.isXCenter(x) && north && y >= a.centerY) ||
           (a.isXCenter(x) && a.hasDoor(kCompassS) && y < a.centerY) ||
           (a.isYCenter(y) && a.hasDoor(kCompassW) && x < a.centerX) ||
           (a.isYCenter(y) && a.hasDoor(kCompassE) && x >= a.centerX);
}

// Keeps a plus free by filling just the four corner blocks. A tile belongs to a corner when it
// lies outside both the column band and the row band around the centre.
void connector(Area& a)
{
    const V3i& p = a.pos;
    const int cx = a.centerX;
    const int cy = a.centerY;
    // k runs from 1 to 3. The row band reaches one tile further south than north: k = 2 leaves
    // columns cx - 2 to cx + 2 and rows cy - 3 to cy + 2 open, five by six.
    const int k = Blocks::getRand2(p, 2, 0) % 3 + 1;
    const float f1 = Blocks::getRand3f(p, 3, 0);
    const TileType pair = Blocks::getRand3f(p, 4, 0) < 0.5f ? kTileGargoyle : kTileStatue;
    const int r = Blocks::getRand1(p, 0, 0);
    // The cuts split the byte range almost evenly: 0 to 84 gives sky, 85 to 169 pillars, 170 to
    // 255 water.
    const TileType fill = r > 169 ? kTileWater : (r > 84 ? kTilePillar : kTileSky);
    sweepEmptyTiles(a, [&](int x, int y) {
        if (f1 < 0.5f && std::abs(x - cx) == 1 && y == cy) {
            Blocks::set(p, x, y, pair);
        } else if ((x < cx - k || x > cx + k) && (y < cy - k - 1 || y > cy + k)) {
            Blocks::set(p, x, y, fill);
        }
    });
}

// Draws one solid block centred a row south of centerY, 3 or 5 tiles wide and 3 or 5 tall. At hw =
// 1 the middle row holds nothing but the gargoyle and its two light pillars, so t shows just in
// the rows above and below.
void island(Area& a)
{
    const V3i& p = a.pos;
    const TileType t = waterPillarOrSky(Blocks::getRand3f(p, 9, 8));
    const int hw = Blocks::getRand1(p, 1, 1) % 2 + 1;
    const int hh = Blocks::getRand2(p, 2, 2) % 2 + 1;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - a.centerX);
        const int dy = std::abs(y - a.centerY + 1);
        if (dx > hw || dy > hh) {
            return;
        }
        if (dx == 0 && dy == 0) {
            Blocks::set(p, x, y, kTileGargoyle);
        } else if (dx == 1 && dy == 0) {
            Blocks::set(p, x, y, kTileLightPillar);
        } else {
            Blocks::set(p, x, y, t);
        }
    });
}

// Places two mirrored blocks west and east of the centre and fills the room's outer part beyond a
// ring, all sized by bytes read before the sweep.
void twoIslands(Area& a)
{
    const V3i& p = a.pos;
    const int r = Blocks::getRand1(p, 0, 0);
    const int ring = Blocks::getRand2(p, 1, 0) % 2 + 6;
    const int m = r % 3;
    // m sets the size of both islands. Counted in columns from the centre, m = 0 gives 4 to 5, m =
    // 1 gives 4 to 6 and m = 2 gives 3 to 6, with mid at 4, 5 and 4. The heights are 3, 5 and 7
    // rows.
    const int h = m == 2 ? 1 : 0;
    const int lo = 4 - h;
    const int hi = m - h + 5;
    const int mid = lo + (m + 1) / 2;
    const TileType field = Blocks::getRand3(p, 2, 1) > 199 ? kTilePillar : kTileWater;
    sweepEmptyTiles(a, [&](int x, int y) {
        // The cast drops any fraction, so a distance of 6.9 counts as 6. The ring is measured from
        // the true centre, while the islands are centred one row further south.
        const int d = static_cast<int>(Area::getTileDist(a.centerX, a.centerY, x, y));
        const int dx = std::abs(a.centerX - x);
        const int dy = std::abs(y - (a.centerY - 1));
        // The centre lines are exempt from the field, which keeps the ways to the doors open. The
        // next test skips distances ring and ring - 1, so a walkway two tiles wide remains between
        // islands and field.
        if (!a.isXCenter(x) && !a.isYCenter(y) && d > ring) {
            Blocks::set(p, x, y, field);
        } else if (d != ring && d != ring - 1 && dx >= lo && dx <= hi && dy <= m + 1) {
            if (dx == mid) {
                Blocks::set(p, x, y, dy == 0 ? kTileLightPillar : kTilePillar);
            } else {
                Blocks::set(p, x, y, dy == 0 ? kTileStatue : kTilePillar);
            }
        }
    });
}

// Draws a rectangular moat and leaves a gap on one side as the bridge to the middle.
void isthmus(Area& a)
{
    const V3i& p = a.pos;
    const int q = Blocks::getRand3(p, 0, 1) % 4;  // the bridge's side: south, west, north, east
    // A bridge to the south or north is 2n + 3 tiles wide, from 3 to 9. One to the west or east
    // has 2n + 2 rows, from 2 to 6, hence the smaller range.
    const int n = Blocks::getRand2(p, 0, 1) % (q % 2 == 0 ? 4 : 3);
    const int w = a.width;
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - a.centerX);
        const int dy = std::abs(y - a.centerY + 1);
        // Rows south of the centre get one more step, which makes the band an even number of rows:
        // n = 1 keeps centerY - 3 to centerY.
        const int across = n + (y < a.centerY ? 1 : 0);
        const bool bridge = (q == 0 && y < a.centerY && dx <= n + 1) || (q == 2 && y >= a.centerY && dx <= n + 1) ||
                            (q == 1 && x < a.centerX && dy <= across) || (q == 3 && x >= a.centerX && dy <= across);
        if (bridge) {
            return;
        }
        // The first part bounds the moat's outer edge and the second keeps its two outermost rows
        // and columns, so the band is two tiles thick and the inside stays dry.
        const bool frame = x >= 4 && x <= w - 5 && y >= 4 && y <= h - 7 &&
                           (x <= 5 || x >= w - 6 || y <= 5 || y >= h - 8);
        if (frame) {
            Blocks::set(p, x, y, kTileWater);
        }
    });
}

void fourDotsRoom(Area& a)
{
    const V3i& p = a.pos;
    const TileType dot = Blocks::getRand2f(p, 1, 4) < 0.5f ? kTilePillar : kTileStatue;
    const TileType pool = Blocks::getRand3f(p, 1, 4) < 0.5f ? kTileWater : kTileSky;
    const int m = Blocks::getRand1(p, 0, 0) % 3;
    // m moves the dots inwards together: m = 0 puts them in columns 3 and width - 4 and in rows 4
    // and height - 6.
    const int d = m + 3;
    const int k = Blocks::getRand2(p, 3, 3) % 3 + 2;
    const bool noItem = a.items.empty();
    sweepEmptyTiles(a, [&](int x, int y) {
        // The pool is a square of 2k + 1 tiles, so 5, 7 or 9, centred a row south of centerY. A
        // room that holds items goes without it, since it would cover the middle. Being tested
        // first, it also wins over a dot on the same tile.
        if (noItem && x >= a.centerX - k && x <= a.centerX + k && y >= a.centerY - k - 1 &&
            y <= a.centerY + k - 1) {
            Blocks::set(p, x, y, pool);
        } else if ((x == d || x == a.width - d - 1) && (y == m + 4 || y == a.height - d - 3)) {
            Blocks::set(p, x, y, dot);
        }
    });
}

void cross(Area& a)
{
    const V3i& p = a.pos;
    const TileType t = Blocks::getRand2f(p, 0, 4) < 0.5f ? kTilePillar : kTileWater;
    const int m = Blocks::getRand1(p, 0, 4) % 2;
    const int k = m + 2;
    const float g = Blocks::getRand3f(p, 1, 2);
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        // Both diagonals are measured with the height.
        const bool d1 = x == y || x == h - y;
        // The second pair of diagonals lies one column beside the first, which makes each arm two
        // tiles thick.
        const bool d2 = x == y + 1 || x == h - y - 1;
        // Rows are counted from 1 on both sides of the line between centerY - 1 and centerY, so
        // the gap in the middle is symmetric. With m = 0, k is 2: four rows stay open, and the
        // statues can stand at e = 3, the first row drawn.
        const int e = std::abs(y - a.centerY) + (y >= a.centerY ? 1 : 0);
        if ((d1 || d2) && e > k) {
            Blocks::set(p, x, y, g < 0.5f && d1 && e == m + 3 ? kTileStatue : t);
        }
    });
}

void diamond(Area& a)
{
    const V3i& p = a.pos;
    const TileType t = waterPillarOrSky(Blocks::getRand3f(p, 9, 8));
    const int r = Blocks::getRand1(p, 0, 1) % 4 + 3;
    // Half of the byte range forces the solid form and the other half picks among all three, so
    // the solid diamond comes up about two times in three. Form 1 leaves the centre column open,
    // form 2 the centre row.
    const int v = Blocks::getRand1f(p, 1, 1) < 0.5f ? Blocks::getRand2(p, 1, 2) % 3 : 0;
    const bool chasm = a.hasName("Zchivek");
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - a.centerX);
        const int dy = std::abs(y - a.centerY + 1);
        // The sum of both distances gives the diamond shape: its widest row is 2r + 1 tiles, so 7
        // to 13. The chasm keeps this size but ignores the form and the tile choice.
        if (dx + dy > r) {
            return;
        }
        if (chasm) {
            Blocks::set(p, x, y, kTileSky);
        } else if (v == 1) {
            if (dx != 0) {
                Blocks::set(p, x, y, t);
            }
        } else if (v == 2) {
            if (dy != 0) {
                Blocks::set(p, x, y, t);
            }
        } else {
            Blocks::set(p, x, y, dx == 0 && dy == 0 ? kTileStatue : t);
        }
    });
}

void maze(Area& a)
{
    const V3i& p = a.pos;
    const TileType t = waterPillarOrSky(Blocks::getRand3f(p, 8, 7));
    Maze local;
    // One maze cell covers two by two tiles, hence the halved sizes. The maze must be set up and
    // generated before the sweep, which asks it about each tile it may fill.
    local.setup(a.width >> 1, a.height >> 1, a.width >> 2, 0);
    local.generate();
    bool north = false;
    bool south = false;
    bool west = false;
    bool east = false;
    a.getAnyOpenings(north, south, west, east);
    sweepEmptyTiles(a, [&](int x, int y) {
        // The middle three by three tiles stay free whatever the maze says, so the corridors kept
        // below have a common place to meet.
        if (std::abs(x - a.centerX) <= 1 && std::abs(y - a.centerY) <= 1) {
            return;
        }
        const bool open = (north && a.isXCenter(x) && y > a.centerY) || (south && a.isXCenter(x) && y < a.centerY) ||
                          (west && a.isYCenter(y) && x < a.centerX) || (east && a.isYCenter(y) && x > a.centerX);
        if (open) {
            return;
        }
        // In each 2 x 2 block the south-west tile asks about the cell's south
        // side, the south-east about west, the north-west about north and the
        // north-east about east.
        const Dir d = static_cast<Dir>(x % 2 + 2 * (y % 2));
        // A tile is filled where its side of the cell is closed. Tile (7, 4) lies in cell (3, 2)
        // with an odd x and an even y, which gives d = 1, the west side.
        if (!local.isOpen(x >> 1, y >> 1, d)) {
            Blocks::set(p, x, y, t);
        }
    });
}

void diagonalLines(Area& a)
{
    const V3i& p = a.pos;
    const float f = Blocks::getRand1f(p, 0, 4);
    // Deeper levels get denser rows. Level 1 gives 0.3, so bytes up to 76 pass, about three tiles
    // in ten; from level 8 on the value is 1 and no tile of a row is skipped.
    const float fullness = clampf01(static_cast<float>(Constants::getLevelZ(p.z) + 2) / 10.0f);
    const int w = a.width;
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        const int s = x + y;
        // The rows are the lines where x + y is 7, 15, 23 or 31, eight apart and fixed whatever
        // the room's size. The extra bounds cut off their ends near the edges.
        const bool line = (y > 3 && s == 7) || (x > 3 && s == 15) || (x < w - 4 && s == 23) ||
                          (y < h - 5 && x < w - 1 && s == 31);
        // The test is made at (x, y); only the write goes to the mirrored
        // column.
        if (line && static_cast<float>(Blocks::getRand3(p, x, y)) <= fullness * 255.0f) {
            Blocks::set(p, f < 0.5f ? w - 1 - x : x, y, kTilePillar);
        }
    });
}

void junction(Area& a)
{
    const V3i& p = a.pos;
    const int r = Blocks::getRand3(p, 4, 1);
    bool has[4] = {false, false, false, false};  // by Dir: south, west, north, east
    for (const DungeonDoor& door : a.doors) {
        // Doors without a direction are skipped, as a negative value must not become an index.
        // Halving turns the even compass values into the four Dir values.
        if (door.dir >= 0) {
            has[door.dir / 2] = true;
        }
    }
    const bool s = has[kDirSouth];
    const bool w = has[kDirWest];
    const bool n = has[kDirNorth];
    const bool e = has[kDirEast];
    const int t = a.wallThickness;
    // Without diagonals, the open box joins one horizontal side to one vertical side. Doors to the
    // south and east give columns centerX - 2 up to the east wall and rows from the south wall up
    // to centerY + 2.
    const int x0 = w ? t : a.centerX - 2;
    const int x1 = w ? a.centerX + 2 : a.width - t - 1;
    const int y0 = s ? t : a.centerY - 3;
    const int y1 = s ? a.centerY + 2 : a.height - t - 3;
    const int h = a.height;
    sweepEmptyTiles(a, [&](int x, int y) {
        if (r > 127) {
            // Diagonal walls cut off the corners between two door sides.
            const bool open = (w && n && x <= y + 2) || (s && e && x >= y - 1) || (n && e && x >= h - y - 2) ||
                              (w && s && x <= h - y + 1);
            if (!open) {
                Blocks::set(p, x, y, kTileWall);
            }
        } else if (a.isWithinWalls(x, y, 0) && (x < x0 || x > x1 || y < y0 || y > y1)) {
            Blocks::set(p, x, y, kTileWall);
        }
    });
}

void corridor(Area& a)
{
    const V3i& p = a.pos;
    // A room without doors reads the blank door, whose target is invalid:
    // the corridor then runs north to south.
    const DungeonDoor& first = a.doors.empty() ? DungeonDoor::BLANK() : a.doors.front();
    // The first door alone decides the axis: a target room in the same row of the level lies to
    // the west or east.
    const bool horizontal = first.isValid() && first.pos.y == p.y;
    const TileType t = Blocks::getRand1(p, 2, 0) % 2 == 1 ? kTileWall : kTileSky;
    const int w = a.width;
    const int h = a.height;
    // About three tenths of the room are filled on either side. For a height of 22, base is 6:
    // rows 7 to 14 stay open, and 6 to 15 where x is a multiple of the period, which cuts a notch
    // into both walls.
    const int base = static_cast<int>(0.3f * static_cast<float>(horizontal ? h : w));
    int period = Blocks::getRand2(p, 3, 2) % 4 + 2;
    if (Blocks::getRand2(p, 3, 3) <= 41) {
        // A period beyond the room's width leaves no further notch along a horizontal corridor, so
        // its walls run straight.
        period = 2 * w;
    }
    sweepEmptyTiles(a, [&](int x, int y) {
        if (horizontal) {
            const int b = base + (x % period != 0 ? 1 : 0);
            if (y < b || y >= h - b) {
                Blocks::set(p, x, y, t);
            }
        } else {
            const int b = base + (y % period != 0 ? 1 : 0);
            if (x < b || x >= w - b) {
                Blocks::set(p, x, y, t);
            }
        }
    });
    if (a.styleChar == '4') {
        // A barrier of toggle pillars across the corridor and a ring cleared
        // just inside the walls.
        sweepEmptyTiles(a, [&](int x, int y) {
            // This sweep comes after the walls are drawn, so the pillars go just where the
            // corridor is still open.
            if (horizontal ? a.isXCenter(x) : a.isYCenter(y)) {
                Blocks::set(p, x, y, kTileTogglePillar1);
            }
        });
        const int k = a.wallThickness;
        // The four strips stop one tile short of the corners, so the corner tiles keep what they
        // held.
        Blocks::rect(p, k + 1, w - k - 2, k, k, kTileEmpty);
        Blocks::rect(p, k + 1, w - k - 2, h - k - 1, h - k - 1, kTileEmpty);
        Blocks::rect(p, k, k, k + 1, h - k - 2, kTileEmpty);
        Blocks::rect(p, w - k - 1, w - k - 1, k + 1, h - k - 2, kTileEmpty);
    }
}

void stairs(Area& a)
{
    const V3i& p = a.pos;
    const bool anyDoor = !a.doors.empty();
    const bool north = a.hasDoor(kCompassN);
    sweepEmptyTiles(a, [&](int x, int y) {
        if (anyDoor && isDoorCorridor(a, x, y, north)) {
            return;
        }
        const int d = static_cast<int>(Area::getTileDist(a.centerX, a.centerY - 1, x, y));
        // Distances from 5 up to just under 6 form a moat around the middle, broken where a door
        // corridor crosses it.
        if (d == 5) {
            Blocks::set(p, x, y, kTileWater);
        } else if (d > 5) {
            Blocks::set(p, x, y, kTilePillar);
        }
    });
    // The alcove is drawn after the sweep, so it replaces water, pillars and corridor tiles alike.
    a.hiddenStairs = V3i(a.centerX, a.centerY - 2, 0);
    // A small walled alcove open to the south.
    for (int r = 0; r <= 3; ++r) {
        for (int c = -2; c <= 2; ++c) {
            // The stairs' own tile is skipped and keeps its content. Walls stand at its left and
            // right and in the two rows north of it, and row 3 is water across all five columns.
            if (c == 0 && r == 0) {
                continue;
            }
            TileType t = kTileEmpty;
            if (std::abs(c) <= 1) {
                t = r == 3 ? kTileWater : kTileWall;
            } else {
                t = r % 2 == 1 ? kTileWater : kTileEmpty;
            }
            Blocks::set(p, a.hiddenStairs.x + c, a.hiddenStairs.y + r, t);
        }
    }
    addAmbience(a, "GateItem");
}

// Walls up everything but the door corridors, then carves the stairs and a chamber south of them
// out of the result, so the carving has to come last.
void stairs2(Area& a)
{
    const V3i& p = a.pos;
    const bool north = a.hasDoor(kCompassN);
    const bool anyDoor = !a.doors.empty();
    sweepEmptyTiles(a, [&](int x, int y) {
        if (!anyDoor || !isDoorCorridor(a, x, y, north)) {
            Blocks::set(p, x, y, kTileWall);
        }
    });
    V3i s(a.centerX, a.centerY + 2, 0);
    if (north) {
        // The corridor to a north door would run over the stairs in the centre column, so they
        // move three columns aside.
        s.x += Blocks::getRand1(p, 1, 1) <= 127 ? 3 : -3;
    }
    a.hiddenStairs = s;
    Blocks::set(p, s.x, s.y, kTileEmpty);
    Blocks::rect(p, s.x - 1, s.x + 1, s.y - 4, s.y - 1, kTileEmpty);
    // Clears the same rows around the centre column. With the stairs moved, both areas touch and
    // form a chamber six tiles wide; otherwise they coincide.
    Blocks::rect(p, a.centerX - 1, a.centerX + 1, s.y - 4, s.y - 1, kTileEmpty);
    addAmbience(a, "GateItem");
}

}  // namespace

// Puts the stairs on the southernmost row and clears a strip three tiles wide in the centre
// column, reaching from there towards the middle. It does not look at the pattern, so it can be
// called for a room of another layout too.
void addSouthStairs(Area& area)
{
    area.hiddenStairs = V3i(area.centerX, 0, 0);
    Blocks::shape(area.pos, V3i(area.centerX, area.quarterY, 0), kShapeRectangle, 3, area.centerY, kTileEmpty);
}

// Runs the one layout that matches the area's pattern. A pattern not listed here, such as those of
// the puzzle rooms, leaves the room as it is, so a new layout needs its own case.
void drawRoomLayout(Area& area)
{
    switch (area.pattern) {
    case kPatternConnector: connector(area); break;
    case kPatternIsland: island(area); break;
    case kPatternTwoIslands: twoIslands(area); break;
    case kPatternIsthmus: isthmus(area); break;
    case kPatternFourDots: fourDotsRoom(area); break;
    case kPatternX: cross(area); break;
    case kPatternDiamond: diamond(area); break;
    case kPatternMaze: maze(area); break;
    case kPatternDiagonalLines: diagonalLines(area); break;
    case kPatternJunction: junction(area); break;
    case kPatternCorridor: corridor(area); break;
    case kPatternStairs: stairs(area); break;
    case kPatternStairs2: stairs2(area); break;
    case kPatternTunnel: addSouthStairs(area); break;
    default: break;
    }
}
