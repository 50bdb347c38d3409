// The actions of behaviour trees that make and unmake things: spawns and
// launches queued on the fixed-step clock, removal, hit points.
#include <gtest/gtest.h>

#include <functional>

#include "game/systems/AIActionFixture.h"
#include "look/Profile.h"
#include "components/ProfileComponent.h"
#include "systems/AISystem.h"

namespace {

// What the next AI step runs, once: trees run inside the step, so their
// orders are timed as the game times them.
std::function<void()>& duringNextAIStep()
{
    // Kept in a static because the AI step hook captures nothing and has to reach the order from
    // outside. It outlives a test, so what is left in it must be cleared when the test ends.
    static std::function<void()> f;
    return f;
}

// Swaps the AI step for a hook that runs one queued function, so a test can give orders at the
// exact point in a step where trees run. Tests set the function, advance the clock and then look
// for what appeared.
class AISpawnActions : public AIActionFixture {
protected:
    void SetUp() override
    {
        AIActionFixture::SetUp();
        tickDrive().aiTick = [](double) {
            if (duringNextAIStep()) {
                std::function<void()> f;
                // Taken out of the static before it is called, so that it runs in one step and not
                // again in the next.
                f.swap(duringNextAIStep());
                f();
            }
        };
        worldstate::entityData.clear();
        worldstate::entityData.parseData(kTemplates);
        // A shot is made from its profile, as launches make shots.
        Profile::get("Bolt", profileTree(std::string("attributes\n") + kBolt));
        // A small foe made from its profile, as spawns make creatures.
        Profile::get("Imp", profileTree(
                                "attributes\n"
                                "\tcollision\n\t\tcategory  foe\n\t\tmask  none\n\t\tsize  8,8,8\n"
                                "\tmove\n\t\tmask  static\n\t\tspeed  40,40,0\n"
                                "\tinput\n\t\tflags  s,w,n,e\n"
                                "\thealth\n\t\thp  1-3\n\t\tspawnItem  1\n\t\t\tlife  1\n"
                                "\tai\n"
                                "behavior\n\tsequence\n"));
    }
    void TearDown() override
    {
        // A test that stopped early may leave an order behind, and it would run in a later test
        // with the id of a creature that is gone.
        duringNextAIStep() = nullptr;
        AIActionFixture::TearDown();
    }

    static ValTree profileTree(const std::string& text)
    {
        ValTree tree;
        tree.parseData(text);
        return tree;
    }

    // Runs the lines on the creature in the next AI step; answers in which
    // of the following steps (1 the next) each new Imp appeared.
    std::vector<int> spawnSteps(uint32_t eid, const std::vector<std::string>& lines, int within)
    {
        // The hook stands in for the real AI step, so the spawn count has to be reset here. Left
        // over from an earlier call, it would push these spawns further back.
        duringNextAIStep() = [eid, lines] {
            ai(eid).spawnCount = 0;  // as every AI step starts
            for (const std::string& line : lines) {
                EXPECT_TRUE(run(eid, line)) << line;
            }
        };
        // This is the step that gives the orders. The count is taken after it, so the loop's step
        // 1 is the one right after the orders.
        steps(1);
        std::vector<int> when;
        uint32_t seen = ProfileComponent::count("Imp");
        for (int step = 1; step <= within; ++step) {
            steps(1);
            // A step in which several appear is listed once for each. Just growth of the count is
            // seen: an Imp removed in the same step as another is made would hide it.
            for (uint32_t now = ProfileComponent::count("Imp"); seen < now; ++seen) {
                when.push_back(step);
            }
        }
        return when;
    }

