// The hard-coded creature moods: coming to life, walking in from outside,
// the thrown weapon out and back, the crow, the flock and the scan beam.
#include <cmath>
#include <string>
#include <vector>

#include "game/systems/MoodFixture.h"
#include "components/ItemComponent.h"
#include "components/ShadowComponent.h"

namespace {

// Puts creatures into a hard-coded mood, steps the fixed clock and reads back what that mood left
// in their components. The thrown-weapon tests build a pair: thrower() comes first, since weapon()
// reads its position and takes it as target. A weapon then has to be moved by flyStep(), because a
// step in which it stands still counts as hitting a wall. What the tests check is component state:
// mood, timer, masks, speed, animation name, and whether the entity still exists.
class CreatureMoods : public MoodFixture {
protected:
    void SetUp() override
    {
        MoodFixture::SetUp();
        // The health step shades hit sprites, which needs a GL context these
        // tests do without; nothing here is hit.
        tickDrive().healthTick = [](double) {};
    }

    // A thrower at pos with health and an inventory holding counts.
    uint32_t thrower(const V3f& pos, const std::map<ItemType, int>& counts)
    {
        // The speed of 100 set below matters to the speed tests: a quarter of it, 25, is added to
        // the weapon's own 200.
        const uint32_t eid = fighter(12, kFriend, 0, pos);
        auto* gear = new GearComponent();
        gear->active = true;
        gear->counts = counts;
        attach(eid, gear);
        attach(eid, new MoveComponent(0, gx::Vec2(100.0f, 100.0f), 0.1, 0.1)).active = true;
        return eid;
    }
    // A thrown weapon of that attack category, base category and profile
    // damage in hearts, flying from the owner.
    uint32_t weapon(uint32_t owner, uint64_t attackCategory, uint64_t baseCategory, float hearts)
    {
        // The name joins the running test's name with the damage in hundredths, so 0.5 hearts ends
        // in 50. Weapons of different tests or damages get different profile names; two of equal
        // damage within one test share theirs.
        const std::string name =
            std::string("Thrown") + testing::UnitTest::GetInstance()->current_test_info()->name() +
            std::to_string(static_cast<int>(hearts * 100));
        ValTree tree;
        // The tabs are the nesting: move and attack sit under attributes, which sits under the
        // profile node that getFirstChild() returns. A wrong indent would hang a value under
        // another parent.
        tree.parseData("profile  " + name + "\n\tattributes\n\t\tmove\n\t\t\tspeed  200,160,0\n\t\t\taccelDuration  0.4\n" +
                       "\t\tattack\n\t\t\tdamage  " + std::to_string(hearts) + "\n");
        const V3f from = position(owner).pos + V3f(12.0f, 0.0f, 0.0f);
        const uint32_t eid = creature(kMoodBoomerang, from);
        attach(eid, new ProfileComponent(tree.getFirstChild()));
        attach(eid, new CollisionComponent(baseCategory, 0, V3f(8.0f, 8.0f, 8.0f), 0, 0));
        // The speed of 1 is only a start value. The first step of the mood replaces it from the
        // profile and the thrower, which is how the tests come to read 225.
        attach(eid, new MoveComponent(0, gx::Vec2(1.0f, 1.0f), 0.1, 0.1)).active = true;
        auto& attack = attach(eid, new AttackComponent(attackCategory, kFoe, 1, 0.0, 0.2, V3f(8, 8, 8), V3f(8, 8, 8)));
        // The damage box is an entity of its own, found through the attack's boxEid. The budget
        // test writes damageDealt there and not on the weapon.
        attack.createCollision(eid);
        // The target is the thrower: the weapon draws speed and gear bonuses from it on the way
        // out and flies back to it on the way in.
        ai(eid).target = owner;
        return eid;
    }
    // One step in which the weapon flies a unit east, so it does not count
    // as stopped by a wall.
    void flyStep(uint32_t eid)
    {
        PositionComponent& p = position(eid);
        // The old place has to be kept before the move. In the other order both positions would be
        // equal and the weapon would turn back at once.
        p.lastPos = p.pos;
        p.pos.x += 1.0f;
        steps(1);
    }
};

// Two creatures go through the same alert pose, one with a behaviour tree and one without. The
// first must pass on to its tree after a second, the second must stay alert with its idle loop
// left alone.
TEST_F(CreatureMoods, AnAlertCreatureHoldsItsPoseThenRunsItsTree)
{
    ValTree tree;
    tree.parseData("succeed\n");
    // The creature is given a pointer to this tree, so it has to stay alive for as long as the
    // steps below run.
    AIComponent::Behavior root;
    ASSERT_TRUE(root.parse(tree.getFirstChild()));
    ASSERT_TRUE(root.isValid());
    const uint32_t eid = creature(kMoodAlert, V3f(100.0f, 100.0f, 0.0f));
    ai(eid).behavior = &root;
    Sprite* sprite = drawn(eid, 16, 16);
    // A dark tint to start from, so that the white expected below can only come from the mood's
    // end and not from the sprite's default.
    sprite->setColor(gx::Color3B(40, 40, 40));
    attach(eid, new HealthComponent(4, 4, 0.0, 0, 0));

    seconds(0.5);
    EXPECT_EQ(ai(eid).mood, kMoodAlert) << "the pose lasts a second";
    // Together with the half second before, 1.05 s have passed, just beyond the one-second pose.
    seconds(0.55);
    EXPECT_EQ(ai(eid).mood, kMoodTree);
    EXPECT_EQ(sprite->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(System::Ent(eid).render->animName, "idle");

    // Without a tree it stays, idle, and its loop is not restarted.
    const uint32_t lone = creature(kMoodAlert, V3f(140.0f, 100.0f, 0.0f));
    drawn(lone, 16, 16);
    attach(lone, new HealthComponent(4, 4, 0.0, 0, 0));
    seconds(1.1);
    EXPECT_EQ(ai(lone).mood, kMoodAlert);
    RenderComponent& render = *System::Ent(lone).render;
    EXPECT_EQ(render.animName, "idle");
    // A value put in by hand as a marker: if the step started the idle loop anew, the time would
    // no longer be exactly 0.5.
    render.animTime = 0.5;
    steps(1);
    EXPECT_EQ(render.animTime, 0.5);
}

// Follows a creature from the offscreen marker to a place outside the area and then inside. The
// timer starts at 1.0, and the placing falls between 0.45 s and 0.55 s, so about halfway through
// the wait.
TEST_F(CreatureMoods, AnOffscreenCreatureIsPlacedOnTheEdgeAndWalksIn)
{
    putPlayer(V3f(168.0f, 160.0f, 0.0f));
    const uint32_t eid = creature(kMoodOffscreen, V3f(kAIOffscreenPos.x, kAIOffscreenPos.y, 0.0f));
    attach(eid, new CollisionComponent(kFoe, 0, V3f(10.0f, 10.0f, 10.0f), 0, 0));
    // These two bits keep a creature from crossing the margin and the exits. They start out set,
    // so the test can see them taken away for the walk in and given back afterwards, while the
    // static bit stays throughout.
    const uint64_t stayIn = CollisionComponent::kInvalidPos | CollisionComponent::kExit;
    attach(eid, new MoveComponent(CollisionComponent::kStatic | stayIn, gx::Vec2(50.0f, 50.0f), 0.1, 0.1)).active =
        true;
    ai(eid).timer = 1.0;

    seconds(0.45);
    EXPECT_EQ(position(eid).pos.x, kAIOffscreenPos.x) << "it waits at the marker";
    seconds(0.1);
    const V3f placed = position(eid).pos;
    ASSERT_NE(placed.x, kAIOffscreenPos.x);
    const Area& area = Area::area();
    const bool outside = placed.x < 0 || placed.y < 0 || placed.x > area.size.x || placed.y > area.size.y;
    EXPECT_TRUE(outside) << placed.x << "," << placed.y;
    // The walking direction is the opposite of the side it was placed on: a creature put beyond
    // the west margin heads east.
    EXPECT_EQ(ai(eid).dir, oppositeCompassDirection(area.getMarginDir(gx::Vec2(placed.x, placed.y))));
    EXPECT_NE(ai(eid).dir, kCompassNone);
    EXPECT_EQ(move(eid).mask & stayIn, 0u) << "it may cross the margin and exits";
    EXPECT_NE(move(eid).mask & CollisionComponent::kStatic, 0u);

    // Its walk in, by hand; once within the margin it may not leave again.
    seconds(0.5);
    // By now 1.05 s have run against a timer of 1.0. The end of the timer alone must not restore
    // the mask, or the creature would be shut out while still beyond the margin.
    EXPECT_EQ(ai(eid).timer, AIComponent::kTimerRanOut) << "no tree: it stays in its mood";
    EXPECT_EQ(move(eid).mask & stayIn, 0u) << "still outside";
    // No step here moves the creature, so it is set down inside the area. Its position, not the
    // time passed, is what brings the two bits back.
    position(eid).pos = V3f(168.0f, 100.0f, 0.0f);
    seconds(1.0);
    EXPECT_EQ(move(eid).mask & stayIn, stayIn);

    // A creature that cannot walk is placed and let go at once.
    const uint32_t still = creature(kMoodOffscreen, V3f(kAIOffscreenPos.x, kAIOffscreenPos.y, 0.0f));
    attach(still, new CollisionComponent(kFoe, 0, V3f(10.0f, 10.0f, 10.0f), 0, 0));
    ai(still).timer = 0.2;
    steps(1);
    EXPECT_NE(position(still).pos.x, kAIOffscreenPos.x);
    EXPECT_EQ(ai(still).timer, 0.0);
}

// Flies a hat step by step and notes the first step of each change: no automatic mask at 0.15 s,
// the slowest pace at 0.75 s, the turn at 1.0 s. The thrower carries nothing, so no gear alters
// the numbers.
TEST_F(CreatureMoods, TheThrownWeaponSlowsThenStopsMaskingItselfThenTurns)
{
    const uint32_t owner = thrower(V3f(60.0f, 100.0f, 0.0f), {});
    const uint32_t hat = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
    flyStep(hat);
    EXPECT_EQ(move(hat).accel, 1.0f);
    EXPECT_EQ(move(hat).flags & MoveComponent::kNoAutoMask, 0u);
    EXPECT_NE(move(hat).mask & CollisionComponent::kStatic, 0u) << "walls stop it on the way out";
    // The profile's speed and a quarter of the thrower's.
    EXPECT_FLOAT_EQ(move(hat).speed.x, 200.0f + 25.0f);
    EXPECT_EQ(System::Ent::getAttack(hat).damage, 2);

    int maskedAt = 0;
    int flooredAt = 0;
    int turnedAt = 0;
    // Counting starts at 2 because one flying step was taken above, so s is the number of steps
    // since the throw. The bound of 70 lies past the sixty steps of one second; a weapon that
    // never turned would leave turnedAt at 0 and fail the last check.
    for (int s = 2; s <= 70 && turnedAt == 0; ++s) {
        flyStep(hat);
        if (maskedAt == 0 && (move(hat).flags & MoveComponent::kNoAutoMask) != 0) {
            maskedAt = s;
        }
        // An exact comparison works because the slowing stops at 0.25, a value a float holds
        // exactly. The first step that shows it is the one that reached the floor.
        if (flooredAt == 0 && move(hat).accel == 0.25f) {
            flooredAt = s;
        }
        if (ai(hat).mood == kMoodBoomerangIn) {
            turnedAt = s;
        }
    }
    // A change may show up a step early or late through rounding, hence one and a half steps of
    // play. For 0.15 s, which is step 9, that lets steps 8 to 10 pass.
    EXPECT_NEAR(maskedAt * Tick::kStep, 0.15, 1.5 * Tick::kStep);
    EXPECT_NEAR(flooredAt * Tick::kStep, 0.75, 1.5 * Tick::kStep);
    EXPECT_NEAR(turnedAt * Tick::kStep, 1.0, 1.5 * Tick::kStep);
}

// Covers the two early ends of the way out: standing still for a step, and having dealt a set
// multiple of the weapon's damage.
TEST_F(CreatureMoods, TheThrownWeaponTurnsAtAWallAndOnceItsBudgetIsDealt)
{
    const uint32_t owner = thrower(V3f(60.0f, 100.0f, 0.0f), {});
    const uint32_t stopped = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
    // A bare step, not flyStep(): the position is the same before and after, which the mood takes
    // for a wall.
    steps(1);
    EXPECT_EQ(ai(stopped).mood, kMoodBoomerangIn) << "it did not move: a wall";
    EXPECT_EQ(move(stopped).speed, V3f());
    EXPECT_EQ(ai(stopped).dir, kCompassNone);

    struct Case {
        const char* what;
        uint64_t base;
        int extendTophats;
        int budget;  // in multiples of its damage
    };
    const Case cases[] = {
        {"a friendly hat", CollisionComponent::kShotFriend, 0, 2},
        {"a friendly hat, extended", CollisionComponent::kShotFriend, 1, 4},
        {"a foe's boomerang", CollisionComponent::kShotFoe, 1, 1},
    };
    for (const Case& c : cases) {
        // The extension is counted in the player's gear; the thrower's own inventory is empty in
        // this test. That is also why the damage stays at 2 in all three cases.
        playerGear().counts[51] = c.extendTophats;
        const uint32_t hat = weapon(owner, CollisionComponent::kTophat, c.base, 0.5f);
        // This step has to come before the damage is read, since the profile's value is in place
        // only after the mood has run once.
        flyStep(hat);
        const int damage = System::Ent::getAttack(hat).damage;
        CollisionComponent& box = collision(System::Ent::getAttack(hat).boxEid);
        // With a damage of 2 the plain hat's budget is 4: at 3 it flies on, at 4 it turns.
        // Extended, the limit is 8, and for the foe's boomerang it is 2.
        box.damageDealt = c.budget * damage - 1;
        flyStep(hat);
        EXPECT_EQ(ai(hat).mood, kMoodBoomerang) << c.what << ": one short of its budget";
        box.damageDealt = c.budget * damage;
        flyStep(hat);
        EXPECT_EQ(ai(hat).mood, kMoodBoomerangIn) << c.what;
    }
}

// Speed and damage are compared for growing sets of gear on the thrower itself. Each case makes a
// new thrower and weapon, so no bonus carries over from the case before.
TEST_F(CreatureMoods, AnExtendedHatFliesFasterAndTheChipHitsHarderWithoutASword)
{
    struct Case {
        std::map<ItemType, int> counts;
        float speed;
        int damage;
    };
    // Half a heart is two quarters; the thrower runs at 100.
    const Case cases[] = {
        {{}, 225.0f, 2},
        {{{51, 1}}, 225.0f * 1.6f, 4},
        {{{51, 1}, {48, 1}}, 225.0f * 1.6f, 6},
        {{{51, 1}, {48, 1}, {9, 1}}, 225.0f * 1.6f, 4},
    };
    for (const Case& c : cases) {
        const uint32_t owner = thrower(V3f(60.0f, 100.0f, 0.0f), c.counts);
        const uint32_t hat = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
        flyStep(hat);
        EXPECT_FLOAT_EQ(move(hat).speed.x, c.speed);
        EXPECT_EQ(System::Ent::getAttack(hat).damage, c.damage);
    }
    // Only the hero's top hat gains from the gear.
    const uint32_t owner = thrower(V3f(60.0f, 100.0f, 0.0f), {{51, 1}, {48, 1}});
    // The thrower has the same gear that gave 6 above. The weapon's attack category is not the top
    // hat's, so the damage stays at the profile's 2.
    const uint32_t boomerang = weapon(owner, CollisionComponent::kShotFoe, CollisionComponent::kShotFoe, 0.5f);
    flyStep(boomerang);
    EXPECT_EQ(System::Ent::getAttack(boomerang).damage, 2);
}

// Starts the weapon on its way back and checks the pull, the catch with its gesture, and the case
// of a dead thrower.
TEST_F(CreatureMoods, TheReturningWeaponIsPulledHomeAndGoneAtItsThrower)
{
    const uint32_t owner = thrower(V3f(60.0f, 100.0f, 0.0f), {});
    ValTree kind;
    kind.parseData("profile  Catcher\n\tanimations\n\t\tcatch  CatchFrames\n");
    attach(owner, new ProfileComponent(kind.getFirstChild()));
    drawn(owner, 16, 16);
    const uint32_t hat = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
    // Placed 100 units east of the thrower, so the way home is due west and the pull on x must be
    // negative.
    position(hat).pos = V3f(160.0f, 100.0f, 0.0f);
    ai(hat).setMood(kMoodBoomerangIn);
    // Something has to be in the mask beforehand, or the zero expected after the step would prove
    // nothing.
    move(hat).mask = CollisionComponent::kStatic | CollisionComponent::kContainer;
    steps(1);
    EXPECT_EQ(move(hat).mask, 0u) << "home through walls";
    EXPECT_EQ(ai(hat).dir, kCompassW);
    EXPECT_LT(move(hat).slide.x, 0.0f);
    EXPECT_FLOAT_EQ(move(hat).decel, 0.25f);
    // The profile gives an accelDuration of 0.4, of which half is 0.2.
    EXPECT_FLOAT_EQ(move(hat).accelDuration, 0.2) << "half the profile's";
    seconds(0.5);
    EXPECT_NEAR(move(hat).decel, 0.5f, 0.02f) << "the pull grows over the first second";

    // Four units east and two north of the thrower: the weapon need not meet its exact position to
    // count as caught.
    position(hat).pos = V3f(64.0f, 102.0f, 0.0f);
    steps(2);
    EXPECT_FALSE(Entity::exists(hat)) << "caught";
    const RenderComponent& render = *System::Ent(owner).render;
    EXPECT_EQ(render.animName, "catch") << "the thrower's profile has the gesture";
    EXPECT_EQ(render.nextAnimName, "idle");
    EXPECT_EQ(render.flags & RenderComponent::kAnimOverridable, 0u);

    // A thrower without hit points: the weapon is gone at once.
    const uint32_t lost = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
    position(lost).pos = V3f(160.0f, 100.0f, 0.0f);
    ai(lost).setMood(kMoodBoomerangIn);
    // The weapon is still 100 units away, too far for a catch, so its end can only come from the
    // thrower's lack of hit points.
    health(owner).hp = 0;
    steps(2);
    EXPECT_FALSE(Entity::exists(lost));
}

TEST_F(CreatureMoods, TheFlyingHatCatchesAnItemForItsThrower)
{
    // The thrower has a bomb bag, so a found bomb is two.
    const uint32_t owner = thrower(V3f(60.0f, 100.0f, 0.0f), {{118, 1}});
    Game::setMyPlayerEid(owner, 0);  // only the local player's catches are kept
    const uint32_t hat = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
    flyStep(hat);
    const uint32_t item = Entity::create();
    // One unit ahead of the hat, which moves one unit east in the next flying step and so lands
    // right on the item.
    attach(item, new PositionComponent(position(hat).pos + V3f(1.0f, 0.0f, 0.0f)));
    attach(item, new CollisionComponent(CollisionComponent::kItem, 0, V3f(8.0f, 8.0f, 8.0f), 0, 0));
    attach(item, new ItemComponent()).type = 22;
    Sprite* look = drawn(item, 8, 8);
    Area::area().entities.push_back(item);
    flyStep(hat);
    // In this second step the hat still touches the fading item. If that counted as a new catch,
    // the thrower would hold 4 bombs and not 2.
    flyStep(hat);
    EXPECT_EQ(System::Ent::getGear(owner).count(22), 2) << "caught once, not again while it fades";
    look->stopAllActions();  // no frames run here to finish the fade
    seconds(0.3);
    EXPECT_FALSE(Entity::exists(item)) << "gone once faded";

    // A foe's boomerang catches nothing.
    const uint32_t other = Entity::create();
    // Far from the first hat, so only the boomerang placed on it below could pick it up.
    attach(other, new PositionComponent(V3f(250.0f, 250.0f, 0.0f)));
    attach(other, new CollisionComponent(CollisionComponent::kItem, 0, V3f(8.0f, 8.0f, 8.0f), 0, 0));
    attach(other, new ItemComponent()).type = 22;
    Area::area().entities.push_back(other);
    // The owner is still the local player, so a catch would be kept. The weapon's category alone
    // makes the difference.
    const uint32_t boomerang = weapon(owner, CollisionComponent::kShotFoe, CollisionComponent::kShotFoe, 0.5f);
    position(boomerang).pos = position(other).pos;
    flyStep(boomerang);
    flyStep(boomerang);
    EXPECT_TRUE(Entity::exists(other));
}

// Asks for places at least a given distance from a point. The corners are 20 by 19 tiles apart,
// about 27.6 tiles across, and the next best edge tile is about 26.9 away. At 16 units a tile that
// is 441 and 431, so 440 lets just the far corner through.
TEST_F(CreatureMoods, EdgePlacesLieJustOutsideAwayFromThePointAndFree)
{
    const Area& area = Area::area();
    const V3f box(10.0f, 10.0f, 10.0f);
    const gx::Vec2 ne = Area::getTilePos(20, 19);
    const gx::Vec2 nw = Area::getTilePos(0, 19);
    // 440 units leave one corner tile only: the one across the area.
    const gx::Vec2 sw = Area::getTilePos(0, 0);
    const gx::Vec2 se = Area::getTilePos(20, 0);
    // The answer is the corner tile moved out by one box size, 10 units, on x alone; y stays that
    // of the tile.
    EXPECT_EQ(area.getEdgePosition(box, 0, ne, 440.0f, 0), gx::Vec2(sw.x - box.x, sw.y)) << "pushed west";
    EXPECT_EQ(area.getEdgePosition(box, 0, nw, 440.0f, 0), gx::Vec2(se.x + box.x, se.y)) << "pushed east";
    // The point (0, 0) is the answer for no place found, so a caller must check for it before
    // putting anything there.
    EXPECT_EQ(area.getEdgePosition(box, 0, ne, 9999.0f, 0), gx::Vec2(0, 0)) << "nothing far enough";

    // A blocked spot is no place for the mask that meets it.
    const uint32_t rock = Entity::create();
    // The rock stands on the one tile left at 440 units. A mask that meets static things is
    // therefore left without a place, while the foe mask overlooks the rock and gets the same
    // place as before.
    attach(rock, new PositionComponent(V3f(sw.x, sw.y, 0.0f)));
    attach(rock, new CollisionComponent(CollisionComponent::kStatic, 0, box, 0, 0));
    EXPECT_EQ(area.getEdgePosition(box, CollisionComponent::kStatic, ne, 440.0f, 0), gx::Vec2(0, 0));
    EXPECT_EQ(area.getEdgePosition(box, CollisionComponent::kFoe, ne, 440.0f, 0), gx::Vec2(sw.x - box.x, sw.y));
}

TEST_F(CreatureMoods, ACrowFliesOffFromTheFlyingHat)
{
    // The player is more than 280 units from the crow. A zero vector means that the crow has not
    // taken off.
    putPlayer(V3f(300.0f, 300.0f, 0.0f));
    const uint32_t crow = creature(kMoodCrow, V3f(100.0f, 100.0f, 0.0f));
    drawn(crow, 16, 16);
    attach(crow, new ShadowComponent()).enabled = true;
    seconds(0.5);
    EXPECT_TRUE(ai(crow).vector.isZero()) << "nobody near";

    // The thrower is kept over 200 units away as well, so that the hat alone can startle the crow.
    const uint32_t owner = thrower(V3f(300.0f, 40.0f, 0.0f), {});
    const uint32_t hat = weapon(owner, CollisionComponent::kTophat, CollisionComponent::kShotFriend, 0.5f);
    // About 58 units from the crow: 50 across and 30 up.
    position(hat).pos = V3f(150.0f, 130.0f, 0.0f);
    ai(hat).mood = kMoodTree;  // only there, not flying about
    steps(1);
    const V3f v = ai(crow).vector;
    ASSERT_FALSE(v.isZero());
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 1.0f, 1e-5f);
    EXPECT_GT(v.y, 0.9f) << "away northwards";
    EXPECT_TRUE(System::Ent(crow).shadow().empty());
    EXPECT_EQ(System::Ent(crow).render->animName, "fly");
    const V3f before = position(crow).pos;
    steps(1);
    // The crow covers 5 units a step along its unit vector. With v.y above 0.9 that is between 4.5
    // and 5 units northwards.
    EXPECT_NEAR(position(crow).pos.y - before.y, 5.0f * v.y, 1e-4f);

    // Gone once it has left the area and cannot be seen.
    position(crow).pos = V3f(100.0f, Area::area().size.y + 30.0f, 0.0f);
    steps(3);
    EXPECT_FALSE(Entity::exists(crow));
}

// Checks that the birds stay put at uptime 0 and all leave in one step later, and that the area's
// bird flag then passes to the neighbouring area.
TEST_F(CreatureMoods, TheFlockTakesOffTogetherButNotInTheAreasFirstMoment)
{
    // The flag needs an area next door to move to. This is the one neighbour made here, so the
    // check at the end knows where to look.
    worldstate::world.areas.emplace(V3i(1, 0, 0).hash(), Area()).first.setup(
        21, 20, 1, '0', 0, 0, {}, V3i(1, 0, 0), V3i::INVALID, 0, 1.0f, 1.0f);
    Area::area().addFlags(kFlagBirds);
    std::vector<uint32_t> birds;
    for (int i = 0; i < 3; ++i) {
        birds.push_back(creature(kMoodBirds, V3f(100.0f + 30.0f * i, 100.0f, 0.0f)));
        drawn(birds.back(), 16, 16);
    }
    // The player is 20 units north of the first bird. The third bird sees it 60 units west and 20
    // north, and faces along the larger distance, to the west.
    putPlayer(V3f(100.0f, 120.0f, 0.0f));
    Area::area().uptime = 0;
    steps(1);
    for (const uint32_t bird : birds) {
        EXPECT_TRUE(ai(bird).vector.isZero()) << "uptime 0";
    }
    EXPECT_EQ(System::Ent(birds[0]).render->animName, "idleN") << "it looks up at the player";
    EXPECT_EQ(System::Ent(birds[2]).render->animName, "idleW");

    // Nothing but the uptime changes, so the player's nearness was held back before. The third
    // bird is about 63 units from the player and still leaves with the others.
    Area::area().uptime = 1.0;
    steps(1);
    std::vector<float> headings;
    for (const uint32_t bird : birds) {
        const V3f v = ai(bird).vector;
        ASSERT_FALSE(v.isZero()) << "the whole flock goes";
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 1.0f, 1e-5f);
        // With x given before y the angle is measured from north, so 0 is straight up and each
        // bird may stray up to 22 degrees to either side.
        EXPECT_LE(std::fabs(std::atan2(v.x, v.y)), 22.0f * static_cast<float>(M_PI) / 180.0f);
        headings.push_back(v.x);
    }
    EXPECT_NE(headings[0], headings[1]) << "each bird on its own heading";
    EXPECT_EQ(Area::area().flags & kFlagBirds, 0u);
    EXPECT_NE(Area::area(V3i(1, 0, 0)).flags & kFlagBirds, 0u) << "the flock waits next door";
}

