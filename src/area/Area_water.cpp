// Water in an area's tiles: the overworld's terrain water, rivers with
// their bridges, lakes with causeways, islands, ponds and bridges. None of
// it draws from the random table; it reads stored bytes only.
#include "area/Area.h"
#include "area/Area_local.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Maze.h"
#include "world/PerlinNoise.h"
#include "world/World.h"

namespace {

// A rectangle of tiles, both bounds inclusive; empty when last < first.
struct Span {
    // The default bounds make an empty span, for which contains is false at any tile. addRiver
    // resets a bridge to this to mean that there is none.
    int x0 = 0;
    int x1 = -1;
    int y0 = 0;
    int y1 = -1;
    bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

}  // namespace

// Turns terrain water into tiles on level 0 only. Sand areas and patterns with the no-water flag
// are left alone.
void Area::addWater()
{
    if (pos.z != 0 || style == kStyleSand || (Constants::getPatternFlags(pattern) & kPatternFlagNoWater)) {
        return;
    }
    const Maze& maze = World::getMaze(0);
    const PerlinNoise& terrain = World::getTerrain();
    bool north = false;
    bool south = false;
    bool west = false;
    bool east = false;
    // Only the south answer is used below, for the dry ground around an entrance.
    getAnyOpenings(north, south, west, east);
    const bool interior = maze.isOpenInterior(pos.x, pos.y);
    // The zero vector stands for no hidden stairs.
    const bool hasHidden = hiddenStairs != V3i(0, 0, 0);
    // Drawn at the first tile that gets as far as asking.
    std::optional<ExitPathMask> toCentre;
    // The mask is built once and then shared by the remaining tiles. That holds because the loop
    // changes tiles only, while the mask depends on the area's exit points and doors.
    const auto onPathToCentre = [&](int x, int y) {
        if (!toCentre) {
            toCentre.emplace(*this, centerX, centerY);
        }
        return toCentre->has(x, y);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float d = getTileDist(centerX, centerY, x, y);
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            // A tile stays as it is if any test holds. The path mask comes last because it is the
            // costliest and most tiles may be settled earlier. An open interior keeps its middle
            // half: columns 4 to 11 of a width of 16. On the bottom row water is laid only where
            // the tile to the south is water already, so the area below must have its water before
            // this one for the two to join.
            if (isOpenPath(x, y) ||
                (interior && fx >= width * 0.25f && fx < width * 0.75f && fy >= height * 0.25f &&
                 fy < height * 0.75f) ||
                ((flags & kFlagHome) && (y >= centerY ? d < 11.0f : d < 8.0f)) ||
                ((flags & kFlagEntrance) && !south && d < 5.0f) ||
                (hasHidden && getTileDist(hiddenStairs.x, hiddenStairs.y, x, y) < 7.0f) ||
                ((flags & (kFlagRefill | kFlagInterest | kFlagStairs)) && d < 5.0f) ||
                Blocks::is(pos, x, y, kTileSphere) ||
                (y == 0 && pos.y > 0 && !Blocks::is(pos, x, -1, kTileWater)) ||
                terrain.getTerrainTile(pos.x, pos.y, x, y) != 1 || onPathToCentre(x, y)) {
                continue;
            }
            Blocks::set(pos, x, y, kTileWater);
        }
    }
}

