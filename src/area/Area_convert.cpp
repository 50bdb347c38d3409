// Passes that turn an area's generic tiles into its level's own once every
// area of the level has its layout: materials, trees, pillars, mountains,
// openings in cliff faces, the background and ground styles, and the
// area's ambience class. None draws from the random table.
#include "area/Area.h"
#include "area/Area_local.h"

#include <cstdlib>
#include <vector>

#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_text.h"
#include "world/Maze.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"

namespace {

// attributes is dereferenced without a test, so it must be set before a pass asks for a material
// or style word.
const std::string& attribute(const Area& area, const char* key)
{
    return area.attributes->getChild(key).getStr();
}

// Every tile of the area that is `from` becomes `to`.
void replaceAll(const Area& area, TileType from, TileType to)
{
    // rect takes the first and last tile on each axis, hence the minus one: a width of 20 covers
    // columns 0 to 19.
    Blocks::rect(area.pos, 0, area.width - 1, 0, area.height - 1, from, to);
}

}  // namespace

// ---- materials -------------------------------------------------------------------------

TileType Area::getWallTile() const
{
    const std::string& w = attribute(*this, "wallType");
    if (w == "sky") {
        return kTileSky;
    }
    if (w == "water") {
        return kTileWater;
    }
    if (w == "bush") {
        return kTileBush;
    }
    if (w == "rock") {
        return kTileRock;
    }
    if (w == "mountain") {
        return kTileMountain;
    }
    // A word not listed, a missing one included, keeps plain walls, and convertWalls then skips
    // its whole wall step.
    return kTileWall;
}

TileType Area::getSkyTile() const
{
    return attribute(*this, "skyType") == "water" ? kTileWater : kTileSky;
}

// "none" dries the area out: convertWalls replaces each water tile by the result, here an empty
// one.
TileType Area::getWaterTile() const
{
    const std::string& w = attribute(*this, "waterType");
    if (w == "sky") {
        return kTileSky;
    }
    return w == "none" ? kTileEmpty : kTileWater;
}

// ---- plants and rocks ---------------------------------------------------------------------

void Area::bushesToTrees()
{
    if (pos.z != 0) {
        return;
    }
    int sx = 0;
    int sy = 0;
    World::getMaze(0).getStart(sx, sy);
    // Distance counted in areas, not tiles, from the maze's start area to this one.
    const int d = manhattanDist(sx, sy, pos.x, pos.y);
    // The zero vector stands for no hidden stairs, so its coordinates must not be measured against
    // in that case.
    const bool noStairs = hiddenStairs == V3i(0, 0, 0);
    const OwnCells own(*this);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (own.tile(x, y) != kTileBush || own.rand1(x, y) > 100) {
                continue;
            }
            // Bushes up to and including 7 tiles from the hidden stairs stay: with stairs at (5,
            // 5) the bush at (12, 5) is kept, while the one at (13, 5) may change.
            if (!noStairs && getTileDist(hiddenStairs.x, hiddenStairs.y, x, y) <= 7.0f) {
                continue;
            }
            // Near the start the middle of an area keeps its bushes.
            if (d <= 4 && std::abs(x - centerX) <= quarterX && std::abs(y - centerY) <= quarterY) {
                continue;
            }
            bool column = true;
            // A tree needs all four tiles above it to be of the convertible kinds; one miss ends
            // the search. Rows are visited from y 0 upward, so the tiles read here are ones this
            // pass has not changed yet.
            for (int k = 1; k <= 4 && column; ++k) {
                column = Blocks::is(pos, x, y + k, kTilesDoConvertBushes);
            }
            if (column) {
                Blocks::set(pos, x, y, kTileTree);
            }
        }
    }
}

void Area::rocksToPillars()
{
    const OwnCells own(*this);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A rock changes only when no rock surrounds it, so a conversion never takes a
            // neighbour away from another rock and the scan order does not affect the result.
            if (own.tile(x, y) == kTileRock && !areAnySurroundingTiles(x, y, kTileRock)) {
                Blocks::set(pos, x, y, kTilePillar);
            }
        }
    }
}

