// The steering actions of behaviour trees: directions, vectors, slides,
// speeds, jumps, placements, paths, targets, attacks and buttons, each run
// as one node on a creature of the hand-stepped fight.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/systems/AIActionFixture.h"
#include "base/Kit_numbers.h"
#include "support/AllocationCounter.h"
#include "renderer/GXGeometry.h"

namespace {

// Runs behaviour nodes one at a time on hand-placed creatures and checks two results for each: the
// answer, which tells the tree whether the node succeeded, and the fields it left behind. Text
// goes in through run(); wishes come out in the AI component, and movement in the move and
// position components. Nodes with a random part draw from a shared table, so a test rewinds the
// table index, replays the draws itself, rewinds again and then runs the node. The last two tests
// call the action families directly and count allocations over repeated steps.
class AIMoveActions : public AIActionFixture {
protected:
    // The base set-up has to come first, because it makes the area whose margin is then changed.
    // That area is 21 x 20 tiles of 16 units, 336 x 320, so a tile off each side leaves 304 x 288
    // from (16, 16). Its middle is (16 + 152, 16 + 144) = (168, 160), the centre that the
    // direction, random and jump tests count on.
    void SetUp() override
    {
        AIActionFixture::SetUp();
        // The playable rectangle: a tile in from every edge.
        Area::area().margin = gx::Rect(16.0f, 16.0f, 304.0f, 288.0f);
    }