// Works through the quadrants one at a time: finds which way the river runs, places a strip three
// tiles wide beside the area's middle line, then clears the bridge's surroundings and lays water
// and bridge.
void Area::addRiver()
{
    if (Constants::getPatternFlags(pattern) & kPatternFlagNoRiver) {
        return;
    }
    const Maze& maze = World::getMaze(pos.z);
    const std::vector<StyleType> styles = maze.getStyles(pos.x, pos.y);
    const bool busy = (flags & (kFlagEntrance | kFlagStairs)) != 0;
    const bool hasHidden = hiddenStairs != V3i(0, 0, 0);
    // The style list may be shorter than four, so its size bounds the loop as well.
    for (int q = 0; q < 4 && q < static_cast<int>(styles.size()); ++q) {
        if (styles[q] != kStyleRiver) {
            continue;
        }
        const bool eastQ = q == kQuadrantSE || q == kQuadrantNE;
        const bool northQ = q == kQuadrantNW || q == kQuadrantNE;
        // The maze's squares are half an area wide and high. An area at x = 3 owns square columns
        // 6 and 7, and its eastern quadrants use 7.
        const int sx = 2 * pos.x + (eastQ ? 1 : 0);
        const int sy = 2 * pos.y + (northQ ? 1 : 0);
        // A river square to the west or east makes this stretch horizontal. Without one it runs
        // vertically, even if no river square lies north or south.
        const bool horizontal = (sx > 0 && maze.getStyleSq(sx - 1, sy) == kStyleRiver) ||
                                (sx + 1 < 2 * maze.getSizeX() && maze.getStyleSq(sx + 1, sy) == kStyleRiver);
        Span river;
        Span bridge;
        bool bridged = false;
        TileType bridgeTile = kTileBridgeV;
        if (!horizontal) {
            // With a width of 16 the river takes columns 8 to 10 in an eastern quadrant and 5 to 7
            // in a western one, so it always touches the middle line from its own side.
            river.x0 = eastQ ? width / 2 : width / 2 - 3;
            river.x1 = river.x0 + 2;
            river.y0 = northQ ? height / 2 : 0;
            river.y1 = northQ ? height - 1 : height / 2 - 1;
            // A bridge is wanted only where the maze lets one cross from this quadrant over the
            // middle line to the other half.
            bridged = maze.isOpenSq(sx, sy, eastQ ? kDirWest : kDirEast);
            // The bridge sits halfway along the river's stretch. For a height of 12 in a northern
            // quadrant the river starts at row 6, m is 9 and the bridge covers rows 8 to 10.
            const int m = height / 4 + river.y0;
            bridge = {river.x0, river.x1, m - 1, m + 1};
            // A waterfall area gets a bridge two rows deep, which ends below m.
            if (flags & kFlagWaterfall) {
                bridge.y0 = m - 2;
                bridge.y1 = m - 1;
            }
        } else {
            river.x0 = eastQ ? width / 2 : 0;
            river.x1 = eastQ ? width - 1 : width / 2 - 1;
            river.y0 = northQ ? height / 2 : height / 2 - 3;
            river.y1 = river.y0 + 2;
            bridged = maze.isOpenSq(sx, sy, northQ ? kDirSouth : kDirNorth);
            const int m = width / 4 + river.x0;
            bridge = {m - 1, m + 1, river.y0, river.y1};
            bridgeTile = kTileBridgeH;
        }
        if (!bridged) {
            // No bridge: an empty span at the corner, so the clearing below
            // touches tile (0, 0) only.
            bridge = Span();
        }
        // Hidden stairs on the bridge, or one tile past its far edges, cancel this quadrant's
        // river altogether, not just the bridge.
        if (hasHidden && hiddenStairs.x >= bridge.x0 && hiddenStairs.x <= bridge.x1 + 1 &&
            hiddenStairs.y >= bridge.y0 && hiddenStairs.y <= bridge.y1 + 1) {
            continue;
        }
        // Clears the bridge and a ring of one tile around it, leaving existing bridge tiles. This
        // must come before the water: the ring also covers river tiles, which the next loop fills
        // again, so what stays cleared is the ground at the two ends.
        if (!busy) {
            for (int y = bridge.y0 - 1; y <= bridge.y1 + 1; ++y) {
                for (int x = bridge.x0 - 1; x <= bridge.x1 + 1; ++x) {
                    if (isValidPos(x, y) && !Blocks::is(pos, x, y, kTilesBridges)) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                }
            }
        }
        for (int y = river.y0; y <= river.y1; ++y) {
            for (int x = river.x0; x <= river.x1; ++x) {
                // Around an entrance or stairs no bridge is laid. Water simply keeps at least 6
                // tiles from the centre, so the middle stays walkable.
                if (busy) {
                    if (getTileDist(centerX, centerY, x, y) >= 6.0f) {
                        Blocks::set(pos, x, y, kTileWater);
                    }
                } else {
                    Blocks::set(pos, x, y, bridge.contains(x, y) ? bridgeTile : kTileWater);
                }
            }
        }
    }
}