    static constexpr const char* kBolt =
        "\tcollision\n\t\tcategory  shotFoe\n\t\tmask  friend\n\t\tsize  4,4,4\n"
        "\tmove\n\t\tspeed  120,120,0\n";
};

TEST_F(AISpawnActions, SpawnsOfOneStepAreSpacedByTheFrequency)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    const std::vector<std::string> three(3, "spawn Imp");
    // At 60 steps a second, 0.5 s is 30 steps, so the delays are 0, 30 and 60. An order with no
    // delay still waits for the step after the one that gave it, hence 1 and not 0. The negative
    // frequency spaces them by 0.1 s, or 6 steps.
    ai(eid).frequency = 0.5;
    EXPECT_EQ(spawnSteps(eid, three, 70), (std::vector<int>{1, 30, 60}));
    ai(eid).frequency = 0;
    EXPECT_EQ(spawnSteps(eid, three, 5), (std::vector<int>{1, 1, 1})) << "all together";
    ai(eid).frequency = -1;
    EXPECT_EQ(spawnSteps(eid, three, 20), (std::vector<int>{1, 6, 12})) << "a tenth of a second apart";
}

TEST_F(AISpawnActions, ATreeQueuesItsSpawnsOnTheClock)
{
    // The whole step: the tree runs once (it then has a target), ordering
    // three spawns half a second apart.
    tickDrive().aiTick = &AISystem::tick;
    const uint32_t eid = creature(V3f(100, 100, 0));
    Entity::removeComponent(AIComponent::cid, eid);
    // The tree ends by taking the hero as its target, which makes its own first condition fail
    // from then on. Without that line each pass would order three more spawns.
    attach(eid, new AIComponent("Summoner", profileTree("behavior\n"
                                                         "\tsequence\n"
                                                         "\t\tif  target none\n"
                                                         "\t\tspawn  Imp\n"
                                                         "\t\tspawn  Imp\n"
                                                         "\t\tspawn  Imp\n"
                                                         "\t\ttarget  hero\n")
                                                 .getFirstChild(),
                                 profileTree("ai\n\tfrequency  0.5\n").getFirstChild()));
    std::vector<int> when;
    uint32_t seen = 0;
    // Counting starts at 0, the step that gives the orders, so the numbers match those of
    // spawnSteps.
    for (int step = 0; step <= 70; ++step) {
        steps(1);
        for (uint32_t now = ProfileComponent::count("Imp"); seen < now; ++seen) {
            when.push_back(step);
        }
    }
    EXPECT_EQ(when, (std::vector<int>{1, 30, 60})) << "counted from the step that ordered them";
    EXPECT_EQ(ai(eid).target, Game::getMyPlayerEid(0));
}

TEST_F(AISpawnActions, ASpawnedCreatureIsFittedAndMarked)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    ai(eid).flags |= AIComponent::kRunWhilePaused;
    attach(Game::getMyPlayerEid(0), new GearComponent()).active = true;  // a player who can take drops
    ASSERT_EQ(spawnSteps(eid, {"spawn Imp 2b,1b 0.5 0.5"}, 2).size(), 1u);
    const uint32_t imp = Entity::getAll(ProfileComponent::cid).back();
    // 2b,1b is 32 and 16 units at 16 a tile, added to the maker's (100, 100).
    EXPECT_EQ(position(imp).pos, V3f(132, 116, 0)) << "offset in tiles from the maker";
    EXPECT_EQ(ai(imp).intelligence, 0.5);
    // The flag for running while paused is handed on from the maker, and the spawned mark is added
    // to it.
    EXPECT_EQ(ai(imp).flags, AIComponent::kSpawned | AIComponent::kRunWhilePaused);
    // Halfway through the range 1-3 is 2, and at four hit points to the unit that gives 8.
    EXPECT_EQ(hp(imp), 8) << "hit points at the difficulty's point of the range 1-3";
    EXPECT_EQ(health(imp).spawnItem, kItemLife) << "its drop drawn from its profile";
    // The profile allows s, w, n and e, which are every other one of the eight compass bits: 0x55.
    EXPECT_EQ(Entity::get<InputComponent>(imp).flags, 0x55u);
    const auto& owned = Area::area().entities;
    EXPECT_NE(std::find(owned.begin(), owned.end(), imp), owned.end());

    // The word "rand" carries no text: the maker's own position.
    ASSERT_EQ(spawnSteps(eid, {"spawn Imp rand ~"}, 2).size(), 1u);
    EXPECT_EQ(position(Entity::getAll(ProfileComponent::cid).back()).pos, V3f(100, 100, 0));
    EXPECT_FALSE(run(eid, "spawn")) << "nothing named";
}

