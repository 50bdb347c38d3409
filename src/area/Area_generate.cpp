// An area's tiles at world creation: the three random bytes of every tile,
// then the open paths, then the base terrain of the level's kind, which
// ends in the area's pattern layout.
//
// Only generateTiles draws from the random table. Every later choice reads a
// stored byte of a named tile, so that neighbouring areas and later passes
// decide alike and a world depends on its seed alone.
//
// Sections: the driver; the quadrant fill; the connector (overworld, ship,
// stores); the cave (other side levels); the walled room (dungeon levels).
#include "area/Area.h"
#include "area/Area_local.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_randomBytes.h"
#include "world/Maze.h"
#include "base/ValTree.h"
#include "world/World.h"

namespace {

// Doors that patternQuadrant buries under terrain although an open path runs through them.
bool isBombableDoor(DoorType t)
{
    return t == kDoorBombable || t == kDoorKilobombable || t == kDoorSpirit;
}

}  // namespace

// ---- the driver ---------------------------------------------------------------------

void Area::generateTiles()
{
    int64_t stride = 0;
    // When no direct pointer to the cells is available, each tile is reached through Blocks::raw
    // instead; both ways store the same bits.
    Blocks::Cell* const cells = Blocks::areaCells(pos, width, height, stride);
    // Three random bytes a tile, drawn tile by tile along each row.
    unsigned char r[3 * Blocks::kMaxCount];
    for (int y = 0; y < height; ++y) {
        // The buffer holds kMaxCount tiles, so a wider row is drawn in pieces. If kMaxCount were
        // 16, a row of 40 tiles would take 48, 48 and 24 bytes. Changing the order of the draws
        // would change every world made from a given seed.
        for (int x0 = 0; x0 < width; x0 += Blocks::kMaxCount) {
            const int n = std::min(width - x0, Blocks::kMaxCount);
            drandBytes(r, static_cast<size_t>(3 * n));
            for (int i = 0; i < n; ++i) {
                // The bytes go into bits 8 to 31 and leave the low byte alone: 0x12, 0x34 and 0x56
                // add 0x56341200. They are ORed in, so those bits must be clear beforehand or old
                // and new values would mix.
                const int x = x0 + i;
                (cells != nullptr ? cells[x + y * stride] : Blocks::raw(pos, x, y)) |=
                    (Blocks::Cell(r[3 * i]) << 8) | (Blocks::Cell(r[3 * i + 1]) << 16) |
                    (Blocks::Cell(r[3 * i + 2]) << 24);
            }
        }
    }
    // The paths must be marked before any terrain is laid, since the fills below ask for them to
    // know which tiles to leave open.
    setOpenPaths();
    const int z = pos.z;
    // The first match decides, so the order of the tests matters. Level -2 and stores below ground
    // are kept out of the cave branch and fall through to the entrance or connector case.
    if (z > 0) {
        patternLevelRandom();
    } else if (Constants::isUndergroundEntrance(z) || Constants::isTrip(z) || Constants::isWorldTunnel(z)) {
        addPattern();
    } else if (z < 0 && z != -2 && pattern != kPatternStore) {
        patternCave();
    } else if (flags & kFlagEntrance) {
        // Water goes first here, so the pattern can overwrite it; patternConnector does it the
        // other way round.
        addWater();
        addPattern();
    } else {
        patternConnector();
    }
}

// ---- the quadrant fill ------------------------------------------------------------------

