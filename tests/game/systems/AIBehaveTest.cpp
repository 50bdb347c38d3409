// The behaviour-tree interpreter: the word ids, the control nodes, every
// form of the "if" node against a creature in a small area, the random
// forms over the seeded table, and a tree at the depth limit.
#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/Words.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "game/systems/AIFixture.h"
#include "support/CapturedLog.h"

namespace {

using namespace AIBehave;

// Tests evaluate nodes straight from tree text. run() parses the text into a node and hands it to
// behave() for a given creature, so a row needs no tree stored on the creature. What lasts between
// two runs is what they change outside the node, such as the creature's label or the index into
// the random table.
class AIBehave_ : public AIFixture {
protected:
    // Evaluates one node's text against the creature.
    bool run(const std::string& text, uint32_t eid, int verbosity = 0)
    {
        System::Ent ent(eid);
        return behave(kStep, ent, node(text), verbosity, "root");
    }
};

// Checks the table from both sides. The loop proves that each listed word is in the table with the
// expected id, and the size check at the end proves that the table holds nothing more. A word
// added to the table needs a row here too.
TEST(AIWords, EveryWordOfTheLanguageHasItsId)
{
    struct Entry {
        const char* word;
        int id;
    };
    // Several spellings share one id, as "s" and "south" both give kCompassS, so there are more
    // rows than ids. Each word may stand here once: a repeated row would make the count larger
    // than the table.
    const Entry entries[] = {
        {"s", kCompassS}, {"south", kCompassS}, {"sw", kCompassSW}, {"w", kCompassW}, {"west", kCompassW},
        {"nw", kCompassNW}, {"n", kCompassN}, {"north", kCompassN}, {"ne", kCompassNE}, {"e", kCompassE},
        {"east", kCompassE}, {"se", kCompassSE}, {"clockwise", kClockwise}, {"cw", kClockwise},
        {"ccw", kCounterClockwise}, {"counter", kCounterClockwise}, {"countercw", kCounterClockwise},
        {"sequence", kSequence}, {"select", kSelect}, {"succeed", kSucceed}, {"if", kIf}, {"not", kNot},
        {"move", kMove}, {"collision", kCollision}, {"health", kHealth}, {"ai", kAi}, {"attack", kAttack},
        {"category", kCategory}, {"continue", kContinue}, {"speed", kSpeed}, {"dir", kDir},
        {"button", kButton}, {"delay", kDelay}, {"rand", kRand}, {"smart", kSmart}, {"dumb", kDumb},
        {"target", kTarget}, {"target-in-a-line", kTargetInALine}, {"target-is-looking", kTargetIsLooking},
        {"target-not-looking", kTargetNotLooking}, {"named", kNamed}, {"near", kNear}, {"far", kFar},
        {"has-nearer", kHasNearer}, {"stuck", kStuck}, {"not-stuck", kNotStuck}, {"none", kNone},
        {"any", kAny}, {"nearest", kNearest}, {"opposite", kOpposite}, {"reflect", kReflect},
        {"<", kLess}, {">", kGreater}, {"hero", kHero}, {"hero2", kHero2}, {"screen", kScreen},
        {"shake", kShake}, {"sound", kSound}, {"music", kMusic}, {"spawn", kSpawn}, {"timer", kTimer},
        {"timers", kTimers}, {"begin", kBegin}, {"end", kEnd}, {"remove", kRemove}, {"visible", kVisible},
        {"face", kFace}, {"animate", kAnimate}, {"forever", kForever}, {"launch", kLaunch},
        {"shield", kShield}, {"input", kInput}, {"lock", kLock}, {"unlock", kUnlock},
        {"position", kPosition}, {"edge", kEdge}, {"hp", kHp}, {"invincible", kInvincible},
        {"mask", kMask}, {"unmask", kUnmask}, {"flags", kFlags}, {"jump", kJump}, {"lens", kLens},
        {"triangle", kTriangle}, {"sine", kSine}, {"square", kSquare}, {"count", kCount},
        {"alive", kAlive}, {"active", kActive}, {"touching", kTouching}, {"lastTouching", kLastTouching},
        {"skin", kSkin}, {"vector", kVector}, {"velocity", kVelocity}, {"frequency", kFrequency},
        {"mode", kMode}, {"intelligent", kIntelligent}, {"last", kLast}, {"center", kCenter},
        {"path", kPath}, {"spiral", kSpiral}, {"accel", kAccel}, {"quantity", kQuantity},
        {"rumble", kRumble}, {"explode", kExplode}, {"area", kArea}, {"special", kSpecial},
        {"scale", kScale}, {"opacity", kOpacity}, {"psychedelic", kPsychedelic},
        {"offscreen", kOffscreen}, {"x", kX}, {"y", kY}, {"z", kZ},
    };
    const Words::Table& table = *Words::kBehaviors;
    for (const Entry& entry : entries) {
        const auto found = table.find(entry.word);
        // Has to stop the test, because the next check reads through the iterator, which must not
        // be done at end(). A wrong id only gets reported and the loop goes on.
        ASSERT_NE(found, table.end()) << entry.word;
        EXPECT_EQ(found->second, entry.id) << entry.word;
    }
    EXPECT_EQ(table.size(), std::size(entries)) << "a word of the table has no id here";
}

// Pins the answer of a control node without children and with children whose answers are known. An
// empty "sequence" is true and an empty "select" false; an empty "not" is false, which agrees with
// reading it as a negated sequence.
TEST_F(AIBehave_, ControlNodesAndPlainKeys)
{
    const uint32_t eid = creature("");
    // With a target set, "if target any" is the true child and "if target none" the false one in
    // the rows below. Without this line the two would swap and the expected answers would no
    // longer fit.
    ai(eid).target = foe(V3f(190, 160, 0));
    struct Case {
        const char* text;
        bool expected;
    };
    // An example with "not": its children "target any" (true) and "target none" (false) do not all
    // hold, so it answers true. With "target any" and "continue" both hold, so it answers false.
    const Case cases[] = {
        // Without children.
        {"sequence", true}, {"select", false}, {"succeed", true}, {"not", false},
        {"continue", true}, {"move", true}, {"input", false}, {"hero2", false}, {"if", false},
        // With children (T is true, F false).
        {"sequence\n\tif  target any\n\tif  target none", false},
        {"sequence\n\tif  target any\n\tcontinue", true},
        {"select\n\tif  target none\n\tif  target any", true},
        {"select\n\tif  target none\n\tnot", false},
        {"succeed\n\tif  target none", true},
        {"not\n\tif  target any\n\tif  target none", true},
        {"not\n\tif  target any\n\tcontinue", false},
        // An "if" never runs its children.
        {"if  target none\n\tcontinue", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.text, eid), c.expected) << c.text;
    }
}

