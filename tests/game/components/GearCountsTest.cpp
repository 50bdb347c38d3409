// The inventory's counting rules: what one more of an item does, the
// maxima its containers and sacks allow, the family counts, the item that
// stands for another in the displays, flasks and fire.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "components/GearComponent.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "world/World.h"

namespace {

constexpr ItemType kDiamond = 2;
constexpr ItemType kSack = 6;
constexpr ItemType kSack2 = 7;
constexpr ItemType kSack3 = 8;
constexpr ItemType kSword = 9;
constexpr ItemType kCactus = 10;
constexpr ItemType kFire = 11;
constexpr ItemType kTophat = 16;
constexpr ItemType kFireTophat = 17;
constexpr ItemType kBomb = 22;
constexpr ItemType kSuperBomb = 23;
constexpr ItemType kFireBomb = 24;
constexpr ItemType kBlink = 29;
constexpr ItemType kBlink2 = 30;
constexpr ItemType kBlink3 = 31;
constexpr ItemType kFireBlink = 32;
constexpr ItemType kLighter = 53;
constexpr ItemType kCup = 56;
constexpr ItemType kShield2 = 60;
constexpr ItemType kVozLight = 88;
constexpr ItemType kQuarter1 = 110;
constexpr ItemType kQuarter2 = 111;
constexpr ItemType kBombBag1 = 118;
constexpr ItemType kBombBag2 = 119;
constexpr ItemType kBombBag3 = 120;
constexpr ItemType kBombBag8 = 125;
constexpr ItemType kSuperBag1 = 131;
constexpr ItemType kCactusBag1 = 134;
constexpr ItemType kFlaskEmpty1 = 143;
constexpr ItemType kFlaskEmpty2 = 144;
constexpr ItemType kFlaskFull1 = 146;
constexpr ItemType kFlaskFull3 = 148;
constexpr ItemType kMap3 = 155;
constexpr ItemType kMap4 = 156;
constexpr ItemType kCompass3 = 169;

const V3i kLevel4Area(1, 1, 4);

// Wraps the Constants lookup so the tests can name a key by level and number. The lookup spans
// more than door keys: FamilyCountsAndTheFirstHeld uses numbers 9 and 10 of level 4 as input for
// countSwitches.
ItemType key(int level, int n)
{
    return Constants::getItemTypeForDungeonKey(level, n);
}

// Puts each test on a level 4 area with no heroes yet. Tests set up their hero through
// hero(counts), then call the inventory and read its counts back. Counts are public and often
// written directly, which skips the maxima until clamp runs.
class GearCounts : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        // Takes one entity before any hero exists, so the hero is not the first entity allocated
        // after the clear. The table loops below repeat the same clear-then-alloc pair for every
        // row.
        Entity::alloc();
        gametest::addArea(kLevel4Area);
        // The position matters to the results: the displayed key quantity depends on the level
        // stood on, so DisplayedQuantitiesComeFromTheFamilyCounts relies on this being level 4.
        World::setPos(kLevel4Area);
        GameScene::setMapPositions({});
    }
    void TearDown() override { gametest::clearEntities(); }

    // Hero 0 holding those counts; its inventory.
    static GearComponent& hero(const std::map<ItemType, int>& counts)
    {
        // The hero is read back by index 0 and not from what addHero returns. A loop that builds
        // several heroes therefore clears the entities first, and takes a new reference
        // afterwards.
        gametest::addHero(counts);
        return *GameScene::hero(0)->gear;
    }
};

