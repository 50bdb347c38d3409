// The companion's mood stepped by hand in an empty 21 x 20 area beside its
// leader: revival, speed in light and dark, resting while paused, leaving
// by every edge, the shield's threats and the scan, with the real clock for
// what the mood schedules.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/systems/CombatFixture.h"
#include "fx/Anims.h"
#include "play/Input.h"
#include "fx/Lens.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "components/LightComponent.h"
#include "components/ItemComponent.h"
#include "components/ProfileComponent.h"
#include "systems/AISystem.h"
#include "systems/AISystem_testing.h"
#include "systems/GearSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"

namespace {

// Runs the companion's mood against a leader who stands at a fixed point, and reads the outcome
// from the components: slide and mask for movement, health for revival, animation and input for
// the shield, the scan and talk. SetUp builds both entities and step() runs the mood once, while
// seconds() and steps() let scheduled work come due. The area, the input and the pause are static
// state shared by the tests, so TearDown has to undo them. Some loops call TearDown and SetUp
// between cases to start over with new entities.
constexpr ItemType kVozSpeed = 87;
constexpr ItemType kVozShield = 91;
constexpr ItemType kVozIceShield = 93;
// Positions in the cases are offsets from this point, so an offset along x is also the distance to
// the leader.
const V3f kLeaderAt(168, 100, 0);

// The pointer members refer to components of the entities made in SetUp. They are assigned again
// by each SetUp, so a reference a test took itself before calling TearDown must not be used
// afterwards.
class VozMoodTest : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        // The clock runs only what the mood schedules: the fight's systems
        // would draw the sprites' looks, and there is no GL here.
        const auto none = [](double) {};
        tickDrive().healthTick = tickDrive().collisionTick = tickDrive().attackTick = none;
        AISystem::clear();
        // Index 1 is player 2. With no human there, the companion follows its mood instead of
        // being steered.
        Input::setHuman(1, false);
        area().margin = gx::Rect(16, 16, 304, 272);
        light(1.0f);
        _stage = gx::Node::create();
        // This reference is held until the release in TearDown, so the sprites have a parent for
        // the whole test.
        _stage->retain();

        leader = Game::getMyPlayerEid(0);
        attach(leader, new PositionComponent(kLeaderAt));
        attach(leader, new CollisionComponent(kFriend, 0, V3f(10, 10, 10), 0, 0));
        leaderMove = &attach(leader, new MoveComponent(0, gx::Vec2(60, 60), 0.1, 0.1));
        leaderGear = &attach(leader, new GearComponent());
        leaderGear->active = true;
        System::Ent hero(leader);
        GameScene::addHero(hero);

