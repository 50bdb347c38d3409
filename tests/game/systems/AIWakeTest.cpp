// Waking a dormant creature on the real fixed-step clock: one second after
// the touch it runs again and its blocker is gone; a wake-up queued for a
// creature that died meanwhile never wakes the next entity given its eid.
#include "game/systems/CombatFixture.h"
#include "systems/AISystem.h"

namespace {

class AIWake : public CombatFixture {
protected:
    // A creature asleep behind a blocker, without a sprite: the clock keeps
    // its wake-up.
    uint32_t sleeper(uint32_t& blocker)
    {
        const uint32_t eid = fighter(8, kFoe);
        blocker = source(CollisionComponent::kStatic, 0, V3f(40, 40, 0));
        AIComponent* ai = new AIComponent(kMoodAlert);
        ai->flags = AIComponent::kDormant;
        ai->target = blocker;
        attach(eid, ai);
        return eid;
    }
    static const AIComponent& ai(uint32_t eid) { return System::Ent::getAI(eid); }
};

TEST_F(AIWake, ASleeperWakesOneSecondAfterTheTouch)
{
    uint32_t blocker = 0;
    const uint32_t eid = sleeper(blocker);
    System::Ent ent(eid);
    EXPECT_TRUE(AISystem::wakeDormant(ent));
    seconds(0.9);
    EXPECT_NE(ai(eid).flags & AIComponent::kDormant, 0u);
    EXPECT_EQ(ai(eid).target, blocker);
    seconds(0.2);
    EXPECT_EQ(ai(eid).flags & AIComponent::kDormant, 0u);
    EXPECT_EQ(ai(eid).target, 0u);
    System::Ent awake(eid);
    EXPECT_FALSE(AISystem::wakeDormant(awake)) << "an awake creature is not woken";
}

TEST_F(AIWake, AWakeUpNeverReachesTheNextHolderOfTheEid)
{
    uint32_t blocker = 0;
    const uint32_t eid = sleeper(blocker);
    System::Ent ent(eid);
    EXPECT_TRUE(AISystem::wakeDormant(ent));
    Entity::destroyNow(eid);

    uint32_t otherBlocker = 0;
    const uint32_t next = sleeper(otherBlocker);
    ASSERT_EQ(next, eid) << "the freed eid is handed out again";
    seconds(1.5);
    EXPECT_NE(ai(next).flags & AIComponent::kDormant, 0u) << "still asleep: nothing touched it";
    EXPECT_EQ(ai(next).target, otherBlocker);
}

}  // namespace