TEST_F(GearCounts, IncrementFollowsEachFamilysRule)
{
    // The expected field is the count after the increment, not the amount added, so a row that is
    // already full expects its starting count again.
    struct Case {
        const char* name;
        std::map<ItemType, int> held;
        ItemType item;
        int value;  // the price paid
        int expected;
    };
    // One bomb container allows 4 bombs. A bought bomb on top of 3 would make 3 + 4 = 7 and is cut
    // to 4, and without a container the maximum is 0, so nothing remains. Keys and the sword do
    // not step by one but jump to their maximum: a key goes from absent, or from 1, straight to 2,
    // and the sword from 1 to 3.
    const Case cases[] = {
        {"a found bomb adds two", {{kBombBag1, 1}}, kBomb, 0, 2},
        {"a bought bomb adds four", {{kBombBag1, 1}}, kBomb, 5, 4},
        {"bombs stop at the containers' maximum", {{kBombBag1, 1}, {kBomb, 3}}, kBomb, 5, 4},
        {"no bomb without a container", {}, kBomb, 5, 0},
        {"a found super bomb adds one", {{kSuperBag1, 1}}, kSuperBomb, 0, 1},
        {"a bought super bomb adds three", {{kSuperBag1, 1}}, kSuperBomb, 1, 3},
        {"a found cactus adds one", {{kCactusBag1, 1}}, kCactus, 0, 1},
        {"a bought cactus adds three", {{kCactusBag1, 1}}, kCactus, 2, 3},
        {"a key fills to its table maximum", {}, key(4, 1), 0, 2},
        {"a key taken twice stays at two", {{key(4, 1), 2}}, key(4, 1), 0, 2},
        {"a spent key taken again is whole", {{key(4, 1), 1}}, key(4, 1), 0, 2},
        {"the sword fills to three", {{kSword, 1}}, kSword, 0, 3},
        {"a diamond adds one", {{kDiamond, 10}}, kDiamond, 0, 11},
        {"diamonds stop at 255 without a sack", {{kDiamond, 255}}, kDiamond, 0, 255},
        {"a sack is had once", {{kSack, 1}}, kSack, 0, 1},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Entity::alloc();
        GearComponent& gear = hero(c.held);
        // The result is true even when the count does not rise, as with 255 diamonds and no sack.
        // Callers can't read it as "something was gained".
        EXPECT_TRUE(gear.increment(c.item, c.value)) << c.name;
        EXPECT_EQ(gear.count(c.item), c.expected) << c.name;
        // Having an entry and having a count are different things: the bomb without a container
        // ends at 0 and still counts as once had.
        EXPECT_TRUE(gear.maybeHad(c.item)) << c.name << ": an increment leaves an entry";
    }
}

// Two separate refusals: item 0 on a real hero's inventory, and a valid item on a
// default-constructed one. Both must return false and leave no entry behind, since an entry alone
// would make maybeHad true.
TEST_F(GearCounts, IncrementRefusesItemZeroAndTheBlankInventory)
{
    GearComponent& gear = hero({});
    EXPECT_FALSE(gear.increment(0, 1));
    EXPECT_TRUE(gear.counts.empty());
    GearComponent blank;
    EXPECT_FALSE(blank.increment(kSword, 0));
    EXPECT_TRUE(blank.counts.empty());
}

TEST_F(GearCounts, IncrementEquipsWhatItMayButNeverTheCup)
{
    GearComponent& gear = hero({});
    ASSERT_TRUE(gear.increment(kSword, 0));
    EXPECT_EQ(gear.equipped[0], kSword) << "the sword goes on its own button";
    // The cup is counted like other items but stays off the buttons, although five slots are still
    // free after the sword.
    ASSERT_TRUE(gear.increment(kCup, 0));
    EXPECT_EQ(gear.count(kCup), 1);
    EXPECT_FALSE(gear.isEquipped(kCup));
}

