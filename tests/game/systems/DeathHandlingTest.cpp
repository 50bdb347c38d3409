// Deaths of foes, bosses and the hero, stepped on the real fixed-step clock.
#include <gtest/gtest.h>

#include "game/systems/MechanismFixture.h"
#include "components/LightComponent.h"
#include "flow/Flux_testing.h"
#include "systems/InputSystem.h"

namespace {

// Kills foes, a boss and the hero through the fixture and then steps the clock, since much of a
// death happens later than the kill itself. Delayed work is the recurring theme: clean-up,
// explosions, sinking and fading light are all queued under an entity id, and several tests check
// what becomes of them when that id is gone or taken over.
class DeathHandling : public MechanismFixture {
protected:
    void TearDown() override
    {
        // The playback mode is global state. Left on, it would make the hero's death in a later
        // test end in a pause and not in the death transition.
        InputSystem::setPlaybackMode(kPlaybackNone);
        MechanismFixture::TearDown();
    }

    // A boss of explosion size (6, 6) in a dungeon level's area.
    uint32_t boss()
    {
        const V3i level(0, 0, 3);
        Area& room = worldstate::world.areas.emplace(level.hash(), Area()).first;
        room.setup(21, 20, 1, '0', 0, 0, {}, level, V3i::INVALID, kFlagBoss, 1.0f, 1.0f);
        room.active = true;
        worldstate::world.pos = level;
        const uint32_t eid = foe(40, V3f(160.0f, 160.0f, 0.0f));
        profile(eid, "TestBoss", "attributes\n\tboss  1\n\thealth\n\t\texplosionsSize  6,6\n");
        return eid;
    }
};

// The count of kills belongs to a single step. Three kills, a step and one more make four in total
// but grant nothing; four kills with no step in between do.
TEST_F(DeathHandling, TheFourthFoeKilledInOneStepGrantsSimukill)
{
    uint32_t foes[4];
    for (uint32_t& eid : foes) {
        eid = foe(4);
    }
    for (int i = 0; i < 3; ++i) {
        kill(foes[i]);
    }
    EXPECT_FALSE(granted("simukill")) << "three kills are not enough";
    steps(1);
    kill(foes[3]);
    EXPECT_FALSE(granted("simukill")) << "the count starts again every step";

    uint32_t more[4];
    for (uint32_t& eid : more) {
        eid = foe(4);
    }
    steps(1);
    for (uint32_t eid : more) {
        kill(eid);
    }
    EXPECT_TRUE(granted("simukill"));
    // The component can still be fetched right after the death but is already empty, so code that
    // looks at it must ask full() and not just test for null.
    EXPECT_FALSE(Entity::getComponent(AIComponent::cid, more[0])->full()) << "a dead foe stops thinking";
    steps(2);
    EXPECT_EQ(Entity::getComponent(CollisionComponent::cid, more[0]), nullptr) << "the body is cleaned up soon after";
    EXPECT_NE(Entity::getComponent(PositionComponent::cid, more[0]), nullptr) << "what shows it stays";
}

// Each case kills one foe with a carried item and looks at two outcomes: how many pickups exist
// right away and whether the area has noted a hidden item.
TEST_F(DeathHandling, AFoesDropDependsOnHowItCarriesItAndWhereItDies)
{
    struct Case {
        const char* name;
        uint64_t flags;
        ItemType item;
        int pickups;        // made at once
        bool recorded;      // the area remembers the item in its carrier
    };
    const Case cases[] = {
        {"a scanned bomb is thrown out, not recorded", HealthComponent::kScannedItem, 22, 1, false},
        {"a life on the overworld with the hero at full health is cancelled", 0, 1, 0, false},
        {"any other drop is recorded", 0, 22, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records of the case before would otherwise be counted again. The pickups need no
        // clearing, as they are compared with the number present before the kill.
        area().itemStatuses.clear();
        const auto hiddenRecords = [] {
            int n = 0;
            for (const ItemStatus& status : area().itemStatuses) {
                n += status.type == ItemStatus::hidden ? 1 : 0;
            }
            return n;
        };
        const size_t before = Entity::getAll(ItemComponent::cid).size();
        const uint32_t eid = foe(4);
        show(eid);
        health(eid).flags |= c.flags;
        health(eid).spawnItem = c.item;
        kill(eid);
        EXPECT_EQ(Entity::getAll(ItemComponent::cid).size() - before, static_cast<size_t>(c.pickups));
        EXPECT_EQ(hiddenRecords(), c.recorded ? 1 : 0);
    }
}

// Two foes of one name die, the first on land and the second on water. The area's names hold both
// the number still alive and a separate entry for each foe that stays dead.
TEST_F(DeathHandling, TheAreaRemembersItsNamedFoesDeadUnlessTheySank)
{
    area().addName("Grub", 2);
    const uint32_t first = foe(4, V3f(100.0f, 100.0f, 0.0f));
    profile(first, "Grub", "attributes\n\tspeed  1\n");
    kill(first);
    EXPECT_EQ(area().names.count("Grub"), 1u);
    EXPECT_EQ(area().names["Grub"], 1);
    // The key is built from the name and the place of death with three decimals, so a foe killed
    // elsewhere would get an entry of its own.
    EXPECT_EQ(area().names["Grub,dead,100.000,100.000,0"], 1) << "stays dead where it fell";

    int tx = 0;
    int ty = 0;
    Area::getTilePos(V3f(200.0f, 200.0f, 0.0f), tx, ty);
    // Turns the tile under the second foe into water before the foe is made and killed there.
    Blocks::set(area().pos, tx, ty, 10);
    const uint32_t second = foe(4, V3f(200.0f, 200.0f, 0.0f));
    profile(second, "Grub", "");
    kill(second);
    // The count falls from 1 to 0 and its entry is removed. The one name left is the first foe's
    // dead entry; a sunk foe adds none.
    EXPECT_EQ(area().names.count("Grub"), 0u) << "sunk in the water: forgotten for good";
    EXPECT_EQ(area().names.size(), 1u);
}

// Sixty explosions run from 0.2 s at 0.12 s apart, so the last is due at 0.2 + 59 x 0.12 = 7.28 s.
// At 7.4 s sixty more come together and the boss's parts are removed.
TEST_F(DeathHandling, ABossExplodesOnItsScheduleThenBurstsAndGoes)
{
    const uint32_t eid = boss();
    kill(eid);
    EXPECT_NEAR(health(eid).invincibleTimer, 7.4, 1e-5);
    std::vector<Anims::Effect> effects = Anims::takeEffects();
    int zooms = 0;
    for (const auto& effect : effects) {
        if (std::string(effect.kind) == "zoomInOn") {
            ++zooms;
            EXPECT_NEAR(effect.duration, 5.782f, 1e-4f);
        }
    }
    EXPECT_EQ(zooms, 1);

    int explosions = 0;
    const auto count = [&explosions]() {
        // Taking the effects also empties the list, so each call adds just the new explosions to a
        // running total.
        for (const auto& effect : Anims::takeEffects()) {
            explosions += std::string(effect.kind) == "bossExplosion" ? 1 : 0;
        }
        return explosions;
    };
    // The death came between two steps, so the clock's n-th step ahead is
    // step n + 1 from here.
    steps(11);
    EXPECT_EQ(count(), 0) << "nothing before 0.2 s";
    steps(2);
    EXPECT_EQ(count(), 1) << "the first at 0.2 s";
    steps(6);
    EXPECT_EQ(count(), 1);
    steps(2);
    EXPECT_EQ(count(), 2) << "then one every 0.12 s";
    // Takes off the 21 steps already made, for 440 in all. The last single explosion is through by
    // step 438, and the closing burst is still ahead.
    steps(440 - 21);
    EXPECT_EQ(count(), 60) << "sixty by 7.28 s";
    EXPECT_NE(Entity::getComponent(CollisionComponent::cid, eid), nullptr) << "the boss stays until the end";
    EXPECT_GT(health(eid).invincibleTimer, 0.0) << "and stays invincible";
    // This makes 444 steps, or 7.4 s, but the extra step for the kill's timing is still missing.
    // Two more carry the count past it.
    steps(4);
    EXPECT_EQ(count(), 60);
    steps(2);
    EXPECT_EQ(count(), 120) << "sixty more at once at 7.4 s";
    EXPECT_EQ(Entity::getComponent(CollisionComponent::cid, eid), nullptr);
    EXPECT_EQ(Entity::getComponent(AIComponent::cid, eid), nullptr);
    EXPECT_EQ(World::getBossStatus(3), BossStatus::defeated) << "the boss area is won";
}

// Once its boss is destroyed, the schedule must notice that the id now names another entity.
// Otherwise the newcomer would explode and lose its collision and its AI at 7.4 s.
TEST_F(DeathHandling, ABossScheduleNeverActsOnAnEntityThatGotItsId)
{
    const uint32_t eid = boss();
    kill(eid);
    seconds(1.0);
    // Throws away the explosions of the first second, so that the zero expected below covers the
    // time after the change of owner alone.
    Anims::takeEffects();
    Entity::destroyNow(eid);
    const uint32_t heir = fighter(8, CollisionComponent::kNeutral);
    ASSERT_EQ(heir, eid) << "the lowest free id is reused";
    attach(heir, new AIComponent(kMoodAlert));
    // Nine seconds after the kill, well past the end of the schedule at 7.4 s.
    seconds(8.0);
    EXPECT_EQ(Anims::countEffects("bossExplosion"), 0);
    EXPECT_NE(Entity::getComponent(CollisionComponent::cid, heir), nullptr);
    EXPECT_TRUE(Entity::getComponent(AIComponent::cid, heir)->full());
}

TEST_F(DeathHandling, TheHerosDeathStartsItsTransitionOrThePauseDuringPlayback)
{
    kill(_hero);
    EXPECT_EQ(Flux::getType(), kFluxDeath);

    // The first death's transition and pause are wiped by hand, and the hero gets hit points
    // again, so that the second kill starts from a clean state.
    Flux::fluxType = kFluxNone;
    Flux::fluxPhase = 0;
    Game::clearPaused();

    health(_hero).hp = 12;
    InputSystem::setPlaybackMode(kPlaybackPlay);
    kill(_hero);
    EXPECT_EQ(Flux::getType(), kFluxPause);
}

// Two halves with the same water and light: first the id passes to a new entity, which must keep
// everything, then an entity keeps its id and must lose both. Without the second half, steps that
// never ran would pass as well.
TEST_F(DeathHandling, TheHerosDelayedStepsSpareAnEntityThatGotItsId)
{
    // The hero dies over water: its body sinks a step later and its light
    // goes after half a second, unless the id is somebody else's by then.
    // Only the queued steps run: the health step would restyle the shown
    // sprites, which takes a GL context.
    tickDrive().healthTick = [](double) {};
    int tx = 0;
    int ty = 0;
    Area::getTilePos(V3f(40.0f, 40.0f, 0.0f), tx, ty);
    Blocks::set(area().pos, tx, ty, 10);
    Sprite* body = show(_hero).sprite;
    attach(_hero, new LightComponent());
    static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, _hero))->size = V3f(10, 10, 10);
    kill(_hero);
    EXPECT_EQ(body->getNumberOfRunningActions(), 1) << "the body sinks into the water";
    body->stopAllActions();  // the action manager would keep the sprite
    // The hero leaves the scene's list before its entity is destroyed, so that no held handle is
    // left for the id about to be reused.
    GameScene::removeHero(_hero);
    Entity::destroyNow(_hero);
    // Placed on the same water tile as the dead hero, so that a sinking step acting on the wrong
    // entity would have every reason to take its position away.
    const uint32_t heir = fighter(8, CollisionComponent::kNeutral, 0, V3f(40.0f, 40.0f, 0.0f));
    ASSERT_EQ(heir, _hero);
    attach(heir, new LightComponent());
    static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, heir))->size = V3f(10, 10, 10);
    seconds(1.0);
    EXPECT_NE(Entity::getComponent(PositionComponent::cid, heir), nullptr);
    EXPECT_NE(Entity::getComponent(LightComponent::cid, heir), nullptr);

    // The same steps do act on the entity that died.
    const uint32_t sinker = fighter(8, CollisionComponent::kNeutral, 0, V3f(40.0f, 40.0f, 0.0f));
    Sprite* sunk = show(sinker).sprite;
    // The extra reference keeps the sprite alive when the sinking entity loses its parts, so its
    // actions can still be stopped afterwards.
    sunk->retain();
    attach(sinker, new LightComponent());
    static_cast<LightComponent*>(Entity::getComponent(LightComponent::cid, sinker))->size = V3f(10, 10, 10);
    kill(sinker);
    seconds(1.0);
    EXPECT_EQ(Entity::getComponent(PositionComponent::cid, sinker), nullptr);
    EXPECT_EQ(Entity::getComponent(LightComponent::cid, sinker), nullptr);
    sunk->stopAllActions();
    sunk->release();
}

