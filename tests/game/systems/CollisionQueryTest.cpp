#include <gtest/gtest.h>

#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "base/Kit_random.h"
#include "entity/System.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "systems/CollisionSystem.h"

namespace {

using Eids = std::vector<uint32_t>;
constexpr uint64_t kFoe = CollisionComponent::kFoe;
constexpr uint64_t kSwitch = CollisionComponent::kSwitch;
constexpr uint64_t kStatic = CollisionComponent::kStatic;
constexpr uint64_t kGround = CollisionComponent::kGround;

class CollisionQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Entity::dealloc();
        CollisionSystem::clearCache();
    }
    void TearDown() override
    {
        Entity::dealloc();
        CollisionSystem::clearCache();
    }

    // An entity with a box of that category at pos.
    static uint32_t box(uint64_t category, const V3f& pos, const V3f& size)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, size, 0, 0));
        return eid;
    }
    // A mover with a move mask, for the line and direction queries.
    static uint32_t mover(const V3f& pos, const V3f& size, uint64_t moveMask)
    {
        const uint32_t eid = box(CollisionComponent::kFriend, pos, size);
        Entity::addComponent(MoveComponent::cid, eid, new MoveComponent(moveMask, gx::Vec2(10, 10), 0.1, 0.1));
        return eid;
    }
};

TEST_F(CollisionQuery, BinsHashCellsWithWrapAround)
{
    // The hash against its reduced form (99 cy - 51 cx + 54) mod 64, over
    // cells either side of 0 and far out where 32-bit products wrap.
    const int cells[][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {-1, -1}, {17, -3}, {1000000, -1000000}, {-77777, 99999}};
    for (const auto& c : cells) {
        const long long reduced = ((99LL * c[1] - 51LL * c[0] + 54) % 64 + 64) % 64;
        EXPECT_EQ(CollisionSystem::getBin(c[0], c[1]), reduced) << c[0] << "," << c[1];
    }
    EXPECT_EQ(CollisionSystem::getBin(0, 0), 54);
}

TEST_F(CollisionQuery, CoverageListsRowsFromLowYAndFoldsTheCellsLeftOfZero)
{
    struct Case {
        V3f pos, size;
        std::vector<uint32_t> bins;
    };
    const Case cases[] = {
        // x -5..5 folds into cell 0 on both sides; y 0..10 one row.
        {{0, 0, 0}, {10, 10, 0}, {54}},
        // x 0..20 reaches cell 1 (its right edge is on the boundary).
        {{10, 0, 0}, {20, 10, 0}, {54, 3}},
        // Two rows, the low one first.
        {{0, 0, 0}, {4, 30, 0}, {54, 25}},
        // Just below and left of 0: still cell 0.
        {{-5, -3, 0}, {4, 2, 0}, {54}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CollisionSystem::getCoverage(c.pos, c.size), c.bins) << c.pos.desc();
    }
    // A huge box lists every bin once and ends.
    EXPECT_EQ(CollisionSystem::getCoverage(V3f(0, 0, 0), V3f(1e30f, 1e30f, 1)).size(), 64u);
}

TEST_F(CollisionQuery, BoxesThatOnlyTouchOverlap)
{
    const V3f size(10, 10, 10);
    struct Case {
        V3f other;
        bool met;
    };
    const Case cases[] = {
        {{10, 0, 0}, true},     // right edge on left edge
        {{10.01f, 0, 0}, false},
        {{0, 10, 0}, true},     // on top in y
        {{0, -10, 0}, true},
        {{0, 10.01f, 0}, false},
        {{0, 0, 10}, true},     // stacked in z
        {{0, 0, 10.01f}, false},
    };
    for (const Case& c : cases) {
        Entity::dealloc();
        CollisionSystem::clearCache();
        const uint32_t other = box(kStatic, c.other, size);
        EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(0, 0, 0), size), c.met ? other : 0u)
            << c.other.desc();
        EXPECT_EQ(CollisionSystem::isIntersection(V3f(0, 0, 0), size, c.other, size), c.met);
    }
}

TEST_F(CollisionQuery, FirstMetFollowsTheCoverageThenTheGroups)
{
    // Both in one bin: the foe, attached last, is cached first and wins.
    const uint32_t aSwitch = box(kSwitch, V3f(5, 5, 0), V3f(4, 4, 4));
    const uint32_t foe = box(kFoe, V3f(6, 5, 0), V3f(4, 4, 4));
    EXPECT_EQ(CollisionSystem::getCollision(0, kFoe | kSwitch, V3f(5, 4, 0), V3f(6, 6, 6)), foe);
    EXPECT_EQ(CollisionSystem::getCollision(foe, kFoe | kSwitch, V3f(5, 4, 0), V3f(6, 6, 6)), aSwitch);

    // A switch in the low row beats a foe in the row above it.
    Entity::dealloc();
    CollisionSystem::clearCache();
    const uint32_t low = box(kSwitch, V3f(5, 1, 0), V3f(4, 4, 4));
    box(kFoe, V3f(5, 25, 0), V3f(4, 4, 4));
    EXPECT_EQ(CollisionSystem::getCollision(0, kFoe | kSwitch, V3f(5, 0, 0), V3f(4, 30, 4)), low);
    EXPECT_EQ(CollisionSystem::getCollision(0, 0, V3f(5, 0, 0), V3f(4, 30, 4)), 0u);
}