    // The draws a node makes from table index i, replayed beforehand.
    static std::vector<float> draws(unsigned i, int n)
    {
        // The index is set twice: once to read the values, and once to put the table back so that
        // the node run next gets the same ones. A draw made between this call and that run would
        // shift the node's values away from the returned list.
        setDrandIndex(i);
        std::vector<float> out;
        for (int k = 0; k < n; ++k) {
            out.push_back(drandf());
        }
        setDrandIndex(i);
        return out;
    }
};

TEST_F(AIMoveActions, DirectionFormsSetTheWishAndTheFacing)
{
    // startDir matters to the forms that turn the present direction (cw, ccw, opposite) and to the
    // one that keeps it. The other rows start from 0 because their answer comes from somewhere
    // else.
    struct Case {
        const char* line;
        int startDir;
        int expected;
    };
    // The creature stands at (100, 100); its target east of it at (200, 100);
    // the area's centre is (168, 160).
    const Case cases[] = {
        {"dir nw", 0, kCompassNW},
        {"dir last", 0, kCompassSE},  // the facing set below
        {"dir target", 0, kCompassE},
        {"dir center", 0, kCompassNE},
        {"dir cw", kCompassS, kCompassSW},
        {"dir ccw", kCompassS, kCompassSE},
        {"dir opposite", kCompassE, kCompassW},
        {"dir path", 0, kCompassE},       // the first tile lies east
        {"dir sequence", kCompassN, kCompassN},  // no direction: kept
    };
    const uint32_t eid = creature(V3f(100, 100, 0));
    // The target lies due east. The centre is (68, 60) away, close enough to a diagonal to count
    // as north-east.
    ai(eid).target = creature(V3f(200, 100, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ai(eid).dir = c.startDir;
        // The path and the facing are set again for each row, since a row changes both: each form
        // here except "dir path" empties the path, and the facing is overwritten with the new
        // direction. Tile (10, 6) spans x 160 to 176 and y 96 to 112, so from (100, 100) it lies
        // east.
        ai(eid).path = {{10, 6}};
        move(eid).lastDir = kCompassSE;
        EXPECT_TRUE(run(eid, c.line));
        EXPECT_EQ(ai(eid).dir, c.expected);
        EXPECT_EQ(move(eid).lastDir, c.expected) << "every form but none turns the facing";
        EXPECT_EQ(ai(eid).path.empty(), std::string(c.line) != "dir path") << "only following a path keeps it";
    }

    // Kept out of the table because its facing must differ from its direction: the wish is cleared
    // while lastDir stays south-east, so a creature that stops still looks the way it did.
    ai(eid).dir = kCompassN;
    move(eid).lastDir = kCompassSE;
    EXPECT_TRUE(run(eid, "dir none"));
    EXPECT_EQ(ai(eid).dir, kCompassNone);
    EXPECT_EQ(move(eid).lastDir, kCompassSE) << "none leaves the facing";

    // Only the directions the input allows.
    Entity::getWritable<InputComponent>(eid).flags = 1u << kCompassE | 1u << kCompassN;
    // Clockwise from north comes north-east, but its bit is not set, so the turn ends at east, the
    // next direction that is allowed.
    ai(eid).dir = kCompassN;
    EXPECT_TRUE(run(eid, "dir cw"));
    EXPECT_EQ(ai(eid).dir, kCompassE);
}

TEST_F(AIMoveActions, ReflectSlidesAlongOneTouchedSideAndTurnsAtACorner)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    auto& collision = Entity::getWritable<CollisionComponent>(eid);
    // The touching slots mean something just when the component tracks them, so this first run,
    // before the flag is set, has to leave the diagonal as it is.
    ai(eid).dir = kCompassNE;
    EXPECT_TRUE(run(eid, "dir reflect"));
    EXPECT_EQ(ai(eid).dir, kCompassNE) << "without tracked touching nothing changes";

    collision.flags |= CollisionComponent::kTrackTouching;
    // The slots are indexed by compass direction. A diagonal loses the part that runs into the
    // touched side: north-east against an east wall keeps north and flips east to west. With both
    // sides touched, both parts flip. A straight direction has no second part to slide along, so
    // it reverses even with nothing touched.
    struct Case {
        int dir;
        std::vector<int> touched;
        int expected;
    };
    const Case cases[] = {
        {kCompassNE, {}, kCompassNE},
        {kCompassNE, {kCompassE}, kCompassNW},         // a wall to the east
        {kCompassNE, {kCompassN}, kCompassSE},         // a ceiling
        {kCompassNE, {kCompassN, kCompassE}, kCompassSW},  // a corner
        {kCompassE, {}, kCompassW},                    // straight ones turn round
    };
    for (const Case& c : cases) {
        collision.touching.fill(0);
        // Zero in a slot means nothing is touched there, and 99 is just a nonzero entry. Clearing
        // all slots first keeps one row's walls out of the next.
        for (int slot : c.touched) {
            collision.touching[static_cast<size_t>(slot)] = 99;
        }
        ai(eid).dir = c.dir;
        EXPECT_TRUE(run(eid, "dir reflect"));
        EXPECT_EQ(ai(eid).dir, c.expected) << "from " << c.dir;
    }
}

TEST_F(AIMoveActions, RandomDirectionOfAFoeInTheMiddleAvoidsItsWayAndWhereItGotStuck)
{
    const uint32_t foe = creature(V3f(168, 160, 0));  // x = w, y = h exactly
    std::set<int> seen;
    // A single draw shows one outcome, so the node runs from 64 places in the table and the set of
    // results is compared. That catches a missing candidate as well as a forbidden one. The
    // direction goes back to south before each run, because the way it is going is what gets left
    // out.
    for (unsigned i = 0; i < 64; ++i) {
        setDrandIndex(i * 7);
        ai(foe).dir = kCompassS;
        run(foe, "dir rand");
        seen.insert(ai(foe).dir);
    }
    EXPECT_EQ(seen, (std::set<int>{kCompassSW, kCompassW})) << "south, west, south-west less the way it goes";

    // Stuck going west too: one candidate left, so a random allowed
    // direction joins it, and the current one can come back.
    Entity::getWritable<InputComponent>(foe).flags = 1u << kCompassS | 1u << kCompassSW | 1u << kCompassW;
    // South is out as the present way and west as a stuck one, which leaves south-west alone. The
    // extra pick comes from the three allowed directions without those exclusions, so south and
    // west can both turn up again.
    move(foe).stucks.emplace_back(kCompassW, 0.0);
    seen.clear();
    for (unsigned i = 0; i < 64; ++i) {
        setDrandIndex(i * 7);
        ai(foe).dir = kCompassS;
        run(foe, "dir rand");
        seen.insert(ai(foe).dir);
    }
    EXPECT_EQ(seen, (std::set<int>{kCompassS, kCompassSW, kCompassW}));

    // Nothing left at all: a random allowed one.
    Entity::getWritable<InputComponent>(foe).flags = 1u << kCompassS;
    // South is the one allowed direction and also the present one, so the exclusions empty the
    // list. The node still has to give a usable direction, hence south again.
    ai(foe).dir = kCompassS;
    run(foe, "dir rand");
    EXPECT_EQ(ai(foe).dir, kCompassS);

    // Anything else picks among all eight.
    const uint32_t friendly = creature(V3f(168, 160, 0), kFriend);
    // Same spot, but a friend instead of a foe, and no present direction. More runs are made here,
    // as eight outcomes need more draws to all show up than two or three do.
    seen.clear();
    for (unsigned i = 0; i < 200; ++i) {
        setDrandIndex(i * 5);
        ai(friendly).dir = kCompassNone;
        run(friendly, "dir rand");
        seen.insert(ai(friendly).dir);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST_F(AIMoveActions, VectorFormsKeepTheirDrawOrder)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    ai(eid).target = creature(V3f(200, 100, 0));
    // A reference into the component, so that each row can set the vector beforehand and read the
    // result through the same name.
    V3f& v = ai(eid).vector;

    std::vector<float> d = draws(40, 2);
    EXPECT_TRUE(run(eid, "vector rand,rand,0"));
    EXPECT_EQ(v, V3f(d[0], d[1], 0)) << "x draws first, then y";

    // Unlike the form with commas, the bare word gives a vector of unit length and takes its draws
    // the other way round: the first is y, the second x. Swapping them would change what a given
    // table index produces. The 7 put into z shows that this form leaves the height part alone.
    d = draws(90, 2);
    v.z = 7;
    EXPECT_TRUE(run(eid, "vector rand"));
    V2f unit(d[1], d[0]);
    unit.normalize();
    EXPECT_EQ(v, V3f(unit.x, unit.y, 7)) << "the second draw is x";

    struct Case {
        const char* line;
        V3f before;
        V3f after;
    };
    const Case cases[] = {
        {"vector 1,0.5,0", V3f(9, 9, 9), V3f(1, 0.5f, 0)},
        {"vector none", V3f(1, 2, 3), V3f(0, 0, 0)},
        {"vector opposite", V3f(1, -2, 3), V3f(-1, 2, 3)},
        {"vector reflect", V3f(1, -2, 3), V3f(1, -2, 3)},  // no tracked touching
        {"vector target", V3f(0, 0, 5), V3f(1, 0, 5)},
        {"vector hero", V3f(1, 2, 3), V3f(1, 2, 3)},
        {"vector 4", V3f(1, 2, 3), V3f(1, 2, 3)},  // a number is no vector text
    };
    // Forms that cannot be applied still answer true and leave the vector as it was, so a sequence
    // goes on past them. "vector target" gives the unit direction, (100, 0) becoming (1, 0), and
    // keeps z at 5.
    for (const Case& c : cases) {
        v = c.before;
        EXPECT_TRUE(run(eid, c.line)) << c.line;
        EXPECT_EQ(v, c.after) << c.line;
    }

    // A reversed spiral, an eighth of a second in, twice as fast: a quarter
    // turn back.
    ai(eid).elapsed = 0.125;
    // 0.125 s at speed 2 is a quarter of a turn. The y part comes out at 0.707 rather than 1, the
    // same factor that scales depth in the leap to the centre. Both parts are compared with a
    // tolerance because the angle goes through floating-point trigonometry.
    EXPECT_TRUE(run(eid, "vector spiral 2 1"));
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.707f, 1e-6f);

    Entity::removeComponent(MoveComponent::cid, eid);
    EXPECT_FALSE(run(eid, "vector none")) << "nothing to steer";
}

TEST_F(AIMoveActions, VelocitySpeedAndAcceleration)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    MoveComponent& m = move(eid);
    // Three different speeds, so that a result scaled by the wrong axis would show.
    m.speed = V3f(60, 50, 100);