void Area::rocksToMountains()
{
    if (pos.z == 0 || Constants::isUndergroundEntrance(pos.z) || Constants::isInterest(pos.z)) {
        replaceAll(*this, kTileRock, kTileMountain);
    }
}

// The tiles sought are mountains, which rocksToMountains makes out of rock on level 0, so former
// rocks count here only once that pass has run. Candidates are gathered first and a few are then
// picked, which keeps the picks from altering the test of tiles still to be scanned.
void Area::rocksToBushes()
{
    if (pos.z != 0) {
        return;
    }
    const bool noStairs = hiddenStairs == V3i(0, 0, 0);
    const OwnCells own(*this);
    // The list keeps its memory between calls on the same thread, so it must be cleared before use
    // or another area's positions would be drawn.
    thread_local std::vector<V3i> candidates;
    candidates.clear();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A candidate is the bottom tile of a mountain face: empty below, mountain above.
            // Tiles within 2 steps of the hidden stairs are left alone, and the position's own
            // number drops some of the rest.
            if (own.tile(x, y) == kTileMountain && Blocks::is(pos, x, y - 1, kTileEmpty) &&
                Blocks::is(pos, x, y + 1, kTileMountain) &&
                (noStairs || manhattanDist(hiddenStairs.x, hiddenStairs.y, x, y) > 2) &&
                !(hiddenStairs.x == x && hiddenStairs.y == y - 1) && own.rand1(x, y) < 128) {
                candidates.emplace_back(x, y, 0);
            }
        }
    }
    // One pick as a rule; a secret area or one without a pattern gets 3 to 5. A number of 7 gives
    // 3 + 7 % 3 = 4.
    int n = 1;
    if ((flags & kFlagSecret) || pattern == kPatternNone) {
        n = 3 + Blocks::getRand3(pos, 0, 1) % 3;
    }
    // The test for an empty list also guards the remainder below, which would otherwise divide by
    // zero when there are fewer candidates than picks.
    for (int m = 0; m < n && !candidates.empty(); ++m) {
        const size_t i = static_cast<size_t>(Blocks::getRand1(pos, m, 0)) % candidates.size();
        const V3i c = candidates[i];
        // This needs a different number from the one that admitted the candidate: that one is
        // below 128 for each of them and would give bushes only.
        Blocks::set(pos, c.x, c.y, Blocks::getRand2(pos, c.x, c.y) < 128 ? kTileBush : kTilePillar);
        // Removing the pick keeps a tile from being drawn twice; the next index is taken from the
        // shortened list.
        candidates.erase(candidates.begin() + static_cast<long>(i));
    }
}

// ---- walls, sky and water -------------------------------------------------------------------

