// The small decorations of plain overworld areas (dots and rows of bushes or
// rocks, a tree, a pond, a rock pile, statues) and the secret areas that
// reuse them. A secret area also records what kind of tile hides its secret
// (hiddenKind: 0 or 1 a bush, 2 a pillar or rock, 3 water, 4 a tree); the
// hidden position itself is chosen later from that kind.
#include <cstdlib>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "world/Maze.h"
#include "world/World.h"

namespace {

// Kinds of tile that dots and rows record as hiddenKind 2. A style tile that is neither one of
// these nor a bush leaves hiddenKind as it was.
bool isRockLike(TileType t) { return t == kTileRock || t == kTileMountain || t == kTilePillar; }

void dots(Area& a, bool secret)
{
    const V3i& p = a.pos;
    TileType t = Area::getTileStyle(a.style);
    // Values up to 63 give bushes, 64 to 127 rocks, and higher ones keep the tile of the area's
    // style.
    const int r = Blocks::getRand1(p, 1, 0);
    if (r <= 127) {
        t = r > 63 ? kTileRock : kTileBush;
    }
    // The band starts between column 2 and width - 3, so a width of 17 gives 2 to 14. The width
    // has to be above 4, or the remainder divides by zero.
    const int x0 = Blocks::getRand1(p, 0, 0) % (a.width - 4) + 2;
    const int w = clampi(2 * Blocks::getRand2(p, 0, 0) + 1, 1, a.centerX - 1);
    // The clearance test sees the dots already written, so dots never touch.
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - a.centerX);
        const int band = x >= x0 && x < x0 + w ? 1 : 0;
        // Shifting x by two lets four neighbouring columns share one value per row, so the upper
        // and lower edges of the field vary in steps instead of single tiles.
        const int b = Blocks::getRand1(p, x >> 2, y) % 2;
        // Dots stand on even distances from the centre column, which itself stays free. Inside the
        // band they move to odd rows and the field shrinks by two rows. With centerY 11 the
        // distance from row 10 must be below 6, 4 or 2 as b + band goes from 0 to 2.
        if (dx % 2 == 0 && dx != 0 && std::abs(y - a.centerY + 1) < a.centerY - 5 - 2 * (b + band) &&
            dx < a.centerX - 2 && y % 2 == band && Blocks::areAll(p, V3i(x, y, 0), 3, 3, kTilesNone, 0)) {
            Blocks::set(p, x, y, t);
        }
    });
    if (secret) {
        if (t == kTileBush) {
            a.hiddenKind = Blocks::getRand1(p, 2, 0) > 127 ? 1 : 0;
        } else if (isRockLike(t)) {
            a.hiddenKind = 2;
        }
    }
}

void rows(Area& a, bool secret)
{
    const V3i& p = a.pos;
    TileType t = Area::getTileStyle(a.style);
    const int r = Blocks::getRand1(p, 1, 0);
    // Rows use bushes, pillars or the style's own tile; rock and mountain styles are turned into
    // pillars, so isRockLike below can match pillars only.
    if (r <= 127) {
        t = r < 64 ? kTileBush : kTilePillar;
    } else if (t == kTileRock || t == kTileMountain) {
        t = kTilePillar;
    }
    // One half of the area fills odd rows and the other even rows; this decides which is which.
    const bool westOdd = Blocks::getRand1f(p, 0, 0) < 0.5f;
    const auto empty = [&](int x, int y) { return Blocks::is(p, x, y, kTileEmpty); };
    sweepEmptyTiles(a, [&](int x, int y) {
        const int dx = std::abs(x - a.centerX);
        const int dy = std::abs(y - a.centerY + 1);
        const int e = x >= a.centerX ? 1 : 0;
        // Each half has its own size: it reaches 3 to 7 columns from the centre and 0 to 4 rows
        // either way from row centerY - 1. At depth 0 only that row is left, and the half stays
        // bare if its parity does not fit.
        const int reach = Blocks::getRand2(p, 0, e) % 5 + 3;
        const int depth = Blocks::getRand3(p, 0, e) % 5;
        const int parity = westOdd ? (x < a.centerX ? 1 : 0) : e;
        // The east neighbour is tested for each tile, the west one only at the outer end of the
        // west half, so a row can continue beside a tile already placed to its west.
        if (dx > 1 && depth >= dy && dx <= reach && y % 2 == parity &&
            (dx != reach || x >= a.centerX || empty(x - 1, y)) && empty(x + 1, y) && empty(x, y - 1) &&
            empty(x, y + 1)) {
            Blocks::set(p, x, y, t);
        }
    });
    // Where the maze's style test for lake, river and sea holds, the rows are still drawn but
    // hiddenKind is not touched.
    if (secret && !World::getMaze(p.z).hasStyles(p.x, p.y, {kStyleLake, kStyleRiver, kStyleSea})) {
        if (t == kTileBush) {
            // The opposite test of the dots.
            a.hiddenKind = Blocks::getRand1(p, 2, 0) <= 127 ? 1 : 0;
        } else if (isRockLike(t)) {
            a.hiddenKind = 2;
        }
    }
}

