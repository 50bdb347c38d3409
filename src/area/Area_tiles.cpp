// Counts of tile kinds, the kinds of a tile's neighbours, the sides that
// doors open and the tiles the terrain styles are drawn with.
#include "area/Area.h"
#include "area/Area_local.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/Blocks.h"
#include "entity/Entity.h"
#include "base/Kit_numbers.h"
#include "look/Sprites.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "base/ValTree.h"

namespace {

// A linear search: a kind named twice in the list still counts as one match, and an empty list
// matches nothing.
bool listed(const std::vector<TileType>& kinds, TileType t)
{
    return std::find(kinds.begin(), kinds.end(), t) != kinds.end();
}

// The four straight neighbours, north, south, west, east.
constexpr int kNeighbourX[4] = {0, 0, -1, 1};
// Paired with kNeighbourX by index, so both tables must keep the same order. North is y + 1: rows
// are numbered from the south upwards.
constexpr int kNeighbourY[4] = {1, -1, 0, 0};

}  // namespace

int Area::count(TileType t) const
{
    return count(std::vector<TileType>{t});
}

// Each tile adds at most one, however many of the kinds fit it. The map is walked afresh on each
// call, unlike getTileCount, which reads the stored totals.
int Area::count(const std::vector<TileType>& kinds) const
{
    int n = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            n += listed(kinds, Blocks::get(pos, x, y)) ? 1 : 0;
        }
    }
    return n;
}

// Adds to tileCounts instead of replacing it, so calling this twice without emptying the table
// between doubles the totals.
void Area::countTiles()
{
    // Counted in a table first: one map visit per kind, not per tile.
    int counts[256] = {};
    int64_t stride = 0;
    // When the cells can be read directly, stride is the distance between two rows and may differ
    // from width, so rows must be stepped with it. A null pointer sends each read through
    // Blocks::get instead.
    const Blocks::Cell* const cells = Blocks::areaCells(pos, width, height, stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The low byte of a cell holds the tile kind. Masking with 255 drops the rest and
            // keeps the index within the 256 counters.
            ++counts[(cells != nullptr ? cells[x + y * stride] : Blocks::get(pos, x, y)) & 255];
        }
    }
    for (int t = 0; t < 256; ++t) {
        // Kinds that do not occur get no entry, which is why getTileCount treats a missing entry
        // as 0.
        if (counts[t] > 0) {
            tileCounts[t] += counts[t];
        }
    }
}

int Area::getTileCount(TileType t) const
{
    const auto it = tileCounts.find(t);
    return it == tileCounts.end() ? 0 : it->second;
}

// The neighbours are read by level position, so a tile on the rim is judged by tiles of the
// adjoining area too.
bool Area::areSurroundingTiles(int x, int y, TileType t) const
{
    for (int i = 0; i < 4; ++i) {
        if (Blocks::get(pos, x + kNeighbourX[i], y + kNeighbourY[i]) != t) {
            return false;
        }
    }
    return true;
}

bool Area::areSurroundingTiles(int x, int y, const std::vector<TileType>& kinds) const
{
    for (int i = 0; i < 4; ++i) {
        if (!listed(kinds, Blocks::get(pos, x + kNeighbourX[i], y + kNeighbourY[i]))) {
            return false;
        }
    }
    return true;
}