// The answer alone can't show whether a node went on past the child that settled it. This test
// counts random draws instead, then checks when a control node writes its label to the creature.
TEST_F(AIBehave_, ControlNodesStopAtTheirAnswerAndLabelWhenVerbose)
{
    // This creature gets no target, so here "if target any" is the failing child, the reverse of
    // the test above. "if rand 0" is the succeeding one.
    const uint32_t eid = creature("");
    // Each "rand 0" draws twice from the table; the draws left tell how
    // many children ran.
    const auto drawsOf = [&](const std::string& text, int verbosity) {
        // Starting at index 0 makes the index after the run equal to the number of draws made, so
        // 2 means that one "rand 0" ran and 4 means that two did.
        setDrandIndex(0);
        run(text, eid, verbosity);
        return static_cast<int>(getDrandIndex());
    };
    // The first "rand 0" succeeds with 2 draws, "target any" fails and ends the sequence, and the
    // last child is not reached. A sequence that went on would leave 4.
    EXPECT_EQ(drawsOf("sequence\n\tif  rand 0\n\tif  target any\n\tif  rand 0", 0), 2);
    // Here the failing child comes first and costs no draw. The select moves on to "rand 0", which
    // succeeds with 2 draws and ends it before the third child.
    EXPECT_EQ(drawsOf("select\n\tif  target any\n\tif  rand 0\n\tif  rand 0", 0), 2);
    // "succeed" answers true whatever its children say, yet it still stops at the first one that
    // fails, as a sequence does.
    EXPECT_EQ(drawsOf("succeed\n\tif  rand 0\n\tif  target any\n\tif  rand 0", 0), 2);
    // Both children succeed, so nothing settles the answer early and "not" runs them both: 2 + 2
    // draws.
    EXPECT_EQ(drawsOf("not\n\tif  rand 0\n\tif  rand 0", 0), 4);
    EXPECT_EQ(ai(eid).label, "") << "labels only at verbosity above 0";

    drawsOf("sequence  attack\n\tif  rand 0", 1);
    EXPECT_EQ(ai(eid).label, "attack");
    // The same label written twice in a row gets a number, so a repeat can be told from a single
    // run: "attack" becomes "attack2".
    drawsOf("sequence  attack\n\tif  rand 0", 1);
    EXPECT_EQ(ai(eid).label, "attack2");
    // "target any" fails without a target, so the sequence fails and "flee" is not written.
    drawsOf("sequence  flee\n\tif  target any", 1);
    EXPECT_EQ(ai(eid).label, "attack2") << "a failed sequence keeps the label";
    // The select gets past its failing first child and succeeds on "rand 0", so its label replaces
    // "attack2", with no number because the name is a new one.
    drawsOf("select  flee\n\tif  target any\n\tif  rand 0", 1);
    EXPECT_EQ(ai(eid).label, "flee");
}

