// Counts of tile kinds, the kinds of a tile's neighbours, the sides that
// doors open and the tiles the terrain styles are drawn with.
#include "Area.h"

#include <algorithm>

#include "Blocks.h"

namespace {

// Answers questions about an area's tiles by reading them from Blocks at the area's pos, with x
// and y relative to the area. The single-kind overloads wrap their tile in a list and pass it to
// the list overloads, which test membership here. getTileCount does not scan: it reads the tallies
// that countTiles has added up, so countTiles has to run first.
bool listed(const std::vector<TileType>& kinds, TileType t)
{
    return std::find(kinds.begin(), kinds.end(), t) != kinds.end();
}

// The four straight neighbours, north, south, west, east.
constexpr int kNeighbourX[4] = {0, 0, -1, 1};
constexpr int kNeighbourY[4] = {1, -1, 0, 0};

}  // namespace

int Area::count(TileType t) const
{
    return count(std::vector<TileType>{t});
}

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

void Area::countTiles()
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Adds to the tallies already held, so a second run over the same area counts each
            // tile twice.
            ++tileCounts[Blocks::get(pos, x, y)];
        }
    }
}

int Area::getTileCount(TileType t) const
{
    const auto it = tileCounts.find(t);
    return it == tileCounts.end() ? 0 : it->second;
}

bool Area::areSurroundingTiles(int x, int y, TileType t) const
{
    return areSurroundingTiles(x, y, std::vector<TileType>{t});
}

bool Area::areSurroundingTiles(int x, int y, const std::vector<TileType>& kinds) const
{
    for (int i = 0; i < 4; ++i) {
        // On an edge tile this asks Blocks for a position outside the area, such as x = -1 for the
        // west neighbour of x = 0. An empty list matches nothing and gives false.
        if (!listed(kinds, Blocks::get(pos, x + kNeighbourX[i], y + kNeighbourY[i]))) {
            return false;
        }
    }
    return true;
}

bool Area::areAnySurroundingTiles(int x, int y, TileType t) const
{
    return areAnySurroundingTiles(x, y, std::vector<TileType>{t});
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

void Area::getOpenings(bool& north, bool& south, bool& west, bool& east) const
{
    const auto open = [this](CompassDir d) {
        const DungeonDoor& door = getDoor(d);
        // Bombable, spirit and secret path doors count as closed here; getAnyOpenings asks only
        // hasDoor.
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

TileType Area::getTileStyle(StyleType s)
{
    // The range tests rely on the order of the StyleType values, so a style inserted inside a
    // range takes that range's tile.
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
