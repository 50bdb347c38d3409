/*
 * Checks System::Ent, the handle that gathers an entity's components, along with destroying
 * entities and finding the boss. Entities get their components through the fixture's attach, and a
 * handle is then built from the id. Some kinds are looked up when the handle is built and others
 * on first request, so components have to be attached before the handle is made or its cache
 * cleared. A missing kind reads as one shared blank, which must stay unchanged. The entity store
 * is global, so the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "entity/Entity.h"
#include "entity/System.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "support/AllocationCounter.h"

namespace {

static_assert(!std::is_convertible_v<uint32_t, System::Ent>, "a handle is built on purpose, not by accident");
static_assert(std::is_copy_constructible_v<System::Ent>, "handles are values");

using Eids = std::vector<uint32_t>;

// A name component that notes the order in which entities lose theirs.
struct NotedName : NameComponent {
    NotedName(Eids* gone, uint32_t self, uint32_t owner) : _gone(gone), _self(self)
    {
        // The parameter hides the base class's field of the same name, so this-> is needed to
        // reach the field.
        this->owner = owner;
    }
    // Runs when the entity store deletes the component, which makes the order of these calls the
    // order of destruction. The vector pointed to has to outlive the entity.
    ~NotedName() override { _gone->push_back(_self); }
    Eids* _gone;
    uint32_t _self;
};

class EntityHandle : public ::testing::Test {
protected:
    void SetUp() override { Entity::dealloc(); }
    void TearDown() override
    {
        // Emptying the store here deletes any NotedName left over, and its destructor still writes
        // to _gone. The fixture's members are alive during TearDown, so that is fine; leaving it
        // to a later moment would not be.
        Entity::dealloc();
        AIComponent::purge();
    }

    template <class T>
    static T& attach(uint32_t eid, T* component)
    {
        // The store takes the component over and deletes it with its entity, so the returned
        // reference is good only until that entity is destroyed.
        Entity::addComponent(T::cid, eid, component);
        return *component;
    }

    // An entity owned by owner whose name component notes when it goes.
    uint32_t owned(uint32_t owner)
    {
        const uint32_t eid = Entity::create();
        // The cast makes T the NameComponent kind under which the store files it. Deletion still
        // reaches NotedName's destructor because it is virtual.
        attach(eid, static_cast<NameComponent*>(new NotedName(&_gone, eid, owner)));
        return eid;
    }

    Eids _gone;
};

TEST_F(EntityHandle, MissingKindsReadAsTheSharedBlanks)
{
    const uint32_t eid = Entity::create();
    attach(eid, new PositionComponent(1.0f, 2.0f, 3.0f));
    const System::Ent ent(eid);
    const System::Ent none(0);
    // The handle's pointers are not null for a missing kind. Comparing with the blank's address is
    // what shows that nothing was attached.
    EXPECT_EQ(ent.health, &Entity::blank<HealthComponent>());
    EXPECT_EQ(ent.health, none.health);
    EXPECT_EQ(ent.position, Entity::getComponent(PositionComponent::cid, eid));
    EXPECT_EQ(none.position, &Entity::blank<PositionComponent>());
    EXPECT_TRUE(none.profile->empty() && none.render->empty() && none.position->empty() &&
                none.move->empty() && none.collision->empty() && none.attack->empty() &&
                none.ai->empty() && none.input->empty() && none.gear->empty() && none.health->empty());
    EXPECT_EQ(&System::Ent::getHealth(eid), &Entity::blank<HealthComponent>());
    EXPECT_EQ(&System::Ent::getPosition(eid), ent.position);
}

TEST_F(EntityHandle, SeesOnlyWhatWasThereWhenItLooked)
{
    const uint32_t eid = Entity::create();
    System::Ent ent(eid);
    // No door is attached yet, so this first call finds the blank and the handle remembers it.
    // Attaching a door later does not reach that memory; only clear() makes the handle look again.
    const DoorComponent& doorBefore = ent.door();
    auto* health = new HealthComponent(4, 4, 0.1, 1, 0);
    attach(eid, health);
    auto* door = new DoorComponent();
    door->openDistance = 20.0f;
    attach(eid, door);

    EXPECT_EQ(ent.health, &Entity::blank<HealthComponent>()) << "eager pointers are not refreshed";
    EXPECT_EQ(&ent.door(), &doorBefore) << "a lazy kind answered once stays cached";
    EXPECT_EQ(&static_cast<const System::Ent&>(ent).door(), door) << "the const form looks again";
    ent.clear();
    EXPECT_EQ(&ent.door(), door);
    EXPECT_EQ(System::Ent(eid).health, health);

    // ZERO() hands out the same handle each time, and a lazy lookup on it does not replace it.
    System::Ent& zero = System::Ent::ZERO();
    EXPECT_EQ(zero.eid, 0u);
    zero.name();
    EXPECT_EQ(&System::Ent::ZERO(), &zero);
}

TEST_F(EntityHandle, FacesTheFirstDirectionThatApplies)
{
    struct Case {
        const char* name;
        int ai;       // -2: no AI component
        int move;     // -2: no move component
        int lastDir;
        int attack;   // -2: no attack component
        int expected;
    };
    // The order is the AI's dir, the move's dir, its lastDir, then the attack's dir, with -1
    // passing the choice on. In the second row the AI has -1, so the move's 3 wins over lastDir 5
    // and attack 6. The attack comes last, so its -1 is returned as it is.
    const Case cases[] = {
        {"AI wish first", 7, 3, 5, 6, 7},
        {"AI none, moving", -1, 3, 5, 6, 3},
        {"last move", -1, -1, 5, 6, 5},
        {"attack, moves none", -1, -1, -1, 6, 6},
        {"attack even at -1", -2, -2, -1, -1, -1},
        {"blank AI ignored", -2, 2, 5, -2, 2},
        {"nothing", -2, -2, -1, -2, -1},
    };
    for (const auto& c : cases) {
        const uint32_t eid = Entity::create();
        // -2 can mark a missing component because -1 is already a real value, the direction none.
        if (c.ai != -2) {
            attach(eid, new AIComponent(kMoodAlert)).dir = c.ai;
        }
        if (c.move != -2) {
            auto& move = attach(eid, new MoveComponent(0, gx::Vec2(10.0f, 10.0f), 0.1, 0.1));
            move.dir = static_cast<CompassDir>(c.move);
            move.lastDir = static_cast<CompassDir>(c.lastDir);
        }
        if (c.attack != -2) {
            attach(eid, new AttackComponent(0, CollisionComponent::kFoe, 1, 0.1, 0.1, V3f(), V3f())).dir =
                c.attack;
        }
        EXPECT_EQ(System::Ent(eid).getAnyDir(), c.expected) << c.name;
    }
}

TEST_F(EntityHandle, AttacksToTheSideWhenStandingStill)
{
    const uint32_t eid = Entity::create();
    auto& move = attach(eid, new MoveComponent(0, gx::Vec2(10.0f, 10.0f), 0.1, 0.1));
    auto& position = attach(eid, new PositionComponent(5.0f, 5.0f, 0.0f));
    // With dir none and no movement since the last step, a diagonal lastDir is turned to its
    // sideways part: NE gives E, and SW further down gives W.
    move.lastDir = kCompassNE;
    EXPECT_EQ(System::Ent(eid).getAttackDir(), kCompassE) << "standing";
    move.dir = kCompassNE;
    EXPECT_EQ(System::Ent(eid).getAttackDir(), kCompassNE) << "moving";
    move.dir = kCompassNone;
    // The position now differs from lastPos by 1, which counts as moving even though dir is none,
    // so the diagonal stays.
    position.pos.x = 6.0f;
    EXPECT_EQ(System::Ent(eid).getAttackDir(), kCompassNE) << "moved in the last step";
    move.lastDir = kCompassSW;
    position.lastPos = position.pos;
    EXPECT_EQ(System::Ent(eid).getAttackDir(), kCompassW);
}

TEST_F(EntityHandle, ACollisionMarginGrowsTheBoxEvenly)
{
    const uint32_t eid = Entity::create();
    attach(eid, new PositionComponent(30.0f, 50.0f, 0.0f));
    attach(eid, new CollisionComponent(CollisionComponent::kFoe, 0, V3f(10.0f, 10.0f, 8.0f), 0, 0));
    System::Ent ent(eid);
    // The size grows by the full margin, 10 + 2 = 12 and 10 + 4 = 14. Only y is shifted, by half
    // its margin, 50 - 2 = 48: growing in y from 50..60 to 48..62 adds 2 on both sides. x stays at
    // 30.
    ent.addCollisionMargin(V3f(2.0f, 4.0f, 0.0f));
    EXPECT_EQ(ent.collision->size, V3f(12.0f, 14.0f, 8.0f));
    EXPECT_EQ(ent.position->pos, V3f(30.0f, 48.0f, 0.0f));

    // Without a collision box there is nothing to grow, so the position must not shift either.
    const uint32_t boxless = Entity::create();
    attach(boxless, new PositionComponent(0.0f, 50.0f, 0.0f));
    System::Ent(boxless).addCollisionMargin(V3f(2.0f, 4.0f, 0.0f));
    EXPECT_EQ(Entity::get<PositionComponent>(boxless).pos.y, 50.0f);
    System::Ent(0).addCollisionMargin(V3f(2.0f, 4.0f, 0.0f));
    EXPECT_EQ(Entity::checkBlanks(), 0) << "blank components are left alone";
}

TEST_F(EntityHandle, DestroysOwnedEntitiesFirstAndLeavesCarriedOnes)
{
    const uint32_t a = owned(0);
    const uint32_t b = owned(a);
    const uint32_t c = owned(b);
    const uint32_t sibling = owned(a);
    const uint32_t named = Entity::create();
    attach(named, new NameComponent("child", a, 1));  // a parent, not an owner
    const uint32_t carried = Entity::create();
    auto& carriedAt = attach(carried, new PositionComponent(4.0f, 5.0f, 0.0f));
    carriedAt.lastPos = V3f(1.0f, 1.0f, 0.0f);
    const uint32_t moving = Entity::create();
    auto& movingAt = attach(moving, new PositionComponent(9.0f, 9.0f, 0.0f));
    movingAt.lastPos = V3f(1.0f, 1.0f, 0.0f);
    attach(moving, new MoveComponent(0, gx::Vec2(10.0f, 10.0f), 0.1, 0.1));
    auto& position = attach(a, new PositionComponent(0.0f, 0.0f, 0.0f));
    // The chain lists what the entity carries. The entry with id 0 stands for nobody and must be
    // passed over. The carried entity has no MoveComponent and gets lastPos set to pos; the other
    // has one and is left as it was.
    position.chain = {PositionComponent::Chain(0), PositionComponent::Chain(carried, V3f(4.0f, 5.0f, 0.0f)),
                      PositionComponent::Chain(moving)};
    auto& attack = attach(a, new AttackComponent(0, CollisionComponent::kFoe, 1, 0.1, 0.1, V3f(), V3f()));
    const uint32_t box = attack.createCollision(a);

    // The references position and attack die with this call. carriedAt and movingAt stay usable
    // because their entities survive.
    System::Ent::destroyNow(a);
    // Owned entities go depth first, in the order they were made: a leads to b, b to c, so c goes,
    // then b, then sibling, and a last. The attack's box has no NotedName, so it is checked by id
    // below.
    EXPECT_EQ(_gone, (Eids{c, b, sibling, a}));
    for (uint32_t gone : {a, b, c, sibling, box}) {
        EXPECT_FALSE(Entity::exists(gone)) << gone;
    }
    EXPECT_TRUE(Entity::exists(named));
    EXPECT_TRUE(Entity::exists(carried));
    EXPECT_EQ(carriedAt.lastPos, carriedAt.pos) << "a carried entity stops where it is";
    EXPECT_EQ(movingAt.lastPos, V3f(1.0f, 1.0f, 0.0f)) << "one that moves itself keeps moving";
    // Destroying an id that is already gone changes nothing; named, carried and moving are the
    // three left.
    System::Ent::destroyNow(a);
    EXPECT_EQ(Entity::count(), 3u);
}

TEST_F(EntityHandle, AnOwnershipCycleIsDestroyedOnce)
{
    const uint32_t a = owned(0);
    const uint32_t b = owned(a);
    const uint32_t c = owned(b);
    // This closes the ring: a owns b, b owns c, c owns a. Starting at b, the walk reaches c, then
    // a, and must stop there because b is already being destroyed. Hence the order a, c, b.
    static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, a))->owner = c;
    const uint32_t self = owned(0);
    static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, self))->owner = self;

    System::Ent::destroyNow(b);
    EXPECT_EQ(_gone, (Eids{a, c, b}));
    System::Ent::destroyNow(self);
    EXPECT_EQ(Entity::count(), 0u);
}

TEST_F(EntityHandle, ALongChainOfOwnersIsNoProblem)
{
    uint32_t owner = owned(0);
    const uint32_t first = owner;
    // Gives 1001 entities, each owning the next, so destruction has to reach the deepest one
    // before it can delete the first.
    for (int i = 0; i < 1000; ++i) {
        owner = owned(owner);
    }
    System::Ent::destroyNow(first);
    EXPECT_EQ(Entity::count(), 0u);
    EXPECT_EQ(_gone.front(), owner);
    EXPECT_EQ(_gone.back(), first);
}

TEST_F(EntityHandle, TheBossIsTheFirstCreatureWithExplosions)
{
    ValTree boss;
    boss.parseData("profile  Boss\n\tattributes\n\t\thealth\n\t\t\texplosionsSize  3\n");
    ValTree plain;
    plain.parseData("profile  Grunt\n\tattributes\n\t\thealth\n\t\t\thp  2\n");
    const uint32_t grunt = Entity::create();
    const uint32_t second = Entity::create();
    const uint32_t first = Entity::create();
    attach(grunt, new ProfileComponent(plain.getFirstChild()));
    attach(second, new ProfileComponent(boss.getFirstChild()));
    attach(first, new ProfileComponent(boss.getFirstChild()));
    EXPECT_EQ(System::Ent::findBoss(), 0u) << "only creatures count";
    // The AI components are attached in another order than the entities were made: first gets one
    // before second although its id is newer. That order decides the result. The grunt comes
    // earlier still but has no explosionsSize in its profile.
    attach(grunt, new AIComponent(kMoodAlert));
    attach(first, new AIComponent(kMoodAlert));
    attach(second, new AIComponent(kMoodAlert));
    EXPECT_EQ(System::Ent::findBoss(), first);
}

TEST_F(EntityHandle, BuildingOneAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    const uint32_t eid = Entity::create();
    attach(eid, new PositionComponent(1.0f, 2.0f, 3.0f));
    // The blank defaults are made on first need.
    System::Ent ent(eid);
    const auto lookAtAll = [](System::Ent& e) {
        e.dialogue();
        e.door();
        e.exit();
        e.item();
        e.light();
        e.name();
        e.reflection();
        e.secret();
        e.shadow();
    };
    // This first pass makes the blanks before counting starts. Clearing then empties the handle's
    // cache, so the later pass over ent has to look everything up again inside the count.
    lookAtAll(ent);
    ent.clear();
    testsupport::AllocationCount count;
    System::Ent again(eid);
    lookAtAll(again);
    lookAtAll(ent);
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_EQ(again.position->pos.z, 3.0f);
}

#ifndef NDEBUG
TEST_F(EntityHandle, TheStepEndsWithTheBlanksChecked)
{
    System::tick(1.0 / 60.0);
    // Entity 0 has no components, so this returns the shared blank itself.
    auto& blank = Entity::getWritable<GearComponent>(0);
    // The death test runs its block in a child process. The write to the blank stays there, which
    // is why the step after it passes in this process.
    EXPECT_DEATH(
        {
            blank.counts[2] = 5;
            System::tick(1.0 / 60.0);
        },
        "blank component was written to");
    System::tick(1.0 / 60.0);
}
#endif

}  // namespace