        voz = Entity::create();
        attach(voz, new AIComponent(kMoodVoz));
        position = &attach(voz, new PositionComponent(kLeaderAt + V3f(-50, 0, 0)));
        attach(voz, new CollisionComponent(kFriend, 0, V3f(10, 10, 10), 0, 0));
        move = &attach(voz, new MoveComponent(0, gx::Vec2(50, 50), 0.1, 0.1));
        health = &attach(voz, new HealthComponent(12, 12, 0.0, 0, 0));
        input = &attach(voz, new InputComponent());
        input->active = true;
        input->flags = 0xff;  // every direction
        ValTree kind;
        // The profile's move mask is static, the same mask the paused test expects while the
        // companion stays where it is.
        kind.parseData("profile  Voz\n\tattributes\n\t\tmove\n\t\t\tmask  static\n");
        attach(voz, new ProfileComponent(kind.getFirstChild()));
        attach(voz, new NameComponent("Voz"));
        render = &drawn(voz);
        area().entities.push_back(voz);
    }

    void TearDown() override
    {
        // The base is torn down while the stage still stands; the sprites leave the stage after
        // that, and the release comes last.
        CombatFixture::TearDown();
        Lens::clearAll();
        // The pause and the human player 2 are set by single tests. Left in place, they would
        // change how the companion behaves in the next one.
        Game::clearPaused();
        Input::setHuman(1, false);
        _stage->removeAllChildrenWithCleanup(true);
        _stage->release();
        AISystem::clear();
    }

    static Area& area() { return Area::area(); }

    // An indoor area of that lightness (outdoors the hour would dim it).
    static void light(float lightness)
    {
        area().outdoorness = 0.0f;
        area().lightness = lightness;
        RenderSystem::setAttributes(V3i::ZERO);
    }

    // Gives an entity a render component whose sprite hangs on the stage. The overridable flag is
    // set because the talk test later expects it to be gone, which shows that talking takes it
    // away.
    RenderComponent& drawn(uint32_t eid)
    {
        Sprite* sprite = new Sprite();  // the component takes this reference
        _stage->addChild(sprite);
        auto& r = attach(eid, new RenderComponent());
        r.sprite = sprite;
        r.flags = RenderComponent::kAnimOverridable;
        return r;
    }

    // Calls the mood directly, so neither AISystem's tick nor the companion's timer decides
    // whether it runs. The collision cache is emptied first because the tests place entities by
    // hand between steps, and a kept result could describe the earlier positions.
    void step()
    {
        CollisionSystem::clearCache();
        System::Ent ent(voz);
        AIBehave::moodVoz(ent);
    }

    static float length(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

    uint32_t leader = 0;
    MoveComponent* leaderMove = nullptr;
    GearComponent* leaderGear = nullptr;
    uint32_t voz = 0;
    PositionComponent* position = nullptr;
    MoveComponent* move = nullptr;
    HealthComponent* health = nullptr;
    InputComponent* input = nullptr;
    RenderComponent* render = nullptr;
    gx::Node* _stage = nullptr;
};

TEST_F(VozMoodTest, TheAIStepRunsTheCompanionsMood)
{
    // Knocked out at 30 from the leader, inside the 40 at which it revives, the companion shows by
    // its full health that the mood really ran within the tick.
    health->hp = 0;
    position->pos = kLeaderAt + V3f(-30, 0, 0);
    AISystem::tick(Tick::kStep);
    EXPECT_EQ(System::Ent::getAI(voz).timer, 20.0) << "its first step started the timer";
    EXPECT_EQ(health->hp, 12) << "and it came round beside its leader";
}

TEST_F(VozMoodTest, AKnockedOutCompanionRevivesWithin40OfTheLeader)
{
    auto& lamp = attach(voz, new LightComponent());
    lamp.baseSize = V3f(0.2f, 0.2f, 0);  // shrunk to nothing while knocked out
    // The two distances lie on either side of the limit: 39 revives to the full 12 health, 41
    // leaves it at 0. The leader becomes the target in both cases.
    for (const float away : {39.0f, 41.0f}) {
        health->hp = 0;
        // The same companion serves both rounds, so health and lamp are put back to the
        // knocked-out state. Otherwise the 41 case would start out revived.
        lamp.size = V3f();
        position->pos = kLeaderAt + V3f(-away, 0, 0);
        step();
        const bool revived = away < 40;
        EXPECT_EQ(health->hp, revived ? 12 : 0) << away;
        EXPECT_EQ(lamp.size == lamp.baseSize, revived) << away;
        EXPECT_EQ(System::Ent::getAI(voz).target, leader);
    }
}

TEST_F(VozMoodTest, InFullLightItsSpeedIsTheDistanceInTheDarkTheLeadersPace)
{
    struct Case {
        const char* name;
        float lightness;
        bool leaderWalks;
        int speedItems;
        float speed;
    };
    // At a distance of 100 the speed in light is 100, and one vozSpeed item raises it to 161.8, a
    // factor of 1.618. In the dark the distance no longer counts: a walking leader gives 1.25 x 60
    // = 75, a standing one leaves the companion's own 50.
    const Case cases[] = {
        {"light, leader standing", 1, false, 0, 100},
        {"light, with vozSpeed", 1, false, 1, 161.8f},
        {"dark, leader walking", 0, true, 0, 75},   // 1.25 x the leader's 60
        {"dark, leader standing", 0, false, 0, 50},  // its own speed
    };
    for (const Case& c : cases) {
        light(c.lightness);
        leaderGear->counts[kVozSpeed] = c.speedItems;
        // A direction is enough for the leader to count as walking. Nothing moves it here, so the
        // distance stays 100.
        leaderMove->dir = c.leaderWalks ? kCompassN : kCompassNone;
        position->pos = kLeaderAt + V3f(-100, 0, 0);
        // The companion is reused for all the cases, so its target is cleared to make each one
        // begin without a leader already chosen.
        static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, voz))->target = 0;
        step();
        EXPECT_NEAR(length(move->slide), c.speed, 0.01f) << c.name;
        EXPECT_GT(move->slide.x, 0.0f) << c.name << ": towards the leader";
    }
}

