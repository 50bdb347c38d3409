// The creator tables by tile kind and the tile lists of the scene build.
#include "area/AreaCreation.h"

#include "area/Area.h"

// The value is the template's data name, so its spelling must match the data exactly. The cliff
// walls that Area::addCliffs lays as kTileStaticInvincible, for example, are looked up here and
// give "staticInvincible".
const Lazy<std::map<TileType, std::string>> kAutoEntities{
    []() -> const std::map<TileType, std::string>& {
        // A function-local static is built once, on the first call of the lambda, and each later
        // call returns the same map. A kind listed twice would still end up with one entry,
        // without any error.
        static const std::map<TileType, std::string> table{
            {kTileStatic, "static"},
            {kTileStaticTop, "staticTop"},
            {kTileStaticBottom, "staticBottom"},
            {kTileStaticInvincible, "staticInvincible"},
            {kTileInvalidPos, "invalidPos"},
            {kTileVovuveradCave, "vovuveradCave"},
            {kTileStairsWall, "stairsWall"},
            {kTileTophatSwitch, "tophatSwitch"},
        };
        // The reference outlives the call only because the table is static; a plain local would
        // leave it dangling.
        return table;
    }};

// The values are pointers to members, so the caller needs an area to call them on, as in
// (area.*func)(x, y). A creator gets the position but not the kind, so one that serves two kinds
// can tell them apart only by reading the tile. The kTileCliffStairs that Area::addCliffs sets
// once per staircase is found here, while the kTileStairsC around it is in kTileStaticFuncs.
const Lazy<std::map<TileType, TileFunc>> kTileFuncs{[]() -> const std::map<TileType, TileFunc>& {
    // A null creator is one still to be written: the kind builds nothing.
    static const std::map<TileType, TileFunc> table{
        {kTileBush, &Area::createBushTile},
        {kTileTree, &Area::createTreeTile},
        {kTileRock, &Area::createRockTile},
        {kTileMountain, &Area::createMountainTile},
        {kTileWater, &Area::createWaterTile},
        {kTileEntrance, &Area::createEntranceTile},
        {kTileStatue, &Area::createStatueTile},
        {kTileRefill, &Area::createRefillTile},
        {kTileWall, &Area::createWallTile},
        {kTileDebris, &Area::createDebrisTile},
        {kTileDoor, &Area::createDoorTile},
        {kTileBossDoor, &Area::createBossDoorTile},
        {kTileSky, &Area::createSkyTile},
        {kTileSkyBridgeFall, &Area::createSkyBridgeFallTile},
        {kTileSkyBridgeRise, &Area::createSkyBridgeRiseTile},
        {kTilePillar, &Area::createPillarTile},
        {kTileLightSconce, &Area::createLightSconceTile},
        {kTileLightPillar, &Area::createLightPillarTile},
        {kTilePushPillar, &Area::createPushPillarTile},
        {kTileFirePermanentPillar, &Area::createFirePillarTile},  // shares the fire pillar's creator
        {kTileTogglePillar0, &Area::createTogglePillar0Tile},
        {kTileTogglePillar1, &Area::createTogglePillar1Tile},
        {kTileToggleSwitch, &Area::createToggleSwitchTile},
        {kTileSmallChest, &Area::createSmallChestTile},
        {kTileBossSwitch, &Area::createBossSwitchTile},
        {kTilePlatformPillar, &Area::createPlatformPillarTile},
        {kTileBridgeH, &Area::createBridgeHTile},
        {kTileBridgeV, &Area::createBridgeVTile},
        {kTileBike, &Area::createBikeTile},
        {kTileBikeCrash, &Area::createBikeCrashTile},
        {kTileSphere, &Area::createSphereTile},
        {kTileLavaLamp, &Area::createLavaLampTile},
        {kTileCliffStairs, &Area::createCliffStairsTile},
        {kTileWaterfall, &Area::createWaterfallTile},
        {kTileTreeInterest, &Area::createTreeInterestTile},
        {kTileVending, &Area::createVendingTile},
        {kTileSkeleton, &Area::createSkeletonTile},
        {kTileNpc, &Area::createNPCTile},
        {kTileGrowback, &Area::createGrowbackTile},
        {kTileMooring, &Area::createMooringTile},
        {kTileBombablePillar, &Area::createBombablePillarTile},
        {kTileFirePillar, &Area::createFirePillarTile},
        {kTileGhostPillar, &Area::createGhostPillarTile},
        {kTileAcidPillar, &Area::createAcidPillarTile},
        {kTileShieldTower, &Area::createShieldTowerTile},
    };
    return table;
}};

// Pointers to free functions are a different type from pointers to members, which is why these
// creators can't sit in kTileFuncs. Area::addCliffs lays kTileStairsLeft on columns 0 and 1 and
// kTileStairsRight on the last two; both reach createStairsLRTile, which is handed no side.
const Lazy<std::map<TileType, TileStaticFunc>> kTileStaticFuncs{
    []() -> const std::map<TileType, TileStaticFunc>& {
        static const std::map<TileType, TileStaticFunc> table{
            {kTileSkyEmpty, &createSkyEmptyTile},
            {kTileSkySecret, &createSkySecretTile},
            {kTileLight, &createLightTile},
            {kTileLamp, &createLampTile},
            {kTileButtonDownward, &createButtonDownwardTile},
            {kTileButtonUpward, &createButtonUpwardTile},
            {kTileSpiritButtonDownward, &createButtonDownwardTile},  // shares the downward button's creator
            {kTileSwitchStone, &createSwitchStoneTile},
            {kTileStairsC, &createStairsCTile},
            {kTileStairsLeft, &createStairsLRTile},  // one creator, mirrored for the right
            {kTileStairsRight, &createStairsLRTile},
            {kTileGargoyle, &createGargoyleTile},
            {kTileMisc, &createMiscTile},
            {kTileSystem, &createSystemTile},
            {kTileBoneArch, &createBoneArchTile},
            {kTileCactusBig, &createCactusBigTile},
            {kTileCactusSmall, &createCactusSmallTile},
            {kTileWigglyGrass, &createWigglyGrassTile},
            {kTileWigglyGrassBig, &createWigglyGrassBigTile},
            {kTileRedRock, &createRedRockTile},
            {kTileRedTower, &createRedTowerTile},
            {kTileHeat, &createHeatTile},
            {kTileGloveGate, &createGloveGateTile},
        };
        return table;
    }};

