// Entities built from data templates: the game's own "Entities.txt", the
// keys a template may hold, its gates, lifeless builds, children, behaviour
// and the area's ownership.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "game/AreaTestSupport.h"
#include "support/CapturedLog.h"
#include "base/Kit_numbers.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/ShadowComponent.h"
#include "components/RenderComponent.h"
#include "components/LightComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/SecretComponent.h"

namespace {

// Every key the full build reads but those of the render components.
constexpr char kTemplates[] =
    "Everything\n"
    "\tprofile  Crate\n"
    "\tposition  0,8,0\n"
    "\titem\n\t\ttype  bomb\n\t\tprice  5\n"
    "\tname  Gadget\n"
    "\texit\n\t\tflux  slide\n"
    "\tcollision\n\t\tcategory  static\n\t\tmask  friend\n\t\tsize  1b,1b,2b\n"
    "\tinput\n\t\tflags  s,n\n"
    "\tmove\n\t\tmask  static\n\t\tspeed  10,10,0\n"
    "\thealth\n\t\thp  2\n"
    "\tattack\n\t\tcategory  shotFoe\n\t\tmask  friend\n\t\tdamage  1\n"
    "\tsecret\n\t\tdoor  bombable\n"
    "\tai\n\t\texplode  1\n"
    "Lamp\n"
    "\trender\n\t\timage  Lamp.png\n"
    "\tlight\n\t\tradius  40\n"
    "\tshadow\n\t\tsize  8,4\n"
    "Pillar\n"
    "\tcollision\n\t\tcategory  foe\n\t\tmask  friend\n\t\tflags  noRemove\n\t\tsize  1b,1b,2b\n"
    "\thealth\n\t\thp  1\n"
    "Grounded\n"
    "\tposition  4,0,ground\n"
    "\trequireValidPos  1\n"
    "Parent\n"
    "\tname  Cart\n"
    "\tposition  0,0,0\n"
    "\tchildren\n"
    "\t\tchild\n\t\t\tposition  -16,0,0\n"
    "\t\tchild\n\t\t\tname  Lamp\n\t\t\tposition  16,4,0\n"
    "\t\t\tchildren\n\t\t\t\tchild\n\t\t\t\t\tposition  0,0,8\n"
    "\t\tchild\n\t\t\trequireItem  bomb\n\t\t\tposition  0,16,0\n";

// Each test starts with no entities, one area at (1, 1, 1) with tiles of 16 units, and the
// templates above parsed into the global entityData. A test that needs other templates clears that
// tree and fills it again. Both the entities and the tree outlive a test unless cleared, so
// tear-down empties them too.
class EntityTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        gametest::clearEntities();
        gametest::setBlockSize(V3f(16, 16, 16));
        area = &gametest::addArea(V3i(1, 1, 1));
        worldstate::world.pos = area->pos;
        worldstate::entityData.clear();
        worldstate::entityData.parseData(kTemplates);
    }
    void TearDown() override
    {
        gametest::clearEntities();
        worldstate::entityData.clear();
    }

    static const ValTree& tmpl(const std::string& name) { return worldstate::entityData.getChild(name); }
    static const ValTree& tree(const std::string& text)
    {
        // Every parsed tree is kept until the program ends, so references to it and its children
        // stay usable in the tests. The unique_ptr matters: the vector may move its elements as it
        // grows, but not the trees they point to.
        static std::vector<std::unique_ptr<ValTree>> kept;
        kept.push_back(std::make_unique<ValTree>());
        kept.back()->parseData(text);
        return *kept.back();
    }

    // Points at the area that addArea returned; a test that clears the entities midway has to
    // fetch it anew.
    Area* area = nullptr;
};

