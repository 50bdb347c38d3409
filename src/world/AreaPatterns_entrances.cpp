// The set pieces around the ways into dungeons: the overworld entrance areas
// and the underground entrances. Statues and lights flank the entrance, a
// ring of water, sky or mountains surrounds it, or hidden stairs take its
// place. Most of them mark the area with the "Entrance" ambience.
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "world/AreaPatterns.h"
#include "world/AreaPatterns_local.h"
#include "world/Blocks.h"
#include "base/Kit_numbers.h"
#include "base/Kit_shapes.h"

using namespace patterntools;

namespace {

// Draws one of a fixed set of layouts into an area: drawEntranceLayout turns the area's pattern
// number into a table index and calls the function stored there. A layout usually lays terrain
// first, by quadrant or by a sweep that tests each tile's distance from a chosen centre, and then
// puts single tiles such as statues, lights and the entrance on top. That order matters, because a
// later write to the same tile replaces the earlier one. Several layouts also record hiddenStairs
// on the area. In these coordinates y grows to the north, so centerY - 3 lies south of the centre.
constexpr StyleType kStyleAreaOwn = -1;  // patternQuadrant takes the area's style

void quadrants(Area& a, int style, float amount)
{
    for (int q = 0; q < 4; ++q) {
        a.patternQuadrant(q, style, 0, amount);
    }
}

// Lake in the two south quadrants, mountains in the two north ones.
void lakeAndMountainQuadrants(Area& a, float amount)
{
    for (int q = 0; q < 4; ++q) {
        a.patternQuadrant(q, q <= 1 ? kStyleLake : kStyleMountain1, 0, amount);
    }
}

// Each offset from the centre becomes t.
void atOffsets(const Area& a, const Offsets& offsets, TileType t)
{
    for (const auto& o : offsets) {
        Blocks::set(a.pos, a.centerX + o.first, a.centerY + o.second, t);
    }
}

// One byte r picks between two variants: up to 127 gives eight statues and no mountains, above 127
// gives six statues and mountain quadrants.
void entrance01(Area& a)
{
    const TileType t = Area::getTileStyle(a.style);
    const int r = Blocks::getRand3(a.pos, 3, 1);
    const int w = a.width;
    const int h = a.height;
    Offsets statues = {{-5, -3}, {5, -3}, {-5, 1}, {-7, 1}, {5, 1}, {7, 1}};
    if (r <= 127) {
        statues.push_back({-7, -3});
        statues.push_back({7, -3});
    }
    sweepEmptyTiles(a, [&](int x, int y) {
        // Thickens the border at its inner corners: one extra tile at y = 3 and two at h - 5 and h
        // - 4, in the column next to each side border.
        const bool notch = (x == 2 && (y == 3 || y == h - 4 || y == h - 5)) ||
                           (x == w - 3 && (y == 3 || y == h - 4 || y == h - 5));
        const bool border = x <= 1 || x >= w - 2 || y <= 2 || y >= h - 3 || notch;
        // Tiles flagged as open path are skipped, otherwise the border would close the ways into
        // the area.
        if (border && !(Blocks::getFlags(a.pos, x, y) & Blocks::kFlagOpenPath)) {
            Blocks::set(a.pos, x, y, t);
        }
    });
    if (r > 127) {
        quadrants(a, kStyleMountain1, 0.0f);
    }
    Blocks::set(a.pos, a.centerX, a.centerY, kTileEntrance);
    atOffsets(a, {{-2, -4}, {2, -4}}, kTileLightPillar);
    atOffsets(a, statues, kTileStatue);
    addAmbience(a, "Entrance");
}

void entrance02(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    lakeAndMountainQuadrants(a, 0.0f);
    // A ring of water from the angle just past 0 round to just before it;
    // the point at angle 0 itself stays dry.
    for (int i = 1; i <= 22; ++i) {
        // These literals are the sine and cosine of 2 * pi / 23, the angle the formula below gives
        // for i = 1, so the first point lies on the same circle as the others.
        float s = 0.2697967759816969f;
        float c = 0.9629172859959895f;
        if (i > 1) {
            const double angle = static_cast<double>(static_cast<float>(i) / 23.0f) * 2.0 * M_PI;
            s = static_cast<float>(std::sin(angle));
            c = static_cast<float>(std::cos(angle));
        }
        // The cast drops the fraction, which moves points left of the centre outwards; adding 1 on
        // the right balances that. For s = 0.27 the offset 0.97 + 1 becomes cx + 1, and for s =
        // -0.27 it becomes cx - 1.
        const int x = static_cast<int>(static_cast<float>(cx) + 3.6f * s + (s >= 0.0f ? 1.0f : 0.0f));
        const int y = static_cast<int>(static_cast<double>(cy) + static_cast<double>(c) * 3.5999999046325684 - 2.0);
        // Keeps the ring open in two places: column cx on the south side, and the three columns cx
        // - 1 to cx + 1 in rows north of cy. The point for i = 1 falls on (cx + 1, cy + 1) and is
        // therefore skipped.
        if (std::abs(x - cx) >= 1 + (y > cy ? 1 : 0)) {
            Blocks::set(a.pos, x, y, kTileWater);
        }
    }
    const Offsets posts = {{5, 0}, {6, -4}, {2, 2}, {-2, 2}, {3, -8}, {-3, -8}, {-6, -4}, {-5, 0}};
    for (const auto& p : posts) {
        const int x = cx + p.first;
        const int y = cy + p.second;
        // Clears the three tiles north of each statue, including ring water: the post at (5, 0)
        // frees rows cy + 1 to cy + 3 in column cx + 5.
        Blocks::rect(a.pos, x, x, y + 1, y + 3, kTileEmpty);
        Blocks::set(a.pos, x, y, kTileStatue);
    }
    // The stairs use fixed rows counted from the area's south edge, not from cy: rows 3 to 5 are
    // cleared as the approach, and row 9 gets a short mountain wall behind.
    a.hiddenStairs = V3i(cx, 6, 0);
    Blocks::rect(a.pos, cx, cx, 3, 5, kTileEmpty);
    Blocks::rect(a.pos, cx - 1, cx + 1, 9, 9, kTileMountain);
    addAmbience(a, "Entrance");
}

void entrance03(Area& a)
{
    V3i c(a.centerX, a.centerY - 3, 0);
    if (a.exitPoints.size() == 1) {
        const Area::ExitPoint& e = a.exitPoints.front();
        // With a north exit as the only way in, the mountain around the stairs could lie across
        // it. Moving the centre three columns from the opening clears both the 2.5 radius and the
        // three-wide block used below; an opening at x = 10 gives c.x = 13 or 7.
        if (e.side == kDirNorth && std::abs(e.opening.x - c.x) <= 2) {
            c.x = Blocks::getRand1(a.pos, 0, 0) > 127 ? e.opening.x + 3 : e.opening.x - 3;
        }
    }
    const V3i hs(c.x, c.y + 5, 0);
    a.hiddenStairs = hs;
    sweepEmptyTiles(a, [&](int x, int y) {
        const bool p = onPath(a, x, y, c.x, c.y);
        const float ds = Area::getTileDist(hs.x, hs.y, x, y);
        // Rounding puts the limit at 4.5: a distance of 4.4 counts as 4, while 4.5 counts as 5 and
        // falls in the outer terrain.
        const long d = std::lroundf(Area::getTileDist(c.x, c.y, x, y));
        if (d > 4 && y <= c.y) {
            if (!p || ds <= 2.5f) {
                Blocks::set(a.pos, x, y, kTileWater);
            }
        } else if (d > 4) {
            // Mountain normally spares the path, but not within 2.5 of the stairs or in the three
            // by three block just north of them. The stairs' own tile, five rows from c, is
            // covered as well.
            if (!p || ds <= 2.5f || (std::abs(x - hs.x) <= 1 && y > hs.y && y <= hs.y + 3)) {
                Blocks::set(a.pos, x, y, kTileMountain);
            }
        } else if (d == 4 && y >= c.y && std::abs(x - c.x) > 1) {
            // A bush arc on the north side only, with the three middle columns left open.
            if (!p || ds <= 1.5f) {
                Blocks::set(a.pos, x, y, kTileBush);
            }
        }
    });
    for (const auto& s : Offsets{{-1, -2}, {1, -2}, {-1, -5}, {1, -5}}) {
        // The added 3 shifts the listed rows, so the statues stand at c.y + 1 and c.y - 2.
        Blocks::set(a.pos, c.x + s.first, c.y + s.second + 3, kTileStatue);
    }
    Blocks::set(a.pos, Blocks::getRand1(a.pos, 1, 1) < 128 ? c.x - 3 : c.x + 3, c.y + 1, kTileLightPillar);
    addAmbience(a, "Entrance");
}

void entrance04(Area& a)
{
    const V3i c(a.centerX, a.centerY - 1, 0);
    sweepTiles(a, [&](int x, int y) {
        // Leaving path tiles untouched is what carries a walkway through both the mountain and the
        // sky band.
        if (onPath(a, x, y, c.x, c.y)) {
            return;
        }
        const float d = Area::getTileDist(x, y, c.x, c.y);
        if (d >= 8.0f) {
            Blocks::set(a.pos, x, y, kTileMountain);
        } else if (d >= 4.0f) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    Blocks::set(a.pos, c.x, c.y, kTileEntrance);
    Blocks::set(a.pos, c.x - 3, c.y + 2, kTileLightPillar);
    Blocks::set(a.pos, c.x + 3, c.y + 2, kTileLightPillar);
    // The gargoyles stand inside the sky band, six columns out, so they have to be set after the
    // sweep.
    Blocks::set(a.pos, c.x - 6, c.y + 1, kTileGargoyle);
    Blocks::set(a.pos, c.x + 6, c.y + 1, kTileGargoyle);
    Blocks::rect(a.pos, c.x - 1, c.x + 1, c.y - 2, c.y - 2, kTileBush);
    Blocks::rect(a.pos, c.x - 1, c.x + 1, c.y + 2, c.y + 2, kTileBush);
    addAmbience(a, "Entrance");
}

void entrance05(Area& a)
{
    const V3i s(a.centerX, a.centerY - 2, 0);
    a.hiddenStairs = s;
    quadrants(a, kStyleAreaOwn, 1.0f);
    // The block is centred two rows north of the stairs, so its nine rows run from s.y - 2 to s.y
    // + 6 and the stairs sit two tiles inside its south face.
    const V3i block(s.x, s.y + 2, 0);
    Blocks::shape(a.pos, block, kShapeRectangle, a.width - 8, a.height - 6, kTileEmpty);
    Blocks::shape(a.pos, block, kShapeRectangle, 9, 9, kTileStaticInvincible);
    // Opens a one-wide shaft from the south up to the stairs. Columns s.x - 1 and s.x + 1 stay
    // solid, and the entrance tile set below stands in the middle of the shaft.
    Blocks::rect(a.pos, s.x, s.x, s.y - 3, s.y, kTileStaticInvincible, kTileEmpty);
    Blocks::rect(a.pos, s.x - 4, s.x - 2, s.y - 2, s.y - 2, kTilePillar);
    Blocks::rect(a.pos, s.x + 2, s.x + 4, s.y - 2, s.y - 2, kTilePillar);
    // Replaces the middle pillar of each group of three, so this must follow the two pillar rows.
    Blocks::set(a.pos, s.x - 3, s.y - 2, kTileGargoyle);
    Blocks::set(a.pos, s.x + 3, s.y - 2, kTileGargoyle);
    Blocks::set(a.pos, s.x, s.y - 1, kTileEntrance);
    Blocks::rect(a.pos, s.x - 3, s.x + 3, 1, 2, kTileEmpty);
    addAmbience(a, "Entrance");
}

void entrance06(Area& a)
{
    // Only the south-west quadrant of the tile two south of the centre gets this ring: bushes at
    // rounded distance 5 and water beyond.
    fillQuadrantRing(a, kQuadrantSW, V3i(a.centerX, a.centerY - 2, 0), 5, kTileEmpty, kTileBush, kTileWater);
    lakeAndMountainQuadrants(a, 2.0f);
    Blocks::set(a.pos, a.centerX, a.centerY, kTileEntrance);
    atOffsets(a, {{-3, -3}, {3, -3}, {-4, 2}, {4, 2}}, kTileStatue);
    addAmbience(a, "Entrance");
}

void entrance07(Area& a)
{
    fillQuadrantRing(a, kQuadrantSW, V3i(a.centerX, a.centerY - 2, 0), 5, kTileEmpty, kTileBush, kTileWater);
    quadrants(a, kStyleMountain1, 0.0f);
    Blocks::set(a.pos, a.centerX, a.centerY, kTileEntrance);
    atOffsets(a, {{-1, 1}, {1, 1}}, kTileLightPillar);
    atOffsets(a, {{-3, -3}, {3, -3}, {-3, 1}, {3, 1}, {-5, 1}, {5, 1}}, kTileTree);
    addAmbience(a, "Entrance");
}

void entrance08(Area& a)
{
    quadrants(a, kStyleMountain1, 0.0f);
    addAmbience(a, "Entrance");
}

void entrance09(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    quadrants(a, kStyleAreaOwn, 2.0f);
    sweepTiles(a, [&](int x, int y) {
        const float d = Area::getTileDist(x, y, cx, cy);
        // A sky moat two tiles wide, from distance 4 up to but not including 6, broken where the
        // path crosses it.
        if (!onPath(a, x, y, cx, cy) && d >= 4.0f && d < 6.0f) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    Blocks::shape(a.pos, V3i(cx, cy - 1, 0), kShapeRectangle, 3, 3, kTileStaticInvincible);
    a.hiddenStairs = V3i(cx, cy, 0);
    // The 3 x 3 block covers rows cy - 2 to cy; this opens its middle column as far as the stairs
    // in the north row.
    Blocks::rect(a.pos, cx, cx, cy - 3, cy, kTileStaticInvincible, kTileEmpty);
    Blocks::set(a.pos, cx, cy - 2, kTileEntrance);
    // Bridges the moat in column cx: rows cy - 4 and cy - 5 lie at distances 4 and 5, which the
    // sweep may have turned to sky.
    Blocks::rect(a.pos, cx, cx, cy - 5, cy - 3, kTileEmpty);
    atOffsets(a, {{-4, -3}, {4, -3}, {-4, 1}, {4, 1}, {-6, 1}, {6, 1}}, kTileStatue);
    Blocks::set(a.pos, cx - 2, cy - 4, kTileLightPillar);
    addAmbience(a, "Entrance");
}

void entrance0A(Area& a)
{
    a.hiddenStairs = V3i(a.centerX, a.centerY, 0);
    quadrants(a, kStyleMountain1, 0.0f);
    const V3i c(a.centerX, a.centerY - 4, 0);
    for (int s : {-1, 1}) {
        // For s = -1 the larger x bound comes first, c.x - 3 before c.x - 9, so the call depends
        // on Blocks::rect accepting bounds in either order.
        Blocks::rect(a.pos, c.x + 3 * s, c.x + 9 * s, c.y, c.y + 10, kTileEmpty, kTileStaticInvincible);
        Blocks::rect(a.pos, c.x + 2 * s, c.x + 2 * s, c.y + 2, c.y + 5, kTileEmpty, kTileStaticInvincible);
        // Narrows the way to column c.x alone, one row south of the stairs at c.y + 4.
        Blocks::set(a.pos, c.x + s, c.y + 3, kTileStaticInvincible);
    }
    // Closes the chamber to the north by joining the two side masses above row c.y + 6.
    Blocks::rect(a.pos, c.x - 2, c.x + 2, c.y + 7, c.y + 10, kTileEmpty, kTileStaticInvincible);
    Blocks::set(a.pos, c.x, c.y, kTileBossDoor);
    addAmbience(a, "Entrance");
}

// Two lights, each in a small cleared cross.
void undergroundLights(Area& a)
{
    const int y = a.centerY - 1;
    // The two lights are equally far from the centre when centerX is twice quarterX: with 8 and 4
    // they stand at x = 3 and x = 13.
    for (int x : {a.quarterX - 1, a.quarterX + a.centerX + 1}) {
        Blocks::set(a.pos, x, y - 1, kTileEmpty);
        Blocks::set(a.pos, x - 1, y, kTileEmpty);
        Blocks::set(a.pos, x, y, kTileEmpty);
        Blocks::set(a.pos, x + 1, y, kTileEmpty);
        Blocks::set(a.pos, x, y + 1, kTileEmpty);
        Blocks::set(a.pos, x, y, kTileLightPillar);
    }
}

void entranceU2a(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    a.hiddenStairs = V3i(cx, 0, 0);
    sweepTiles(a, [&](int x, int y) {
        // Leaves a five-wide strip of the existing tiles over the full height, with the stairs at
        // its south end.
        if (std::abs(x - cx) > 2) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    // Has to follow the sweep, which would otherwise cover the lights and their cleared crosses
    // with sky.
    undergroundLights(a);
    if (a.styleChar == 'T') {
        // This row cuts right across the five-wide strip, separating its north and south parts at
        // cy.
        Blocks::rect(a.pos, cx - 5, cx + 5, cy, cy, kTileSky);
        Blocks::rect(a.pos, cx - 2, cx - 2, cy - 3, cy + 3, kTileSky);
        Blocks::rect(a.pos, cx - 1, cx - 1, cy - 2, cy, kTileSky);
        Blocks::rect(a.pos, cx + 1, cx + 1, cy - 3, cy + 1, kTileSky);
        Blocks::rect(a.pos, cx + 2, cx + 2, cy - 5, cy + 1, kTileSky);
    }
    addAmbience(a, "Entrance");
}

void entranceU2b(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    Blocks::set(a.pos, a.width / 2, a.height / 2, kTileEntrance);
    sweepTiles(a, [&](int x, int y) {
        // Keeps a disc around (cx, cy - 1) and a five-wide strip running south from it. The cast
        // drops the fraction, so 4.9 still belongs to the disc and sky starts at distance 5.
        if ((std::abs(x - cx) > 2 || y > cy) && static_cast<int>(Area::getTileDist(cx, cy - 1, x, y)) > 4) {
            Blocks::set(a.pos, x, y, kTileSky);
        }
    });
    undergroundLights(a);
}

void entranceU3a(Area& a)
{
    const int cx = a.centerX;
    const int cy = a.centerY;
    const V3i hs(a.width - 1, cy - 5, 0);
    a.hiddenStairs = hs;
    sweepTiles(a, [&](int x, int y) {
        // Only column cx from the stairs' row northwards stays dry.
        if (x != cx || y < hs.y) {
            Blocks::set(a.pos, x, y, kTileWater);
        }
    });
    atOffsets(a, {{-7, 5}, {-7, -7}}, kTileLightPillar);
    atOffsets(a, {{1, -1}}, kTileStatue);
    Blocks::set(a.pos, cx - 1, cy - 2, kTileBombablePillar);
    Blocks::set(a.pos, cx - 4, cy - 1, kTileBush);
    // The mirror images of the first statue and the first light.
    Blocks::set(a.pos, cx - 1, cy - 1, kTileEmpty);
    Blocks::set(a.pos, cx + 7, cy + 5, kTileEmpty);
    if (hs.x != cx) {
        Blocks::shape(a.pos, V3i(hs.x, hs.y + 4, 0), kShapeDiamond, 12, 7, kTileMountain);
        // Joins the stairs at the east edge to the dry column along row hs.y. It runs after the
        // mountain diamond so that it can cut through mountain as well as water.
        Blocks::rect(a.pos, hs.x, cx, hs.y, hs.y, {kTileWater, kTileMountain}, kTileEmpty);
    }
    addAmbience(a, "Entrance");
}

void entranceU3b(Area& a)
{
    const int w = a.width;
    const int h = a.height;
    const int cx = a.centerX;
    const int cy = a.centerY;
    // Index 4 is written next, so the list must hold at least five entries.
    if (a.colors.size() <= 4) {
        a.colors.resize(5);
    }
    a.colors[4] = rgb(0xff0060u);
    a.hiddenStairs = V3i(cx, cy, 0);
    a.exitHidden = true;
    Offsets lights = {{3, -2}, {-7, 2}, {-8, 5}, {-8, -8}};
    Offsets statues = {{-3, -2}};
    // Swaps the roles of the two lists: a byte up to 127 gives one light and four statues, a
    // higher one four lights and one statue.
    if (Blocks::getRand3(a.pos, 0, 1 - h) <= 127) {
        std::swap(lights, statues);
    }
    const float pi = static_cast<float>(M_PI);
    sweepEmptyTiles(a, [&](int x, int y) {
        const int xs = clampi(x >= cx ? x - 1 : x + 2, 0, w - 1);
        const float arg = static_cast<float>(xs) / (static_cast<float>(w) / 6.0f) * pi / 2.0f;
        const float wave = static_cast<float>(std::sin(static_cast<double>(arg)));
        // The mountain edge follows a sine wave five rows high around three quarters of the
        // height, less 2. With w = 18 and h = 16, xs = 3 gives 10 + 5 = 15 and xs = 9 gives 10 - 5
        // = 5.
        const int limit = static_cast<int>(wave * 5.0f + static_cast<float>((h >> 1) + (h >> 2)) - 2.0f);
        if (y > limit) {
            Blocks::set(a.pos, x, y, kTileMountain);
        } else if (x != cx) {
            const float d = Area::getTileDist(x, y, cx, cy - 3);
            // Pillars take only tiles with both coordinates odd, so they stand singly in the water
            // around the dry disc.
            if (x % 2 == 1 && y % 2 == 1 && std::lroundf(d) == 6) {
                Blocks::set(a.pos, x, y, kTilePillar);
            } else if (d > 4.0f) {
                Blocks::set(a.pos, x, y, kTileWater);
            }
        }
    });
    atOffsets(a, lights, kTileLightPillar);
    atOffsets(a, statues, kTileStatue);
}

}  // namespace

// Fills one quadrant around c by rounded distance: below r inside, equal to r edge, above r
// outside. With r = 5 the edge covers distances from 4.5 up to just under 5.5. Exit paths and the
// path to c are left alone.
void fillQuadrantRing(const Area& a, Quadrant q, const V3i& c, int r, TileType inside, TileType edge, TileType outside)
{
    if (a.height <= 0) {
        return;
    }
    sweepEmptyTiles(a, [&](int x, int y) {
        bool in = true;
        switch (q) {
        case kQuadrantSE: in = x > c.x && y < c.y; break;
        // Column c.x counts as west and row c.y as north, so the four quadrants never overlap and
        // c itself belongs to the north-west one.
        case kQuadrantSW: in = x <= c.x && y < c.y; break;
        case kQuadrantNW: in = x <= c.x && y >= c.y; break;
        case kQuadrantNE: in = x > c.x && y >= c.y; break;
        default: break;
        }
        if (!in || a.isExitPath(x, y) || onPath(a, x, y, c.x, c.y)) {
            return;
        }
        const long d = std::lroundf(Area::getTileDist(c.x, c.y, x, y));
        Blocks::set(a.pos, x, y, d == r ? edge : (d > r ? outside : inside));
    });
}

void drawEntranceLayout(Area& area)
{
    using Draw = void (*)(Area&);
    // The order must match the consecutive pattern values starting at kPatternEntrance01, since
    // the index is a plain difference. Patterns outside the table draw nothing.
    static const Draw kDraws[] = {entrance01, entrance02, entrance03, entrance04, entrance05,
                                  entrance06, entrance07, entrance08, entrance09, entrance0A,
                                  entranceU2a, entranceU2b, entranceU3a, entranceU3b};
    const int i = area.pattern - kPatternEntrance01;
    if (i >= 0 && i < static_cast<int>(sizeof(kDraws) / sizeof(kDraws[0]))) {
        kDraws[i](area);
    }
}
