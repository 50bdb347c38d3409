/*
 * Drives AttackSystem through swings, blasts, shots and clashes, and checks where the hit boxes
 * lie and how damage is shared. A swing is an AttackComponent on a fighter plus a separate box
 * entity made by createCollision; while the attack runs, stepping the clock arms that box, moves
 * it with its owner and parks it again. Some tests call a single method with the direction set by
 * hand, others start the timer and step. The last test ticks health, collision and attack in a
 * fixed order and counts allocations after a warm-up.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/systems/CombatFixture.h"
#include "support/AllocationCounter.h"

namespace {

using AttackSystemTest = CombatFixture;

constexpr uint64_t kSword = CollisionComponent::kSword;

TEST_F(AttackSystemTest, TheAttackRectLiesInFrontOfTheAttacker)
{
    struct Case {
        const char* name;
        CompassDir dir;
        V3f pos;
        V3f size;
    };
    // An attacker 10 wide and 6 deep at (100, 50); boxes 12 x 8 sideways and
    // 6 x 10 up and down.
    const Case cases[] = {
        {"east", kCompassE, V3f(106, 48, 0), V3f(22, 8, 16)},
        {"west", kCompassW, V3f(94, 48, 0), V3f(22, 8, 16)},
        {"north: the depth is added", kCompassN, V3f(100, 50, 0), V3f(6, 16, 16)},
        {"south: shorter, reaching down", kCompassS, V3f(100, 48, 0), V3f(6, 8, 16)},
        {"north-east", kCompassNE, V3f(106, 53, 0), V3f(22, 8, 16)},
        {"south-west", kCompassSW, V3f(94, 50, 0), V3f(22, 7, 16)},
    };
    const uint32_t eid = fighter(12, kFriend, 0, V3f(100, 50, 0));
    // Replaces the fixture's size so that the expected figures rest on known numbers.
    collision(eid).size = V3f(10, 6, 10);
    auto& attack = attach(eid, new AttackComponent(kSword, kFoe, 2, 0, 0.2, V3f(12, 8, 4), V3f(6, 10, 4)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attack.dir = c.dir;
        V3f pos(0, 0, 0);
        V3f size(0, 0, 0);
        AttackSystem::getAttackRect(System::Ent(eid), pos, size);
        EXPECT_EQ(pos, c.pos);
        EXPECT_EQ(size, c.size);
    }
}

TEST_F(AttackSystemTest, ASwingWithOneBoxSizeTurnsToTheSidesItHas)
{
    const uint32_t eid = fighter(12, kFriend);
    auto& move = attach(eid, new MoveComponent());
    move.active = true;
    move.dir = kCompassN;
    // The second box size, for up and down, is empty. The attacker faces north, where it has no
    // box, so startAttack has to choose a side.
    auto& attack = attach(eid, new AttackComponent(kSword, kFoe, 2, 0.1, 0.2, V3f(12, 8, 4), V3f()));
    System::Ent ent(eid);
    move.lastDirX = kCompassW;
    EXPECT_TRUE(AttackSystem::startAttack(ent));
    EXPECT_EQ(attack.dir, kCompassW) << "by the last sideways direction";
    EXPECT_EQ(move.lastDir, kCompassW);
    EXPECT_EQ(attack.attackCount, 1);
    EXPECT_FALSE(AttackSystem::startAttack(ent)) << "one runs already";

    // Ends the running swing by hand, since a new one is refused while the timer is active.
    attack.timer = 0;
    // With no last sideways direction and a vertical one in dir, the sprite's flip is the
    // remaining hint.
    move.lastDirX = kCompassNone;
    move.dir = kCompassS;
    auto& render = attach(eid, new RenderComponent());
    render.flipX = true;
    // A new Ent is made after the RenderComponent is attached, so that startAttack gets to see the
    // flip.
    System::Ent flipped(eid);
    EXPECT_TRUE(AttackSystem::startAttack(flipped));
    EXPECT_EQ(attack.dir, kCompassW) << "by the sprite's flip";

    const uint32_t boxless = fighter(12, kFriend);
    // With both sizes empty there is no side to turn to, so the attack does not start at all.
    attach(boxless, new AttackComponent(kSword, kFoe, 2, 0.1, 0.2, V3f(), V3f()));
    System::Ent none(boxless);
    EXPECT_FALSE(AttackSystem::startAttack(none));
}

TEST_F(AttackSystemTest, TheHitBoxWaitsOutTheWindUpThenFollowsTheAttacker)
{
    const uint32_t eid = fighter(12, kFriend, 0, V3f(100, 50, 0));
    auto& attack = attach(eid, new AttackComponent(kSword, kFoe, 2, 0.1, 0.2, V3f(12, 8, 4), V3f(12, 8, 4)));
    attack.dir = kCompassE;
    const uint32_t box = attack.createCollision(eid);
    attack.startTimer();
    attack.dir = kCompassE;
    // The step counts add up: 3 steps stay within the 0.1 s wind-up, 7 are past it with the swing
    // running, and 22 outlast the attack.
    steps(3);
    EXPECT_EQ(System::Ent::getPosition(box).pos, V3f(-1, -1, -1)) << "winding up";
    // Outside its strike the box has category 0 as well as the parked position, so it takes no
    // part as a sword.
    EXPECT_EQ(collision(box).category, 0u);
    steps(4);
    // The same sum as for the rectangle facing east: 100 + 12 / 2 = 106, and 50 - 2 = 48.
    EXPECT_EQ(System::Ent::getPosition(box).pos, V3f(106, 48, 0));
    EXPECT_EQ(collision(box).category, kSword);
    // The attack holds 2 but the box carries -2: damage on a collision is a negative change to
    // health.
    EXPECT_EQ(collision(box).damage, -2);
    EXPECT_NE(collision(box).flags & AttackSystem::kReportsHits, 0u);
    steps(15);
    EXPECT_FALSE(attack.isActive());
    EXPECT_EQ(System::Ent::getPosition(box).pos, V3f(-1, -1, -1)) << "parked again";
}

TEST_F(AttackSystemTest, DamageIsSharedOutHeaviestFirst)
{
    struct Case {
        const char* name;
        int targets;
        uint64_t sourceFlags;
        std::vector<int> taken;  // by distance 5, 9, 20, 30, 40
        int dealt;
    };
    // The farthest target gets the largest share here, as health and side are equal. Five targets
    // lose 3 + 1 + 1 + 1 + 1 = 7, yet damageDealt stays 6. With kDamageMaximum three targets lose
    // 18 together, and damageDealt is still 6.
    const Case cases[] = {
        {"three", 3, 0, {1, 2, 3}, 6},
        {"five: the last share is 1 although the total is used up", 5, 0, {1, 1, 1, 1, 3}, 6},
        {"one takes it all", 1, 0, {6}, 6},
        {"damageMaximum gives each the whole", 3, CollisionComponent::kDamageMaximum, {6, 6, 6}, 6},
    };
    const float distances[] = {5, 9, 20, 30, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t hitter = source(kSword, c.sourceFlags, V3f(0, 0, 0));
        std::vector<uint32_t> targets;
        for (int i = 0; i < c.targets; ++i) {
            targets.push_back(fighter(40, kFoe, 0, V3f(distances[i], 0, 0)));
        }
        // distributeDamage sorts the vector it is given, so the losses are read back through this
        // copy, which keeps the order of distances.
        const std::vector<uint32_t> order = targets;
        System::Ent ent(hitter);
        EXPECT_TRUE(AttackSystem::distributeDamage(ent, targets, -6));
        std::vector<int> taken;
        for (uint32_t t : order) {
            taken.push_back(40 - hp(t));
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(collision(hitter).damageDealt, c.dealt);
        // Clears the hitter and the targets between rounds, which is why the part after the loop
        // makes its own hitter.
        Entity::destroyAll();
    }

    // takeMaxDamage: the full amount for that one target.
    const uint32_t hitter = source(kSword, 0, V3f(0, 0, 0));
    std::vector<uint32_t> targets = {fighter(40, kFoe, 0, V3f(5, 0, 0)), fighter(40, kFoe, 0, V3f(9, 0, 0))};
    health(targets[0]).flags |= HealthComponent::kTakeMaxDamage;
    // Remembered before the call, because sorting may move this target away from index 0.
    const uint32_t tough = targets[0];
    System::Ent ent(hitter);
    // A positive 6 takes 6 just as -6 did above, so the sign of the argument does not matter.
    AttackSystem::distributeDamage(ent, targets, 6);
    EXPECT_EQ(hp(tough), 34);

    std::vector<uint32_t> empty;
    EXPECT_FALSE(AttackSystem::distributeDamage(ent, empty, 6));
}

TEST_F(AttackSystemTest, WeightsCountMaximumHealthSideAndDistance)
{
    const uint32_t hitter = source(kSword, 0, V3f(0, 0, 0));
    const uint32_t big = fighter(40, kFoe, 0, V3f(10, 0, 0));   // 1 + 1 + 0.1
    const uint32_t far = fighter(12, kFoe, 0, V3f(50, 0, 0));   // 0.3 + 1 + 0.5
    const uint32_t farther = fighter(12, kFoe, 0, V3f(90, 0, 0));  // 0.3 + 1 + 0.9
    // Listed out of order on purpose: the sums are 1.8, 2.1 and 2.2, so a sort that did nothing
    // would show. The distance of 90 lifts the weaker target, at 2.2, above the one with 40
    // health, at 2.1.
    std::vector<uint32_t> targets = {far, big, farther};
    System::Ent ent(hitter);
    AttackSystem::distributeDamage(ent, targets, 6);
    EXPECT_EQ(targets, (std::vector<uint32_t>{farther, big, far}));
    // The 6 points split into 3, 2 and 1 down the sorted list.
    EXPECT_EQ(12 - hp(farther), 3);
    EXPECT_EQ(40 - hp(big), 2);
    EXPECT_EQ(12 - hp(far), 1);
}

TEST_F(AttackSystemTest, HostileClashingSwingsParryOnceEveryFourSeconds)
{
    const auto swinger = [this](uint64_t category, const V3f& pos, CompassDir dir) {
        const uint32_t eid = fighter(12, category, 0, pos);
        auto& attack = attach(eid, new AttackComponent(kSword, kFoe, 2, 0.0, 0.5, V3f(12, 8, 4), V3f(12, 8, 4)));
        attack.flags = AttackComponent::kClash;
        attack.createCollision(eid);
        attack.dir = dir;
        attack.startTimer();
        return eid;
    };
    const uint32_t hero = swinger(kFriend, V3f(100, 50, 0), kCompassE);
    const uint32_t foe = swinger(kFoe, V3f(120, 50, 0), kCompassW);
    // Long enough for the first 0.5 s swings to end and for the 4 s window to open, so the restart
    // below can clash.
    seconds(4.2);  // the clash window opens 4 s after start
    const AttackComponent& a = System::Ent::getAttack(hero);
    auto& b = *static_cast<AttackComponent*>(Entity::getComponent(AttackComponent::cid, foe));
    for (uint32_t e : {hero, foe}) {
        auto& attack = *static_cast<AttackComponent*>(Entity::getComponent(AttackComponent::cid, e));
        attack.startTimer();
    }
    steps(2);
    EXPECT_FALSE(a.isActive()) << "both stopped";
    EXPECT_FALSE(b.isActive());
    // The parry also leaves the hero invincible for a while, not just with a stopped swing.
    EXPECT_GT(System::Ent::getHealth(hero).invincibleTimer, 0.0);

    // Within 4 s of that clash they do not clash again.
    for (uint32_t e : {hero, foe}) {
        auto& attack = *static_cast<AttackComponent*>(Entity::getComponent(AttackComponent::cid, e));
        attack.dir = e == hero ? kCompassE : kCompassW;
        attack.startTimer();
    }
    auto& heroPos = *static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, hero));
    auto& foePos = *static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, foe));
    // Both are put back where they clashed before. If they had moved apart, the missing second
    // clash would prove nothing about the 4 s wait.
    heroPos.pos = V3f(100, 50, 0);
    foePos.pos = V3f(120, 50, 0);
    steps(2);
    EXPECT_TRUE(a.isActive());
    EXPECT_TRUE(b.isActive());
}

TEST_F(AttackSystemTest, AreaAndExplosiveDamageMakeShortLivedBoxes)
{
    const uint32_t aoe = AttackSystem::aoeDamage(V3f(50, 40, 0), V3f(30, 20, 16), -3, kSword, 0x20000);
    ASSERT_NE(aoe, 0u);
    const AttackComponent& attack = System::Ent::getAttack(aoe);
    EXPECT_TRUE(attack.isActive());
    EXPECT_EQ(attack.damage, -3);
    EXPECT_EQ(attack.sizeH, V3f(30, 20, 16));
    EXPECT_EQ(collision(aoe).flags, 0x20000u);
    steps(2);
    // The area's own entity holds the attack, and the box named by boxEid is what strikes, with
    // the position and size given to the call.
    EXPECT_EQ(System::Ent::getPosition(attack.boxEid).pos, V3f(50, 40, 0));
    EXPECT_EQ(collision(attack.boxEid).size, V3f(30, 20, 16));
    steps(6);
    EXPECT_FALSE(Entity::exists(aoe)) << "gone after its strike";

    // A blast near the left edge keeps its centre inside the box: 100 wide
    // at x 10 of a 336-wide area covers 0 .. 60.
    const uint32_t bomb = source(CollisionComponent::kBomb | CollisionComponent::kShotFriend);
    const uint32_t blast = AttackSystem::explosiveDamage(bomb, V3f(10, 100, 0), V3f(100, 40, 0), 8);
    ASSERT_NE(blast, 0u);
    const V3f& at = System::Ent::getPosition(blast).pos;
    const V3f& size = System::Ent::getAttack(blast).sizeH;
    // Uncut, the blast would span -40 to 60. Cut at the edge it spans 0 to 60, so the centre moves
    // to 30 and the width drops to 60. In y it starts at 100 - 40 / 2 = 80 with its full height.
    EXPECT_EQ(at, V3f(30, 80, 0));
    EXPECT_EQ(size.x, 60.0f);
    EXPECT_EQ(size.y, 40.0f);
    EXPECT_LE(at.x - size.x / 2, 10.0f);
    EXPECT_GE(at.x + size.x / 2, 10.0f);
    EXPECT_EQ(System::Ent::getAttack(blast).category, CollisionComponent::kBomb | CollisionComponent::kShotFriend);
}

TEST_F(AttackSystemTest, ShotsAndLookups)
{
    const uint32_t dead = fighter(4, kFoe);
    // A shooter without health is refused before anything is created, which the count of attacks
    // confirms.
    health(dead).hp = 0;
    EXPECT_EQ(AttackSystem::startShot(dead, 0, "lighter", V3f(10, 10, 0), kCompassE, 1.0f, gx::Color3B::WHITE), 0u);
    EXPECT_EQ(Entity::count(AttackComponent::cid), 0u) << "nothing made";
    EXPECT_EQ(AttackSystem::startShot(fighter(4, kFoe), 0, "", V3f(10, 10, 0), kCompassE, 1.0f,
                                      gx::Color3B::WHITE),
              0u);

    const uint32_t lighter = AttackSystem::createLighter(V3f(30, 30, 0), kCompassE, false);
    const AttackComponent& attack = System::Ent::getAttack(lighter);
    EXPECT_TRUE(attack.isActive());
    EXPECT_EQ(attack.damage, 3) << "stronger without a sword";
    EXPECT_EQ(AttackSystem::find(CollisionComponent::kLighter), lighter);
    EXPECT_EQ(AttackSystem::find(kSword), 0u);
    // Leads from a hit box back to the entity whose attack owns it. An id of 0 gives 0.
    EXPECT_EQ(AttackSystem::findCollisionEidParent(attack.boxEid), lighter);
    EXPECT_EQ(AttackSystem::findCollisionEidParent(0), 0u);
}

}  // namespace

namespace {

using CombatStepTest = CombatFixture;

// A crowd fighting: foes with contact damage among allies swinging swords.
TEST_F(CombatStepTest, AStepOfAFightAllocatesNothingOnceRunning)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "only the sanitized build counts allocations";
    }
    std::vector<uint32_t> swingers;
    for (int i = 0; i < 40; ++i) {
        const bool foe = i % 2 == 0;
        // A fixed scatter without random numbers: x runs from 60 to 259 and y from 60 to 239. For
        // i = 6 it gives 60 + 222 % 200 = 82 and 60 + 318 % 180 = 198.
        const V3f pos(60.0f + static_cast<float>((i * 37) % 200), 60.0f + static_cast<float>((i * 53) % 180), 0);
        // Health is high enough that nobody falls during the 240 steps, so the crowd stays the
        // same while allocations are counted.
        const uint32_t eid = fighter(9999, foe ? kFoe : kFriend, foe ? kFriend | kSword : kFoe, pos);
        health(eid).invincibleDuration = 0.3;
        collision(eid).damage = collision(eid).baseDamage = foe ? 1 : 0;
        collision(eid).damageRefresh = 0.5;
        if (!foe) {
            auto& attack = attach(eid, new AttackComponent(kSword, kFoe, 2, 0.05, 0.2, V3f(14, 8, 8), V3f(8, 12, 8)));
            attack.dir = kCompassE;
            attack.createCollision(eid);
            swingers.push_back(eid);
        }
    }
    const auto step = [&swingers] {
        for (uint32_t eid : swingers) {
            System::Ent ent(eid);
            // Only finished swings are restarted, so the measured steps include starting attacks
            // and not just running them.
            if (!ent.attack->isActive()) {
                AttackSystem::startAttack(ent);
            }
        }
        HealthSystem::tick(Tick::kStep);
        CollisionSystem::tick(Tick::kStep);
        AttackSystem::tick(Tick::kStep);
    };
    // The warm-up lets buffers grow to the size this crowd needs. The counter is made after it, so
    // only the second 120 steps are measured.
    for (int i = 0; i < 120; ++i) {
        step();
    }
    const testsupport::AllocationCount count;
    for (int i = 0; i < 120; ++i) {
        step();
    }
    EXPECT_EQ(count.allocations(), 0u);
}

}  // namespace
