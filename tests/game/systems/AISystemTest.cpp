// The AI step: timers and their sentinels, delays, pausing, targets that
// are gone, path trimming, dormant creatures, buttons, the borrowed random
// table, mood dispatch; and the liveness questions.
#include <string>
#include <vector>

#include "components/NameComponent.h"
#include "game/systems/AIFixture.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"

namespace {

// Sets up creatures by hand, runs the AI step on them and reads back timers, labels, paths and
// button states. The steps() helper calls AISystem::tick and nothing else, so a test sees what the
// AI step itself did, without a collision or health step in between. Most creatures carry a
// behaviour tree written as text, and the label a sequence leaves tells whether that tree ran.
// Where a case needs a fresh world, Entity::dealloc() empties it before the next creature is made.
// The later tests also ask the liveness questions, count allocations and clear the companion's
// shared state.
class AIStep : public AIFixture {
protected:
    static void steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            AISystem::tick(kStep);
        }
    }
    static InputComponent& input(uint32_t eid) { return get<InputComponent>(eid); }
    // True while the button is pressed or held; a button in the released state counts as up, which
    // the release checks depend on.
    static bool down(uint32_t eid, ButtonType b)
    {
        return (input(eid).states[static_cast<size_t>(b)] & (InputComponent::kPressed | InputComponent::kHeld)) != 0;
    }
};

// A tree that does nothing visible but answer.
const char kIdle[] = "\tcontinue\n";

TEST_F(AIStep, TimersCountDownOnlyWithoutDelayAndSentinels)
{
    struct Case {
        const char* what;
        double delay;
        double timer;
        int steps;
        double timerAfter;
        double delayAfter;
    };
    const Case cases[] = {
        {"0.01 runs out in one step", 0, 0.01, 1, AIComponent::kTimerRanOut, 0},
        {"0.02 is left over after one", 0, 0.02, 1, 0.02 - kStep, 0},
        {"0.02 runs out in the second", 0, 0.02, 2, AIComponent::kTimerRanOut, 0},
        {"a delay holds the timer", 0.05, 1.0, 1, 1.0, 0.05 - kStep},
        {"a one-step delay holds it once", kStep, 1.0, 2, 1.0 - kStep, 0},
        {"not started stays", 0, AIComponent::kTimerNotStarted, 3, AIComponent::kTimerNotStarted, 0},
        {"ran out stays", 0, AIComponent::kTimerRanOut, 3, AIComponent::kTimerRanOut, 0},
    };
    // A step lasts about 0.0167 seconds, so a timer of 0.02 keeps about 0.0033 after one step and
    // runs out in the second. With a one-step delay, the first step uses up the delay and leaves
    // the timer at 1.0; the second one counts it down.
    for (const Case& c : cases) {
        Entity::dealloc();
        const uint32_t eid = creature(kIdle);
        ai(eid).delay = c.delay;
        ai(eid).timer = c.timer;
        steps(c.steps);
        // The two sentinels have to come through three steps unchanged, since counting them down
        // would turn a state into an ordinary time.
        EXPECT_NEAR(ai(eid).timer, c.timerAfter, 1e-9) << c.what;
        EXPECT_NEAR(ai(eid).delay, c.delayAfter, 1e-9) << c.what;
        // Elapsed time grows with every step, whether a delay is running or the timer holds a
        // sentinel.
        EXPECT_NEAR(ai(eid).elapsed, c.steps * kStep, 1e-9) << c.what;
    }
}

TEST_F(AIStep, TheTreeRunsOnceItsDelayIsOver)
{
    RenderSystem::setVerbosity(1);
    const uint32_t eid = creature("\tsequence  ran\n");
    // After the first step about 0.0133 of the delay is left, so the tree is held back. The second
    // step uses up the rest and runs the tree itself, although the timer cases show that such a
    // step does not count the timer yet.
    ai(eid).delay = 0.03;
    steps(1);
    EXPECT_EQ(ai(eid).label, "");
    steps(1);
    EXPECT_EQ(ai(eid).label, "ran");
    steps(1);
    // Running the same sequence again shows as a 2 behind its name, so the label also tells one
    // run from two.
    EXPECT_EQ(ai(eid).label, "ran2");
}