void Area::convertWalls()
{
    if (styleChar == 'T' && Constants::isInterest(pos.z)) {
        return;
    }
    // The three materials are settled first but applied in a fixed order: clearing, walls, water
    // beside sky, then sky, then water. Each later step also acts on tiles the earlier ones made.
    const TileType wallTile = getWallTile();
    const TileType skyTile = getSkyTile();
    const TileType waterTile = getWaterTile();
    const uint32_t pf = Constants::getPatternFlags(pattern);
    const Dungeon& dungeon = World::getDungeon(pos.z);
    const int dW = dungeon.pathfindWidth();
    const int dH = dungeon.pathfindHeight();
    const bool tower3 = styleChar == 'T' && World::getStyleKey(pos.z) == "tower3";
    const OwnCells own(*this);

    if (!(pf & kPatternFlagNoClearing)) {
        // An inner tile beside one of these is cleared. Clearing writes a tile
        // none of them, so the order of the tests does not matter, and where
        // the area is whole in the grid its rows are read straight (the window
        // test per tile cost this pass most of its time).
        const Blocks::TileSet near(pos.z == 0 ? *kTilesNearEdgePathOverworld : *kTilesNearEdgePath);
        const Blocks::Level& level = Blocks::level(pos.z);
        // The window test leaves out tiles beyond the area's own, which only
        // an area wider or taller than the level's areas has.
        const bool inTiles = width <= level.tilesX && height <= level.tilesY;
        // The general form asks the grid about the 3 by 3 block around each inner tile; the other
        // branch reaches the same result from one reading of the area.
        if (!inTiles) {
            for (int y = 1; y <= height - 2; ++y) {
                for (int x = 1; x <= width - 2; ++x) {
                    if (!near.has(own.tile(x, y)) && Blocks::areAny(pos, V3i(x, y, 0), 3, 3, near, 0)) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                }
            }
        } else if (width >= 3 && height >= 3) {
            // Which tiles are near ones, read once, then for each row the
            // columns of three rows that hold one: a tile that is none
            // itself with one in its own or a neighbouring column has one
            // among its eight neighbours.
            thread_local std::vector<unsigned char> isNear;
            thread_local std::vector<unsigned char> column;
            const size_t w = static_cast<size_t>(width);
            // Neither buffer is cleared: the loop below writes each cell of isNear, and column is
            // filled again for each row before it is read.
            isNear.resize(w * static_cast<size_t>(height));
            column.resize(w);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    isNear[x + y * w] = near.has(own.tile(x, y)) ? 1 : 0;
                }
            }
            // The outermost rows and columns are skipped, so the rows and columns on either side
            // of a tile are always inside the buffers.
            for (int y = 1; y <= height - 2; ++y) {
                const unsigned char* below = &isNear[(y - 1) * w];
                const unsigned char* row = below + w;
                const unsigned char* above = row + w;
                for (size_t x = 0; x < w; ++x) {
                    // A column counts when any of its three rows holds a near tile. With one at
                    // (4, 5), the row y = 6 marks column 4 through the row below, and the tile (5,
                    // 6) is cleared.
                    column[x] = below[x] | row[x] | above[x];
                }
                for (int x = 1; x <= width - 2; ++x) {
                    if (!row[x] && (column[x - 1] | column[x] | column[x + 1])) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                }
            }
        }
    }

    if (wallTile != kTileWall) {
        // Door frames: a side without a real door has one half the time,
        // decided by the byte of the area south or west of the edge so both
        // areas agree.
        bool framed[4] = {false, false, false, false};
        int frameX[4] = {0, 0, 0, 0};
        int frameY[4] = {0, 0, 0, 0};
        if (wallTile == kTileSky) {
            for (int i = 0; i < 4; ++i) {
                // The four sides are the even compass values, so the frame arrays run south, west,
                // north, east.
                const CompassDir s = static_cast<CompassDir>(2 * i);
                getDoorPos(s, frameX[i], frameY[i]);
                const DungeonDoor& door = getDoor(s);
                framed[i] = true;
                // A valid door other than a secret path is always framed; the number below decides
                // for the remaining sides.
                if (!door.isValid() || door.type == kDoorSecretPath) {
                    float r = 0.0f;
                    if (s == kCompassS || s == kCompassW) {
                        // For its south edge this area asks with the southern area's position and
                        // north, exactly what that area asks for its own north edge in the other
                        // branch.
                        r = Blocks::getRand1f(getArea(s)->pos, 1, oppositeCompassDirection(s));
                    } else {
                        r = Blocks::getRand1f(pos, 1, s);
                    }
                    framed[i] = r >= 0.5f;
                }
                // In this style a side without a valid door never gets a frame, whatever the
                // number said.
                if (tower3 && !door.isValid()) {
                    framed[i] = false;
                }
            }
        }
        const auto inFrame = [&](int x, int y) {
            // South and north frames are 7 wide and reach from the door position 2 rows outward;
            // west and east frames are 3 wide and 11 high. With a south door at x = 10, columns 7
            // to 13 keep their wall.
            const int dx = std::abs(x - frameX[0]);
            if (framed[0] && dx <= 3 && y >= frameY[0] - 2 && y <= frameY[0]) {
                return true;
            }
            if (framed[1] && std::abs(x - frameX[1]) <= 1 && std::abs(y - frameY[1]) <= 5) {
                return true;
            }
            if (framed[2] && std::abs(x - frameX[2]) <= 3 && y >= frameY[2] && y <= frameY[2] + 2) {
                return true;
            }
            return framed[3] && std::abs(x - frameX[3]) <= 1 && std::abs(y - frameY[3]) <= 5;
        };
        const bool stairs = (flags & (kFlagDownstairs | kFlagUpstairs)) != 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (own.tile(x, y) != kTileWall) {
                    continue;
                }
                // The exceptions below concern sky alone; any other material replaces each wall
                // tile.
                if (wallTile != kTileSky) {
                    Blocks::set(pos, x, y, wallTile);
                    continue;
                }
                // Stairs stand at the centre, so the walls in the 7 by 7 block around it stay.
                const bool nearStairs = stairs && std::abs(x - centerX) <= 3 && std::abs(y - centerY) <= 3;
                // A tower room keeps the walls of its halves that face the outside.
                const bool towerSide = styleChar == 'T' && !tower3 &&
                                       ((pos.x == 0 && x < centerX) || (pos.x == dW - 1 && x > centerX) ||
                                        (pos.y == 0 && y < centerY) || (pos.y == dH - 1 && y > centerY));
                if (!nearStairs && !towerSide && !inFrame(x, y)) {
                    Blocks::set(pos, x, y, kTileSky);
                }
            }
        }
    }

    // This has to come before sky is replaced, since afterwards there may be no sky left to find
    // beside the water.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (own.tile(x, y) == kTileWater && areAnySurroundingTiles(x, y, kTileSky)) {
                Blocks::set(pos, x, y, kTileEmpty);
            }
        }
    }
    if (skyTile != kTileSky) {
        replaceAll(*this, kTileSky, skyTile);
        if (skyTile == kTileWater) {
            replaceAll(*this, kTileSkyBridgeRise, kTileMooring);
        }
    }
    // Sky turned into water above is caught here too: with a sky type of "water" and a water type
    // of "none", former sky ends up empty.
    if (waterTile != kTileWater) {
        replaceAll(*this, kTileWater, waterTile);
    }
    if (styleChar == '7') {
        replaceAll(*this, kTileLamp, kTileLightPillar);
    }
}

