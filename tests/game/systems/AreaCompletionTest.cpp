// When an area is won and what follows: locks, rewards, achievements,
// boss victories, the story and the music.
#include <algorithm>

#include <gtest/gtest.h>

#include "game/systems/MechanismFixture.h"
#include "components/ExitComponent.h"
#include "base/ValTree.h"
#include "systems/AISystem_testing.h"
#include "systems/MusicSystem_testing.h"
#include "systems/StorySystem_testing.h"
#include "play/Tick.h"

namespace {

constexpr PatternType kTowerBrain = 136;

// Drives CollisionSystem::checkCompletion on areas built by hand. The tests set area flags, place
// foes or puzzle pieces, and read back what the check did to the exits, the hero's gear and the
// world's values.
class AreaCompletion : public MechanismFixture {
protected:
    // An exit of the area, which locking turns into a wall.
    uint32_t exit()
    {
        // The entity starts in category kExit. Locking swaps that for kStatic and opening puts it
        // back, so a test can read the lock from this one field.
        const uint32_t eid = fighter(4, CollisionComponent::kExit, 0, V3f(300.0f, 10.0f, 0.0f));
        attach(eid, new ExitComponent()).area = V3i(1, 0, 0);
        return eid;
    }
    // The current area becomes one of dungeon level z with those flags.
    Area& room(int z, uint64_t roomFlags)
    {
        // The level goes into the z of the position, which is also the key of the area map. Moving
        // world.pos here makes the new room current, so the boss test can reach it through
        // Area::area().
        const V3i pos(0, 0, z);
        Area& a = worldstate::world.areas.emplace(pos.hash(), Area()).first;
        a.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, roomFlags, 1.0f, 1.0f);
        a.active = true;
        worldstate::world.pos = pos;
        return a;
    }
};

TEST_F(AreaCompletion, ALockedAreaOpensWhenItsLastFoeDies)
{
    area().flags |= kFlagLocked;
    const uint32_t way = exit();
    const uint32_t guard = foe(4);
    // The check does more than answer: with a foe alive it returns false and also shuts the exits.
    // kFlagLocked stays set until the area is won.
    EXPECT_FALSE(CollisionSystem::checkCompletion(area()));
    EXPECT_TRUE(ExitSystem::areExitsLocked());
    EXPECT_EQ(collision(way).category, CollisionComponent::kStatic) << "the exit is a wall";
    EXPECT_NE(area().flags & kFlagLocked, 0u);

    kill(guard);  // the death checks the area itself
    EXPECT_FALSE(ExitSystem::areExitsLocked());
    // The flag is spent on the win, so the further check two lines down leaves the exits open.
    EXPECT_EQ(area().flags & kFlagLocked, 0u) << "it never locks again";
    EXPECT_EQ(collision(way).category, CollisionComponent::kExit);
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
}

// A creature's tree that clears the last puzzle flag decides the area at once.
TEST_F(AreaCompletion, ATreeThatSolvesTheLastPuzzlePieceOpensTheArea)
{
    area().flags |= kFlagLocked;
    exit();
    const uint32_t element = fighter(2, CollisionComponent::kStatic);
    // An entity with kActivatePuzzle counts as an unsolved piece. This one alone holds the area
    // back, as there is no foe.
    flags(element) |= CollisionComponent::kActivatePuzzle;
    EXPECT_FALSE(CollisionSystem::checkCompletion(area()));
    System::Ent piece(element);
    // The tilde clears the named flag instead of setting it. No checkCompletion call follows, so
    // the exits can only open if setFlags itself leads to the check.
    AIBehave::setFlags(piece, AIBehave::kCollision, "~activatePuzzle");
    EXPECT_FALSE(ExitSystem::areExitsLocked()) << "the cleared flag decided the area";

}

// A creature's "remove" that takes the last puzzle piece wins the area: the
// check is scheduled after the deletion, nothing else has to happen.
TEST_F(AreaCompletion, RemovingTheLastPuzzlePieceOpensTheArea)
{
    area().flags |= kFlagLocked;
    exit();
    const uint32_t element = fighter(2, CollisionComponent::kStatic, 0, V3f(150.0f, 100.0f, 0.0f));
    flags(element) |= CollisionComponent::kActivatePuzzle | CollisionComponent::kPassthrough;
    area().entities.push_back(element);
    EXPECT_FALSE(CollisionSystem::checkCompletion(area()));
    ASSERT_TRUE(ExitSystem::areExitsLocked());

    // A friendly creature: a live foe would keep the area locked itself.
    const uint32_t remover = fighter(4, kFriend, 0, V3f(100.0f, 100.0f, 0.0f));
    // The target field is what the word "target" in the tree below resolves to, so the node
    // removes the puzzle piece and not the creature that runs it.
    attach(remover, new AIComponent()).target = element;
    ValTree tree;
    tree.parseData("remove target\n");
    AIComponent::Behavior node;
    // Parsed text hangs below the root of the ValTree, so the node to run is its first child.
    node.parse(tree.getFirstChild());
    System::Ent ent(remover);
    bool answer = false;
    // Two results are told apart here: the return value says the action was handled, and answer
    // carries the node's own outcome.
    ASSERT_TRUE(AIBehave::spawnAction(Tick::kStep, ent, node, 0, "root", answer));
    EXPECT_TRUE(answer);
    // The deletion and the check behind it are scheduled, not immediate. The steps give both time
    // to run before anything is read.
    steps(3);
    EXPECT_FALSE(Entity::exists(element));
    EXPECT_FALSE(ExitSystem::areExitsLocked()) << "the removal decided the area";
    EXPECT_EQ(area().flags & kFlagLocked, 0u);
}