TEST_F(AIStep, APausedCreatureIsFrozenUnlessItRunsWhilePaused)
{
    const uint32_t frozen = creature(kIdle);
    const uint32_t awake = creature(kIdle, V3f(100, 100, 0));
    ai(awake).flags |= AIComponent::kRunWhilePaused;
    for (uint32_t eid : {frozen, awake}) {
        ai(eid).timer = 1.0;
        ai(eid).dir = kCompassN;
    }
    Game::setPaused(true, "test");
    steps(1);
    // Compared exactly and not with a tolerance: the numbers of a frozen creature are not touched
    // at all.
    EXPECT_EQ(ai(frozen).timer, 1.0);
    EXPECT_EQ(ai(frozen).elapsed, 0.0);
    // The wish for north is still set, but a frozen creature does not turn it into a press.
    EXPECT_FALSE(down(frozen, kButtonUp));
    EXPECT_NEAR(ai(awake).timer, 1.0 - kStep, 1e-9);
    EXPECT_TRUE(down(awake, kButtonUp));
}

TEST_F(AIStep, TheWishedDirectionIsPressed)
{
    const uint32_t eid = creature(kIdle);
    // A diagonal wish presses both of its buttons, here up and left, and leaves the other two
    // alone.
    ai(eid).dir = kCompassNW;
    steps(1);
    EXPECT_TRUE(down(eid, kButtonUp));
    EXPECT_TRUE(down(eid, kButtonLeft));
    EXPECT_FALSE(down(eid, kButtonDown));
    EXPECT_FALSE(down(eid, kButtonRight));

    // Held since the step before; a creature that stops wishing (the step
    // forces the press when it wished a direction before) lets go of it.
    input(eid).states[kButtonUp] = InputComponent::kHeld;
    input(eid).states[kButtonLeft] = InputComponent::kHeld;
    ai(eid).dir = kCompassNone;
    // With no wished direction, applyInput leaves held buttons as they are unless it is forced;
    // only the forced call lets go of them.
    System::Ent ent(eid);
    AISystem::applyInput(ent, false);
    EXPECT_TRUE(down(eid, kButtonUp)) << "without force nothing is pressed or released";
    AISystem::applyInput(ent, true);
    EXPECT_FALSE(down(eid, kButtonUp));
    EXPECT_FALSE(down(eid, kButtonLeft));
    EXPECT_EQ(input(eid).states[kButtonUp], InputComponent::kReleased);

    // Only west and east allowed: north turns to one of them.
    const uint32_t sideways = creature(kIdle, V3f(100, 100, 0));
    // The flags hold one bit for each compass direction the creature may press.
    input(sideways).flags = (1u << kCompassW) | (1u << kCompassE);
    ai(sideways).dir = kCompassN;
    steps(1);
    // The parity of the step decides which side is tried first, so either one passes. What matters
    // is that dir itself is rewritten and that the pressed button agrees with it.
    EXPECT_TRUE(ai(sideways).dir == kCompassW || ai(sideways).dir == kCompassE) << ai(sideways).dir;
    EXPECT_TRUE(down(sideways, ai(sideways).dir == kCompassW ? kButtonLeft : kButtonRight));

    // The nearest allowed direction; on an even step the clockwise side
    // is tried first.
    ASSERT_EQ(Tick::getTick() % 2, 0);
    struct Turn {
        uint32_t allowed;
        CompassDir wish;
        CompassDir pressed;
    };
    // From north with only west and east allowed, the two diagonals next to north fail, then east
    // is tried before west and wins. With nothing allowed, north comes out as its opposite, south,
    // while no wish stays no wish. On an odd step the ties could fall the other way, which is why
    // the tick is asserted first.
    const Turn turns[] = {
        {kCompassAll, kCompassNW, kCompassNW},
        {kCompassStraight, kCompassNW, kCompassN},
        {(1u << kCompassW) | (1u << kCompassE), kCompassN, kCompassE},
        {1u << kCompassS, kCompassE, kCompassS},
        {0, kCompassN, kCompassS},
        {kCompassAll, kCompassNone, kCompassNone},
    };
    for (const Turn& t : turns) {
        InputComponent pad;
        pad.flags = t.allowed;
        EXPECT_EQ(pad.adjustDir(t.wish), t.pressed) << t.allowed << " " << t.wish;
    }

    const uint32_t vectored = creature(kIdle, V3f(60, 60, 0));
    // With vector movement the wished direction is not turned into a button press.
    ai(vectored).flags |= AIComponent::kVectorMovement;
    ai(vectored).dir = kCompassS;
    steps(1);
    EXPECT_FALSE(down(vectored, kButtonDown));
}