// An unrecognized key must neither stop the walk nor count as a failure: it is logged and answers
// true, so a sequence holding it could carry on.
TEST_F(AIBehave_, AKeyThatIsNoWordAnswersTrueWithALogLine)
{
    const uint32_t eid = creature("");
    const std::string log = gametest::capturedLog([&] {
        AIComponent::Behavior bad;
        bad.key.type = AIComponent::Val::kText;
        bad.key.text = "dance";
        bad.args.resize(4);
        System::Ent ent(eid);
        // Logging the answer inside the capture lets one comparison cover message, answer and
        // order. behave() runs while the arguments are being evaluated, so its own line comes
        // before the "1" that stands for true.
        Kit::log("%d", behave(kStep, ent, bad, 0, "root"));
    });
    EXPECT_EQ(log, "Behavior type dance unrecognized\n1\n");
}

// Each row is one condition, the answer expected and a change made to the world before it is
// asked. Many texts appear twice with different setups, so that both answers are seen and a
// condition stuck on one of them would fail.
TEST_F(AIBehave_, Conditions)
{
    using Setup = std::function<void(uint32_t self, uint32_t target)>;
    // The hp rows as numbers: 6 of 16 is 0.375, which lies below 0.5 and above 0.25. As hearts of
    // four quarters it is 1.5, so "< 2" holds, "< 1.5" does not, and plain "1.5" matches. A
    // shieldHp of 4 is likewise "shield 1".
    struct Case {
        const char* text;
        bool expected;
        Setup setup;
    };
    const auto nothing = [](uint32_t, uint32_t) {};
    // Only the creature's link is cleared. The other foe stays in the area and would still be
    // counted by a condition that looks at the area instead of the target.
    const auto noTarget = [](uint32_t self, uint32_t) { get<AIComponent>(self).target = 0; };
    // Moves the target after it was made. The distance rows compare each axis with its own limit:
    // at dx 30 and dy 5, "near 40,6" holds while "near 40 4" fails on dy alone.
    const auto targetAt = [](float x, float y) {
        return [x, y](uint32_t, uint32_t target) { get<PositionComponent>(target).pos = V3f(x, y, 0); };
    };
    // The target stands east of the creature, so west means looking at it, and northwest still
    // counts. "target-not-looking" is more than the opposite answer: it also needs a target, and
    // is false without one.
    const auto facing = [](CompassDir d) {
        return [d](uint32_t, uint32_t target) { get<MoveComponent>(target).lastDir = d; };
    };
    const auto withDir = [](int d) { return [d](uint32_t self, uint32_t) { get<AIComponent>(self).dir = d; }; };
    // A timer that ran out answers to "end" and also counts as less than 3. A comparison with no
    // number after it, "timer <", is false even at -1.
    const auto withTimer = [](double t) {
        return [t](uint32_t self, uint32_t) { get<AIComponent>(self).timer = t; };
    };
    // A missing component is not read as zero everywhere: "hp < 2" is false without health,
    // although 0 would be less than 2, while "shield none" is true.
    const auto noHealth = [](uint32_t self, uint32_t) { Entity::removeComponent(HealthComponent::cid, self); };
    // Shifting the last position west makes the creature look as if it had just moved dx units
    // east. With 3 units, "stuck 5" holds, since the move is under 5, but "stuck 2" and plain
    // "stuck" do not.
    const auto lastAt = [](float dx) {
        return [dx](uint32_t self, uint32_t) { get<PositionComponent>(self).lastPos.x -= dx; };
    };
    // Puts the target into one slot of the current or the previous contacts. Slot 4 is the one
    // that answers to "n". The pair of rows on lastTouching 2 shows that a current contact does
    // not pass for a previous one.
    const auto touching = [](size_t slot, bool last) {
        return [slot, last](uint32_t self, uint32_t target) {
            auto& c = get<CollisionComponent>(self);
            (last ? c.lastTouching : c.touching)[slot] = target;
        };
    };
    // The creature: a foe at (160, 160) with a 10-unit box, hp 6 of 16,
    // walking every way, its target a foe at (190, 160).
    const Case cases[] = {
        {"if  rand 0", true, nothing},
        {"if  rand", false, nothing},
        {"if  rand smart", true, nothing},
        {"if  rand dumb", false, nothing},
        {"if  rand < 1", true, nothing},
        {"if  rand > 1", false, nothing},

        {"if  target any", true, nothing},
        {"if  target none", false, nothing},
        {"if  target none", true, noTarget},
        {"if  target hero", true, [](uint32_t, uint32_t target) { Game::setMyPlayerEid(target, 0); }},
        {"if  target hero", false, nothing},
        {"if  target alive", true, nothing},
        {"if  target alive", false, [](uint32_t, uint32_t t) { get<HealthComponent>(t).hp = 0; }},
        {"if  target mask none", true, nothing},
        {"if  target mask any", false, nothing},
        {"if  target mask", false, nothing},
        {"if  target category foe", true, nothing},
        {"if  target category friend", false, nothing},
        // Distances from the middle of the creature's box: dx 30, dy 5.
        {"if  target near 40", true, nothing},
        {"if  target near 20", false, nothing},
        {"if  target far 20", true, nothing},
        {"if  target far 40", false, nothing},
        {"if  target near 40 4", false, nothing},
        {"if  target near 40,6", true, nothing},
        {"if  target near", false, nothing},
        {"if  target near", true, targetAt(160, 165)},
        {"if  target near 40", false, noTarget},
        {"if  target e", true, nothing},
        {"if  target e 40", false, nothing},
        {"if  target w", false, nothing},
        {"if  target ne", false, nothing},
        {"if  target n 10 -1", true, targetAt(100, 160)},
        // Without a target the blank position lies far to the west.
        {"if  target w", true, noTarget},
        {"if  target center", true, nothing},
        {"if  target center", false, targetAt(100, 160)},
        {"if  target has-nearer foe", false, nothing},
        {"if  target has-nearer foe", true, [](uint32_t, uint32_t) { foe(V3f(170, 160, 0)); }},
        {"if  target has-nearer foe", false,
         [](uint32_t, uint32_t) { get<HealthComponent>(foe(V3f(170, 160, 0))).flags = HealthComponent::kNoLock; }},

        {"if  target-in-a-line", true, nothing},
        {"if  target-in-a-line", false, targetAt(190, 190)},
        {"if  target-in-a-line", false, noTarget},
        {"if  target-is-looking", true, facing(kCompassW)},
        {"if  target-is-looking", true, facing(kCompassNW)},
        {"if  target-is-looking", false, facing(kCompassE)},
        {"if  target-not-looking", true, facing(kCompassE)},
        {"if  target-not-looking", false, noTarget},

        {"if  stuck", true, nothing},
        {"if  not-stuck", false, nothing},
        {"if  stuck 5", true, lastAt(3)},
        {"if  stuck 2", false, lastAt(3)},
        {"if  stuck", false, lastAt(3)},

        {"if  dir none", true, nothing},
        {"if  dir any", false, nothing},
        {"if  dir nw", true, withDir(kCompassNW)},
        {"if  dir ccw", false, withDir(9)},
        {"if  dir 9", false, withDir(9)},
        {"if  dir target", true, withDir(kCompassE)},
        {"if  dir target", false, withDir(kCompassW)},
        {"if  dir last", true, [](uint32_t self, uint32_t) {
             // "dir last" compares two components: the direction chosen by the AI and the last one
             // kept for movement. Both have to be set for them to agree.
             get<AIComponent>(self).dir = kCompassN;
             get<MoveComponent>(self).lastDir = kCompassN;
         }},

        {"if  vector none", true, nothing},
        {"if  vector x > 1", true, [](uint32_t self, uint32_t) { get<AIComponent>(self).vector = V3f(2, 0, 0); }},
        {"if  vector 2,0,0", true, [](uint32_t self, uint32_t) { get<AIComponent>(self).vector = V3f(2, 0.5f, 0); }},
        {"if  vector any", true, [](uint32_t self, uint32_t) { get<AIComponent>(self).vector = V3f(0, 0, 1); }},

        {"if  timer begin", true, nothing},
        {"if  timer end", true, withTimer(AIComponent::kTimerRanOut)},
        {"if  timer < 3", true, nothing},
        {"if  timer < 3", true, withTimer(AIComponent::kTimerRanOut)},
        {"if  timer < 3", false, withTimer(5)},
        {"if  timer > 3", true, withTimer(5)},
        {"if  timer <", false, withTimer(-1)},

        {"if  mode 2", true, [](uint32_t self, uint32_t) { get<AIComponent>(self).mode = 2; }},
        {"if  mode 2.4", true, [](uint32_t self, uint32_t) { get<AIComponent>(self).mode = 2; }},
        {"if  mode 3", false, [](uint32_t self, uint32_t) { get<AIComponent>(self).mode = 2; }},

        // hp 6 of 16 quarters: fractions of the maximum, else hearts.
        {"if  hp < 0.5", true, nothing},
        {"if  hp > 0.25", true, nothing},
        {"if  hp < 2", true, nothing},
        {"if  hp < 1.5", false, nothing},
        {"if  hp 1.5", true, nothing},
        {"if  hp < 2", false, noHealth},
        {"if  invincible", false, nothing},
        {"if  invincible", true, [](uint32_t self, uint32_t) { get<HealthComponent>(self).invincibleTimer = 1; }},
        {"if  shield none", true, noHealth},
        {"if  shield 1", true, [](uint32_t self, uint32_t) { get<HealthComponent>(self).shieldHp = 4; }},
        {"if  shield any", false, nothing},

        {"if  position x < 200", true, nothing},
        {"if  position y 160", true, nothing},
        {"if  position 160,160,0", true, nothing},
        {"if  position 150,160,0", false, nothing},
        {"if  position edge", false, nothing},
        {"if  position edge", true, [](uint32_t self, uint32_t) { get<PositionComponent>(self).pos.x = -5; }},
        {"if  speed < 2", true, nothing},
        {"if  speed 1", true, nothing},
        {"if  speed > 1", false, nothing},
        {"if  visible 0", true, nothing},
        {"if  visible 1", false, nothing},

        {"if  category foe", true, nothing},
        {"if  category friend,foe", true, nothing},
        {"if  category friend", false, nothing},
        {"if  category any", true, nothing},
        {"if  mask move static", true, nothing},
        {"if  mask move ~static", false, nothing},
        {"if  mask collision friend", false, nothing},
        {"if  flags health noLock", false, nothing},
        {"if  flags health ~noLock", true, nothing},
        {"if  flags collision trackTouching", true,
         [](uint32_t self, uint32_t) { get<CollisionComponent>(self).flags = CollisionComponent::kTrackTouching; }},
        {"if  collision", false, nothing},
        {"if  collision", true,
         [](uint32_t self, uint32_t) { get<CollisionComponent>(self).flags = CollisionComponent::kContacted; }},
        {"if  collision foe", false, nothing},
        {"if  collision foe", true, targetAt(165, 162)},
        {"if  collision move", true, [](uint32_t, uint32_t) { thing(V3f(158, 158, 0), kStatic); }},

        // Counting the other foes: only the target.
        {"if  count foe 1", true, nothing},
        {"if  count foe < 2", true, nothing},
        {"if  count foe > 1", false, nothing},
        {"if  alive foe 0", true, [](uint32_t, uint32_t t) { get<HealthComponent>(t).hp = 0; }},
        {"if  active foe 0", true,
         [](uint32_t, uint32_t t) { get<CollisionComponent>(t).flags = CollisionComponent::kUntargetable; }},
        {"if  alive foe 1", true,
         [](uint32_t, uint32_t t) { get<CollisionComponent>(t).flags = CollisionComponent::kUntargetable; }},
        {"if  count Grub 1", true, [](uint32_t, uint32_t t) { attach(t, new NameComponent("Grub")); }},
        {"if  count Grub 1", false, nothing},

        {"if  touching not 4", true, nothing},
        {"if  touching not 4", false, touching(4, false)},
        {"if  touching n", true, touching(4, false)},
        {"if  touching 8", true, touching(8, false)},
        {"if  touching 10", false, nothing},
        {"if  lastTouching 2", true, touching(2, true)},
        {"if  lastTouching 2", false, touching(2, false)},

        {"if  skin none", true, nothing},
        {"if  skin any", false, nothing},
        {"if  path none", true, nothing},
        {"if  path any", true, [](uint32_t self, uint32_t) { get<AIComponent>(self).path.emplace_back(1, 2); }},
        {"if  quantity bomb 3", true, [](uint32_t, uint32_t) { gametest::addHero({{Constants::getItemType("bomb"), 3}}); }},
        {"if  quantity bomb > 2", true, [](uint32_t, uint32_t) { gametest::addHero({{Constants::getItemType("bomb"), 3}}); }},
        {"if  quantity bomb < 3", false, [](uint32_t, uint32_t) { gametest::addHero({{Constants::getItemType("bomb"), 3}}); }},
        {"if  area lock", false, nothing},
        {"if  area styleChar 0", true, nothing},
        {"if  area styleChar a", false, nothing},
        {"if  area flags locked", true, [](uint32_t, uint32_t) { Area::area().addFlags(0x40); }},
        {"if  area flags locked", false, nothing},

        {"if  offscreen", false, nothing},
        {"if  offscreen", true, [](uint32_t self, uint32_t) { get<PositionComponent>(self).pos.x = -7; }},
        {"if  offscreen", false, [](uint32_t self, uint32_t) { get<PositionComponent>(self).pos.x = -6; }},
        {"if  offscreen", true, [](uint32_t self, uint32_t) { get<PositionComponent>(self).pos.y = 330; }},
        {"if  music stopped", true, nothing},
        {"if  music playing", false, nothing},
        {"if  music paused", false, nothing},
        {"if  psychedelic", false, nothing},
        {"if  none Grub", true, nothing},
        {"if  any Grub", false, nothing},
        {"if  button", false, nothing},
    };
    for (const Case& c : cases) {
        // Each row starts from an empty world. Foes, static things or heroes left by an earlier
        // setup would upset rows such as "count foe 1" or "has-nearer foe", which depend on
        // exactly who is there.
        Entity::destroyAll();
        CollisionSystem::clearCache();
        // The bomb rows each add a hero, and these lists are kept apart from the entities, so they
        // are emptied here as well. Otherwise they could still name heroes that were just
        // destroyed.
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        // One row makes the target the player, and the next expects the same question to be false.
        // The player's id therefore has to be reset between rows.
        Game::setMyPlayerEid(0, 0);
        // Undoes the 0x40 set for "area flags locked", which the row after it expects to be gone.
        Area::area().clearFlags(~0ull);
        const uint32_t self = creature("");
        const uint32_t target = foe(V3f(190, 160, 0));
        ai(self).target = target;
        // Runs after the target is linked, so that a setup such as noTarget can undo the link or
        // change the finished creatures.
        c.setup(self, target);
        // Cleared a second time because setups write positions and flags straight into components
        // or add new bodies. Without this, a condition could be answered from what was cached
        // while the creatures were being made.
        CollisionSystem::clearCache();
        EXPECT_EQ(run(c.text, self), c.expected) << c.text;
    }
}