void pond(Area& a)
{
    const V3i& p = a.pos;
    const V3i c(a.centerX, a.centerY - 1, 0);
    const int ea = Blocks::getRand2(p, 0, 0) % 4;
    const int eb = Blocks::getRand3(p, 0, 0) % 4;
    // The clearing must come first, as it would wipe out the water. It is four tiles larger each
    // way, which leaves a shore of two: ea 3 clears a width of 15 around 11 of water.
    Blocks::shape(p, c, kShapeEllipse, 2 * ea + 9, 2 * eb + 9, kTileEmpty);
    Blocks::shape(p, c, kShapeEllipse, 2 * ea + 5, 2 * eb + 5, kTileWater);
    Blocks::set(p, c.x, c.y, Blocks::getRand1(p, c.x, c.y) < 128 ? kTileGargoyle : kTileTree);
}

void rockPile(Area& a, bool secret)
{
    const V3i& p = a.pos;
    // A secret pile is made of pillars whatever the stored value says.
    const TileType t = secret || Blocks::getRand3(p, 1, 2) <= 127 ? kTilePillar : kTileMountain;
    const V3i c(a.centerX, a.centerY - 1, 0);
    const int ea = Blocks::getRand2(p, 0, 0) % 3;
    const int eb = Blocks::getRand3(p, 0, 0) % 3;
    int ww = 2 * ea + 7;
    int wh = 2 * eb + 5;
    int pw = 2 * ea + 5;
    int ph = 2 * eb + 3;
    // The tested space is one tile wider than the pile on each side. If the drawn size does not
    // fit, a pile of 3 by 3 is tried in a space of 5 by 5, and if that fails too nothing is drawn.
    if (!Blocks::areAll(p, c, ww, wh, kTilesNone, 0)) {
        ww = 5;
        wh = 5;
        pw = 3;
        ph = 3;
    }
    if (Blocks::areAll(p, c, ww, wh, kTilesNone, 0)) {
        Blocks::shape(p, c, kShapeEllipse, pw, ph, t);
    }
}

void statues(Area& a)
{
    const V3i& p = a.pos;
    const int cx = a.centerX;
    const int cy = a.centerY - 1;
    Blocks::rect(p, cx - 3, cx + 3, cy - 4, cy + 4, kTileEmpty);
    for (int i = 0; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) {
            const int x = cx + 3 * j - 3;
            const int y = cy + 4 * i - 4;
            // Three by three places, three columns and four rows apart; a value of 28 or less
            // leaves a place bare.
            if (Blocks::getRand3(p, x, y) > 28) {
                Blocks::set(p, x, y, kTileStatue);
            }
        }
    }
}

void firePillars(Area& a)
{
    const V3i& p = a.pos;
    // With centerY 11 the pillars stand on rows 8 and 12, and the rows just below them, 7 and 11,
    // are cleared.
    for (int off : {0, 4}) {
        for (int x : {a.centerX - 2, a.centerX + 2}) {
            Blocks::set(p, x, a.centerY - 3 + off, kTileFirePillar);
            Blocks::set(p, x, a.centerY - 4 + off, kTileEmpty);
        }
    }
}

}  // namespace

// Ordinary and secret patterns share one drawing routine; the secret flag only decides whether
// hiddenKind is written and, for the rock pile, which tile is used. Other patterns leave the area
// unchanged.
void drawDecorationLayout(Area& area)
{
    const bool secret = Constants::isPatternSecret(area.pattern);
    switch (area.pattern) {
    case kPatternDots:
    case kPatternSecret01:
    case kPatternSecret05:
        dots(area, secret);
        break;
    case kPatternRows:
    case kPatternSecret06:
        rows(area, secret);
        break;
    case kPatternTree:
    case kPatternSecret07:
        Blocks::set(area.pos, area.centerX, area.centerY - 1, kTileTree);
        if (secret) {
            area.hiddenKind = 4;
        }
        break;
    case kPatternTreePond:
    case kPatternSecret03:
        pond(area);
        if (secret) {
            area.hiddenKind = 3;
        }
        break;
    case kPatternRockPile:
    case kPatternSecret04:
    case kPatternSecret08:
        rockPile(area, secret);
        if (secret) {
            area.hiddenKind = 2;
        }
        break;
    case kPatternStatues:
        statues(area);
        break;
    case kPatternSecret02:
        firePillars(area);  // no hiddenKind: the pillars are no hiding place
        break;
    default:
        break;
    }
}
