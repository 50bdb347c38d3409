// The item tiles of an area's scene build, made from the game's own
// templates with the real entity store: a chest opening to what it holds,
// the boss switch, chest-room buttons, the
// spheres, the gate pieces, the bike and its crash, and who stands on an
// NPC tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "components/NameComponent.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "game/systems/MechanismFixture.h"
#include "play/AreaTiles.h"
#include "systems/GearSystem.h"
#include "world/AreaPatterns.h"

namespace {

constexpr ItemType kTilesBombBag = 118;
constexpr ItemType kTilesThief = 362;
constexpr ItemType kTilesStash6 = 345;
constexpr int kEntranceZ = -10;  // under a dungeon's entrance
constexpr int kLevel4 = 4;
constexpr int kShip = -2;
constexpr PatternType kChestRoom = 18;

// Fixture for building single tiles. A test makes an area current with enter, sets the hero's
// items with hold and only then calls build, because the build looks at the current area and at
// what is held. The short profiles last for the whole suite, while the entity store is read again
// for each test.
class ItemTiles : public MechanismFixture {
protected:
    static void SetUpTestSuite()
    {
        // These short texts replace the game's own profiles for the whole suite. A test that
        // defines one of them differently must put this text back before it ends, since it is not
        // set again between tests.
        gametest::defineProfile("GloveGate", "attributes\n"
                                             "\trender\n\t\timage  GloveGate0.png\n"
                                             "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  16,16,16\n");
        gametest::defineProfile("ShieldTower", "attributes\n"
                                               "\trender\n\t\timage  ShieldTower0.png\n"
                                               "\tcollision\n\t\tcategory  static\n\t\tsize  16,16,16\n");
        // A bike that never comes: its item is not held.
        gametest::defineProfile("Bike", "attributes\n\trequireItem  glove\n\trender\n\t\timage  Bike0.png\n");
    }
    static void TearDownTestSuite() { gametest::restoreProfiles(); }

    void SetUp() override
    {
        // The base fixture sets up the world first; the larger block allocation and the entity
        // store then go on top of it.
        MechanismFixture::SetUp();
        Blocks::alloc(0, 4, 4, 21, 20);  // room for more overworld areas than the fixture's one
        // Cleared before parsing so that entries from an earlier test, such as the short store of
        // PeopleTiles, do not mix with the game's own.
        worldstate::entityData.clear();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // an empty store.
        ASSERT_TRUE(worldstate::entityData.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Entities.txt"));
    }
    void TearDown() override
    {
        worldstate::entityData.clear();
        MechanismFixture::TearDown();
    }

    // The area at pos made current, its tiles empty.
    static Area& enter(const V3i& pos, PatternType pattern = 0, uint64_t areaFlags = 0)
    {
        Area& area = gametest::addArea(pos, areaFlags);
        area.pattern = pattern;
        // The area must also be the world's current one, not just exist, before a tile is built in
        // it.
        worldstate::world.pos = pos;
        return area;
    }

    // The tile kind set at (x, y) and built; the entity it made last, 0 for none.
    static uint32_t build(Area& area, TileType kind, int x, int y)
    {
        // A position off the area is legal input here: there is no block to write, but createTile
        // still runs, so a test can see which tiles get made outside, as with x = -1 in the gate
        // test.
        if (area.isValidPos(x, y)) {
            Blocks::set(area.pos, x, y, kind);
        }
        // The count tells whether anything was made. Reading back() alone would return an older
        // entity when the tile makes nothing.
        const size_t before = area.entities.size();
        // True does not mean that an entity was made: a shield tower off the area makes none and
        // still passes this check.
        EXPECT_TRUE(area.createTile(kind, x, y));
        return area.entities.size() > before ? area.entities.back() : 0;
    }

    // Everything holding an item now.
    static std::vector<uint32_t> pickups()
    {
        std::vector<uint32_t> out;
        for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
            // An item component of type 0 is an empty holder, such as a chest that was opened, and
            // does not count as a pickup.
            if (System::Ent::getItem(eid).type != 0) {
                out.push_back(eid);
            }
        }
        return out;
    }