void Area::patternQuadrant(int quadrant, int style, int seed, float amount)
{
    // The loops below count from the area's outer corner towards its middle, and these flags turn
    // that into real tiles. At width 25, x 0 means tile 0 in the west and tile 24 in the east.
    const bool mirrorX = quadrant == kQuadrantSE || quadrant == kQuadrantNE;
    const bool mirrorY = quadrant == kQuadrantNW || quadrant == kQuadrantNE;
    // A negative seed asks for one read from a corner tile. A quadrant uses its own corner only
    // when the openings named here exist; otherwise it falls back to the south-west corner, so
    // several quadrants can share one seed and thus one shape.
    if (seed < 0) {
        bool north = false;
        bool south = false;
        bool west = false;
        bool east = false;
        getOpenings(north, south, west, east);
        int cx = 0;
        int cy = 0;
        if (quadrant == kQuadrantNW && west) {
            cy = height - 1;
        } else if (quadrant == kQuadrantNE && north && east) {
            cx = width - 1;
            cy = height - 1;
        } else if (quadrant == kQuadrantSE && south) {
            cx = width - 1;
        }
        seed = Blocks::getRand1(pos, cx, cy);
    }
    // A negative amount is replaced too: by the maze's difficulty at this place up to level 0, and
    // by a stored byte above it.
    if (amount < 0.0f) {
        amount = pos.z <= 0 ? World::getMaze(pos.z).getDifficulty(pos.x, pos.y) : Blocks::getRand1f(pos, 0, 5);
    }
    int r = Blocks::getRand3(pos, 0, 0);
    float d = 2.0f * amount;
    // Secret areas get the plainest outline: one wave and the smallest size.
    if (flags & kFlagSecret) {
        r = 0;
        d = 0.0f;
    }
    if (style < 0) {
        style = this->style;
    }
    // Levels above zero get the frame shape whatever the seed; elsewhere seed 7, for example,
    // picks shape 3.
    const int shape = pos.z > 0 ? 1 : seed % 4;
    // Twice the amount, cut to a whole number from 1 to 8: 0.4 gives 1, 2.75 gives 5, and 4 or
    // more gives 8.
    const int size = static_cast<int>(std::min(std::max(d, 1.0f), 8.0f));
    const int waves = r % 8 + 1;
    // Used by the last shape only: it lowers the waves by five rows in the southern quadrants.
    const int lift = mirrorY ? 0 : 5;
    const double quarterPi = M_PI / 4.0;

    const OwnCells own(*this);
    for (int y = 0; y <= centerY; ++y) {
        for (int x = 0; x <= centerX; ++x) {
            const int tx = mirrorX ? width - 1 - x : x;
            const int ty = mirrorY ? height - 1 - y : y;
            // Tiles of the outer open paths stay untouched, except at doors that must be blown
            // open or are otherwise concealed; those are filled like their surroundings.
            if ((own.marks(tx, ty) & Blocks::kFlagOpenPathExterior) != 0 && !isBombableDoor(getDoor(tx, ty).type)) {
                continue;
            }
            // Whatever the shape, two tiles are filled along the west, east and south sides and
            // four rows along the north.
            bool set = tx <= 1 || ty <= 1 || tx >= width - 2 || ty >= height - 4;
            if (!set) {
                const double fx = static_cast<double>(x) / centerX;
                switch (shape) {
                case 0:
                    // A diagonal cut across the corner. With centerY 8 and size 2, row 2 is filled
                    // up to x 6 and row 6 only up to x 2.
                    set = x < size + centerY - 1 - y;
                    break;
                case 1:
                    // A straight frame along both outer sides, with one extra tile at the inner
                    // corner. Size 2 fills rows and columns 0 to 3 and the tile (4, 5).
                    set = y <= size + 1 || x <= size + 1 || (x == size + 2 && y == size + 3);
                    break;
                case 2: {
                    // The fill is deepest at the outer column, where the sine is zero, and dips
                    // towards the middle. With centerY 8, size 1 and one wave, the middle column
                    // is filled up to row 5. Past a quarter turn the base height is halved.
                    const float angle = static_cast<float>(fx * quarterPi * waves);
                    const double a = angle > M_PI / 2.0 ? 0.5 * centerY : centerY;
                    set = y <= a - centerY * std::fabs(std::sin(static_cast<double>(angle))) + size + 2;
                    break;
                }
                default: {
                    // Here the wave starts at the middle column with a sine of zero. In the north,
                    // size 2 fills rows 0 to 2 there; in the south the lift leaves that column to
                    // the border alone.
                    const float angle = static_cast<float>((1.0 - fx) * quarterPi * waves);
                    set = y <= std::fabs(std::sin(static_cast<double>(angle))) * centerY + size - lift;
                    break;
                }
                }
            }
            if (set) {
                setTileStyle(tx, ty, style);
            }
        }
    }
}

// ---- the connector ------------------------------------------------------------------------

