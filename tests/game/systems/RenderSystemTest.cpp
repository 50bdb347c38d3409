// The render system's settings and timers without a context: tone levels
// from the world data, the performance level, the lighting block's texture
// slots and the on-screen countdown's end.
#include <gtest/gtest.h>

#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/HealthComponent.h"
#include "game/AreaTestSupport.h"
#include "systems/RenderSystem.h"

namespace {

// The levels, the world data and the style keys are static state shared by the whole program, so
// the test keeps a copy of the data and puts it back at the end.
TEST(RenderSystemSettings, ToneLevelsTakeTheDefaultsThenTheLevelsStyle)
{
    ValTree& data = World::getData();
    const ValTree saved = data;
    data.clear();
    ASSERT_TRUE(data.parseData("defaults\n"
                               "\tshader\n"
                               "\t\toutdoor\n\t\t\tlevels  0.2,0.8\n\t\t\tlightNorth  1\n\t\t\tcolorBurn  0.1\n"
                               "\t\tindoor\n\t\t\tshadows  0.5\n\t\t\tlightScale\n"
                               "crypt\n"
                               "\tattributes\n\t\tshader\n\t\t\toutdoor\n\t\t\t\tcolorBurn  0.3\n"));
    // Style 5 names a node of the tree above, while "none" names no node, so style 6 can only take
    // what "defaults" holds.
    World::getStyleKey(5) = "crypt";
    World::getStyleKey(6) = "none";

    RenderSystem::setLevels(5);
    // These are references: the checks after the second setLevels read the new state through them
    // without asking again.
    const Levels& outdoor = RenderSystem::getOutdoorLevels();
    const Levels& indoor = RenderSystem::getIndoorLevels();
    EXPECT_EQ(outdoor.levels, V2f(0.2f, 0.8f));
    EXPECT_EQ(outdoor.colorBurn, V2f(0.3f, 0.3f)) << "the style overrides the default; one number sets both";
    EXPECT_EQ(outdoor.lightNorth, 1);
    EXPECT_EQ(outdoor.levelsMax, V2f(1, 1)) << "keys not given keep their values";
    EXPECT_EQ(indoor.shadows, 0.5f);
    EXPECT_EQ(indoor.lightScale, V2f(0, 0)) << "an empty pair is (0, 0)";

    // With the defaults emptied too, setLevels(6) has nothing to read, so 0.3 and 0.5 must survive
    // from the first call.
    data.getChild("defaults").clear();
    RenderSystem::setLevels(6);
    EXPECT_EQ(outdoor.colorBurn, V2f(0.3f, 0.3f)) << "missing nodes leave the values as they were";
    EXPECT_EQ(indoor.shadows, 0.5f);
    data = saved;
    World::clearWorld();
}

TEST(RenderSystemSettings, PerformanceIsClampedAndBlursOnlyAtTheBest)
{
    // Levels run from 0 to 2: -3 is raised to 0 and 7 lowered to 2. Blur is 1 at level 0 alone.
    const struct {
        int asked;
        int level;
        int blur;
    } cases[] = {{1, 1, 0}, {-3, 0, 1}, {7, 2, 0}, {0, 0, 1}};
    for (const auto& c : cases) {
        RenderSystem::setPerformance(c.asked);
        EXPECT_EQ(RenderSystem::getPerformance(), c.level) << c.asked;
        EXPECT_EQ(RenderSystem::getBlur(), c.blur) << c.asked;
    }
    // A null texture must read back as id 0 in either slot.
    RenderSystem::setUniformTexture(2, nullptr);
    RenderSystem::setUniformTexture(7, nullptr);
    EXPECT_EQ(RenderSystem::getUniformTexture(2), 0u);
    EXPECT_EQ(RenderSystem::getUniformTexture(7), 0u);
}

TEST(RenderSystemSettings, ACountdownThatRunsOutTakesTheFirstHerosHitPoints)
{
    gametest::clearEntities();
    gametest::addHero({});
    const uint32_t hero = GameScene::hero(0)->eid;
    Entity::addComponent(HealthComponent::cid, hero, new HealthComponent(12, 12, 0, 0, 0));
    const auto& health = Entity::get<HealthComponent>(hero);

    // 0.6 of the 1 leaves the countdown running and the hit points whole; another 0.5 makes 1.1,
    // which ends it and takes all 12.
    RenderSystem::setCountdown(1);
    EXPECT_TRUE(RenderSystem::hasCountdown());
    RenderSystem::animate(0.6, 1.0);
    EXPECT_TRUE(RenderSystem::hasCountdown());
    EXPECT_EQ(health.hp, 12);
    RenderSystem::animate(0.5, 1.0);
    EXPECT_FALSE(RenderSystem::hasCountdown());
    EXPECT_EQ(health.hp, 0);

    // Cancelling goes through the setter, with no animate call in between.
    RenderSystem::setCountdown(3);
    RenderSystem::setCountdown(0);
    EXPECT_FALSE(RenderSystem::hasCountdown()) << "0 cancels";
    gametest::clearEntities();
}

}  // namespace
