// The meditate item on its button, through whole frames of the game's
// clock. Where the hero sits decides what follows: in a cleared area a slow
// recovery and, while secrets are left, their reveal and the spirit walls;
// in a story place the long meditation; before a boss with its switches,
// the boss door. Each step is watched for the step it lands in after the
// press; the steps that need the hero seated where it sat are cancelled by
// standing up or leaving.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "flow/StoryNode.h"
#include "fx/Lens.h"
#include "game/AreaTestSupport.h"
#include "game/ProfileDefs.h"
#include "look/Sprites.h"
#include "play/Game_testing.h"
#include "play/Input.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/SteppedClock.h"
#include "systems/InputSystem.h"
#include "systems/InputSystem_testing.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"
#include "world/AreaPatterns.h"
#include "world/Dungeon.h"
#include "world/World.h"
#include "world/World_testing.h"

namespace {

constexpr uint32_t kMeditateKeyA = 164;  // the a button of player 0
constexpr int kSeatLevel = 1;
const V3i kSeatHere(1, 1, kSeatLevel);
const V3i kSeatWest(0, 1, kSeatLevel);
// With 16-unit blocks this point lies in column 1, row 10: 24 / 16 = 1.5 and 160 / 16 = 10.
const V3f kSeatWestWall(24, 160, 0);

// The test hero's animations: sitting down 3 frames (written to 0.0618 s a
// frame by the press), the sheathing 2 x 0.15 s, the meditation 4 x 0.5 s,
// the hurried one 4 x 0.25 s.
constexpr double kSitSeconds = 3 * 0.0618;
constexpr double kSheathSeconds = 2 * 0.15;
constexpr double kMeditateSeconds = 2.0;
constexpr double kMeditateFastSeconds = 1.0;

// What the clock did after a press, in steps after the press's own step.
struct SeatTimeline {
    // Every field except pulses keeps the first step at which its event was seen. A value of -1
    // after the watch means the event did not come within the watched steps, which is how the
    // tests check that something stayed away.
    int recovery = -1;
    // Holds every sighting, not just the first, because watch clears the status each time it finds
    // it set.
    std::vector<int> pulses;
    int reveal = -1;
    int walls = -1;
    int meditate = -1;
    int finished = -1;
    int psychedelic = -1;
};

// Rounds to the nearest whole step: half a step is added and the cast cuts off the rest. Sitting
// down takes 0.1854 s, which is 11.12 steps of a sixtieth and gives 11. The cast cuts towards
// zero, so the rounding is right for times from zero up.
int seatSteps(double seconds)
{
    return static_cast<int>(seconds / Tick::kStep + 0.5);
}

// The tests build a place and a hero, press the button and then let watch record the result. The
// helpers talk through the fields: addSpiritWall writes into _here and sets _wall, addHero sets
// _hero, and watch reads all three. So _here has to be set before a wall is added, and the hero
// has to exist before watch runs.
class MeditateUse : public testsupport::SteppedClock {
protected:
    static void SetUpTestSuite()
    {
        const std::map<std::string, int> families = {{"MedSit", 3}, {"MedSheath", 2}, {"MedSeated", 4}};
        // The frame counts fix how long each animation lasts, as count times delay. Names count
        // from 0, so the sitting family is MedSit0.png to MedSit2.png. The four animations on
        // MedSeated share its frames and differ in their delay.
        for (const auto& [family, count] : families) {
            for (int i = 0; i < count; ++i) {
                gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                    gx::SpriteFrame::create("sheet.png", gx::Rect(0, 0, 1, 1)), family + std::to_string(i) + ".png");
            }
        }
        // The delay of 0.2 for sit is deliberately not the one the tests expect. Left as written,
        // sitting down would take 0.6 s; the timings below hold only if the press replaces it with
        // its own.
        gametest::defineProfile("Meditator", "animations\n"
                                             "\tsit\n\t\tformat  MedSit#.png\n\t\tdelay  0.2\n"
                                             "\tsheath\n\t\tformat  MedSheath#.png\n\t\tdelay  0.15\n"
                                             "\tmeditate\n\t\tformat  MedSeated#.png\n\t\tdelay  0.5\n"
                                             "\tmeditateFast\n\t\tformat  MedSeated#.png\n\t\tdelay  0.25\n"
                                             "\tmeditateEnergy2\n\t\tformat  MedSeated#.png\n\t\tdelay  0.1\n"
                                             "\tidle\n\t\tformat  MedSeated#.png\n");
    }
    static void TearDownTestSuite() { gametest::restoreProfiles(); }