// Only the north and east sides are handled, because the clearing runs on into the neighbour. An
// area's south and west openings are therefore made by the pass of the area on the other side.
void Area::bulldozeWalls()
{
    const int t = wallThickness;
    if (hasDoor(kCompassN, kDoorOpenWall)) {
        for (int x = t + 1; x <= width - t - 2; ++x) {
            // The innermost tile decides for its whole column. With a height of 20 and a thickness
            // of 2, a match at row 15 clears rows 15 to 23, the last four of them in the northern
            // area.
            if (Blocks::is(pos, x, height - t - 3, kTilesBullDoze)) {
                for (int y = height - t - 3; y <= height + t + 1; ++y) {
                    if (!Blocks::is(pos, x, y, kTilesNoBullDoze)) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                }
            }
        }
    }
    if (hasDoor(kCompassE, kDoorOpenWall)) {
        for (int y = t; y <= height - t - 3; ++y) {
            // The same by rows: with a width of 20 and a thickness of 2, a match in column 16
            // clears columns 16 to 23, except the kinds that must stay.
            if (Blocks::is(pos, width - t - 2, y, kTilesBullDoze)) {
                for (int x = width - t - 2; x <= width + t + 1; ++x) {
                    if (!Blocks::is(pos, x, y, kTilesNoBullDoze)) {
                        Blocks::set(pos, x, y, kTileEmpty);
                    }
                }
            }
        }
    }
    // An item must end up on an open tile, so this follows the clearing, which may have opened its
    // own. The search starts from the old position, which also stands if findClosest writes
    // nothing.
    if (itemPos.isValid() && !Blocks::is(pos, itemPos.x, itemPos.y, kTilesOpen)) {
        int x = itemPos.x;
        int y = itemPos.y;
        Blocks::findClosest(pos, kTilesOpen, itemPos.x, itemPos.y, x, y);
        itemPos.x = x;
        itemPos.y = y;
    }
}

