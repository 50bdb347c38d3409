// The mechanisms of an area answering their activations, driven through the
// collision step and the health system as in play.
#include <gtest/gtest.h>

#include "game/systems/MechanismFixture.h"

namespace {

// Builds switches, gates, pots, chests and other mechanisms out of a category and activation
// flags, sets them off and checks what has changed. A test triggers them by putting the hero on
// them and running steps, by draining their hit points with kill(), or by calling the collision
// system's activation directly. The answer is read from hit points, flags, category and mask: a
// spent activation flag is cleared, and a category of 0 means the thing no longer blocks. The hero
// and the area are shared by all mechanisms of a test, so where the hero stands and whether the
// area is active decide the outcome. Names matter too, since several handlers pick their targets
// by name.
class ActivationHandlers : public MechanismFixture {
protected:
    void moveHero(const V3f& pos)
    {
        // Position and last position are set together, so the jump does not look like a movement
        // across everything in between.
        auto& position = *static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, _hero));
        position.pos = position.lastPos = pos;
    }
    // A mechanism of that category with activation flags at pos; with hp
    // below 0 it has no health.
    uint32_t mechanism(uint64_t category, uint64_t activation, const V3f& pos, int hp = 4)
    {
        const uint32_t eid = fighter(hp, category, 0, pos);
        // Only a negative number drops the health component; 0 would leave a mechanism that has
        // health but none of it left.
        if (hp < 0) {
            Entity::removeComponent(HealthComponent::cid, eid);
        }
        // Added to the flags the fighter was made with, not put in their place.
        flags(eid) |= activation;
        return eid;
    }
};

TEST_F(ActivationHandlers, AToggleSwitchPressedTwiceSwapsThePillarsAndBack)
{
    const V3f at(100.0f, 100.0f, 0.0f);
    const uint32_t toggle = mechanism(CollisionComponent::kSwitch, CollisionComponent::kActivateCollision, at, -1);
    // The mask says who can press the switch; the hero counts as a friend.
    collision(toggle).mask = kFriend;
    name(toggle, "ToggleSwitch");
    show(toggle);
    uint32_t pillars[2];
    for (int i = 0; i < 2; ++i) {
        pillars[i] = mechanism(CollisionComponent::kStatic, 0, V3f(200.0f + 30.0f * i, 200.0f, 0.0f), 8);
        name(pillars[i], i == 0 ? "TogglePillar0" : "TogglePillar1");
    }
    // The second pillar starts sunk, with no hit points and no category, so that each press has
    // one pillar to sink and one to raise.
    health(pillars[1]).hp = 0;
    collision(pillars[1]).category = 0;

    // The state of the switch is also kept as an item in the hero's gear: he owns one after the
    // first press and none after the second.
    const ItemType item = Constants::getItemTypeForZ(260, 0) + 6;
    struct Press {
        const char* name;
        bool toggled;
        int ownedAfter;
        uint32_t sunk;
        uint32_t raised;
    };
    const Press presses[] = {
        {"the first press sinks the first pillars", true, 1, pillars[0], pillars[1]},
        {"the second press does the opposite", false, 0, pillars[1], pillars[0]},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        moveHero(at);
        // The hero stands on the switch for two steps, yet it toggles once, because after the
        // press it waits to be left and no longer for a touch.
        steps(2);
        EXPECT_EQ((flags(toggle) & CollisionComponent::kToggled) != 0, press.toggled);
        // The mask 0xc covers both the touch and the no-touch activation, so equality also proves
        // that the other of the two is off.
        EXPECT_EQ(flags(toggle) & 0xc, CollisionComponent::kActivateNoCollision) << "it waits to be left";
        EXPECT_EQ(gear(_hero).count(item), press.ownedAfter);
        EXPECT_EQ(hp(press.sunk), 0);
        EXPECT_EQ(collision(press.sunk).category, 0u);
        EXPECT_EQ(hp(press.raised), 8);
        EXPECT_EQ(collision(press.raised).category, CollisionComponent::kStatic);
        // Far enough away that the next step finds nobody on the switch and arms it again; without
        // leaving, the second press could not happen.
        moveHero(V3f(40.0f, 40.0f, 0.0f));
        steps(1);
        EXPECT_EQ(flags(toggle) & 0xc, CollisionComponent::kActivateCollision) << "it pops up once left";
        EXPECT_EQ(System::Ent::getRender(toggle).animName, press.toggled ? "up1" : "up0");
    }
}