TEST_F(CollisionQuery, AnEntityInManyBinsOrGroupsIsReportedOnce)
{
    // 100 wide: five cells, several bins.
    const uint32_t wide = box(kFoe | kGround, V3f(50, 0, 0), V3f(100, 60, 4));
    const uint32_t small = box(kFoe, V3f(30, 30, 0), V3f(4, 4, 4));
    Eids out{99};
    CollisionSystem::getCollisions(out, 0, kFoe | kGround, V3f(50, 0, 0), V3f(100, 60, 4));
    EXPECT_EQ(out, (Eids{wide, small}));

    // Two groups, two entries: getEids lists it twice, in cache order.
    Eids all;
    CollisionSystem::getEids(all, small, kFoe | kGround);
    EXPECT_EQ(all, (Eids{wide, wide}));
    EXPECT_EQ(CollisionSystem::countObjects(), 3u);

    // Mask 0 clears and finds nothing.
    CollisionSystem::getCollisions(out, 0, 0, V3f(50, 0, 0), V3f(100, 60, 4));
    EXPECT_TRUE(out.empty());
}

TEST_F(CollisionQuery, TheCacheKeepsItsBuildUntilInvalidated)
{
    const uint32_t first = box(kStatic, V3f(0, 0, 0), V3f(4, 4, 4));
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(0, 0, 0), V3f(4, 4, 4)), first);

    // Made after the build: not cached yet. A category dropped to 0 still
    // answers from the copy taken at the build.
    const uint32_t later = box(kStatic, V3f(40, 0, 0), V3f(4, 4, 4));
    Entity::getWritable<CollisionComponent>(first).category = 0;
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(40, 0, 0), V3f(4, 4, 4)), 0u);
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(0, 0, 0), V3f(4, 4, 4)), first);

    CollisionSystem::clearCache();
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(40, 0, 0), V3f(4, 4, 4)), later);
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(0, 0, 0), V3f(4, 4, 4)), 0u);

    // Moving within the step: found at its new place only through the bins
    // of its old one.
    Entity::getWritable<PositionComponent>(later).pos = V3f(200, 200, 0);
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(200, 200, 0), V3f(4, 4, 4)), 0u);
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(190, 200, 0), V3f(2000, 4, 4)), later);
}

TEST_F(CollisionQuery, RemovedComponentsAreNeverReadThroughTheCache)
{
    // Each removal frees a component the cache points at; under the address
    // sanitizer a read of it fails the test.
    const uint32_t a = box(kStatic, V3f(0, 0, 0), V3f(4, 4, 4));
    const uint32_t b = box(kStatic, V3f(2, 0, 0), V3f(4, 4, 4));
    const uint32_t c = box(kStatic, V3f(1, 1, 0), V3f(4, 4, 4));
    Eids out;
    CollisionSystem::getCollisions(out, 0, kStatic, V3f(0, 0, 0), V3f(8, 8, 8));
    ASSERT_EQ(out, (Eids{a, b, c}));

    Entity::removeComponent(CollisionComponent::cid, a);
    Entity::removeComponent(PositionComponent::cid, b);  // cached at the blank position now
    Entity::destroyNow(c);
    CollisionSystem::getCollisions(out, 0, kStatic, V3f(0, 0, 0), V3f(8, 8, 8));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(CollisionSystem::countObjects(), 1u);
}

TEST_F(CollisionQuery, EveryEntityFitsInFourGroupsEach)
{
    // The largest cache: 8191 entities in all four groups.
    const uint64_t everyGroup = kFoe | CollisionComponent::kFriend | kStatic | kGround;
    uint32_t last = 0;
    for (uint32_t i = 0; i < Entity::kMaxLive; ++i) {
        last = box(everyGroup, V3f(float(i % 100) * 30, float(i / 100) * 30, 0), V3f(4, 4, 4));
    }
    ASSERT_EQ(Entity::count(), Entity::kMaxLive);
    EXPECT_EQ(CollisionSystem::countObjects(), 4 * Entity::kMaxLive);
    const V3f& lastPos = Entity::get<PositionComponent>(last).pos;
    EXPECT_EQ(CollisionSystem::getCollision(0, kGround, lastPos, V3f(1, 1, 1)), last);
    EXPECT_EQ(CollisionSystem::getObject(CollisionSystem::countObjects()).eid, 0u);
}

