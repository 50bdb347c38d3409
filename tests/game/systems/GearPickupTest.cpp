// Items reaching an inventory: pickups by family with the real entity
// store, shop purchases and their refusal, the second player, the smith's
// bench, what containers give up, the step's store work, the completion
// figure and the reward chosen for a won area.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "flow/Flux.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "game/ProfileDefs.h"
#include "game/world/DungeonTestAccess.h"
#include "look/Kit_display.h"
#include "play/GearSystem_testing.h"
#include "systems/CollisionSystem.h"
#include "systems/GearSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "world/World.h"
#include "base/Kit_random.h"

namespace {

// These numbers are the keys under which an inventory keeps its counts, so the rows and checks
// below look a type up by the same number that item() is given.
constexpr ItemType kPickDiamond10 = 4;
constexpr ItemType kPickBombBag = 118;
constexpr ItemType kPickQuarter1 = 110;
// Its count goes up by one when the quarters 110, 111, 112 and 113 have been brought together; the
// quarter rows below follow it from 0 to 1.
constexpr ItemType kPickLastContainer = 109;
constexpr ItemType kPickFireTophat = 17;
constexpr ItemType kPickFire = 11;
constexpr ItemType kPickTophat = 16;
// Transition numbers the tests compare against: 12 presents an item that was just taken, 13 asks
// whether to buy. A transition type of 0 means that none was started.
constexpr FluxType kPickFluxItem = 12;
constexpr FluxType kPickFluxBuy = 13;

// The third number is the level. Level 4 matches the dungeon keys, map and compass used below,
// while the store, the smith and the sword cave lie on the negative levels -3, -2 and -1.
const V3i kPickDungeon(1, 1, 4);
const V3i kPickStore(0, 0, -3);
const V3i kPickSmith(0, 0, -2);
const V3i kPickSwordCave(0, 0, -1);
constexpr FluxType kPickFluxLiftSword = 6;

// A clock in seconds that moves when a test writes to it. Starting at 100 puts the last refusal,
// reset to 0, far more than three seconds back, so the first refusal in a test is due to sound.
double pickClockNow = 100.0;
double pickClock()
{
    return pickClockNow;
}

// Common ground for the tests: an empty entity store, a dungeon area on level 4 and the hand-moved
// clock. Heroes and items are put together from bare components at places where their boxes touch,
// so a test may either call pick() directly or run a collision step and let the contact pass find
// the pair.
class GearPickup : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        // The old entities go first and the store is allocated afterwards. Tests that need a
        // second clean start halfway through repeat this pair in the same order and then enter an
        // area again.
        gametest::clearEntities();
        Entity::alloc();
        GameScene::setMapPositions({});
        Kit::setTimeSource(&pickClock);
        pickClockNow = 100.0;
        // This stamp outlives a single test. Left at 103.5 by the shop test, it would lie ahead of
        // a clock set back to 100 and could silence a refusal that ought to sound.
        GearSystemTesting::lastRefusal() = 0;
        Flux::fluxItem = 0;
        enter(kPickDungeon);
    }
    void TearDown() override
    {
        // The hand-moved clock stands still between writes, so it is taken out before tests of
        // other fixtures run.
        Kit::setTimeSource(nullptr);
        Lens::clearAll();  // the shakes containers start
        gametest::clearTransition();
        gametest::clearEntities();
    }

    // Puts an area at the place and then moves the world there, in that order, so the world's
    // position does not name a place without an area. Later calls to Area::area() are meant to
    // reach this one.
    static Area& enter(const V3i& pos)
    {
        Area& area = gametest::addArea(pos);
        World::setPos(pos);
        return area;
    }

    // A hero standing at (100, 100) with those counts, made hero n and
    // local player n.
    static uint32_t hero(const std::map<ItemType, int>& counts, int n = 0)
    {
        const uint32_t eid = Entity::create();
        auto* gear = new GearComponent();
        // The component is filled in before it is handed to the store; later changes go through
        // gearOf(), which reads it back from there.
        gear->active = true;
        gear->counts = counts;
        Entity::addComponent(GearComponent::cid, eid, gear);
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 100, 0)));
        auto* move = new MoveComponent(0, gx::Vec2(90, 90), 0.1, 0.5);
        Entity::addComponent(MoveComponent::cid, eid, move);
        // The hero is a friend whose mask asks for items, while item() gives its box an empty
        // mask. The interest in the contact therefore comes from the hero's side.
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kFriend, CollisionComponent::kItem,
                                                    V3f(16, 16, 40), 0, 0));
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 0, 0, 0));
        System::Ent handle(eid);
        GameScene::addHero(handle);
        // The index decides who is the first and who the second player. A test with two heroes
        // calls hero() twice, with n 0 and then 1.
        Game::setMyPlayerEid(eid, n);
        return eid;
    }

    // Places the item ten units beside the hero, near enough for a collision step to find the
    // contact without any movement. A price above zero makes it a shop item; the default of 0
    // makes it free.
    static uint32_t item(ItemType type, int price = 0)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(110, 100, 0)));
        Entity::addComponent(ItemComponent::cid, eid, new ItemComponent(type, price));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kItem, 0, V3f(18, 20, 100), 0, 0));
        return eid;
    }

    // Takes the contact pass out of the picture and hands over the hero both as the entity and as
    // the last argument. A confirmed purchase differs here: it passes 0 as the last argument, so
    // that test calls pickupItem itself.
    static void pick(uint32_t picker, uint32_t itemEid)
    {
        System::Ent ent(picker);
        GearSystem::pickupItem(Area::area(), ent, itemEid, picker);
    }

    // Returns a reference to the stored component, so writing through it changes the hero for the
    // next call. Tests fetch it anew for each use instead of keeping it while entities are created
    // or cleared.
    static GearComponent& gearOf(uint32_t eid) { return Entity::getWritable<GearComponent>(eid); }
    // A direction is enough to count as walking; no movement step is run and the hero keeps its
    // place.
    static void walk(uint32_t eid) { Entity::getWritable<MoveComponent>(eid).dir = kCompassE; }
    static FluxType fluxType() { return Flux::fluxType; }
};