TEST_F(GearCounts, MaximaFollowContainersSacksAndFlasks)
{
    struct Case {
        const char* name;
        std::map<ItemType, int> held;
        ItemType item;
        int expected;
    };
    // Bombs get 4 per container, so three give 12. Diamonds start at 255 and gain 256 per sack:
    // 511, 767, 1023. Which sacks are held does not matter, just how many; kSack2 alone gives the
    // same 511 as any single one. An empty flask is limited by its own full form: kFlaskFull1
    // brings kFlaskEmpty1 down to 0, while kFlaskFull3 leaves it at 1.
    const Case cases[] = {
        {"three bomb containers: twelve bombs", {{kBombBag1, 1}, {kBombBag2, 1}, {kBombBag3, 1}}, kBomb, 12},
        {"no bomb container: no bomb", {}, kBomb, 0},
        {"one super-bomb container", {{kSuperBag1, 1}}, kSuperBomb, 3},
        {"one cactus container", {{kCactusBag1, 1}}, kCactus, 3},
        {"no sack", {}, kDiamond, 255},
        {"one sack", {{kSack2, 1}}, kDiamond, 511},
        {"two sacks", {{kSack, 1}, {kSack3, 1}}, kDiamond, 767},
        {"three sacks", {{kSack, 1}, {kSack2, 1}, {kSack3, 1}}, kDiamond, 1023},
        {"an empty flask alone", {}, kFlaskEmpty1, 1},
        {"the same flask full", {{kFlaskFull1, 1}}, kFlaskEmpty1, 0},
        {"another flask full", {{kFlaskFull3, 1}}, kFlaskEmpty1, 1},
        {"any other item: its table maximum", {}, kTophat, 2},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Entity::alloc();
        // The maximum is worked out from the other items held; the item asked about need not be
        // held itself.
        EXPECT_EQ(hero(c.held).getMax(c.item), c.expected) << c.name;
    }
}

TEST_F(GearCounts, TheClampFollowsTheMaximaAsTheyChange)
{
    // 1023 is exactly 255 + 3 * 256, so the first clamp must change nothing.
    GearComponent& gear = hero({{kSack, 1}, {kSack2, 1}, {kSack3, 1}, {kDiamond, 1023}});
    gear.clamp();
    EXPECT_EQ(gear.count(kDiamond), 1023);
    // The sacks are set to 0 and not erased, which shows that a sack raises the maximum through
    // its count and not through its entry. Lowering the sacks leaves the diamonds at 1023 until
    // clamp is called again.
    gear.counts[kSack2] = 0;
    gear.counts[kSack3] = 0;
    gear.clamp();
    EXPECT_EQ(gear.count(kDiamond), 511) << "one sack left";

    // Direct writes can create a state the maxima forbid, here both forms of one flask. The clamp
    // settles it by dropping the empty form, whose maximum is 0 while the full one is held.
    gear.counts[kFlaskEmpty1] = 1;
    gear.counts[kFlaskFull1] = 1;
    gear.clamp();
    EXPECT_EQ(gear.count(kFlaskEmpty1), 0) << "a flask is never both full and empty";
    EXPECT_TRUE(gear.maybeHad(kFlaskEmpty1)) << "clamped to 0, the entry stays";
}

// A key's count is a state: 2 is unspent, 1 is spent, and no entry means never found. countKeys
// looks for the first state, maybeHad for an entry.
TEST_F(GearCounts, KeysCountOnlyWhileUnspentButStayHad)
{
    GearComponent& gear = hero({});
    gear.increment(key(4, 2), 0);
    gear.increment(key(4, 2), 0);
    EXPECT_EQ(gear.count(key(4, 2)), 2);
    // One key with a count of 2 is one usable key, so countKeys gives 1 and not 2.
    EXPECT_EQ(gear.countKeys(4), 1);
    gear.counts[key(4, 2)] = 1;  // used on a door
    EXPECT_EQ(gear.countKeys(4), 0);
    EXPECT_TRUE(gear.maybeHad(key(4, 2)));
    EXPECT_FALSE(gear.maybeHad(key(4, 3)));
    EXPECT_EQ(gear.countKeys(0), 0) << "the overworld has no keys";
}