TEST_F(AIStep, AGoneTargetIsForgottenAndSpawnsAreRecountedEveryStep)
{
    const uint32_t eid = creature(kIdle);
    const uint32_t other = foe(V3f(40, 40, 0));
    ai(eid).target = other;
    // A count that is wrong on purpose: the step counts afresh, and this creature has spawned
    // nothing, so 3 becomes 0.
    ai(eid).spawnCount = 3;
    steps(1);
    EXPECT_EQ(ai(eid).target, other);
    EXPECT_EQ(ai(eid).spawnCount, 0);
    // The entity is gone at once, so the next step finds no holder for the eid and sets the target
    // to 0, which means no target.
    Entity::destroyNow(other);
    steps(1);
    EXPECT_EQ(ai(eid).target, 0u);
}

TEST_F(AIStep, PathsAreTrimmedAsTheCreatureReachesThem)
{
    // The creature stands on tile (10, 10): (168, 160). Tiles are 16 units.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> path;
        V3i pathArea;
        size_t left;
    };
    // The front of a path is the next tile to walk to. Tile (11, 10) begins at x = 176, only 8
    // units from the creature, so it counts as reached and the tiles before it go too. An invalid
    // area does not drop the path; any other area has to be the current one, here (0, 0, 1).
    const Case cases[] = {
        {"the third tile within reach takes all three", {{3, 3}, {4, 4}, {11, 10}}, V3i::INVALID, 0},
        {"a far path stays, the clear line cuts the first", {{3, 3}, {2, 2}, {1, 1}}, V3i::INVALID, 2},
        {"a reached first tile goes", {{10, 10}}, V3i::INVALID, 0},
        {"found in another area: dropped", {{1, 1}}, V3i(1, 2, 0), 0},
        {"found here: kept", {{1, 1}}, V3i(0, 0, 1), 1},
    };
    for (const Case& c : cases) {
        Entity::dealloc();
        // Results kept for the entities of the round before must not answer for the new ones.
        CollisionSystem::clearCache();
        const uint32_t eid = creature(kIdle, V3f(168, 160, 0));
        ai(eid).path = c.path;
        ai(eid).pathArea = c.pathArea;
        steps(1);
        EXPECT_EQ(ai(eid).path.size(), c.left) << c.what;
    }

    // A wall in the way keeps the first tile.
    Entity::dealloc();
    CollisionSystem::clearCache();
    const uint32_t eid = creature(kIdle, V3f(168, 160, 0));
    thing(V3f(100, 100, 0), kStatic);
    // The wall is taken as the last entry of the collision list, so it must be the newest thing
    // made. The line from (168, 160) to tile (2, 2), around (40, 40), passes close to (100, 96)
    // and so runs into it.
    get<CollisionComponent>(Entity::getAll(CollisionComponent::cid).back()).size = V3f(60, 60, 16);
    ai(eid).path = {{3, 3}, {2, 2}, {1, 1}};
    ai(eid).pathArea = area->pos;
    steps(1);
    // With a clear line the same three tiles came down to two.
    EXPECT_EQ(ai(eid).path.size(), 3u);
}

TEST_F(AIStep, ADormantCreatureOnlyTrimsItsPathAndPresses)
{
    RenderSystem::setVerbosity(1);
    const uint32_t eid = creature("\tsequence  woke\n", V3f(168, 160, 0));
    ai(eid).flags |= AIComponent::kDormant;
    ai(eid).dir = kCompassE;
    // The first tile is the one the creature stands on, so it goes even in its sleep; (1, 1) is
    // far off and stays.
    ai(eid).path = {{10, 10}, {1, 1}};
    ai(eid).pathArea = area->pos;
    ai(eid).timer = 1;
    steps(1);
    EXPECT_EQ(ai(eid).label, "") << "no tree while dormant";
    EXPECT_EQ(ai(eid).path.size(), 1u);
    // Sleep does not stop the timer, it only keeps the tree from running.
    EXPECT_NEAR(ai(eid).timer, 1 - kStep, 1e-9);
    EXPECT_TRUE(down(eid, kButtonRight));
    ai(eid).flags &= ~AIComponent::kDormant;
    steps(1);
    EXPECT_EQ(ai(eid).label, "woke");
}

