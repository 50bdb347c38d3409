// The scroll to the neighbouring area: how long it lasts, which
// achievement a secret path gives, where followers stand beside the
// leader, and what the leading hero picks up on the way while input is
// locked.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "fx/Lens.h"
#include "look/Sprites.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/CollisionSystem.h"
#include "world/World.h"

namespace {

// Checks the rules of PhaseSlide in two ways. Length, achievement and follower placement are
// worked out from arguments and a few fields of a local object, so tables of rows without any
// world are enough. The pickup needs a world: its fixture builds two neighbouring areas, a hero
// and diamonds, and then calls tick() as the running slide would. There the path goes from the
// collision between hero and item to the gear count and on to the item record of the entered area.
TEST(SlidePhase, LengthByBootsAndTheStairsCrossed)
{
    struct Row {
        const char* what;
        bool boots;
        CompassDir dir;
        int middle, left, right;
        double seconds;
    };
    // A slide lasts 1 second, or 0.909 with boots, plus the stairs crossed. Middle stairs count
    // only for north and south, at 0.1 and 0.05 each; side stairs count for the other directions,
    // at 0.0618 each. A count stops at four, for each side on its own: east with 2 and 5 gives 1 +
    // 2 * 0.0618 + 4 * 0.0618 = 1.3708, and the 9 in the middle adds nothing.
    const Row rows[] = {
        {"west, plain", false, kCompassW, 0, 0, 0, 1.0},
        {"west, boots", true, kCompassW, 0, 0, 0, 0.909},
        {"north, three stairs", false, kCompassN, 3, 0, 0, 1.3},
        {"north, six stairs count four", false, kCompassN, 6, 0, 0, 1.4},
        {"south, three stairs at half the rate", false, kCompassS, 3, 0, 0, 1.15},
        {"north, boots and four stairs", true, kCompassN, 4, 0, 0, 1.309},
        {"north ignores side stairs", false, kCompassN, 0, 4, 4, 1.0},
        {"east, side stairs of both kinds", false, kCompassE, 9, 2, 5, 1.0 + 2 * 0.0618 + 4 * 0.0618},
        {"same place counts side stairs", false, kCompassNone, 3, 1, 0, 1.0618},
    };
    for (const Row& r : rows) {
        // Compared with a tolerance because the lengths are sums of decimal fractions that
        // floating point does not hold exactly.
        EXPECT_NEAR(PhaseSlide::seconds(r.boots, r.dir, r.middle, r.left, r.right), r.seconds, 1e-9) << r.what;
    }
}

TEST(SlidePhase, ASecretPathGivesTheNightAchievementOnlyIntoTheOverworld)
{
    struct Row {
        bool night;
        int z;
        AchievementType expected;
    };
    // Type 15 needs both night and z equal to 0. The row with -2 shows that a level below zero
    // does not pass for the overworld.
    const Row rows[] = {{true, 0, 15}, {false, 0, 14}, {true, 3, 14}, {false, 3, 14}, {true, -2, 14}};
    for (const Row& r : rows) {
        EXPECT_EQ(PhaseSlide::secretPathAchievement(r.night, r.z), r.expected) << r.night << " z " << r.z;
    }
}

TEST(SlidePhase, FollowersStandAlternatelyBesideTheEntryLine)
{
    PhaseSlide slide;
    // Only the coordinate across the way is compared with this point: x = 100 for north and south,
    // y = 50 for west and east.
    slide.entryPoint = V2f(100, 50);
    struct Row {
        CompassDir dir;
        V3f at;
        float size;
        int follower;
        V3f expected;
    };
    // The distance is size times follower number; odd followers go towards the entry line and even
    // ones away from it. From x = 90, follower 1 stands at 90 + 15 = 105 and follower 2 at 90 - 30
    // = 60. A leader exactly on the line counts as being on the low side, so follower 3 goes to
    // 100 + 45 = 145.
    const Row rows[] = {
        // Across the way north: x moves, first towards the line's far side.
        {kCompassN, V3f(90, 10, 0), 15, 1, V3f(105, 10, 0)},
        {kCompassN, V3f(90, 10, 0), 15, 2, V3f(60, 10, 0)},
        {kCompassN, V3f(110, 10, 0), 15, 1, V3f(95, 10, 0)},
        {kCompassN, V3f(110, 10, 0), 20, 2, V3f(150, 10, 0)},
        {kCompassS, V3f(100, 10, 0), 15, 3, V3f(145, 10, 0)},
        // Across the way west or east: y moves.
        {kCompassW, V3f(90, 40, 0), 15, 1, V3f(90, 55, 0)},
        {kCompassE, V3f(90, 60, 0), 15, 1, V3f(90, 45, 0)},
        {kCompassE, V3f(90, 60, 0), 15, 2, V3f(90, 90, 0)},
    };
    for (const Row& r : rows) {
        slide.slideDir = r.dir;
        // A copy, because offsetHeroPos changes the position it is given.
        V3f at = r.at;
        slide.offsetHeroPos(r.size, at, r.follower);
        EXPECT_EQ(at, r.expected) << "dir " << r.dir << " follower " << r.follower << " from " << r.at.desc();
    }
}

// Sets up the moment in which the world already stands at the new area while the Flux fields still
// name the old one as the place being left.
class SlidePickup : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        Entity::alloc();
        gametest::addArea(kOld);
        gametest::addArea(kNew);
        World::setPos(kNew);
        Flux::oldAreaPos = kOld;
        Flux::newAreaPos = kNew;
        _stage = gx::Node::create();
        _stage->retain();
    }
    void TearDown() override
    {
        // The pause is lifted here and not in the test, so that it also ends when an ASSERT leaves
        // the test early.
        Game::setPaused(false, "test");
        Lens::clearAll();
        gametest::clearTransition();
        gametest::clearEntities();
        // The diamonds' sprites are children of this node, so it is let go only after the entities
        // are cleared.
        _stage->release();
    }

    static uint32_t hero()
    {
        const uint32_t eid = Entity::create();
        auto* gear = new GearComponent();
        gear->active = true;
        // Starting at 2 and not at 0 shows that a pickup adds to the count and does not just set
        // it.
        gear->counts = {{kItemDiamond, 2}};
        Entity::addComponent(GearComponent::cid, eid, gear);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 20, 0)));
        Entity::addComponent(MoveComponent::cid, eid, new MoveComponent(0, gx::Vec2(90, 90), 0.1, 0.5));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kFriend, CollisionComponent::kItem,
                                                    V3f(16, 16, 40), 0, 0));
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 0, 0, 0));
        System::Ent handle(eid);
        GameScene::addHero(handle);
        // Besides being in the scene's list, the hero is made the player's own.
        Game::setMyPlayerEid(eid, 0);
        return eid;
    }

    // A diamond lying drawn at a point, as the area makes them.
    uint32_t diamond(const V3f& at)
    {
        // The sprite, position, item type and collision box are all set here, so the diamond can
        // be both touched and identified as an item.
        const uint32_t eid = Entity::create();
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        _stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(kItemDiamond, 0));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kItem, 0, V3f(18, 20, 100), 0, 0));
        return eid;
    }

    static int diamonds(uint32_t eid) { return System::Ent(eid).gear->count(kItemDiamond); }

    // One step apart in y on the same level, so the two areas are neighbours.
    const V3i kOld{3, 3, 0};
    const V3i kNew{3, 4, 0};
    gx::Node* _stage = nullptr;
};