void Area::patternConnector()
{
    const Maze& maze = World::getMaze(pos.z);
    const bool river = maze.hasStyles(pos.x, pos.y, {kStyleRiver});
    const bool lake = maze.hasStyles(pos.x, pos.y, {kStyleLake, kStyleSea});
    const uint32_t pf = Constants::getPatternFlags(pattern);

    // The negative values tell patternQuadrant to work out style, seed and amount itself; the
    // branches below replace only what they need to fix.
    int useStyle = -1;
    int seed = -1;
    float amount = -1.0f;
    bool corridor = false;
    if (flags & kFlagSecret) {
        // One byte settles two things. In a mountain area 200 gives mountain and a corridor, while
        // 77 gives the light style and no corridor.
        const int r = Blocks::getRand1(pos, 2, 0);
        useStyle = isStyleMountain(style) && r > 127 ? kStyleMountain1 : kStyleLight1;
        seed = Blocks::getRand1(pos, 0, 0);
        corridor = r % 2 == 0;
    } else if (flags & kFlagStore) {
        // Seed 1 selects the straight frame and amount 2 gives size 4, so rows and columns 0 to 5
        // are filled.
        useStyle = kStyleMountain1;
        seed = 1;
        amount = 2.0f;
        corridor = (pf & kPatternFlagCorridor) != 0;
    } else if (flags & kFlagStairs) {
        seed = 0;
        corridor = (pf & kPatternFlagCorridor) != 0;
    } else if ((flags & kFlagGate) && !river && Blocks::getRand2(pos, 3, 2) < 128) {
        // A gate area that misses this chance still gets the ordinary one below, from a different
        // byte.
        corridor = true;
    } else {
        corridor = (pf & kPatternFlagCorridor) != 0 || Blocks::getRand2(pos, 0, 2) < 128;
    }
    // This comes after all the choices above because it overrules them, forced corridors included.
    if (river || lake || (pf & kPatternFlagNoCorridor)) {
        corridor = false;
    }
    const TileType tile = getTileStyle(useStyle < 0 ? style : useStyle);

    if (!(pf & kPatternFlagNoBase)) {
        if (corridor) {
            const bool water = pos.z == 0 && style != kStyleSand && Blocks::getRand2(pos, 1, 2) < 128;
            const TileType fill = water ? kTileWater : tile;
            const ExitPathMask toCentre(*this, centerX, centerY);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const bool border = x <= 1 || x >= width - 2 || y <= 1 || y >= height - 3;
                    // The order of these tests matters. Border tiles off the open paths are filled
                    // whatever they held; then the ways to the centre are cleared; of the rest
                    // only empty tiles are filled, so anything placed inside earlier survives. An
                    // open path tile on the border stays open only if the mask holds it.
                    if (border && !isOpenPath(x, y)) {
                        Blocks::set(pos, x, y, fill);
                    } else if (toCentre.has(x, y)) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    } else if (Blocks::is(pos, x, y, kTileEmpty)) {
                        Blocks::set(pos, x, y, fill);
                    }
                }
            }
            // A separate pass, because a tile's neighbours must all have been decided before it
            // can be judged to lie on the shore.
            if (water) {
                // A shore of bushes where the water meets the corridors.
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        if (Blocks::is(pos, x, y, kTileWater) &&
                            Blocks::areAny(pos, V3i(x, y, 0), 3, 3, kTilesNone, 1)) {
                            Blocks::set(pos, x, y, kTileBush);
                        }
                    }
                }
            }
        } else if (maze.isOpenInterior(pos.x, pos.y) ||
                   (flags & (kFlagHome | kFlagRefill | kFlagInterest | kFlagEntrance | kFlagStairs |
                             kFlagWaterfall | kFlagGate))) {
            for (int q = 0; q < 4; ++q) {
                patternQuadrant(q, useStyle, seed, amount);
            }
        } else {
            // An area with neither an open interior nor any of the flags above becomes solid apart
            // from its open paths.
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (!isOpenPath(x, y)) {
                        Blocks::set(pos, x, y, tile);
                    }
                }
            }
        }
    }
    addPattern();
    addWater();
}

// ---- the cave ---------------------------------------------------------------------------------