TEST_F(EntityTemplates, TheGamesOwnTemplatesArePlacedOnTheirTiles)
{
    worldstate::entityData.clear();
    ASSERT_TRUE(worldstate::entityData.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Entities.txt"));

    const uint32_t wall = area->autoEntity("static", 2, 3);
    ASSERT_NE(wall, 0u);
    System::Ent made(wall);
    // Tile (2, 3) stands at 2.5 * 16 = 40 and 3 * 16 = 48: centred on its column, with the row
    // taken as it is.
    EXPECT_EQ(made.position->pos, V3f(40, 48, 0));
    EXPECT_EQ(made.position->lastPos, made.position->pos) << "no movement in the first step";
    EXPECT_EQ(made.position->area, area->pos);
    EXPECT_EQ(made.collision->category, CollisionComponent::kStatic);
    EXPECT_EQ(made.collision->size, V3f(16, 16, 32));
    EXPECT_EQ(area->entities.back(), wall) << "owned by the area";

    const uint32_t button = area->autoEntity("tophatSwitch", V3f(100, 50, 0));
    EXPECT_EQ(System::Ent(button).name().name, "tophatSwitch");
    // A contact presses it; pressed, it sets off what carries activateSwitch.
    EXPECT_EQ(System::Ent::getCollision(button).flags, uint64_t(CollisionComponent::kActivateCollision));
    EXPECT_EQ(System::Ent::getCollision(button).mask, uint64_t(CollisionComponent::kTophat));

    // A chest in a tower level is the tower's own, elsewhere the shared one.
    area->styleChar = 'T';
    EXPECT_EQ(area->getRenderName(World::getAnyEntityData("Chest", area->styleChar)), "ChestTower0.png");
    area->styleChar = '3';
    EXPECT_EQ(area->getRenderName(World::getAnyEntityData("Chest", area->styleChar)), "Chest0.png");

    EXPECT_NE(System::Ent::getAttack(area->autoEntity("aoe", V3f(8, 8, 0))).empty(), true);
    const size_t owned = area->entities.size();
    EXPECT_EQ(area->autoEntity("noSuchTemplate", V3f(8, 8, 0)), 0u);
    EXPECT_EQ(area->autoEntity("", V3f(8, 8, 0)), 0u);
    // An id of 0 means nothing was made, and such an id must not end up in the area's list.
    EXPECT_EQ(area->entities.size(), owned);
}

// A name with neither a template nor a profile, and a placed build from a
// template its caller did not find, leave a hole that is written to the log.
TEST_F(EntityTemplates, AMissingTemplateIsSaidInTheLog)
{
    const std::string log = gametest::capturedLog([this] {
        area->styleChar = '4';
        area->autoEntity("noSuchTemplate", V3f(8, 8, 0));
        // The null tree stands for a lookup that failed. It carries no name, so the message gives
        // the position instead.
        area->createEntity(ValTree::null(), V3f(24, 36, 0), true);
        area->autoEntity("Lamp", V3f(8, 8, 0));
    });
    EXPECT_NE(log.find("No entity template or profile \"noSuchTemplate\" (style 4)"), std::string::npos) << log;
    EXPECT_NE(log.find("No entity template for the build at (24, 36)"), std::string::npos) << log;
    size_t said = 0;
    // Both messages share this beginning. Each search starts one past the last hit, or it would
    // find the same one for ever.
    for (size_t at = log.find("No entity template"); at != std::string::npos;
         at = log.find("No entity template", at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 2u) << "a template that exists is not named: " << log;
}

TEST_F(EntityTemplates, TileKindsBuildTheirTemplatesOrCallTheirCreators)
{
    worldstate::entityData.clear();
    ASSERT_TRUE(worldstate::entityData.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Entities.txt"));
    for (const TileType nothing : {0, 15, 41, 79, 200}) {
        EXPECT_FALSE(area->createTile(nothing, 3, 3)) << "kind " << nothing;
    }
    EXPECT_EQ(Entity::count(), 0u);

    EXPECT_TRUE(area->createTile(kTileStatic, 0, 0));
    ASSERT_EQ(area->entities.size(), 1u);
    EXPECT_EQ(System::Ent::getPosition(area->entities[0]).pos, V3f(8, 0, 0));
    EXPECT_TRUE(area->createTile(kTileStairsWall, -1, 5)) << "a margin tile like any other";
    ASSERT_EQ(area->entities.size(), 2u);
    // Column -1 gives -0.5 * 16 = -8 and row 5 gives 80, so the tile formula holds outside the
    // area as well.
    EXPECT_EQ(System::Ent::getPosition(area->entities[1]).pos, V3f(-8, 80, 0));

    // Handled, though no template defines the kind here.
    worldstate::entityData.clear();
    // True says that the kind is a known one, not that an entity exists; the list still holds the
    // two from before.
    EXPECT_TRUE(area->createTile(kTileStatic, 1, 1));
    EXPECT_EQ(area->entities.size(), 2u);
}

TEST_F(EntityTemplates, AutoEntityPrefersTheStyleThenTheSharedThenTheBareName)
{
    Profile::get("Thing", tree("attributes\n\tname  fromProfile\n"));
    worldstate::entityData.clear();
    worldstate::entityData.parseData("Kthing\n\tname  styled\n0thing\n\tname  shared\nthing\n\tname  bare\n");
    area->styleChar = 'K';
    const char* expected[] = {"styled", "shared", "bare"};
    const char* removed[] = {"Kthing", "0thing", "thing"};
    // The lookup tries the area's style letter plus the name, then 0 plus the name, then the bare
    // name. Each round removes the template that just won, so the next in line answers.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(System::Ent(area->autoEntity("thing", V3f(8, 8, 0))).name().name, expected[i]);
        worldstate::entityData.removeChild(removed[i]);
    }
    // No template left: the profile of that name, with its title.
    const uint32_t fromProfile = area->autoEntity("Thing", V3f(8, 8, 0));
    EXPECT_EQ(System::Ent(fromProfile).name().name, "fromProfile");
    EXPECT_EQ(System::Ent::getProfile(fromProfile).profile->getTitle(), "Thing");
    EXPECT_EQ(area->entities.back(), fromProfile);
}

TEST_F(EntityTemplates, AFullBuildAttachesEveryKeyAndALifelessOneWhatOutlivesDeath)
{
    Profile::get("Crate", tree("attributes\n\tsmart  1\n"));
    const uint32_t eid = area->createEntity(tmpl("Everything"), V3f(40, 32, 0));
    ASSERT_NE(eid, 0u);
    System::Ent full(eid);
    EXPECT_EQ(full.profile->profile->getTitle(), "Crate");
    EXPECT_EQ(full.position->pos, V3f(40, 40, 0)) << "the template's position is an offset";
    EXPECT_EQ(full.item().type, 22);
    EXPECT_EQ(full.item().price, 5);
    EXPECT_EQ(full.name().name, "Gadget");
    EXPECT_FALSE(full.exit().empty());
    EXPECT_EQ(full.collision->mask, uint64_t(CollisionComponent::kFriend));
    EXPECT_TRUE(full.input->active);
    // The two words s and n each contribute a bit, and the bits are joined into one value.
    EXPECT_EQ(full.input->flags, 0x11u);
    EXPECT_FALSE(full.move->empty());
    // Template hit points are multiplied by 4 on the way in: 2 becomes 8 here, 3 becomes 12 and 4
    // becomes 16 in the tests further down.
    EXPECT_EQ(full.health->maxHp, 8);
    EXPECT_FALSE(full.attack->empty());
    EXPECT_EQ(full.secret().door, Words::lookup(Words::kDoors, "bombable"));
    EXPECT_EQ(full.ai->mood, kMoodExplode);
    EXPECT_TRUE(area->entities.empty()) << "createEntity leaves the owning to the caller";

    // The last argument false asks for a lifeless build. Profile, position, name and item are
    // attached as before, while everything that acts, fights or reacts is left out.
    const uint32_t dead = area->createEntity(tmpl("Everything"), V3f(40, 32, 0), false);
    System::Ent lifeless(dead);
    EXPECT_EQ(lifeless.profile->profile->getTitle(), "Crate");
    EXPECT_EQ(lifeless.position->pos, V3f(40, 40, 0));
    EXPECT_EQ(lifeless.name().name, "Gadget");
    EXPECT_EQ(lifeless.item().type, 22);
    EXPECT_TRUE(lifeless.collision->empty()) << "a box that may go goes";
    EXPECT_TRUE(lifeless.input->empty());
    EXPECT_TRUE(lifeless.move->empty());
    EXPECT_TRUE(lifeless.health->empty());
    EXPECT_TRUE(lifeless.attack->empty());
    EXPECT_TRUE(lifeless.secret().empty());
    EXPECT_TRUE(lifeless.ai->empty());

    // A box marked noRemove stays, as a plain obstacle.
    System::Ent pillar(area->createEntity(tmpl("Pillar"), V3f(8, 8, 0), false));
    EXPECT_EQ(pillar.collision->category, uint64_t(CollisionComponent::kStatic));
    // The foe category gives way to static, but the one from the template is still readable as
    // baseCategory.
    EXPECT_EQ(pillar.collision->baseCategory, uint64_t(CollisionComponent::kFoe));
    EXPECT_TRUE(pillar.health->empty());
}

TEST_F(EntityTemplates, TheLookComesWithTheRenderLightAndShadowKeys)
{
    System::Ent lamp(area->createEntity(tmpl("Lamp"), V3f(40, 32, 0)));
    EXPECT_NE(Entity::getComponent(RenderComponent::cid, lamp.eid), nullptr);
    EXPECT_NE(Entity::getComponent(LightComponent::cid, lamp.eid), nullptr);
    EXPECT_NE(Entity::getComponent(ShadowComponent::cid, lamp.eid), nullptr);

    // After death the light stays; the shadow only under a sprite that
    // keeps its draw order.
    const uint32_t deadLamp = area->createEntity(tmpl("Lamp"), V3f(40, 32, 0), false);
    EXPECT_NE(Entity::getComponent(LightComponent::cid, deadLamp), nullptr);
    EXPECT_EQ(Entity::getComponent(ShadowComponent::cid, deadLamp), nullptr);
}

TEST_F(EntityTemplates, RequiredItemsGateTheBuildOnTheFirstHerosInventory)
{
    struct Case {
        const char* requirement;
        int bombs;
        int cacti;
        bool built;
    };
    // Terms separated by commas must all hold. A number is the least amount needed, 1 if absent,
    // and ! turns a term round. With 3 bombs and 2 cacti, bomb,cactus 3 fails on the cacti. At
    // least 0 is true even with an empty inventory, so bomb 0 builds and !bomb 0 does not. An
    // unknown item counts as not held: it blocks the build, and its negation lets it through.
    const Case cases[] = {
        {"bomb", 1, 0, true},          {"bomb", 0, 0, false},
        {"!bomb", 0, 0, true},         {"!bomb", 1, 0, false},
        {"bomb,cactus 3", 3, 3, true}, {"bomb,cactus 3", 3, 2, false},
        {"!bomb 0", 0, 0, false},      {"bomb 0", 0, 0, true},
        {"noSuchItem", 0, 0, false},   {"!noSuchItem", 0, 0, true},
    };
    for (const Case& c : cases) {
        gametest::clearEntities();
        // Clearing takes away the hero of the previous round, whose inventory would decide the
        // gate, so the area is made again and the pointer renewed.
        area = &gametest::addArea(V3i(1, 1, 1));
        gametest::addHero({{22, c.bombs}, {10, c.cacti}});
        const ValTree& gated = tree(std::string("Gated\n\trequireItem  ") + c.requirement + "\n\tname  gated\n");
        // Counted after the hero is added, so only the build itself can change the number.
        const uint32_t before = Entity::count();
        const uint32_t eid = area->createEntity(gated.getChild("Gated"), V3f(8, 8, 0));
        EXPECT_EQ(eid != 0, c.built) << c.requirement << " with " << c.bombs << " bombs, " << c.cacti << " cacti";
        EXPECT_EQ(Entity::count(), before + (c.built ? 1 : 0)) << "a refused build makes nothing";
    }
}

TEST_F(EntityTemplates, APlacementOffTheAreaIsRefusedWhenTheTemplateAsks)
{
    Blocks::setZ(area->pos, 2, 0, 3);
    EXPECT_EQ(area->createEntity(tmpl("Grounded"), V3f(-9, 8, 0)), 0u) << "west of the first column";
    EXPECT_EQ(area->createEntity(tmpl("Grounded"), V3f(8, 20 * 16 - 7, 0)), 0u) << "north of the last row";
    EXPECT_EQ(Entity::count(), 0u);
    // On the ground of the tile under the offset position.
    const uint32_t eid = area->createEntity(tmpl("Grounded"), V3f(36, 0, 0));
    ASSERT_NE(eid, 0u);
    // 36 + 4 = 40 lies in column 2, the tile raised at the start. The word ground in the template
    // takes the height from there.
    EXPECT_EQ(System::Ent::getPosition(eid).pos, V3f(40, 0, static_cast<float>(area->getTileMaxZClamped(V3f(40, 0, 0)))));
    // Without this, a height of 0 on both sides would pass the comparison above.
    EXPECT_GT(System::Ent::getPosition(eid).pos.z, 0.0f);
}

TEST_F(EntityTemplates, ChildrenStandAtThePlacementRideAlongAndDieWithTheirParent)
{
    // The empty inventory is what refuses the third child, which asks for a bomb.
    gametest::addHero({});
    const V3f at(100, 80, 0);
    const uint32_t cart = area->autoEntity("Parent", at);
    ASSERT_NE(cart, 0u);
    std::vector<uint32_t> owned;
    NameComponent::findAll(owned, cart);
    ASSERT_EQ(owned.size(), 2u) << "the child that needs a bomb is not made";
    const uint32_t wheel = owned[0];
    const uint32_t lamp = NameComponent::find("Lamp", 0, 0);
    // Offsets are added to the placement (100, 80): 100 - 16 = 84 for the wheel, 100 + 16 = 116
    // and 80 + 4 = 84 for the lamp.
    EXPECT_EQ(System::Ent::getPosition(wheel).pos, V3f(84, 80, 0));
    EXPECT_EQ(System::Ent::getPosition(lamp).pos, V3f(116, 84, 0));

    const PositionComponent& carried = System::Ent::getPosition(cart);
    ASSERT_EQ(carried.chain.size(), 2u);
    EXPECT_EQ(carried.chain[0].eid, wheel);
    EXPECT_EQ(carried.chain[0].offset, V3f(-16, 0, 0));
    EXPECT_EQ(carried.chain[1].eid, lamp);
    EXPECT_EQ(carried.chain[1].offset, V3f(16, 4, 0));

    const NameComponent& wheelName = System::Ent::getName(wheel);
    EXPECT_EQ(wheelName.name, "");
    EXPECT_EQ(wheelName.owner, cart);
    EXPECT_EQ(wheelName.parent, cart);
    EXPECT_EQ(System::Ent::getName(lamp).owner, cart) << "a named child keeps its name, owned all the same";
    std::vector<uint32_t> grandchildren;
    NameComponent::findAll(grandchildren, lamp);
    ASSERT_EQ(grandchildren.size(), 1u);
    // The offset (0, 0, 8) counts from the original placement, not from the lamp at (116, 84), or
    // the result would be (116, 84, 8).
    EXPECT_EQ(System::Ent::getPosition(grandchildren[0]).pos, V3f(100, 80, 8)) << "at the same placement";

    EXPECT_EQ(area->entities, std::vector<uint32_t>{cart}) << "children belong to their parent, not the area";
    // Destruction runs down the ownership: the cart takes the wheel and the lamp, and the lamp
    // takes its own child. The area's list could not do this, as it holds the cart alone.
    System::Ent::destroyNow(cart);
    EXPECT_FALSE(Entity::exists(wheel));
    EXPECT_FALSE(Entity::exists(lamp));
    EXPECT_FALSE(Entity::exists(grandchildren[0]));
}

TEST_F(EntityTemplates, BehaviourComesFromTheProfileElseFromTheTemplatesMood)
{
    Profile::get("Thinker", tree("attributes\n\tname  thinker\nbehavior\n\tsequence\n"));
    struct Case {
        const char* templateText;
        MoodType mood;  // -1: no behaviour at all
    };
    // The keys have a fixed rank, boomerang before explode before scan, and the first one with a
    // value other than 0 decides. So explode and scan together give the explode mood, scan 2 works
    // as a plain switch, and scan 0 is the same as no ai key.
    const Case cases[] = {
        {"T\n\tai\n\t\tboomerang  1\n\t\texplode  1\n", kMoodBoomerang},
        {"T\n\tai\n\t\texplode  1\n\t\tscan  1\n", kMoodExplode},
        {"T\n\tai\n\t\tscan  2\n", kMoodScan},
        {"T\n\tai\n\t\tscan  0\n", -1},
        {"T\n\tname  plain\n", -1},
    };
    for (const Case& c : cases) {
        const uint32_t eid = area->createEntity(tree(c.templateText).getChild("T"), V3f(8, 8, 0));
        const AIComponent& ai = System::Ent::getAI(eid);
        if (c.mood < 0) {
            EXPECT_TRUE(ai.empty()) << c.templateText;
        } else {
            EXPECT_EQ(ai.mood, c.mood) << c.templateText;
        }
    }
    // A profile's behaviour wins over the template's mood; lifeless builds
    // get no behaviour.
    const uint32_t thinker = area->createEntity("Thinker", V3f(8, 8, 0));
    EXPECT_TRUE(System::Ent::getAI(thinker).active);
    EXPECT_TRUE(System::Ent::getAI(thinker).behavior->isValid());
    EXPECT_TRUE(System::Ent::getAI(area->createEntity("Thinker", V3f(8, 8, 0), false)).empty());
    EXPECT_TRUE(System::Ent::getAI(area->createEntity(tree("T\n\tai\n\t\tscan  1\n").getChild("T"), V3f(8, 8, 0), false))
                    .empty());
}

TEST_F(EntityTemplates, TheProfileFormNamesItsOwnProfile)
{
    // The attributes of a profile serve as its template. The profile key inside them is passed
    // over in this form, since the entity already belongs to Barrel.
    Profile::get("Barrel", tree("attributes\n\tprofile  Crate\n\tposition  0,2,0\n\thealth\n\t\thp  3\n"));
    const uint32_t eid = area->createEntity("Barrel", V3f(20, 20, 0));
    System::Ent barrel(eid);
    EXPECT_EQ(barrel.profile->profile->getTitle(), "Barrel") << "not the profile its attributes name";
    EXPECT_EQ(barrel.position->pos, V3f(20, 22, 0));
    EXPECT_EQ(barrel.health->maxHp, 12);
    // A profile without a file still gives an entity: its profile component
    // is all it has.
    const uint32_t unknown = area->createEntity("NoSuchKind", V3f(20, 20, 0));
    // Unlike autoEntity, which returns 0 for an unknown name, this form makes the entity
    // regardless.
    ASSERT_NE(unknown, 0u);
    EXPECT_TRUE(System::Ent::getHealth(unknown).empty());
}

TEST_F(EntityTemplates, RenderNamesTakeTheLevelsStyleAndAFrameFixedByTheArea)
{
    worldstate::world.styleChars[area->pos.z] = 'K';
    struct Case {
        const char* templateText;
        const char* name;
    };
    // @ becomes the level's style letter, and anim is preferred to image when both are given. A #
    // on its own is left in the name, while one after % is replaced by a frame number, 0 here.
    // Without a render key the name is empty.
    const Case cases[] = {
        {"T\n\trender\n\t\timage  Wall@.png\n", "WallK.png"},
        {"T\n\trender\n\t\tanim  Torch@#\n\t\timage  Ignored.png\n", "TorchK#"},
        {"T\n\trender\n\t\timage  Moss#.png\n", "Moss#.png"},  // the sprite animates the frames
        {"T\n\trender\n\t\timage  Moss%#.png\n", "Moss%0.png"},  // no frames loaded: frame 0
        {"T\n\tname  unseen\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area->getRenderName(tree(c.templateText).getChild("T")), c.name) << c.templateText;
    }
}

TEST_F(EntityTemplates, AnEntityThatStoresItsHitPointsGetsThemBackOnItsTile)
{
    const ValTree& keeper = tree("T\n\thealth\n\t\thp  4\n\t\tflags  storeHP\n").getChild("T");
    // The stored value is the hit points plus 1, which leaves 0 to mean nothing stored; 8 is read
    // back as 7. Tile (3, 2) is the one under (56, 32), as 3.5 * 16 = 56.
    Blocks::setData(area->pos, 3, 2, 7 + 1);
    const uint32_t stored = area->createEntity(keeper, V3f(56, 32, 0));
    EXPECT_EQ(System::Ent::getHealth(stored).hp, 7);
    EXPECT_EQ(System::Ent::getHealth(stored).storePos, V3f(56, 32, 0));
    const uint32_t fresh = area->createEntity(keeper, V3f(88, 32, 0));
    // 88 lies in column 5, where nothing was written, so it starts with the full 4 * 4.
    EXPECT_EQ(System::Ent::getHealth(fresh).hp, 16) << "nothing stored on its tile";
}

TEST_F(EntityTemplates, AnItemIsReadByKeyOrByItsPlaceInTheOverworldsPool)
{
    worldstate::world.overworldItems = {7, 9, 12};
    struct Case {
        const char* type;
        ItemType expected;
    };
    // The number after item is an index from 0: item1 picks 9, and item3 is past the end of three
    // entries and yields 0. A bare item does not fall back to the first entry, 7; like an unknown
    // word it gives 0.
    const Case cases[] = {{"bomb", 22}, {"item1", 9}, {"item3", 0}, {"item", 0}, {"noSuchItem", 0}};
    for (const Case& c : cases) {
        const ItemComponent item(tree(std::string("item\n\ttype  ") + c.type + "\n").getChild("item"));
        EXPECT_EQ(item.type, c.expected) << c.type;
        EXPECT_EQ(item.price, 0);
    }
}

}  // namespace