// Chance is checked in two ways: by wide bands around an expected count, and by rewinding the
// table so that two forms of a node see the same draws.
TEST_F(AIBehave_, RandomForms)
{
    const uint32_t eid = creature("");
    int often = 0;
    for (int step = 0; step < 12000; ++step) {
        often += run("if  rand 2", eid) ? 1 : 0;
    }
    // One in 120 over 12000 steps gives about 100 hits. The band of 61 to 149 leaves room for the
    // spread of the draws but still catches a rate that is half or double.
    EXPECT_GT(often, 60) << "about one step in 120";
    EXPECT_LT(often, 150);

    // At intelligence 1 the "intelligent" end of a range is its far end,
    // drawn from the same entry of the table.
    int same = 0;
    for (unsigned i = 0; i < 1024; ++i) {
        setDrandIndex(i);
        const bool plain = run("if  rand 4", eid);
        // Rewinding to the same entry is what makes the two answers comparable. Without it the
        // second form would draw from later entries and could differ by chance.
        setDrandIndex(i);
        const bool ranged = run("if  rand 2-4 intelligent", eid);
        EXPECT_EQ(plain, ranged) << i;
        same += plain ? 1 : 0;
    }
    // Guards against empty agreement: if both forms were false at every index, the comparisons
    // above would pass without showing anything.
    EXPECT_GT(same, 0);

    // At half intelligence "rand smart" should hold about half the time, near 1000 of 2000,
    // whereas the rows of the Conditions test expect a plain yes at the creature's starting value.
    ai(eid).intelligence = 0.5;
    int smart = 0;
    for (int step = 0; step < 2000; ++step) {
        smart += run("if  rand smart", eid) ? 1 : 0;
    }
    EXPECT_GT(smart, 800);
    EXPECT_LT(smart, 1200);
}

