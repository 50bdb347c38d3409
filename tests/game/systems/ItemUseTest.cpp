// Items on their buttons, pressed through the input system's steps. The
// sword: the first press draws it, later presses swing it with the
// cooldowns of the glove and the combo, a swing feeds the blink's cooldown,
// and the ship's bridge refuses every swing. The blink: its reach by the
// blink items held, walls crossed, the diagonal's fallback and what a blink
// in place still does.
#include <gtest/gtest.h>

#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "components/AttackComponent.h"
#include "components/HealthComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "systems/AttackSystem.h"
#include "systems/InputSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/InputSystem_testing.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "support/ShippedStory.h"

namespace itemusetest {

constexpr uint32_t kKeyEnter = 164;  // the a button of player 0
constexpr uint32_t kKeyQ = 140;      // the b button

// Drives item use the way a player does: a test sets a button with setButtonDown, runs the input
// steps, then reads the hero's components. Slot 0 of equipped, ready and cooldowns belongs to the
// a button and slot 1 to the b button, so a check on the wrong index reads the other item. Areas,
// entities and input state are global, which is why the tests clear them between cases.
class ItemUseTest : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        _area = &gametest::addArea(V3i::ZERO);
        World::getPos() = V3i::ZERO;
        // One tile is 16 units here. The blink's landings rest on this: one tile east of x = 100
        // is 116, two are 132.
        gametest::setBlockSize(V3f(16, 16, 16));
        Input::doneSettingBindings();
        inputstate::reset();
        inputstate::restoreItemTables();
        Tick::clear();
    }

    void TearDown() override
    {
        // Tick functions, input state, entities and the collision cache are reached through static
        // calls and outlive the fixture object, so what a test leaves there is dropped before the
        // next one runs.
        Tick::clearFuncs();
        inputstate::reset();
        gametest::clearEntities();
        CollisionSystem::clearCache();
    }

    // Hero 0 with the sword on the a button and the other items held; the
    // blink, when held, goes on the b button.
    uint32_t addHero(const std::map<ItemType, int>& counts)
    {
        gametest::addHero(counts);
        // gametest::addHero is used for its effect on the scene's hero list, so the new hero's id
        // is read back from the end of that list.
        const uint32_t eid = GameScene::_heroEids.back();
        Entity::addComponent(InputComponent::cid, eid, new InputComponent(0, 0));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent());
        // The blink tests count from this point, and the blink without a direction expects the
        // hero still here. A test with another start overwrites it after addHero.
        Entity::getWritable<PositionComponent>(eid).pos = V3f(100, 100, 0);
        Entity::addComponent(MoveComponent::cid, eid,
                             new MoveComponent(CollisionComponent::kStatic, gx::Vec2(50, 50), 0.1, 0.1));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kFriend, 0, V3f(8, 8, 8), 0, 0));
        // Twelve of twelve is full health. The flask test lowers hp to 11 to make the hero thirsty
        // by the smallest amount.
        Entity::addComponent(HealthComponent::cid, eid, new HealthComponent(12, 12, 0, 0, 0));
        Entity::addComponent(AttackComponent::cid, eid,
                             new AttackComponent(CollisionComponent::kSword, CollisionComponent::kFoe, 2, 0.1,
                                                 0.2, V3f(12, 8, 4), V3f(6, 10, 4)));
        auto* render = new RenderComponent();
        // Drawing the sword needs this flag. Without it a first press leaves ready[0] false, which
        // the first test checks by taking the flag away again.
        render->flags |= RenderComponent::kAnimOverridable;
        Entity::addComponent(RenderComponent::cid, eid, render);
        GearComponent& gear = Entity::getWritable<GearComponent>(eid);
        gear.equipped[0] = kItemSword;
        // Without kItemBlink in the counts slot 1 stays as it was. Tests that want another item
        // there, or a blink that is equipped but not held, set the slot themselves.
        if (counts.count(kItemBlink) != 0) {
            gear.equipped[1] = kItemBlink;
        }
        Game::setMyPlayerEid(eid, 0);
        return eid;
    }

    // One full step, attacks included. Tests that check the exact cooldown of a press call preTick
    // and tick themselves and read the value at once, because each later step takes kStep off it:
    // a bare swing sets 0.6, and after tap() 0.6 - kStep is left.
    void step()
    {
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        AttackSystem::tick(Tick::kStep);
    }

    // The a button pressed for one step, then let go for one.
    void tap()
    {
        InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
        step();
        InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
        step();
    }

    static const InputComponent& pad(uint32_t eid) { return Entity::get<InputComponent>(eid); }
    static const GearComponent& gear(uint32_t eid) { return Entity::get<GearComponent>(eid); }
    // Goes through getWritable, unlike the two above, because tests also set the combo and start
    // the attack's timer by hand.
    static AttackComponent& attack(uint32_t eid) { return Entity::getWritable<AttackComponent>(eid); }

    // The area SetUp adds at the origin. It is not refreshed when a test clears the entities and
    // adds an area again; such a test should use the reference addArea returns.
    Area* _area = nullptr;
};