// Calls the mood directly, without running steps, so that the timer is exactly the value set here
// when the rays are laid out.
TEST_F(CreatureMoods, TheScanBeamFansItsRaysOverTheTargetThenEnds)
{
    const uint32_t target = Entity::create();
    attach(target, new PositionComponent(V3f(100.0f, 100.0f, 0.0f)));
    Sprite* targetSprite = drawn(target, 20, 40);
    const uint32_t beam = creature(kMoodScan, V3f(100.0f, 60.0f, 0.0f));
    drawn(beam, 4, 4)->setColor(gx::Color3B(0, 255, 0));
    ai(beam).target = target;
    ai(beam).vector.x = 1.0f;

    // Three rays at mid-beam: left edge, middle, right edge of the fan.
    std::vector<Sprite*> rays;
    for (int i = 0; i < 3; ++i) {
        const uint32_t ray = Entity::create();
        // The second argument ties the ray to its beam. The mood finds its rays through these name
        // components.
        attach(ray, new NameComponent("", beam, 0));
        rays.push_back(drawn(ray, 1, 1));
    }
    ai(beam).timer = 0.5;
    System::Ent handle(beam);
    AIBehave::moodScan(handle);
    // tri = 1: the fan narrows to half, from -0.25 to +0.25 of the half
    // width (0.47 x 20), ending 0.707 x 40 above the target.
    const float halfW = 0.47f * 20.0f;
    const float h = 0.707f * 40.0f;
    const float fs[] = {-0.25f, 0.0f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        // The outer rays go 0.25 x 9.4 = 2.35 units to the side. Upwards it is 28.28 above the
        // target plus the 40 units between beam and target, 68.28 in all. That makes a ray about
        // 68.32 long, leaning about 1.97 degrees.
        const float dx = fs[i] * halfW;
        const float dy = h + 40.0f;
        // The ray sprite is one unit high, so its vertical scale is its length.
        EXPECT_NEAR(rays[i]->getScaleY(), std::sqrt(dx * dx + dy * dy), 1e-3f) << i;
        // The arc tangent counts anticlockwise from east, while a sprite's rotation counts
        // clockwise from straight up; taking it from 90 turns one into the other.
        EXPECT_NEAR(rays[i]->getRotation(), 90.0f - std::atan2(dy, dx) * 180.0f / static_cast<float>(M_PI), 1e-3f)
            << i;
    }

    // A lone ray points straight at the target.
    for (int i = 1; i < 3; ++i) {
        // Taking away the names unties the last two rays from the beam. This relies on getAll()
        // listing the newest component last, so that rays[0] is the one that remains.
        Entity::removeComponent(NameComponent::cid, Entity::getAll(NameComponent::cid).back());
    }
    ai(beam).timer = 0.2;
    AIBehave::moodScan(handle);
    // A fan of one ray has no gap between rays to divide the width by; a NaN here would show such
    // a division.
    EXPECT_FALSE(std::isnan(rays[0]->getScaleY()));
    EXPECT_FALSE(std::isnan(rays[0]->getRotation()));
    EXPECT_NEAR(rays[0]->getRotation(), 0.0f, 1e-3f) << "straight up at the target";
    EXPECT_NE(targetSprite->getColor(), gx::Color3B::WHITE) << "the target glows in the beam's colour";

    // Run out: rays hidden, the target white again, the beam alert.
    ai(beam).timer = AIComponent::kTimerRanOut;
    AIBehave::moodScan(handle);
    EXPECT_FALSE(rays[0]->isVisible());
    EXPECT_EQ(targetSprite->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(ai(beam).mood, kMoodAlert);
}

}  // namespace
