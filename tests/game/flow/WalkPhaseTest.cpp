// The scripted walks: onto the stairs before going down, off them after
// coming up, and no walk at all in a transition that has none.
#include <gtest/gtest.h>

#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "play/GameScene.h"
#include "systems/CollisionSystem.h"
#include "world/World.h"

namespace {

// Runs the walk phase of a transition against one hero in a single bare area and checks what it
// leaves in the shared Flux state: the start and end positions and the duration. The fixture
// builds the hero and registers it with the scene and Flux; each test adds the bodies it needs,
// then calls the walk helper, which resets those values before starting the phase. Nothing is
// stepped over time, so the expectations cover the plan of the walk and not its motion.
constexpr FluxType kDownstairs = 2;

class WalkPhase : public ::testing::Test {
protected:
    void SetUp() override
    {
        gametest::clearEntities();
        Entity::alloc();
        Area::blockSize = V3f(16, 16, 16);
        gametest::addArea(kHere);
        World::setPos(kHere);
        Flux::oldAreaPos = kHere;
        Flux::newAreaPos = kHere;
        hero = Entity::create();
        Entity::addComponent(PositionComponent::cid, hero, new PositionComponent(V3f(100, 100, 0)));
        auto* move = new MoveComponent(CollisionComponent::kStatic, gx::Vec2(90, 90), 0.1, 0.5);
        move->active = true;
        Entity::addComponent(MoveComponent::cid, hero, move);
        Entity::addComponent(CollisionComponent::cid, hero,
                             new CollisionComponent(CollisionComponent::kFriend, CollisionComponent::kStatic,
                                                    V3f(12, 8, 20), 0, 0));
        System::Ent handle(hero);
        GameScene::addHero(handle);
        Flux::fluxEid = hero;
    }
    // Flux, Lens and the entity store are static and outlive the fixture, so whatever a test
    // leaves there would reach the next one.
    void TearDown() override
    {
        Lens::clearAll();
        gametest::clearTransition();
        gametest::clearEntities();
    }

    // The walk of type for the hero standing where it stands.
    double walk(FluxType type, System::Ent& ent)
    {
        Flux::fluxType = type;
        // Start and end both begin at the hero's present place, so a difference afterwards comes
        // from the phase and not from an earlier walk in the same test.
        Flux::oldHeroPos[hero] = ent.position->pos;
        Flux::newHeroPos[hero] = ent.position->pos;
        // No expected duration is negative, so a phase that sets none shows up as -1.
        Flux::fluxDuration = -1;
        phase.begin(ent);
        return Flux::fluxDuration;
    }

    uint32_t thing(const V3f& at, uint64_t category)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(at));
        Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, V3f(16, 16, 20), 0, 0));
        // Cleared after both components are attached, so that a walk following an earlier one does
        // not work from collision data gathered before this body existed.
        CollisionSystem::clearCache();
        return eid;
    }

    const V3i kHere{2, 1, 1};
    uint32_t hero = 0;
    PhaseWalkTo phase;
};

TEST_F(WalkPhase, GoingDownTheHeroStepsOntoTheStairsOrStandsThereAtOnce)
{
    const uint32_t stairs = thing(V3f(130, 100, 0), CollisionComponent::kExit);
    // The exit carries the same type that is passed to walk, which ties these stairs to the
    // transition under test.
    Entity::addComponent(ExitComponent::cid, stairs, new ExitComponent(V3i(2, 1, 2), kDownstairs));
    System::Ent ent(hero);
    EXPECT_DOUBLE_EQ(walk(kDownstairs, ent), 0.15);
    EXPECT_EQ(Flux::newHeroPos[hero], V3f(130, 100, 0));
    EXPECT_EQ(Flux::oldHeroPos[hero], V3f(100, 100, 0)) << "it walks from where it stands";

    // Now 3 units off on each axis, where the first walk had 30 to cover in x.
    ent.position->pos = V3f(127, 103, 0);  // within 4 units of the stairs
    EXPECT_DOUBLE_EQ(walk(kDownstairs, ent), 0.0);
    EXPECT_EQ(Flux::newHeroPos[hero], V3f(130, 100, 0));
    EXPECT_EQ(Flux::oldHeroPos[hero], V3f(130, 100, 0)) << "set onto the stairs at once";
}

TEST_F(WalkPhase, ComingUpTheHeroStepsSouthUnlessSomethingStandsThere)
{
    System::Ent ent(hero);
    EXPECT_DOUBLE_EQ(walk(kFluxUpstairs, ent), 0.25);
    EXPECT_FLOAT_EQ(Flux::newHeroPos[hero].y, 100 - 17.0f);
    EXPECT_FLOAT_EQ(Flux::newHeroPos[hero].x, 100);

    // The free step ended at y 83, only 3 units from this 16-unit body at y 80, so the same step
    // is now blocked.
    thing(V3f(100, 80, 0), CollisionComponent::kStatic);
    EXPECT_DOUBLE_EQ(walk(kFluxUpstairs, ent), 0.1);
    EXPECT_FLOAT_EQ(Flux::newHeroPos[hero].y, 100) << "it stays on the stairs";
}

TEST_F(WalkPhase, ATransitionWithoutAWalkLastsHalfASecondAndMovesNoOne)
{
    System::Ent ent(hero);
    EXPECT_DOUBLE_EQ(walk(kFluxPause, ent), 0.5);
    EXPECT_FLOAT_EQ(Flux::newHeroPos[hero].x, 100);
    EXPECT_FLOAT_EQ(Flux::newHeroPos[hero].y, 100);
    EXPECT_TRUE(Lens::getEffects().empty()) << "no zoom";
}

}  // namespace
