// Services the creatures' behaviour leans on: a sprite's facing, the
// equipment slot of an item family, and creatures made from their profiles.
#include <gtest/gtest.h>

#include "game/systems/CombatFixture.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "components/ProfileComponent.h"
#include "support/Owned.h"

namespace {

using CreatureServices = CombatFixture;

// The flipX field holds the side that is wished for, the sprite the side that is shown. A flip
// starts the cooldown, and until that has passed a new direction changes the wish alone.
TEST_F(CreatureServices, TheSpriteFacesADirectionAtMostOncePerCooldown)
{
    RenderComponent render;
    // Shown only while its sprite stands in a tree.
    Sprite* sprite = new Sprite();
    // The stage keeps its own reference to the sprite. The one from new belongs to the test, which
    // gives it back further down, after the component has let go of the pointer.
    auto stage = testsupport::retained(gx::Node::create());
    stage->addChild(sprite);
    render.sprite = sprite;

    render.setFlipX(kCompassSW);
    EXPECT_TRUE(sprite->isFlippedX()) << "a westward part faces west";
    EXPECT_EQ(render.flipCooldown, RenderComponent::kFlipCooldown);
    render.setFlipX(kCompassE);
    EXPECT_TRUE(sprite->isFlippedX()) << "too soon: only wished";
    EXPECT_FALSE(render.flipX);
    render.flipCooldown = 0;
    // The cooldown is clear here, so nothing but the direction holds the flip back. These two
    // calls do not start it either, or the turn to the northeast below would come too soon.
    render.setFlipX(kCompassN);
    render.setFlipX(kCompassNone);
    EXPECT_TRUE(sprite->isFlippedX()) << "north and none have no side to face";
    render.setFlipX(kCompassNE);
    EXPECT_FALSE(sprite->isFlippedX());
    render.flipCooldown = 0;
    // The cooldown is cleared first, so that the flag is the only thing that can stop this flip.
    render.flags |= RenderComponent::kNoFlipX;
    render.setFlipX(true);
    EXPECT_FALSE(sprite->isFlippedX()) << "never flipped";

    render.sprite = nullptr;
    sprite->release();
    RenderComponent hidden;
    hidden.setFlipX(true);
    EXPECT_FALSE(hidden.flipX) << "nothing shown, nothing wished";
}

// The index counts slots from 0 and is -1 when there is no match or the gear is inactive. Item 30
// is not worn itself but finds slot 2, where item 29 of its family sits. Item 0 stands for an
// empty slot, and the first of the three, slot 1, is given.
TEST_F(CreatureServices, AnItemIsFoundOnTheSlotOfItsFamily)
{
    GearComponent gear;
    EXPECT_EQ(gear.getEquipIndex(16), -1) << "inactive";
    gear.active = true;
    gear.equipped = {9, 0, 29, 16, 0, 0};  // sword, -, blink, top hat
    EXPECT_EQ(gear.getEquipIndex(16), 3);
    EXPECT_EQ(gear.getEquipIndex(30), 2) << "a better blink goes where the blink is";
    EXPECT_EQ(gear.getEquipIndex(0), 1) << "the first empty slot";
    EXPECT_EQ(gear.getEquipIndex(22), -1);
    InputComponent input;
    input.setCooldowns(0.75);
    for (double c : input.cooldowns) {
        EXPECT_EQ(c, 0.75);
    }
}

// Values written as a range in the profile are blended by the difficulty. At 0.5, 4-12 hearts
// become 8, which is 32 quarters; a damage of 1-3 becomes 2 hearts, or 8; a speed of 20 to 60
// becomes 40.
TEST_F(CreatureServices, ACreatureIsMadeFromItsProfileAtItsDifficulty)
{
    ValTree tree;
    tree.parseData("attributes\n"
                   "\tcollision\n\t\tcategory  foe\n\t\tmask  none\n\t\tsize  8,8,8\n\t\tdamage  1-3\n"
                   "\tmove\n\t\tmask  static\n\t\tspeed  20,20,0-60,60,0\n"
                   "\tinput\n\t\tflags  e,w\n"
                   "\thealth\n\t\thp  4-12\n"
                   "\tai\n\t\tflags  noSleep\n"
                   "behavior\n\tsequence\n");
    // Puts the tree on record under this name. createAI() is given the name alone, so this has to
    // happen before the first creature is made.
    Profile::get("Warden", tree);
    Area& area = Area::area();
    // In play a creature keeps the place it is given (while the area is
    // being built it is fitted to a free one instead).
    area.active = true;
    const uint32_t spawner = Entity::create();
    attach(spawner, new AIComponent(kMoodAlert)).flags = AIComponent::kRunWhilePaused;

    // The 0.25 is the intelligence and the 0.5 the difficulty; they differ so that a mix-up would
    // show.
    const uint32_t eid = area.createAI("Warden", V3f(50, 60, 0), true, spawner, 0, 0.25f, 0.5f, 0);
    ASSERT_NE(eid, 0u);
    System::Ent made(eid);
    EXPECT_EQ(made.profile->profile->getTitle(), "Warden");
    EXPECT_EQ(made.position->pos, V3f(50, 60, 0));
    EXPECT_EQ(made.health->maxHp, 32) << "halfway along 4-12 hearts";
    EXPECT_EQ(made.health->hp, 32);
    EXPECT_EQ(made.collision->damage, 8);
    EXPECT_EQ(made.input->flags, 0x44u);
    EXPECT_EQ(made.move->speed, V3f(40, 40, 0));
    EXPECT_TRUE(made.ai->behavior->isValid());
    EXPECT_EQ(made.ai->intelligence, 0.25);
    EXPECT_EQ(made.ai->flags, AIComponent::kNoSleep | AIComponent::kRunWhilePaused) << "the spawner lends its pause rule";
    EXPECT_EQ(area.entities.back(), eid);

    // Beyond the ends the difficulty is held at 1; a negative one comes
    // from the level (the overworld's maze, blank here: 0).
    const uint32_t hard = area.createAI("Warden", V3f(50, 60, 0), true, 0, 1, 2.0f, 2.0f, 0);
    EXPECT_EQ(System::Ent::getHealth(hard).maxHp, 48);
    EXPECT_EQ(System::Ent::getAI(hard).flags, AIComponent::kNoSleep);
    const uint32_t derived = area.createAI("Warden", V3f(50, 60, 0), true, 0, 2, -1.0f, -1.0f, 0);
    EXPECT_EQ(System::Ent::getHealth(derived).maxHp, 16);
    EXPECT_EQ(System::Ent::getAI(derived).intelligence, 0.0);

    // An empty name and an unknown one both give 0, the id that stands for no entity, so callers
    // have to test for it.
    EXPECT_EQ(area.createAI("", V3f(1, 1, 0), true, 0, 0, 0, 0, 0), 0u);
    EXPECT_EQ(area.createAI("NoSuchProfile", V3f(1, 1, 0), true, 0, 0, 0, 0, 0), 0u);
}

}  // namespace
