// Items on the six buttons and the crafting bench, on hand-built areas: a
// plain level area and the ship's smith.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "world/World.h"
#include "components/GearComponent.h"

namespace {

constexpr ItemType kSword = 9;
constexpr ItemType kFire = 11;
constexpr ItemType kIce = 12;
constexpr ItemType kTophat = 16;
constexpr ItemType kBomb = 22;
constexpr ItemType kFireBomb = 24;
constexpr ItemType kBlink = 29;
constexpr ItemType kGhostSword = 37;
constexpr ItemType kIceSword = 39;
constexpr ItemType kFearSword = 42;
constexpr ItemType kLighter = 53;
constexpr ItemType kCup = 56;
constexpr ItemType kDroidsmith = 97;
constexpr ItemType kBombBag = 118;
constexpr ItemType kMap4 = 156;  // the map of level 4

const V3i kLevelArea(1, 1, 4);
const V3i kUnexplored(3, 3, 4);
const V3i kSmith(0, 0, -2);

// Builds three areas and starts on the plain level one. Equipping rules depend on place, so tests
// either pass an Area or move with at(), since calls such as autoUnequipItem and getCraftableItem
// take no area and go by the current position. The slots in equipped and ready run A, B, X, Y, L,
// R.
class GearEquip : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        Entity::alloc();
        gametest::addArea(kLevelArea);
        // A second area of level 4 that is never visited. It keeps the level partly unexplored,
        // without which a full map of level 4 would have no reason to be equippable.
        gametest::addArea(kUnexplored);
        // The pattern number is what makes an area the smith; the bench rules in these tests hang
        // on it.
        gametest::addArea(kSmith).pattern = 125;  // the ship's smith
        World::setPos(kLevelArea);
        GameScene::setMapPositions({});
    }
    void TearDown() override { gametest::clearEntities(); }

    // Hero 0 holding those counts; its inventory.
    static GearComponent& hero(const std::map<ItemType, int>& counts)
    {
        gametest::addHero(counts);
        return *GameScene::hero(0)->gear;
    }
    static void at(const V3i& pos) { World::setPos(pos); }
};

TEST_F(GearEquip, ObtainedItemsGoOnThePreferredOrTheFirstFreeSlotAndAreRemembered)
{
    GearComponent& gear = hero({{kSword, 3}, {kBomb, 4}, {kBombBag, 1}, {kLighter, 1}, {kCup, 1}});
    EXPECT_TRUE(gear.autoEquipItem(kSword));
    EXPECT_EQ(gear.equipped[0], kSword) << "the sword's own button is a";
    // Gives the bomb a remembered button that is already taken by the sword. The fallback search
    // visits X before B, so the bomb lands in index 2 although index 1 is free too.
    gear.buttons.emplace_back(kBomb, kButtonA);
    // Set beforehand to show that equipping clears the slot's ready flag, so a new item does not
    // inherit it from the old one.
    gear.ready[2] = true;
    EXPECT_TRUE(gear.autoEquipItem(kBomb));
    EXPECT_EQ(gear.equipped[2], kBomb) << "a is taken: the first free of A, X, B, Y, L, R";
    EXPECT_FALSE(gear.ready[2]);
    EXPECT_EQ(gear.getDefaultButton(kBomb), kButtonX);
    EXPECT_EQ(gear.buttons.back(), std::make_pair(kBomb, ButtonType(kButtonX)));
    // Remembering a new button replaces the item's older entry; the bomb moves from A to X and is
    // still listed once.
    EXPECT_EQ(std::count_if(gear.buttons.begin(), gear.buttons.end(), [](auto& b) { return b.first == kBomb; }), 1);

    EXPECT_FALSE(gear.autoEquipItem(kBomb)) << "already on a slot";
    EXPECT_FALSE(gear.autoEquipItem(kBombBag)) << "a bag stands for the bombs on their slot";
    EXPECT_FALSE(gear.autoEquipItem(kCup)) << "the cup is never put on by itself";
    EXPECT_FALSE(gear.autoEquipItem(kTophat)) << "not held";

    // The value 1 merely marks a slot as occupied. Index 2 is the sole gap, so the lighter has to
    // go there.
    gear.equipped = {kSword, 1, 0, 1, 1, 1};
    EXPECT_TRUE(gear.autoEquipItem(kLighter));
    EXPECT_EQ(gear.equipped[2], kLighter) << "its own slot L is taken: X is the only free one";
    gear.equipped[2] = 1;
    // The top hat is now held in full, so the refusal can come just from the lack of a free slot
    // and not from its count as before.
    gear.counts[kTophat] = 2;
    EXPECT_FALSE(gear.autoEquipItem(kTophat)) << "no free slot";

    gear.equipped = {kSword, 0, kBomb, 0, 0, 0};
    EXPECT_TRUE(gear.unequipItem(kBombBag)) << "a bag takes its bombs off";
    EXPECT_EQ(gear.equipped[2], 0);
    // False means nothing was taken off: the bombs already left with the bag above.
    EXPECT_FALSE(gear.unequipItem(kBomb));
    EXPECT_FALSE(gear.unequipItem(0));
}