// ---- free pickups, one row per family ------------------------------------------------

TEST_F(GearPickup, FreePickupsFollowTheirFamilysRules)
{
    // The expected map holds just the counts worth checking; other types are not compared. A type
    // missing from the inventory reads as 0, which is how the unfinished container can be listed
    // with 0.
    struct Row {
        const char* what;
        V3i where;
        std::map<ItemType, int> held;
        ItemType type;
        std::map<ItemType, int> expected;  // counts after
        FluxType presented;                // the transition started, 0 none
    };
    // Two keys of the same dungeon have separate numbers and separate counts. Holding the first is
    // what turns the second from a presented item into one that starts no transition.
    const ItemType key1 = Constants::getItemTypeForDungeonKey(4, 1);
    const ItemType key2 = Constants::getItemTypeForDungeonKey(4, 2);
    // Some rows in numbers: 3 diamonds and a ten make 13; a loose bomb adds 2, so 1 becomes 3; a
    // bag lifts 1 bomb to 4. Waiting quarters stand at 2 each. When the fourth arrives, the four
    // quarters drop to 1 and the container goes from 0 to 1.
    const std::vector<Row> rows = {
        {"a diamond adds one", kPickDungeon, {{kItemDiamond, 3}}, kItemDiamond, {{kItemDiamond, 4}}, 0},
        {"a ten-diamond adds its value", kPickDungeon, {{kItemDiamond, 3}}, kPickDiamond10, {{kItemDiamond, 13}}, 0},
        {"a loose bomb gives two", kPickDungeon, {{kItemBomb, 1}, {kPickBombBag, 1}}, kItemBomb,
         {{kItemBomb, 3}}, 0},
        {"a bomb in a store gives a pack of four", kPickStore, {{kPickBombBag, 2}}, kItemBomb,
         {{kItemBomb, 4}}, 0},
        {"a bomb bag fills the bombs", kPickDungeon, {{kItemBomb, 1}}, kPickBombBag,
         {{kItemBomb, 4}, {kPickBombBag, 1}}, kPickFluxItem},
        {"the first key is presented", kPickDungeon, {}, key1, {{key1, 2}}, kPickFluxItem},
        {"a later key only sounds", kPickDungeon, {{key1, 2}}, key2, {{key1, 2}, {key2, 2}}, 0},
        {"a third quarter waits for the fourth", kPickDungeon, {{110, 2}, {111, 2}}, 112,
         {{110, 2}, {111, 2}, {112, 2}, {kPickLastContainer, 0}}, kPickFluxItem},
        {"the fourth quarter completes a container", kPickDungeon, {{110, 2}, {111, 2}, {112, 2}}, 113,
         {{110, 1}, {111, 1}, {112, 1}, {113, 1}, {kPickLastContainer, 1}}, kPickFluxItem},
        {"a top hat comes charged and is presented", kPickDungeon, {}, kPickTophat, {{kPickTophat, 2}}, kPickFluxItem},
        {"a glove is one more and presented", kPickDungeon, {}, kItemGlove, {{kItemGlove, 1}}, kPickFluxItem},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row gets an empty store, its own area and a new hero, so counts and items of the
        // row before cannot change the result.
        gametest::clearEntities();
        Entity::alloc();
        enter(row.where);
        const uint32_t h = hero(row.held);
        pick(h, item(row.type));
        for (const auto& [type, count] : row.expected) {
            EXPECT_EQ(gearOf(h).count(type), count) << Constants::getItemKey(type);
        }
        EXPECT_EQ(fluxType(), row.presented);
        // The status name is built from the item's key. It is expected in every row, including
        // those that start no transition.
        EXPECT_TRUE(StorySystem::getStatus("got-" + Constants::getItemKey(row.type)));
    }
}

