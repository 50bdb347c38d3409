// Beings made from their profiles at a difficulty, the player's hero and the
// companions that follow the hero's inventory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fx/Anims.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "play/Input.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"

namespace {

using gametest::defineProfile;
using gametest::restoreProfiles;

// Each test starts with no entities and one fresh area, while the profiles stay defined for the
// whole suite. The tests reach beings through global state, namely the hero list, the player eids
// and the name lookup, so a test that left entities behind would change the next one's answers.
class HeroCreation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Hit points and damage are written here in units of four: hp 4-12 becomes 16 to 48 on the
        // component, and damage 1-3 becomes 4 to 12. Speed is taken as written.
        defineProfile("Brute", "attributes\n"
                               "\thealth\n\t\thp  4-12\n"
                               "\tcollision\n\t\tcategory  foe\n\t\tmask  friend\n\t\tsize  8,8,8\n\t\tdamage  1-3\n"
                               "\tattack\n\t\tcategory  shotFoe\n\t\tmask  friend\n\t\tdamage  2-4\n"
                               "\tmove\n\t\tmask  static\n\t\tspeed  1,1,0-3,3,0\n"
                               "behavior\n\tsequence\n");
        defineProfile("Sage", "attributes\n\tsmart  1\n\thealth\n\t\thp  5\nbehavior\n\tsequence\n");
        // The hero's hp 3 gives the 12 maxHp checked below, and the sword attack is what gives her
        // a hit box entity of her own.
        defineProfile("Vod", "attributes\n"
                             "\tcollision\n\t\tcategory  friend\n\t\tmask  foe\n\t\tsize  8,8,16\n"
                             "\thealth\n\t\thp  3\n"
                             "\tattack\n\t\tcategory  sword\n\t\tmask  foe\n\t\tdamage  1\n"
                             "\tmove\n\t\tmask  static\n\t\tspeed  60,60,0\n");
        defineProfile("Voz", "attributes\n\tmove\n\t\tmask  static\n\t\tspeed  50,50,0\n");
        defineProfile("Velle", "attributes\n\tmove\n\t\tmask  static\n\t\tspeed  50,50,0\nbehavior\n\tsequence\n");
        defineProfile("Smith", "attributes\n\tmove\n\t\tmask  static\n\t\tspeed  40,40,0\n");
    }
    static void TearDownTestSuite() { restoreProfiles(); }

    void SetUp() override
    {
        gametest::clearEntities();
        // With blocks of 16, block (2, 3) puts the hero at x = 2 * 16 + 8 = 40, the middle of the
        // block, and y = 3 * 16 = 48, its edge.
        gametest::setBlockSize(V3f(16, 16, 16));
        area = &gametest::addArea(V3i(1, 1, 1));
        worldstate::world.pos = area->pos;
        // Effects pile up in a global list until they are taken. Taking them here drops leftovers,
        // so a test that searches the list finds only what it caused itself.
        Anims::takeEffects();
    }
    void TearDown() override
    {
        // The second player's state lives outside the area and the entities, so clearing those
        // would not reset it.
        Input::setHuman(1, false);
        Game::setMyPlayerEid(0, 1);
        gametest::clearEntities();
        Anims::takeEffects();
    }

    // The hero's inventory, changed as pickups would change it.
    static GearComponent& heroGear()
    {
        // Looks the component up anew through hero 0, so the main hero must have been created
        // first. The reference is to the live inventory: assigning to its counts is what the next
        // createHeroes call sees.
        return *static_cast<GearComponent*>(Entity::getComponent(GearComponent::cid, GameScene::hero(0)->eid));
    }

    // Gives 0 when no being bears the name, which is how the tests check that a companion is
    // absent.
    static uint32_t named(const char* name) { return NameComponent::find(name, 0, 0); }

    Area* area = nullptr;
};

TEST_F(HeroCreation, ABeingTakesItsRangesAtTheDifficulty)
{
    struct Case {
        float difficulty;
        int hp;
        int contactDamage;
        int attackDamage;
        V3f speed;
    };
    // Hit points and damage stop at the ends of their ranges; the walking
    // speed does not.
    const Case cases[] = {
        {0.0f, 16, 4, 8, V3f(1, 1, 0)},
        {0.5f, 32, 8, 12, V3f(2, 2, 0)},
        {2.0f, 48, 12, 16, V3f(5, 5, 0)},
    };
    for (const Case& c : cases) {
        const uint32_t eid = area->createBeing("Brute", V3f(50, 60, 0), true, 0.3f, c.difficulty, 0);
        ASSERT_NE(eid, 0u);
        System::Ent brute(eid);
        EXPECT_EQ(brute.health->hp, c.hp) << c.difficulty;
        EXPECT_EQ(brute.health->maxHp, c.hp);
        EXPECT_EQ(brute.collision->damage, c.contactDamage);
        EXPECT_EQ(brute.collision->baseDamage, c.contactDamage);
        EXPECT_EQ(brute.attack->damage, c.attackDamage);
        EXPECT_EQ(brute.move->speed, c.speed);
        EXPECT_FLOAT_EQ(static_cast<float>(brute.ai->intelligence), 0.3f);
        EXPECT_EQ(brute.position->pos, V3f(50, 60, 0));
    }
    EXPECT_TRUE(area->entities.empty()) << "the caller decides who owns a being";

    // "smart" makes it fully smart; one number is no range and keeps what
    // the health subtree gave.
    System::Ent sage(area->createBeing("Sage", V3f(10, 10, 0), true, 0.2f, 1.0f, 0));
    EXPECT_EQ(sage.ai->intelligence, 1.0);
    // The profile's 5 times four, untouched by the difficulty.
    EXPECT_EQ(sage.health->maxHp, 20);
}

