// The inventory's slot searches and key counts.
#include <gtest/gtest.h>

#include "base/Constants.h"
#include "components/GearComponent.h"

namespace {

TEST(GearSlots, AnItemIsFoundOnItsOwnSlotOrOnOneOfTheSameKind)
{
    GearComponent gear;
    gear.active = true;
    gear.equipped = {9, 0, 120, 30, 160, 170};  // sword, empty, a bomb bag, a blink, a map, a compass
    struct Case {
        ItemType item;
        int slot;
    };
    const Case cases[] = {
        {9, 0},    {0, 1},    {22, 2},   {118, 2}, {130, 2},  // bombs and any bomb bag
        {29, 3},   {31, 3},   {152, 4},  {165, 4}, {166, 5}, {179, 5},
        {23, -1},  {131, -1}, {16, -1},  {10, -1},  // super-bombs, top hat, cactus: not equipped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gear.getEquipIndex(c.item), c.slot) << c.item;
    }
    gear.equipped[1] = 134;  // a cactus bag stands for the cactus
    EXPECT_EQ(gear.getEquipIndex(10), 1);
    EXPECT_EQ(gear.getEquipIndex(0), -1) << "no empty slot left";
    gear.active = false;
    EXPECT_EQ(gear.getEquipIndex(9), -1);
}

TEST(GearSlots, KeysCountOnlyUnspentOnesOfTheLevelAsked)
{
    GearComponent gear;
    gear.active = true;
    gear.counts[Constants::getItemTypeForDungeonKey(3, 1)] = 2;
    gear.counts[Constants::getItemTypeForDungeonKey(3, 4)] = 2;
    gear.counts[Constants::getItemTypeForDungeonKey(3, 8)] = 1;  // spent
    gear.counts[Constants::getItemTypeForDungeonKey(4, 1)] = 2;
    EXPECT_EQ(gear.countKeys(3), 2);
    EXPECT_EQ(gear.countKeys(4), 1);
    EXPECT_EQ(gear.countKeys(5), 0);
    EXPECT_EQ(gear.countKeys(0), 0) << "the overworld has no keys";
    EXPECT_EQ(gear.countKeys(-2), 0);
    gear.active = false;
    EXPECT_EQ(gear.countKeys(3), 0);
}

}  // namespace