TEST_F(VozMoodTest, TooCloseItBacksAwayKeepingItsFacing)
{
    // South is neither towards the leader nor away from it, so a turn in either direction would
    // show in the check below.
    move->lastDir = kCompassS;
    position->pos = kLeaderAt + V3f(-10, 0, 0);
    step();
    EXPECT_NEAR(move->slide.x, -10.0f, 0.01f) << "away from the leader at the distance's speed";
    EXPECT_EQ(move->lastDir, kCompassS);
}

TEST_F(VozMoodTest, WhilePausedItKeepsBesideTheHero)
{
    Game::setPaused(true, "test");
    struct Case {
        float x;      // relative to the hero, 6 above it
        float slideX;  // 0: stays
    };
    // From 50 the companion slides left at 20 and from -50 right at 20, towards the hero from
    // either side. At 43 and -37 it is near enough to stay, and at -110 it stays as well. An
    // offset of 6 above the hero calls for no vertical slide.
    for (const Case& c : {Case{43, 0}, Case{50, -20}, Case{-50, 20}, Case{-37, 0}, Case{-110, 0}}) {
        position->pos = kLeaderAt + V3f(c.x, 6, 0);
        // Cleared because the cases share one companion: a step that left the slide alone would
        // otherwise show the speed of the case before.
        move->slide = V2f();
        step();
        EXPECT_NEAR(move->slide.x, c.slideX, 0.001f) << c.x;
        EXPECT_NEAR(move->slide.y, 0.0f, 0.001f) << c.x;
        EXPECT_EQ(move->mask, c.slideX != 0 ? uint64_t{0} : uint64_t{CollisionComponent::kStatic}) << "nothing stops it on its way";
    }
}

TEST_F(VozMoodTest, LeavingItIsGoneAQuarterBeyondAnyEdge)
{
    area().hiddenStairs = V3i(10, 19, 0);
    struct Case {
        const char* name;
        V3f at;
        bool gone;
    };
    const float w = area().size.x;
    const float h = area().size.y;
    // Each limit lies a quarter of the area's size outside its edge. To the north that is 1.25 x
    // h: one unit past it the companion is removed, one unit short of it, as in the last case, it
    // is kept.
    const Case cases[] = {
        {"inside", V3f(100, 100, 0), false},
        {"north", V3f(100, 1.25f * h + 1, 0), true},  // never left the area before
        {"south", V3f(100, -0.25f * h - 1, 0), true},
        {"west", V3f(-0.25f * w - 1, 100, 0), true},
        {"east", V3f(1.25f * w + 1, 100, 0), true},
        {"just north of the edge band", V3f(100, 1.25f * h - 1, 0), false},
    };
    for (const Case& c : cases) {
        area().hiddenStairs = V3i(10, 19, 0);
        auto& ai = *static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, voz));
        step();  // following first: the step after sets off for the stairs
        // The mode is set by hand between the two steps, so the first one runs the following and
        // the second one the leaving.
        ai.mode = 8;
        position->pos = c.at;
        step();
        // While leaving, the speed is 100 from every one of these places, unlike the following,
        // where the distance sets it. The mask of 0 keeps obstacles from stopping it.
        EXPECT_NEAR(length(move->slide), 100.0f, 0.01f) << c.name;
        EXPECT_EQ(move->mask, 0u);
        // The companion's removal is looked for only after these further steps, not straight after
        // the mood's own step.
        steps(3);
        EXPECT_EQ(!Entity::exists(voz), c.gone) << c.name;
        TearDown();  // a fresh companion for the next case
        SetUp();
    }
}