TEST_F(ActivationHandlers, AFlyerCrossingAToggleSwitchChangesNothing)
{
    const V3f at(100.0f, 100.0f, 0.0f);
    const uint32_t toggle = mechanism(CollisionComponent::kSwitch, CollisionComponent::kActivateCollision, at);
    // The switch does accept foes, so it is the bat's flying and not the mask that keeps it from
    // being pressed.
    collision(toggle).mask = kFoe;
    name(toggle, "ToggleSwitch");
    const uint32_t pillar = mechanism(CollisionComponent::kStatic, 0, V3f(200.0f, 200.0f, 0.0f), 8);
    name(pillar, "TogglePillar0");
    const uint32_t bat = foe(4, at);
    auto& move = attach(bat, new MoveComponent(0, gx::Vec2(60.0f, 60.0f), 0.1, 0.5));
    // Having no gravity is what makes the bat a flyer here.
    move.flags |= MoveComponent::kNoGravity;
    steps(3);
    // The touch activation is still the only one of the low twelve bits that is set: the switch
    // was not pressed and does not wait to be left.
    EXPECT_EQ(flags(toggle) & 0xfff, CollisionComponent::kActivateCollision);
    EXPECT_EQ(hp(pillar), 8);
}

TEST_F(ActivationHandlers, ATorchLitWhileItsAreaIsInactiveGetsItsFireQuietly)
{
    // Set before the torch is lit, because the handler looks at the area's state at the moment the
    // hit points run out.
    area().active = false;
    const V3f at(100.0f, 100.0f, 0.0f);
    const uint32_t torch = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivateZeroHP, at, 1);
    collision(torch).mask = CollisionComponent::kFire;
    name(torch, "TorchUnlit");
    kill(torch);
    EXPECT_EQ(System::Ent::getName(torch).name, "TorchLit");
    const uint32_t fire = NameComponent::find("TorchLitLight", 0, 0);
    ASSERT_NE(fire, 0u) << "the fire is named after the lit torch";
    // A lit torch takes no more fire: its mask is emptied, so it cannot be lit twice.
    EXPECT_EQ(collision(torch).mask, 0u);
    // Thirty steps leave time for anything that would come late, such as lighters, the effect or
    // the removal of the wreck's collision.
    steps(30);
    for (uint32_t eid : Entity::getAll(AttackComponent::cid)) {
        EXPECT_EQ(System::Ent::getAttack(eid).category & CollisionComponent::kLighter, 0u)
            << "no lighters, no area attack";
    }
    EXPECT_EQ(Anims::countEffects("lowerFirePillar"), 0);
    EXPECT_EQ(Entity::getComponent(CollisionComponent::cid, torch), nullptr) << "the wreck stops colliding";
}