TEST_F(ItemUseTest, TheFirstPressDrawsTheSwordAndTheNextSwingsIt)
{
    const uint32_t hero = addHero({{kItemSword, 1}});
    tap();
    // A drawn sword is ready[0] being true. The first press changes this flag alone, so with no
    // cooldown set the second tap can swing straight away.
    EXPECT_TRUE(gear(hero).ready[0]) << "drawn";
    EXPECT_FALSE(attack(hero).isActive()) << "drawing is no swing";
    EXPECT_EQ(pad(hero).cooldowns[0], 0.0) << "drawing sets no cooldown";

    tap();
    EXPECT_EQ(attack(hero).attackCount, 1);
    // The cooldown counted down one step after the press.
    EXPECT_NEAR(pad(hero).cooldowns[0], 0.6 - Tick::kStep, 1e-9);

    // A hero whose render does not allow the change keeps the sword sheathed.
    gametest::clearEntities();
    gametest::addArea(V3i::ZERO);
    const uint32_t busy = addHero({{kItemSword, 1}});
    // Has to come after addHero, which sets the flag.
    Entity::getWritable<RenderComponent>(busy).flags &= ~RenderComponent::kAnimOverridable;
    tap();
    EXPECT_FALSE(gear(busy).ready[0]);
    EXPECT_EQ(pad(busy).cooldowns[0], 0.0);
}