// Raising the shield and knocking the threat back are separate results. In these cases only a foe
// that a friend's shot can hit is knocked back; a foe's shot, water and Growback raise the shield
// without that. In the last case the threat is both friend and foe, and being a friend wins.
TEST_F(VozMoodTest, TheShieldAnswersThreatsNearTheHero)
{
    struct Case {
        const char* name;
        uint64_t category;
        uint64_t mask;
        const char* named;
        ItemType crafted;
        double heroIdle;
        bool raised;
        bool knocked;
    };
    constexpr uint64_t kShotFriend = CollisionComponent::kShotFriend;
    constexpr uint64_t kShotFoe = CollisionComponent::kShotFoe;
    constexpr uint64_t kWater = CollisionComponent::kWater;
    constexpr uint64_t kNeutral = CollisionComponent::kNeutral;
    const Case cases[] = {
        {"a foe a friend's shot hits", kFoe, kShotFriend, "", 0, 0, true, true},
        {"a foe no friend's shot hits", kFoe, kFoe, "", 0, 0, false, false},
        {"the hero idle 3 s", kFoe, kShotFriend, "", 0, 3.0, false, false},
        {"a foe's shot", kShotFoe, kShotFriend, "", 0, 0, true, false},
        {"water with an ice shield", kWater, 0, "", kVozIceShield, 0, true, false},
        {"water without", kWater, 0, "", 0, 0, false, false},
        {"Growback with a crafted shield", kNeutral, kShotFriend, "Growback", kVozIceShield, 0, true, false},
        {"Growback without", kNeutral, kShotFriend, "Growback", 0, 0, false, false},
        {"a friend", kFriend | kFoe, kShotFriend, "", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // The companion's basic shield is owned in every case, so the crafted one alone makes the
        // difference for water and Growback. Without a crafted shield the second entry is item 0
        // with a count of 0.
        leaderGear->counts = {{kVozShield, 1}, {c.crafted, c.crafted != 0 ? 1 : 0}};
        leaderMove->idleTime = c.heroIdle;
        position->pos = kLeaderAt + V3f(-30, 0, 0);
        const uint32_t threat = Entity::create();
        // With the companion 30 left of the hero, the threat stands at (-26, -12) from the hero,
        // about 29 away, and so is close to both.
        attach(threat, new PositionComponent(position->pos + V3f(4, -12, 0)));
        attach(threat, new CollisionComponent(c.category, c.mask, V3f(8, 8, 8), 0, 0));
        auto& threatMove = attach(threat, new MoveComponent(0, gx::Vec2(40, 40), 0.1, 0.1));
        // Starts at 1 so that a knock, which sets it to 0, can be told from a threat left alone.
        threatMove.accel = 1;
        if (*c.named != '\0') {
            attach(threat, new NameComponent(c.named));
        }
        step();
        // A raised shield shows in three places that must agree: the animation, a cooldown on the
        // input and the input lock.
        EXPECT_EQ(render->animName == "shield", c.raised) << c.name;
        EXPECT_EQ(input->hasCooldowns(), c.raised) << c.name;
        EXPECT_EQ((render->flags & RenderComponent::kAnimInputLocked) != 0, c.raised) << c.name;
        EXPECT_EQ(threatMove.accel == 0, c.knocked) << c.name;
        // A raised shield leaves a cooldown and an input lock on the companion, which would spoil
        // the next case, so it starts with a new one.
        TearDown();
        SetUp();
    }
}

TEST_F(VozMoodTest, TheCompanionTalksNowOrLaterButNotOverItself)
{
    Anims::vozTalk("secret", 4, 0.5f, true);
    EXPECT_EQ(render->animName, "") << "not yet";
    // Just past the delay of 0.5 s that was asked for, so the scheduled talk has begun.
    seconds(0.6);
    EXPECT_EQ(render->animName, "talk");
    EXPECT_EQ(render->animLoops, 4);
    EXPECT_EQ(render->nextAnimName, "idle");
    EXPECT_EQ(render->flags & RenderComponent::kAnimOverridable, 0u) << "nothing cuts it short";

    // This call has no delay, so it would show at once if it were accepted. The loops staying at 4
    // rather than 0 prove that the running talk was kept.
    Anims::vozTalk("scanFail", 0, 0, false);
    EXPECT_EQ(render->animLoops, 4) << "already talking";

    // What the story hears lasts until the end of its next step.
    StorySystem::setStatus("vozScanFail", true);
    EXPECT_TRUE(StorySystem::getStatus("vozScanFail"));
    StorySystem::tick(Tick::kStep);
    EXPECT_FALSE(StorySystem::getStatus("vozScanFail"));
}

// A find that is not stocked in shops (a glove, say) is worth a word from
// the companion, a moment after it comes out; diamonds are not.
TEST_F(VozMoodTest, TheCompanionSpeaksUpOnlyForAFindThatIsNotStocked)
{
    struct Case {
        ItemType item;
        bool talks;
    };
    const Case cases[] = {{kItemGlove, true}, {kItemDiamond, false}};
    float x = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(Constants::getItemKey(c.item));
        // Guards the table itself: should an item's stock rule change, the test stops here instead
        // of blaming the companion.
        ASSERT_EQ(Constants::isStockableItem(c.item), !c.talks);
        // Both cases use the same companion, so the talk over the glove has to be wiped before the
        // diamond is tried.
        render->animName.clear();
        const uint32_t pot = Entity::create();
        attach(pot, new PositionComponent(V3f(x, 60, 0)));
        attach(pot, new ItemComponent(c.item, 0));
        attach(pot, new CollisionComponent(CollisionComponent::kWater, 0, V3f(16, 16, 16), 0, 0));
        x += 40;
        System::Ent ent(pot);
        ASSERT_TRUE(GearSystem::emitItem(ent, false));
        EXPECT_EQ(render->animName, "") << "at once";
        seconds(0.8);
        EXPECT_EQ(render->animName == "talk", c.talks);
    }
}