bool Area::areAnySurroundingTiles(int x, int y, TileType t) const
{
    // Inside the area's rim the four neighbours are the area's own cells.
    if (x > 0 && y > 0 && x < width - 1 && y < height - 1) {
        const OwnCells own(*this);
        // A null pointer falls through to the loop below. Otherwise one row is rowStride cells, so
        // c[-row] is the tile at y - 1 and c[row] the one at y + 1; the rim test above keeps these
        // reads inside the area.
        if (const Blocks::Cell* c = own.cell(x, y)) {
            const auto is = [t](Blocks::Cell n) { return static_cast<TileType>(n & 255u) == t; };
            const int64_t row = own.rowStride();
            return is(c[-row]) || is(c[row]) || is(c[-1]) || is(c[1]);
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (Blocks::get(pos, x + kNeighbourX[i], y + kNeighbourY[i]) == t) {
            return true;
        }
    }
    return false;
}

bool Area::areAnySurroundingTiles(int x, int y, const std::vector<TileType>& kinds) const
{
    for (int i = 0; i < 4; ++i) {
        if (listed(kinds, Blocks::get(pos, x + kNeighbourX[i], y + kNeighbourY[i]))) {
            return true;
        }
    }
    return false;
}

// A door of one of the four types named here counts as closed, so only ways that show count as
// openings. getAnyOpenings leaves the type out.
void Area::getOpenings(bool& north, bool& south, bool& west, bool& east) const
{
    const auto open = [this](CompassDir d) {
        const DungeonDoor& door = getDoor(d);
        return door.isValid() && door.type != kDoorBombable && door.type != kDoorKilobombable &&
               door.type != kDoorSpirit && door.type != kDoorSecretPath;
    };
    north = open(kCompassN);
    south = open(kCompassS);
    west = open(kCompassW);
    east = open(kCompassE);
}

void Area::getAnyOpenings(bool& north, bool& south, bool& west, bool& east) const
{
    north = hasDoor(kCompassN);
    south = hasDoor(kCompassS);
    west = hasDoor(kCompassW);
    east = hasDoor(kCompassE);
}

// The ranges lean on the numeric order of the style constants: a style inserted in the middle of
// one takes on its tile. Styles outside the three ranges give an empty tile.
TileType Area::getTileStyle(StyleType s)
{
    if (s >= kStyleLight1 && s <= kStyleDark3) {
        return kTileBush;
    }
    if (s >= kStyleMountain1 && s <= kStyleSand) {
        return kTileRock;
    }
    if (s >= kStyleLake && s <= kStyleWaterfall) {
        return kTileWater;
    }
    return kTileEmpty;
}

void Area::setTileStyle(int x, int y, StyleType s)
{
    Blocks::set(pos, x, y, getTileStyle(s));
}

// ---- frames ------------------------------------------------------------------------------

namespace {

// Indexed by north << 3 | south << 2 | west << 1 | east, 1 = the neighbour is
// of the tile's kind: 0..7 the exposed side or corner as a compass
// direction, 8 the middle, 9/11/13/15 strip ends, 17 a lone tile.
constexpr int kFrames[16] = {8, 11, 15, 4, 13, 3, 5, 4, 9, 1, 7, 0, 8, 2, 6, 8};

// Packs the four answers into the index of kFrames. North and west alone give 8 + 2 = 10, and
// kFrames[10] is 7, the south-east corner.
int frameIndex(bool north, bool south, bool west, bool east)
{
    return (north ? 8 : 0) | (south ? 4 : 0) | (west ? 2 : 0) | (east ? 1 : 0);
}

}  // namespace

// With no neighbour at all this gives 8, the same as the middle. Callers that want 17 for a lone
// tile test for it first, as the two methods below do.
int Area::getFrame(bool north, bool south, bool west, bool east) const
{
    return kFrames[frameIndex(north, south, west, east)];
}

int Area::getFrame(int x, int y, TileType t) const
{
    return getFrame(Blocks::get(pos, x, y + 1) == t, Blocks::get(pos, x, y - 1) == t,
                    Blocks::get(pos, x - 1, y) == t, Blocks::get(pos, x + 1, y) == t);
}

int Area::getFrameWithCorners(int x, int y, TileType t) const
{
    const bool north = Blocks::get(pos, x, y + 1) == t;
    const bool south = Blocks::get(pos, x, y - 1) == t;
    const bool west = Blocks::get(pos, x - 1, y) == t;
    const bool east = Blocks::get(pos, x + 1, y) == t;
    if (!north && !south && !west && !east) {
        return 17;
    }
    // West equal to east takes in both the fully surrounded tile and the vertical strip. kFrames
    // holds 8 for both, so falling out of the loop agrees with the plain table.
    if (north && south && west == east) {
        // Inner corners: the first open diagonal inside the area, in the
        // order south-west, north-west, north-east, south-east.
        const int dx[4] = {-1, -1, 1, 1};
        const int dy[4] = {-1, 1, 1, -1};
        const int frames[4] = {10, 12, 14, 16};
        for (int i = 0; i < 4; ++i) {
            const int cx = x + dx[i];
            const int cy = y + dy[i];
            if (isValidPos(cx, cy) && Blocks::get(pos, cx, cy) == kTileEmpty) {
                return frames[i];
            }
        }
        return 8;
    }
    return getFrame(north, south, west, east);
}

// A neighbour at least as high as h counts as the same kind, so the edges are drawn only towards
// lower ground.
int Area::getHeightFrame(int x, int y, int h) const
{
    const bool north = Blocks::getHeight(pos, x, y + 1) >= h;
    const bool south = Blocks::getHeight(pos, x, y - 1) >= h;
    const bool west = Blocks::getHeight(pos, x - 1, y) >= h;
    const bool east = Blocks::getHeight(pos, x + 1, y) >= h;
    if (!north && !south && !west && !east) {
        return 17;
    }
    // A horizontal strip has its south side drawn. The table would give 4, the north side, for the
    // same neighbours.
    if (!north && !south && west && east) {
        return 0;
    }
    return getFrame(north, south, west, east);
}

// ---- heights ---------------------------------------------------------------------------

void Area::addTileZ(const V2f& p, int dz, int minZ, int maxZ)
{
    int x = 0;
    int y = 0;
    getTilePos(p, x, y);
    if (!isValidPos(x, y)) {
        return;
    }
    const int z = clampi(Blocks::getZ(pos, x, y) + dz, minZ, maxZ);
    Blocks::setZ(pos, x, y, z);
    // The tile's ground sprite (drawn below everything, standing exactly on
    // the tile) follows the new level and is shaded by it.
    const gx::Vec2 at = getTilePos(x, y);
    // The position must match exactly, and the search stops at the first sprite that fits, so at
    // most one is changed. With none found, only the stored level changes.
    for (unsigned eid : entities) {
        auto* render = static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
        auto* position = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
        if (render == nullptr || position == nullptr || render->sprite == nullptr ||
            render->sprite->getGlobalZOrder() >= 0.0f || position->pos.x != at.x || position->pos.y != at.y) {
            continue;
        }
        // Both positions move together, so no difference in z is left between them.
        position->pos.z = static_cast<float>(z);
        position->lastPos.z = static_cast<float>(z);
        ColorHSV hsv(render->sprite->getColor());
        hsv.v = getTileBrightness(z, 5, 0.808f);
        render->sprite->setColor(hsv.toRGB());
        return;
    }
}

// Brightness dips along half a sine wave and is lowest midway through the period. With period 5
// and minimum 0.808, level 2 gives about 0.817 and level 5 is back at 1. Beyond one period the
// sine turns negative and the clamp holds the result at 1. The period must not be 0.
float Area::getTileBrightness(int z, int period, float minimum) const
{
    const float pi = 3.14159265358979f;
    const float s = std::sin(static_cast<float>(std::abs(z)) / static_cast<float>(period) * pi);
    return clampf(1.0f - (1.0f - minimum) * s, minimum, 1.0f);
}

// Looks at the west and east neighbours only; the tile's own height plays no part.
bool Area::isTallMountain(int x, int y) const
{
    const float tall = 3.0f * blockSize.z;
    return static_cast<float>(Blocks::getHeight(pos, x - 1, y)) >= tall &&
           static_cast<float>(Blocks::getHeight(pos, x + 1, y)) >= tall;
}

// ---- lines of tiles --------------------------------------------------------------------

void Area::countTiles(const V3f& a, const V3f& b, const std::vector<TileType>& kinds, int& hits,
                      int& samples) const
{
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    getTilePos(a, x0, y0);
    getTilePos(b, x1, y1);
    const int dx = x1 - x0;
    const int dy = y1 - y0;
    // One sample for each step of the longer axis, both ends included. From (0, 0) to (4, 2) that
    // is 5 samples, whose rows round to 0, 1, 1, 2, 2. The samples count is overwritten while hits
    // is added to, so the caller must start hits at 0.
    const int n = std::max(std::abs(dx), std::abs(dy)) + 1;
    samples = n;
    for (int j = 0; j < n; ++j) {
        // When both ends share a tile, n is 1 and the division would be by zero.
        const float f = n > 1 ? static_cast<float>(j) / static_cast<float>(n - 1) : 0.0f;
        const int x = x0 + static_cast<int>(lroundf(static_cast<float>(dx) * f));
        const int y = y0 + static_cast<int>(lroundf(f * static_cast<float>(dy)));
        hits += listed(kinds, Blocks::get(pos, x, y)) ? 1 : 0;
    }
}

bool Area::isPathClear(const V3f& a, const V3f& b) const
{
    int hits = 0;
    int samples = 0;
    countTiles(a, b, kTilesOpen, hits, samples);
    return hits == samples;
}

// ---- properties from the area's definition ---------------------------------------------

bool Area::doTilesFall() const
{
    // A visited area keeps its floor, whatever its definition says; the definition is read last.
    if (visited || Constants::isUndergroundEntrance(pos.z) || (Constants::getPatternFlags(pattern) & 0x20) != 0) {
        return false;
    }
    return data->query("ground.tiles.fall").getInt() != 0;
}

float Area::getGroundReflectivity() const
{
    return static_cast<float>(data->query("ground.reflective").getFloat());
}