void Area::patternCave()
{
    const bool secret = Constants::isSecret(pos.z);
    // Remembers the middle of the southern edge as the place where openSecretStairs will later
    // look for the covering block.
    if (exitDest.isValid() && !(flags & kFlagEntrance)) {
        hiddenStairs = V3i(centerX, 0, 0);
    }
    // Seed 1 makes the straight frame and seed 0 the diagonal corners. The amount passed below is
    // zero, which gives size 1, so the frame fills rows and columns 0 to 2.
    int seed = 1;
    if (items.size() == 1 && items[0] == kItemSword) {
        seed = 0;
    }
    bool firstInterest = false;
    if (Constants::isInterest(pos.z) && World::hasMaze(pos.z) && pos.z == -18) {
        seed = 0;
        firstInterest = true;
    }
    if (secret) {
        seed = 0;
    }
    for (int q = 0; q < 4; ++q) {
        patternQuadrant(q, kStyleMountain1, seed, 0.0f);
    }
    if (firstInterest) {
        Blocks::rect(pos, 0, width - 1, 0, height - 1, kTileRock, kTileMountain);
    }
    addPattern();
    if (secret) {
        if (pattern != kPatternLore) {
            // The two pillars stand equally far from the middle column: with centerX 12 and
            // quarterX 6 they land on 3 and 21. They are set after the pattern and so replace what
            // it put there.
            Blocks::set(pos, quarterX - 3, quarterY + 4, kTileLightPillar);
            Blocks::set(pos, quarterX + centerX + 3, quarterY + 4, kTileLightPillar);
        }
    } else if (pattern == kPatternNone) {
        Blocks::set(pos, quarterX - 1, quarterY + 1, kTileLightPillar);
        Blocks::set(pos, quarterX + centerX + 1, quarterY + 1, kTileLightPillar);
    }
}

// ---- the walled room -----------------------------------------------------------------------------