TEST_F(ActivationHandlers, ABrokenContainerGivesUpItsItemByHowItBreaks)
{
    struct Case {
        const char* name;
        bool active;
        uint64_t collisionFlags;
        size_t pickups;
        int records;  // loose items the area remembers
    };
    // The first two cases differ only in whether the pot stays after breaking: both give one item,
    // but only the one dropped by a vanishing pot is remembered by the area.
    const Case cases[] = {
        {"broken in play it drops a remembered item", true, 0, 1, 1},
        {"one that stays lets the item rise, not remembered", true, CollisionComponent::kNoRemove, 1, 0},
        {"broken while the area is not active it loses it", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area().active = c.active;
        // The record of the case before would otherwise be found again and counted for this one.
        area().itemStatuses.clear();
        // Taken anew in each round and before the pot gets its item, since pots and pickups of
        // earlier rounds may still be there.
        const size_t before = Entity::getAll(ItemComponent::cid).size();
        const uint32_t pot = mechanism(CollisionComponent::kContainer, CollisionComponent::kActivateZeroHP,
                                       V3f(200.0f, 200.0f, 0.0f), 1);
        flags(pot) |= c.collisionFlags;
        attach(pot, new ItemComponent()).type = 22;
        kill(pot);
        EXPECT_EQ(System::Ent::getItem(pot).type, 0) << "it holds nothing now";
        // The extra one is the pot's own item component, which stays although its type is now 0. A
        // pot broken in play thus adds two, one broken in an inactive area adds one.
        EXPECT_EQ(Entity::getAll(ItemComponent::cid).size() - before, c.pickups + 1);
        // The lookup gives an index, and a negative one when nothing is recorded, so index 0
        // counts as found.
        EXPECT_EQ(area().findItemStatus(ItemStatus::dropped, 22) >= 0 ? 1 : 0, c.records);
    }
}

TEST_F(ActivationHandlers, AHiddenChestShowsOnCompletionAndRevealsOnceClear)
{
    const V3f at(40.0f, 40.0f, 0.0f);
    const uint32_t chest =
        mechanism(0, CollisionComponent::kActivateChangeHP | CollisionComponent::kActivateComplete, at, -1);
    auto& item = attach(chest, new ItemComponent());
    item.type = 22;
    RenderComponent& render = show(chest);
    // Hidden by hand after the sprite is made, so that the visible sprite below can only come from
    // the completion.
    render.sprite->setVisible(false);

    // There is no foe and no puzzle here, so the area counts as complete at once and the chest is
    // activated by this call.
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    EXPECT_TRUE(render.sprite->isVisible());
    EXPECT_EQ(flags(chest) & 0x30f, CollisionComponent::kActivateChangeHP | CollisionComponent::kActivateNoCollision);
    // The mask takes in everyone who might stand on the spot, while the category stays 0. The
    // chest can thus notice the hero without blocking him or trapping him inside it.
    EXPECT_EQ(collision(chest).mask, CollisionComponent::kNeutral | kFriend | kFoe);
    EXPECT_EQ(collision(chest).category, 0u);

    steps(2);
    EXPECT_EQ(collision(chest).category, 0u) << "the hero stands on it";
    moveHero(V3f(300.0f, 250.0f, 0.0f));
    // One step without a touch is enough: the chest becomes a solid container and the no-touch
    // activation is used up.
    steps(1);
    EXPECT_EQ(collision(chest).category, CollisionComponent::kContainer);
    EXPECT_EQ(render.animName, "reveal");
    EXPECT_EQ(render.skin, "-active");
    EXPECT_EQ(flags(chest) & CollisionComponent::kActivateNoCollision, 0u) << "once";
    steps(2);
    EXPECT_NE(collision(chest).mask, 0u) << "then it answers to weapons";
}

TEST_F(ActivationHandlers, AGatePressedByASwitchLosesItsHitPointsThenStopsBlocking)
{
    const uint32_t gate = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivateSwitch,
                                    V3f(200.0f, 200.0f, 0.0f), 3);
    name(gate, "Gate2");
    const uint32_t other = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivateSwitch,
                                     V3f(260.0f, 200.0f, 0.0f), 3);
    // The button lies where the hero already stands, so the first steps press it without moving
    // him.
    const uint32_t button = mechanism(CollisionComponent::kSwitch, CollisionComponent::kActivateCollision,
                                      V3f(40.0f, 40.0f, 0.0f));
    collision(button).mask = kFriend;
    steps(2);
    EXPECT_EQ(hp(gate), 0);
    EXPECT_EQ(flags(gate) & CollisionComponent::kActivateSwitch, 0u);
    // Both have the switch activation and the same 3 hit points; only the name tells the gate from
    // the other one.
    EXPECT_EQ(hp(other), 3) << "only gates answer a switch";
    // A gate that shows no sprite raises no mooring post, so nothing is
    // waited for (the post's rise and its time are the effect tests').
    steps(2);
    // Losing the hit points and ceasing to block are separate stages, so the category is checked
    // only after further steps.
    EXPECT_EQ(collision(gate).category, 0u);
}

TEST_F(ActivationHandlers, APushedBlockMovesOnceUnlessBlocked)
{
    const V3f at(100.0f, 100.0f, 0.0f);
    // A block is pushed by holding down a direction button on its own input, so it needs an input
    // and a move component like a creature.
    const auto block = [this](const V3f& pos) {
        const uint32_t eid = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivatePush, pos);
        attach(eid, new InputComponent()).active = true;
        attach(eid, new MoveComponent(CollisionComponent::kStatic, gx::Vec2(60.0f, 60.0f), 0.1, 0.5));
        return eid;
    };
    // The hero faces east; the block in front of it.
    auto& heroMove = *static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, _hero));
    heroMove.dir = kCompassE;
    // The hero must be able to push and face the block; his direction becomes the direction of the
    // push, here east.
    heroMove.flags |= MoveComponent::kCanPush;

    const uint32_t blocked = block(at);
    // A second block stands exactly one block width to the east, on the spot the first one would
    // move to.
    mechanism(CollisionComponent::kStatic, 0, V3f(at.x + Area::blockSize.x, at.y, 0.0f));
    CollisionSystem::activate(blocked, _hero, CollisionComponent::kActivatePush);
    // A push that fails does not use up the activation, so the block can still be pushed once the
    // way is clear.
    EXPECT_NE(flags(blocked) & CollisionComponent::kActivatePush, 0u) << "something is in the way";

    // The same push 100 units further down, where nothing stands to the east.
    const uint32_t free = block(V3f(at.x, at.y + 100.0f, 0.0f));
    CollisionSystem::activate(free, _hero, CollisionComponent::kActivatePush);
    EXPECT_EQ(flags(free) & CollisionComponent::kActivatePush, 0u);
    EXPECT_TRUE(System::Ent::getInput(free).isButtonDown(kButtonRight, true));
    // The ability to push is taken from the hero as the push starts and given back when it ends,
    // so one push cannot run into the next.
    EXPECT_EQ(heroMove.flags & MoveComponent::kCanPush, 0u) << "the hero rests";
    // Longer than the push takes, so by then the block's button is released and the hero can push
    // again.
    seconds(1.3);
    EXPECT_FALSE(System::Ent::getInput(free).isButtonDown(kButtonRight, true)) << "the push ends";
    EXPECT_NE(heroMove.flags & MoveComponent::kCanPush, 0u);
}

