// The segue between two fades: its length, the swap of the areas, the
// switch doors' tremor, the heroes parked out of sight and put back, and
// the interrupted transition's type handed back after a detour.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "actions/GXActionManager.h"
#include "area/Area.h"
#include "components/DoorComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "game/GameFixture.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "world/AreaPatterns.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

// Drives PhaseSegue with the Flux fields set by hand and reads the results from those fields and
// from the entities' components. Some tests take a local object through begin, animate and end;
// others call the static fadeinBegin and fadeoutEnd, whose outcome depends on what is queued in
// Flux::fluxPhases. Flux and PhaseSegue::savedHeroPos are static, so values outlive a test, and
// the inputs a check depends on are written just before the call. Doors and heroes are entities
// built by the fixture's helpers.
constexpr ItemType kSwitch = 260;
constexpr ItemType kKey = 200;

class SeguePhase : public gametest::GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gametest::clearEntities();
        Entity::alloc();
        // The parking point checked further down is worked out from this 20 x 12 tile, so the two
        // have to change together.
        gametest::setBlockSize(V3f(20, 12, 16));
        gametest::addArea(home);
        gametest::addArea(shown);
        worldstate::world.pos = shown;
        // A static list: positions left by an earlier test would otherwise count as heroes already
        // parked.
        PhaseSegue::savedHeroPos.clear();
        _stage = gx::Node::create();
        _stage->retain();
    }
    void TearDown() override
    {
        PhaseSegue::savedHeroPos.clear();
        Lens::clearTemporaryEffects();
        gametest::clearEntities();
        // Released after the entities are cleared, because the hero sprites hang on this node; it
        // pairs with the retain in SetUp.
        _stage->release();
    }

    // A hero needs both components here: the position is what gets saved and restored, the sprite
    // is what gets hidden. Registering it with GameScene makes it one of the heroes the phase goes
    // through.
    uint32_t addHero(const V3f& pos)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        auto* render = new RenderComponent();
        render->sprite = new Sprite();
        _stage->addChild(render->sprite);
        Entity::addComponent(RenderComponent::cid, eid, render);
        System::Ent hero(eid);
        GameScene::addHero(hero);
        return eid;
    }

    // The door starts closed, so its position and basePos are equal; movement is the offset of the
    // fully open door, from which a partial opening is a fraction.
    uint32_t addDoor(ItemType item, const V3f& closed, const V3f& movement)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(closed));
        auto* door = new DoorComponent();
        door->item = item;
        door->movement = movement;
        door->basePos = closed;
        door->openDistance = 30;
        Entity::addComponent(DoorComponent::cid, eid, door);
        return eid;
    }

    static V3f at(uint32_t eid) { return System::Ent::getPosition(eid).pos; }
    static bool visible(uint32_t eid) { return System::Ent(eid).render->sprite->isVisible(); }

    const V3i home = V3i(0, 0, 1);
    const V3i shown = V3i(1, 0, 1);
    gx::Node* _stage = nullptr;
};

TEST_F(SeguePhase, LastsTheGivenSecondsAndSwapsTheAreas)
{
    PhaseSegue segue;
    System::Ent none(0);
    struct Row {
        const char* text;
        double seconds;
    };
    // The text must read as a number to its end: "3s" is not taken as 3 but falls back to 4.18.
    const Row rows[] = {{"2.5", 2.5}, {"", 4.18}, {"soon", 4.18}, {"3s", 4.18}};
    for (const Row& r : rows) {
        // Set again for each row because begin() swaps the two; otherwise every second row would
        // start from the swapped pair and fail.
        Flux::oldAreaPos = home;
        Flux::newAreaPos = shown;
        Flux::fluxString = r.text;
        segue.begin(none);
        EXPECT_DOUBLE_EQ(Flux::fluxDuration, r.seconds) << '"' << r.text << '"';
        EXPECT_EQ(Flux::oldAreaPos, shown) << r.text;
        EXPECT_EQ(Flux::newAreaPos, home) << r.text << ": the fades after go back";
        EXPECT_FALSE(segue.waitForStory);
        segue.end(none);
    }
}