TEST_F(AISpawnActions, OrdersLapseWhenTheMakerDiesOrThePlayerLeaves)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    attach(eid, new HealthComponent(4, 4, 0.0, 0, 0));
    ai(eid).frequency = 0.5;
    duringNextAIStep() = [eid] {
        run(eid, "spawn Imp");
        run(eid, "spawn Imp");
    };
    // The first step gives both orders and the second carries out the first. The other is due half
    // a second after the order and is still waiting when the maker dies; 40 more steps go well
    // past that time.
    steps(2);
    EXPECT_EQ(ProfileComponent::count("Imp"), 1u);
    health(eid).hp = 0;
    steps(40);
    EXPECT_EQ(ProfileComponent::count("Imp"), 1u) << "a dead maker's queue is dropped";

    // The maker lives again, so the area change alone can stop this order. The player moves after
    // it is given and before it is due.
    health(eid).hp = 4;
    duringNextAIStep() = [eid] { run(eid, "spawn Imp"); };
    steps(1);
    worldstate::world.pos = V3i(1, 0, 0);
    steps(2);
    EXPECT_EQ(ProfileComponent::count("Imp"), 1u) << "ordered in another area";
}

TEST_F(AISpawnActions, TooManyLiveCreaturesSpawnNothing)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    for (int i = 0; i < 256; ++i) {
        creature(V3f(50, 50, 0));
    }
    // The node answers true although it orders nothing, so a tree carries on. The spawn count must
    // stay at 0, or the refused spawn would delay later ones.
    EXPECT_TRUE(run(eid, "spawn Imp"));
    EXPECT_EQ(ai(eid).spawnCount, 0) << "not ordered";
    steps(2);
    EXPECT_EQ(ProfileComponent::count("Imp"), 0u);
}

TEST_F(AISpawnActions, LaunchesFlyFromTheirOffsetOneAfterAnother)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    move(eid).lastDir = kCompassN;
    auto& attack = attach(eid, new AttackComponent(kFoe, kFriend, 2, 0.1, 0.2, V3f(12, 8, 4), V3f(6, 10, 4)));
    const auto bolts = [] {
        std::vector<uint32_t> out;
        for (uint32_t e : Entity::getAll(CollisionComponent::cid)) {
            // Shots are told apart by their base category, since the maker and its kind have
            // collision components as well.
            if (Entity::get<CollisionComponent>(e).baseCategory == CollisionComponent::kShotFoe) {
                out.push_back(e);
            }
        }
        return out;
    };
    // In play: a shot keeps the place it is let fly from (while an area is
    // built, new creatures are moved to free ground).
    Area::area().active = true;
    duringNextAIStep() = [eid] {
        run(eid, "launch Bolt");
        run(eid, "launch Bolt w 2 0,8,0 ff0000");
    };
    steps(2);
    ASSERT_EQ(bolts().size(), 1u);
    EXPECT_EQ(position(bolts()[0]).pos, V3f(100, 100, 0));
    EXPECT_EQ(attack.dir, kCompassN) << "shot the way the creature faces";
    // The orders were given in the first step, so 17 steps have passed since then when these are
    // done. 0.3 s is 18 steps, which the single step after this completes.
    steps(16);
    EXPECT_EQ(bolts().size(), 1u);
    steps(1);
    ASSERT_EQ(bolts().size(), 2u) << "0.3 s later";
    EXPECT_EQ(position(bolts()[1]).pos, V3f(100, 108, 0)) << "from its offset";
    // The attack's direction changes as each shot goes off, not when it is ordered: it was still
    // north after the first one.
    EXPECT_EQ(attack.dir, kCompassW);
    EXPECT_FALSE(run(eid, "launch"));
}