    EXPECT_TRUE(run(eid, "velocity 30,-40"));
    EXPECT_EQ(m.slide, V2f(30, -40));
    EXPECT_EQ(m.decel, 1.0f);
    // The trailing comma is what makes this text instead of a number. "20," fills both parts,
    // while the plain "5" below succeeds without touching the slide.
    EXPECT_TRUE(run(eid, "velocity 20,"));
    EXPECT_EQ(m.slide, V2f(20, 20)) << "one number for both";
    EXPECT_TRUE(run(eid, "velocity 5"));
    EXPECT_EQ(m.slide, V2f(20, 20)) << "a number is no velocity text";

    // The fixed 5 in the middle uses up no draw, so z takes the one right after x. The sideways
    // part is x times the speed of 60. The upward part is (0.5z + 0.5) times 100, so a draw of 0
    // still gives 50, half the full speed.
    setDrandIndex(300);
    const float x = drandf();
    const float z = drandf01();
    setDrandIndex(300);
    m.zVelocity = 0;
    EXPECT_TRUE(run(eid, "velocity rand,5,rand"));
    EXPECT_EQ(m.slide, V2f(x * 60, 5));
    EXPECT_EQ(m.zVelocity, (0.5f * z + 0.5f) * 100);

    // "none" has to stop a rise as well as a slide, so zStep gets a value first to show that it is
    // cleared along with zVelocity.
    m.zStep = 3;
    EXPECT_TRUE(run(eid, "velocity none"));
    EXPECT_EQ(m.slide, V2f(0, 0));
    EXPECT_EQ(m.zVelocity, 0.0f);
    EXPECT_EQ(m.zStep, 0.0f);