TEST_F(SeguePhase, StoryAreasSetTheirOwnLength)
{
    PhaseSegue segue;
    System::Ent none(0);
    struct Row {
        PatternType pattern;
        double seconds;
        bool waits;
    };
    // The engine room replaces the given 2 seconds with 8. The bridge and the trip keep the 2 but
    // wait for the story, which is a separate flag and not a longer duration.
    const Row rows[] = {
        {kPatternShipEngine, 8.0, false},
        {kPatternShipBridge, 2.0, true},
        {kPatternTrip1, 2.0, true},
        {kPatternFoeCryo, 2.0, false},  // outside a dungeon it is an ordinary area
    };
    for (const Row& r : rows) {
        worldstate::world.pos = V3i(1, 0, 0);
        gametest::addArea(V3i(1, 0, 0)).setPattern(r.pattern);
        Flux::oldAreaPos = home;
        Flux::newAreaPos = V3i(1, 0, 0);
        Flux::fluxString = "2";  // the given length, unless the area sets its own
        segue.begin(none);
        EXPECT_DOUBLE_EQ(Flux::fluxDuration, r.seconds) << r.pattern;
        EXPECT_EQ(segue.waitForStory, r.waits) << r.pattern;
        if (r.waits) {
            // No story runs here: the scene ends a second later.
            Flux::fluxTimer = 5;
            // The timer of 5 is cut to 1 by a single call, and the wait flag is cleared with it.
            segue.animate(0.1);
            EXPECT_DOUBLE_EQ(Flux::fluxTimer, 1.0) << r.pattern;
            EXPECT_FALSE(segue.waitForStory);
        }
        segue.end(none);
    }
}

TEST_F(SeguePhase, TwoSwitchDoorsTrembleATenthOpenOverTheFirstQuarter)
{
    // The two switch doors have different item types, 260 and 261, and open in opposite
    // directions. The key door stands further left than both, so picking doors by place alone
    // would choose it wrongly.
    const uint32_t left = addDoor(kSwitch, V3f(100, 50, 0), V3f(-40, 0, 0));
    const uint32_t right = addDoor(kSwitch + 1, V3f(140, 50, 0), V3f(40, 0, 0));
    const uint32_t keyDoor = addDoor(kKey, V3f(60, 50, 0), V3f(-40, 0, 0));
    PhaseSegue segue;
    System::Ent none(0);
    Flux::oldAreaPos = home;
    Flux::newAreaPos = shown;
    Flux::fluxString.clear();
    segue.begin(none);
    EXPECT_EQ(segue.leftSwitchDoor, left);
    EXPECT_EQ(segue.rightSwitchDoor, right);

    // The argument is the share of the segue that has passed. At 0.125, half of the first quarter,
    // the doors are a twentieth open: 40 * 0.05 = 2 units, so 100 becomes 98 and 140 becomes 142.
    segue.animate(0.125);
    EXPECT_EQ(at(left), V3f(98, 50, 0));
    EXPECT_EQ(at(right), V3f(142, 50, 0));
    // From a quarter onwards the opening stays at a tenth, 40 * 0.1 = 4 units, up to the very end.
    for (double a : {0.25, 0.6, 1.0}) {
        segue.animate(a);
        EXPECT_EQ(at(left), V3f(96, 50, 0)) << a;
        EXPECT_EQ(at(right), V3f(144, 50, 0)) << a;
    }
    EXPECT_EQ(at(keyDoor), V3f(60, 50, 0)) << "a key door is no switch door";
    segue.end(none);

    // With one switch door left there is no tremor.
    Entity::removeComponent(DoorComponent::cid, right);
    // Put back to the closed spot by hand, so that the check for 100 below does not depend on
    // where the first run left the door.
    Entity::getWritable<PositionComponent>(left).pos = V3f(100, 50, 0);
    segue.begin(none);
    // The same object is used again, so begin() must overwrite the id found earlier; 0 stands for
    // no door.
    EXPECT_EQ(segue.rightSwitchDoor, 0u);
    segue.animate(0.5);
    EXPECT_EQ(at(left), V3f(100, 50, 0));
    segue.end(none);
}