// Checks canEquip for the same count in two places, because the answers often oppose each other:
// the sword works on the level but not at the smith, an element the other way round.
TEST_F(GearEquip, WhatMayBeEquippedDependsOnCountsAndPlace)
{
    GearComponent& gear = hero({{kSword, 1}, {kTophat, 1}, {kMap4, 1}, {kFire, 2}, {kBomb, 1}, {kBombBag, 1}});
    struct Case {
        ItemType item;
        int count;
        bool onLevel;
        bool atSmith;
    };
    const Case cases[] = {
        {kSword, 1, true, false},   // spent but works spent; never at the smith
        {kTophat, 1, true, false},  // spent, works spent; must be full to go on the bench
        {kTophat, 2, true, true},
        {kMap4, 1, false, false},   // a spent map
        {kMap4, 2, true, false},    // unexplored areas left on this level
        {kFire, 2, false, true},    // an element only goes on the bench
        {kFire, 1, false, false},
        {kBomb, 1, true, true},
        {kLighter, 0, false, false},
        {0, 1, false, false},
    };
    // All rows share one inventory, and each row overwrites just its own item's count. Earlier
    // rows therefore leave their last values in place, such as the top hat at 2 and the fire at 1.
    for (const Case& c : cases) {
        gear.counts[c.item] = c.count;
        EXPECT_EQ(gear.canEquip(c.item, Area::area(kLevelArea)), c.onLevel) << c.item << " x" << c.count;
        EXPECT_EQ(gear.canEquip(c.item, Area::area(kSmith)), c.atSmith) << c.item << " x" << c.count;
    }
    // One crafted bomb already held bars the plain bomb from the bench, although the same bomb was
    // accepted there in the table.
    gear.counts[kFireBomb] = 1;
    EXPECT_FALSE(gear.canEquip(kBomb, Area::area(kSmith))) << "a crafted bomb is held already";
    // The fire bomb is still held here, but the sword is no bench item anyway; the droid turns off
    // the smith's special rules and the sword is accepted again.
    gear.counts[kDroidsmith] = 1;
    EXPECT_TRUE(gear.canEquip(kSword, Area::area(kSmith))) << "with the droid the smith is a plain area";
    GearComponent blank;
    EXPECT_FALSE(blank.canEquip(kSword, Area::area(kLevelArea)));
}

TEST_F(GearEquip, UnusableItemsComeOffTheirSlots)
{
    GearComponent& gear = hero({{kSword, 3}, {kMap4, 1}, {kTophat, 1}, {kBomb, 0}, {kBombBag, 1}});
    gear.equipped = {kSword, kMap4, kTophat, kBomb, 0, 0};
    for (int slot = 0; slot < 6; ++slot) {
        // The result says that the index was valid, not that something came off. Slots 4 and 5 are
        // empty, and the sword stays, yet the call returns true for them.
        EXPECT_TRUE(gear.autoUnequipItem(slot));
    }
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{kSword, 0, kTophat, 0, 0, 0}))
        << "the spent map and the used-up bombs go";
    // Nothing in the inventory changes here, just the place, and items that were kept a moment ago
    // now have to leave.
    at(kSmith);
    EXPECT_TRUE(gear.autoUnequipItem(2));
    EXPECT_EQ(gear.equipped[2], 0) << "a spent top hat cannot go on the bench";
    EXPECT_TRUE(gear.autoUnequipItem(0));
    EXPECT_EQ(gear.equipped[0], 0) << "no sword at the smith";
    EXPECT_FALSE(gear.autoUnequipItem(6));
    EXPECT_FALSE(gear.autoUnequipItem(-1));
}