// The toggle, bombable, ghost and acid pillars are not in the list, so one of them to the south
// does not take away a pillar's shadow.
LAZY_LIST(TileType, kTilesPillars, kTilePillar, kTileLightPillar, kTilePushPillar,
          kTileFirePillar, kTileFirePermanentPillar);
// Empty ground counts as well as water, but the sky kinds do not.
LAZY_LIST(TileType, kTilesReflection, kTileEmpty, kTileWater, kTileMooring, kTileBridgeH,
          kTileBridgeV);
// The same two kinds are written out again in the reflection, exit spike, flat and splotch lists,
// so a new bridge kind has to be added to each of those too.
LAZY_LIST(TileType, kTilesBridges, kTileBridgeH, kTileBridgeV);
// sea, lake
LAZY_LIST(StyleType, kStylesWaterDeepFog, 12, 11);
// kTileFirePermanentPillar is left out although it shares a creator with kTileFirePillar, so it
// never counts as a gate.
LAZY_LIST(TileType, kTilesGates, kTileBombablePillar, kTileFirePillar, kTileGhostPillar,
          kTileAcidPillar, kTileShieldTower);
// A fire pillar is in kTilesGates as well, so it matches both tests.
LAZY_LIST(TileType, kTilesPuzzleRestore, kTileFirePillar);
// The stairs belong here because Area::addCliffs turns open edge tiles into them: a linked south
// exit can get kTileStairsC on rows 0 and 1. Without these entries no spike could stand in such an
// exit.
LAZY_LIST(TileType, kTilesExitSpikes, kTileEmpty, kTileDoor, kTileStairsC, kTileStairsLeft,
          kTileStairsRight, kTileInvalidPos, kTileBridgeH, kTileBridgeV);
// Differs from kTilesReflection by having the two sky kinds in place of kTileMooring.
LAZY_LIST(TileType, kTilesFlat, kTileEmpty, kTileWater, kTileSky, kTileSkySecret, kTileBridgeH,
          kTileBridgeV);
// kTileSkyEmpty and kTileSkyBridgeFall are absent, so neither prevents a landing, though both are
// in kTilesNoShadow.
LAZY_LIST(TileType, kTilesMetatronLanding, kTileSky, kTileSkySecret, kTileSkyBridgeRise,
          kTileLightPillar, kTileLightSconce, kTileLamp, kTileStatue, kTileGargoyle);
LAZY_LIST(TileType, kTilesNoShadow, kTileSky, kTileSkySecret, kTileSkyBridgeRise, kTileSkyEmpty,
          kTileSkyBridgeFall);
// Of the static kinds, kTileStaticInvincible is not listed, so the cliff walls of Area::addCliffs
// are not held back by this list.
LAZY_LIST(TileType, kTilesInvisible, kTileEmpty, kTileNpc, kTileDoor, kTilePillar, kTileGargoyle,
          kTileStatue, kTileStatic, kTileStaticTop, kTileStaticBottom, kTileMisc, kTileLamp,
          kTileSmallChest, kTileSkyBridgeFall, kTileLightPillar, kTileLightSconce,
          kTileSkeleton);
// The entrance twice, as the list has always been stored.
LAZY_LIST(TileType, kTilesSplotchesAvoid, kTileRock, kTileMountain, kTilePillar, kTileWater,
          kTileTree, kTileBridgeH, kTileBridgeV, kTileStatue, kTileEntrance, kTileCliffStairs,
          kTileLightPillar, kTileStairsC, kTileStairsLeft, kTileStairsRight, kTileEntrance);
LAZY_LIST(TileType, kTilesBossNone, kTileEmpty, kTileEntrance);
// Shares only kTileEmpty with kTilesBossNone: an entrance matches there but not here, and a
// kTileMisc tile the other way round.
LAZY_LIST(TileType, kTilesGoalNone, kTileEmpty, kTileMisc);
// Narrower than kTilesPillars, whose other four kinds do not match here. A new list must be
// defined above kBuiltBeforeMain, since objects in one source file are initialised from top to
// bottom, and needs its own get() in that chain to be built with the rest.
LAZY_LIST(TileType, kTilesPushPillar, kTilePushPillar);

namespace {

// Built before main with everything else, never on the first frame.
const bool kBuiltBeforeMain = (kAutoEntities.get(), kTileFuncs.get(), kTileStaticFuncs.get(),
                               kTilesPillars.get(), kTilesReflection.get(), kTilesBridges.get(),
                               kStylesWaterDeepFog.get(), kTilesGates.get(),
                               kTilesPuzzleRestore.get(), kTilesExitSpikes.get(),
                               kTilesFlat.get(), kTilesMetatronLanding.get(),
                               kTilesNoShadow.get(), kTilesInvisible.get(),
                               kTilesSplotchesAvoid.get(), kTilesBossNone.get(),
                               kTilesGoalNone.get(), kTilesPushPillar.get(), true);

}  // namespace