// Eleven items at 20 are all within reach, yet only 10 are revealed, which shows the limit on the
// count. A single item at 31 is out of reach, so nothing is revealed and the scan reports failure.
TEST_F(VozMoodTest, AScanRevealsTenHiddenItemsWithinReach)
{
    const V3f at = kLeaderAt + V3f(-60, 0, 0);
    struct Case {
        int items;
        float distance;
        int revealed;
        const char* status;
    };
    for (const Case& c : {Case{11, 20, 10, "vozScanSuccess"}, Case{1, 31, 0, "vozScanFail"}}) {
        Input::setHuman(1, true);  // player 2 steers and scans
        position->pos = at;
        for (int i = 0; i < c.items; ++i) {
            // Half a radian apart, eleven items run from 0 to 5 radians, less than a full turn, so
            // no two share a place.
            const float angle = static_cast<float>(i) * 0.5f;
            area().itemStatuses.emplace_back(i, 4, at + V3f(c.distance * std::cos(angle), c.distance * std::sin(angle), 0),
                                             ItemStatus::hidden);
        }
        // The press has to be accepted before the step, because it is what makes the mood start a
        // scan.
        ASSERT_TRUE(input->setButtonDown(4, true));
        step();
        EXPECT_EQ(render->animName, "scan");
        // The animation starts within the step; the revealed items and the status are checked
        // after this wait.
        seconds(0.6);
        int revealed = 0;
        for (const ItemStatus& s : area().itemStatuses) {
            // A revealed item changes from hidden to dropped, so counting the dropped ones counts
            // the finds.
            revealed += s.type == ItemStatus::dropped ? 1 : 0;
        }
        EXPECT_EQ(revealed, c.revealed) << c.status;
        EXPECT_TRUE(StorySystem::getStatus(c.status));
        EXPECT_EQ(System::Ent::getAI(voz).target, 0u) << "it looks for a new target";
        TearDown();
        SetUp();
    }
}

}  // namespace