    EXPECT_TRUE(run(eid, "speed 0.5"));
    EXPECT_EQ(m.speedScale, 0.5f);
    // The wave forms take their time from the behaviour's elapsed seconds, so half a second is set
    // by hand. The operand is handed to the wave as its second argument.
    ai(eid).elapsed = 0.5;
    EXPECT_TRUE(run(eid, "speed sine 2"));
    EXPECT_EQ(m.speedScale, Kit::sineWave(0.5f, 2.0f));
    EXPECT_TRUE(run(eid, "speed triangle 2"));
    EXPECT_EQ(m.speedScale, 0.5f);
    EXPECT_FALSE(run(eid, "speed")) << "needs an operand";

    // Starts from a nonzero acceleration to show that the node drops it to 0 and stores the
    // operand as the duration.
    m.accel = 0.8f;
    EXPECT_TRUE(run(eid, "accel 0.3"));
    EXPECT_EQ(m.accelDuration, 0.3f);
    EXPECT_EQ(m.accel, 0.0f);
}

TEST_F(AIMoveActions, JumpToTheCentreTeleportsOrLeapsWhereTheCreatureFits)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    // The box is 10 deep, so the position that centres it is 160 - 5 = 155. Setting lastPos as
    // well keeps the teleport from looking like a step of 55 units.
    EXPECT_TRUE(run(eid, "jump Center"));
    EXPECT_EQ(position(eid).pos, V3f(168, 155, 0)) << "the middle, less half its depth; z kept";
    EXPECT_EQ(position(eid).lastPos, position(eid).pos) << "no movement is seen";

    position(eid).pos = position(eid).lastPos = V3f(100, 100, 0);
    // With a range the creature leaps instead, and its position does not change yet. The way to go
    // is (68, 55), and the slide is ten times that, with y divided by 0.707 first: 680 and about
    // 778. The distance is about 87, so a range of 500 allows the leap and 20 refuses it.
    EXPECT_TRUE(run(eid, "jump Center 500"));
    EXPECT_EQ(position(eid).pos, V3f(100, 100, 0));
    EXPECT_EQ(move(eid).zVelocity, 200.0f);
    EXPECT_EQ(move(eid).slide, V2f(680, 55 / 0.707f * 10));
    EXPECT_FALSE(run(eid, "jump Center 20")) << "too far";

    // A wall on the centre: nowhere to go. A dead creature there does not
    // count.
    const uint32_t wall = source(CollisionComponent::kStatic, 0, V3f(168, 150, 0));
    EXPECT_FALSE(run(eid, "jump Center"));
    // Without its collision component the wall no longer takes up the centre, so the corpse put
    // there next is the one thing being tested.
    Entity::removeComponent(CollisionComponent::cid, wall);
    const uint32_t corpse = fighter(4, CollisionComponent::kStatic, 0, V3f(168, 150, 0));
    health(corpse).hp = 0;
    EXPECT_TRUE(run(eid, "jump Center"));

    // Entities of a name, near enough.
    attach(creature(V3f(130, 100, 0)), new NameComponent("Perch"));
    // Back to the start, since the jump just made moved the creature to the centre. From here the
    // perch is 30 units away.
    position(eid).pos = V3f(100, 100, 0);
    EXPECT_TRUE(run(eid, "jump Perch"));
    EXPECT_EQ(position(eid).pos, V3f(130, 100, 0));
    EXPECT_FALSE(run(eid, "jump Nowhere"));
    EXPECT_TRUE(run(eid, "jump 0")) << "not a hop, not a name: nothing";
}

