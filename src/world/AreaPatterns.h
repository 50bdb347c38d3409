#pragma once
// What the terrain passes of Area_generate, Area_convert, Area_water,
// Area_cliffs, Area_edges and Area_heights and the pattern layouts of
// AreaPatterns_*.cpp share: the tile lists they test against, the pattern
// numbers and pattern-flag bits they read, the layout families and the
// ambience loop that layouts place. Local to those files.
#include <string>
#include <utility>
#include <vector>

#include "area/AreaCreation.h"  // the tile creators' lists, kTilesBridges among them
#include "world/Blocks.h"
#include "base/Constants.h"
#include "base/Lazy.h"

class Area;

// Tile lists, only ever tested for membership.
extern const Lazy<std::vector<TileType>> kTilesThatMakeShortMountains;
extern const Lazy<std::vector<TileType>> kTilesBlendable;
extern const Lazy<std::vector<TileType>> kTilesNotBlendable;
extern const Lazy<std::vector<TileType>> kTilesReplaceWithGate;
extern const Lazy<std::vector<TileType>> kTilesEmptyEdge;
extern const Lazy<std::vector<TileType>> kTilesSecretsBombable;
extern const Lazy<std::vector<TileType>> kTilesBullDoze;
extern const Lazy<std::vector<TileType>> kTilesNoBullDoze;
extern const Lazy<std::vector<TileType>> kTilesNearEdgePath;
extern const Lazy<std::vector<TileType>> kTilesNearEdgePathOverworld;
extern const Lazy<std::vector<TileType>> kTilesAroundStairs;
extern const Lazy<std::vector<TileType>> kTilesMountain;
extern const Lazy<std::vector<TileType>> kTilesRocks;
extern const Lazy<std::vector<TileType>> kTilesWaterDepth;
extern const Lazy<std::vector<TileType>> kTilesNoOverworldSecretPath;
extern const Lazy<std::vector<TileType>> kTilesDoConvertBushes;

bool isTileListed(const std::vector<TileType>& list, TileType t);