TEST_F(GearCounts, FamilyCountsAndTheFirstHeld)
{
    // For quarters, maps and compasses a count of 2 is whole and 1 is spent, so of the two
    // quarters and the two maps just one each is counted. Blinks, shields and lights count from 1
    // up. Items 67 (once) and 80 (twice) give a countSarira of 2, not 3, because it counts items
    // and not their quantities.
    GearComponent& gear = hero({{kQuarter1, 2}, {kQuarter2, 1}, {kMap3, 2}, {kMap4, 1}, {kCompass3, 2},
                                {kBlink, 1}, {kBlink3, 1}, {kShield2, 1}, {kVozLight, 1}, {67, 1}, {80, 2},
                                {kFlaskEmpty2, 1}, {kFlaskFull3, 1}, {key(4, 9), 1}, {key(4, 10), 0},
                                {kFireTophat + 2, 1}, {kFireBlink + 1, 1}, {38, 1}, {41, 1}, {94, 1}});
    EXPECT_EQ(gear.countLifeContainerQuarters(), 1) << "a spent quarter does not count";
    EXPECT_EQ(gear.countMaps(), 1);
    EXPECT_EQ(gear.countCompasses(), 1);
    EXPECT_EQ(gear.countBlinks(), 2);
    EXPECT_EQ(gear.countShields(), 1);
    EXPECT_EQ(gear.countVozLights(), 1);
    EXPECT_EQ(gear.countSarira(), 2);
    EXPECT_EQ(gear.countEmptyFlasks(), 1);
    EXPECT_EQ(gear.countFullFlasks(), 1);
    EXPECT_EQ(gear.getEmptyFlask(), kFlaskEmpty2);
    EXPECT_EQ(gear.getFullFlask(), kFlaskFull3);
    // Number 9 has a count of 1 and is counted, where a door key with 1 would be spent. Number 10
    // has an entry of 0 and is not counted.
    EXPECT_EQ(gear.countSwitches(4), 1) << "switches count when found at all";
    EXPECT_EQ(gear.findCraftedTophat(), kFireTophat + 2);
    EXPECT_EQ(gear.findCraftedBlink(), kFireBlink + 1);
    // Both 38 and 41 are held, so the answer shows the search order and not merely that something
    // was found.
    EXPECT_EQ(gear.findCraftedGhostSword(), 41) << "the strongest first";
    EXPECT_EQ(gear.findCraftedVozShield(), 94);
    // kBlink is held once and listed twice, and kBlink2 is absent: 1 + 1 + 0 = 2. The list is not
    // reduced to distinct items, so callers must not pass repeats by accident.
    EXPECT_EQ(gear.count(std::vector<ItemType>{kBlink, kBlink, kBlink2}), 2) << "listed twice counts twice";
    EXPECT_EQ(gear.count(std::vector<ItemType>{}), 0);
}

TEST_F(GearCounts, DisplayedQuantitiesComeFromTheFamilyCounts)
{
    GearComponent& gear = hero({{kQuarter1, 2}, {kQuarter2, 1}, {kMap3, 2}, {kMap4, 1}, {key(4, 1), 2},
                                {key(4, 2), 1}, {key(3, 1), 2}, {kBombBag1, 1}, {kBombBag2, 1}, {kBomb, 7}});
    EXPECT_EQ(gear.getDisplayableQuantity(kQuarter2), 1) << "the spent quarter is not shown";
    EXPECT_EQ(gear.getDisplayableQuantity(kMap4), 1) << "the spent map is not shown";
    // Key 5 itself is not held. Any key of the level shows the level's total: key 1 is unspent and
    // key 2 spent, which makes 1.
    EXPECT_EQ(gear.getDisplayableQuantity(key(4, 5)), 1) << "the unspent keys of the level stood on";
    EXPECT_EQ(gear.getDisplayableQuantity(key(3, 1)), 0) << "a key of level 3 while on level 4";
    // The container asked about is not held either; the figure is the number of bomb containers,
    // here two.
    EXPECT_EQ(gear.getDisplayableQuantity(kBombBag8), 2);
    EXPECT_EQ(gear.getDisplayableQuantity(kBomb), 7);
    EXPECT_EQ(gear.getDisplayableQuantity(kTophat), 0);
}

