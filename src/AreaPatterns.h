#pragma once
// What the terrain passes of Area_generate, Area_convert, Area_water,
// Area_cliffs, Area_edges and Area_heights share: the tile lists they test
// against, the pattern numbers and pattern-flag bits they read, and the
// ambience loop that layouts place. Local to those files.
#include <string>
#include <vector>

#include "AreaCreation.h"  // the tile creators' lists, kTilesBridges among them
#include "Constants.h"
#include "Lazy.h"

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

// Patterns (Words::kPatterns) that the passes single out.
enum : PatternType {
    kPatternNone = 0,
    kPatternJunction = 10,
    kPatternDungeonGate = 16,
    kPatternLore = 17,
    kPatternTeaseS = 21,  // teaseW, teaseN, teaseE follow in Dir order
    kPatternBeforeBoss8 = 42,
    kPatternBoss6 = 50,
    kPatternPuzzleBridge = 100,
    kPatternHome = 112,
    kPatternStore = 115,
    kPatternDrobthMiniboss = 117,
    kPatternMooringGate = 123,
    kPatternShipBridge = 126,
    kPatternBrutus = 143,
};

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