// behave() works its way down the tree, so the deepest tree is the one that needs the most stack.
// An overflow would most likely crash the whole test program instead of failing one check.
TEST_F(AIBehave_, ATreeAtTheDepthLimitRunsOnASmallStack)
{
    // The deepest tree the parser keeps: sequences down to one condition.
    std::string text;
    for (int depth = 1; depth < AIComponent::kMaxDepth; ++depth) {
        // Each line is one tab deeper than the one before, which makes it that line's only child.
        // With a limit of 3 this would give level1, level2 and then the condition at three tabs.
        text += std::string(static_cast<size_t>(depth), '\t') + "sequence  level" + std::to_string(depth) + "\n";
    }
    text += std::string(static_cast<size_t>(AIComponent::kMaxDepth), '\t') + "if  target none\n";
    const uint32_t eid = creature(text);
    // Stops the test if the parser did not keep the tree, since the runs below would then say
    // nothing about the depth limit.
    ASSERT_TRUE(ai(eid).behavior->isValid());

    // The failing run comes first and the succeeding one second. The label check at the end relies
    // on this order, because a failed sequence writes no label.
    struct Run {
        uint32_t eid;
        bool answer;
    } runs[2] = {{eid, false}, {eid, true}};
    // With a target the innermost "target none" is false, and that answer passes up through each
    // sequence. The second run clears the target and gets true.
    ai(eid).target = foe(V3f(190, 160, 0));
    for (Run& r : runs) {
        if (r.answer) {
            ai(eid).target = 0;
        }
        // A thread with a 256 KiB stack: the walk must fit in it.
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 256 * 1024);
        struct Arg {
            uint32_t eid;
            // Starts as the opposite of the expected answer, so the check fails if the thread does
            // not store a result.
            bool out;
        } arg{r.eid, !r.answer};
        pthread_t thread;
        // pthread_create takes a plain function pointer, so the lambda captures nothing and gets
        // its data through the void pointer. arg lives in this loop pass, which is why the thread
        // has to be joined before the pass ends.
        ASSERT_EQ(pthread_create(
                      &thread, &attr,
                      [](void* p) -> void* {
                          auto* a = static_cast<Arg*>(p);
                          System::Ent ent(a->eid);
                          // Runs the creature's own parsed tree, at verbosity 1 so that the
                          // sequences write the labels checked at the end.
                          a->out = behave(Tick::kStep, ent, *Entity::get<AIComponent>(a->eid).behavior, 1, "root");
                          return nullptr;
                      },
                      &arg),
                  0);
        // Waits for the thread before arg.out is read. It also keeps the two runs apart, as both
        // work on the same creature.
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(arg.out, r.answer) << "the innermost condition decides";
    }
    // A sequence writes its label once its child has answered true, so the labels go from the
    // innermost level outward and level1 is the last to be written.
    EXPECT_EQ(ai(eid).label, "level1") << "every level answered, the outermost last";
}

}  // namespace