// The order is the point: save on the level, strip the slots at the smith, save again there, then
// load on the level. By the second save A and L are 0, so it must not lose what the first one
// stored for them.
TEST_F(GearEquip, ASaveAtTheSmithKeepsTheButtonsThatComeBackOnLeaving)
{
    GearComponent& gear = hero({{kSword, 3}, {kBomb, 4}, {kBombBag, 1}, {kFire, 2}, {kLighter, 1}});
    gear.equipped = {kSword, kBomb, 0, 0, kLighter, 0};
    gear.saveEquipment();
    at(kSmith);
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_TRUE(gear.autoUnequipItem(slot));
    }
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{0, kBomb, 0, 0, 0, 0})) << "only the bomb goes on the bench";
    gear.saveEquipment();  // as picking up the crafted bomb saves
    at(kLevelArea);
    // Reads the current area, so the move back must come first; loading while still at the smith
    // would refuse the sword and the lighter.
    gear.loadEquipment(Area::area());
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{kSword, kBomb, 0, 0, kLighter, 0}))
        << "the sword and the lighter back on their buttons";
}

TEST_F(GearEquip, TheRememberedItemOfAButtonIsTheNewestUsableOne)
{
    GearComponent& gear = hero({{kSword, 3}, {kLighter, 1}, {kCup, 1}, {kMap4, 1}});
    // The list runs from oldest to newest and is searched from the back, so the cup, added last,
    // wins for button B.
    gear.buttons = {{kSword, kButtonB}, {kLighter, kButtonB}, {kMap4, kButtonB}, {kCup, kButtonB}};
    const Area& here = Area::area(kLevelArea);
    EXPECT_EQ(gear.getDefaultItem(kButtonB, here, {}), kCup);
    // The last argument lists items to pass over. With the cup excluded, the search meets the map,
    // whose count of 1 makes it unusable, and goes on to the lighter.
    EXPECT_EQ(gear.getDefaultItem(kButtonB, here, {kCup}), kLighter) << "the spent map is skipped";
    EXPECT_EQ(gear.getDefaultItem(kButtonB, here, {kCup, kLighter}), kSword);
    // None of the four remembered items may go on the bench, so the result is 0 there, as it is
    // for a button with no entries.
    EXPECT_EQ(gear.getDefaultItem(kButtonB, Area::area(kSmith), {}), 0);
    EXPECT_EQ(gear.getDefaultItem(kButtonY, here, {}), 0);

    // Two changes in a row for one item still leave four entries: the sword's earlier choices are
    // dropped before the new one is added at the end.
    gear.setDefaultButton(kSword, kButtonNone);
    gear.setDefaultButton(kSword, kButtonY);
    EXPECT_EQ(gear.buttons.back(), std::make_pair(kSword, ButtonType(kButtonY)));
    EXPECT_EQ(gear.buttons.size(), 4u) << "the older choice of the sword is forgotten";
    EXPECT_EQ(gear.getDefaultButton(kLighter), kButtonB);
    EXPECT_EQ(gear.getDefaultButton(kBomb), kButtonB) << "the bomb's own button";
    EXPECT_EQ(gear.getDefaultButton(kCup), kButtonB);
    EXPECT_EQ(GearComponent().getDefaultButton(kCup), kButtonNone);

    // The sword is put on two slots by hand to show that setReady stops at the first match, index
    // 0.
    gear.equipped = {kSword, 0, kSword, 0, 0, 0};
    gear.setReady(kSword, true);
    EXPECT_TRUE(gear.ready[0]);
    EXPECT_FALSE(gear.ready[2]);
    EXPECT_TRUE(gear.isReady(kSword));
    // The lighter is on no slot, so this call sets nothing and the one flag from the sword
    // remains.
    gear.setReady(kLighter, true);
    EXPECT_EQ(std::count(gear.ready.begin(), gear.ready.end(), true), 1);
}