TEST_F(AIMoveActions, AHopProbesItsLandingPoint)
{
    // North-east of the middle, far from the area's origin, where a probe
    // scaled from the absolute position would look tens of units away.
    const uint32_t eid = creature(V3f(280, 260, 0));
    // Full mass keeps the hop on the ground, which separates the sideways slide from the upward
    // speed. The lighter creature below gets both.
    Entity::getWritable<CollisionComponent>(eid).mass = 1.0f;
    const float s = 20;
    const float pi = 3.14159265358979f;
    setDrandIndex(500);
    // Repeats the node's own draws for its first try. They sit in separate statements so that
    // their order is fixed. Before the second draw shifts it, the angle runs from pi, west,
    // towards 3/2 pi, south: from this corner that leads back to the middle.
    const float spread = drandf01();
    const float first = pi + spread * pi / 2 + drandf() * pi / 4;
    const V2f v(std::cos(first) * s, std::sin(first) * s);

    // Something stands where the first hop would land.
    source(CollisionComponent::kStatic, 0, V3f(280 + v.x, 260 + v.y + 5, 0));
    // Rewound once more, because working out the expected angle used up the same draws that the
    // node must now start from.
    setDrandIndex(500);
    EXPECT_TRUE(run(eid, "jump 20"));
    EXPECT_NE(move(eid).slide, v * 4.0f) << "the blocked landing point is refused";
    // The slide is four times the hop, 80 for a hop of 20. Whichever later try was taken, the
    // length must still match; just the angle may differ. Dividing by 4 gives back the landing
    // offset, which is then probed to prove that the spot is free.
    EXPECT_NEAR(move(eid).slide.length(), 4 * s, 1e-3f);
    EXPECT_EQ(move(eid).zVelocity, 0.0f) << "too heavy to leave the ground";
    const V2f landing = move(eid).slide / 4.0f;
    EXPECT_EQ(CollisionSystem::getCollision(eid, CollisionComponent::kStatic,
                                            V3f(280 + landing.x, 260 + landing.y + 5, 0), V3f(10, 10, 10)),
              0u);

    // Without the obstacle the first attempt stands; light ones leave the
    // ground.
    const uint32_t light = creature(V3f(280, 40, 0));
    setDrandIndex(500);
    EXPECT_TRUE(run(light, "jump 20"));
    EXPECT_EQ(move(light).zVelocity, 80.0f);
    // A nonzero zStep stands for a creature already off the ground.
    move(light).zStep = 2;
    EXPECT_FALSE(run(light, "jump 20")) << "no hop in the air";
}

TEST_F(AIMoveActions, PositionFormsPlaceWithoutMovement)
{
    const uint32_t eid = creature(V3f(100, 100, 4));
    struct Case {
        const char* line;
        V3f expected;
    };
    const Case cases[] = {
        {"position x 50", V3f(50, 100, 4)},
        {"position y 70", V3f(100, 70, 4)},
        {"position z 9", V3f(100, 100, 9)},
        {"position 2b,3b,0", V3f(32, 48, 0)},
        {"position hero 3", V3f(100, 100, 4)},
    };
    for (const Case& c : cases) {
        position(eid).pos = V3f(100, 100, 4);
        // A wrong lastPos goes in before each row, so that a form which moved pos alone would
        // fail. The "hero" row leaves the place as it is, yet lastPos still has to catch up with
        // it. In "2b,3b,0" the b counts tiles of 16, giving 32 and 48.
        position(eid).lastPos = V3f(0, 0, 0);
        EXPECT_TRUE(run(eid, c.line)) << c.line;
        EXPECT_EQ(position(eid).pos, c.expected) << c.line;
        EXPECT_EQ(position(eid).lastPos, c.expected) << c.line;
    }
    Entity::removeComponent(MoveComponent::cid, eid);
    EXPECT_FALSE(run(eid, "position x 1"));
}