TEST_F(HeroCreation, ALifelessBeingIsBuiltWithoutLifeAndShownDead)
{
    const uint32_t eid = area->createBeing("Brute", V3f(50, 60, 0), false, 1, 1, 0);
    ASSERT_NE(eid, 0u);
    System::Ent corpse(eid);
    EXPECT_TRUE(corpse.health->empty());
    EXPECT_TRUE(corpse.collision->empty());
    EXPECT_TRUE(corpse.move->empty());
    EXPECT_TRUE(corpse.ai->empty());
    bool shownDead = false;
    for (const Anims::Effect& effect : Anims::takeEffects()) {
        // Other effects may be in the list, so one match is enough. The count of 0 is what tells a
        // death merely shown from one that is played.
        shownDead |= std::strcmp(effect.kind, "death") == 0 && effect.eid == eid && effect.count == 0;
    }
    EXPECT_TRUE(shownDead) << "its death is shown, without the animation";
}

TEST_F(HeroCreation, TheMainHeroIsMadeOnceAsPlayerZero)
{
    Area::createMainHero(2, 3);
    const uint32_t vod = named("Vod");
    ASSERT_NE(vod, 0u);
    EXPECT_EQ(System::Ent::getPosition(vod).pos, V3f(40, 48, 0));
    EXPECT_TRUE(System::Ent::getGear(vod).active);
    EXPECT_EQ(Game::getMyPlayerEid(0), vod);
    EXPECT_EQ(GameScene::hero(0)->eid, vod);
    EXPECT_EQ(System::Ent::getHealth(vod).maxHp, 12);
    const uint32_t box = System::Ent::getAttack(vod).boxEid;
    EXPECT_TRUE(Entity::exists(box)) << "the sword's hit box";
    EXPECT_TRUE(area->entities.empty()) << "heroes go from area to area";

    // The second call names another block, yet must add nothing. Counting all entities also
    // catches an extra hit box, which the size of the hero list would not show.
    const uint32_t count = Entity::count();
    Area::createMainHero(5, 5);
    EXPECT_EQ(Entity::count(), count);
    EXPECT_EQ(GameScene::_heroes.size(), 1u);
}

TEST_F(HeroCreation, CompanionsFollowTheInventory)
{
    Area::createMainHero(5, 5);
    const uint32_t vod = named("Vod");
    // The counts map an item's number to how many are held. Two of an item bring its companion;
    // further down, a count of 1 for item 84 sends Voz away again.
    heroGear().counts = {{84, 2}, {97, 2}};  // voz, droidsmith

    Area::createHeroes(5, 5);
    const uint32_t voz = named("Voz");
    const uint32_t smith = named("Smith");
    ASSERT_NE(voz, 0u);
    ASSERT_NE(smith, 0u);
    EXPECT_EQ(named("Velle"), 0u);
    // Block (5, 5) puts the hero at (88, 80), and the step back is 60 in x and 20 in y.
    EXPECT_EQ(System::Ent::getPosition(voz).pos, V3f(88 - 60, 80 - 20, 0)) << "a little behind the hero";
    EXPECT_EQ(System::Ent::getPosition(smith).pos, System::Ent::getPosition(voz).pos);
    EXPECT_EQ(System::Ent::getAI(voz).mood, kMoodVoz);
    EXPECT_NE(System::Ent::getAI(voz).flags & AIComponent::kRunWhilePaused, 0u);
    EXPECT_EQ(Game::getMyPlayerEid(1), voz);
    ASSERT_EQ(GameScene::_heroes.size(), 3u);
    EXPECT_EQ(GameScene::hero(1)->eid, voz);
    EXPECT_EQ(GameScene::hero(2)->eid, smith);

    const uint32_t count = Entity::count();
    Area::createHeroes(5, 5);
    EXPECT_EQ(Entity::count(), count) << "a second call changes nothing";
    EXPECT_EQ(GameScene::_heroes.size(), 3u);

    // Voz is given back and Velle comes: player 1 passes to her. Smith
    // holds the second slot now, which Velle does not wait for.
    heroGear().counts = {{84, 1}, {82, 2}, {97, 2}};
    // Set before createHeroes, because the mode expected of Velle depends on whether player 1 is
    // human when she is made.
    Input::setHuman(1, true);
    Area::createHeroes(5, 5);
    EXPECT_EQ(named("Voz"), 0u) << "destroyed (its eid may serve Velle now)";
    EXPECT_EQ(GameScene::_heroes.size(), 3u) << "Vod, Smith and Velle";
    const uint32_t velle = named("Velle");
    ASSERT_NE(velle, 0u);
    EXPECT_EQ(System::Ent::getPosition(velle).pos, V3f(88, 80, 0)) << "only Voz steps back";
    EXPECT_EQ(System::Ent::getGear(velle).equipped[0], 83) << "the palm on button a";
    EXPECT_EQ(System::Ent::getAI(velle).mode, 99) << "a human second player plays her";
    EXPECT_EQ(Game::getMyPlayerEid(1), velle);
    // The same eid as before: a companion whose item is still held is kept, not destroyed and made
    // again.
    EXPECT_EQ(named("Smith"), smith);

    // Swordless: every companion goes and none comes.
    area->flags |= kFlagSwordless;
    // These counts would call for both Voz and Smith, so their absence can only come from the
    // area's flag.
    heroGear().counts = {{84, 2}, {97, 4}};
    Area::createHeroes(5, 5);
    EXPECT_EQ(named("Voz"), 0u);
    EXPECT_EQ(named("Velle"), 0u);
    EXPECT_EQ(named("Smith"), 0u);
    ASSERT_EQ(GameScene::_heroes.size(), 1u);
    EXPECT_EQ(GameScene::hero(0)->eid, vod);
}

}  // namespace