// An item stays in the world for a while after it is taken (it fades, or
// the sword waits for its lift to delete it); the contact pass meets it on
// every one of those steps.
TEST_F(GearPickup, AnItemTakenIsNotTakenAgainOnTheFollowingSteps)
{
    const uint32_t h = hero({{kItemDiamond, 0}});
    item(kPickDiamond10);
    // The first step takes the item and adds ten. The two steps after it meet the same item again;
    // if each counted, the hero would end with 30.
    CollisionSystem::tick(1.0 / 60);
    EXPECT_EQ(gearOf(h).count(kItemDiamond), 10);
    CollisionSystem::tick(1.0 / 60);
    CollisionSystem::tick(1.0 / 60);
    EXPECT_EQ(gearOf(h).count(kItemDiamond), 10) << "counted once";

    gametest::clearEntities();
    Entity::alloc();
    // The second half needs the sword cave, where taking the sword starts the lift and the item
    // remains until that lift removes it.
    enter(kPickSwordCave);
    hero({});
    item(kItemSword);
    CollisionSystem::tick(1.0 / 60);
    ASSERT_EQ(fluxType(), kPickFluxLiftSword) << "the lift starts";
    // Both traces of the first pickup are wiped by hand. A second pickup would write them again,
    // so finding them still clear after two more steps shows that the item was passed over.
    StorySystem::setStatus("got-sword", false);
    Flux::setItem(0);
    CollisionSystem::tick(1.0 / 60);
    CollisionSystem::tick(1.0 / 60);
    EXPECT_FALSE(StorySystem::getStatus("got-sword")) << "the sword was picked up again";
    EXPECT_EQ(Flux::getItem(), 0);
}