TEST_F(AIMoveActions, PathNeedsATargetAndNoneForgetsIt)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    ai(eid).path = {{1, 1}, {2, 2}};
    // A valid area is set first, so that "none" can be seen to replace it with the invalid one.
    // The failed search before it must leave both the tiles and the area.
    ai(eid).pathArea = V3i::ZERO;
    EXPECT_FALSE(run(eid, "path target")) << "no target";
    EXPECT_EQ(ai(eid).path.size(), 2u) << "a failed search keeps the fields";
    EXPECT_TRUE(run(eid, "path none"));
    EXPECT_TRUE(ai(eid).path.empty());
    EXPECT_EQ(ai(eid).pathArea, V3i::INVALID);
    EXPECT_TRUE(run(eid, "path bogus"));

    // A target across open ground: a path of tiles, found here.
    ai(eid).target = creature(V3f(200, 150, 0));
    // Resets the pathfinding timer, so that the timing of an earlier search has no bearing on this
    // one. The path must end on the target's tile: 200 / 16 is 12.5 and 150 / 16 is 9.375, hence
    // (12, 9).
    Area::resetPathfindTimer();
    EXPECT_TRUE(run(eid, "path target"));
    ASSERT_FALSE(ai(eid).path.empty());
    EXPECT_EQ(ai(eid).path.back(), (std::pair<int, int>(12, 9)));
    EXPECT_EQ(ai(eid).pathArea, V3i::ZERO);
    EXPECT_TRUE(run(eid, "dir path 2"));
    EXPECT_FALSE(ai(eid).path.empty()) << "following keeps it";
    EXPECT_EQ(ai(eid).dir, kCompassNE);
}

TEST_F(AIMoveActions, TargetChoosingForms)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    AIComponent& mind = ai(eid);

    // Choosing among no candidates clears the target but succeeds.
    mind.target = 77;
    EXPECT_TRUE(run(eid, "target rand neutral"));
    EXPECT_EQ(mind.target, 0u);
    EXPECT_EQ(mind.targetFilter, CollisionComponent::kNeutral);
    EXPECT_FALSE(run(eid, "target rand")) << "needs a filter";

    EXPECT_TRUE(run(eid, "target hero"));
    EXPECT_EQ(mind.target, Game::getMyPlayerEid(0));
    EXPECT_TRUE(run(eid, "target none"));
    EXPECT_EQ(mind.target, 0u);

    // The nearest living, awake, targetable one.
    const uint32_t far = fighter(4, kFriend, 0, V3f(200, 100, 0));
    const uint32_t dead = fighter(4, kFriend, 0, V3f(110, 100, 0));
    health(dead).hp = 0;
    const uint32_t unlocked = fighter(4, kFriend, 0, V3f(112, 100, 0));
    health(unlocked).flags |= HealthComponent::kNoLock;
    const uint32_t hidden = fighter(4, kFriend, 0, V3f(114, 100, 0));
    collision(hidden).flags |= CollisionComponent::kUntargetable;
    const uint32_t asleep = fighter(4, kFriend, 0, V3f(116, 100, 0));
    attach(asleep, new AIComponent()).flags = AIComponent::kDormant;
    const uint32_t near = fighter(4, kFriend, 0, V3f(150, 100, 0));
    CollisionSystem::clearCache();  // as a step's collisions would
    EXPECT_TRUE(run(eid, "target nearest friend"));
    EXPECT_EQ(mind.target, near);
    // No cache is cleared after this change, so the choice has to look at hit points when it is
    // made. Once far is dead too, the node still succeeds and keeps the old target, unlike "rand",
    // which clears it.
    health(near).hp = 0;
    EXPECT_TRUE(run(eid, "target nearest friend"));
    EXPECT_EQ(mind.target, far);
    health(far).hp = 0;
    EXPECT_TRUE(run(eid, "target nearest friend"));
    EXPECT_EQ(mind.target, far) << "nobody left: unchanged";

    // The keeper has no hit points left at this point: choosing by name does not ask for a living
    // target. A name that is not found fails and keeps the target.
    attach(near, new NameComponent("Keeper"));
    EXPECT_TRUE(run(eid, "target named Keeper"));
    EXPECT_EQ(mind.target, near);
    EXPECT_EQ(mind.targetFilter, 0u) << "a name is no filter";
    EXPECT_FALSE(run(eid, "target named Nobody"));
    EXPECT_EQ(mind.target, near);

    EXPECT_FALSE(run(eid, "target bogus"));
}