TEST_F(ActivationHandlers, AButtonSolvesEveryPuzzleElement)
{
    const uint32_t button = mechanism(CollisionComponent::kSwitch, CollisionComponent::kActivateZeroHP,
                                      V3f(100.0f, 100.0f, 0.0f), 1);
    name(button, "Button");
    // The button stays in the area after it has lost its hit points.
    flags(button) |= CollisionComponent::kNoRemove;
    uint32_t elements[2];
    for (int i = 0; i < 2; ++i) {
        elements[i] = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivatePuzzle,
                                V3f(200.0f + 40.0f * i, 200.0f, 0.0f), 3);
    }
    EXPECT_FALSE(CollisionSystem::isComplete());
    kill(button);
    for (uint32_t eid : elements) {
        // The elements had 3 hit points each and were never hit themselves; solving the puzzle
        // drains them and takes off their puzzle flag.
        EXPECT_EQ(hp(eid), 0);
        EXPECT_EQ(flags(eid) & CollisionComponent::kActivatePuzzle, 0u);
    }
    EXPECT_TRUE(CollisionSystem::isComplete());
    // Two elements are solved by one button, but the area is completed once and shows a single
    // effect.
    EXPECT_EQ(Anims::countEffects("puzzleComplete"), 1) << "the area's puzzle is done";
}

// A floor button goes down under the hero who steps on it and stays down;
// in a room whose whole puzzle it is (a chest's ring of pillars: nothing else
// to solve), the press solves it and the hidden chest shows. A spirit's
// button is not pressed by the hero.
TEST_F(ActivationHandlers, AFloorButtonStoodOnGoesDownAndAloneSolvesItsRoom)
{
    const V3f at(100.0f, 100.0f, 0.0f);
    const uint32_t button = mechanism(CollisionComponent::kSwitch,
                                      CollisionComponent::kActivateCollision | CollisionComponent::kActivateZeroHP |
                                          CollisionComponent::kNoRemove,
                                      at, 1);
    collision(button).mask = kFriend | kFoe;
    name(button, "Button");
    // It differs from the first button by the spirit activation, and its mask does accept the
    // hero, so it is that flag that keeps him from pressing it.
    const uint32_t spirit = mechanism(CollisionComponent::kSwitch,
                                      CollisionComponent::kActivateCollision | CollisionComponent::kActivateZeroHP |
                                          CollisionComponent::kNoRemove | CollisionComponent::kActivateSpirit,
                                      V3f(200.0f, 100.0f, 0.0f), 1);
    collision(spirit).mask = kFriend;
    name(spirit, "Button");
    // The chest lies 40 units from the button, so the hero on the button does not stand in the way
    // of its reveal.
    const uint32_t chest = mechanism(CollisionComponent::kInvalidPos,
                                     CollisionComponent::kActivateChangeHP | CollisionComponent::kActivateZeroHP |
                                         CollisionComponent::kActivatePuzzleComplete,
                                     V3f(100.0f, 60.0f, 0.0f), 1);
    attach(chest, new ItemComponent()).type = 22;
    RenderComponent& render = show(chest);
    render.sprite->setVisible(false);

    // A check before the press: with the hero elsewhere, two steps must change nothing, or the
    // later results would prove nothing.
    steps(2);
    ASSERT_EQ(hp(button), 1) << "pressed with nobody on it";
    ASSERT_FALSE(render.sprite->isVisible());

    moveHero(at);
    // One call covers the whole chain: the press empties the button, the room's puzzle is solved,
    // and the chest shows and becomes a container.
    steps(2);
    EXPECT_EQ(hp(button), 0) << "the button stays up under the hero";
    EXPECT_EQ(collision(button).category, CollisionComponent::kSwitch) << "a pressed button stays where it lies";
    EXPECT_TRUE(render.sprite->isVisible()) << "the ring's chest stays hidden";
    EXPECT_EQ(flags(chest) & CollisionComponent::kActivatePuzzleComplete, 0u);
    EXPECT_EQ(collision(chest).category, CollisionComponent::kContainer) << "clear of the hero, it is not revealed";

    moveHero(V3f(200.0f, 100.0f, 0.0f));
    steps(2);
    EXPECT_EQ(hp(spirit), 1) << "the hero pressed the spirit's button";
}