TEST_F(GearEquip, RecipesNeedBothIngredientsOnTheBenchAndOneCraftedBombAtMost)
{
    GearComponent& gear = hero({{kFire, 2}, {kIce, 2}, {kBomb, 1}, {kBombBag, 1}, {kTophat, 1}});
    at(kSmith);
    // With false the search covers everything held, with true just the two bench places. Ice and
    // bomb would also match here, but fire and bomb comes first. The top hat has a count of 1 and
    // is not yet usable as an ingredient.
    EXPECT_EQ(gear.getCraftableItem(false), kFireBomb) << "fire and bomb: the fire bomb";
    EXPECT_EQ(gear.getCraftableItem(true), 0) << "nothing on the bench";
    gear.crafting = {kBomb, kFire};
    EXPECT_EQ(gear.getCraftableItem(true), kFireBomb);
    EXPECT_TRUE(gear.isCrafting(kFire));
    EXPECT_FALSE(gear.isCrafting(kIce));
    // The bench order does not matter: the bomb stood first in the fire recipe and stands second
    // in this one, which gives 25.
    gear.crafting = {kIce, kBomb};
    EXPECT_EQ(gear.getCraftableItem(true), 25);
    gear.counts[25] = 1;
    EXPECT_EQ(gear.getCraftableItem(true), 0) << "one crafted bomb at a time";
    // The crafted bomb 25 still bars both bomb recipes, so the search moves past them and reaches
    // the top hat with fire, 17.
    gear.counts[kTophat] = 2;
    EXPECT_EQ(gear.getCraftableItem(false), 17) << "a full top hat with fire";

    // Replaces all counts at once, which also removes the crafted bomb. The old bench entries stay
    // but do not affect a search with false.
    gear.counts = {{kBlink, 2}, {kFire, 1}};
    EXPECT_EQ(gear.getCraftableItem(false), 0) << "the element is spent";
    gear.counts[kFire] = 2;
    EXPECT_EQ(gear.getCraftableItem(false), 32);
    gear.counts[33] = 1;
    EXPECT_FALSE(gear.canCraft(kBlink, Area::area())) << "a crafted blink is held";
    at(kLevelArea);
    // Fire still has its full count of 2, so the refusal comes from the place alone.
    EXPECT_FALSE(gear.canCraft(kFire, Area::area()));
    EXPECT_EQ(gear.getCraftableItem(false), 0) << "crafting only at the smith";
}

TEST_F(GearEquip, TheSwordShowsTheBestGhostSwordAwayFromTheSmith)
{
    GearComponent& gear = hero({{kSword, 3}, {kIceSword, 1}, {kFearSword, 1}});
    // Both 39 and 42 are held and the higher one is shown. At the smith the sword stays itself,
    // and so it does where no ghost sword is held.
    EXPECT_EQ(gear.getCraftedItem(kSword, Area::area(kLevelArea)), kFearSword);
    EXPECT_EQ(gear.getCraftedItem(kSword, Area::area(kSmith)), kSword);
    gear.counts = {{kSword, 3}};
    EXPECT_EQ(gear.getCraftedItem(kSword, Area::area(kLevelArea)), kSword);
    gear.counts[kGhostSword] = 1;
    EXPECT_EQ(gear.getCraftedItem(kSword, Area::area(kLevelArea)), kGhostSword);
}