    // Replaces the whole map instead of adding to it, so anything held before is gone and hold({})
    // leaves the hero with nothing.
    void hold(const std::map<ItemType, int>& counts) { gear(_hero).counts = counts; }
};

// ---- chests ---------------------------------------------------------------------------------

TEST_F(ItemTiles, ASmallChestOpensToWhatItHoldsAndTheHeroTakesIt)
{
    // inside is the item type the chest carries, counted is the counter that grows when the hero
    // takes it. The two can differ: item 3 raises the kItemDiamond count by 5.
    struct Row {
        const char* what;
        int z;
        std::map<ItemType, int> held;
        ItemType inside;
        ItemType counted;
        int after;
    };
    // The second and third rows differ only in the bomb bag, the first and second only in the
    // level. Together they show that both the entrance level and the bag are needed to turn the
    // diamonds into bombs.
    const std::vector<Row> rows = {
        {"a dungeon chest keeps its diamonds", kLevel4, {{kTilesBombBag, 1}}, 3, kItemDiamond, 5},
        {"under an entrance, with a bomb bag, it holds bombs", kEntranceZ, {{kTilesBombBag, 1}}, kItemBomb,
         kItemBomb, 2},
        {"under an entrance without a bomb container it keeps diamonds", kEntranceZ, {}, 3, kItemDiamond, 5},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets an area position of its own, so a row does not build into the area of the
        // row before.
        Area& area = enter(V3i(n++, 0, row.z));
        area.active = true;
        // The counts start from this map alone, which is why the number expected after the pickup
        // is exactly what the item gives: 5 diamonds or 2 bombs.
        hold(row.held);
        const uint32_t chest = build(area, kTileSmallChest, 5, 5);
        ASSERT_NE(chest, 0u);
        EXPECT_EQ(System::Ent::getItem(chest).type, row.inside);
        // Tiles are 16 units wide. The entity stands at the middle of its tile in x and at the
        // tile's low edge in y: 5 * 16 + 8 = 88 and 5 * 16 = 80.
        EXPECT_EQ(System::Ent::getPosition(chest).pos, V3f(88, 80, 0)) << "on its tile";

        // Taken before the chest is opened, so that whatever is in the later list and not in this
        // one must have come out of the chest. Pickups left by earlier rows drop out the same way.
        const std::vector<uint32_t> before = pickups();
        kill(chest);
        EXPECT_EQ(System::Ent::getItem(chest).type, 0) << "given up";
        std::vector<uint32_t> out;
        for (uint32_t eid : pickups()) {
            if (eid != chest && std::find(before.begin(), before.end(), eid) == before.end()) {
                out.push_back(eid);
            }
        }
        // Fatal, because out[0] is read next. It also catches a chest that drops its item twice.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(System::Ent::getItem(out[0]).type, row.inside);
        System::Ent hero(_hero);
        // The hero takes the dropped entity, not the chest, which has already given up its item.
        GearSystem::pickupItem(area, hero, out[0], _hero);
        EXPECT_EQ(gear(_hero).count(row.counted), row.after);
    }
}

TEST_F(ItemTiles, ABossSwitchCarriesTheAreasItemAndShowsItsOverlayOnceHeld)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        Area& area = enter(V3i(0, 0, kLevel4));
        area.items = {kItemGlove};
        hold(held ? std::map<ItemType, int>{{kItemGlove, 1}} : std::map<ItemType, int>{});
        // Empties the recorded effects, so that the count after the build covers this pass alone.
        Anims::takeEffects();
        const uint32_t sw = build(area, kTileBossSwitch, 4, 4);
        ASSERT_NE(sw, 0u);
        // The switch carries the item in both passes; holding the glove already changes only the
        // overlay.
        EXPECT_EQ(System::Ent::getItem(sw).type, kItemGlove);
        EXPECT_EQ(System::Ent::getItem(sw).price, 0);
        EXPECT_EQ(Anims::countEffects("switchOverlay"), held ? 1 : 0);
    }
}

// ---- buttons ----------------------------------------------------------------