TEST_F(AISpawnActions, RemoveKillsTheLivingAndDeletesTheRest)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    const uint32_t living = fighter(8, kFoe, 0, V3f(150, 100, 0));
    attach(living, new AIComponent()).active = true;
    attach(living, new NameComponent("Grunt"));
    EXPECT_TRUE(run(eid, "remove any Grunt"));
    EXPECT_EQ(hp(living), 0) << "killed through its health";

    const uint32_t ghost = fighter(8, kFoe, 0, V3f(150, 100, 0));
    collision(ghost).flags |= CollisionComponent::kPassthrough;
    Area::area().entities.push_back(ghost);
    ai(eid).target = ghost;
    EXPECT_TRUE(run(eid, "remove target"));
    // The deletion is an order too, carried out on the clock and not inside run().
    steps(2);
    EXPECT_FALSE(Entity::exists(ghost)) << "passthrough: deleted";
    EXPECT_TRUE(Entity::exists(eid));

    ai(eid).target = Game::getMyPlayerEid(0);
    // With its target listed as a hero, the removal falls on the creature that ran the node.
    GameScene::_heroEids.push_back(Game::getMyPlayerEid(0));
    Area::area().entities.push_back(eid);
    EXPECT_TRUE(run(eid, "remove target"));
    steps(2);
    EXPECT_FALSE(Entity::exists(eid)) << "never the hero: itself";
    EXPECT_TRUE(Entity::exists(Game::getMyPlayerEid(0)));
}

TEST_F(AISpawnActions, RemoveAComponentBeforeTheNextStep)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    EXPECT_TRUE(run(eid, "remove move"));
    // The component must outlast the call that orders its removal. The word names a component
    // here, so the creature itself stays.
    EXPECT_FALSE(Entity::get<MoveComponent>(eid).empty());
    steps(2);  // ordered between steps: before the one after the next
    EXPECT_TRUE(Entity::get<MoveComponent>(eid).empty());
    EXPECT_TRUE(Entity::exists(eid));
}

TEST_F(AISpawnActions, HitPointsChangeOrSetATotal)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    EXPECT_FALSE(run(eid, "hp 1")) << "no health";
    // One unit is four hit points. "3 total" sets 12 whatever was there before, here down from 20,
    // and -0.5 without "total" takes 2 off that.
    attach(eid, new HealthComponent(20, 40, 0.0, 0, 0));
    EXPECT_TRUE(run(eid, "hp 3 total"));
    EXPECT_EQ(hp(eid), 12);
    EXPECT_TRUE(run(eid, "hp -0.5"));
    EXPECT_EQ(hp(eid), 10);

    // The named form: every one of them ends at the amount, whatever each
    // had.
    const uint32_t a = fighter(4, kFoe, 0, V3f(150, 100, 0));
    const uint32_t b = fighter(16, kFoe, 0, V3f(200, 100, 0));
    // Maximums well above the amounts used, so that a limit has no part in the results. Going to 8
    // raises one twin by 4 and lowers the other by 8, so the change has to be worked out for each.
    health(a).maxHp = health(b).maxHp = 40;
    attach(a, new NameComponent("Twin"));
    attach(b, new NameComponent("Twin"));
    EXPECT_TRUE(run(eid, "hp Twin 2 total"));
    EXPECT_EQ(hp(a), 8);
    EXPECT_EQ(hp(b), 8);
    EXPECT_EQ(hp(eid), 10) << "the actor is not listed";
    EXPECT_TRUE(run(eid, "hp Twin 1"));
    EXPECT_EQ(hp(a), 12);
}

}  // namespace
