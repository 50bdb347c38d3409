// Stairs over the overworld's height steps: the cliff of a stairs area and
// its foot in the area north of it, stair bands where open paths cross to a
// neighbour of the same style, and stair patches in narrow passes; on every
// level, stairs at a swordless room's regular doors.
//
// Both areas of an edge read the same stored byte, so they decide alike.
#include "area/Area.h"

#include <cstdlib>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"
#include "world/World.h"

namespace {

bool anyExitWide(const Area& area, Dir side)
{
    for (const Area::ExitPoint& e : area.exitPoints) {
        if (e.side == side && e.openingWidth >= 5) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Area::addCliffs()
{
    const int W = width;
    const int H = height;
    const int cx = centerX;
    const int cy = centerY;
    const bool overworld = pos.z == 0;
    const uint32_t pf = Constants::getPatternFlags(pattern);
    const Maze& maze = World::getMaze(pos.z);
    const auto open = [this](int x, int y) { return isOpenPath(x, y); };

    // The cliff across a stairs area, with its staircase up the middle.
    if (overworld && (flags & kFlagStairs)) {
        int n = 0;
        for (int x = 0; x < W; ++x) {
            n += open(x, H - 1) ? 1 : 0;
        }
        const int hw = clampi(n / 2, 0, cx - 1);
        int lowW = 0;
        int lowE = 0;
        for (int y = H - 1; y >= cy; --y) {
            lowW = open(0, y) ? y : lowW;
            lowE = open(W - 1, y) ? y : lowE;
        }
        const int m = std::max(lowW, lowE);
        const int depth = n <= 6 ? 4 : 3;
        const int cr = clampi(n <= 6 ? m - 1 : m, cy, H - 1);
        for (int y = cr; y < H; ++y) {
            const int k = hw + 2 * (y - cr);
            for (int x = 0; x < W; ++x) {
                const int dx = std::abs(cx - x);
                const TileType plant = Blocks::getRand1(pos, x, y) <= 60 ? kTileTree : kTileBush;
                if (dx <= hw && y > cr) {
                    Blocks::set(pos, x, y, kTileStairsC);
                } else if (y < cr + depth && dx > k) {
                    if (dx == k + 1 && k > hw) {
                        Blocks::set(pos, x, y, plant);
                    } else if (y == cr && x > 0 && x < W - 1 &&
                               ((x < cx && maze.isQuadOpen(pos.x, pos.y, kQuadrantNW, kDirEast)) ||
                                (x > cx && maze.isQuadOpen(pos.x, pos.y, kQuadrantNE, kDirWest)))) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                } else if (dx > hw) {
                    Blocks::set(pos, x, y, kTileStaticInvincible);
                }
            }
        }
        Blocks::set(pos, cx, cr, kTileCliffStairs);
        const int g = 2 + Blocks::getRand2(pos, 0, 4) % 4;
        const int gy = cr - (3 + Blocks::getRand2(pos, 0, 5) % 4);
        Blocks::set(pos, cx - hw - g, gy, kTileGargoyle);
        Blocks::set(pos, cx + hw + g, gy, kTileGargoyle);
    }

    // Stairs at the regular doors of a swordless room, on any level.
    if ((flags & kFlagSwordless) && !(flags & kFlagBeforeBoss)) {
        if (getDoor(kCompassS).type == kDoorRegular) {
            Blocks::rect(pos, cx - 1, cx + 1, 0, 1, kTileEmpty, kTileStairsC);
            Blocks::set(pos, cx - 2, 1, kTileStatue);
            Blocks::set(pos, cx + 2, 1, kTileStatue);
        }
        if (getDoor(kCompassN).type == kDoorRegular) {
            Blocks::rect(pos, cx - 1, cx + 1, H - 2, H - 1, kTileEmpty, kTileStairsC);
        }
    }
    if (!overworld) {
        return;
    }

    // Stair bands across the north and south edges.
    {
        const Area& north = Area::area(V3i(pos.x, pos.y + 1, pos.z));
        const Area& south = Area::area(V3i(pos.x, pos.y - 1, pos.z));
        const bool northLink = hasDoor(kCompassN) && north.style == style;
        const bool southLink = hasDoor(kCompassS) && south.style == style;
        const bool topOK = !(flags & kFlagEntrance) && !(pf & kPatternFlagNoEdgeStairs) && Blocks::getRand1(pos, cx, 0) <= 191;
        // Asked only with a link south: without an area there, the blank
        // area's coordinate would read another level's tiles.
        const bool bottomOK = southLink && !(south.flags & kFlagEntrance) &&
                              !(Constants::getPatternFlags(south.pattern) & kPatternFlagNoEdgeStairs) &&
                              Blocks::getRand1(south.pos, cx, 0) <= 191;
        for (int x = 0; x < W; ++x) {
            if (northLink && topOK && open(x, H - 1)) {
                Blocks::rect(pos, x, x, H - 2, H - 1, kTileStairsC);
            }
            if (southLink && bottomOK && open(x, 0)) {
                Blocks::rect(pos, x, x, 0, 1, kTileStairsC);
            }
        }
    }

    // Stair bands across the west and east edges: of two areas side by side
    // only one lays them, chosen by the eastern area's byte.
    const int sx = 2 * pos.x;
    const int sy = 2 * pos.y;
    const bool southRiver = maze.getStyleSq(sx, sy) == kStyleRiver && maze.getStyleSq(sx + 1, sy) == kStyleRiver;
    const bool northRiver = maze.getStyleSq(sx, sy + 1) == kStyleRiver && maze.getStyleSq(sx + 1, sy + 1) == kStyleRiver;
    if (!southRiver && !northRiver) {
        const Area& wl = Area::area(V3i(pos.x - 1, pos.y, pos.z));
        const Area& er = Area::area(V3i(pos.x + 1, pos.y, pos.z));
        const bool westOK = anyExitWide(*this, kDirWest) && wl.style == style && !(pf & kPatternFlagNoEdgeStairs) &&
                            Blocks::getRand1(pos, cx, 0) <= 127;
        const bool eastOK = anyExitWide(*this, kDirEast) && er.style == style &&
                            !(Constants::getPatternFlags(er.pattern) & kPatternFlagNoEdgeStairs) &&
                            Blocks::getRand1(er.pos, cx, 0) >= 128;
        for (int y = 0; y < H; ++y) {
            if (westOK && open(0, y)) {
                Blocks::rect(pos, 0, 1, y, y, kTileStairsLeft);
                if (open(0, y - 1)) {
                    if (!open(0, y + 1)) {
                        Blocks::set(pos, 1, y, kTileGargoyle);
                    }
                } else {
                    Blocks::rect(pos, -1, 0, y, y, kTilePillar);
                    Blocks::set(pos, 1, y - 1, kTilePillar);
                }
            }
            if (eastOK && open(W - 1, y)) {
                Blocks::rect(pos, W - 2, W - 1, y, y, kTileStairsRight);
                if (open(W - 1, y - 1)) {
                    if (!open(W - 1, y + 1)) {
                        Blocks::set(pos, W - 2, y, kTileGargoyle);
                    }
                } else {
                    Blocks::rect(pos, W - 1, W, y, y, kTilePillar);
                    Blocks::set(pos, W - 2, y - 1, kTilePillar);
                }
            }
        }
    }

    // Stair patches in narrow passes between rocks and plants.
    const uint64_t placeFlags =
        kFlagHome | kFlagRefill | kFlagInterest | kFlagEntrance | kFlagStairs | kFlagWaterfall | kFlagGate;
    if (!maze.isOpenInterior(pos.x, pos.y) && !(flags & placeFlags) &&
        !(pf & (kPatternFlagNoEdgeStairs | kPatternFlagCorridor))) {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                bool ok = open(x, y);
                for (int j = -1; j <= 1 && ok; ++j) {
                    for (int i = -1; i <= 1 && ok; ++i) {
                        const int bx = x + i;
                        const int by = y + j;
                        const int d = std::abs(bx - cx);
                        ok = open(bx, by) && isValidPos(bx, by) && by >= cy - 4 && by <= cy + 1 && d > 2 && d < cx - 2;
                    }
                    ok = ok && Blocks::is(pos, x - 2, y + j, kTilesAroundStairs) &&
                         Blocks::is(pos, x + 2, y + j, kTilesAroundStairs);
                }
                if (ok) {
                    Blocks::shape(pos, V3i(x, y, 0), kShapeRectangle, 3, 3, kTileStairsC);
                }
            }
        }
    }

    // The foot of the staircase climbing from the stairs area to the south.
    if (!(flags & kFlagStairs) && pos.y > 0 && (getArea(kCompassS)->flags & kFlagStairs)) {
        for (int y = 0; y <= 3; ++y) {
            for (int x = 0; x < W; ++x) {
                Blocks::set(pos, x, y, open(x, 0) ? kTileStairsC : kTileStaticInvincible);
            }
        }
        for (int y = 4; y <= 5; ++y) {
            for (int x = 0; x < W; ++x) {
                if (x <= 1 || x == W - 1) {
                    if (!Blocks::is(pos, x, y, kTileEmpty)) {
                        Blocks::set(pos, x, y, kTileTree);
                    }
                } else if (isExitPathTo(x, y, cx, cy)) {
                    Blocks::set(pos, x, y, kTileEmpty);
                } else if (Blocks::is(pos, x, y, kTileStaticInvincible)) {
                    const TileType t = (x + y) % 2 == 1 ? kTilePillar : std::abs(x - cx) <= 3 ? kTileGargoyle : kTileBush;
                    Blocks::set(pos, x, y, t);
                }
            }
        }
        Blocks::set(pos, cx, 4, kTileCliffStairs);
    }
}