TEST_F(ItemTiles, AChestRoomsButtonsLiePressedOnceItsItemIsHeld)
{
    struct Row {
        const char* what;
        TileType kind;
        bool held;
    };
    // The first and last rows build the same kind of button and differ only in what the hero
    // holds, so the pressed state can come only from the item.
    const std::vector<Row> rows = {
        {"a downward button, item held", kTileButtonDownward, true},
        {"an upward button, item held", kTileButtonUpward, true},
        {"a spirit button, item held", kTileSpiritButtonDownward, true},
        {"a downward button, item not held", kTileButtonDownward, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Area& area = enter(V3i(1, 1, kLevel4), kChestRoom);
        area.items = {kItemGlove};
        hold(row.held ? std::map<ItemType, int>{{kItemGlove, 1}} : std::map<ItemType, int>{});
        // Without this the death effects of earlier rows would add up, and the second held row
        // would count two instead of one.
        Anims::takeEffects();
        const uint32_t button = build(area, row.kind, 6, 6);
        ASSERT_NE(button, 0u);
        // In a chest room this holds for pressed and unpressed buttons alike: the state is worked
        // out from the hero's items at each build, so there is nothing to store.
        EXPECT_EQ(System::Ent::getHealth(button).flags & HealthComponent::kStoreHP, 0u) << "no state of its own";
        const CollisionComponent& box = System::Ent::getCollision(button);
        // The spirit flag belongs to the kind of button and stays even when the button lies
        // pressed with an empty mask.
        EXPECT_EQ((box.flags & CollisionComponent::kActivateSpirit) != 0, row.kind == kTileSpiritButtonDownward);
        if (row.held) {
            EXPECT_EQ(box.mask, 0u);
            // 0x27 covers bits 0, 1, 2 and 5, and all four must be clear, not just one of them.
            EXPECT_EQ(box.flags & 0x27, 0u) << "nothing it does any more";
            EXPECT_EQ(Anims::countEffects("death"), 1);
        } else {
            EXPECT_NE(box.mask, 0u);
            EXPECT_NE(box.flags & CollisionComponent::kActivateCollision, 0u);
            EXPECT_EQ(Anims::countEffects("death"), 0);
        }
    }
    // Outside a chest room a button keeps its state.
    Area& plain = enter(V3i(2, 2, kLevel4));
    // The same held item and upward button as in the second row above, so the missing chest room
    // pattern is the only reason for the different result.
    plain.items = {kItemGlove};
    hold({{kItemGlove, 1}});
    const uint32_t button = build(plain, kTileButtonUpward, 6, 6);
    EXPECT_NE(System::Ent::getHealth(button).flags & HealthComponent::kStoreHP, 0u);
    EXPECT_NE(System::Ent::getCollision(button).mask, 0u);
}

// ---- spheres ---------------------------------------------------------------------------------------

TEST_F(ItemTiles, TheThiefsSphereFollowsTheThiefsProgress)
{
    // thief is the hero's count of the thief item, used as a progress value: 0 while the thief is
    // still inside, 2 once beaten. named says whether the area records the name "Thief" at all.
    struct Row {
        const char* what;
        bool named;
        int thief;
        bool made;
    };
    const std::vector<Row> rows = {
        {"no thief recorded: nothing", false, 0, false},
        {"the thief still inside: the big sphere as built", true, 0, true},
        {"the thief beaten: the boss takes the sphere's place", true, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Area& area = enter(V3i(0, 1, 0), kPatternSphere1);
        // All rows use one area position, so names and items are emptied here and each row states
        // its own.
        area.names.clear();
        area.items.clear();
        if (row.named) {
            area.addName("Thief", 1);
        }
        // Put in by hand, so that the checks below can tell a sound left alone from one that was
        // removed.
        area.loopPositions["Sphere0.wav"] = gx::Vec2(40, 40);
        hold({{kTilesThief, row.thief}});
        const size_t before = area.entities.size();
        // Called directly instead of through build, so the return value is not checked and no
        // block is written. What matters here is the number of entities.
        area.createTile(kTileSphere, 5, 5);
        ASSERT_EQ(area.entities.size() - before, row.made ? 1u : 0u);
        if (row.made) {
            EXPECT_EQ(System::Ent::getName(area.entities.back()).name, "SphereBig");
            EXPECT_EQ(area.loopPositions.count("Sphere0.wav"), 1u) << "its sound goes on";
        }
        if (row.thief == 2) {
            // The beaten thief changes the area's records instead of making an entity: the name
            // "Thief" gives way to "ThiefBoss", item 144 becomes the area's only item, and the
            // sphere's loop sound is dropped.
            EXPECT_TRUE(area.hasName("ThiefBoss"));
            EXPECT_EQ(area.names.count("Thief"), 0u);
            EXPECT_EQ(area.items, std::vector<ItemType>{144});
            EXPECT_EQ(area.loopPositions.count("Sphere0.wav"), 0u);
            area.createTile(kTileSphere, 5, 5);
            EXPECT_EQ(area.items.size(), 1u) << "a later build finds the boss and adds nothing";
            // Compared with the count from before both builds, so neither of them made an entity.
            EXPECT_EQ(area.entities.size(), before);
        }
    }
}

TEST_F(ItemTiles, ASphereOnTheHiddenTileHoldsTheStashUntilItIsOwned)
{
    for (const bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned" : "not owned");
        Area& area = enter(V3i(3, 3, kLevel4));
        // The hidden position is given in tile coordinates and matches the (4, 4) of the sphere
        // built below; the match is what turns that sphere into a holder.
        area.hiddenPos = V3i(4, 4, 0);
        hold(owned ? std::map<ItemType, int>{{kTilesStash6, 1}} : std::map<ItemType, int>{});
        const uint32_t sphere = build(area, kTileSphere, 4, 4);
        ASSERT_NE(sphere, 0u);
        const CollisionComponent& box = System::Ent::getCollision(sphere);
        const HealthComponent& health = System::Ent::getHealth(sphere);
        if (owned) {
            EXPECT_EQ(System::Ent::getItem(sphere).type, 0);
            EXPECT_EQ(box.category, CollisionComponent::kStatic) << "the template's own box";
            EXPECT_EQ(box.mask, 0u);
        } else {
            EXPECT_EQ(System::Ent::getItem(sphere).type, kTilesStash6);
            EXPECT_EQ(box.category, CollisionComponent::kContainer);
            EXPECT_EQ(box.mask, 0x3f7000u);
            // Comparing with the mask itself requires both bits. A check against zero would pass
            // with just one of them set. The same goes for 0xc0000 below.
            EXPECT_EQ(box.flags & 0x22, 0x22u);
            EXPECT_NE(health.flags & HealthComponent::kInstantRechargeOnDeath, 0u);
            EXPECT_EQ(health.activate & 0xc0000, 0xc0000u) << "bombs open it";
        }
        // Built in the same area with the same items held, so only the tile position keeps the
        // stash out of this sphere.
        const uint32_t plain = build(area, kTileSphere, 6, 4);
        EXPECT_EQ(System::Ent::getItem(plain).type, 0) << "another tile is a plain sphere";
    }
}

// ---- gate pieces, the bike and its crash -------------------------------------------------------

TEST_F(ItemTiles, GatePiecesJoinThePuzzleByTheGateRuleAndTouchOnlyWhatTheyMade)
{
    // Maps a gate number to the tile kind that forms it. The number 8 given to the locked door
    // below is the shield tower's key in this map, and 7 is the glove gate's.
    worldstate::world.gateTiles = {{7, kTileGloveGate}, {8, kTileShieldTower}};
    Area& area = enter(V3i(0, 2, kLevel4), 0, kFlagPuzzle);
    const uint32_t tower = build(area, kTileShieldTower, 5, 5);
    ASSERT_NE(tower, 0u);
    // The area has the puzzle flag and no door yet, so the tower joins the puzzle.
    EXPECT_NE(System::Ent::getCollision(tower).flags & CollisionComponent::kActivatePuzzle, 0u);
    EXPECT_EQ(System::Ent::getProfile(tower).profile->getTitle(), "ShieldTower");

    // A locked door this kind of gate guards decides the room instead.
    area.setDoors({DungeonDoor(8, kDoorLocked, area.pos, V3i(0, 3, kLevel4))});
    // The rule is applied while a tile is built, so the new door calls for a new tower; the one
    // built earlier is not looked at again.
    const uint32_t guarded = build(area, kTileShieldTower, 7, 5);
    EXPECT_EQ(System::Ent::getCollision(guarded).flags & CollisionComponent::kActivatePuzzle, 0u);
    const uint32_t glove = build(area, kTileGloveGate, 9, 5);
    EXPECT_NE(System::Ent::getCollision(glove).flags & CollisionComponent::kActivatePuzzle, 0u)
        << "the door guards the tower's gate, not the glove's";

    // Off the area: the glove gate is still made, the tower not.
    EXPECT_EQ(build(area, kTileShieldTower, -1, 5), 0u);
    // build writes no block for x = -1, but createTile still makes the glove gate there.
    EXPECT_NE(build(area, kTileGloveGate, -1, 5), 0u);

    // A gate whose profile makes nothing leaves the entity before it alone.
    gametest::defineProfile("GloveGate", "attributes\n\trequireItem  glove\n");
    // Without the door a gate built now would join the puzzle, so a flag put on the wrong entity
    // would show up on the wall.
    area.setDoors({});
    // The wall is the last entity in the area when the gate is tried, and so the one that code
    // reaching for the newest entity would hit.
    const uint32_t wall = build(area, kTileStatic, 3, 3);
    // Copied by value: a reference would show the changed flags too, and the comparison below
    // could not fail.
    const uint64_t wallFlags = System::Ent::getCollision(wall).flags;
    EXPECT_EQ(build(area, kTileGloveGate, 11, 5), 0u);
    EXPECT_EQ(area.entities.back(), wall);
    EXPECT_EQ(System::Ent::getCollision(wall).flags, wallFlags);
    // Profiles are shared by the whole suite, so the short text from SetUpTestSuite goes back for
    // the tests that follow.
    gametest::defineProfile("GloveGate", "attributes\n"
                                         "\trender\n\t\timage  GloveGate0.png\n"
                                         "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  16,16,16\n");
}

// The game's own gates open to their items: the glove gate stands only
// while the hero has no glove; the shield tower takes no blade, only its
// own beads, which a raised shield turns back into shots of the hero's side.
TEST_F(ItemTiles, TheGamesGatesGiveWayToTheirItems)
{
    std::ifstream file(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/GloveGate.txt");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    // The game's own text takes the place of the suite's short one, so that the real glove
    // requirement is tested.
    gametest::defineProfile("GloveGate", text.str());
    Area& area = enter(V3i(2, 2, 0));
    hold({});
    const uint32_t gate = build(area, kTileGloveGate, 6, 6);
    ASSERT_NE(gate, 0u);
    EXPECT_NE(System::Ent::getCollision(gate).category & CollisionComponent::kStatic, 0u) << "it blocks the way";
    // The requirement is checked when the gate is built, so the glove has to be held before the
    // next build. A second tile is used and the first gate is left standing.
    hold({{kItemGlove, 1}});
    EXPECT_EQ(build(area, kTileGloveGate, 8, 6), 0u) << "heaved aside by a gloved hero";
    gametest::defineProfile("GloveGate", "attributes\n"
                                         "\trender\n\t\timage  GloveGate0.png\n"
                                         "\tcollision\n\t\tcategory  static\n\t\tmask  none\n\t\tsize  16,16,16\n");

    // The tower and its bead are checked from their files alone. The components are made straight
    // from the parsed nodes, so no entity, area or suite profile is involved.
    ValTree tower;
    ASSERT_TRUE(tower.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/ShieldTower.txt"));
    const CollisionComponent towerBox(tower.getChild("attributes").getChild("collision"));
    EXPECT_NE(towerBox.mask & CollisionComponent::kShotFriend, 0u);
    EXPECT_EQ(towerBox.mask & (CollisionComponent::kSword | CollisionComponent::kBomb), 0u);
    // Health above zero means the beads accepted by the mask have something to wear down.
    EXPECT_GT(HealthComponent(tower.getChild("attributes").getChild("health")).hp, 0);
    ValTree bead;
    ASSERT_TRUE(bead.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/ShieldTowerShot.txt"));
    const CollisionComponent beadBox(bead.getChild("attributes").getChild("collision"));
    EXPECT_NE(beadBox.flags & CollisionComponent::kShieldReflect, 0u);
    EXPECT_NE(beadBox.damage, 0);
    std::string turned;
    // The behavior is written back to text and searched as a whole. This shows that the word
    // occurs somewhere in it, not in which step.
    bead.getChild("behavior").write(turned);
    EXPECT_NE(turned.find("shotFriend"), std::string::npos) << "turned back, the bead is the hero's";
}

TEST_F(ItemTiles, TheBikesWayOutExistsEvenWithoutTheBike)
{
    Area& area = enter(V3i(1, 0, 0));
    const uint32_t trigger = build(area, kTileBike, 5, 5);
    ASSERT_NE(trigger, 0u);
    // The suite's Bike profile requires a glove that the hero does not hold, so the exit trigger
    // is the only entity of the tile.
    EXPECT_EQ(area.entities.size(), 1u) << "the bike's profile made nothing";
    const CollisionComponent& box = System::Ent::getCollision(trigger);
    EXPECT_EQ(box.category, CollisionComponent::kExit);
    EXPECT_EQ(box.size, V3f(22, 12, 20));
    // The way out leads to the world's start position, whatever area the bike stands in.
    EXPECT_EQ(System::Ent::getExit(trigger).area, World::getStartPos(0));
    EXPECT_EQ(System::Ent::getExit(trigger).flux, 18);
    EXPECT_EQ(System::Ent::getPosition(trigger).pos, V3f(88, 80, 0));
}

TEST_F(ItemTiles, ABikeCrashHoldsItsLayoutsStashUntilTaken)
{
    // inside is the item expected in the crash, 0 for an empty one. puzzle says whether it still
    // counts for solving the room.
    struct Row {
        const char* what;
        PatternType pattern;
        std::map<ItemType, int> held;
        int x;
        ItemType inside;
        bool puzzle;
    };
    // An empty crash has two causes, and the puzzle flag tells them apart: a stash already taken
    // (344 held) leaves the puzzle, while a layout that never had a stash stays in it.
    const std::vector<Row> rows = {
        {"home: the second stash", kPatternHome, {}, 4, 341, true},
        {"the first crash site: the third stash", kPatternBikeCrash1, {}, 15, 342, true},
        {"taken already: empty and out of the puzzle", kPatternBikeCrash3, {{344, 1}}, 10, 0, false},
        {"a layout without a stash: empty, still a puzzle piece", kPatternSphere2, {}, 4, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // No area flags are passed, so the crash gets its puzzle flag without kFlagPuzzle on the
        // area, which the gate pieces are given in their test.
        Area& area = enter(V3i(2, 0, 0), row.pattern);
        hold(row.held);
        const uint32_t crash = build(area, kTileBikeCrash, row.x, 5);
        ASSERT_NE(crash, 0u);
        EXPECT_EQ(System::Ent::getItem(crash).type, row.inside);
        EXPECT_EQ((System::Ent::getCollision(crash).flags & CollisionComponent::kActivatePuzzle) != 0, row.puzzle);
    }
}

// ---- where the area's item lies -----------------------------------------------------------------

TEST_F(ItemTiles, TheAreasItemLiesOnAPlatformInAChestOrInAHiddenChestByTheRoom)
{
    constexpr ItemType kContainer = 100;  // a whole life container
    struct Row {
        const char* what;
        uint64_t areaFlags;
        PatternType pattern;
        ItemType item;
        bool owned;
        uint64_t category;       // of the holder
        uint64_t collisionFlags; // of the holder
        bool holdsItem;
    };
    // The two chest values share 0x10003 and differ in one bit: 0x200 for the chest waiting for
    // the puzzle, 0x100 for the one waiting for the room to be won. The hidden chest has the same
    // flags as the plain room's and differs only in its category. A flags value of 0 means the
    // holder no longer reacts.
    const std::vector<Row> rows = {
        {"a boss room's container floats on its platform", kFlagBoss, 0, kContainer, false, 0,
         CollisionComponent::kActivateComplete, true},
        {"a chest room's chest opens when the puzzle is solved", 0, kChestRoom, kItemGlove, false,
         CollisionComponent::kContainer, 0x10203, true},
        {"a plain room's chest opens when the room is won", 0, 0, kItemGlove, false, CollisionComponent::kContainer,
         0x10103, true},
        {"a hidden chest waits out of sight", kFlagChestHidden, 0, kItemGlove, false, CollisionComponent::kInvalidPos,
         0x10103, true},
        {"an opened chest stands empty in the way", 0, 0, kItemGlove, true, CollisionComponent::kStatic, 0, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Area& area = enter(V3i(n++, 3, kLevel4), row.pattern, row.areaFlags);
        area.items = {row.item};
        hold(row.owned ? std::map<ItemType, int>{{row.item, 1}} : std::map<ItemType, int>{});
        const size_t before = area.entities.size();
        // No tile is placed for this: createItems works from the area's item list, flags and
        // pattern, so these must be set before the call.
        area.createItems();
        ASSERT_EQ(area.entities.size() - before, 1u);
        const uint32_t holder = area.entities.back();
        const CollisionComponent& box = System::Ent::getCollision(holder);
        EXPECT_EQ(box.category, row.category);
        // Compared as a whole and not bit by bit, so an extra flag fails the test as well as a
        // missing one.
        EXPECT_EQ(box.flags, row.collisionFlags);
        EXPECT_EQ(System::Ent::getItem(holder).type, row.holdsItem ? row.item : 0);
    }

    // The boss room once its container is taken: only the platform.
    Area& won = enter(V3i(0, 0, kLevel4), 0, kFlagBoss);
    won.items = {kContainer};
    hold({{kContainer, 1}});
    won.createItems();
    ASSERT_EQ(won.entities.size(), 1u);
    // The platform stands at the middle of the area, and the empty components below show that it
    // neither collides nor holds anything once the container is gone.
    EXPECT_EQ(System::Ent::getPosition(won.entities[0]).pos, V3f(won.size.x / 2, won.size.y / 2, 0));
    EXPECT_TRUE(System::Ent::getCollision(won.entities[0]).empty());
    EXPECT_TRUE(System::Ent::getItem(won.entities[0]).empty());
}

// The stone holds no item itself: the sword is its trigger at the stone's
// foot, which the hero walking up touches.
TEST_F(ItemTiles, TheSwordLiesOnItsStoneNeverInAChest)
{
    // The chest room pattern would give another item a chest, as in the test before; the sword has
    // to win over the pattern.
    Area& area = enter(V3i(1, 1, kLevel4), kChestRoom);
    area.items = {kItemSword};
    hold({});
    area.createItems();
    // The trigger is not in the area's own list, so it is looked up below by name with the stone
    // as its parent.
    ASSERT_EQ(area.entities.size(), 1u);
    const uint32_t stone = area.entities[0];
    EXPECT_EQ(NameComponent::find("Vovuverad", 0, 0), stone);
    EXPECT_TRUE(System::Ent::getItem(stone).empty());
    const uint32_t trigger = NameComponent::find("VovuveradTrigger", stone, 0);
    ASSERT_NE(trigger, 0u);
    EXPECT_EQ(System::Ent::getItem(trigger).type, kItemSword);
    EXPECT_NE(System::Ent::getCollision(trigger).category & CollisionComponent::kItem, 0u);
    // A smaller y is further down, on the side from which the hero walks up.
    EXPECT_LT(System::Ent::getPosition(trigger).pos.y, System::Ent::getPosition(stone).pos.y) << "before the stone";
}

// The game's own hero meets what lies about, and what it walks off into.
TEST(HeroProfile, TheHeroTouchesPickupsAndExits)
{
    // Only the profile file is read, so this test needs neither the fixture nor a world. Both bits
    // must be in the hero's mask, or he would pass through items and exits without touching them.
    ValTree vod;
    ASSERT_TRUE(vod.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/Vod.txt"));
    const CollisionComponent box(vod.getChild("attributes").getChild("collision"));
    EXPECT_NE(box.mask & CollisionComponent::kItem, 0u);
    EXPECT_NE(box.mask & CollisionComponent::kExit, 0u);
}

// ---- people ------------------------------------------------------------------------------------------

class PeopleTiles : public ItemTiles {
protected:
    void SetUp() override
    {
        // The base SetUp loads the game's store first; it is then cleared and replaced by the
        // small one below, so the order must stay. The base TearDown clears this store too.
        ItemTiles::SetUp();
        // Each character named after itself; the rock face has a part of its own.
        std::string text;
        for (const char* who : {"bunny", "stasheGuy", "tallSmokingLady", "georgeTurtle", "sanic", "pizza",
                                "SmithWorker2", "VozDead"}) {
            // The entry's key and its name are the same word, so the name on a built entity shows
            // which entry it came from.
            text += std::string(who) + "\n\tname  " + who + "\n\trender\n\t\timage  Empty.png\n";
        }
        // The child has no name, so the rock face test finds it through its parent.
        text += "rockface2\n\tname  rockface2\n\trender\n\t\timage  Empty.png\n"
                "\tchildren\n\t\tchild\n\t\t\trender\n\t\t\t\timage  Empty.png\n";
        text += "vendor\n\tname  vendor\n\trender\n\t\timage  Empty.png\n";
        worldstate::entityData.clear();
        worldstate::entityData.parseData(text);
    }

    static std::vector<std::string> namesOf(const Area& area)
    {
        // Names come in the order the entities were made, so comparing the lists checks the order
        // as well as the set.
        std::vector<std::string> out;
        for (uint32_t eid : area.entities) {
            out.push_back(System::Ent::getName(eid).name);
        }
        return out;
    }
};

TEST_F(PeopleTiles, TheObservationRoomsNthTileGetsItsNthGuest)
{
    Area& area = enter(V3i(0, 0, kShip), kPatternShipObservation);
    // The guest is chosen by how many NPC tiles were built before, so the count has to start from
    // zero.
    area.npcCount = 0;
    for (int i = 0; i < 7; ++i) {
        build(area, kTileNpc, 3 + 2 * i, 6);
    }
    EXPECT_EQ(namesOf(area),
              (std::vector<std::string>{"bunny", "stasheGuy", "tallSmokingLady", "georgeTurtle", "sanic", "pizza"}))
        << "the seventh tile gets nobody";
    // The count goes on past the last guest: seven tiles are counted although only six made
    // somebody.
    EXPECT_EQ(area.npcCount, 7);
}

TEST_F(PeopleTiles, TheSmithOfHomeWorksBesideTheFallenCompanion)
{
    Area& area = enter(V3i(0, 0, 0), kPatternHome);
    // Five is enough for the smith and his companion, and four below is not, which pins the limit
    // between the two.
    hold({{kItemDroidsmith, 5}});
    build(area, kTileNpc, 10, 6);
    EXPECT_EQ(namesOf(area), (std::vector<std::string>{"SmithWorker2", "VozDead"}));
    // One tile makes both entities, and they share its exact position.
    EXPECT_EQ(System::Ent::getPosition(area.entities[1]).pos, System::Ent::getPosition(area.entities[0]).pos);

    hold({{kItemDroidsmith, 4}});
    // A new area, so that an empty entity list speaks for this build alone.
    Area& other = enter(V3i(1, 0, 0), kPatternHome);
    build(other, kTileNpc, 10, 6);
    EXPECT_TRUE(other.entities.empty()) << "neither the smith nor a fallen companion yet";
}

TEST_F(PeopleTiles, ARockFaceAndItsPartsLookIntoTheArea)
{
    int n = 0;
    // One column on each side of the area's middle, so both directions are covered.
    for (const int x : {3, 15}) {
        SCOPED_TRACE(x);
        Area& area = enter(V3i(n++, 1, 0), kPatternRockface2);
        const uint32_t face = build(area, kTileNpc, x, 6);
        ASSERT_NE(face, 0u);
        std::vector<uint32_t> parts;
        // The empty name matches any part, and the parent limits the search to this face.
        NameComponent::findAll(parts, "", face, 0);
        ASSERT_EQ(parts.size(), 1u);
        const bool left = x < area.centerX;
        EXPECT_EQ(System::Ent::getRender(face).flipX, left);
        // The part must turn together with its parent, or it would look the other way on the left
        // side.
        EXPECT_EQ(System::Ent::getRender(parts[0]).flipX, left);
    }
}

TEST_F(PeopleTiles, AVendingMachineStandsOneRowBelowItsTile)
{
    Area& area = enter(V3i(0, 0, -3));
    const uint32_t vendor = build(area, kTileVending, 6, 3);
    ASSERT_NE(vendor, 0u);
    // In x the usual tile middle, 6 * 16 + 8 = 104. In y one row of 16 less than the tile's own 3
    // * 16 = 48, which gives 32.
    EXPECT_EQ(System::Ent::getPosition(vendor).pos, V3f(104, 32, 0));
}

}  // namespace