// A pickup that cannot start its lift has to back out completely. Taking the sword here would mark
// it as owned, or remove it, without the lift being shown.
TEST_F(GearPickup, ASwordIsLeftInItsStoneWhileAnotherTransitionRuns)
{
    enter(kPickSwordCave);
    const uint32_t h = hero({});
    const uint32_t sword = item(kItemSword);
    Flux::transition(kPickSwordCave, h, kPickFluxItem);
    ASSERT_EQ(fluxType(), kPickFluxItem);
    // Cleared after the other transition has started, so that from here on the call to pick() is
    // what could set it.
    StorySystem::setStatus("got-sword", false);
    pick(h, sword);
    EXPECT_FALSE(StorySystem::getStatus("got-sword"));
    // The search uses the hero's own place and box. Getting the sword back shows that it still
    // exists and still answers as an item.
    EXPECT_EQ(CollisionSystem::getCollision(h, CollisionComponent::kItem, V3f(100, 100, 0), V3f(16, 16, 40)), sword)
        << "still there to be taken later";
}

TEST_F(GearPickup, ABombBagIsWrittenToTheSaveAtOnceAndTheLooseRecordIsTaken)
{
    Area& area = Area::area();
    const uint32_t h = hero({{kItemBomb, 1}});
    const uint32_t bag = item(kPickBombBag);
    // The record carries the type of the bag and the place that item() uses, so it describes the
    // same loose bag as the entity does. It is read back below as the area's record 0.
    area.setItemStatus(ItemStatus(-1, kPickBombBag, V3f(110, 100, 0), ItemStatus::dropped));
    pick(h, bag);
    // One bag holds four bombs, so the single bomb held before becomes 4. The save keeps the value
    // as text, and the test makes no call of its own to write it.
    EXPECT_EQ(Game::getSaveGameKeyVal("items.bomb"), "4");
    ItemStatus status;
    area.getItemStatus(0, status);
    EXPECT_EQ(status.type, ItemStatus::collected);
}

// ---- the shop -----------------------------------------------------------------------

TEST_F(GearPickup, AShopItemIsBoughtStandingStillAndRefusedAtMostEveryThreeSeconds)
{
    enter(kPickStore);
    // One diamond short: 9 held against a price of 10. The bag is there so that a missing place
    // for bombs is not the reason for the refusal.
    const uint32_t poor = hero({{kItemDiamond, 9}, {kPickBombBag, 1}});
    const uint32_t pack = item(kItemBomb, 10);

    pick(poor, pack);
    EXPECT_EQ(GearSystemTesting::lastRefusal(), 100.0) << "the refusal sounds";
    EXPECT_EQ(fluxType(), 0);
    // At 102 two seconds have passed since the refusal at 100, at 103.5 three and a half. The
    // stamp moves just when the refusal sounds, so silent attempts in between do not lengthen the
    // pause.
    pickClockNow = 102.0;
    pick(poor, pack);
    EXPECT_EQ(GearSystemTesting::lastRefusal(), 100.0) << "silent two seconds later";
    pickClockNow = 103.5;
    pick(poor, pack);
    EXPECT_EQ(GearSystemTesting::lastRefusal(), 103.5) << "sounds again after three";
    EXPECT_EQ(gearOf(poor).count(kItemBomb), 0);
    EXPECT_EQ(gearOf(poor).count(kItemDiamond), 9);

    // Exactly the price is enough. The next two calls differ in the hero's direction alone, which
    // shows that the purchase question waits for a hero who stands still.
    gearOf(poor).counts[kItemDiamond] = 10;
    walk(poor);
    pick(poor, pack);
    EXPECT_EQ(fluxType(), 0) << "walking past asks nothing";
    Entity::getWritable<MoveComponent>(poor).dir = kCompassNone;
    pick(poor, pack);
    // The pickup stops at starting the question and leaves the offered type in Flux. The diamonds
    // are still untouched at this point.
    EXPECT_EQ(fluxType(), kPickFluxBuy);
    EXPECT_EQ(Flux::getItem(), kItemBomb);
    EXPECT_EQ(gearOf(poor).count(kItemDiamond), 10) << "paying is the question's";
}