// Patterns (Words::kPatterns) that the passes and layouts single out.
enum : PatternType {
    kPatternNone = 0,
    kPatternConnector = 1,
    kPatternIsland = 2,
    kPatternTwoIslands = 3,
    kPatternIsthmus = 4,
    kPatternFourDots = 5,
    kPatternX = 6,
    kPatternDiamond = 7,
    kPatternMaze = 8,
    kPatternDiagonalLines = 9,
    kPatternJunction = 10,
    kPatternCorridor = 11,
    kPatternStairs = 12,
    kPatternStairs2 = 13,
    kPatternTunnel = 14,
    kPatternItem = 15,
    kPatternDungeonGate = 16,
    kPatternLore = 17,
    kPatternChest1 = 18,
    kPatternChest2 = 19,
    kPatternChest3 = 20,
    kPatternTeaseS = 21,  // teaseW, teaseN, teaseE follow in Dir order
    kPatternTeaseW = 22,
    kPatternTeaseN = 23,
    kPatternTeaseE = 24,
    kPatternBossSwitch1 = 25,  // bossSwitch1..bossSwitch9 run to 33
    kPatternBossSwitch6 = 30,
    kPatternBossSwitch9 = 33,
    kPatternBossSwitchA = 34,
    kPatternBeforeBoss1 = 35,  // beforeBoss1..beforeBossA run to 44
    kPatternBeforeBoss2 = 36,
    kPatternBeforeBoss3 = 37,
    kPatternBeforeBoss4 = 38,
    kPatternBeforeBoss5 = 39,
    kPatternBeforeBoss6 = 40,
    kPatternBeforeBoss7 = 41,
    kPatternBeforeBoss8 = 42,
    kPatternBeforeBoss9 = 43,
    kPatternBeforeBossA = 44,
    kPatternBoss1 = 45,  // boss1..bossA run to 54
    kPatternBoss2 = 46,
    kPatternBoss3 = 47,
    kPatternBoss4 = 48,
    kPatternBoss5 = 49,
    kPatternBoss6 = 50,
    kPatternBoss7 = 51,
    kPatternBoss8 = 52,
    kPatternBoss9 = 53,
    kPatternBossA = 54,
    kPatternBossB = 55,
    kPatternGoal = 56,
    kPatternDots = 57,
    kPatternRows = 58,
    kPatternTree = 59,
    kPatternBigTree = 60,
    kPatternTreePond = 61,
    kPatternRockPile = 62,
    kPatternStatues = 63,
    kPatternSecret01 = 64,  // secret01..secret08 run to 71
    kPatternSecret02 = 65,
    kPatternSecret03 = 66,
    kPatternSecret04 = 67,
    kPatternSecret05 = 68,
    kPatternSecret06 = 69,
    kPatternSecret07 = 70,
    kPatternSecret08 = 71,
    kPatternEntrance01 = 72,  // overworld entrances 01..0A run to 81
    kPatternEntrance0A = 81,
    kPatternEntranceU2a = 82,
    kPatternEntranceU2b = 83,
    kPatternEntranceU3a = 84,
    kPatternEntranceU3b = 85,
    kPatternEntrance1 = 86,  // level arrival rooms 1..A run to 95
    kPatternEntrance3 = 88,
    kPatternEntrance4 = 89,
    kPatternEntrance5 = 90,
    kPatternEntrance9 = 94,
    kPatternEntranceA = 95,
    kPatternPuzzleOneDot = 96,
    kPatternPuzzleTwoDots = 97,
    kPatternPuzzleFourDots = 98,
    kPatternPuzzleDiamond = 99,
    kPatternPuzzleBridge = 100,
    kPatternPuzzleOneWay = 101,
    kPatternPuzzlePushGate = 102,
    kPatternPuzzleFireGate = 103,
    kPatternPuzzleShield1 = 104,
    kPatternPuzzleShield2 = 105,
    kPatternPuzzleShield3 = 106,
    kPatternPuzzleToggle = 107,
    kPatternPuzzleToggleWay = 108,
    kPatternPuzzleReward = 109,
    kPatternPuzzleSpirit1 = 110,
    kPatternSword = 111,
    kPatternHome = 112,
    kPatternGate = 113,
    kPatternRefill = 114,
    kPatternStore = 115,
    kPatternWaterfall = 116,
    kPatternDrobthMiniboss = 117,
    kPatternVelleConnector = 118,
    kPatternVelleVelle = 119,
    kPatternVelleWarrior = 120,
    kPatternVelleEmpty = 121,
    kPatternVelleSecret = 122,
    kPatternMooringGate = 123,
    kPatternShipTeleport = 124,
    kPatternShipSmith = 125,
    kPatternShipBridge = 126,
    kPatternShipHangar = 127,
    kPatternShipObservation = 128,
    kPatternShipSystems = 129,
    kPatternShipEngine = 130,
    kPatternSky = 131,
    kPatternFoeCryo = 132,
    kPatternWorldTunnel = 133,
    kPatternWorldTunnelMiddle = 134,
    kPatternBrutusCave = 135,
    kPatternTowerBrain = 136,
    kPatternTowerJunction = 137,
    kPatternTowerJunctionStairs = 138,
    kPatternOverworldSecret1 = 139,
    kPatternZeroShipInterior = 140,
    kPatternVelleOverworld = 141,
    kPatternRockface1 = 142,
    kPatternBrutus = 143,
    kPatternSphere1 = 144,
    kPatternArchway1 = 145,
    kPatternRockface2 = 146,
    kPatternBikeCrash1 = 147,
    kPatternSphere2 = 148,
    kPatternMemorial1 = 149,
    kPatternRockface3 = 150,
    kPatternBikeCrash2 = 151,
    kPatternBench1 = 152,
    kPatternBikeCrash3 = 153,
    kPatternRockface4 = 154,
    kPatternZeroShip1 = 155,
    kPatternZeroShip2 = 156,
    kPatternTrip1 = 157,
};

