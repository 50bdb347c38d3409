// The creator tables by tile kind and the tile lists of the scene build.
#include "area/AreaCreation.h"

const Lazy<std::map<TileType, std::string>> kAutoEntities{
    []() -> const std::map<TileType, std::string>& {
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
        return table;
    }};

namespace {

template <class F>
std::map<TileType, F> keyed(std::initializer_list<TileType> kinds)
{
    std::map<TileType, F> table;
    for (TileType kind : kinds) {
        table.emplace(kind, nullptr);
    }
    return table;
}

}  // namespace

const Lazy<std::map<TileType, TileFunc>> kTileFuncs{[]() -> const std::map<TileType, TileFunc>& {
    static const std::map<TileType, TileFunc> table = keyed<TileFunc>({
        kTileBush, kTileTree, kTileRock, kTileMountain, kTileWater, kTileEntrance, kTileStatue,
        kTileRefill, kTileWall, kTileDebris, kTileDoor, kTileBossDoor, kTileSky,
        kTileSkyBridgeFall, kTileSkyBridgeRise, kTilePillar, kTileLightSconce, kTileLightPillar,
        kTilePushPillar,
        kTileFirePermanentPillar,  // shares the fire pillar's creator
        kTileTogglePillar0, kTileTogglePillar1, kTileToggleSwitch, kTileSmallChest,
        kTileBossSwitch, kTilePlatformPillar, kTileBridgeH, kTileBridgeV, kTileBike,
        kTileBikeCrash, kTileSphere, kTileLavaLamp, kTileCliffStairs, kTileWaterfall,
        kTileTreeInterest, kTileVending, kTileSkeleton, kTileNpc, kTileGrowback, kTileMooring,
        kTileBombablePillar, kTileFirePillar, kTileGhostPillar, kTileAcidPillar,
        kTileShieldTower,
    });
    return table;
}};

const Lazy<std::map<TileType, TileStaticFunc>> kTileStaticFuncs{
    []() -> const std::map<TileType, TileStaticFunc>& {
        static const std::map<TileType, TileStaticFunc> table = keyed<TileStaticFunc>({
            kTileSkyEmpty, kTileSkySecret, kTileLight, kTileLamp,
            kTileButtonDownward, kTileButtonUpward,
            kTileSpiritButtonDownward,  // shares the downward button's creator
            kTileSwitchStone, kTileStairsC,
            kTileStairsLeft, kTileStairsRight,  // one creator, mirrored for the right
            kTileGargoyle, kTileMisc, kTileSystem, kTileBoneArch, kTileCactusBig,
            kTileCactusSmall, kTileWigglyGrass, kTileWigglyGrassBig, kTileRedRock,
            kTileRedTower, kTileHeat, kTileGloveGate,
        });
        return table;
    }};

LAZY_LIST(TileType, kTilesPillars, kTilePillar, kTileLightPillar, kTilePushPillar,
          kTileFirePillar, kTileFirePermanentPillar);
LAZY_LIST(TileType, kTilesReflection, kTileEmpty, kTileWater, kTileMooring, kTileBridgeH,
          kTileBridgeV);
LAZY_LIST(TileType, kTilesBridges, kTileBridgeH, kTileBridgeV);
// sea, lake
LAZY_LIST(StyleType, kStylesWaterDeepFog, 12, 11);
LAZY_LIST(TileType, kTilesGates, kTileBombablePillar, kTileFirePillar, kTileGhostPillar,
          kTileAcidPillar, kTileShieldTower);
LAZY_LIST(TileType, kTilesPuzzleRestore, kTileFirePillar);
LAZY_LIST(TileType, kTilesExitSpikes, kTileEmpty, kTileDoor, kTileStairsC, kTileStairsLeft,
          kTileStairsRight, kTileInvalidPos, kTileBridgeH, kTileBridgeV);
LAZY_LIST(TileType, kTilesFlat, kTileEmpty, kTileWater, kTileSky, kTileSkySecret, kTileBridgeH,
          kTileBridgeV);
LAZY_LIST(TileType, kTilesMetatronLanding, kTileSky, kTileSkySecret, kTileSkyBridgeRise,
          kTileLightPillar, kTileLightSconce, kTileLamp, kTileStatue, kTileGargoyle);
LAZY_LIST(TileType, kTilesNoShadow, kTileSky, kTileSkySecret, kTileSkyBridgeRise, kTileSkyEmpty,
          kTileSkyBridgeFall);
LAZY_LIST(TileType, kTilesInvisible, kTileEmpty, kTileNpc, kTileDoor, kTilePillar, kTileGargoyle,
          kTileStatue, kTileStatic, kTileStaticTop, kTileStaticBottom, kTileMisc, kTileLamp,
          kTileSmallChest, kTileSkyBridgeFall, kTileLightPillar, kTileLightSconce,
          kTileSkeleton);
// The entrance twice, as the list has always been stored.
LAZY_LIST(TileType, kTilesSplotchesAvoid, kTileRock, kTileMountain, kTilePillar, kTileWater,
          kTileTree, kTileBridgeH, kTileBridgeV, kTileStatue, kTileEntrance, kTileCliffStairs,
          kTileLightPillar, kTileStairsC, kTileStairsLeft, kTileStairsRight, kTileEntrance);
LAZY_LIST(TileType, kTilesBossNone, kTileEmpty, kTileEntrance);
LAZY_LIST(TileType, kTilesGoalNone, kTileEmpty, kTileMisc);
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