TEST_F(AreaCompletion, PuzzleElementsAndStoryActionsKeepAnAreaOpen)
{
    EXPECT_TRUE(CollisionSystem::isPuzzleComplete()) << "no puzzle at all";
    EXPECT_TRUE(CollisionSystem::isComplete());

    const uint32_t element = fighter(2, CollisionComponent::kStatic);
    flags(element) |= CollisionComponent::kActivatePuzzle;
    EXPECT_EQ(CollisionSystem::countPuzzleIncomplete(), 1);
    EXPECT_FALSE(CollisionSystem::checkCompletion(area()));
    flags(element) = 0;

    // With x and y at -1 only the level is compared: z 0 is this area's level and blocks
    // completion, while z 5 below does not.
    storysystem::storyActions.push_back({"say", "hello", 0.0, V3i(-1, -1, 0)});
    EXPECT_FALSE(CollisionSystem::isComplete()) << "an action of this level waits";
    storysystem::storyActions.back().area = V3i(-1, -1, 5);
    EXPECT_TRUE(CollisionSystem::isComplete()) << "one of another level does not";

    // A value of -2 marks story data that waits for its area. The check turns it into 1 only where
    // storyAreas names the completed area, so "elsewhere", tied to (1, 0, 0), keeps its -2.
    storysystem::storyData["metGuard"] = -2;
    storysystem::storyData["elsewhere"] = -2;
    storysystem::storyAreas["metGuard"] = area().pos;
    storysystem::storyAreas["elsewhere"] = V3i(1, 0, 0);
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    EXPECT_EQ(storysystem::storyData["metGuard"], 1) << "saved on completion of its area";
    EXPECT_EQ(storysystem::storyData["elsewhere"], -2);
}

TEST_F(AreaCompletion, ARewardAreaThrowsOneRewardOnceNoCountdownRuns)
{
    area().flags |= kFlagRewardItem;
    const size_t before = Entity::getAll(ItemComponent::cid).size();
    // A running countdown delays the reward but not the win: the check still returns true, and the
    // reward flag has to survive for the later call.
    RenderSystem::setCountdown(5);
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    EXPECT_EQ(Entity::getAll(ItemComponent::cid).size(), before) << "not during a countdown";
    RenderSystem::setCountdown(0);
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    // The call before this one threw the item and cleared kFlagRewardItem, so this one finds
    // nothing to give and the count stays at before + 1.
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    ASSERT_EQ(Entity::getAll(ItemComponent::cid).size(), before + 1) << "one reward";
    const ItemType reward = System::Ent::getItem(Entity::getAll(ItemComponent::cid).back()).type;
    EXPECT_TRUE(reward == 4 || reward == 5) << "diamonds for a hero without containers";
    EXPECT_EQ(area().flags & kFlagRewardItem, 0u);
}

// A hidden corner's gift is one of a kind. A load rebuilds the world from
// its seed, which makes the corner a fresh reward area again: a hero who
// already holds the gift (from an earlier sitting) must not be thrown it
// again, while one who lacks it still gets it.
TEST_F(AreaCompletion, AHiddenCornersGiftIsNotThrownAgainToAHeroWhoHoldsIt)
{
    const ItemType bag = Constants::getItemType("bombContainer12");
    for (const bool held : {false, true}) {
        // Set again in each round because the check clears kFlagRewardItem, even when the hero
        // already holds the gift and nothing is thrown.
        area().flags |= kFlagRewardItem | kFlagSecret;
        area().setItems({bag});
        gear(_hero).counts[bag] = held ? 1 : 0;
        // Held by value, as the check may add an item to the live list. The difference between the
        // two lists is what was thrown.
        const auto before = Entity::getAll(ItemComponent::cid);
        EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
        EXPECT_EQ(area().flags & kFlagRewardItem, 0u) << "held " << held;
        std::vector<uint32_t> thrown;
        for (const uint32_t eid : Entity::getAll(ItemComponent::cid)) {
            if (std::find(before.begin(), before.end(), eid) == before.end()) {
                thrown.push_back(eid);
            }
        }
        if (held) {
            EXPECT_TRUE(thrown.empty()) << "the bag came back";
        } else {
            ASSERT_EQ(thrown.size(), 1u);
            EXPECT_EQ(System::Ent::getItem(thrown[0]).type, bag);
            Entity::destroyNow(thrown[0]);
        }
    }
}