TEST_F(AIStep, TheRandomTableIsBorrowedAndReplaysByAreaAge)
{
    RenderSystem::setVerbosity(1);
    // Which child answers depends on the draws.
    const char chooser[] =
        "\tselect\n\t\tsequence  a\n\t\t\tif  rand < 0.3\n\t\tsequence  b\n\t\t\tif  rand < 0.5\n"
        "\t\tsequence  c\n";
    // Runs one step of twelve creatures in a fresh world and returns their labels in a row, such
    // as "a c b". The start index is where the shared random table stands before the step; the age
    // is how old the area is made.
    const auto labelsFrom = [&](unsigned startIndex, int age) {
        Entity::dealloc();
        AIComponent::purge();
        // A negative creation tick makes the area older without running the clock.
        area->createdTick = -age;
        std::vector<uint32_t> eids;
        for (int i = 0; i < 12; ++i) {
            eids.push_back(creature(chooser, V3f(20.0f + 10.0f * static_cast<float>(i), 100, 0)));
        }
        setDrandIndex(startIndex);
        steps(1);
        EXPECT_EQ(getDrandIndex(), startIndex) << "given back after the step";
        std::string labels;
        for (uint32_t eid : eids) {
            labels += ai(eid).label + " ";
        }
        return labels;
    };
    const std::string first = labelsFrom(5, 40);
    // If the step simply read on from where the table stood, 5 and 900 would give different draws.
    // Equal labels show that the area's age picks the place.
    EXPECT_EQ(labelsFrom(900, 40), first) << "the same age replays the same choices";
    // An a needs a draw below 0.3, while a c needs both conditions to fail, so finding both shows
    // that the creatures do not all get the same draws.
    EXPECT_NE(first.find('a'), std::string::npos);
    EXPECT_NE(first.find('c'), std::string::npos);
    std::string others;
    for (int age = 41; age < 45; ++age) {
        others += labelsFrom(5, age);
    }
    EXPECT_NE(others.substr(0, first.size()), first) << "another age, other draws";
}

TEST_F(AIStep, AMoodWithoutAMindIsLoggedEveryStep)
{
    const std::string log = gametest::capturedLog([&] {
        const uint32_t eid = creature("");
        ai(eid).mood = 12;
        ai(eid).timer = 1;
        steps(2);
        // The missing mood does not hold up the timer: 1 less two steps of 1/60 prints as 0.967.
        Kit::log("timer %.3f", ai(eid).timer);
    });
    EXPECT_EQ(log, "No mood function defined: 12\nNo mood function defined: 12\ntimer 0.967\n");
}

TEST_F(AIStep, LivenessCountsAndKills)
{
    const uint32_t plain = foe(V3f(20, 20, 0));
    const uint32_t noHealth = thing(V3f(40, 20, 0), kFoe);
    const uint32_t dormant = foe(V3f(60, 20, 0));
    const uint32_t locked = foe(V3f(80, 20, 0));
    const uint32_t dead = foe(V3f(100, 20, 0));
    const uint32_t untargetable = foe(V3f(120, 20, 0));
    const uint32_t friendly = thing(V3f(140, 20, 0), kFriend);
    // A thing comes without health, as noHealth above shows, so the friend is given its own four
    // points.
    attach(friendly, new HealthComponent(4, 4, 0.0, 0, 0));
    const uint32_t boss = foe(V3f(160, 20, 0), 40);
    for (uint32_t eid : {plain, noHealth, dormant, locked, dead, untargetable, friendly, boss}) {
        AIComponent* mind = new AIComponent(kMoodTree);
        mind->active = true;
        attach(eid, mind);
    }
    ai(dormant).flags = AIComponent::kDormant;
    // This flag alone makes a foe count as not alive, although its hit points are untouched.
    get<HealthComponent>(locked).flags = HealthComponent::kNoLock;
    get<HealthComponent>(dead).hp = 0;
    get<CollisionComponent>(untargetable).flags = CollisionComponent::kUntargetable;
    // A foe changed into something else still counts as built.
    get<CollisionComponent>(plain).category = kFriend;

    struct Case {
        uint32_t eid;
        bool alive;
        bool active;
    };
    // Active is the narrower question: missing health, sleep or being untargetable each leave a
    // foe alive but not active.
    const Case cases[] = {
        {plain, true, true},         {noHealth, true, false}, {dormant, true, false},
        {locked, false, false},      {dead, false, false},    {untargetable, true, false},
        {friendly, true, true},
    };
    for (const Case& c : cases) {
        const System::Ent ent(c.eid);
        EXPECT_EQ(AISystem::isAlive(ent), c.alive) << c.eid;
        EXPECT_EQ(AISystem::isAliveAndActive(ent), c.active) << c.eid;
    }
    // These are plain, noHealth, dormant, untargetable and boss; locked and dead drop out. The
    // plain foe is counted here and not among the friends, although its category says friend by
    // now.
    EXPECT_EQ(AISystem::countLive(kFoe), 5);
    EXPECT_EQ(AISystem::countLive(kFriend), 1);
    EXPECT_EQ(AISystem::countLive(~0ull), 6);
    EXPECT_EQ(AISystem::findStrongest(kFoe), boss);
    EXPECT_EQ(AISystem::findStrongest(CollisionComponent::kSky), 0u);
    // Brings the sleeper level with the boss at 40. It was set up earlier, so it wins the tie, and
    // being asleep does not rule it out.
    get<HealthComponent>(dormant).maxHp = 40;
    get<HealthComponent>(dormant).hp = 40;
    EXPECT_EQ(AISystem::findStrongest(kFoe), dormant) << "the first of equals";

    // The mark does not save a foe from killAll, which takes it off along with the hit points.
    get<CollisionComponent>(plain).flags = CollisionComponent::kNoRemove;
    AISystem::killAll(kFoe, boss);
    EXPECT_EQ(System::Ent::getHealth(plain).hp, 0);
    EXPECT_EQ(System::Ent::getCollision(plain).flags & CollisionComponent::kNoRemove, 0u);
    EXPECT_EQ(System::Ent::getHealth(dormant).hp, 40) << "the health system spares a sleeper";
    EXPECT_EQ(System::Ent::getHealth(untargetable).hp, 0);
    EXPECT_EQ(System::Ent::getHealth(locked).hp, 8) << "noLock is never killed";
    EXPECT_EQ(System::Ent::getHealth(boss).hp, 40) << "the exception lives";
    EXPECT_EQ(System::Ent::getHealth(friendly).hp, 4);
    EXPECT_EQ(AISystem::countLive(kFoe), 3) << "the boss, the sleeper and the foe without health";
}

