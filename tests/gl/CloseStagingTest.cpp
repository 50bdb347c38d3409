// The close's scenes that stand in real places: a real world (the seed the
// smoke tests start from) with the hero in its start area, the close begun
// as the last boss ends it and jumped to one scene, and the world read
// after that scene has staged itself. Which place each scene takes by the
// droidsmith count, and the tiles it changes there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "CloseSteps.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_files.h"
#include "components/GearComponent.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "flow/Phase.h"
#include "play/Game.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "support/TestSupport.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr char kCloseSeed[] = "BADGER";
constexpr int kCloseWidth = 420;
constexpr int kCloseHeight = 240;

// The cells of the area holding tile t.
std::vector<std::pair<int, int>> cellsOf(const V3i& area, TileType t)
{
    std::vector<std::pair<int, int>> cells;
    const Area& a = Area::area(area);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (Blocks::is(area, x, y, t)) {
                cells.emplace_back(x, y);
            }
        }
    }
    return cells;
}

class CloseStaging : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kCloseWidth, kCloseHeight, kCloseSeed);
        tickDrive().isActiveWindow = [] { return true; };
        _savedRoot = Kit::getGameRoot();
        Kit::setGameRoot(_root.path() + "/");
        _home = World::getPos();
        Area::createMainHero(10, 9);
        World::createArea();
        _hero = Game::getMyPlayerEid(0);
        ASSERT_NE(_hero, 0u);
    }
    void TearDown() override
    {
        endPlayLoop();
        Kit::setGameRoot(_savedRoot);
        ArchiveScene::TearDown();
    }

    PhaseOutro& stageStep(int droidsmith, int step) { return gltest::startCloseAtStep(_hero, droidsmith, step); }

    testsupport::TempDir _root;
    std::string _savedRoot;
    V3i _home;
    uint32_t _hero = 0;
};

// With the droidsmith brought to five the smith's first scene is home and
// the second the ship's forge, with a figure set down beside the anvil;
// without, the first is the ship's systems room, emptied of figures but the
// one before its machines, its lamps lit, and the second is home.
TEST_F(CloseStaging, TheSmithsScenesTakeTheirPlacesByTheDroidsmith)
{
    const V3i systems = World::findPattern(10, kPatternShipSystems);
    const V3i forge = World::findPattern(-2, kPatternShipSmith);
    ASSERT_TRUE(systems.isValid());
    ASSERT_TRUE(forge.isValid());
    ASSERT_EQ(World::getStartPos(0), _home);
    ASSERT_FALSE(cellsOf(systems, kTileLamp).empty()) << "the room has lamps to light";

    const struct {
        int droidsmith;
        int step;
        const char* key;
        V3i place;
    } cases[] = {
        {5, 4, "smith", _home},
        {5, 6, "smith2", forge},
        {4, 4, "smith", systems},
        {4, 6, "smith2", _home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with " + std::to_string(c.droidsmith));
        World::setPos(_home);
        const PhaseOutro& outro = stageStep(c.droidsmith, c.step);
        ASSERT_EQ(outro.scenes[static_cast<size_t>(c.step)], c.key);
        EXPECT_EQ(World::getPos(), c.place) << World::getPos().desc();
        EXPECT_TRUE(Area::area().active) << "the place is built";
        if (!(c.place == _home)) {
            EXPECT_FALSE(Area::area(_home).active) << "home is torn down";
        }
        Flux::forceEndPhase();
        Tick::clearFuncs();
        Area::area().deleteEntities();
    }

    const Area& room = Area::area(systems);
    EXPECT_EQ(cellsOf(systems, kTileNpc), (std::vector<std::pair<int, int>>{{room.width / 2, room.height / 2 - 4}}));
    for (const auto& [x, y] : cellsOf(systems, kTileLamp)) {
        EXPECT_EQ(Blocks::getData(systems, x, y), 1u) << "lamp at " << x << " " << y;
    }
    const Area& smithy = Area::area(forge);
    EXPECT_TRUE(Blocks::is(forge, smithy.width / 2 - 2, smithy.height / 2 - 1, kTileNpc));
}

// The bridge scene: the ship's bridge with its sky turned to water, its
// sconces gone and the mark set beside the helm.
TEST_F(CloseStaging, TheBridgeSceneDrownsTheSkyAndDarkensTheSconces)
{
    const V3i bridge = World::findPattern(-2, kPatternShipBridge);
    ASSERT_TRUE(bridge.isValid());
    size_t sky = 0;
    for (TileType t : *kTilesSky) {
        sky += cellsOf(bridge, t).size();
    }
    ASSERT_GT(sky, 0u) << "a bridge with a view";
    const size_t water = cellsOf(bridge, kTileWater).size();

    const PhaseOutro& outro = stageStep(5, 2);
    ASSERT_EQ(outro.scenes[2], "bridge");
    EXPECT_EQ(World::getPos(), bridge);
    for (TileType t : *kTilesSky) {
        EXPECT_TRUE(cellsOf(bridge, t).empty()) << "sky tile " << t << " left";
    }
    EXPECT_EQ(cellsOf(bridge, kTileWater).size(), water + sky);
    EXPECT_TRUE(cellsOf(bridge, kTileLightSconce).empty());
    const Area& a = Area::area(bridge);
    EXPECT_EQ(Blocks::getData(bridge, a.width / 2 + 5, a.height / 2 + 3), 1u);
}

}  // namespace