void Area::patternLevelRandom()
{
    bool north = false;
    bool south = false;
    bool west = false;
    bool east = false;
    getOpenings(north, south, west, east);
    const uint32_t pf = Constants::getPatternFlags(pattern);
    const int t = wallThickness;

    // A taper narrows the room towards its south or north end. Goal rooms have both; entrance and
    // boss rooms too, unless the pattern forbids it. Otherwise each end is decided by its own
    // stored byte.
    bool southTaper = false;
    bool northTaper = false;
    if ((flags & kFlagGoal) || ((flags & (kFlagEntrance | kFlagBoss)) && !(pf & kPatternFlagTapersOff))) {
        southTaper = northTaper = true;
    } else {
        southTaper = Blocks::getRand1f(pos, 2, 1) < 0.5f;
        northTaper = Blocks::getRand1f(pos, 1, 1) < 0.5f;
    }
    const bool pillars = pattern != kPatternJunction && Blocks::getRand1f(pos, 1, 2) < 0.5f;
    int spacing = 0;
    if (!(pf & kPatternFlagNoAlcoves) && Blocks::getRand1f(pos, 3, 1) < 0.5f) {
        // The distance between alcoves, with 0 meaning none. With walls 2 thick, byte 10 gives 5,
        // byte 13 gives 2, and byte 14 would give 1 but is raised to 2.
        spacing = clampi(7 - t - Blocks::getRand2(pos, 3, 2) % 5, 2, 7 - t);
    }
    const bool sky = attributes->getChild("wallType").getStr() == "sky";
    const bool highTaper = northTaper && !sky;

    // What decides a tile is worked out per row where it depends on the row
    // alone: the tapers as the narrowest distance from the middle column
    // they reach. The pass only writes, each tile at most once.
    const OwnCells own(*this);
    for (int y = 0; y < height; ++y) {
        // The northern wall is two rows thicker than the southern one. With t 2 and height 17,
        // rows 0, 1 and 13 to 16 are wall.
        const bool ringRow = y < t || y >= height - t - 2;
        // The largest int stands for no taper, as no distance can exceed it.
        int taper = INT_MAX;
        if (northTaper && y >= height - t - 3) {
            taper = 3;
        }
        // With t 2 and height 17, row 12 keeps three tiles on either side of the middle column,
        // row 11 six and row 10 seven. Taking the minimum keeps the tighter limit where both
        // northern tapers reach.
        if (highTaper && y >= height - t - 5) {
            taper = std::min(taper, y >= height - t - 4 ? 6 : 7);
        }
        if (southTaper && y <= t + 2) {
            taper = std::min(taper, y <= t ? 3 : (y <= t + 1 ? 6 : 8));
        }
        const bool pillarRow = pillars && y == t + 2;
        const bool lampRow = y == height - 4;
        const bool lowPillarRow = pillars && (y == 1 || y == 2);
        const bool sideOpen = isYCenter(y);
        const bool endOpen = (north && y >= height - t - 2) || (south && y <= t + 1);
        const bool alcoveRow = spacing > 0 && y >= height - t - 5 && y <= height - t - 2;
        for (int x = 0; x < width; ++x) {
            const int dx = std::abs(x - centerX);
            const bool ring = ringRow || x <= t || x >= width - t - 1;
            if (!ring) {
                const bool candidate = dx > taper || (pillarRow && dx == 8) || (lampRow && (x == 2 || x == width - 3));
                if (!candidate) {
                    // Free-standing pillars go only where no wall is due, so a taper that reaches
                    // this far takes their place.
                    if (lowPillarRow && dx == 8) {
                        own.setTile(x, y, kTilePillar);
                    }
                    continue;
                }
            }
            const bool opening = (sideOpen && ((east && x >= width - t - 2) || (west && x <= t + 1))) ||
                                 (endOpen && isXCenter(x));
            // The row test comes first and includes spacing being above zero, which keeps the
            // remainder from dividing by zero. With spacing 5 there are alcoves at distances 0 and
            // 5, but none within three tiles of the middle when the north is open.
            const bool alcove = alcoveRow && dx % spacing == 0 && x > t + 1 && x < width - t - 2 && !(dx <= 3 && north);
            if (!opening && !alcove) {
                own.setTile(x, y, kTileWall);
            }
        }
    }
    addPattern();

    if (!(pf & kPatternFlagNoLamps)) {
        if (!(flags & (kFlagSwordless | kFlagDark)) && Blocks::getRand1f(pos, 7, 3) > 0.1f) {
            const TileType kind = Blocks::getRand2(pos, 3, 3) > 127 ? kTileLamp : kTileLightSconce;
            const DoorType northDoor = getDoor(kCompassN).type;
            // Distance of the lamps from the middle column: 3 beside a gate or backtrack door,
            // otherwise 4 to 6. Byte 5, for example, gives 4.
            const int g = northDoor == kDoorGate || northDoor == kDoorBacktrack ? 3 : 6 - Blocks::getRand2(pos, 0, 3) % 3;
            if (centerY < height - 3) {
                // Searches from the top down to the middle row for the first height where two
                // stacked tiles are empty on both sides, and sets the pair on the upper ones. If
                // there is none, the room goes without.
                for (int yy = height - 4; yy >= centerY; --yy) {
                    if (Blocks::is(pos, centerX + g, yy + 1, kTileEmpty) && Blocks::is(pos, centerX - g, yy + 1, kTileEmpty) &&
                        Blocks::is(pos, centerX + g, yy, kTileEmpty) && Blocks::is(pos, centerX - g, yy, kTileEmpty)) {
                        if (g <= 4 && yy + 1 <= centerY + 3) {
                            Blocks::rect(pos, centerX + g - 1, centerX + g + 1, yy, yy + 1, kTileEmpty);
                        }
                        Blocks::set(pos, centerX + g, yy + 1, kind);
                        Blocks::set(pos, centerX - g, yy + 1, kind);
                        break;
                    }
                }
            }
        }
        // The lamp in the middle is kept out of rooms that hold items or have one of these flags,
        // and needs its surroundings clear. It is tested after the pattern, so it never lands on
        // the layout.
        if (items.empty() &&
            !(flags & (kFlagBossSwitch | kFlagBeforeBoss | kFlagGoal | kFlagSwordless | kFlagDark)) &&
            Blocks::areAll(pos, V3i(centerX, centerY - 1, 0), 3, 3, kTilesNone, 0)) {
            Blocks::set(pos, centerX, centerY - 1, kTileLamp);
        }
    }

    // Makes room for the figure beside the centre. With centerX 12 and centerY 8 it stands at (9,
    // 7), and pillars, gargoyles and statues are cleared from columns 8 to 10 and rows 6 to 8.
    // This runs last, so nothing covers it again here.
    if (pos.z == 10 && !items.empty() && items[0] == kItemAmber) {
        const int px = centerX - 3;
        const int py = centerY - 1;
        for (int y = py - 1; y <= py + 1; ++y) {
            for (int x = px - 1; x <= px + 1; ++x) {
                const TileType at = Blocks::get(pos, x, y);
                if (at == kTilePillar || at == kTileGargoyle || at == kTileStatue) {
                    Blocks::set(pos, x, y, kTileEmpty);
                }
            }
        }
        Blocks::set(pos, px, py, kTileNpc);
    }
}
