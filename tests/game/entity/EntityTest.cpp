/*
 * Checks the entity store through its static functions: entities are numbers, components hang on
 * them by kind, and a kind's list of eids has a definite order. The store is one for the whole
 * process, so the fixture frees it before and after its tests. A component handed over belongs to
 * the store, kept or refused, and a position that counts its deletions makes that visible. A
 * lookup that misses answers null by pointer but a shared blank by reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "support/CapturedLog.h"
#include "entity/Entity.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"

namespace {

// The kinds are fixed at compile time, in the store's table order, so no
// start-up order can renumber them.
static_assert(Entity::Component::numCids == 19);
static_assert(ProfileComponent::cid == 0 && RenderComponent::cid == 1 && ShadowComponent::cid == 2);
static_assert(PositionComponent::cid == 3 && InputComponent::cid == 4 && MoveComponent::cid == 5);
static_assert(CollisionComponent::cid == 6 && HealthComponent::cid == 7 && AttackComponent::cid == 8);
static_assert(AIComponent::cid == 9 && ExitComponent::cid == 10 && LightComponent::cid == 11);
static_assert(ItemComponent::cid == 12 && GearComponent::cid == 13 && DoorComponent::cid == 14);
static_assert(SecretComponent::cid == 15 && NameComponent::cid == 16 && ReflectionComponent::cid == 17);
// With 18 as the last kind, 19 is the first number outside the table; the tests below use it as
// the bad kind.
static_assert(DialogueComponent::cid == 18);
static_assert(std::is_abstract_v<Entity::Component>, "a component says what blank means");
static_assert(std::has_virtual_destructor_v<Entity::Component>, "the store deletes through the base");

using Eids = std::vector<uint32_t>;

// A position that counts its deletions.
struct CountedPosition : PositionComponent {
    explicit CountedPosition(int* deaths) : _deaths(deaths) {}
    // Runs on a delete through the base pointer because that destructor is virtual. The counter is
    // borrowed, so it must outlive the component: one left for TearDown to free would write into a
    // local that is gone.
    ~CountedPosition() override { ++*_deaths; }
    int* _deaths;
};

class EntityStore : public ::testing::Test {
protected:
    // Freed here too, so that a test starts without a store whatever ran before it; the test of
    // the unallocated store depends on this.
    void SetUp() override { Entity::dealloc(); }
    void TearDown() override { Entity::dealloc(); }

    // On a fresh store this gives 1 to n in order. A full store's 0 would go into the list
    // unchecked.
    static Eids createMany(int n)
    {
        Eids made;
        for (int i = 0; i < n; ++i) {
            made.push_back(Entity::create());
        }
        return made;
    }
};

TEST_F(EntityStore, HandsOutTheLowestFreeEid)
{
    EXPECT_EQ(Entity::create(), 1u) << "creation allocates the store";
    EXPECT_EQ(Entity::create(), 2u);
    createMany(8);
    // Eids 1 to 10 are live here. 5 is freed before 3, so reuse in the order of freeing would
    // answer 5 first; the lowest free one is 3. With both gaps filled the next is 11, and the
    // count is 10 - 2 + 3 = 11.
    Entity::destroyNow(5);
    Entity::destroyNow(3);
    EXPECT_EQ(Entity::create(), 3u);
    EXPECT_EQ(Entity::create(), 5u);
    EXPECT_EQ(Entity::create(), 11u);
    EXPECT_EQ(Entity::count(), 11u);
}

TEST_F(EntityStore, AFullStoreAnswersZero)
{
    const Eids all = createMany(Entity::kMaxLive);
    // Numbering starts at 1, so the last of 8191 entities is 8191, and 0 stays free to mean that
    // none could be made.
    EXPECT_EQ(all.back(), 8191u);
    EXPECT_EQ(Entity::create(), 0u);
    EXPECT_EQ(Entity::count(), 8191u);
    // A single gap in the middle of a full store must be found again.
    Entity::destroyNow(4000);
    EXPECT_EQ(Entity::create(), 4000u);

    // Gives destroyAll a component to clear as well, so that the count by kind is seen to fall
    // from 1 to 0. Numbering then starts again at 1.
    Entity::addComponent(HealthComponent::cid, 17, new HealthComponent());
    Entity::destroyAll();
    EXPECT_EQ(Entity::count(), 0u);
    EXPECT_EQ(Entity::count(HealthComponent::cid), 0u);
    EXPECT_EQ(Entity::create(), 1u);
}

TEST_F(EntityStore, ReplacingAComponentDeletesTheOldOneAndMovesTheEidLast)
{
    const Eids e = createMany(3);
    int deaths = 0;
    auto* first = new CountedPosition(&deaths);
    for (uint32_t eid : e) {
        Entity::addComponent(PositionComponent::cid, eid, eid == e[0] ? first : new PositionComponent());
    }
    // The same pointer again must be noticed before the old component is deleted, or the store
    // would keep a pointer to freed memory. The eid also keeps its place in the list.
    Entity::addComponent(PositionComponent::cid, e[0], first);
    EXPECT_EQ(deaths, 0) << "handing over the attached component again is nothing";
    EXPECT_EQ(Entity::getAll(PositionComponent::cid), (Eids{e[0], e[1], e[2]}));

    auto* second = new PositionComponent(1.0f, 2.0f, 3.0f);
    Entity::addComponent(PositionComponent::cid, e[0], second);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(Entity::getComponent(PositionComponent::cid, e[0]), second);
    // A real replacement takes the eid out and appends it: 1, 2, 3 becomes 2, 3, 1, with the count
    // still 3.
    EXPECT_EQ(Entity::getAll(PositionComponent::cid), (Eids{e[1], e[2], e[0]}));
    EXPECT_EQ(Entity::count(PositionComponent::cid), 3u);

    Entity::removeComponent(PositionComponent::cid, e[1]);
    // Removal closes the gap and keeps the order. Filling it with the last entry would give e[0],
    // e[2] instead.
    EXPECT_EQ(Entity::getAll(PositionComponent::cid), (Eids{e[2], e[0]}));
    EXPECT_EQ(Entity::getComponent(PositionComponent::cid, e[1]), nullptr);
}

TEST_F(EntityStore, RefusedComponentsAreDeletedAndChangeNothing)
{
    const Eids e = createMany(3);
    Entity::destroyNow(e[1]);
    Entity::addComponent(PositionComponent::cid, e[0], new PositionComponent());
    struct Case {
        uint32_t cid;
        uint32_t eid;
    };
    // In turn: the eid that means none, the first eid past the range, a destroyed entity, the
    // first kind past the table on a live entity, and a kind far outside it.
    const Case refused[] = {{PositionComponent::cid, 0}, {PositionComponent::cid, 8192},
                            {PositionComponent::cid, e[1]}, {19, e[2]}, {1000, e[0]}};
    for (const auto& c : refused) {
        int deaths = 0;
        Entity::addComponent(c.cid, c.eid, new CountedPosition(&deaths));
        // The caller has given the component away and cannot tell that it was refused, so the
        // store has to delete it, exactly once.
        EXPECT_EQ(deaths, 1) << "cid " << c.cid << " eid " << c.eid;
    }
    EXPECT_EQ(Entity::getAll(PositionComponent::cid), Eids{e[0]});
    EXPECT_EQ(Entity::getComponent(PositionComponent::cid, e[2]), nullptr);
    // A null component attaches nothing: the count stays at the one position of e[0].
    Entity::addComponent(PositionComponent::cid, e[2], nullptr);
    EXPECT_EQ(Entity::count(PositionComponent::cid), 1u);
}

TEST_F(EntityStore, DestroyingRemovesEveryComponentAndKeepsTheOthersInOrder)
{
    const Eids e = createMany(4);
    int deaths = 0;
    for (uint32_t eid : e) {
        Entity::addComponent(PositionComponent::cid, eid, new CountedPosition(&deaths));
        Entity::addComponent(NameComponent::cid, eid, new NameComponent("n"));
    }
    Entity::addComponent(HealthComponent::cid, e[1], new HealthComponent(4, 4, 0.5, 2, 0));
    Entity::destroyNow(e[1]);
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(Entity::exists(e[1]));
    // Goes through the kinds the entity never had as well; neither the lookup nor the list may
    // still know the eid.
    for (uint32_t cid = 0; cid < Entity::Component::numCids; ++cid) {
        EXPECT_EQ(Entity::getComponent(cid, e[1]), nullptr) << "kind " << cid;
        const Eids& list = Entity::getAll(cid);
        EXPECT_EQ(std::count(list.begin(), list.end(), e[1]), 0) << "kind " << cid;
    }
    EXPECT_EQ(Entity::getAll(PositionComponent::cid), (Eids{e[0], e[2], e[3]}));
    EXPECT_EQ(Entity::getAll(NameComponent::cid), (Eids{e[0], e[2], e[3]}));

    // An eid already destroyed, the eid for none and one out of range are ignored, so three of the
    // four entities remain.
    for (uint32_t nothing : {e[1], 0u, 9000u}) {
        Entity::destroyNow(nothing);
    }
    EXPECT_EQ(Entity::count(), 3u);
    // Freed inside the test while the counter is still in scope: one deletion from destroyNow and
    // three from here make 4.
    Entity::dealloc();
    EXPECT_EQ(deaths, 4) << "freeing the store deletes what is left";
}

TEST_F(EntityStore, AnUnallocatedOrBadAskAnswersNothing)
{
    // SetUp has freed the store and nothing has been created, so these calls up to alloc() run
    // without one and must neither fail nor report anything.
    EXPECT_TRUE(Entity::getAll(PositionComponent::cid).empty());
    EXPECT_FALSE(Entity::exists(1));
    EXPECT_EQ(Entity::getComponent(PositionComponent::cid, 1), nullptr);
    EXPECT_EQ(Entity::count(), 0u);
    Entity::destroyAll();
    Entity::destroyNow(1);
    Entity::alloc();
    const uint32_t eid = Entity::create();
    // With a real component in place, the empty answers below come from the bad kind or eid and
    // not from an empty store.
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent());
    EXPECT_TRUE(Entity::getAll(19).empty());
    EXPECT_EQ(Entity::count(19), 0u);
    EXPECT_EQ(Entity::getComponent(19, eid), nullptr);
    EXPECT_EQ(Entity::getComponent(PositionComponent::cid, 8192), nullptr);
    EXPECT_FALSE(Entity::exists(0));
    EXPECT_FALSE(Entity::exists(8192));
}

TEST_F(EntityStore, AMissingComponentReadsAsOneSharedBlank)
{
    const uint32_t eid = Entity::create();
    const uint32_t other = Entity::create();
    // get() returns a reference and so needs something to refer to on a miss. The address is
    // compared, since equal values would not prove that the blank is shared.
    const HealthComponent& blank = Entity::get<HealthComponent>(eid);
    EXPECT_EQ(&blank, &Entity::get<HealthComponent>(other));
    EXPECT_EQ(&blank, &Entity::get<HealthComponent>(0));
    EXPECT_EQ(&blank, &Entity::blank<HealthComponent>());
    EXPECT_TRUE(blank.empty());
    EXPECT_TRUE(blank == HealthComponent());

    Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(8, 12, 1.0, 3, 0));
    EXPECT_NE(&Entity::get<HealthComponent>(eid), &blank);
    EXPECT_EQ(Entity::get<HealthComponent>(eid).hp, 8);
    EXPECT_EQ(&Entity::get<HealthComponent>(other), &blank);
}

// Blank defaults are shared by every miss, so a write into one shows up
// everywhere later: the check catches it.
TEST_F(EntityStore, AWriteIntoABlankDefaultIsReported)
{
    EXPECT_EQ(Entity::checkBlanks(), 0);
    // A new entity has no MoveComponent and eid 0 is no entity, so both references are to the
    // shared blanks themselves.
    auto& blankMove = Entity::getWritable<MoveComponent>(Entity::create());
    auto& blankName = Entity::getWritable<NameComponent>(0);
    const std::string log = gametest::capturedLog([&] {
        blankMove.speed.x = 40.0f;
        blankName.name = "oops";
        const int damaged = Entity::checkBlanks();
        // The blanks are put back before the second check, which therefore counts 0, and later
        // tests do not inherit the damage.
        blankMove = MoveComponent();
        blankName = NameComponent();
        Kit::log("%d %d", damaged, Entity::checkBlanks());
    });
    EXPECT_EQ(log,
              "The blank MoveComponent was written to: check full() before changing a component\n"
              "The blank NameComponent was written to: check full() before changing a component\n"
              "2 0\n");
    EXPECT_EQ(Entity::checkBlanks(), 0);
}

TEST(EntityVisited, VisitsEachEidOnce)
{
    Entity::Visited visited;
    EXPECT_TRUE(visited.visit(1));
    EXPECT_TRUE(visited.visit(8191));
    EXPECT_TRUE(visited.visit(64));
    EXPECT_FALSE(visited.visit(1));
    // False has two meanings: the eid was seen before, or it lies outside 1 to 8191. Either way
    // the caller has nothing new to handle.
    EXPECT_FALSE(visited.visit(0));
    EXPECT_FALSE(visited.visit(8192));
    EXPECT_TRUE(visited.contains(64));
    // Marking 64 must not mark its neighbours.
    EXPECT_FALSE(visited.contains(63));
    EXPECT_FALSE(visited.contains(65));
}

}  // namespace
