/*
 * Plays short scenes through the collision step and checks what came of them: hp lost, an exit
 * taken, or handlers run. A scene is put together from the fixture's fighter() and source() boxes,
 * whose categories and masks decide who meets whom. Time then moves either through steps() and
 * seconds(), which also run health and attacks, or through a direct CollisionSystem::tick where
 * the loop would have to draw or would be stopped by a transition. Flux, the pause state and the
 * table of activation handlers are global, so tests that touch them put them back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/systems/CombatFixture.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "components/ExitComponent.h"
#include "components/ProfileComponent.h"
#include "systems/CollisionSystem_testing.h"
#include "support/Owned.h"

namespace {

using CollisionTickTest = CombatFixture;

constexpr uint64_t kSword = CollisionComponent::kSword;

// The bodies stay apart, so the loss can come from the attack's box alone: boxes are 10 wide and
// centred in x, the hero spans 95 to 105 and the foe 109 to 119. The foe's mask has to name kSword
// for that box to count.
TEST_F(CollisionTickTest, ASwordSwingHurtsAFoeThroughTheStepAndCountsTheCombo)
{
    const uint32_t hero = fighter(12, kFriend, kFoe, V3f(100, 50, 0));
    auto& attack = attach(hero, new AttackComponent(kSword, kFoe, 2, 0.05, 0.2, V3f(12, 8, 4), V3f(12, 8, 4)));
    attack.comboDuration = 1.0;
    attack.createCollision(hero);
    auto& move = attach(hero, new MoveComponent());
    move.active = true;
    // Nothing sets a direction on the attack itself; startAttack takes it from here, which places
    // the box on the side of the foe at x 114 and away from the one at x 60.
    move.lastDir = kCompassE;
    const uint32_t foe = fighter(12, kFoe, kFriend | kSword, V3f(114, 50, 0));
    // fighter() gives no invincibility, and the box may overlap the foe during several steps of
    // one swing. The checks want a single loss of 2, from 12 to 10.
    health(foe).invincibleDuration = 1.0;
    const uint32_t behind = fighter(12, kFoe, kFriend | kSword, V3f(60, 50, 0));

    System::Ent ent(hero);
    ASSERT_TRUE(AttackSystem::startAttack(ent));
    EXPECT_EQ(attack.dir, kCompassE);
    // These counts depend on the times given to the attack above and on Tick::kStep: no hit after
    // 2 steps, a hit by step 6, the box parked by step 26. Changing either one moves these limits.
    steps(2);
    EXPECT_EQ(hp(foe), 12) << "still winding up";
    steps(4);
    EXPECT_EQ(hp(foe), 10) << "the box in front of the hero hurt it";
    EXPECT_EQ(hp(behind), 12);
    EXPECT_EQ(attack.comboCount, 1);
    EXPECT_EQ(collision(attack.boxEid).damageDealt, 2);
    steps(20);
    EXPECT_EQ(hp(foe), 10) << "the box hurts no more once parked";
}

TEST_F(CollisionTickTest, ContactDamagePausesForTheRefreshTime)
{
    struct Case {
        const char* name;
        double refresh;
        int afterHalfASecond;
    };
    // Both cases lose 4 on the first step, 12 to 8. With a pause of 1.0 the hero is still at 8
    // half a second later; with 0.0 the next steps take 4 more apiece and hp stops at 0.
    const Case cases[] = {
        {"a second's pause", 1.0, 8},
        {"no pause: every step", 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t hero = fighter(12, kFriend, kFoe, V3f(100, 50, 0));
        // The foe's own mask is 0, so the contact comes about through the hero's mask, which holds
        // kFoe.
        const uint32_t foe = fighter(12, kFoe, 0, V3f(104, 50, 0));
        CollisionComponent& spikes = collision(foe);
        // The two values must start equal: damage reads 0 during the pause, yet 4 is dealt again
        // once it is over.
        spikes.damage = spikes.baseDamage = 4;
        spikes.damageRefresh = c.refresh;
        steps(1);
        EXPECT_EQ(hp(hero), 8);
        EXPECT_NE(spikes.flags & CollisionComponent::kContacted, 0u);
        seconds(0.5);
        EXPECT_EQ(hp(hero), c.afterHalfASecond);
        if (c.refresh > 0) {
            EXPECT_EQ(spikes.damage, 0);
            // 0.5 and 0.6 seconds make 1.1, just past the pause of 1.0 and well before a second
            // one could end, so exactly one more hit lands: 8 to 4.
            seconds(0.6);
            EXPECT_EQ(hp(hero), 4) << "the pause is over";
        }
        // The next case puts its pair on the same spots, where leftovers of this one would join
        // the contact.
        Entity::destroyNow(hero);
        Entity::destroyNow(foe);
    }
}

TEST_F(CollisionTickTest, PassthroughTargetsHandDamageToTheirParent)
{
    // The body stands at the default y of 100, clear of the blade at y 50, and has an empty mask.
    // Its loss, 12 to 9, can therefore only have come through the tail, whose NameComponent names
    // it as parent.
    const uint32_t body = fighter(12, kFoe);
    const uint32_t tail = fighter(12, kFoe, kSword, V3f(100, 50, 0));
    collision(tail).flags |= CollisionComponent::kPassthrough;
    attach(tail, new NameComponent("tail", body, 0));
    const uint32_t blade = source(kSword, 0, V3f(102, 50, 0));
    collision(blade).damage = 3;
    steps(1);
    EXPECT_EQ(hp(body), 9);
    EXPECT_EQ(hp(tail), 12);
}

// The area attack of a foe's melee carries the contact damage of that step,
// not the 0 that the pause has just set.
TEST_F(CollisionTickTest, AFoesMeleeSwingHurtsAroundItWithTheDamageItDealt)
{
    ValTree tree;
    tree.addChild("animations.melee", "MeleeFrames");
    // Hands over the tree under this name before the ProfileComponent below asks for it, so that
    // the foe has a melee animation to play.
    Profile::get("MeleeFoe", tree);
    const uint32_t hero = fighter(40, kFriend, kFoe, V3f(100, 50, 0));
    const uint32_t foe = fighter(12, kFoe, 0, V3f(104, 50, 0));
    attach(foe, new ProfileComponent("MeleeFoe"));
    auto& render = attach(foe, new RenderComponent());
    // The component takes the sprite's reference; it counts as shown only
    // while the sprite stands in a tree.
    Sprite* sprite = new Sprite();
    auto stage = testsupport::retained(gx::Node::create());
    stage->addChild(sprite);
    render.sprite = sprite;
    render.flags = 0x4;
    CollisionComponent& claws = collision(foe);
    claws.damage = claws.baseDamage = 4;
    claws.damageRefresh = 1.0;
    // The step by hand: the sprite has no GL context to draw its looks with.
    CollisionSystem::tick(Tick::kStep);
    EXPECT_EQ(hp(hero), 36);
    EXPECT_EQ(render.animName, "melee");
    uint32_t aoe = 0;
    // The test attaches no AttackComponent itself, so one found here was made by the step. If
    // there were several, the last listed would be checked.
    for (uint32_t eid : Entity::getAll(AttackComponent::cid)) {
        aoe = eid;
    }
    ASSERT_NE(aoe, 0u);
    EXPECT_EQ(System::Ent::getAttack(aoe).damage, 4);
    EXPECT_EQ(System::Ent::getAttack(aoe).category, kFoe);
    // Cleared before the release, so that the component no longer points at the sprite when
    // TearDown frees the entities.
    render.sprite = nullptr;
    sprite->release();  // the component's reference, taken back
}

// A plain 21 by 20 area at pos for an exit to lead into.
void addArea(const V3i& pos)
{
    // The key has to be the hash of the same position that an exit names as its target, as with
    // the fixture's own area at V3i::ZERO.
    worldstate::world.areas.emplace(pos.hash(), Area()).first.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, 0,
                                                                   1.0f, 1.0f);
}

// No transition under way and the game running, as before each exit tried.
void clearFlux()
{
    Flux::fluxType = kFluxNone;
    Flux::fluxPhase = 0;
    Game::clearPaused();
}

TEST_F(CollisionTickTest, AnElevatorExitFiresOnlyForAStillOrSwordReadyPlayer)
{
    const V3i below(0, 0, 1);
    addArea(below);
    struct Case {
        const char* name;
        FluxType flux;
        bool still;
        bool sword;
        bool fires;
    };
    const Case cases[] = {
        {"stairs fire at once", 2, false, false, true},
        {"an elevator while walking", 8, false, false, false},
        {"an elevator standing still", 9, true, false, true},
        {"an elevator with the sword out", 8, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearFlux();
        const uint32_t player = fighter(12, kFriend, CollisionComponent::kExit, V3f(100, 50, 0));
        Game::setMyPlayerEid(player, 0);
        auto& move = attach(player, new MoveComponent());
        move.active = true;
        move.dir = c.still ? kCompassNone : kCompassE;
        move.idleTime = c.still ? 1.0 : 0.0;
        auto& position = *static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, player));
        // Equal positions mean that no case shows a displacement; walking and standing differ by
        // dir and idleTime alone.
        position.lastPos = position.pos;
        // Sword-ready is built from three parts: item 9 is owned, it is equipped in slot 0, and
        // button 4 is held down.
        if (c.sword) {
            auto& gear = attach(player, new GearComponent());
            gear.active = true;
            gear.counts[9] = 1;
            gear.equipped[0] = 9;
            auto& input = attach(player, new InputComponent());
            input.active = true;
            input.setButtonDown(4, true);
        }
        const uint32_t exit = source(CollisionComponent::kExit, 0, V3f(100, 50, 0));
        auto& data = attach(exit, new ExitComponent(below, c.flux));
        // The tick is run by hand: the transition would stop the loop.
        CollisionSystem::tick(Tick::kStep);
        EXPECT_EQ(data.disabled, c.fires);
        EXPECT_EQ(Flux::fluxType, c.fires ? c.flux : kFluxNone);
        Entity::destroyNow(player);
        Entity::destroyNow(exit);
    }
    // The last case fires, and its transition would otherwise outlive the test in the static state
    // of Flux.
    clearFlux();
}

// The edge exits are met by what the game's own profiles say they meet: the
// hero walks off into the next area, while the companion, floating free of
// walls on its paths, drifts over an edge without taking the party along.
TEST_F(CollisionTickTest, OnlyTheHeroTakesAnEdgeExitNotTheCompanionDriftingOverIt)
{
    const V3i north(0, 1, 0);
    addArea(north);
    struct Case {
        const char* profile;
        bool fires;
    };
    const Case cases[] = {{"Vod", true}, {"Voz", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        clearFlux();
        ValTree profile;
        // Reads the shipped profile, so an edit to the category, mask or size in its collision
        // block can change the outcome here.
        ASSERT_TRUE(profile.parse(std::string(HALVARON_SOURCE_DIR) + "/assets/data/profiles/" + c.profile + ".txt"));
        // The hero stands well inside the area; the one tried stands in the
        // north edge's band, as the area's own exit box lies.
        const uint32_t hero = fighter(12, kFriend, 0, V3f(210, 120, 0));
        // The player is this bystander in both cases, its box ending at y 130 while the exit's
        // begins at 223. What differs between the cases is thus the walker's collision data.
        Game::setMyPlayerEid(hero, 0);
        const uint32_t walker = Entity::create();
        attach(walker, new PositionComponent(V3f(270, 217, 0)));
        attach(walker, new CollisionComponent(profile.getChild("attributes").getChild("collision")));
        attach(walker, new HealthComponent(12, 12, 0.0, 0, 0));
        auto& move = attach(walker, new MoveComponent());
        move.active = true;
        move.dir = kCompassE;
        const uint32_t edge = Entity::create();
        attach(edge, new PositionComponent(V3f(210, 223, 0)));
        attach(edge, new CollisionComponent(CollisionComponent::kExit, 0, V3f(390, 17, 30), 0, 0));
        auto& exit = attach(edge, new ExitComponent(north, kFluxSlide));
        // The tick is run by hand: the transition would stop the loop.
        CollisionSystem::tick(Tick::kStep);
        EXPECT_EQ(exit.disabled, c.fires);
        EXPECT_EQ(Flux::fluxType, c.fires ? kFluxSlide : kFluxNone);
        Lens::clearAll();  // the slide's camera glide, begun with it
        Entity::destroyNow(hero);
        Entity::destroyNow(walker);
        Entity::destroyNow(edge);
    }
    clearFlux();
}

std::vector<std::string> ran;

TEST_F(CollisionTickTest, ActivationsRunTheHandlersOfTheirBitsInOrder)
{
    auto& table = collisionsystem::activateFuncs();
    // A copy, since table refers to the live one. Keep to EXPECT until it is restored: a failed
    // ASSERT would return early and leave the replacements in place for later tests.
    const auto saved = table;
    table[CollisionComponent::kActivateChangeHP] = [](System::Ent&, System::Ent&) { ran.push_back("changeHP"); };
    table[CollisionComponent::kActivateCollision] = [](System::Ent& t, System::Ent& s) {
        ran.push_back("collision from " + std::to_string(s.eid));
        // Changes the target's flags in mid-run, to show that they are looked at again before a
        // later handler. With 0x15 the bits 0x1 and 0x4 run, and 0x10 is gone by its turn.
        // Widening the bit before ~ keeps the high half of a 64-bit flags word.
        t.collision->flags &= ~uint64_t{CollisionComponent::kActivateSwitch};
    };
    table[CollisionComponent::kActivateSwitch] = [](System::Ent&, System::Ent&) { ran.push_back("switch"); };
    table[CollisionComponent::kActivateComplete] = [](System::Ent&, System::Ent&) { ran.push_back("complete"); };

    struct Case {
        const char* name;
        uint64_t flags;
        uint64_t bit;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"bit 0 runs every set handler, lower bits first", 0x5, 0, {"changeHP", "collision from 7"}},
        {"one bit runs its handler only", 0x5, 0x4, {"collision from 7"}},
        {"a bit that is not set runs nothing", 0x5, 0x8, {}},
        {"a handler that clears a later bit stops it", 0x15, 0, {"changeHP", "collision from 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        const uint32_t eid = source(CollisionComponent::kSwitch, c.flags);
        // The 7 is there to be recognised in the log as the source's eid.
        CollisionSystem::activate(eid, 7, c.bit);
        EXPECT_EQ(ran, c.expected);
        Entity::destroyNow(eid);
    }

    // Looks at saved, because table holds the replacements by now.
    EXPECT_EQ(saved.at(CollisionComponent::kActivatePuzzleComplete), saved.at(CollisionComponent::kActivateComplete))
        << "the puzzle's completion is the area's";
    EXPECT_EQ(saved.count(CollisionComponent::kActivateIncomplete), 0u);

    ran.clear();
    source(CollisionComponent::kSwitch, 0x100);
    source(CollisionComponent::kSwitch, 0x200);
    // 0x300 covers the flags of both switches and still runs nothing, while 0x100 alone reaches
    // the first switch and its "complete" handler.
    CollisionSystem::activateAll(0, 0x300);
    EXPECT_TRUE(ran.empty()) << "several bits run nothing";
    CollisionSystem::activateAll(0, 0x100);
    EXPECT_EQ(ran, (std::vector<std::string>{"complete"}));
    table = saved;
}

TEST_F(CollisionTickTest, AnEntityWaitingForNoContactRunsItsHandlerOnceClear)
{
    auto& table = collisionsystem::activateFuncs();
    const auto saved = table;
    table[CollisionComponent::kActivateNoCollision] = [](System::Ent&, System::Ent&) { ran.push_back("clear"); };
    ran.clear();
    // The plate's mask names kFriend, which makes the hero count as standing on it although the
    // hero's own mask is 0.
    const uint32_t plate = fighter(4, CollisionComponent::kSwitch, kFriend, V3f(100, 50, 0));
    collision(plate).flags |= CollisionComponent::kActivateNoCollision;
    const uint32_t hero = fighter(12, kFriend, 0, V3f(100, 50, 0));
    steps(2);
    EXPECT_TRUE(ran.empty()) << "something stands on it";
    Entity::destroyNow(hero);
    steps(2);
    // The replacement handler leaves the flag set, so two clear steps give two calls.
    EXPECT_EQ(ran.size(), 2u) << "every step while clear";
    table = saved;
}

}  // namespace