TEST_F(GearPickup, AConfirmedPurchaseGivesThePackAtTheTablePrice)
{
    enter(kPickStore);
    // The hero has no diamonds, so a pickup that still asked for money would be refused here.
    const uint32_t h = hero({{kItemDiamond, 0}, {kPickBombBag, 1}});
    const uint32_t pack = item(kItemBomb, 0);  // the question cleared the price
    System::Ent ent(h);
    // With the price cleared and 0 as the last argument the item is handed over. The store still
    // decides the amount: four bombs, where a loose one in the dungeon gives two.
    GearSystem::pickupItem(Area::area(), ent, pack, 0);
    EXPECT_EQ(gearOf(h).count(kItemBomb), 4);
}

// ---- the second player and the bench -------------------------------------------------

TEST_F(GearPickup, TheSecondPlayersMoneyAndKeysGoToTheFirstHero)
{
    // The first hero's count goes from 0 to 10 although the second touched the item, and the
    // second's own count stays at 0. A test of shared money has to look at both.
    const uint32_t first = hero({{kItemDiamond, 0}});
    const uint32_t second = hero({{kItemDiamond, 0}}, 1);
    pick(second, item(kPickDiamond10));
    EXPECT_EQ(gearOf(first).count(kItemDiamond), 10);
    EXPECT_EQ(gearOf(second).count(kItemDiamond), 0);
    pick(second, item(kItemSword));
    EXPECT_EQ(fluxType(), 0) << "the sword is not the second player's to lift";
}

TEST_F(GearPickup, OnlyTheBenchsResultUsesUpItsIngredients)
{
    Area& smith = enter(kPickSmith);
    smith.pattern = 125;
    const uint32_t h = hero({{kItemDiamond, 5}, {kPickFire, 1}, {kPickTophat, 1}});
    // The ingredients remain in the counts while they lie on the bench; this list just names them.
    // They are used up when the result is taken, not when they are laid down.
    gearOf(h).crafting = {kPickFire, kPickTophat};
    pick(h, item(kItemDiamond));
    EXPECT_EQ(gearOf(h).count(kPickFire), 1) << "a diamond leaves the bench alone";
    EXPECT_EQ(gearOf(h).count(kPickTophat), 1);
    // Type 17 is what 11 and 16 make. Taking it lowers both ingredients from 1 to 0 and adds one
    // of the result.
    pick(h, item(kPickFireTophat));
    EXPECT_EQ(gearOf(h).count(kPickFire), 0);
    EXPECT_EQ(gearOf(h).count(kPickTophat), 0);
    EXPECT_EQ(gearOf(h).count(kPickFireTophat), 1);
}

TEST_F(GearPickup, TheRefillRuneAsksForStandingOnIt)
{
    const uint32_t h = hero({});
    const uint32_t rune = Entity::create();
    Entity::addComponent(PositionComponent::cid, rune, new PositionComponent(V3f(100, 100, 0)));
    // The rune carries no item component, so its name is what the pickup has to know it by.
    Entity::addComponent(NameComponent::cid, rune, new NameComponent("Refill"));
    // The waiting time needed lies above 0.2 and at most at 0.3 seconds. The time is written
    // directly, so no steps have to run.
    Entity::getWritable<MoveComponent>(h).idleTime = 0.2;
    pick(h, rune);
    EXPECT_EQ(fluxType(), 0) << "not long enough";
    Entity::getWritable<MoveComponent>(h).idleTime = 0.3;
    pick(h, rune);
    EXPECT_EQ(fluxType(), 15);
}

// ---- containers -----------------------------------------------------------------------