// The figures follow one rule: 0.6 less 0.1 for each combo step up to two, halved by the glove.
// With the glove and combo 3 that is (0.6 - 2 * 0.1) / 2 = 0.2. Slot 1 gets 0.618 of the result on
// the same press, so 0.6 in the sword's slot puts 0.3708 in the blink's.
TEST_F(ItemUseTest, TheSwingCooldownFollowsTheGloveAndTheCombo)
{
    struct Case {
        const char* name;
        bool glove;
        int combo;
        double cooldown;
    };
    const Case cases[] = {
        {"bare, no combo", false, 0, 0.6},
        {"bare, combo 1", false, 1, 0.5},
        {"bare, combo 5 counts as 2", false, 5, 0.4},
        {"glove, no combo", true, 0, 0.3},
        {"glove, combo 3 counts as 2", true, 3, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        gametest::addArea(V3i::ZERO);
        std::map<ItemType, int> counts{{kItemSword, 1}, {kItemBlink, 1}};
        if (c.glove) {
            counts[kItemGlove] = 1;
        }
        const uint32_t hero = addHero(counts);
        // Starts with the sword drawn; otherwise the press would spend itself on drawing and set
        // no cooldown.
        Entity::getWritable<GearComponent>(hero).ready[0] = true;
        attack(hero).comboCount = c.combo;
        attack(hero).comboTimer = 5;
        InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        EXPECT_NEAR(pad(hero).cooldowns[0], c.cooldown, 1e-9);
        EXPECT_NEAR(pad(hero).cooldowns[1], 0.618 * c.cooldown, 1e-9) << "the blink's slot grows with the swing";
        InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
        step();
    }
}

TEST_F(ItemUseTest, ASwingThatCannotStartSetsNoCooldownAndIsOfferedAgain)
{
    const uint32_t hero = addHero({{kItemSword, 1}});
    Entity::getWritable<GearComponent>(hero).ready[0] = true;
    // Starting the timer directly makes the attack active without counting as a swing: attackCount
    // stays 0, so the loop below can wait for it to become 1.
    attack(hero).startTimer();  // one runs already
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    step();
    EXPECT_EQ(pad(hero).cooldowns[0], 0.0);
    // A refused swing is not counted as a use either. With no cooldown set, the held button is
    // tried again on the following steps.
    EXPECT_EQ(pad(hero).uses[0], 0u);
    // Held on, the button swings as soon as the running attack ends.
    for (int i = 0; i < 30 && attack(hero).attackCount < 1; ++i) {
        step();
    }
    EXPECT_EQ(attack(hero).attackCount, 1) << "the held button swung once the running attack ended";
    EXPECT_GT(pad(hero).cooldowns[0], 0.0);
}

// The sword starts sheathed, so an ordinary first press would draw it and leave the cooldown at 0.
// On the bridge the refusal comes first: ready[0] stays false, no attack is counted and the slot
// waits 1.111. This differs from a swing blocked by a running attack, which sets no wait.
TEST_F(ItemUseTest, TheShipsBridgeRefusesTheSwordWithoutDrawingIt)
{
    _area->pattern = kPatternShipBridge;
    const uint32_t hero = addHero({{kItemSword, 1}});
    InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
    InputSystem::preTick(Tick::kStep);
    InputSystem::tick(Tick::kStep);
    EXPECT_NEAR(pad(hero).cooldowns[0], 1.111, 1e-9);
    EXPECT_FALSE(gear(hero).ready[0]);
    EXPECT_EQ(attack(hero).attackCount, 0);
}

// kUseItemFuncs maps an item to what its button does. An item without a row can still sit in a
// slot, but pressing the button changes nothing: no drawing and no cooldown.
TEST_F(ItemUseTest, OnlyItemsWithARowActOnTheirButton)
{
    EXPECT_EQ(InputSystem::kUseItemFuncs.count(kItemSword), 1u);
    EXPECT_EQ(InputSystem::kUseItemFuncs.count(kItemGhostSword), 0u) << "the ghost sword rides on the sword";
    const uint32_t hero = addHero({{kItemSword, 1}, {kItemGhostSword, 1}});
    // Replaces the sword that addHero put in slot 0. The sword is still held, so the press shows
    // that the equipped item decides, not what else the hero carries.
    Entity::getWritable<GearComponent>(hero).equipped[0] = kItemGhostSword;
    tap();
    EXPECT_FALSE(gear(hero).ready[0]);
    EXPECT_EQ(pad(hero).cooldowns[0], 0.0);
}

// A solid block of tiles across, centred at x, from y up.
uint32_t wall(float x, float y, float width, float depth)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(x, y, 0)));
    Entity::addComponent(CollisionComponent::cid, eid,
                         new CollisionComponent(CollisionComponent::kStatic, 0, V3f(width, depth, 16), 0, 0));
    return eid;
}

