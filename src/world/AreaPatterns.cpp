// The tile lists of the terrain passes (AreaPatterns.h), and the dispatch of
// an area's pattern to its layout family.
#include "world/AreaPatterns.h"

#include <algorithm>

#include "area/Area.h"
#include "world/Dungeon.h"
#include "world/World.h"

LAZY_LIST(TileType, kTilesThatMakeShortMountains, kTileEmpty, kTileGrowback, kTileMooring, kTileBombablePillar,
          kTileFirePillar, kTileStairsC, kTileStairsLeft, kTileStairsRight, kTileSky);
LAZY_LIST(TileType, kTilesBlendable, kTileWater, kTileSky, kTileRock, kTileMountain, kTileBush, kTileTree);
LAZY_LIST(TileType, kTilesNotBlendable, kTileGargoyle, kTileStairsC, kTileStairsLeft, kTileStairsRight);
LAZY_LIST(TileType, kTilesReplaceWithGate, kTileEmpty, kTileStatic);
LAZY_LIST(TileType, kTilesEmptyEdge, kTileEmpty, kTileInvalidPos);
LAZY_LIST(TileType, kTilesSecretsBombable, kTileWall, kTileMountain, kTileRock);
LAZY_LIST(TileType, kTilesBullDoze, kTileEmpty, kTileWater, kTileSky, kTileSkyBridgeRise, kTileSkyBridgeFall,
          kTileInvalidPos);
LAZY_LIST(TileType, kTilesNoBullDoze, kTileButtonDownward, kTileButtonUpward, kTileSpiritButtonDownward,
          kTileSystem, kTileMisc, kTileStairsC);
LAZY_LIST(TileType, kTilesNearEdgePath, kTileWall, kTileLamp, kTileLightSconce, kTileLightPillar, kTileStatue,
          kTileGargoyle, kTileButtonUpward, kTileButtonDownward, kTileSpiritButtonDownward, kTileSkeleton);
// The same tiles as kTilesNearEdgePath without kTileSkeleton.
LAZY_LIST(TileType, kTilesNearEdgePathOverworld, kTileWall, kTileLamp, kTileLightSconce, kTileLightPillar,
          kTileStatue, kTileGargoyle, kTileButtonUpward, kTileButtonDownward, kTileSpiritButtonDownward);
LAZY_LIST(TileType, kTilesAroundStairs, kTileMountain, kTileRock, kTileTree, kTileBush);
LAZY_LIST(TileType, kTilesMountain, kTileMountain);
LAZY_LIST(TileType, kTilesRocks, kTileRock, kTileMountain);
// Moorings and bridges are listed with water, so a test against this list does not stop at them.
LAZY_LIST(TileType, kTilesWaterDepth, kTileWater, kTileMooring, kTileBridgeH, kTileBridgeV);
LAZY_LIST(TileType, kTilesNoOverworldSecretPath, kTileBridgeH, kTileBridgeV);
LAZY_LIST(TileType, kTilesDoConvertBushes, kTileBush, kTileTree);

// A linear search; an empty list matches nothing.
bool isTileListed(const std::vector<TileType>& list, TileType t)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

// ---- dispatch ---------------------------------------------------------------------------

void Area::addPattern()
{
    // The families are picked by ranges of pattern numbers, so the enumerators in AreaPatterns.h
    // must keep their order. Two patterns are singled out: kPatternBigTree (60) lies within dots
    // to statues (57 to 63) but goes on to drawNamedLayout, and kPatternSword (111) joins the
    // arrival rooms from outside their range.
    const PatternType p = pattern;
    if (p >= kPatternConnector && p <= kPatternTunnel) {
        drawRoomLayout(*this);
    } else if ((p >= kPatternDots && p <= kPatternStatues && p != kPatternBigTree) ||
               (p >= kPatternSecret01 && p <= kPatternSecret08)) {
        drawDecorationLayout(*this);
    } else if (p >= kPatternEntrance01 && p <= kPatternEntranceU3b) {
        // kPatternEntrance01 (72) and kPatternEntrance1 (86) begin two adjoining ranges: 72 to 85
        // are drawn here, 86 to 95 by the next branch.
        drawEntranceLayout(*this);
    } else if ((p >= kPatternEntrance1 && p <= kPatternEntranceA) || p == kPatternSword) {
        drawArrivalLayout(*this);
    } else {
        // The hand-made layouts; every other pattern (blank, bossSwitchA,
        // velleSecret, the later trips and unknown values among them) keeps
        // the base terrain.
        drawNamedLayout(*this);
    }
}

void setTiles(const Area& a, const std::vector<std::pair<int, int>>& tiles, TileType t)
{
    // Each tile is written without a look at what stands there, so a call made after a sweep
    // overrides the sweep's result. Where a tile is listed twice, the later write is the one that
    // stays.
    for (const auto& tile : tiles) {
        Blocks::set(a.pos, tile.first, tile.second, t);
    }
}

void addBeforeBossAmbience(Area& area)
{
    // One step in y is the next area to the north. The level z is unchanged, so the neighbour is
    // looked up in the dungeon of the area itself.
    const DungeonRoom& north = World::getDungeon(area.pos.z).getRoom(area.pos + V3i(0, 1, 0));
    if (north.flags & kFlagBoss) {
        addAmbience(area, "BeforeBoss");
    }
}