TEST_F(CollisionQuery, EntityFormsNeedAPositionACollisionAndAMask)
{
    const uint32_t wall = box(kStatic, V3f(0, 0, 0), V3f(10, 10, 10));
    const uint32_t walker = mover(V3f(0, 0, 0), V3f(4, 4, 4), kStatic);
    EXPECT_EQ(CollisionSystem::getCollision(System::Ent(walker), kStatic), wall);
    EXPECT_EQ(CollisionSystem::getCollision(System::Ent(walker), 0), 0u);
    Entity::removeComponent(PositionComponent::cid, walker);
    EXPECT_EQ(CollisionSystem::getCollision(System::Ent(walker), kStatic), 0u);
}

TEST_F(CollisionQuery, ClearLinesSampleOnlyBetweenTheEnds)
{
    Area::blockSize = V3f(16, 16, 16);
    const uint32_t walker = mover(V3f(0, 0, 0), V3f(4, 4, 4), kStatic);
    const System::Ent ent(walker);
    box(kStatic, V3f(100, 0, 0), V3f(4, 4, 4));  // a post at x 100

    EXPECT_TRUE(CollisionSystem::isClearLine(ent, V3f(95, 0, 0), V3f(102, 0, 0)));   // under half a block
    EXPECT_TRUE(CollisionSystem::isClearLine(ent, V3f(100, 0, 0), V3f(180, 0, 0)));  // starts on it
    EXPECT_TRUE(CollisionSystem::isClearLine(ent, V3f(20, 0, 0), V3f(100, 0, 0)));   // ends on it
    EXPECT_FALSE(CollisionSystem::isClearLine(ent, V3f(20, 0, 0), V3f(180, 0, 0)));
    EXPECT_FALSE(CollisionSystem::isClearLine(ent, V3f(180, 0, 0), V3f(20, 0, 0)));  // backwards
    EXPECT_FALSE(CollisionSystem::isClearLine(ent, V3f(100, -80, 0), V3f(100, 80, 0)));
    EXPECT_TRUE(CollisionSystem::isClearLine(ent, V3f(100, 80, 0), V3f(100, 80, 0)));
    EXPECT_TRUE(CollisionSystem::isClearLine(ent, V3f(40, -80, 0), V3f(40, 80, 0)));

    // Without a move mask nothing blocks.
    const uint32_t ghost = mover(V3f(0, 0, 0), V3f(4, 4, 4), 0);
    EXPECT_TRUE(CollisionSystem::isClearLine(System::Ent(ghost), V3f(20, 0, 0), V3f(180, 0, 0)));
}

TEST_F(CollisionQuery, SmartDirectionPicksAFreeSide)
{
    const uint32_t walker = mover(V3f(100, 100, 0), V3f(10, 10, 10), kStatic);
    // A post inside each probe but the east one.
    const auto post = [](CompassDir d) {
        const gx::Vec2 v = vectorFromCompassDirection(d);
        box(kStatic, V3f(100 + v.x * 10, 100 + v.y * 10 + 4, 0), V3f(2, 2, 10));
    };
    for (int d = 0; d < 8; ++d) {
        if (d != kCompassE) {
            post(static_cast<CompassDir>(d));
        }
    }
    seedDrands(3);
    EXPECT_EQ(CollisionSystem::getSmartDir(System::Ent(walker)), kCompassE);

    post(kCompassE);
    CollisionSystem::clearCache();
    EXPECT_EQ(CollisionSystem::getSmartDir(System::Ent(walker)), kCompassNone);
}

TEST_F(CollisionQuery, MasksAreReducedOnceTheHeroHasTheSword)
{
    struct Case {
        uint64_t areaFlags;
        int swords;
        uint64_t mask;
    };
    const uint64_t before = 0x3f7000 | kStatic;
    const Case cases[] = {
        {0, 1, before & ~uint64_t(0x1E7000)},
        {0, 0, before},
        {kFlagSwordless, 1, before},
    };
    for (const Case& c : cases) {
        Entity::dealloc();
        const uint32_t hero = Entity::create();
        auto* gear = new GearComponent();
        gear->active = true;
        gear->counts[9] = c.swords;
        Entity::addComponent(GearComponent::cid, hero, gear);
        const uint32_t grass = box(kGround, V3f(0, 0, 0), V3f(4, 4, 4));
        Entity::getWritable<CollisionComponent>(grass).mask = before;
        Area area;
        area.flags = c.areaFlags;
        CollisionSystem::reduceCollisionMasks(area, System::Ent(grass), System::Ent(hero));
        EXPECT_EQ(Entity::get<CollisionComponent>(grass).mask, c.mask);
    }
}

}  // namespace