    void SetUp() override
    {
        SteppedClock::SetUp();
        // Assigned after the base class has set itself up and before startLoop, so the loop's
        // first frame already runs on this drive.
        tickDrive() = inputDrive();
        Tick::clearFuncs();
        gametest::clearEntities();
        gametest::setBlockSize(V3f(16, 16, 16));
        Input::doneSettingBindings();
        inputstate::reset();
        inputstate::restoreItemTables();
        StorySystem::clear();
        GameLocal::permadeath = false;
        _here = &gametest::addArea(kSeatHere);
        gametest::addArea(kSeatWest);
        World::getPos() = kSeatHere;
        _stage = gx::Node::create();
        // The fixture holds its own reference to the stage until TearDown releases it; the sprites
        // hang in this tree for the whole test.
        _stage->retain();
        // Comes last, so that the area, the world position and the stage are in place before a
        // frame runs.
        startLoop();
    }

    void TearDown() override
    {
        SteppedClock::TearDown();
        inputstate::reset();
        gametest::clearEntities();
        StorySystem::clear();
        GameLocal::permadeath = false;
        // The silence timer, like the permadeath flag above, is global and would carry over into
        // the next test; the boss door's meditation sets it.
        MusicSystem::setSilenceTimer(0);
        Lens::clearAll();
        _stage->removeAllChildrenWithCleanup(true);
        _stage->release();
    }