TEST_F(AreaCompletion, ATowerBrainKeepsItsExitsLockedWhileTheCountdownRuns)
{
    area().pattern = kTowerBrain;
    area().flags |= kFlagLocked;
    exit();
    RenderSystem::setCountdown(30);
    // Winning and opening are separate here: the check returns true and clears kFlagLocked, yet
    // the exits stay shut until the countdown is over.
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    EXPECT_TRUE(ExitSystem::areExitsLocked()) << "won, but the countdown runs";
    EXPECT_EQ(area().flags & kFlagLocked, 0u);
    // Takes the countdown from 30 to its end in one call, so the next check may open the exits.
    RenderSystem::animate(30.0, 0.0);
    EXPECT_TRUE(CollisionSystem::checkCompletion(area()));
    EXPECT_FALSE(ExitSystem::areExitsLocked());
}

TEST_F(AreaCompletion, ABossAreaGrantsItsDungeonsAchievementAndSurviveAtOneHeart)
{
    struct Case {
        int z;
        int heroHp;
        const char* dungeon;
        bool survive;
    };
    // Four health points are the one heart that earns "survive", and five are just too many. Level
    // 10 grants dungeon9, so the achievement's number is not simply the level.
    const Case cases[] = {
        {3, 4, "dungeon3", true},
        {10, 5, "dungeon9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dungeon);
        // Both values are reset per round. Otherwise the "survive" won in the first round would
        // still stand in the second, which expects none.
        World::setValue(c.dungeon, 0);
        World::setValue("survive", 0);
        health(_hero).hp = c.heroHp;
        room(c.z, kFlagBoss);
        EXPECT_TRUE(CollisionSystem::checkCompletion(Area::area()));
        EXPECT_TRUE(granted(c.dungeon));
        EXPECT_EQ(granted("survive"), c.survive);
        EXPECT_EQ(World::getBossStatus(c.z), BossStatus::defeated);
    }
}

TEST_F(AreaCompletion, ABossSwitchAreaGivesItsSwitchAndShowsTheWayToTheBoss)
{
    // The area before the boss's, where the segue goes.
    const V3i before(1, 0, 3);
    worldstate::world.areas.emplace(before.hash(), Area())
        .first.setup(21, 20, 1, '0', 0, 0, {}, before, V3i::INVALID, kFlagBeforeBoss, 1.0f, 1.0f);
    Area& a = room(3, kFlagBossSwitch);
    const ItemType item = Constants::getItemTypeForZ(260, 3);
    ASSERT_TRUE(Constants::isSwitch(item));
    a.setItems({item});
    const uint32_t shown = fighter(4, 0);
    // An entity that is active only while the area is incomplete. It carries the same item type as
    // the reward, and the win has to clear its flag.
    flags(shown) |= CollisionComponent::kActivateIncomplete;
    attach(shown, new ItemComponent()).type = item;

    const double waited = storysystem::timer;
    EXPECT_TRUE(CollisionSystem::checkCompletion(a));
    EXPECT_EQ(gear(_hero).count(item), 1);
    EXPECT_DOUBLE_EQ(storysystem::timer - waited, 3.0) << "the story waits for the segue to the boss";
    // Drops the queued functions so that the segue cannot change the current area during the
    // checks below.
    Tick::clearFuncs();  // the segue itself is not this test's
    EXPECT_EQ(Anims::countEffects("puzzleComplete"), 0);
    EXPECT_EQ(flags(shown) & CollisionComponent::kActivateIncomplete, 0u) << "the area has no foes left";
    EXPECT_TRUE(CollisionSystem::checkCompletion(a));
    EXPECT_EQ(gear(_hero).count(item), 1) << "the reward comes once";
}

TEST_F(AreaCompletion, TheMusicCalmsDownAsTheNamedFoesFallAndAfterTheBoss)
{
    area().addName("Grub", 1);
    CollisionSystem::checkCompletion(area());
    // Queued for the music event, which gets it on the clock's next frame.
    EXPECT_FLOAT_EQ(musicsystem::parameters["Intensity"], 1.0f) << "no named foe has fallen";

    Area& a = room(3, kFlagBoss);
    MusicSystem::setMusicFile("event:/Boss3");
    MusicSystem::play();
    // The file was set as "event:/Boss3" but answers to the name without its number.
    ASSERT_TRUE(MusicSystem::isMusicFile("event:/Boss"));
    EXPECT_TRUE(CollisionSystem::checkCompletion(a));
    EXPECT_EQ(a.ambienceFilename, "event:/AfterBoss");
    EXPECT_FALSE(MusicSystem::isPlaying()) << "the boss music fades out";
}

}  // namespace
