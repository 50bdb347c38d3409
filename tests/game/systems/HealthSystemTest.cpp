/*
 * Sends hits, heals, recharge and area hazards through HealthSystem and checks the hit points,
 * timers and flags they leave behind. A typical test builds a target with fighter() and a cause
 * with source(), passes both to changeHP and reads the stored component afterwards; the returned
 * bool tells whether hit points changed. Timers move when a test ticks or writes to them, so a
 * second hit on the same target has to wait out its invincibility or clear it by hand. Area
 * damage, music tempo and general invincibility are shared beyond one entity, so the tests that
 * set them put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/FakePads.h"
#include "game/systems/CombatFixture.h"
#include "play/Input.h"
#include "systems/MusicSystem.h"

namespace {

using HealthSystemTest = CombatFixture;

constexpr uint64_t kSword = CollisionComponent::kSword;
constexpr uint64_t kBomb = CollisionComponent::kBomb;

TEST_F(HealthSystemTest, AShieldAbsorbsFirstThenItsCooldownLetsTheNextHitThrough)
{
    const uint32_t foe = fighter(12, kFoe);
    HealthComponent& h = health(foe);
    h.shieldHp = 3;
    h.shieldCooldown = 5.0;
    h.invincibleDuration = 0.5;
    const uint32_t sword = source(kSword);

    // The shield pays 2 of its 3 points and nothing reaches the hit points, hence false. The blow
    // still starts both the shield's cooldown and the target's invincibility.
    EXPECT_FALSE(HealthSystem::changeHP(foe, -2, sword)) << "hp did not change";
    EXPECT_EQ(h.hp, 12);
    EXPECT_EQ(h.shieldHp, 1);
    EXPECT_EQ(h.shieldTimer, 5.0);
    EXPECT_EQ(h.invincibleTimer, 0.5);

    // 0.6 seconds outlast the invincibility of 0.5 but leave about 4.4 of the cooldown. Until that
    // has run out the shield keeps its last point and absorbs nothing, so 12 drops to 10.
    HealthSystem::tick(0.6);  // invincibility over, cooldown still running
    EXPECT_TRUE(HealthSystem::changeHP(foe, -2, sword));
    EXPECT_EQ(h.hp, 10);
    EXPECT_EQ(h.shieldHp, 1);

    // With both timers cleared the last shield point takes 1 of the 3, and the other 2 bring the
    // hit points from 10 to 8.
    h.invincibleTimer = 0;
    h.shieldTimer = 0;
    EXPECT_TRUE(HealthSystem::changeHP(foe, -3, sword)) << "one point absorbed, two taken";
    EXPECT_EQ(h.hp, 8);
    EXPECT_EQ(h.shieldHp, 0);
}

TEST_F(HealthSystemTest, RefusalsLeaveTheTargetUnchanged)
{
    // prepare runs after target and source exist and before the hit. changes is checked twice,
    // against the returned value and against the hit points themselves.
    struct Case {
        const char* name;
        int amount;
        uint64_t sourceCategory;
        uint64_t sourceFlags;
        void (*prepare)(uint32_t target, uint32_t source);
        bool changes;
    };
    // Most rows add one condition to the plain hit and expect a refusal. The heal and the
    // damageMaximum row are exceptions that must still get through.
    const Case cases[] = {
        {"a plain hit", -2, kSword, 0, [](uint32_t, uint32_t) {}, true},
        {"zero", 0, kSword, 0, [](uint32_t, uint32_t) {}, false},
        {"while invincible", -2, kSword, 0, [](uint32_t t, uint32_t) { health(t).invincibleTimer = 0.1; }, false},
        {"a heal while invincible", 2, kSword, 0,
         [](uint32_t t, uint32_t) {
             health(t).invincibleTimer = 0.1;
             // Lowered from the full 12 first; at full health a heal would have nothing to add and
             // the row would prove nothing.
             health(t).hp = 5;
         },
         true},
        {"an already dead target", -2, kSword, 0, [](uint32_t t, uint32_t) { health(t).hp = 0; }, false},
        {"a dormant target", -2, kSword, 0,
         [](uint32_t t, uint32_t) {
             auto* ai = new AIComponent(kMoodAlert);
             ai->flags = AIComponent::kDormant;
             Entity::addComponent(AIComponent::cid, t, ai);
         },
         false},
        {"a dormant source wakes instead", -2, kFoe | CollisionComponent::kShotFoe, 0,
         [](uint32_t, uint32_t s) {
             auto* ai = new AIComponent(kMoodAlert);
             ai->flags = AIComponent::kDormant;
             Entity::addComponent(AIComponent::cid, s, ai);
         },
         false},
        {"the same side", -2, kFoe, 0, [](uint32_t, uint32_t) {}, false},
        {"a foe's shot on a foe", -2, CollisionComponent::kShotFoe, 0, [](uint32_t, uint32_t) {}, false},
        {"the same side with damageMaximum", -2, kFoe, CollisionComponent::kDamageMaximum,
         [](uint32_t, uint32_t) {}, true},
        {"while striking, when invincible during attacks", -2, kSword, 0,
         [](uint32_t t, uint32_t) {
             health(t).flags |= HealthComponent::kInvincibleDuringAttack;
             auto* attack = new AttackComponent(kFoe, kFriend, 1, 0.0, 1.0, V3f(8, 8, 8), V3f(8, 8, 8));
             // The flag protects during a strike, not merely while an attack component is present,
             // so the attack has to be started.
             attack->startTimer();
             Entity::addComponent(AttackComponent::cid, t, attack);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t foe = fighter(12, kFoe);
        const uint32_t from = source(c.sourceCategory, c.sourceFlags);
        c.prepare(foe, from);
        // Read after prepare, because some rows set the hit points themselves, for instance to 5
        // for the heal.
        const int before = hp(foe);
        EXPECT_EQ(HealthSystem::changeHP(foe, c.amount, from), c.changes);
        EXPECT_EQ(hp(foe) != before, c.changes);
        Entity::destroyNow(foe);
        Entity::destroyNow(from);
    }

    const uint32_t foe = fighter(12, kFoe);
    // This switch is held by the system, not by a component, so it must be turned off again or
    // later hits would be refused too. The source 0 names no entity, and such a hit still counts
    // once the switch is off.
    HealthSystem::enableInvincibility(true);
    EXPECT_FALSE(HealthSystem::changeHP(foe, -2, 0));
    HealthSystem::enableInvincibility(false);
    EXPECT_TRUE(HealthSystem::changeHP(foe, -2, 0));
}

TEST_F(HealthSystemTest, ExplosiveResistanceBySide)
{
    // Sides are told by the base category, the blast by the live one.
    struct Case {
        const char* name;
        uint64_t target;
        uint64_t sourceBase;
        uint64_t sourceLive;
        uint64_t flags;
        int expected;
    };
    // Out of a blow of 8 the resistance lets through a half, a quarter or an eighth: 4, 2 or 1,
    // depending on the sides and on whether the blast may hit its own side.
    const Case cases[] = {
        {"the hero's bomb on a foe halves", kFoe, kBomb, kBomb, 0, -4},
        {"a foe's blast on the hero", kFriend, CollisionComponent::kShotFoe, kBomb | CollisionComponent::kShotFoe,
         0, -2},
        {"the hero's own bomb that may hit friends", kFriend, kBomb, kBomb, CollisionComponent::kDamageMaximum, -1},
        {"a foe's blast that may hit foes", kFoe, CollisionComponent::kShotFoe, CollisionComponent::kSuperBomb,
         CollisionComponent::kDamageMaximum, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bomb = source(c.sourceBase, c.flags);
        // Changes the live category after the source was built, so the base category keeps telling
        // the side while this one tells the kind of blast.
        collision(bomb).category = c.sourceLive;
        const uint32_t target = fighter(40, c.target);
        health(target).flags |= HealthComponent::kExplosiveResist;
        HealthSystem::changeHP(target, -8, bomb);
        EXPECT_EQ(hp(target) - 40, c.expected);
        // The same bomb on a target without the flag takes the full 8, from 40 to 32. This shows
        // that the blast reaches that side at all and that the reduction comes from the flag.
        const uint32_t plain = fighter(40, c.target);
        HealthSystem::changeHP(plain, -8, bomb);
        EXPECT_EQ(hp(plain), 32) << "only with the resistance";
    }
}

TEST_F(HealthSystemTest, InstantRechargeReactsButKeepsFullHealthUntilAMatchingHit)
{
    const uint32_t pillar = fighter(8, CollisionComponent::kStatic);
    HealthComponent& h = health(pillar);
    h.flags |= HealthComponent::kInstantRecharge;
    // Only a hit of this category may do lasting damage while the recharge flag is set; the sword
    // below does not match it.
    h.activate = CollisionComponent::kTophat;
    h.invincibleDuration = 1.0;

    EXPECT_FALSE(HealthSystem::changeHP(pillar, -3, source(kSword)));
    EXPECT_EQ(h.hp, 8);
    EXPECT_EQ(h.invincibleTimer, 1.0) << "it still reacted to the hit";

    // A matching hit goes through even while invincible, and the damage stays.
    EXPECT_TRUE(HealthSystem::changeHP(pillar, -3, source(CollisionComponent::kTophat)));
    EXPECT_EQ(h.hp, 5);
    EXPECT_EQ(h.flags & HealthComponent::kInstantRecharge, 0u);
}

TEST_F(HealthSystemTest, PassthroughForwardsToTheOwnerAndAnOwnerLoopIsRefused)
{
    const uint32_t owner = fighter(12, kFoe);
    const uint32_t tail = fighter(12, kFoe);
    collision(tail).flags |= CollisionComponent::kPassthrough;
    // Forwarding needs both parts: the flag on the collision and an owner in the name component.
    attach(tail, new NameComponent("tail")).owner = owner;
    // The result is that of the owner's hit: true, with the owner going from 12 to 9, although the
    // segment that was struck loses nothing.
    EXPECT_TRUE(HealthSystem::changeHP(tail, -3, source(kSword)));
    EXPECT_EQ(hp(owner), 9);
    EXPECT_EQ(hp(tail), 12);

    // Two segments that each pass hits on to the other would recurse for ever.
    const uint32_t a = fighter(12, kFoe);
    const uint32_t b = fighter(12, kFoe);
    for (uint32_t e : {a, b}) {
        collision(e).flags |= CollisionComponent::kPassthrough;
    }
    attach(a, new NameComponent("a")).owner = b;
    attach(b, new NameComponent("b")).owner = a;
    // The refusal has to be found before damage is done, since neither of the two may lose a
    // point.
    EXPECT_FALSE(HealthSystem::changeHP(a, -3, source(kSword)));
    EXPECT_EQ(hp(a), 12);
    EXPECT_EQ(hp(b), 12);
}

TEST_F(HealthSystemTest, ForceChangeHPIgnoresInvincibilityAndInstantRecharge)
{
    const uint32_t foe = fighter(12, kFoe);
    // Either this timer or the flag below would keep an ordinary hit from lasting. The forced
    // change passes both and takes 12 to 7.
    health(foe).invincibleTimer = 3.0;
    health(foe).flags |= HealthComponent::kInstantRecharge;
    EXPECT_TRUE(HealthSystem::forceChangeHP(foe, -5, 0));
    EXPECT_EQ(hp(foe), 7);
    EXPECT_FALSE(HealthSystem::forceChangeHP(source(kSword), -5, 0)) << "no health";
}

TEST_F(HealthSystemTest, ActivationsRunWhenHitPointsChangeAndAtDeath)
{
    const uint32_t foe = fighter(4, kFoe);
    HealthComponent& h = health(foe);
    // At 0 hit points this flag clears the recharge duration and its timer, so a dead foe does not
    // fill up again.
    h.flags |= HealthComponent::kNoRechargeOnDeath;
    h.rechargeDuration = 8.0;
    h.rechargeTimer = 0.5;
    HealthSystem::changeHP(foe, -4, source(kSword));
    EXPECT_EQ(h.hp, 0);
    EXPECT_EQ(h.rechargeDuration, 0.0);
    EXPECT_EQ(h.rechargeTimer, 0.0);

    const uint32_t pillar = fighter(6, CollisionComponent::kStatic, CollisionComponent::kFire | kSword);
    health(pillar).flags |= HealthComponent::kInstantRechargeOnDeath;
    // Falling from 6 to 0 sets off the death activation: the hit points return to 6, the pillar
    // gains the instant recharge flag and fire leaves its mask, with the sword remaining.
    HealthSystem::changeHP(pillar, -6, source(kSword));
    EXPECT_EQ(hp(pillar), 6) << "full again at once";
    EXPECT_NE(health(pillar).flags & HealthComponent::kInstantRecharge, 0u);
    EXPECT_EQ(collision(pillar).mask, kSword) << "the elements no longer reach it";
    EXPECT_FALSE(HealthSystem::changeHP(pillar, -2, source(kSword))) << "indestructible from now on";
}

TEST_F(HealthSystemTest, RechargeOneQuarterPerStepOfDurationOverMaximum)
{
    const uint32_t foe = fighter(12, kFoe);
    HealthComponent& h = health(foe);
    h.hp = 6;
    // A full recharge from nothing takes this long, so one quarter comes back every 12.0 / 12 = 1
    // second.
    h.rechargeDuration = 12.0;
    // Set so that a recharge which wrongly counted as a hit would leave a running timer to be seen
    // below.
    h.invincibleDuration = 0.7;
    // 62 steps are a little more than one second. The two spare ones keep rounding in the summed
    // steps from leaving the first quarter just short.
    for (int i = 0; i < 62; ++i) {
        HealthSystem::tick(Tick::kStep);
    }
    EXPECT_EQ(h.hp, 7) << "one quarter per second";
    EXPECT_EQ(h.invincibleTimer, 0.0) << "the recharge does not make it invincible";
    for (int i = 0; i < 60; ++i) {
        HealthSystem::tick(Tick::kStep);
    }
    EXPECT_EQ(h.hp, 8);

    // The player recharges only while sitting.
    const uint32_t player = fighter(12, kFriend);
    auto& input = attach(player, new InputComponent());
    Game::setMyPlayerEid(player, 0);
    health(player).hp = 6;
    health(player).rechargeDuration = 12.0;
    input.flags = 0x100;  // sitting
    HealthSystem::tick(Tick::kStep);
    EXPECT_EQ(health(player).rechargeDuration, 12.0);
    // Getting up does not pause the recharge but ends it: the next tick sets the duration to 0,
    // and it would have to be set anew to go on.
    input.flags = 0;
    HealthSystem::tick(Tick::kStep);
    EXPECT_EQ(health(player).rechargeDuration, 0.0);
}

TEST_F(HealthSystemTest, HazardsHurtFriendsEveryPeriodUnlessResisted)
{
    // period is counted in steps, and loss is the damage expected from one hazard step.
    struct Case {
        const char* name;
        uint64_t hazard;
        uint64_t resist;
        int period;
        int loss;
    };
    const Case cases[] = {
        {"fire", CollisionComponent::kFire, 0, 120, 1},
        {"fire resisted", CollisionComponent::kFire, HealthComponent::kFireResist, 120, 0},
        {"ice never hurts", CollisionComponent::kIce, 0, 120, 0},
        {"poison", CollisionComponent::kPoison, 0, 120, 1},
        {"fear, slower", CollisionComponent::kFear, 0, 360, 1},
        {"fear resisted", CollisionComponent::kFear, HealthComponent::kFearResist, 360, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hazard belongs to the area, so all three fighters are exposed to it; what spares two
        // of them is having no contact with the ground or not being a friend.
        Area::area().constantDamage = c.hazard;
        const uint32_t hero = fighter(20, kFriend);
        health(hero).flags |= c.resist;
        Game::setMyPlayerEid(hero, 0);
        const uint32_t floating = fighter(20, kFriend);
        attach(floating, new MoveComponent()).flags = MoveComponent::kNoGravity;
        const uint32_t foe = fighter(20, kFoe);
        // From one hazard step to just before the next: exactly one hit.
        steps(c.period - Tick::getTick() % c.period);
        const int first = hp(hero);
        steps(c.period - 1);
        EXPECT_EQ(hp(hero), first);
        steps(1);
        EXPECT_EQ(first - hp(hero), c.loss);
        EXPECT_EQ(hp(floating), 20) << "not touching the ground";
        EXPECT_EQ(hp(foe), 20) << "only friends";
        Entity::destroyNow(hero);
        Entity::destroyNow(floating);
        Entity::destroyNow(foe);
    }
    Area::area().constantDamage = 0;
}

TEST_F(HealthSystemTest, AHitOnTheLocalHeroShakesTheFirstPlayersPad)
{
    gametest::PlayerPad pad;
    const uint32_t hero = fighter(40, kFriend);
    Game::setMyPlayerEid(hero, 0);
    struct Case {
        int amount;
        float fade;
        float strength;
    };
    // m = |amount| / 4, at most 1: fade 0.25 m + 0.125, strength 0.75 m + 0.25.
    for (const Case& c : {Case{-1, 0.1875f, 0.4375f}, Case{-4, 0.375f, 1.0f}, Case{-8, 0.375f, 1.0f}}) {
        SCOPED_TRACE(c.amount);
        Input::clearRumbles();
        health(hero).hp = 40;
        // Any invincibility left from the round before would refuse the hit, and then no rumble
        // would be recorded.
        health(hero).invincibleTimer = 0;
        HealthSystem::changeHP(hero, c.amount, source(kFoe));
        ASSERT_EQ(Input::getRumbles().size(), 1u);
        const Input::Rumble& r = Input::getRumbles()[0];
        EXPECT_EQ(r.player, 0);
        EXPECT_FLOAT_EQ(r.attack, 0);
        EXPECT_FLOAT_EQ(r.sustain, 0.25f);
        EXPECT_FLOAT_EQ(r.fade, c.fade);
        EXPECT_FLOAT_EQ(r.strength, c.strength);
        EXPECT_FLOAT_EQ(r.jitter, 0.5f);
    }
    Input::clearRumbles();
    // The first hit comes from a friend and hurts a foe, the second hurts the hero but does not
    // come from a foe. Both share one cleared list, which must still be empty at the end.
    HealthSystem::changeHP(fighter(12, kFoe), -2, source(kFriend));
    health(hero).invincibleTimer = 0;
    HealthSystem::changeHP(hero, -1, source(kSword));
    EXPECT_TRUE(Input::getRumbles().empty()) << "another's hurt, or a sword's, shakes nothing";
    Input::clearRumbles();
}

TEST_F(HealthSystemTest, TheBattleTimerRunsForAHitAndIsHiddenDuringATransition)
{
    EXPECT_FALSE(HealthSystem::hasBattleTimer());
    EXPECT_EQ(HealthSystem::getBattlePercent(), 0.0f);
    const uint32_t foe = fighter(12, kFoe);
    HealthSystem::changeHP(foe, -1, source(kSword));
    EXPECT_EQ(HealthSystem::getBattlePercent(), 1.0f);
    // Half is left after 2.1 seconds, so a hit starts a timer of 4.2 seconds.
    HealthSystem::tick(2.1);
    EXPECT_FLOAT_EQ(HealthSystem::getBattlePercent(), 0.5f);
    // A phase other than 0 stands for a running transition. Both readings then give 0, although
    // the fight has time left.
    Flux::fluxPhase = 1;
    EXPECT_EQ(HealthSystem::getBattlePercent(), 0.0f);
    EXPECT_EQ(HealthSystem::getBattleTimer(), 0.0);
    Flux::fluxPhase = 0;

    const uint32_t quiet = fighter(12, kFoe);
    health(quiet).flags |= HealthComponent::kNoLock;
    // Five seconds outlast the 2.1 still left from the first foe, so a timer seen afterwards could
    // come from the quiet foe alone.
    HealthSystem::tick(5.0);
    HealthSystem::changeHP(quiet, -1, source(kSword));
    EXPECT_FALSE(HealthSystem::hasBattleTimer()) << "noLock hits start no fight";
}

TEST_F(HealthSystemTest, TheLowHealthBeepFollowsTheTempoAndAZoneWithoutOneUsesTheDefault)
{
    // The period is 3600 / tempo in steps, kept between 30 and 120. A tempo of 60 gives 60 and 120
    // gives 30; 300 would give 12 and is raised to 30, while 20 would give 180 and is cut to 120.
    EXPECT_EQ(HealthSystem::lowHPBeepPeriod(60.0), 60);
    EXPECT_EQ(HealthSystem::lowHPBeepPeriod(120.0), 30);
    EXPECT_EQ(HealthSystem::lowHPBeepPeriod(300.0), 30);
    EXPECT_EQ(HealthSystem::lowHPBeepPeriod(20.0), 120);
    EXPECT_EQ(HealthSystem::lowHPBeepPeriod(0.0), 30) << "a tempo of 0 would divide by zero";
    EXPECT_EQ(HealthSystem::lowHPBeepPeriod(-5.0), 30);

    // A player at low health in a zone without tempo goes through its ticks.
    MusicSystem::setBpm(0.0);
    const uint32_t player = fighter(4, kFriend);
    Game::setMyPlayerEid(player, 0);
    // 70 steps cover the default period of 30 twice, so the beep falls due within them even though
    // the zone has no tempo.
    steps(70);
    EXPECT_EQ(hp(player), 4);
    MusicSystem::setBpm(120.0);
}

TEST_F(HealthSystemTest, ArmoursSetTheHerosResistances)
{
    const uint32_t hero = fighter(12, kFriend);
    auto& gear = attach(hero, new GearComponent());
    gear.active = true;
    gear.counts = {{43, 1}, {46, 1}};  // fire and poison armour
    // No armour held here gives ice resistance. The flag has to disappear, which shows that
    // setState builds the resistances anew from the gear instead of adding to the old ones.
    health(hero).flags |= HealthComponent::kIceResist;
    System::Ent ent(hero);
    HealthSystem::setState(ent);
    // The mask keeps the comparison to the resistance flags, so other flags of the hero do not
    // matter.
    EXPECT_EQ(health(hero).flags & HealthComponent::kResist,
              HealthComponent::kFireResist | HealthComponent::kPoisonResist);

    gear.counts[103] = 1;
    gear.counts[99] = 1;
    // A heart is four quarters: three hearts make 12, and the two containers just added bring 8
    // more, 20 in all.
    HealthSystem::setMaxHP(ent);
    EXPECT_EQ(health(hero).maxHp, 20) << "three hearts and two containers";
}

}  // namespace
