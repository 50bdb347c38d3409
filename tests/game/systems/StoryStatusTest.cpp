// The story's statuses: one-step reports that other systems make for the
// story's conditions.
#include <gtest/gtest.h>

#include "entity/Entity.h"
#include "components/NameComponent.h"
#include "systems/StorySystem.h"

namespace {

// Checks how a named status set on the story reads back until a tick or a clear forgets it, and
// how a status set for an entity gets its name. Entities and statuses live in static state, so the
// fixture empties both before and after each test.
class StoryStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        Entity::dealloc();
        StorySystem::clear();
    }
    void TearDown() override
    {
        Entity::dealloc();
        StorySystem::clear();
    }
};

TEST_F(StoryStatus, AReportLastsUntilTheEndOfTheNextStoryStep)
{
    StorySystem::setStatus("doorUnlocked", true);
    StorySystem::setStatus("bombExploding", false);
    // A status with an empty name is dropped: it reads back false although it was set to true.
    StorySystem::setStatus("", true);
    EXPECT_TRUE(StorySystem::getStatus("doorUnlocked"));
    EXPECT_FALSE(StorySystem::getStatus("bombExploding"));
    EXPECT_FALSE(StorySystem::getStatus("doorLocked"));
    EXPECT_FALSE(StorySystem::getStatus(""));
    StorySystem::tick(1.0 / 60);
    EXPECT_FALSE(StorySystem::getStatus("doorUnlocked"));

    // A later report of the same name wins; clearing the story forgets it.
    StorySystem::setStatus("swordReady", true);
    StorySystem::setStatus("swordReady", false);
    EXPECT_FALSE(StorySystem::getStatus("swordReady"));
    StorySystem::setStatus("swordReady", true);
    StorySystem::clear();
    EXPECT_FALSE(StorySystem::getStatus("swordReady"));
}

TEST_F(StoryStatus, AnEntitysStatusIsNamedAfterItInLowerCase)
{
    const uint32_t smith = Entity::create();
    Entity::addComponent(NameComponent::cid, smith, new NameComponent("SmithWorker0"));
    const uint32_t nameless = Entity::create();

    StorySystem::setStatus(smith, "Heal", true);
    StorySystem::setStatus(nameless, "Heal", true);
    // Neither the nameless entity nor entity 0 may leave a bare "Heal" behind.
    StorySystem::setStatus(0u, "Heal", true);
    StorySystem::setStatus(smith, "", true);
    // Just the entity's name is lowered: "SmithWorker0" and "Heal" join as "smithworker0Heal", the
    // capital H kept.
    EXPECT_TRUE(StorySystem::getStatus("smithworker0Heal"));
    EXPECT_FALSE(StorySystem::getStatus("Heal"));
    EXPECT_FALSE(StorySystem::getStatus("smithworker0"));
}

}  // namespace