TEST_F(AIMoveActions, TargetFormsActOnTheTarget)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    const uint32_t other = creature(V3f(200, 100, 0));
    attach(other, new HealthComponent(12, 12, 0.0, 0, 0));
    auto& gear = attach(other, new GearComponent());
    gear.active = true;
    EXPECT_FALSE(run(eid, "target mode 3")) << "no target yet";
    ai(eid).target = other;

    // The mode is rounded, not cut off: 2.6 becomes 3.
    EXPECT_TRUE(run(eid, "target mode 2.6"));
    EXPECT_EQ(ai(other).mode, 3);
    EXPECT_TRUE(run(eid, "target mask move foe,static"));
    EXPECT_EQ(move(other).mask, kFoe | CollisionComponent::kStatic) << "replaced, not combined";
    EXPECT_TRUE(run(eid, "target mask collision friend"));
    EXPECT_EQ(collision(other).mask, kFriend);
    EXPECT_FALSE(run(eid, "target mask move")) << "needs the words";
    EXPECT_TRUE(run(eid, "target speed 0.25"));
    EXPECT_EQ(move(other).speedScale, 0.25f);
    // One unit in the text is worth four hit points, so -1 takes 12 down to 8.
    EXPECT_TRUE(run(eid, "target hp -1"));
    EXPECT_EQ(hp(other), 8);

    // A piece of gear is marked ready beforehand, because the node has to stop it as well as fill
    // the button cooldowns.
    gear.equipped[2] = 16;  // the top hat on a slot
    gear.ready[2] = true;
    EXPECT_TRUE(run(eid, "target timers 1.5"));
    EXPECT_EQ(Entity::get<InputComponent>(other).cooldowns[0], 1.5);
    EXPECT_EQ(Entity::get<InputComponent>(other).cooldowns[5], 1.5);
    EXPECT_FALSE(gear.ready[2]);

    // A pull towards the creature, weakened by the target's mass.
    collision(other).mass = 0.5f;
    move(other).accel = 1.0f;
    EXPECT_TRUE(run(eid, "target vector target 100"));
    EXPECT_EQ(move(other).slide, V2f(-50, 0));
    EXPECT_EQ(move(other).accel, 0.0f);
}

TEST_F(AIMoveActions, TargetAreaMakesOneMarkerTheAreaOwns)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    EXPECT_TRUE(run(eid, "target area bossRoom"));
    const uint32_t marker = ai(eid).target;
    ASSERT_NE(marker, 0u);
    // The name is built from the area's position and the word, and the second run looks it up by
    // that name. A change to its format would make a new marker each time instead of finding this
    // one.
    EXPECT_EQ(Entity::get<NameComponent>(marker).name, "TargetArea 0 0 0 bossRoom");
    EXPECT_FALSE(Entity::get<PositionComponent>(marker).empty());
    const auto& owned = Area::area().entities;
    EXPECT_NE(std::find(owned.begin(), owned.end(), marker), owned.end());

    ai(eid).target = 0;
    EXPECT_TRUE(run(eid, "target area bossRoom"));
    EXPECT_EQ(ai(eid).target, marker) << "found again by name";
}

TEST_F(AIMoveActions, AttackFacesTheTargetFirst)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    ai(eid).target = creature(V3f(100, 40, 0));
    // The turn comes before the check for an attack, so a node that fails still leaves the
    // creature facing south, towards its target.
    EXPECT_FALSE(run(eid, "attack")) << "no attack to start";
    EXPECT_EQ(ai(eid).dir, kCompassS);
    EXPECT_EQ(move(eid).lastDir, kCompassS);
    attach(eid, new AttackComponent(kFoe, kFriend, 2, 0.1, 0.2, V3f(12, 8, 4), V3f(6, 10, 4)));
    EXPECT_TRUE(run(eid, "attack"));
}

TEST_F(AIMoveActions, AButtonIsHeldForItsTime)
{
    const uint32_t eid = creature(V3f(100, 100, 0));
    auto& input = Entity::getWritable<InputComponent>(eid);
    EXPECT_TRUE(run(eid, "button b 0.5"));
    EXPECT_TRUE(input.isButtonDown(kButtonB, true));
    // Half a second is 30 steps, so the time is up here, but the button is still in the state of a
    // fresh press. No input step runs in this test, so the state is moved on by hand, and the
    // release comes with the next step.
    steps(30);
    EXPECT_TRUE(input.isButtonDown(kButtonB, true)) << "a press is not released in the tick it went down";
    input.states[kButtonB] = InputComponent::kHeld;  // as the input step moves it on
    steps(1);
    EXPECT_FALSE(input.isButtonDown(kButtonB, true)) << "released as soon as it may be";

    // A word that names no button presses up.
    EXPECT_TRUE(run(eid, "button bogus 1"));
    EXPECT_TRUE(input.isButtonDown(kButtonUp, true));
    EXPECT_FALSE(run(eid, "button a 0")) << "no time to hold it";
}