TEST_F(GearCounts, TheDisplayItemStandsForItsFamily)
{
    struct Case {
        const char* name;
        std::map<ItemType, int> held;
        ItemType item;
        ItemType expected;
    };
    // For blinks, shields, sacks and lights the number held picks the member: blinks 1 and 3 make
    // two, so the second, kBlink2, is shown though it is not held. Shield 60 alone gives the
    // first, 59. With none held the item stands for itself. A container nobody holds yet shows
    // what it would carry, and after the first one is held it shows kBombBag1.
    const Case cases[] = {
        {"a bomb container while none is held", {}, kBombBag8, kBomb},
        {"a bomb container while one is held", {{kBombBag3, 1}}, kBombBag8, kBombBag1},
        {"a super-bomb container while none is held", {}, 133, kSuperBomb},
        {"a cactus container while none is held", {}, 140, kCactus},
        {"blinks: the level reached", {{kBlink, 1}, {kBlink3, 1}}, kBlink, kBlink2},
        {"no blink held", {}, kBlink3, kBlink3},
        {"shields", {{kShield2, 1}}, 61, 59},
        {"sacks", {{kSack3, 1}, {kSack, 1}}, kSack, kSack2},
        {"companion lights", {{kVozLight, 1}}, 90, kVozLight},
        {"a map", {}, kMap4, 153},
        {"a key", {}, key(5, 3), 180},
        {"anything else", {}, kFire, kFire},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Entity::alloc();
        EXPECT_EQ(hero(c.held).filterItemType(c.item), c.expected) << c.name;
    }
    gametest::clearEntities();
    Entity::alloc();
    GearComponent& gear = hero({{kBlink2, 1}});
    // One blink is held and the answer is that very blink, not the first of the family as counting
    // would give. An item that is no blink passes through unchanged.
    EXPECT_EQ(gear.filterBlinkType(kBlink3), kBlink2);
    EXPECT_EQ(gear.filterBlinkType(kFire), kFire);
}

TEST_F(GearCounts, AFlaskTurnsIntoItsOtherState)
{
    GearComponent& gear = hero({{kFlaskEmpty1, 1}});
    // Using a flask moves its count to the paired form, so the two counts swap between 1 and 0 and
    // never add up to 2. A second use brings back the first state.
    EXPECT_TRUE(gear.useFlask(kFlaskEmpty1));
    EXPECT_EQ(gear.count(kFlaskEmpty1), 0);
    EXPECT_EQ(gear.count(kFlaskFull1), 1);
    EXPECT_TRUE(gear.useFlask(kFlaskFull1));
    EXPECT_EQ(gear.count(kFlaskEmpty1), 1);
    EXPECT_EQ(gear.count(kFlaskFull1), 0);
    EXPECT_FALSE(gear.useFlask(kFire));
    EXPECT_FALSE(GearComponent().useFlask(kFlaskEmpty1));
}

TEST_F(GearCounts, FireIsLitWithTheFirstFieryItemUnlessItIsABombOrBlink)
{
    struct Case {
        const char* name;
        std::map<ItemType, int> held;
        ItemType fiery;
        bool canLight;
    };
    // The search stops at the first fiery item in a fixed order, and canLightFire judges that item
    // alone. A fire bomb therefore hides the fire top hat, which could light a fire by itself,
    // while the lighter comes before the bomb and keeps lighting possible.
    const Case cases[] = {
        {"nothing fiery", {{kTophat, 2}}, 0, false},
        {"the fire top hat alone", {{kFireTophat, 1}}, kFireTophat, true},
        {"the fire bomb before the fire top hat", {{kFireTophat, 1}, {kFireBomb, 1}}, kFireBomb, false},
        {"the fire blink", {{kFireBlink, 1}}, kFireBlink, false},
        {"the lighter before the fire bomb", {{kLighter, 1}, {kFireBomb, 1}}, kLighter, true},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        Entity::alloc();
        GearComponent& gear = hero(c.held);
        EXPECT_EQ(gear.findFieryEquipment(), c.fiery) << c.name;
        EXPECT_EQ(gear.canLightFire(), c.canLight) << c.name;
    }
}

}  // namespace
