#pragma once
// What an area builds for each tile kind when its scene is made, and the
// tile lists the scene build tests tiles against.
//
// A kind is looked up by exact key in kAutoEntities, then kTileFuncs, then
// kTileStaticFuncs; the first table that holds it decides, and a kind in
// none of them builds nothing (empty, the two reserved kinds). No kind is in
// two tables. Everything here is built before main and never changes.

#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/Lazy.h"

class Area;

// A creator that is a member of the area, called with the tile's x and y.
using TileFunc = void (Area::*)(int x, int y);
// A creator that is a free function, called with the area and the tile.
using TileStaticFunc = void (*)(Area& area, int x, int y);

// The creators that are free functions (play/AreaTiles*.cpp).
void createSkyEmptyTile(Area& area, int x, int y);
void createSkySecretTile(Area& area, int x, int y);
void createLightTile(Area& area, int x, int y);
void createLampTile(Area& area, int x, int y);
void createStairsCTile(Area& area, int x, int y);
void createStairsLRTile(Area& area, int x, int y);
void createGargoyleTile(Area& area, int x, int y);
void createMiscTile(Area& area, int x, int y);
void createSystemTile(Area& area, int x, int y);
void createBoneArchTile(Area& area, int x, int y);
void createCactusBigTile(Area& area, int x, int y);
void createCactusSmallTile(Area& area, int x, int y);
void createWigglyGrassTile(Area& area, int x, int y);
void createWigglyGrassBigTile(Area& area, int x, int y);
void createRedRockTile(Area& area, int x, int y);
void createRedTowerTile(Area& area, int x, int y);
void createHeatTile(Area& area, int x, int y);
void createSwitchStoneTile(Area& area, int x, int y);
void createButtonUpwardTile(Area& area, int x, int y);
// Also the spirit button's creator: the tile kind picks the template.
void createButtonDownwardTile(Area& area, int x, int y);
void createGloveGateTile(Area& area, int x, int y);

// Kinds made from an entity template of the same data name.
extern const Lazy<std::map<TileType, std::string>> kAutoEntities;
// Kinds with creators of their own. The key sets are fixed here; each entry's
// function is attached when its creator is written, and until then the entry
// holds null, so the scene build must skip a null creator.
extern const Lazy<std::map<TileType, TileFunc>> kTileFuncs;
extern const Lazy<std::map<TileType, TileStaticFunc>> kTileStaticFuncs;

// A layer builder of the scene build, called once with the area.
using AreaLayerFunc = void (*)(Area& area);
// The background builders by Words::kBackgroundStyles (sky1, sky2, fog1;
// none has no entry) and the ground builders by Words::kGroundStyles
// (dirt1, tiles1, image1, image2). The scene build calls the background's
// after every tile exists, then the ground's. (play/AreaBackground.cpp,
// play/AreaGround.cpp)
extern const Lazy<std::map<int, AreaLayerFunc>> kBgFuncs;
extern const Lazy<std::map<int, AreaLayerFunc>> kGroundFuncs;

// ---- tile lists: only ever tested for membership -----------------------------
// A pillar casts a shadow only when the tile south of it is not one of these.
extern const Lazy<std::vector<TileType>> kTilesPillars;
// A pillar is mirrored when the tile south of it is one of these.
extern const Lazy<std::vector<TileType>> kTilesReflection;
extern const Lazy<std::vector<TileType>> kTilesBridges;
// Water styles whose deep parts get fog.
extern const Lazy<std::vector<StyleType>> kStylesWaterDeepFog;
// Kinds that a saved area restores as opened gates.
extern const Lazy<std::vector<TileType>> kTilesGates;
extern const Lazy<std::vector<TileType>> kTilesPuzzleRestore;
// Where the spikes of closing exits may stand.
extern const Lazy<std::vector<TileType>> kTilesExitSpikes;
extern const Lazy<std::vector<TileType>> kTilesFlat;
// Kinds that keep a flying character from coming down near them.
extern const Lazy<std::vector<TileType>> kTilesMetatronLanding;
extern const Lazy<std::vector<TileType>> kTilesNoShadow;
// Kinds drawn into no reflection.
extern const Lazy<std::vector<TileType>> kTilesInvisible;
// Kinds the ground texture's splotches keep clear of.
extern const Lazy<std::vector<TileType>> kTilesSplotchesAvoid;
// Kinds the ground tiles of boss and goal rooms take their tint around, and
// the one the tint of a push-pillar puzzle looks for.
extern const Lazy<std::vector<TileType>> kTilesBossNone;
extern const Lazy<std::vector<TileType>> kTilesGoalNone;
extern const Lazy<std::vector<TileType>> kTilesPushPillar;