// Once a second has passed, the scene's handle must agree with what Entity::get() gives for the
// same id, including the empty component it returns for one that is missing.
TEST_F(DeathHandling, AHeroWhoSinksAsItDiesIsMovedByTheTransitionThroughWhatItStillHas)
{
    // The hero stays a hero while it dies over water: its body sinks a step
    // later and its light goes after half a second. The death transition
    // then moves the heroes each step through their held handles, which
    // must show the position and light gone, not the deleted ones.
    tickDrive().healthTick = [](double) {};
    // Moves every hero on each step, as the transition would. It goes on after the position and
    // light are gone, so a handle with an old pointer would be used here.
    tickDrive().fluxTick = [](double) {
        for (const System::Ent& hero : GameScene::_heroes) {
            Flux::moveHero(hero, V3f(10.0f, 10.0f, 0.0f), V3f(30.0f, 30.0f, 0.0f), 0.5);
        }
    };
    int tx = 0;
    int ty = 0;
    Area::getTilePos(V3f(40.0f, 40.0f, 0.0f), tx, ty);
    Blocks::set(area().pos, tx, ty, 10);
    Sprite* body = show(_hero).sprite;
    attach(_hero, new LightComponent()).size = V3f(10, 10, 10);
    ASSERT_TRUE(GameScene::hero(0)->light().full()) << "the handle holds the light from now on";
    kill(_hero);
    ASSERT_EQ(Flux::getType(), kFluxDeath);
    seconds(1.0);
    body->stopAllActions();  // the action manager would keep the sprite

    ASSERT_EQ(Entity::getComponent(PositionComponent::cid, _hero), nullptr) << "the body sank";
    ASSERT_EQ(Entity::getComponent(LightComponent::cid, _hero), nullptr) << "the light went";
    System::Ent& hero = *GameScene::hero(0);
    EXPECT_EQ(hero.eid, _hero);
    // Addresses are compared, not contents: an old pointer to a deleted component might still look
    // plausible if only its values were read.
    EXPECT_EQ(static_cast<const void*>(hero.position), &Entity::get<PositionComponent>(_hero));
    EXPECT_EQ(static_cast<const void*>(&hero.light()), &Entity::get<LightComponent>(_hero));
    EXPECT_TRUE(hero.position->empty());
    EXPECT_EQ(static_cast<const void*>(hero.render), Entity::getComponent(RenderComponent::cid, _hero))
        << "what it still has stays in the handle";
}

}  // namespace