TEST_F(AIMoveActions, EveryActionWordHasItsNode)
{
    // The action words of the behaviour language: each is run by exactly one
    // family, on a creature that has every component an action may touch.
    const char* const actions[] = {
        "attack", "category", "speed", "dir", "button", "delay", "target", "screen", "sound", "music",
        "spawn", "timer", "remove", "visible", "face", "animate", "launch", "shield", "lock", "unlock",
        "position", "hp", "mask", "unmask", "flags", "jump", "lens", "skin", "vector", "velocity",
        "frequency", "mode", "path", "accel", "rumble", "explode", "special", "scale", "opacity"};
    for (const char* word : actions) {
        SCOPED_TRACE(word);
        const Node n = node(word);
        ASSERT_TRUE(n.isValid());
        // A new creature for each word, since some actions change or remove parts of the one they
        // act on.
        const uint32_t eid = creature(V3f(100, 100, 0));
        attach(eid, new HealthComponent(8, 8, 0.0, 0, 0));
        System::Ent ent(eid);
        bool answer = false;
        // A family returns whether the word is its own and reports success separately through
        // answer. Many bare words fail for lack of an operand, so answer is not checked. Adding
        // the three results calls all the families and would show a word claimed twice as 2.
        const int families = static_cast<int>(AIBehave::moveAction(Tick::kStep, ent, n, 0, "root", answer)) +
                             static_cast<int>(AIBehave::spawnAction(Tick::kStep, ent, n, 0, "root", answer)) +
                             static_cast<int>(AIBehave::stateAction(Tick::kStep, ent, n, 0, "root", answer));
        EXPECT_EQ(families, 1);
    }
    // Control and condition words, and words that only serve as operands,
    // belong to no family.
    for (const char* word : {"sequence", "if", "continue", "move", "near", "input", "hero2"}) {
        const uint32_t eid = creature(V3f(100, 100, 0));
        System::Ent ent(eid);
        // Starts as true so that a family which declines the word but still writes a failure would
        // be caught.
        bool answer = true;
        const Node n = node(word);
        EXPECT_FALSE(AIBehave::moveAction(Tick::kStep, ent, n, 0, "root", answer) ||
                     AIBehave::spawnAction(Tick::kStep, ent, n, 0, "root", answer) ||
                     AIBehave::stateAction(Tick::kStep, ent, n, 0, "root", answer))
            << word;
        EXPECT_TRUE(answer) << word << ": untouched";
    }
}

TEST_F(AIMoveActions, SteeringEveryStepAllocatesNothingOnceWarm)
{
    // Without a working counter the comparison with zero at the end would prove nothing, so the
    // test is skipped.
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "only the sanitized build counts allocations";
    }
    const char* const lines[] = {"target nearest friend", "target rand foe", "dir target", "dir rand",
                                 "vector target", "vector rand,0.5,0", "velocity rand,10", "speed sine 2",
                                 "dir center", "accel 0.2"};
    // Parsed ahead of time, because reading the text allocates and would be counted against the
    // steps.
    std::vector<Node> nodes;
    for (const char* line : lines) {
        nodes.push_back(node(line));
    }
    std::vector<uint32_t> creatures;
    for (int i = 0; i < 30; ++i) {
        // The first five are friends and the other 25 foes, so that both filters find candidates.
        creatures.push_back(creature(V3f(20.0f + 10.0f * i, 50.0f + 7.0f * i, 0), i < 5 ? kFriend : kFoe));
        attach(creatures.back(), new HealthComponent(8, 8, 0.0, 0, 0));
    }
    CollisionSystem::clearCache();
    const auto oneStep = [&] {
        for (uint32_t eid : creatures) {
            for (const Node& n : nodes) {
                run(eid, n);
            }
        }
    };
    // Two uncounted rounds let caches and buffers grow to their working size before the counter
    // starts.
    oneStep();
    oneStep();
    testsupport::AllocationCount counter;
    for (int i = 0; i < 10; ++i) {
        oneStep();
    }
    EXPECT_EQ(counter.allocations(), 0u);
    // Guards against an empty success: nodes that found nobody to pick would not allocate either.
    EXPECT_NE(ai(creatures.back()).target, 0u) << "the steps did choose";
}

}  // namespace
