// The gear screen's list of items over hand-made inventories: families
// shown once, numbered families as the member the count reached, spent
// items left out, the sword left out where the hero has none, equipped
// items first.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "components/GearComponent.h"
#include "front/Interfaces.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"

namespace {

using GearItemList = std::vector<std::pair<ItemType, bool>>;

struct GearCase {
    const char* name;
    std::map<ItemType, int> counts;
    uint64_t areaFlags;
    GearItemList expected;
};

class GearItems : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        Entity::alloc();
    }
    void TearDown() override { gametest::clearEntities(); }
};

TEST_F(GearItems, FamiliesSpentItemsAndTheSwordlessAreaByTable)
{
    const GearCase cases[] = {
        // blink and blink2 held: one entry, blink2 (28 + 2), active.
        {"blinks", {{29, 1}, {30, 1}}, 0, {{30, false}}},
        // Five life containers: one passive entry for the family.
        {"life containers", {{99, 1}, {100, 1}, {101, 1}, {102, 1}, {103, 1}}, 0, {{99, true}}},
        // A spent barrel (depletable, useless spent, count 1) has no entry;
        // a charged one has.
        {"spent barrel", {{64, 1}, {10, 1}}, 0, {{10, false}}},
        {"charged barrel", {{64, 2}}, 0, {{64, true}}},
        // No sword where the area takes it away; elsewhere it is listed.
        {"swordless", {{9, 1}, {16, 1}}, kFlagSwordless, {{16, false}}},
        {"sword", {{9, 1}, {16, 1}}, 0, {{9, false}, {16, false}}},
        // Two shields: shield2; the companion's remains while it lives: none.
        {"shields", {{59, 1}, {61, 1}}, 0, {{60, true}}},
        {"companion alive", {{84, 1}, {85, 2}}, 0, {}},
        {"companion remains", {{85, 2}}, 0, {{85, true}}},
    };
    for (const GearCase& c : cases) {
        SCOPED_TRACE(c.name);
        Area& area = gametest::addArea(V3i(0, 0, 1), c.areaFlags);
        GearComponent gear("Vod");
        gear.counts = c.counts;
        GearItemList items;
        Interfaces::getGearItems(area, gear, items);
        EXPECT_EQ(items, c.expected);
        World::clearWorld();
    }
}

TEST_F(GearItems, EquippedItemsComeFirstAndAreNotListedTwice)
{
    Area& area = gametest::addArea(V3i(0, 0, 1));
    GearComponent gear("Vod");
    gear.counts = {{9, 1}, {16, 1}, {22, 3}, {53, 1}};
    gear.equipped = {53, 22, 0, 0, 0, 0};
    GearItemList items;
    Interfaces::getGearItems(area, gear, items);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].first, 53);
    EXPECT_EQ(items[1].first, 22);
    EXPECT_EQ(items[2].first, 9);
    EXPECT_EQ(items[3].first, 16);
    for (const auto& [item, passive] : items) {
        EXPECT_FALSE(passive) << item;
    }
}

}  // namespace
