// Heights of an area's tiles once its layout is final: how tall each
// mountain is drawn, and every tile's ground level as a distance field
// around its boundary tiles (water, walls, chasms): land rises one step per
// tile away from them and their floors sink one step per tile inwards.
#include "area/Area.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/Blocks_heights.h"
#include "base/Kit_directions.h"
#include "base/Kit_numbers.h"
#include "base/ValTree.h"

void Area::setTileZs()
{
    const int W = width;
    const int H = height;
    const bool overworld = pos.z == 0;
    const bool hasStairs = hiddenStairs != V3i(0, 0, 0);

    // The area's own tiles straight from the grid's rows where it lies whole
    // in the level (the pass reads every tile several times); the accessors
    // answer for anything else.
    int64_t stride = 0;
    Blocks::Cell* const cells = Blocks::areaCells(pos, W, H, stride);
    const auto tileAt = [&](int x, int y) {
        return cells != nullptr ? static_cast<TileType>(cells[x + y * stride] & 255u) : Blocks::get(pos, x, y);
    };
    const auto zAt = [&](int x, int y) {
        if (cells == nullptr) {
            return Blocks::getZ(pos, x, y);
        }
        // Byte 5 of a cell: the ground level + 127, 0 when unset.
        const unsigned stored = static_cast<unsigned>(cells[x + y * stride] >> 40) & 255u;
        return stored == 0 ? 0 : static_cast<int>(stored) - 127;
    };
    const auto setZAt = [&](int x, int y, int z) {
        if (cells == nullptr) {
            Blocks::setZ(pos, x, y, z);
            return;
        }
        Blocks::Cell& cell = cells[x + y * stride];
        cell = (cell & ~(Blocks::Cell(255) << 40)) | (Blocks::Cell(clampi(z, -127, 128) + 127) << 40);
    };

    // Mountain heights: rings of mountain around a tile, and taller towards
    // the overworld's north. The tile sets are made once, and whether a
    // column holds a tile that makes short mountains at or above a row is
    // answered from the column's highest such row, found at its first
    // mountain (the rows are the area's own when the grid view exists and
    // the level's areas are as tall as this one).
    const Blocks::TileSet mountains(*kTilesMountain);
    const Blocks::TileSet makesShort(*kTilesThatMakeShortMountains);
    const bool columnsRead = cells != nullptr && Blocks::level(pos.z).tilesY == H && W <= Blocks::kMaxCount;
    std::array<int, Blocks::kMaxCount> highestShort;
    bool columnsStarted = false;
    const auto anyShortAbove = [&](int x, int y) {
        if (!columnsRead) {
            return Blocks::hasAnyAbove(pos, x, y, kTilesThatMakeShortMountains);
        }
        if (!columnsStarted) {
            std::fill_n(highestShort.begin(), W, -2);
            columnsStarted = true;
        }
        int& highest = highestShort[static_cast<size_t>(x)];
        if (highest == -2) {
            highest = -1;
            for (int row = H - 1; row >= 0; --row) {
                if (makesShort.has(tileAt(x, row))) {
                    highest = row;
                    break;
                }
            }
        }
        return highest >= y;
    };
    // The rings of every tile at once, where the area has a mountain and
    // is narrow enough for that; tile by tile otherwise.
    thread_local std::vector<unsigned char> depths;
    bool ringsRead = false;
    bool ringsTried = false;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (tileAt(x, y) != kTileMountain) {
                continue;
            }
            if (!ringsTried) {
                ringsTried = true;
                depths.resize(static_cast<size_t>(W) * static_cast<size_t>(H));
                ringsRead = blockheights::depths(pos, W, H, mountains, 6, depths.data());
            }
            const int d = ringsRead ? depths[static_cast<size_t>(x + y * W)] : blockheights::depth(pos, x, y, mountains, 6, 3);
            int h = d + 1;
            if (overworld && hasStairs && !exitHidden && y >= hiddenStairs.y && y <= hiddenStairs.y + 1 &&
                std::abs(x - hiddenStairs.x) <= 2) {
                h += std::min(3, H - 1 - y);
            } else if (!anyShortAbove(x, y)) {
                if (overworld) {
                    h += (flags & kFlagEntrance) ? clampi(H - 1 - y, 0, 3) : clampi(pos.y >> 1, 0, H - 1 - y);
                } else if (pos.z < 0) {
                    h = hasDoor(kCompassN, kDoorRegular) ? h + clampi(H - 1 - y, 0, 3) : d + 4;
                }
            }
            Blocks::setHeight(pos, x, y, static_cast<int>(static_cast<float>(clampi(h, 1, 6)) * blockSize.y));
        }
    }

    // The boundary kinds.
    thread_local std::vector<TileType> kinds;
    std::vector<TileType>& g = kinds;
    g.clear();
    const auto add = [&g](TileType t) {
        if (t != 0 && !isTileListed(g, t)) {
            g.push_back(t);
        }
    };
    if (overworld) {
        for (TileType t : *kTilesWaterDepth) {
            add(t);
        }
    }
    const bool level = Constants::isLevel(Constants::getLevelZ(pos.z));
    if (level) {
        if (!(flags & kFlagSwordless)) {
            add(getWallTile());
            add(getSkyTile());
        }
        add(getWaterTile());
    } else if (Constants::isStore(pos.z)) {
        add(kTileStatic);
    } else if (!overworld) {
        add(kTileRock);
        add(kTileMountain);
        add(kTileSky);
    }
    if (flags & kFlagEntrance) {
        add(kTileEntrance);
    }
    if (getTileCount(kTileHeat) > 0) {
        add(kTileHeat);
    }
    if (isTileListed(g, kTileSky)) {
        if (getTileCount(kTileSkyBridgeFall) > 0) {
            add(kTileSkyBridgeFall);
        }
        if (getTileCount(kTileSkyBridgeRise) > 0 && pattern != kPatternPuzzleBridge) {
            add(kTileSkyBridgeRise);
        }
        if (getTileCount(kTileSkyEmpty) > 0) {
            add(kTileSkyEmpty);
        }
        if (getTileCount(kTileSkySecret) > 0) {
            add(kTileSkySecret);
        }
    }
    if (g.empty()) {
        return;
    }

    // Casts from every boundary tile, two tiles into the neighbours too.
    const Blocks::TileSet boundary(g);
    blockheights::fromEdges(pos, W, H, boundary, level ? 2 * W : 8 * W, overworld);

    // Levelling of land into steps 1..6. A level of 0 or more becomes a
    // step that depends on it alone, so the steps are worked out once per
    // level that occurs.
    int pmin = 0;
    int zmax = 0;
    if (cells != nullptr) {
        // On the grid, from the stored bytes of each row without a branch: a
        // level above 0 is a byte of 128 or more, and the others count in
        // the lowest as 256 or more.
        unsigned lowest = 512u;
        unsigned highest = 0u;
        for (int y = 0; y < H; ++y) {
            const Blocks::Cell* row = &cells[y * stride];
            for (int x = 0; x < W; ++x) {
                const unsigned stored = static_cast<unsigned>(row[x] >> 40) & 255u;
                lowest = std::min(lowest, stored | (unsigned(stored < 128u) << 8));
                highest = std::max(highest, stored);
            }
        }
        pmin = lowest < 256u ? static_cast<int>(lowest) - 127 : 0;
        zmax = highest >= 128u ? static_cast<int>(highest) - 127 : 0;
    } else {
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const int z = zAt(x, y);
                if (z > 0 && (pmin == 0 || z < pmin)) {
                    pmin = z;
                }
                zmax = std::max(zmax, z);
            }
        }
    }
    const int lo = clampi(pmin, 1, zmax);
    const int r = zmax - lo;
    const ValTree& ground = data->getChild("ground");
    static const std::string kRange = "tiles.tileZ.range";
    static const std::string kRaisedIf = "tiles.tileZ.if";
    const std::vector<double> range = ground.query(kRange).getFloats(',');
    const float a = range.size() > 0 ? static_cast<float>(range[0]) : 0.0f;
    const float b = range.size() > 1 ? static_cast<float>(range[1]) : 0.0f;
    const std::string& condition = ground.query(kRaisedIf).getStr();
    const Blocks::RandCondition raised(condition);
    // Levels run from -127 to 128; -1 marks a step not yet worked out.
    std::array<int, 129> steps;
    steps.fill(-1);
    const auto stepOf = [&](int z0) {
        int& step = steps[static_cast<size_t>(z0)];
        if (step < 0) {
            float t = static_cast<float>(std::max(0, z0 - lo));
            if (r >= 5) {
                t = t / static_cast<float>(r) * 5.0f;
            }
            step = roundHalfAway(t + 1.0f);
        }
        return step;
    };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Each tile is written once, after it is read; off the grid a
            // clamped read may see a tile set just before.
            const int z0 = zAt(x, y);
            float z = 0.0f;
            if (pattern == kPatternBoss6 && z0 == 1) {
                z = 1.0f;
            } else if (z0 < 0) {
                z = static_cast<float>(z0);
            } else {
                z = static_cast<float>(stepOf(z0));
                // On the grid the wrapped reads of the random bytes are the cell's own.
                const Blocks::Cell* cell = cells != nullptr ? &cells[x + y * stride] : nullptr;
                if (!condition.empty() && (cell != nullptr ? raised.holds(*cell) : raised.holds(pos, x, y))) {
                    const float r = cell != nullptr ? static_cast<float>((*cell >> 8) & 255u) / 255.0f
                                                    : Blocks::getRand1f(pos, x, y);
                    z = clampf(r * (b - a) + a + z, 1.0f, 5.0f);
                }
            }
            if (static_cast<int>(z) != z0) {
                setZAt(x, y, static_cast<int>(z));
            }
        }
    }
}