// Each case is checked twice: first by asking getBlinkDist for the landing, then by pressing the
// buttons and reading the hero's position. A wall 12 wide with its middle at 118 spans 112 to 124,
// so a landing at 116 is blocked while 132 lies beyond it, and two blinks cross. With one blink
// and the wall at 116 there is no farther point to try, and the hero stays.
TEST_F(ItemUseTest, TheBlinkLandsOnTheFarthestFreePointWithinItsReach)
{
    struct Case {
        const char* name;
        int blinks;
        V3f start;
        const char* key;   // the direction held
        float wallX;       // the middle of a wall 12 wide east of the start (0: none)
        V3f landing;
        float distance;
    };
    const Case cases[] = {
        {"one blink reaches one tile", 1, {100, 100, 0}, "keyRightArrow", 0, {116, 100, 0}, 1},
        {"two reach two", 2, {100, 100, 0}, "keyRightArrow", 0, {132, 100, 0}, 2},
        {"three reach three", 3, {100, 100, 0}, "keyRightArrow", 0, {148, 100, 0}, 3},
        {"a wall under a tile thick is crossed", 2, {100, 100, 0}, "keyRightArrow", 118, {132, 100, 0}, 2},
        {"one blink cannot clear it", 1, {100, 100, 0}, "keyRightArrow", 116, {100, 100, 0}, 0},
        {"the area's edge ends the reach", 3, {300, 100, 0}, "keyRightArrow", 0, {332, 100, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        CollisionSystem::clearCache();
        gametest::addArea(V3i::ZERO);
        std::map<ItemType, int> counts{{kItemSword, 1}};
        // The blink items have consecutive ids from kItemBlink, so three blinks means holding
        // kItemBlink, kItemBlink + 1 and kItemBlink + 2. The equipped slot holds kItemBlink in
        // every case; the number held sets the reach.
        for (int b = 0; b < c.blinks; ++b) {
            counts[static_cast<ItemType>(kItemBlink + b)] = 1;
        }
        const uint32_t hero = addHero(counts);
        Entity::getWritable<GearComponent>(hero).equipped[1] = kItemBlink;
        Entity::getWritable<PositionComponent>(hero).pos = c.start;
        if (c.wallX != 0) {
            wall(c.wallX, 96, 12, 16);
        }
        V3f target;
        // The outputs start with values no case expects, so the checks also prove that
        // getBlinkDist writes them when it finds no landing. It then returns false with the start
        // as target and distance 0.
        float distance = -1;
        bool flip = true;
        System::Ent ent(hero);
        // Finding the landing does not move the hero; the button press further down still starts
        // from c.start.
        EXPECT_EQ(itemuse::getBlinkDist(ent, kCompassE, c.blinks, target, distance, flip), c.distance > 0);
        EXPECT_EQ(target, c.landing);
        EXPECT_EQ(distance, c.distance);
        EXPECT_FALSE(flip) << "east is not mirrored";

        // The same through the buttons: the hero is moved at once.
        const uint32_t key = Input::parseCode(c.key);
        // Direction and blink are both down before preTick, so a single step sees them together.
        InputSystem::setButtonDown(key, true, kInputKeyboard);
        InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        EXPECT_EQ(Entity::get<PositionComponent>(hero).pos, c.landing);
        // The wait shrinks by 0.18 for each further blink held: 0.928 with one, 0.748 with two and
        // 0.568 with three. It depends on the blinks held and not on the distance covered, so the
        // blocked case waits 0.928 as well.
        EXPECT_NEAR(pad(hero).cooldowns[1], (3 - c.blinks) * 0.18 + 0.568, 1e-9);
        EXPECT_NEAR(pad(hero).cooldowns[0], 0.27, 1e-9) << "the sword's slot waits too";
        // The same for every reach, and shorter than the shortest blink cooldown of 0.568.
        EXPECT_NEAR(Entity::get<HealthComponent>(hero).invincibleTimer, 0.518, 1e-9);
        InputSystem::setButtonDown(key, false, kInputKeyboard);
        InputSystem::setButtonDown(kKeyQ, false, kInputKeyboard);
        step();
    }
}

// From x = 2 one tile west is 2 - 16 = -14, so neither the diagonal nor straight west can land.
// South-west tries south first and lands one tile away. North-west tries west first, which fails
// too, and then goes north.
TEST_F(ItemUseTest, ADiagonalWithoutALandingTriesTheLowerStraightNeighbourFirst)
{
    struct Case {
        const char* name;
        V3f start;
        CompassDir dir;
        V3f landing;
    };
    // At the west edge every westward probe leaves the area.
    const gx::Vec2 south = vectorFromCompassDirection(kCompassS);
    const gx::Vec2 north = vectorFromCompassDirection(kCompassN);
    const Case cases[] = {
        {"south-west falls back to south", {2, 100, 0}, kCompassSW, {2, 100 + south.y * 16, 0}},
        {"north-west tries west, then north", {2, 100, 0}, kCompassNW, {2, 100 + north.y * 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        CollisionSystem::clearCache();
        gametest::addArea(V3i::ZERO);
        const uint32_t hero = addHero({{kItemBlink, 1}});
        Entity::getWritable<GearComponent>(hero).equipped[1] = kItemBlink;
        Entity::getWritable<PositionComponent>(hero).pos = c.start;
        const bool west = c.dir == kCompassSW || c.dir == kCompassNW;
        const char* vertical = c.dir == kCompassSW ? "keyDownArrow" : "keyUpArrow";
        ASSERT_TRUE(west);
        InputSystem::setButtonDown(Input::parseCode("keyLeftArrow"), true, kInputKeyboard);
        InputSystem::setButtonDown(Input::parseCode(vertical), true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        // An assertion, not an expectation: if the two arrows did not read as the intended
        // diagonal, the landing below would test some other fallback. The blink's button goes down
        // only after this check.
        ASSERT_EQ(pad(hero).getCompassDirection(false), c.dir);
        InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        EXPECT_EQ(Entity::get<PositionComponent>(hero).pos, c.landing);
    }
}

// A blink in place is still a use. It costs the one-blink wait, (3 - 1) * 0.18 + 0.568 = 0.928,
// and gives the same 0.518 of invincibility as a blink that moves.
TEST_F(ItemUseTest, ABlinkWithNoDirectionStaysButHidesAndGuardsTheHero)
{
    const uint32_t hero = addHero({{kItemBlink, 1}});
    Entity::getWritable<GearComponent>(hero).equipped[1] = kItemBlink;
    InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
    InputSystem::preTick(Tick::kStep);
    InputSystem::tick(Tick::kStep);
    EXPECT_EQ(Entity::get<PositionComponent>(hero).pos, V3f(100, 100, 0));
    EXPECT_NEAR(pad(hero).cooldowns[1], 0.928, 1e-9);
    EXPECT_NEAR(Entity::get<HealthComponent>(hero).invincibleTimer, 0.518, 1e-9);

    // Without a blink held the button does nothing.
    gametest::clearEntities();
    gametest::addArea(V3i::ZERO);
    const uint32_t bare = addHero({{kItemSword, 1}});
    // addHero leaves slot 1 alone when no blink is held, so it is filled by hand. This separates
    // equipped from held: the slot names the blink, but the gear has none.
    Entity::getWritable<GearComponent>(bare).equipped[1] = kItemBlink;
    // The button is still down from the first half, so it is let go for a step to make the press
    // below a new one.
    InputSystem::setButtonDown(kKeyQ, false, kInputKeyboard);
    step();
    InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
    step();
    EXPECT_EQ(pad(bare).cooldowns[1], 0.0);
}

// Drinking trades one item for another: the full flask's count goes from 1 to 0, the empty one's
// from 0 to 1, and the slot is set to 0. At full health nothing is traded and the slot waits 1.0.
TEST_F(ItemUseTest, TheFlaskIsDrunkBelowFullHealthAndRefusedAtIt)
{
    constexpr ItemType kFlaskFull1 = 146;
    constexpr ItemType kFlaskEmpty1 = 143;
    struct Case {
        const char* name;
        int hp;
        bool drunk;
        double cooldown;
    };
    const Case cases[] = {
        {"a quarter heart short", 11, true, 0},  // no flask animation: no wait
        {"at full health", 12, false, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        gametest::addArea(V3i::ZERO);
        const uint32_t hero = addHero({{kFlaskFull1, 1}});
        Entity::getWritable<GearComponent>(hero).equipped[0] = kFlaskFull1;
        // hp has to be set before the press, since addHero always starts at 12, which is the
        // refused case.
        Entity::getWritable<HealthComponent>(hero).hp = c.hp;
        InputSystem::setButtonDown(kKeyEnter, true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        EXPECT_EQ(gear(hero).count(kFlaskFull1), c.drunk ? 0 : 1);
        EXPECT_EQ(gear(hero).count(kFlaskEmpty1), c.drunk ? 1 : 0);
        EXPECT_EQ(gear(hero).equipped[0], c.drunk ? 0 : kFlaskFull1) << "an empty flask leaves its slot";
        EXPECT_NEAR(pad(hero).cooldowns[0], c.cooldown, 1e-9);
        InputSystem::setButtonDown(kKeyEnter, false, kInputKeyboard);
        step();
    }
}

TEST_F(ItemUseTest, TheLightersFlameStartsBesideTheHeroByItsFacing)
{
    // The sideways part of an offset 8 long on a diagonal, about 5.657. The southern diagonals
    // also drop by half of it, about 2.83, while the northern ones keep y at 0.
    const float d = 8 * 0.70710678f;
    struct Case {
        CompassDir dir;
        bool mirrored;
        V3f offset;
    };
    // Facing south is listed both ways because mirroring moves the flame to the other side, x = 4
    // or -4. North and no direction put it right on the hero.
    const Case cases[] = {
        {kCompassS, false, {4, -4, 0}},  {kCompassS, true, {-4, -4, 0}},      {kCompassSW, false, {-d, -d / 2, 0}},
        {kCompassW, false, {-8, 0, 0}},  {kCompassNW, false, {-d, 0, 0}},     {kCompassN, true, {0, 0, 0}},
        {kCompassNE, false, {d, 0, 0}},  {kCompassE, false, {8, 0, 0}},       {kCompassSE, false, {d, -d / 2, 0}},
        {kCompassNone, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const V3f got = itemuse::lighterOffset(c.dir, c.mirrored);
        EXPECT_NEAR(static_cast<float>(got.x), static_cast<float>(c.offset.x), 1e-3) << c.dir;
        EXPECT_NEAR(static_cast<float>(got.y), static_cast<float>(c.offset.y), 1e-3) << c.dir;
    }
}

// ready[1] stands for charged, as ready[0] stands for drawn. The first press sets it without a
// wait and leaves the sword drawn. Later presses strike, set 0.5 and clear ready[0], while the
// charge itself stays, so the second strike needs no new charging.
TEST_F(ItemUseTest, TheChargeChargesOnOnePressAndStrikesOnEachNext)
{
    constexpr ItemType kCharge = 58;
    const uint32_t hero = addHero({{kItemSword, 1}, {kCharge, 1}});
    GearComponent& items = Entity::getWritable<GearComponent>(hero);
    items.equipped[1] = kCharge;
    items.ready[0] = true;  // the sword drawn
    // Without a charging animation the first press only charges.
    InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
    step();
    EXPECT_TRUE(gear(hero).ready[1]);
    EXPECT_EQ(pad(hero).cooldowns[1], 0.0);
    EXPECT_TRUE(gear(hero).ready[0]);
    InputSystem::setButtonDown(kKeyQ, false, kInputKeyboard);
    step();
    for (int strike = 0; strike < 2; ++strike) {
        InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        EXPECT_NEAR(pad(hero).cooldowns[1], 0.5, 1e-9) << "strike " << strike;
        EXPECT_FALSE(gear(hero).ready[0]) << "the sword counts as sheathed";
        EXPECT_TRUE(gear(hero).ready[1]) << "still charged";
        InputSystem::setButtonDown(kKeyQ, false, kInputKeyboard);
        // The steps run the 0.5 cooldown out before the next strike. If some of it were left, the
        // second press would not find the slot free and the check for a fresh 0.5 would fail.
        for (int i = 0; i < 31; ++i) {
            step();
        }
    }
}

// A refusal waits before it is offered again, so a held button does not
// refuse on every step.
TEST_F(ItemUseTest, ARefusedMapCompassOrTeleportWaitsBeforeTheNextTry)
{
    constexpr ItemType kMap0 = 152;
    constexpr ItemType kCompass0 = 166;
    struct Case {
        const char* name;
        ItemType item;
        uint64_t areaFlags;
    };
    const Case cases[] = {
        {"a map in a boss area", kMap0, kFlagBoss},
        {"a compass in a boss area", kCompass0, kFlagBoss},
        {"a teleport where the area is not cleared", kItemTeleport, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        Area& area = gametest::addArea(V3i::ZERO, c.areaFlags);
        // A name in the area counts as a foe left there, which keeps it from being cleared. The
        // teleport case depends on this, as it has no area flag to refuse it.
        area.addName("Imp", 1);
        // Two are held, so spending one by mistake would show as a count of 1 while the item
        // stayed in its slot.
        const uint32_t hero = addHero({{c.item, 2}});
        Entity::getWritable<GearComponent>(hero).equipped[1] = c.item;
        InputSystem::setButtonDown(kKeyQ, true, kInputKeyboard);
        InputSystem::preTick(Tick::kStep);
        InputSystem::tick(Tick::kStep);
        EXPECT_NEAR(pad(hero).cooldowns[1], 1.11, 1e-9);
        EXPECT_EQ(gear(hero).count(c.item), 2) << "nothing spent";
        EXPECT_EQ(gear(hero).equipped[1], c.item);
        InputSystem::setButtonDown(kKeyQ, false, kInputKeyboard);
        step();
    }
}

TEST_F(ItemUseTest, TeleportingJoinsNoOverworldRefillAreaWithADungeonLevel)
{
    // Only the overworld areas are added: this one with the refill flag, the next without. The
    // dungeon room at z = 3 and the store at z = -5 are not, so canTeleport has to judge them by
    // position. The pairing of refill area and dungeon is refused in both directions, while the
    // store and the plain area are allowed.
    gametest::addArea(V3i(1, 0, 0), kFlagRefill);
    gametest::addArea(V3i(2, 0, 0));
    struct Case {
        const char* name;
        V3i from, to;
        bool allowed;
    };
    const Case cases[] = {
        {"refill area to a dungeon room", {1, 0, 0}, {0, 0, 3}, false},
        {"dungeon room to the refill area", {0, 0, 3}, {1, 0, 0}, false},
        {"refill area to another overworld area", {1, 0, 0}, {2, 0, 0}, true},
        {"plain overworld area to a dungeon room", {2, 0, 0}, {0, 0, 3}, true},
        {"dungeon room to a store", {0, 0, 3}, {0, 0, -5}, true},
        {"to where it stands", {2, 0, 0}, {2, 0, 0}, false},
        {"from nowhere", V3i::INVALID, {2, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputSystem::canTeleport(c.from, c.to), c.allowed) << c.name;
    }
}

// On the ship, z = -2, foes left do not matter; in the other cases the area must be cleared. Level
// 9 is allowed until the ending item is held, and level 10 is refused even when cleared.
TEST_F(ItemUseTest, TheTeleportWorksOnTheShipOrInACompletedAreaBeforeTheLastLevels)
{
    struct Case {
        const char* name;
        int z;
        bool cleared;
        bool ending;
        bool allowed;
    };
    const Case cases[] = {
        {"on the ship, foes left", -2, false, false, true},
        {"a cleared overworld area", 0, true, false, true},
        {"foes left", 0, false, false, false},
        {"level 9 cleared", 9, true, false, true},
        {"level 9 once the ending is held", 9, true, true, false},
        {"level 10, cleared", 10, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::clearEntities();
        Area& area = gametest::addArea(V3i(0, 0, c.z));
        // canUseTeleport takes no position, so the world's current one has to be moved to the area
        // just added.
        World::getPos() = V3i(0, 0, c.z);
        if (!c.cleared) {
            area.addName("Imp", 1);
        }
        std::map<ItemType, int> counts{{kItemTeleport, 1}};
        if (c.ending) {
            // What arriving before the great mind hands over.
            counts[kItemEnding] = shippedstory::gives("towerBrain1a", kItemEnding);
        }
        addHero(counts);
        EXPECT_EQ(InputSystem::canUseTeleport(), c.allowed);
    }
    // Repeats the allowed overworld case, an area without foes at z = 0, but without the teleport,
    // so the refusal can come only from the missing item.
    gametest::clearEntities();
    gametest::addArea(V3i::ZERO);
    World::getPos() = V3i::ZERO;
    addHero({{kItemSword, 1}});
    EXPECT_FALSE(InputSystem::canUseTeleport()) << "no teleport held";
}

}  // namespace itemusetest