TEST_F(GearPickup, AContainerGivesItsItemOnceAndAPotInWaterFloatsItUnrecorded)
{
    Area& area = Area::area();
    const uint32_t pot = Entity::create();
    Entity::addComponent(PositionComponent::cid, pot, new PositionComponent(V3f(60, 60, 0)));
    Entity::addComponent(ItemComponent::cid, pot, new ItemComponent(kItemDiamond, 0));
    // The water category is what sets this pot apart from the jar below: its item floats up even
    // without force, and the area keeps no record of it.
    Entity::addComponent(CollisionComponent::cid, pot,
                         new CollisionComponent(CollisionComponent::kWater, 0, V3f(16, 16, 16), 0, 0));
    System::Ent ent(pot);
    const size_t recordsBefore = area.itemStatuses.size();
    EXPECT_TRUE(GearSystem::emitItem(ent, false));
    EXPECT_EQ(area.itemStatuses.size(), recordsBefore) << "a floating item is not remembered";
    // Giving the item sets the container's type to 0. That is what makes the second call fail,
    // even though it is made with force.
    EXPECT_EQ(System::Ent::getItem(pot).type, 0);
    EXPECT_FALSE(GearSystem::emitItem(ent, true)) << "nothing left to give";

    const uint32_t jar = Entity::create();
    Entity::addComponent(PositionComponent::cid, jar, new PositionComponent(V3f(80, 60, 0)));
    Entity::addComponent(ItemComponent::cid, jar, new ItemComponent(kItemDiamond, 0));
    // Neither in water nor marked to stay, so breaking it without force yields nothing. The jar is
    // emptied all the same, as the check on its type shows.
    Entity::addComponent(CollisionComponent::cid, jar, new CollisionComponent(0, 0, V3f(16, 16, 16), 0, 0));
    System::Ent breaking(jar);
    EXPECT_FALSE(GearSystem::emitItem(breaking, false)) << "broken without force: lost";
    EXPECT_EQ(System::Ent::getItem(jar).type, 0);
}

// A chest gives its item up over itself; the hero stands before the chest,
// so the item's box reaches half a tile down into it.
TEST_F(GearPickup, AChestsItemReachesDownIntoTheChest)
{
    gametest::defineProfile("Chest", "attributes\n\trender\n\t\timage  Empty.png\n");
    struct Row {
        const char* profile;
        float lower;  // how much lower the item's place is, in tiles
        V3f size;
    };
    // For the chest the item's box is wider by 4 and taller by half a tile, and its place is half
    // a tile lower. The pot keeps the plain size at the plain place.
    const Row rows[] = {
        {"Chest", 0.5f, V3f(22, 20 + 0.5f * Area::blockSize.y, 40)},
        {"Pot", 0.0f, V3f(18, 20, 40)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profile);
        const uint32_t chest = Entity::create();
        Entity::addComponent(ProfileComponent::cid, chest, new ProfileComponent(std::string(row.profile)));
        Entity::addComponent(PositionComponent::cid, chest, new PositionComponent(V3f(60, 60, 0)));
        Entity::addComponent(ItemComponent::cid, chest, new ItemComponent(kItemGlove, 0));
        // Apart from the profile both containers are built alike, so the difference in place and
        // size comes from that. The flag marks a container that stays when opened; unlike the jar
        // above, it gives its item without force.
        Entity::addComponent(CollisionComponent::cid, chest,
                             new CollisionComponent(CollisionComponent::kContainer, 0, V3f(16, 16, 16), 0,
                                                    CollisionComponent::kNoRemove));
        System::Ent ent(chest);
        ASSERT_TRUE(GearSystem::emitItem(ent, false)) << "a chest that stays gives its item";
        // A new entity is appended to the area's list, so the last one is the item just given. It
        // has to be read before anything else is added.
        const uint32_t given = Area::area().entities.back();
        ASSERT_EQ(System::Ent::getItem(given).type, kItemGlove);
        // The container stands at y 60 and the item appears at 61, one unit above it. For the
        // chest half a tile is taken off that.
        EXPECT_FLOAT_EQ(System::Ent::getPosition(given).pos.y, 61 - row.lower * Area::blockSize.y);
        EXPECT_EQ(System::Ent::getCollision(given).size, row.size);
    }
    gametest::restoreProfiles();
}