TEST_F(AIStep, AStepOfTreesAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "only the sanitized build counts allocations";
    }
    // Conditions of every kind, the list-collecting ones included.
    const char mind[] =
        "\tselect\n"
        "\t\tsequence  hurt\n\t\t\tif  hp < 0.25\n\t\t\tif  count foe > 3\n"
        "\t\tsequence  chase\n\t\t\tif  target alive\n\t\t\tif  target has-nearer foe\n"
        "\t\t\tif  active foe > 1\n\t\t\tif  mask move ~static\n"
        "\t\tsequence  wander\n\t\t\tif  rand 2-4 intelligent\n\t\t\tif  flags health ~noLock\n"
        "\t\t\tif  position 10,10,0\n\t\t\tif  target near 40,6\n"
        "\t\tsucceed\n\t\t\tif  touching not 4\n\t\t\tif  category foe\n";
    // A living target lets the chase sequence get past its first condition; otherwise the
    // list-collecting conditions behind it would not be reached.
    const uint32_t hero = foe(V3f(168, 160, 0));
    for (int i = 0; i < 30; ++i) {
        const uint32_t eid = creature(mind, V3f(20.0f + 9.0f * static_cast<float>(i), 40.0f + 7.0f * static_cast<float>(i), 0));
        ai(eid).target = hero;
        ai(eid).dir = i % 8;
        ai(eid).path = {{i % 20, 3}, {4, 4}, {5, 5}};
        ai(eid).pathArea = area->pos;
    }
    steps(10);  // scratch lists reach their size
    // Counting starts only after the warm-up, so the growth of the scratch lists in the first ten
    // steps is not charged to the thirty measured ones.
    testsupport::AllocationCount count;
    steps(30);
    EXPECT_EQ(count.allocations(), 0u);
}

TEST_F(AIStep, ClearingForgetsTheCompanionsPath)
{
    // This state is reached through a reference from AIBehave and not through an entity's
    // component; the test fills it first so that clearing has something to undo.
    AIBehave::VozState& voz = AIBehave::vozState();
    voz.path = {{1, 2}, {3, 4}};
    voz.pathAreaPos = V3i(2, 3, 1);
    voz.unscannedTimer = 2;
    AISystem::clear();
    EXPECT_TRUE(voz.path.empty());
    EXPECT_EQ(voz.pathAreaPos, V3i(0, 0, 0));
    EXPECT_EQ(voz.debug, nullptr);
    EXPECT_EQ(voz.unscannedTimer, 2) << "the scan's timer lives for the run";
}

}  // namespace