    // Hero 0 holding the meditate item on the a button, with the test's
    // animations; other counts as given.
    uint32_t addHero(std::map<ItemType, int> counts = {{kItemMeditate, 1}})
    {
        // The item goes in twice: once in the counts, which say how many the hero holds, and once
        // as the item put on the button. That lets a test bind the button while the count is 0.
        const uint32_t eid = gametest::addItemUser(counts, kItemMeditate, V3f(100, 100, 0));
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(std::string("Meditator")));
        Entity::getWritable<RenderComponent>(eid).sprite = drawnSprite();
        // The scene's handle of hero 0 was made before its sprite and
        // profile: made again, as the game makes it once the hero is whole.
        GameScene::_heroes.back() = System::Ent(eid);
        // Facing east before the press makes the turn visible: the seated hero is expected to have
        // north as its last direction.
        Entity::getWritable<MoveComponent>(eid).lastDir = kCompassE;
        _hero = eid;
        return eid;
    }

    // A sprite that counts as drawn: it stands in a tree. Its component
    // takes the reference new gave.
    Sprite* drawnSprite()
    {
        Sprite* sprite = new Sprite();
        // The tree takes a reference of its own besides the component's, so the sprite stays valid
        // whichever of the two lets go first.
        _stage->addChild(sprite);
        return sprite;
    }

    // A spirit wall on the west side, still hidden, between this area and
    // the one to the west.
    uint32_t addSpiritWall()
    {
        // One doorway is described from both sides: each area gets the same spirit door with the
        // two places swapped.
        _here->setDoors({DungeonDoor(0, kDoorSpirit, kSeatHere, kSeatWest)});
        Area::area(kSeatWest).setDoors({DungeonDoor(0, kDoorSpirit, kSeatWest, kSeatHere)});
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(kSeatWestWall));
        Entity::addComponent(SecretComponent::cid, eid, new SecretComponent(kDoorSpirit));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(CollisionComponent::kStatic, 0, V3f(16, 16, 16), 0, 0));
        auto* render = new RenderComponent();
        render->sprite = drawnSprite();
        Entity::addComponent(RenderComponent::cid, eid, render);
        // Listed in the area as well as created, so the wall belongs to the place where the hero
        // sits.
        _here->entities.push_back(eid);
        _wall = eid;
        return eid;
    }

    // A story node that a seated hero can run anywhere.
    static void addStoryNode(const std::string& name)
    {
        ValTree tree;
        // The text makes one node with the given name, a condition that the hero is meditating and
        // a single action, a delay of 1. The parsed tree's first child is that node.
        tree.parseData(name + "\n\tis  meditating\n\tactions\n\t\tdelay  1\n");
        StoryNode node;
        node.parse(tree.getFirstChild());
        storysystem::storyNodes.push_back(node);
    }

    static void press(bool down) { InputSystem::setButtonDown(kMeditateKeyA, down, kInputKeyboard); }

    // The button pressed for one step and let go again, so that holding it
    // never wakes the hero.
    static void pressOnce()
    {
        press(true);
        // The key has to be down while a frame runs for the press to be seen. The release is left
        // for the next frame, which is step 1 of a watch that follows.
        frames(1);
        press(false);
    }

    static bool psychedelicShown()
    {
        for (const Lens::Effect* effect : Lens::getEffects()) {
            if (dynamic_cast<const Lens::Psychedelic*>(effect) != nullptr) {
                return true;
            }
        }
        return false;
    }

    // Runs steps frames after a press and notes when each step acted.
    SeatTimeline watch(int steps, const std::string& pulse)
    {
        SeatTimeline seen;
        // Writes the step only while the slot is still negative, so a state that lasts keeps the
        // step at which it began.
        const auto first = [](int& at, bool now, int step) {
            if (at < 0 && now) {
                at = step;
            }
        };
        // The frame runs before anything is read, so step n shows the state after n frames, with
        // the press's own frame not counted.
        for (int step = 1; step <= steps; ++step) {
            frames(1);
            const System::Ent hero(_hero);
            first(seen.recovery, hero.health->rechargeDuration > 0, step);
            // Clearing the status makes each pulse count once. Left set, it would be noted again
            // in every later step and the list would hold far more than the three pulses.
            if (StorySystem::getStatus(pulse)) {
                seen.pulses.push_back(step);
                StorySystem::setStatus(pulse, false);
            }
            // A _wall of 0 stands for no wall in this test, so the component is looked up only
            // when there is one.
            first(seen.reveal, _wall != 0 && Entity::get<SecretComponent>(_wall).revealed, step);
            first(seen.walls, _here->getDoor(kCompassW).type == kDoorSecretOpen, step);
            // Tests for a prefix, which takes in meditate, meditateFast and meditateEnergy2 but
            // not sit or sheath.
            first(seen.meditate, hero.render->animName.rfind("meditate", 0) == 0, step);
            first(seen.finished, StorySystem::getStatus("meditateFinished"), step);
            first(seen.psychedelic, psychedelicShown(), step);
        }
        return seen;
    }

    static InputComponent& pad(uint32_t eid) { return Entity::getWritable<InputComponent>(eid); }

    Area* _here = nullptr;
    gx::Node* _stage = nullptr;
    uint32_t _hero = 0;
    uint32_t _wall = 0;
};

// One step of tolerance: a delay becomes whole steps.
#define EXPECT_AT_STEP(actual, seconds) EXPECT_NEAR((actual), seatSteps(seconds), 1) << #actual