TEST_F(SlidePickup, TheLeaderPicksUpWhatItTouchesWhileInputIsLocked)
{
    const uint32_t leader = hero();
    Flux::fluxEid = leader;
    Game::setPaused(true, "test");
    // If the pause had not taken hold, the pickups below would prove nothing about locked input.
    ASSERT_TRUE(Game::isPaused());

    PhaseSlide slide;
    diamond(V3f(300, 200, 0));  // out of reach
    // The cache is dropped after entities change and before the next tick, so that the collision
    // check works on the diamonds as they are now.
    CollisionSystem::clearCache();
    slide.tick(Tick::kStep);
    EXPECT_EQ(diamonds(leader), 2) << "nothing touched, nothing taken";

    // The new area keeps a record of a diamond lying there: the one
    // touched is that one, and its record is marked taken.
    Area& entered = Area::area(kNew);
    entered.setItemStatus(ItemStatus(-1, kItemDiamond, V3f(108, 22, 0), ItemStatus::dropped));
    // Makes sure the record can be found as dropped beforehand; otherwise the check for a negative
    // index after the pickup would pass without anything having changed.
    ASSERT_GE(entered.getItemStatusIndex(V3f(108, 22, 0), kItemDiamond, ItemStatus::dropped), 0);
    diamond(V3f(108, 22, 0));
    CollisionSystem::clearCache();
    // Hero and diamond are 8 apart in x and 2 in y, well within boxes 16 and 18 wide, so they
    // touch.
    slide.tick(Tick::kStep);
    EXPECT_EQ(diamonds(leader), 3);
    // A negative index means not found: the record no longer counts as dropped, and the next line
    // finds it as collected.
    EXPECT_LT(entered.getItemStatusIndex(V3f(108, 22, 0), kItemDiamond, ItemStatus::dropped), 0);
    EXPECT_GE(entered.findItemStatus(ItemStatus::collected, kItemDiamond), 0);

    CollisionSystem::clearCache();
    slide.tick(Tick::kStep);
    EXPECT_EQ(diamonds(leader), 3) << "an item taken is not taken again";

    // A lone hero has no followers: no paths to walk.
    slide.slideDir = kCompassN;
    // The leader is the only hero in the scene, so even with a direction set there is nobody to
    // plan a path for.
    slide.pathfindHeroes();
    EXPECT_TRUE(slide.heroPaths.empty());
}

}  // namespace
