// What a creature drops: one draw of the seeded table against the chance
// of a drop, then the first item whose cumulative threshold exceeds it and
// that the player could take.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/Kit_random.h"
#include "game/systems/MechanismFixture.h"
#include "base/ValTree.h"
#include "components/HealthComponent.h"

namespace {

class SpawnItem : public MechanismFixture {
protected:
    void SetUp() override
    {
        MechanismFixture::SetUp();
        seedDrands(1234);
        _creature = Entity::create();
    }
    // The value the next drandf01 gives, leaving the sequence where it is.
    static float nextDraw()
    {
        const Kit::DrandIndexGuard keep;
        return drandf01();
    }
    static ValTree table(const std::string& text)
    {
        ValTree tree;
        tree.parseData(text);
        return tree.getFirstChild();
    }
    // Every draw here takes the same value of the table, nextDraw().
    ItemType draw(const std::string& text)
    {
        const Kit::DrandIndexGuard keep;
        return HealthComponent::getSpawnItem(_creature, table(text));
    }
    // Exactly the value as text, so that a threshold can equal a draw.
    static std::string num(double v)
    {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    uint32_t _creature = 0;
};

TEST_F(SpawnItem, TheChanceAndTheThresholdsAreComparedAsTheyShould)
{
    const float r = nextDraw();
    ASSERT_GT(r, 0.01f);
    // A drop happens when the draw does not exceed the chance.
    EXPECT_EQ(draw("spawnItem  " + num(r * 0.999) + "\n\tlife  1\n"), 0);
    EXPECT_EQ(draw("spawnItem  " + num(r * 1.001) + "\n\tlife  1\n"), kItemLife);
    EXPECT_EQ(draw("spawnItem  0\n\tlife  1\n"), 0) << "no chance at all";
    // With certainty the draw itself is compared, and a threshold equal to it
    // does not take it.
    EXPECT_EQ(draw("spawnItem  1\n\tlife  " + num(r) + "\n\tdiamond  1\n"), kItemDiamond);
    EXPECT_EQ(draw("spawnItem  1\n\tlife  " + num(r * 1.001) + "\n\tdiamond  1\n"), kItemLife);
    // The draw is scaled by the chance: half the chance, twice the reach.
    EXPECT_EQ(draw("spawnItem  " + num(r * 1.001) + "\n\tlife  0.9995\n\tdiamond  1\n"), kItemLife);
    EXPECT_EQ(draw("spawnItem  " + num(r * 1.001) + "\n\tlife  0.998\n\tdiamond  1\n"), kItemDiamond);
    EXPECT_EQ(draw("spawnItem  1\n\tlife  0\n\tdiamond  0\n"), 0) << "no threshold above the draw";
}

TEST_F(SpawnItem, ItemsThePlayerCannotTakeArePassedOver)
{
    const char* bombs = "spawnItem  1\n\tbomb  1\n\tsuperBomb  1\n\tcactus  1\n\tlife  1\n";
    EXPECT_EQ(draw(bombs), kItemLife) << "no containers";
    gear(_hero).counts[131] = 1;  // a super-bomb container
    EXPECT_EQ(draw(bombs), kItemSuperBomb);
    gear(_hero).counts[118] = 1;  // a bomb container
    EXPECT_EQ(draw(bombs), kItemBomb);

    // A theft takes diamonds only from a player who has them.
    const char* theft = "stealItem  1\n\tdiamond5  1\n\tdiamond  1\n\tlife  1\n";
    EXPECT_EQ(draw(theft), kItemLife);
    gear(_hero).counts[kItemDiamond] = 4;
    EXPECT_EQ(draw(theft), kItemDiamond) << "five only from more than four";
    gear(_hero).counts[kItemDiamond] = 5;
    EXPECT_EQ(draw(theft), kItemDiamond5);
    gear(_hero).counts[kItemDiamond] = 0;
    EXPECT_EQ(draw("spawnItem  1\n\tdiamond5  1\n"), kItemDiamond5) << "a drop is no theft";
}

TEST_F(SpawnItem, ANullTableReadsTheProfileAndNoPlayerGetsNothing)
{
    EXPECT_EQ(HealthComponent::getSpawnItem(_creature, ValTree()), 0) << "no profile";
    profile(_creature, "Dropper", "attributes\n\thealth\n\t\tspawnItem  1\n\t\t\tcactus  0.5\n\t\t\tlife  1\n");
    EXPECT_EQ(HealthComponent::getSpawnItem(_creature, ValTree()), kItemLife);

    Game::setMyPlayerEid(0, 0);
    EXPECT_EQ(draw("spawnItem  1\n\tlife  1\n"), 0) << "without a player's gear";
    Game::setMyPlayerEid(_hero, 0);
}

}  // namespace