// ---- the step -------------------------------------------------------------------------

TEST_F(GearPickup, TheStepTellsTheDrawnSwordAndForgetsAnOfferWithoutAPanel)
{
    const uint32_t h = hero({{kItemSword, 1}});
    // Owning and equipping the sword does not count as having it drawn. The status follows the
    // ready flag of the slot, so the first tick leaves it false and the second, with the flag set,
    // makes it true.
    gearOf(h).equipped[0] = kItemSword;
    StorySystem::setStatus("swordReady", false);
    GearSystem::tick(1.0 / 60);
    EXPECT_FALSE(StorySystem::getStatus("swordReady"));
    gearOf(h).ready[0] = true;
    GearSystem::tick(1.0 / 60);
    EXPECT_TRUE(StorySystem::getStatus("swordReady"));

    // Outside a store the offer stays; the hero shows no sprite here, so
    // the store work waits too.
    Flux::setItem(kItemBomb);
    GearSystem::tick(1.0 / 60);
    EXPECT_EQ(Flux::getItem(), kItemBomb);
}

// ---- completion -------------------------------------------------------------------------

TEST_F(GearPickup, MapsAndCompassesBelongToLevelsZeroToTen)
{
    // Maps and compasses are counted under their base number plus the level: two maps and one
    // compass for level 4, one map for level 0.
    hero({{kItemMap + 4, 2}, {kItemCompass + 4, 1}, {kItemMap, 1}});
    struct Row {
        int z;
        bool strict;
        bool map;
        bool compass;
    };
    // Without strict a count of 1 is enough, with strict it takes 2. So level 4 passes strictly
    // for its map but not for its compass. Levels 11 and -1 lie just outside the range and get no
    // for both.
    const Row rows[] = {
        {4, false, true, true}, {4, true, true, false}, {0, false, true, false},
        {0, true, false, false}, {11, false, false, false}, {-1, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "z " << row.z << " strict " << row.strict);
        // These calls name no entity: they look up the local player's inventory themselves, which
        // is why a hero had to be made first.
        EXPECT_EQ(GearComponent::hasMap(row.z, row.strict), row.map);
        EXPECT_EQ(GearComponent::hasCompass(row.z, row.strict), row.compass);
    }
    gametest::clearEntities();
    Entity::alloc();
    EXPECT_FALSE(GearComponent::hasMap(4, false)) << "no player reads as a blank inventory";
}

TEST_F(GearPickup, CompletionCountsOnlyPlacedItemsOutsideKilobombableRooms)
{
    GearComponent gear("Vod");
    // With no item placed there is nothing to divide by, and the answer is 0 rather than a failed
    // division.
    EXPECT_EQ(gear.getPercent(), 0.0f) << "nothing placed: nothing counts";
    std::vector<ItemType> counted;
    // Takes the first four types that count towards completion, whichever they are, so the test
    // does not depend on particular item numbers.
    for (ItemType t = 0; t <= kNumItemTypes && counted.size() < 4; ++t) {
        if (Constants::countsForPercentage(t)) {
            counted.push_back(t);
        }
    }
    ASSERT_EQ(counted.size(), 4u);
    for (ItemType t : counted) {
        World::setItemLocation(t, V3i(1, 1, 0));
    }
    // Four items are placed and one is held, which is 1 / 4; the second makes it 2 / 4.
    gear.counts[counted[0]] = 1;
    EXPECT_FLOAT_EQ(gear.getPercent(), 0.25f);
    gear.counts[counted[1]] = 1;
    EXPECT_FLOAT_EQ(gear.getPercent(), 0.5f);

    // Rooms 0 and 1 of level 4 share a door only a kilobomb opens; room 2
    // has none.
    Dungeon& level = worldstate::world.dungeons[4];
    // The rooms are added before they are linked, since the link names them by their index. The
    // third one, index 2, lies at x 3, and item places below use that x rather than the index.
    DungeonTestAccess::setLevel(level, 4);
    DungeonTestAccess::addRoom(level, 0, 0, 0);
    DungeonTestAccess::addRoom(level, 1, 0, 0);
    DungeonTestAccess::addRoom(level, 3, 0, 0);
    DungeonTestAccess::link(level, 0, 1, kDoorKilobombable);
    // The third item now lies behind the kilobombable door and drops out of the sum. Items 0, 1
    // and 3 remain and two of them are held, so the result is 2 / 3; counting it would give 2 / 4.
    World::setItemLocation(counted[2], V3i(0, 0, 4));
    World::setItemLocation(counted[3], V3i(3, 0, 4));
    EXPECT_FLOAT_EQ(gear.getPercent(), 2.0f / 3.0f) << "the item behind the kilobombable door is not asked for";
    GearComponent blank;
    EXPECT_EQ(blank.getPercent(), 0.0f);
}

}  // namespace