TEST_F(SeguePhase, HeroesWaitHiddenAndComeBackWhereTheyStood)
{
    const uint32_t a = addHero(V3f(40, 60, 0));
    const uint32_t b = addHero(V3f(70, 90, 0));

    // The last fade-in of a segue, with nothing after it, leaves them be.
    Flux::newAreaPos = shown;
    Flux::fluxPhases.clear();
    PhaseSegue::fadeinBegin();
    EXPECT_TRUE(PhaseSegue::savedHeroPos.empty());
    EXPECT_TRUE(visible(a));
    EXPECT_TRUE(Flux::newHeroPos.empty());

    // The fade-in leading into the segue parks them in the middle of the
    // area being left (21 x 20 tiles of 20 x 12), out of sight.
    Flux::fluxPhases = {kPhaseSegue, kPhaseFadeout, kPhaseFadein};
    PhaseSegue::fadeinBegin();
    // With these numbers the point is (213, 84, 0), and both heroes share it.
    const V3f park(21 * 20 * 0.5f + 3, 20 * 12 * 0.5f - 36, 0);
    for (uint32_t eid : {a, b}) {
        EXPECT_FALSE(visible(eid)) << eid;
        EXPECT_EQ(Flux::newHeroPos[eid], park) << eid;
        EXPECT_EQ(Flux::oldHeroPos[eid], park) << eid;
    }
    EXPECT_EQ(PhaseSegue::savedHeroPos.size(), 2u);

    // They are moved about while away; one loses its looks meanwhile.
    Entity::getWritable<PositionComponent>(a).pos = park;
    Entity::getWritable<PositionComponent>(b).pos = park;
    Entity::removeComponent(RenderComponent::cid, b);

    // The segue itself is no longer queued, only the fade-in that follows it.
    Flux::fluxPhases = {kPhaseFadein};
    PhaseSegue::fadeoutEnd();
    EXPECT_TRUE(visible(a));
    EXPECT_EQ(at(a), V3f(40, 60, 0));
    // lastPos has to be restored along with pos, or the hero would seem to have jumped from the
    // parking point in one step.
    EXPECT_EQ(System::Ent::getPosition(a).lastPos, V3f(40, 60, 0));
    EXPECT_EQ(at(b), park) << "a hero without looks is not restored";
    // The list is emptied even though one hero was skipped, so no old position is left for a later
    // segue.
    EXPECT_TRUE(PhaseSegue::savedHeroPos.empty());
}

TEST_F(SeguePhase, TheFadeoutAfterADetourHandsBackTheInterruptedType)
{
    struct Row {
        const char* what;
        std::deque<int> queue;
        FluxType type;
    };
    const Row rows[] = {
        {"upstairs", {kPhaseFadein, kPhaseUpstairs, kPhaseWalkTo}, 3},
        {"downstairs", {kPhaseFadein, kPhaseDownstairs}, 2},
        {"elevator up", {kPhaseFadein, kPhaseElevatorUp}, 8},
        {"elevator down", {kPhaseFadein, kPhaseElevatorDown, kPhaseUpstairs}, 9},
        {"first match wins", {kPhaseUpstairs, kPhaseElevatorDown}, 3},
        {"a plain segue", {kPhaseFadein}, 25},
        {"nothing queued", {}, 25},
    };
    // The queue is searched from the front for the first stairs or elevator phase, and other
    // phases are passed over: with an elevator down ahead of stairs up the type is 9, not 3.
    // Without such a phase the type set before the call, 25, stays.
    for (const Row& r : rows) {
        Flux::fluxType = 25;
        Flux::fluxPhases = r.queue;
        PhaseSegue::fadeoutEnd();
        EXPECT_EQ(Flux::fluxType, r.type) << r.what;
        EXPECT_EQ(Flux::fluxPhases, r.queue) << r.what << ": the queue stays";
    }
}

}  // namespace