void Area::secretsToDebris()
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only tiles belonging to a secret side whose door is already open, and of a bombable
            // kind, become debris; the rest stay as they are.
            const CompassDir s = getSecretDir(x, y, -1, -1);
            if (s != kCompassNone && hasDoor(s, kDoorSecretOpen) && Blocks::is(pos, x, y, kTilesSecretsBombable)) {
                Blocks::set(pos, x, y, kTileDebris);
            }
        }
    }
}

// ---- styles and ambience -----------------------------------------------------------------------

void Area::chooseStyles()
{
    // Sky is counted below, so this must run after convertWalls, which both makes and removes sky
    // tiles. Without any sky the chosen background falls back to 0.
    bgStyle = static_cast<BackgroundStyle>(Kit::parseWord(attribute(*this, "background"), Words::kBackgroundStyles));
    if (bgStyle != 0 && getTileCount(kTileSky) == 0) {
        bgStyle = 0;
    }
    const BackgroundStyle fog1 = 3;
    // This overrides the chosen background, even where there is no sky.
    if (pos.z == 0 || (flags & kFlagSwordless)) {
        bgStyle = fog1;
    }
    groundStyle = static_cast<GroundStyle>(Kit::parseWord(attribute(*this, "ground"), Words::kGroundStyles));
    // Tested last, so a ship bridge wins over both the attribute words and the fog.
    if (pattern == kPatternShipBridge) {
        bgStyle = 1;      // sky1
        groundStyle = 4;  // image2
    }
}

void Area::setAmbience(AmbienceStyle)
{
    const int z = pos.z;
    if (z == 0) {
        // The shares are strict: a 20 by 12 area has 240 tiles and a quarter of 60, so 61 water
        // tiles are needed. The tests run in order of precedence, a waterfall first.
        const int quarter = (width * height) >> 2;
        if (flags & kFlagWaterfall) {
            ambienceStyle = 8;
        } else if (getTileCount(kTileWater) > quarter) {
            ambienceStyle = 1;
        } else if (isStyleDark(style)) {
            ambienceStyle = 4;
        } else if (getTileCount(kTileMountain) > quarter) {
            ambienceStyle = 5;
        } else {
            ambienceStyle = 3;
        }
        return;
    }
    if (Constants::isLevel(Constants::getLevelZ(z)) || Constants::isUndergroundEntrance(z)) {
        if (styleChar < '<') {
            // Style '1' gives 9 and '9' gives 17; the clamp holds the result within 9 to 18. A
            // style from '<' upward other than 'T' leaves the ambience as it was.
            ambienceStyle = 9 + clampi(styleChar - '1', 0, 9);
        } else if (styleChar == 'T') {
            ambienceStyle = 18;
        }
    } else if (z == -2) {
        // Tested before the general case, which would also catch -2.
        ambienceStyle = 16;
    } else if (z < 0) {
        ambienceStyle = 7;
    }
}

// The sound's name joins the prefix, a "0" on level 0 only, and the level's drum note in capitals:
// prefix "Cave" with a note word "c" gives "CaveAmbience0C.wav" there and "CaveAmbienceC.wav"
// elsewhere. A file of that name is expected for each note in use.
void addAmbience(Area& area, const std::string& prefix)
{
    const int z = area.pos.z;
    const NoteType note = Constants::getDrumNote(World::getRootKey(Constants::getLevelZ(z)));
    std::string suffix = z == 0 ? "0" : "";
    suffix += uppercase(Words::reverseLookup(Words::kNotes, note));
    const std::string name = Kit::format("%sAmbience%s.wav", prefix.c_str(), suffix.c_str());
    // The loop is placed at the middle of the area.
    area.setLoopPosition(name, gx::Vec2(area.size.x / 2.0f, area.size.y / 2.0f));
}