TEST_F(GearEquip, BenchEntriesReturnToASlotButNeverTheCup)
{
    GearComponent& gear = hero({{kBomb, 1}, {kBombBag, 1}, {kCup, 1}, {kSword, 3}});
    gear.equipped = {kSword, 0, 0, 0, 0, 0};
    gear.crafting = {kCup, kBomb};
    // The bench place is emptied whether or not the item finds a slot. The cup just leaves the
    // bench, and an index of -1 means it is on no button.
    gear.reEquipCrafting(0);
    EXPECT_EQ(gear.crafting[0], 0);
    EXPECT_EQ(gear.getEquipIndex(kCup), -1);
    gear.reEquipCrafting(1);
    EXPECT_EQ(gear.crafting[1], 0);
    EXPECT_EQ(gear.equipped[1], kBomb) << "the bomb's own button b";
    gear.crafting = {kBomb, kSword};
    gear.reEquipCrafting(0);
    EXPECT_EQ(gear.crafting[0], 0);
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{kSword, kBomb, 0, 0, 0, 0})) << "already on a slot";
    // The bench has places 0 and 1, so index 2 is ignored and the sword stays where it is.
    gear.reEquipCrafting(2);
    EXPECT_EQ(gear.crafting[1], kSword);
}

TEST_F(GearEquip, SlotsLoadOnlyWhatMayBeEquippedHere)
{
    GearComponent& gear = hero({{kSword, 3}, {kMap4, 1}, {kLighter, 1}});
    // The lighter is placed on B and Y so that a slot left alone can be told from one that was
    // emptied.
    gear.equipped = {0, kLighter, 0, kLighter, 0, 0};
    gear.ready = {true, true, true, true, true, true};
    // Saved slots are stored under the button's letter, with the item's name as the value.
    Game::setSaveGameKeyVal("A", "sword");
    Game::setSaveGameKeyVal("B", "");          // empty: the slot stays
    Game::setSaveGameKeyVal("X", "map");       // a map not held: the slot empties
    Game::setSaveGameKeyVal("Y", "noSuchItem");  // unknown: the slot stays
    Game::setSaveGameKeyVal("L", "tophat");    // not held
    gear.loadEquipment(Area::area(kLevelArea));
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{kSword, kLighter, 0, kLighter, 0, 0}));
    // Loading clears the ready flags of all slots, even of B and Y, whose items did not change.
    EXPECT_EQ(std::count(gear.ready.begin(), gear.ready.end(), true), 0);

    // A still has the sword saved, but it may not be used at the smith, so the slot is emptied and
    // does not keep its old item.
    gear.loadEquipment(Area::area(kSmith));
    EXPECT_EQ(gear.equipped[0], 0) << "no sword at the smith";
}

TEST_F(GearEquip, LeavingAnAreaTidiesTheButtonsAndTheBench)
{
    GearComponent& gear = hero({{kSword, 3}, {kMap4, 1}, {kBomb, 2}, {kBombBag, 1}});
    // The tidying reaches the inventory through the local player, so this hero has to be
    // registered as that player before the area is deleted.
    Game::setMyPlayerEid(GameScene::hero(0)->eid, 0);
    gear.equipped = {kSword, 0, 0, 0, kMap4, 0};
    gear.crafting = {kBomb, 0};
    Area& level = Area::area(kLevelArea);
    // The area is marked active before deleteEntities, as it would be when the player leaves it.
    // The call then drops the spent map and returns the bench's bomb to its own button B.
    level.active = true;
    level.deleteEntities();
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{kSword, kBomb, 0, 0, 0, 0}))
        << "the spent map comes off, the bomb comes back from the bench";
    EXPECT_EQ(gear.crafting, (std::array<ItemType, 2>{0, 0}));

    Game::setSaveGameKeyVal("A", "sword");
    Game::setSaveGameKeyVal("B", "bomb");
    at(kSmith);
    Area& smith = Area::area(kSmith);
    smith.active = true;
    // The bomb on R shows which slots the load touches: B gets its saved bomb, A stays empty
    // because the position is still the smith, and R, for which nothing is saved here, keeps its
    // own.
    gear.equipped = {0, 0, 0, 0, 0, kBomb};
    smith.deleteEntities();
    EXPECT_EQ(gear.equipped, (std::array<ItemType, 6>{0, kBomb, 0, 0, 0, kBomb}))
        << "the saved slots come back as far as they may here";
    // The player id belongs to the game and not to this fixture, so it is set back before the hero
    // is cleared away.
    Game::setMyPlayerEid(0, 0);
}

}  // namespace