// Fills the lake quadrants, bridges open paths that cross them, then frees the ends of the bridges
// and grows bushes on part of the shore. The later steps read tiles left by the earlier ones, so
// the order matters.
void Area::addLake()
{
    const Maze& maze = World::getMaze(pos.z);
    std::vector<StyleType> styles = maze.getStyles(pos.x, pos.y);
    // Missing quadrants read as style 0, so the four lookups below stay in bounds.
    styles.resize(4, 0);
    bool lake[4];
    int n = 0;
    for (int q = 0; q < 4; ++q) {
        lake[q] = styles[q] == kStyleLake || styles[q] == kStyleSea;
        n += lake[q] ? 1 : 0;
    }
    const bool riverCell = maze.hasStyles(pos.x, pos.y, {kStyleRiver});
    // Radius kept dry around the centre; 0 means there is no such clearing.
    float m = 0.0f;
    if (flags & (kFlagEntrance | kFlagStairs)) {
        m = 5.0f;
    } else if (pattern == kPatternDrobthMiniboss || pattern == kPatternBrutus) {
        m = 7.0f;
    }
    // The side is the edge that two lake quadrants share: 0 and 1 the south, 2 and 3 the north, 0
    // and 3 the east, 1 and 2 the west. Diagonal pairs and a single lake give none. With three or
    // four lakes the first matching pair decides, so four give the south.
    int side = -1;  // a Dir, or -1 for none
    if (lake[0] && lake[1]) {
        side = kDirSouth;
    } else if (lake[0] && lake[2]) {
        side = lake[3] ? kDirNorth : -1;
    } else if (lake[0]) {
        side = lake[3] ? kDirEast : -1;
    } else if (lake[1]) {
        side = lake[2] ? kDirWest : -1;
    } else if (lake[2]) {
        side = lake[3] ? kDirNorth : -1;
    }
    const bool sideways = side == kDirEast || side == kDirWest;
    // A radius of 2 or 3, taken from a stored byte so that the same area comes out alike each
    // time.
    const float r = static_cast<float>(2 + Blocks::getRand1(pos, 0, 1) % 2);
    // The one quadrant without a lake when the other three have one; -1 otherwise.
    int dry = -1;
    if (n == 3) {
        for (int q = 0; q < 4; ++q) {
            if (!lake[q]) {
                dry = q;
            }
        }
    }
    const bool plain = n == 2 && !riverCell;
    // Half the width serves for rows as well as columns. At 16 by 12 the west half is columns 0 to
    // 8 and the east 8 to 15, while the south is rows 0 to 8 and the north 4 to 11. Neighbouring
    // quadrants therefore overlap, and no dry seam is left between two lakes.
    const int hw = width / 2;

    for (int q = 0; q < 4; ++q) {
        const bool eastQ = q == kQuadrantSE || q == kQuadrantNE;
        const bool northQ = q == kQuadrantNW || q == kQuadrantNE;
        Span rect;
        rect.x0 = eastQ && width - hw > 0 ? width - hw : 0;
        rect.x1 = eastQ ? width - 1 : hw;
        rect.y0 = northQ && height - hw > 0 ? height - hw : 0;
        rect.y1 = northQ ? height - 1 : hw;
        if (!lake[q]) {
            // Three lakes meet around the centre, so the dry quadrant gets a rounded piece of
            // water there. An area with a clearing in the middle goes without it.
            if (n == 3 && q == dry && m == 0.0f) {
                for (int y = rect.y0; y <= rect.y1; ++y) {
                    for (int x = rect.x0; x <= rect.x1; ++x) {
                        if (getTileDist(centerX, centerY, x, y) <= r) {
                            Blocks::set(pos, x, y, kTileWater);
                        }
                    }
                }
            }
            continue;
        }
        // The bridge span: the first run of open path along the crossing
        // edge. A run that reaches the far edge ends there; it never wraps
        // round to the rows or columns before the area.
        Span span;
        bool bridged = false;
        if (side >= 0 && maze.isQuadOpen(pos.x, pos.y, static_cast<Quadrant>(q), static_cast<Dir>(side))) {
            if (sideways) {
                const int X = q == kQuadrantSE ? width - 1 : 0;
                // The search starts at 1, so a path tile in the corner is not taken as the start
                // of a run; -1 means that no path was found.
                int c = -1;
                for (int y = 1; y < height && c < 0; ++y) {
                    c = isOpenPath(X, y) ? y : -1;
                }
                if (c > 0) {
                    int e = height;
                    for (int y = c + 1; y < height; ++y) {
                        if (!isOpenPath(X, y)) {
                            e = y;
                            break;
                        }
                    }
                    span = {rect.x0, rect.x1, c, e - 1};
                    bridged = true;
                }
            } else {
                if (rect.y1 < rect.y0) {
                    continue;
                }
                const int Y = q == kQuadrantNE ? height - 1 : 0;
                int a = -1;
                for (int x = 1; x < width && a < 0; ++x) {
                    a = isOpenPath(x, Y) ? x : -1;
                }
                if (a > 0) {
                    int b = width;
                    for (int x = a + 1; x < width; ++x) {
                        if (!isOpenPath(x, Y)) {
                            b = x;
                            break;
                        }
                    }
                    span = {a, b - 1, rect.y0, rect.y1};
                    bridged = true;
                }
            }
        }
        for (int y = rect.y0; y <= rect.y1; ++y) {
            for (int x = rect.x0; x <= rect.x1; ++x) {
                const float d = getTileDist(centerX, centerY, x, y);
                // Two lakes side by side get a strip of land one tile wide through the centre,
                // across the line between them. With quarterY at 3, it is five tiles long.
                const bool causeway = plain && (sideways ? x == centerX && std::abs(y - centerY) < quarterY
                                                         : y == centerY && std::abs(x - centerX) < quarterX);
                if (isOpenPath(x, y) || (!plain && n == 1 && d <= r) || causeway || (m > 0.0f && d < m)) {
                    continue;
                }
                Blocks::set(pos, x, y, kTileWater);
            }
        }
        // Needs the water laid above. Each line across the span becomes bridge only if water lies
        // directly on both sides of it; where the path meets land the tiles stay as they are.
        if (bridged) {
            if (sideways) {
                for (int x = rect.x0; x <= rect.x1; ++x) {
                    if (Blocks::is(pos, x, span.y0 - 1, kTilesWater) && Blocks::is(pos, x, span.y1 + 1, kTilesWater)) {
                        Blocks::rect(pos, x, x, span.y0, span.y1, kTileBridgeV);
                    }
                }
            } else {
                for (int y = rect.y0; y <= rect.y1; ++y) {
                    if (Blocks::is(pos, span.x0 - 1, y, kTilesWater) && Blocks::is(pos, span.x1 + 1, y, kTilesWater)) {
                        Blocks::rect(pos, span.x0, span.x1, y, y, kTileBridgeH);
                    }
                }
            }
        }
    }

    // Free the ends of every bridge, river bridges included. Only a bridge
    // tile within one tile of the area frees anything, and most areas have
    // none: one count over that rim first spares them the neighbour tests.
    // Read from the rows, stopping at the first bridge. A rim tile beyond the
    // level's edge reads as the nearest edge tile, itself in the area or its
    // rim, so whether any is a bridge only needs the rim inside the level.
    static const std::vector<TileType> kBridgeRuns = {kTileBridgeV, kTileBridgeH};
    const auto bridgeNear = [this]() {
        int64_t stride = 0;
        const Blocks::Cell* const cells = Blocks::areaCells(pos, width, height, stride);
        if (cells == nullptr) {
            return Blocks::count(pos, -1, width, -1, height, kBridgeRuns) > 0;
        }
        // The rim is read through row[-1] and row[width], which exist only inside the level, so
        // each side is cut off where the level ends.
        const int x0 = Blocks::isValidBeyond(pos, -1, 0) ? -1 : 0;
        const int x1 = Blocks::isValidBeyond(pos, width, 0) ? width : width - 1;
        const int y0 = Blocks::isValidBeyond(pos, 0, -1) ? -1 : 0;
        const int y1 = Blocks::isValidBeyond(pos, 0, height) ? height : height - 1;
        for (int y = y0; y <= y1; ++y) {
            const Blocks::Cell* const row = cells + y * stride;
            for (int x = x0; x <= x1; ++x) {
                const TileType t = static_cast<TileType>(row[x] & 255u);
                if (t == kTileBridgeV || t == kTileBridgeH) {
                    return true;
                }
            }
        }
        return false;
    };
    const bool bridges = bridgeNear();
    for (int y = 0; y < (bridges ? height : 0); ++y) {
        for (int x = 0; x < width; ++x) {
            if (Blocks::is(pos, x, y, kTilesBridges)) {
                continue;
            }
            // A kTileBridgeV tile is entered from the west or east and a kTileBridgeH tile from
            // the north or south, so only those neighbours are emptied. Emptying never makes a
            // bridge, so the order of the tiles does not change the result.
            if (Blocks::is(pos, x + 1, y, kTileBridgeV) || Blocks::is(pos, x - 1, y, kTileBridgeV) ||
                Blocks::is(pos, x, y + 1, kTileBridgeH) || Blocks::is(pos, x, y - 1, kTileBridgeH)) {
                Blocks::set(pos, x, y, kTileEmpty);
            }
        }
    }
    bool hasLake = false;
    // Sea quadrants do not count here, although they were filled like lakes above.
    for (StyleType s : styles) {
        hasLake = hasLake || s == kStyleLake;
    }
    if (pos.z == 0 && hasLake) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Runs after the bridge ends are freed, since those empty tiles count as shore
                // too. The stored byte lets half of its 256 values through. A bush is not an empty
                // tile, so growth does not spread inland from row to row.
                if (Blocks::is(pos, x, y, kTileWater) &&
                    (Blocks::is(pos, x, y - 1, kTileEmpty) || Blocks::is(pos, x, y + 1, kTileEmpty)) &&
                    Blocks::getRand1(pos, x, y) <= 127) {
                    Blocks::set(pos, x, y, kTileBush);
                }
            }
        }
    }
}
