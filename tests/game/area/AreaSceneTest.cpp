// Area operations bound to the running scene: searches limited by the
// clock's steps and calls queued for later steps, under a real director
// stepped by hand.
#include <gtest/gtest.h>

#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "play/Tick.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "game/AreaTestSupport.h"
#include "components/NameComponent.h"
#include "support/SteppedClock.h"

namespace {

class AreaScene : public testsupport::SteppedClock {
protected:
    void SetUp() override
    {
        SteppedClock::SetUp();
        Tick::clearFuncs();
        Entity::dealloc();
        World::clearWorld();
        _savedBlock = Area::blockSize;
        gametest::setBlockSize(V3f(16, 16, 16));
        Blocks::alloc(2, 1, 1, 21, 20);
        _area = &worldstate::world.areas.emplace(V3i(0, 0, 2).hash(), Area()).first;
        _area->setup(21, 20, 1, '0', 0, 0, {}, V3i(0, 0, 2), V3i::INVALID, 0, 1.0f, 1.0f);
        worldstate::world.pos = V3i(0, 0, 2);
        Area::resetPathfindTimer();
        startLoop();
        frames(3);  // past tick 0, which would let every search run
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        Area::resetPathfindTimer();
        gametest::setBlockSize(_savedBlock);
        Entity::dealloc();
        World::clearWorld();
    }

    static V3f tile(int x, int y)
    {
        const gx::Vec2 p = Area::getTilePos(x, y);
        return V3f(p.x, p.y, 0);
    }

    Area* _area = nullptr;
    V3f _savedBlock;
};

TEST_F(AreaScene, OneSearchRunsInAnySixSteps)
{
    CellList path;
    const int before = Tick::getTick();
    _area->pathfind(System::Ent::ZERO(), tile(1, 1), tile(5, 1), path);
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path.front(), Cell(1, 1));
    EXPECT_EQ(path.back(), Cell(5, 1));
    _area->pathfind(System::Ent::ZERO(), tile(1, 1), tile(5, 1), path);
    EXPECT_TRUE(path.empty()) << "the same step";
    frames(5);
    ASSERT_EQ(Tick::getTick() - before, 5);
    _area->pathfind(System::Ent::ZERO(), tile(1, 1), tile(5, 1), path);
    EXPECT_TRUE(path.empty()) << "five steps later";
    frames(1);
    _area->pathfind(System::Ent::ZERO(), tile(1, 1), tile(5, 1), path);
    EXPECT_EQ(path.size(), 5u) << "six steps after the last search";
    Area::resetPathfindTimer();
    _area->pathfind(System::Ent::ZERO(), tile(2, 2), tile(2, 2), path);
    EXPECT_TRUE(path.empty()) << "one cell is no path";
}

TEST_F(AreaScene, PathsStartOnOpenTilesAndStopAfter48Cells)
{
    // A winding corridor through rock, 65 cells from end to end.
    const V3i& p = _area->pos;
    Blocks::rect(p, 0, 20, 0, 19, kTileRock);
    Blocks::rect(p, 0, 20, 0, 0, kTileEmpty);
    Blocks::rect(p, 20, 20, 0, 2, kTileEmpty);
    Blocks::rect(p, 0, 20, 2, 2, kTileEmpty);
    Blocks::rect(p, 0, 0, 2, 4, kTileEmpty);
    Blocks::rect(p, 0, 20, 4, 4, kTileEmpty);
    CellList path;
    _area->pathfind(System::Ent::ZERO(), tile(0, 0), tile(20, 4), path);
    ASSERT_EQ(path.size(), 48u);
    EXPECT_EQ(path.front(), Cell(0, 0));
    EXPECT_EQ(path[21], Cell(20, 1)) << "along the corridor";

    // A start on rock moves to the nearest open tile, the first in row
    // order on a tie.
    Area::resetPathfindTimer();
    _area->pathfind(System::Ent::ZERO(), tile(10, 1), tile(14, 0), path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), Cell(10, 0));
    int x = 10;
    int y = 3;
    _area->findPathfindStart(x, y);
    EXPECT_EQ(Cell(x, y), Cell(10, 2));
}

TEST_F(AreaScene, QueuedDeletionsLeaveAnEntityThatTookTheIdAlone)
{
    Entity::alloc();
    // Deleted before the next step, but the id is freed and taken first.
    const uint32_t first = Entity::create();
    _area->entities = {first};
    ASSERT_TRUE(_area->deleteEntity(first));
    Entity::destroyNow(first);
    const uint32_t taker = Entity::create();
    ASSERT_EQ(taker, first) << "ids are reused at once";
    frames(2);
    EXPECT_TRUE(Entity::exists(taker));

    // A delayed deletion of an owned entity whose id is then taken.
    _area->entities = {taker};
    _area->deleteEntity(taker, 0.1f);
    Entity::destroyNow(taker);
    const uint32_t second = Entity::create();
    ASSERT_EQ(second, taker);
    frames(12);
    EXPECT_TRUE(Entity::exists(second));
    EXPECT_EQ(_area->entities, std::vector<unsigned>{second}) << "still owned";

    // The same entity goes when its delay runs out.
    _area->deleteEntity(second, 0.1f);
    frames(5);
    EXPECT_TRUE(Entity::exists(second)) << "not yet";
    frames(4);
    EXPECT_FALSE(Entity::exists(second));
    EXPECT_TRUE(_area->entities.empty());
}

TEST_F(AreaScene, ADelayedDeletionDiesWithItsScene)
{
    Entity::alloc();
    const uint32_t eid = Entity::create();
    _area->entities = {eid};
    _area->createdTick = 40;
    _area->deleteEntity(eid, 0.1f);
    // Left and entered again: a new scene.
    _area->createdTick = 41;
    frames(12);
    EXPECT_TRUE(Entity::exists(eid));
    EXPECT_EQ(_area->entities, std::vector<unsigned>{eid});
}

}  // namespace
