/*
 * Checks how HealthSystem::changeHP turns a hit into damage, healing or a lasting effect when the
 * hit carries an element. The element and the attacker's side travel in the category of the
 * source, the target's collision mask decides whether the element takes hold, and its health flags
 * make it weaker, resistant or healed. Some effects come at once, while others, such as thawing,
 * poison ticks and the second lightning strike, need the fixture's steps to run. Most targets are
 * made anew for each case, because an effect changes their mask, category or flags.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/systems/CombatFixture.h"
#include "components/ProfileComponent.h"

namespace {

using ElementEffectsTest = CombatFixture;

constexpr uint64_t kFire = CollisionComponent::kFire;
constexpr uint64_t kIce = CollisionComponent::kIce;
constexpr uint64_t kLightning = CollisionComponent::kLightning;
constexpr uint64_t kPoison = CollisionComponent::kPoison;
constexpr uint64_t kFear = CollisionComponent::kFear;
constexpr uint64_t kAllElements = kFire | kIce | kLightning | kPoison | kFear;
constexpr uint64_t kShotFriend = CollisionComponent::kShotFriend;
constexpr uint64_t kNoChain = CollisionComponent::kNoChain;

TEST_F(ElementEffectsTest, TheHitOfEachElementBySusceptibility)
{
    struct Case {
        const char* name;
        uint64_t element;
        uint64_t healthFlags;
        int amount;
        int expected;  // the change right after the hit
    };
    // Amounts are negative for damage. A lightning or fear hit of 1 costs 3, or 5 with the
    // weakness, while a fire hit of 2 costs 2, 3 or 1. Poison takes 1 of its 4 at once and leaves
    // the rest to its ticks, and ice takes nothing until the thaw.
    const Case cases[] = {
        {"lightning", kLightning, 0, -1, -3},
        {"lightning resisted", kLightning, HealthComponent::kLightningResist, -1, -1},
        {"lightning weakness", kLightning, HealthComponent::kLightningWeak, -1, -5},
        {"lightning heals", kLightning, HealthComponent::kLightningHeal, -1, 1},
        {"fire without a chain", kFire, 0, -2, -2},
        {"fire weakness", kFire, HealthComponent::kFireWeak, -2, -3},
        {"fire resisted", kFire, HealthComponent::kFireResist, -2, -1},
        {"fire heals", kFire, HealthComponent::kFireHeal, -2, 2},
        {"poison", kPoison, 0, -4, -1},
        {"fear", kFear, 0, -1, -3},
        {"fear weakness", kFear, HealthComponent::kFearWeak, -1, -5},
        {"fear resisted", kFear, HealthComponent::kFearResist, -2, -1},
        {"fear heals", kFear, HealthComponent::kFearHeal, -2, 2},
        {"ice freezes first", kIce, 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t foe = fighter(20, kFoe, kAllElements);
        // Half of the full 20 leaves room for the largest loss, 5, as well as for a gain of 2.
        health(foe).hp = 10;
        health(foe).flags |= c.healthFlags;
        // Fear marks its panic in the flags of the movement component, so the target needs one.
        attach(foe, new MoveComponent()).active = true;
        const uint32_t from = source(c.element | kShotFriend, kNoChain);
        HealthSystem::changeHP(foe, c.amount, from);
        EXPECT_EQ(hp(foe) - 10, c.expected);

        // Without the element in its mask the target takes the plain hit.
        const uint32_t immune = fighter(20, kFoe, 0);
        // The same flags are set on purpose: without the element in the mask they must have no
        // effect. A target with the healing flag, for example, then loses the amount instead of
        // gaining it.
        health(immune).flags |= c.healthFlags;
        HealthSystem::changeHP(immune, c.amount, from);
        EXPECT_EQ(hp(immune) - 20, c.amount);
    }
}

TEST_F(ElementEffectsTest, IceFreezesAFoeAndTheThawBreaksIt)
{
    const uint32_t foe = fighter(20, kFoe, kIce);
    auto& ai = attach(foe, new AIComponent(kMoodAlert));
    const uint32_t from = source(kIce | kShotFriend);
    // The false result and the unchanged health belong together: the damage is put off until the
    // ice breaks.
    EXPECT_FALSE(HealthSystem::changeHP(foe, -2, from)) << "the freezing hit deals nothing now";
    EXPECT_EQ(hp(foe), 20);
    EXPECT_EQ(collision(foe).category, CollisionComponent::kNeutral) << "a frozen foe counts as neutral";
    // The bit is taken out of the mask itself, so code that compares masks sees a changed target
    // until it is put back.
    EXPECT_EQ(collision(foe).mask & kIce, 0u) << "the freeze cannot be renewed at once";
    EXPECT_EQ(ai.mood, kMoodTree);
    EXPECT_EQ(ai.dir, -1);
    EXPECT_NEAR(ai.delay, 2.109, 1e-9);

    // The delay of 2.109 s lies between the two samples: at 2.0 s the foe is still frozen with 20,
    // and at 2.15 s it has thawed and lost 3. Its category returns with the thaw, but the ice bit
    // comes back later, by 3.85 s.
    seconds(2.0);
    EXPECT_EQ(hp(foe), 20);
    seconds(0.15);
    EXPECT_EQ(hp(foe), 17) << "three quarters when the ice breaks";
    EXPECT_EQ(collision(foe).category, kFoe);
    seconds(1.7);
    EXPECT_NE(collision(foe).mask & kIce, 0u) << "susceptible again";
}

TEST_F(ElementEffectsTest, IceHealersThawAtTheNextStepHealed)
{
    const uint32_t foe = fighter(20, kFoe, kIce);
    health(foe).hp = 10;
    health(foe).flags |= HealthComponent::kIceHeal;
    HealthSystem::changeHP(foe, -2, source(kIce | kShotFriend));
    // The hit first costs its 2, from 10 to 8, and the thaw then gives 4. The healer ends at 12,
    // which is 2 above where it began.
    EXPECT_EQ(hp(foe), 8);
    steps(2);
    EXPECT_EQ(hp(foe), 12);
}

TEST_F(ElementEffectsTest, FrozenWaterTurnsToIceForGood)
{
    const uint32_t pond = fighter(4, CollisionComponent::kWater, kIce | kFriend);
    HealthSystem::changeHP(pond, -1, source(kIce | kShotFriend));
    // A hit of 1 takes all 4 health here, as the pond is changed rather than worn down. With an
    // empty mask it reacts to no further hit, and its new category marks a place of another kind.
    EXPECT_EQ(hp(pond), 0);
    EXPECT_EQ(collision(pond).mask, 0u);
    EXPECT_EQ(collision(pond).category, CollisionComponent::kInvalidPos);
}

TEST_F(ElementEffectsTest, PoisonTicksOncePerSecondAfterTheHit)
{
    struct Case {
        const char* name;
        uint64_t flags;
        std::vector<int> hpBySecond;
    };
    // The first value is the health right after the hit, 20 - 1 = 19, and each later one is a
    // second on. The whole loss is 1 + 3 x 2 = 7 for a plain target, 1 + 6 x 2 = 13 with the
    // weakness and 1 + 2 x 1 = 3 when resisted.
    const Case cases[] = {
        {"plain: three ticks of two", 0, {19, 17, 15, 13, 13, 13, 13}},
        {"weakness: six ticks", HealthComponent::kPoisonWeak, {19, 17, 15, 13, 11, 9, 7}},
        {"resisted: two ticks of one", HealthComponent::kPoisonResist, {19, 18, 17, 17, 17, 17, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t foe = fighter(20, kFoe, kPoison);
        health(foe).flags |= c.flags;
        HealthSystem::changeHP(foe, -4, source(kPoison | kShotFriend));
        std::vector<int> seen = {hp(foe)};
        steps(5);  // sample a little after each tick
        for (size_t i = 1; i < c.hpBySecond.size(); ++i) {
            seconds(1.0);
            seen.push_back(hp(foe));
        }
        EXPECT_EQ(seen, c.hpBySecond);
        Entity::destroyNow(foe);
    }

    // Ticks are refused while the target is still invincible.
    const uint32_t foe = fighter(20, kFoe, kPoison);
    // The hit protects the foe until 1.5 s, so the tick at 1 s is lost. The one at 2 s lands and
    // protects it again until 3.5 s, which also covers the tick at 3 s.
    health(foe).invincibleDuration = 1.5;
    HealthSystem::changeHP(foe, -4, source(kPoison | kShotFriend));
    seconds(3.1);
    EXPECT_EQ(hp(foe), 19 - 2) << "the ticks at 1 s and 3 s fell in an invincibility";
}

TEST_F(ElementEffectsTest, FearPanicsForItsDurationAndAPanickingTargetTakesThePlainHit)
{
    const uint32_t foe = fighter(20, kFoe, kFear);
    auto& move = attach(foe, new MoveComponent());
    move.active = true;
    const uint32_t from = source(kFear | kShotFriend);
    HealthSystem::changeHP(foe, -1, from);
    EXPECT_EQ(hp(foe), 17);
    EXPECT_NE(move.flags & MoveComponent::kPanic, 0u);
    // The first hit of 1 cost 3 because of the fear. During the panic the same hit costs just 1,
    // and the panic is not started a second time.
    HealthSystem::changeHP(foe, -1, from);
    EXPECT_EQ(hp(foe), 16) << "already panicking: unchanged";
    seconds(3.1);
    EXPECT_EQ(move.flags & MoveComponent::kPanic, 0u);
}

TEST_F(ElementEffectsTest, FireIgnitesWithTheAttackersSide)
{
    struct Case {
        const char* name;
        uint64_t source;
        uint64_t fire;
    };
    // The fire takes over the side of the flame that lit it. A flame without a side makes a
    // neutral fire, so the new fire always has exactly one of the three sides.
    const Case cases[] = {
        {"the hero's flame", kFire | kShotFriend, kFire | kShotFriend},
        {"a foe's flame", kFire | CollisionComponent::kShotFoe, kFire | CollisionComponent::kShotFoe},
        {"nobody's flame", kFire, kFire | CollisionComponent::kShotNeutral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bush = fighter(4, CollisionComponent::kStatic, kFire);
        HealthSystem::changeHP(bush, -1, source(c.source));
        EXPECT_EQ(hp(bush), 3) << "ignition leaves the damage alone";
        // The bush stands in its own fire, so it must lose the fire bit, or it would be lit again
        // by the flames it has just caused.
        EXPECT_EQ(collision(bush).mask & kFire, 0u);
        const uint32_t fire = NameComponent::find("FireSmart", 0, 0);
        ASSERT_NE(fire, 0u);
        EXPECT_EQ(collision(fire).category, c.fire);
        EXPECT_EQ(collision(fire).damage, 1);
        EXPECT_EQ(System::Ent::getPosition(fire).pos, System::Ent::getPosition(bush).pos);
        // Away from the fire, the bush can catch fire again 0.1 s later.
        static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, fire))->pos = V3f(300, 300, 0);
        steps(7);
        EXPECT_NE(collision(bush).mask & kFire, 0u);
        // The next case looks the fire up by name, and a fire left from this one could be found in
        // its place.
        Entity::destroyNow(fire);
        Entity::destroyNow(bush);
    }

    // Standing in water, nothing catches fire.
    const uint32_t wet = fighter(4, CollisionComponent::kStatic, kFire);
    // The water lies at the spot where the bush stands, and this alone keeps the fire away: the
    // bush is as susceptible to fire as those above.
    source(CollisionComponent::kWater, 0, V3f(100.0f, 100.0f, 0.0f));
    HealthSystem::changeHP(wet, -1, source(kFire | kShotFriend));
    EXPECT_EQ(NameComponent::find("FireSmart", 0, 0), 0u);
}

TEST_F(ElementEffectsTest, HealFlagsHealWithoutASecondPlayerAndNotFromTheSecondPlayer)
{
    // Without a second player a fire healer is healed by fires and shots.
    const uint32_t healer = fighter(20, kFoe, kFire);
    health(healer).hp = 10;
    health(healer).flags |= HealthComponent::kFireHeal;
    const uint32_t flame = source(kFire | CollisionComponent::kShotNeutral, kNoChain);
    HealthSystem::changeHP(healer, -2, flame);
    EXPECT_EQ(hp(healer), 12);

    // The second player's own attack box hurts it and gives no element.
    const uint32_t second = fighter(12, kFriend);
    Game::setMyPlayerEid(second, 1);
    // The box must be created through this player's own attack component, which ties it to the
    // second player. Category and flags are then set by hand, so it carries fire just as the
    // earlier flame did.
    auto& attack = attach(second, new AttackComponent(kFire | kShotFriend, kFoe, 2, 0, 0.2, V3f(8, 8, 8),
                                                      V3f(8, 8, 8)));
    const uint32_t box = attack.createCollision(second);
    collision(box).category = kFire | kShotFriend;
    collision(box).flags = kNoChain;
    // The first change may have left the healer invincible, which would refuse this hit and hide
    // the result. The health then falls from 12 to 10, although the healing flag is still set.
    health(healer).invincibleTimer = 0;
    HealthSystem::changeHP(healer, -2, box);
    EXPECT_EQ(hp(healer), 10);
}

TEST_F(ElementEffectsTest, SameSideHitsWithDamageMaximumCarryNoElement)
{
    const uint32_t foe = fighter(20, kFoe, kLightning);
    // Source and target are both foes. The target is susceptible to lightning, which would cost 3
    // as in the table of the first test, but here the hit costs its plain 1.
    HealthSystem::changeHP(foe, -1, source(kFoe | kLightning, CollisionComponent::kDamageMaximum));
    EXPECT_EQ(hp(foe), 19);
}

TEST_F(ElementEffectsTest, ALightningStrikeLeavesASecondStrikeOfAreaDamage)
{
    const uint32_t foe = fighter(20, kFoe, kLightning);
    // Unlike in the first test, the source is not given kNoChain, so the strike may go on to a
    // second one. That one comes about a second later, hence the 62 steps.
    HealthSystem::changeHP(foe, -1, source(kLightning | kShotFriend));
    EXPECT_EQ(hp(foe), 17);
    steps(62);
    int areaDamage = 0;
    for (uint32_t eid : Entity::getAll(AttackComponent::cid)) {
        const AttackComponent& attack = System::Ent::getAttack(eid);
        if ((attack.category & (kFire | kLightning)) != 0) {
            // Damage is stored as a negative amount in these attacks, the same sign that changeHP
            // takes.
            EXPECT_EQ(attack.damage, -2);
            EXPECT_NE(System::Ent::getCollision(eid).flags & CollisionComponent::kDamageMaximum, 0u);
            ++areaDamage;
        }
    }
    EXPECT_EQ(areaDamage, 2) << "a burning and a shocking one";
}

TEST_F(ElementEffectsTest, AHatLosesItsElementOnAWall)
{
    const uint32_t wall = fighter(8, CollisionComponent::kStatic, 0);
    const uint32_t hat = source(CollisionComponent::kTophat | kFire | kShotFriend);
    HealthSystem::changeHP(wall, -1, hat);
    // The comparison is exact: the fire bit goes, while the hat bit and the hero's side stay. The
    // wall has an empty mask, so the element is lost even on a target that cannot burn.
    EXPECT_EQ(collision(hat).category, CollisionComponent::kTophat | kShotFriend);
}

}  // namespace