namespace {

// ---- the reward of a won area ----------------------------------------------------------

// The item a won area throws out when the next random draw is t (found by
// reading the draw and putting the index back).
ItemType rewardFor(unsigned index, float& t)
{
    setDrandIndex(index);
    t = drandf01();
    setDrandIndex(index);
    Area& area = Area::area();
    area.flags |= kFlagRewardItem;
    // Comparing the number of items before and after tells whether a reward appeared at all.
    // Without that, the last item in the list could be the reward of an earlier call.
    const size_t before = Entity::getAll(ItemComponent::cid).size();
    area.createRewardItem();
    const std::vector<uint32_t>& items = Entity::getAll(ItemComponent::cid);
    return items.size() > before ? System::Ent::getItem(items.back()).type : 0;
}

TEST_F(GearPickup, TheRewardIsChosenByTheDrawAmongTheCandidates)
{
    // A fixed seed gives the same draws on each run, so whether both outcomes are seen does not
    // depend on chance.
    seedDrands(7);
    const uint32_t h = hero({});
    bool sawLow = false;
    bool sawHigh = false;
    for (unsigned i = 0; i < 64; ++i) {
        float t = 0;
        const ItemType got = rewardFor(i, t);
        SCOPED_TRACE(testing::Message() << "two candidates, t " << t);
        EXPECT_EQ(got, t < 0.25f ? kItemDiamond10 : kItemDiamond20);
        (t < 0.25f ? sawLow : sawHigh) = true;
    }
    EXPECT_TRUE(sawLow && sawHigh);

    // These three possessions widen the choice from two candidates to five, the bomb among them.
    gearOf(h).counts = {{kPickBombBag, 1}, {kItemCactusContainer1, 1}, {131, 1}};
    bool sawBomb = false;
    for (unsigned i = 0; i < 128; ++i) {
        float t = 0;
        const ItemType got = rewardFor(i, t);
        SCOPED_TRACE(testing::Message() << "five candidates, t " << t);
        // Both limits are half of an equal share: 0.5 / 2 = 0.25 before and 0.5 / 5 = 0.1 here.
        // The candidate for the lowest draws is therefore chosen less often than an even split
        // would have it.
        EXPECT_EQ(got == kItemBomb, t < 0.1f);
        sawBomb = sawBomb || got == kItemBomb;
    }
    EXPECT_TRUE(sawBomb);

    // A won area under a countdown gives nothing until it is over.
    RenderSystem::setCountdown(5);
    float t = 0;
    // Both calls use index 3 and so the same draw. The countdown is the one thing that differs
    // between no reward and a reward.
    EXPECT_EQ(rewardFor(3, t), 0);
    RenderSystem::setCountdown(0);
    EXPECT_NE(rewardFor(3, t), 0);
}

}  // namespace