// Each row builds its place afresh, presses once, checks what the press did at once and then
// checks the recorded timeline. All expected times count from the end of sitting down, so sit is
// added to each of them.
TEST_F(MeditateUse, TheHeroSitsAndWhatFollowsDependsOnThePlace)
{
    struct Row {
        const char* what;
        const char* node;      // a story node that can run here, or ""
        bool secrets;          // a hidden spirit wall in the area
        PatternType pattern;
        bool permadeath;
        // The extra seconds a story meditation takes. They lengthen the cooldown and put off the
        // pulses by the same amount, but leave the reveal and the walls where they are.
        double extra;          // E
        const char* start;     // the status set at the press
        const char* pulse;
        bool recovery;
        double reveal;         // seconds after sitting; 0 for none
        double walls;
        const char* meditate;  // the story animation, "" for none
    };
    // Compared with the plain reveal, permadeath takes 1 s off the reveal (2.118 to 1.118) and 2 s
    // off the walls (5.736 to 3.736). The last boss's row has a hidden wall on purpose: secrets
    // alone do not bring the reveal there.
    const std::vector<Row> rows = {
        {"a cleared area with secrets", "", true, 0, false, 0, "meditateStart", "meditating", true, 2.118, 5.736, ""},
        {"nothing hidden, no story", "", false, 0, false, 0, "meditateTryStart", "meditatingTry", true, 0, 0, ""},
        {"permadeath hurries the reveal", "", true, 0, true, 0, "meditateStart", "meditating", true, 1.118, 3.736, ""},
        {"but not before the third boss", "", true, kPatternBeforeBoss3, true, 0, "meditateStart", "meditating", true,
         2.118, 5.736, ""},
        {"a stone face", "rockface3", false, 0, false, 6.3, "meditateStart", "meditating", false, 0, 0, "meditate"},
        {"a lore pillar", "lore2", false, 0, false, 6.3, "meditateStart", "meditating", false, 0, 0, "meditate"},
        {"the sleeper", "velle3b", false, 0, false, 6.3, "meditateStart", "meditating", false, 0, 0, "meditate"},
        {"the sphere", "kusanagi2a", false, 0, false, 6.3, "meditateStart", "meditating", false, 0, 0, "meditate"},
        {"the great mind", "towerBrain1b", false, kPatternTowerBrain, false, 6.3, "meditateStart", "meditating", false,
         0, 0, "meditate"},
        {"a story place in permadeath", "lore1", true, 0, true, 3.9, "meditateStart", "meditating", false, 1.118, 3.736,
         "meditateFast"},
        {"the last boss: a story meditation with no node", "", true, kPatternBossB, false, 6.3, "meditateStart",
         "meditating", false, 0, 0, "meditateEnergy2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gametest::clearEntities();
        Tick::clearFuncs();
        StorySystem::clear();
        Lens::clearAll();
        _here = &gametest::addArea(kSeatHere);
        gametest::addArea(kSeatWest);
        _here->pattern = row.pattern;
        World::getPos() = kSeatHere;
        GameLocal::permadeath = row.permadeath;
        // Written in rows without secrets too, so that watch does not look up the wall of the row
        // before. The wall goes into _here, which has to be this row's area by now.
        _wall = row.secrets ? addSpiritWall() : 0;
        if (*row.node != 0) {
            addStoryNode(row.node);
        }
        const uint32_t hero = addHero();
        // Shown before the press, so that a hidden display afterwards is the press's doing.
        GameScene::showHud(true);
        pad(hero).cooldowns[3] = 100;  // another item's slot, cleared only by the last boss's meditation

        // The slow place sits down at 0.1 s a frame.
        const double sit = row.pattern == kPatternBeforeBoss3 ? 3 * 0.1 : kSitSeconds;
        pressOnce();
        const System::Ent seated(hero);
        EXPECT_NE(pad(hero).flags & InputComponent::kSitting, 0u);
        EXPECT_EQ(seated.collision->mask, 0u);
        EXPECT_FLOAT_EQ(seated.collision->mass, 0.8f);
        EXPECT_EQ(seated.move->dir, kCompassNone);
        EXPECT_EQ(seated.move->lastDir, kCompassN);
        EXPECT_EQ(seated.render->animName, "sit");
        // The tolerance is one step because the press's own frame may already have taken a step
        // off the cooldown. For a stone face the sum is 0.1854 + 6.3 = 6.4854 s.
        EXPECT_NEAR(pad(hero).cooldowns[0], sit + row.extra, Tick::kStep + 1e-6) << "the sitting and E";
        EXPECT_TRUE(StorySystem::getStatus(row.start));
        EXPECT_EQ(GameScene::isHudVisible(), row.pattern == kPatternBossB) << "the display stays only for the last boss";
        if (std::string(row.node) == "towerBrain1b") {
            EXPECT_EQ(storysystem::storyData.count("towerBrain1b"), 1u) << "marked at the press";
        }

        // Watches 7 s beyond the sitting and the extra time. That covers the walls at 5.736 s and
        // the last pulse 2 s after the extra time, so a slot still at -1 means the event did not
        // come.
        const SeatTimeline seen = watch(seatSteps(sit + row.extra + 7), row.pulse);
        if (row.recovery) {
            EXPECT_AT_STEP(seen.recovery, sit + 3);
            // Five seconds for each point of full health.
            EXPECT_DOUBLE_EQ(seated.health->rechargeDuration, 5.0 * seated.health->maxHp);
        } else {
            EXPECT_EQ(seen.recovery, -1) << "a story meditation heals nothing";
        }
        // The loop below reads three entries by index, so a wrong count has to end the test here.
        ASSERT_EQ(seen.pulses.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // The pulses come a second apart. With 6.3 s extra they fall at 6.4854, 7.4854 and
            // 8.4854 s, which are steps 389, 449 and 509.
            EXPECT_AT_STEP(seen.pulses[static_cast<size_t>(i)], sit + row.extra + i);
        }
        if (row.reveal > 0) {
            // In the plain row the reveal falls at 0.1854 + 2.118 = 2.3034 s, step 138, and the
            // walls at 5.9214 s, step 355.
            EXPECT_AT_STEP(seen.reveal, sit + row.reveal);
            EXPECT_AT_STEP(seen.walls, sit + row.walls);
        } else {
            EXPECT_EQ(seen.reveal, -1);
            EXPECT_EQ(seen.walls, -1);
        }
        // The psychedelic spell comes with the plain reveal only.
        const bool spell = row.reveal > 0 && *row.meditate == 0;
        // The story place in permadeath is the row that tells the two apart: its secrets are
        // revealed, but no psychedelic lens may appear.
        if (spell) {
            EXPECT_AT_STEP(seen.psychedelic, sit + row.reveal);
        } else {
            EXPECT_EQ(seen.psychedelic, -1);
        }
        if (*row.meditate != 0) {
            EXPECT_AT_STEP(seen.meditate, sit + 0.1);
            EXPECT_EQ(seated.render->animName, row.meditate);
            const double d = std::string(row.meditate) == "meditate"       ? kMeditateSeconds
                             : std::string(row.meditate) == "meditateFast" ? kMeditateFastSeconds
                                                                           : 0.4;
            // The end is marked one second after the animation has run once. For meditate that is
            // 0.1854 + 0.1 + 2 + 1 = 3.2854 s, step 197; the last boss's four frames of 0.1 s give
            // 1.6854 s, step 101.
            EXPECT_AT_STEP(seen.finished, sit + 0.1 + d + 1);
            EXPECT_EQ(seated.render->animLoops, row.pattern == kPatternBossB ? -1 : 0);
        } else {
            EXPECT_EQ(seen.meditate, -1);
            EXPECT_EQ(seen.finished, -1);
        }
        // The slot started at 100 s and the longest watch is about 13.5 s, so it cannot have run
        // out by itself: a 0 here means it was cleared.
        EXPECT_EQ(pad(hero).cooldowns[3] == 0, row.pattern == kPatternBossB) << "only the last boss clears cooldowns";
    }
}

// The cooldown, the pose and the start status are checked together, so a refused press must leave
// all three as they were. The last row shows the exception to the rule about living foes.
TEST_F(MeditateUse, APressThatCannotSitChangesNothing)
{
    struct Row {
        const char* what;
        std::map<ItemType, int> counts;
        bool seated;
        bool foe;
        PatternType pattern;
        bool sits;
    };
    const std::vector<Row> rows = {
        {"not holding the item", {{kItemMeditate, 0}}, false, false, 0, false},
        {"already seated", {{kItemMeditate, 1}}, true, false, 0, false},
        {"a foe is alive", {{kItemMeditate, 1}}, false, true, 0, false},
        {"a foe is alive before the great mind", {{kItemMeditate, 1}}, false, true, kPatternTowerBrain, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gametest::clearEntities();
        Tick::clearFuncs();
        StorySystem::clear();
        _here = &gametest::addArea(kSeatHere);
        _here->pattern = row.pattern;
        World::getPos() = kSeatHere;
        // The foe is given a mood, a foe's collision category and 4 health, and it is in place
        // before the handler runs.
        if (row.foe) {
            const uint32_t foe = Entity::create();
            Entity::addComponent(AIComponent::cid, foe, new AIComponent(kMoodTree));
            Entity::addComponent(CollisionComponent::cid, foe,
                                 new CollisionComponent(CollisionComponent::kFoe, 0, V3f(8, 8, 8), 0, 0));
            Entity::addComponent(HealthComponent::cid, foe, new HealthComponent(4, 4, 0, 0, 0));
        }
        const uint32_t hero = addHero(row.counts);
        // The pose is set by hand, without a meditation, so the cooldown is still 0 and would show
        // it if the handler sat the hero down again.
        if (row.seated) {
            pad(hero).flags |= InputComponent::kSitting;
        }
        // Called as the button would call it: a seated hero's buttons wake
        // it instead, so the handler's own guard is reached only this way.
        System::Ent ent(hero);
        InputSystem::kUseItemFuncs.at(kItemMeditate)(0, ent);
        EXPECT_EQ(pad(hero).cooldowns[0] > 0, row.sits);
        EXPECT_EQ((pad(hero).flags & InputComponent::kSitting) != 0, row.sits || row.seated);
        EXPECT_EQ(StorySystem::getStatus("meditateTryStart"), row.sits);
    }
}

// Both rounds break off one second after sitting down, when the reveal and the walls are still to
// come, and then watch past the time at which they would have come.
TEST_F(MeditateUse, StepsThatNeedTheSeatedHeroAreCancelledByLeavingOrStandingUp)
{
    for (const bool leave : {true, false}) {
        SCOPED_TRACE(leave ? "the area left" : "the hero stood up");
        gametest::clearEntities();
        Tick::clearFuncs();
        StorySystem::clear();
        Lens::clearAll();
        _here = &gametest::addArea(kSeatHere);
        gametest::addArea(kSeatWest);
        World::getPos() = kSeatHere;
        addSpiritWall();
        const uint32_t hero = addHero();
        pressOnce();
        // Runs 71 steps (1.1854 s), while the reveal is due at step 138 and the recovery at 191.
        frames(seatSteps(kSitSeconds + 1));
        // Leaving changes just the world's position and keeps the pose; standing up clears the
        // pose and keeps the place. Each round therefore tests one condition alone.
        if (leave) {
            World::getPos() = kSeatWest;
        } else {
            pad(hero).flags &= ~InputComponent::kPoses;
        }
        // Steps count from 1 again here, so they no longer measure from the press. The 360 steps
        // reach to step 431 after it, past the walls at 355.
        const SeatTimeline seen = watch(seatSteps(6), "meditating");
        EXPECT_EQ(seen.reveal, -1);
        EXPECT_EQ(seen.walls, -1);
        EXPECT_EQ(seen.psychedelic, -1);
        EXPECT_GE(seen.recovery, 0) << "the recovery runs regardless";
    }
}

// The hero starts with keys 9 to 11 and should end up with key 16, the eighth counted from 9.
// Leaving in mid-meditation must stop the door from opening but not the grant.
TEST_F(MeditateUse, TheBossDoorGrantsTheSwitchAndOpensOnlyWhereTheHeroSat)
{
    const ItemType eighth = Constants::getItemTypeForDungeonKey(kSeatLevel, 16);
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the area left" : "still there");
        gametest::clearEntities();
        Tick::clearFuncs();
        StorySystem::clear();
        // Set back in each round, so that the silence found later comes from this round's press.
        MusicSystem::setSilenceTimer(0);
        _here = &gametest::addArea(kSeatHere, kFlagBeforeBoss | kFlagSwordless);
        gametest::addArea(kSeatWest);
        World::getPos() = kSeatHere;
        const uint32_t door = Entity::create();
        ValTree data;
        data.parseData("door\n\tlocked  1\n");
        Entity::addComponent(DoorComponent::cid, door, new DoorComponent(data.getFirstChild()));
        Entity::getWritable<DoorComponent>(door).openDistance = 24;
        // Without this check a door that was unlocked from the start would pass the round in which
        // it is meant to open.
        ASSERT_TRUE(Entity::get<DoorComponent>(door).locked);
        std::map<ItemType, int> counts = {{kItemMeditate, 1}};
        for (int n = 9; n <= 11; ++n) {
            counts[Constants::getItemTypeForDungeonKey(kSeatLevel, n)] = 1;
        }
        const uint32_t hero = addHero(counts);

        pressOnce();
        EXPECT_NEAR(pad(hero).cooldowns[0], kSitSeconds + 6.3, Tick::kStep + 1e-6);
        // One frame more than the meditation's start at 0.2854 s, step 17, so that a delay rounded
        // up by a step has still been carried out.
        frames(seatSteps(kSitSeconds + 0.1) + 1);
        // The boss door's meditation is the one that hushes the music.
        EXPECT_DOUBLE_EQ(MusicSystem::getSilenceTimer(), 31.0);
        EXPECT_EQ(System::Ent(hero).render->animName, "meditate");
        // The area is left only after the meditation has begun, so what is tested is the later
        // step and not the press.
        if (leave) {
            World::getPos() = kSeatWest;
        }
        // Another 378 steps make 396 after the press, past the 389 at which the sitting and the
        // 6.3 s are over.
        frames(seatSteps(6.3));
        EXPECT_EQ(Entity::get<GearComponent>(hero).count(eighth), 1) << "the switch is granted either way";
        EXPECT_EQ(Entity::get<DoorComponent>(door).locked, leave) << "the doors open only where it sat";
    }
}

// The sheathing's 0.3 s comes before the sitting, so every watched time moves back by that much,
// while the cooldown still counts the sitting alone.
TEST_F(MeditateUse, ADrawnSwordIsSheathedFirstAndDelaysTheStepsButNotTheCooldown)
{
    addSpiritWall();
    const uint32_t hero = addHero({{kItemMeditate, 1}, {kItemSword, 1}});
    GearComponent& gear = Entity::getWritable<GearComponent>(hero);
    // Two fields make a drawn sword: equipped names the item in the slot, and ready says that it
    // is out.
    gear.equipped[1] = kItemSword;
    gear.ready[1] = true;

    pressOnce();
    const System::Ent seated(hero);
    EXPECT_FALSE(gear.ready[1]) << "sheathed";
    EXPECT_EQ(seated.render->animName, "sheath");
    // Sitting down is queued behind the sheathing and follows once that has played.
    EXPECT_EQ(seated.render->nextAnimName, "sit");
    EXPECT_EQ(seated.render->nextAnimLoops, 0);
    EXPECT_NEAR(pad(hero).cooldowns[0], kSitSeconds, Tick::kStep + 1e-6);

    // Runs 389 steps; the last event, the walls at 0.3 + 0.1854 + 5.736 = 6.2214 s, falls at step
    // 373.
    const SeatTimeline seen = watch(seatSteps(kSheathSeconds + kSitSeconds + 6), "meditating");
    EXPECT_AT_STEP(seen.recovery, kSheathSeconds + kSitSeconds + 3);
    EXPECT_AT_STEP(seen.pulses.front(), kSheathSeconds + kSitSeconds);
    EXPECT_AT_STEP(seen.reveal, kSheathSeconds + kSitSeconds + 2.118);
    EXPECT_AT_STEP(seen.walls, kSheathSeconds + kSitSeconds + 5.736);
}

}  // namespace