// The layout families that Area::addPattern hands a pattern to; each draws
// over the base terrain from the tiles' stored random bytes.
void drawRoomLayout(Area& area);         // connector .. tunnel (AreaPatterns_rooms.cpp)
void drawDecorationLayout(Area& area);   // dots .. statues, secret01..08 (AreaPatterns_overworld.cpp)
void drawEntranceLayout(Area& area);     // entrance01 .. entranceU3b (AreaPatterns_entrances.cpp)
void drawArrivalLayout(Area& area);      // entrance1 .. entranceA, sword (AreaPatterns_halls.cpp)
// Item, gate and chest rooms (AreaPatterns_items.cpp).
void drawItemRoomLayout(Area& area);
// The fifteen puzzle rooms puzzleOneDot .. puzzleSpirit1 (AreaPatterns_puzzles.cpp).
void drawPuzzleLayout(Area& area);
// The set pieces on the way to a dungeon's end: the boss switch rooms, the
// rooms before the boss, the frozen foe's hall, the boss arenas and the goal
// (AreaPatterns_bosses.cpp); false when the pattern is none of them.
bool drawBossLayout(Area& area);
// The special places: velle, the ship's rooms, the open sky, the world
// tunnels and the first trip room (AreaPatterns_places.cpp); false when the
// pattern is none of them.
bool drawSpecialLayout(Area& area);
// The hand-made layouts of kPatternFuncs (AreaPatterns_named.cpp); false
// when the pattern has none.
bool drawNamedLayout(Area& area);

// Hidden stairs on the south edge and a corridor three tiles wide from there
// up towards the centre.
void addSouthStairs(Area& area);

// Each of the tiles (x, y) of the area becomes t.
void setTiles(const Area& a, const std::vector<std::pair<int, int>>& tiles, TileType t);

// The empty tiles of one quarter around c (Quadrant; any other value takes
// every tile) that lie off the exit paths and off the path from an exit to c
// become inside, edge or outside by their rounded distance to c against r.
void fillQuadrantRing(const Area& area, Quadrant q, const V3i& c, int r, TileType inside, TileType edge,
                      TileType outside);

// Visits every tile of the area, rows from the south and each row from the
// west; the visit sees the writes made earlier in the same pass.
template <class AreaT, class Visit>
void sweepTiles(const AreaT& area, Visit visit);
// The same, visiting only tiles that are empty when their turn comes.
template <class AreaT, class Visit>
void sweepEmptyTiles(const AreaT& area, Visit visit);

// The mark that the room north of a dungeon area is the boss room: the
// "BeforeBoss" ambience. Nothing when that room is missing or another.
void addBeforeBossAmbience(Area& area);

// Bits of Constants::getPatternFlags that the terrain passes read.
enum : uint32_t {
    kPatternFlagTapersOff = 0x2,      // entrance and boss rooms keep their own tapers
    kPatternFlagNoClearing = 0x40,    // no clearing around features
    kPatternFlagNoBase = 0x80,        // no base terrain
    kPatternFlagNoLamps = 0x100,
    kPatternFlagNoAlcoves = 0x200,
    kPatternFlagCorridor = 0x400,     // a corridor connector; no pass stairs
    kPatternFlagNoCorridor = 0x800,
    kPatternFlagNoEdgeStairs = 0x4000,
    kPatternFlagNoRiver = 0x8000,
    kPatternFlagNoWater = 0x10000,
};

// Places the loop "<prefix>Ambience<suffix>.wav" at the area's centre; the
// suffix is the level's drum note, after a "0" on the overworld.
void addAmbience(Area& area, const std::string& prefix);

// The four quarters in order, each with its own outside tile: above when
// rand1 of tile (0, quarter + 1) is above the threshold, else atOrBelow.
void fillRingsByByte(const Area& area, const V3i& c, int r, TileType inside, TileType edge, int threshold,
                     TileType above, TileType atOrBelow);
// Tile (x, y) lies within w of the centre column towards a north or south
// door, or of the centre row towards an east or west door.
bool isInDoorLane(const Area& area, int x, int y, int w);

// The area type is a parameter so that this header needs no Area.h.
template <class AreaT, class Visit>
void sweepTiles(const AreaT& area, Visit visit)
{
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            visit(x, y);
        }
    }
}

template <class AreaT, class Visit>
void sweepEmptyTiles(const AreaT& area, Visit visit)
{
    // The area's rows straight where it lies whole in its level; the visit's
    // writes show in them at once.
    int64_t stride = 0;
    const Blocks::Cell* cells = Blocks::areaCells(area.pos, area.width, area.height, stride);
    sweepTiles(area, [&](int x, int y) {
        if (cells != nullptr ? static_cast<TileType>(cells[x + y * stride] & 255u) == kTileEmpty
                             : Blocks::is(area.pos, x, y, kTileEmpty)) {
            visit(x, y);
        }
    });
}