TEST_F(ActivationHandlers, ASpiritAnswersWithItsProfilesCategoryOrAsASwitch)
{
    struct Case {
        const char* name;
        const char* profile;
        bool sword;
        uint64_t category;
        // The default mask 0x3f0000 is the six bits 16 to 21; with the sword, 0x210000 keeps only
        // bits 16 and 21 of them.
        uint64_t mask;
    };
    const Case cases[] = {
        {"by default a switch for the weapons", "", false, CollisionComponent::kSwitch, 0x3f0000},
        {"once the hero has the sword, for the sword only", "", true, CollisionComponent::kSwitch, 0x210000},
        {"as its profile says", "attributes\n\tactivateSpirit\n\t\tcategory  foe\n\t\tmask  bomb\n", false,
         kFoe, CollisionComponent::kBomb},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written in both directions, so the sword of one case does not carry over into the next.
        gear(_hero).counts[9] = c.sword ? 1 : 0;
        const uint32_t spirit = mechanism(0, CollisionComponent::kActivateSpirit, V3f(200.0f, 200.0f, 0.0f), 2);
        // Category and mask both start at 0, so whatever is found afterwards was set by the
        // activation.
        collision(spirit).mask = 0;
        // Each case gets a profile name of its own, Spirit0 to Spirit2, so they do not share one.
        profile(spirit, "Spirit" + std::to_string(n++), c.profile);
        CollisionSystem::activateAll(_hero, CollisionComponent::kActivateSpirit);
        EXPECT_EQ(collision(spirit).category, c.category);
        EXPECT_EQ(collision(spirit).mask, c.mask);
        // Removed before the next round, because activateAll addresses every spirit still in the
        // area.
        Entity::destroyNow(spirit);
    }
}

TEST_F(ActivationHandlers, TheLastPuzzleElementOpensThePuzzlesRewardBeforeTheAreaIsChecked)
{
    const uint32_t element = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivatePuzzle,
                                       V3f(200.0f, 200.0f, 0.0f), 2);
    const uint32_t second = mechanism(CollisionComponent::kStatic, CollisionComponent::kActivatePuzzle,
                                      V3f(260.0f, 200.0f, 0.0f), 2);
    const uint32_t chest = mechanism(CollisionComponent::kContainer, CollisionComponent::kActivatePuzzleComplete,
                                     V3f(300.0f, 250.0f, 0.0f));
    // The shield stands for a reward that is locked: its 8 points should go only when the puzzle
    // is solved.
    health(chest).flags |= HealthComponent::kShieldUntilComplete;
    health(chest).shieldHp = 8;
    // A living foe keeps the area from being complete, which separates the solved puzzle from the
    // won area.
    const uint32_t guard = foe(4);

    kill(element);
    EXPECT_EQ(flags(element) & CollisionComponent::kActivatePuzzle, 0u) << "solved";
    EXPECT_EQ(health(chest).shieldHp, 8) << "one element is left";
    // No element with the puzzle flag is left, so the chest's shield and its flag go at once,
    // while the guard is still alive.
    kill(second);
    EXPECT_EQ(health(chest).shieldHp, 0) << "the puzzle is solved although a foe lives";
    EXPECT_EQ(health(chest).flags & HealthComponent::kShieldUntilComplete, 0u);
    EXPECT_EQ(Anims::countEffects("puzzleComplete"), 0) << "the area is not won yet";
    // With the last foe dead as well, nothing is left to hold the area back.
    kill(guard);
    EXPECT_TRUE(CollisionSystem::isComplete());
}

}  // namespace
