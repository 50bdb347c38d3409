/*
 * Drives the movement, door and player-placing services against a small world of hand-built
 * entities. The fixture empties the shared static state, adds one area and makes it the current
 * one; the tests then put boxes, a hero or doors into it, call a service directly and read the
 * result back from components, queued effects and story statuses. Door tests build on the same
 * fixture and advance time themselves, one sixtieth of a second per step. Much of this state is
 * global, so cases that share a test either reset it between rounds or clear the parts they reuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_random.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/DoorComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "game/AreaTestSupport.h"
#include "systems/CollisionSystem.h"
#include "systems/DoorSystem.h"
#include "systems/MoveSystem.h"
#include "systems/StorySystem.h"
#include "support/Owned.h"

namespace {

constexpr uint64_t kStatic = CollisionComponent::kStatic;

// Entities, queued effects and story statuses are static, so they are cleared both before and
// after each test. SetUp has to add the area before it sets the world position, because that
// position is taken from the area.
class MoveWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        Area::blockSize = V3f(16, 16, 16);
        area = &gametest::addArea(V3i(0, 0, 1));
        worldstate::world.pos = area->pos;
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        gametest::clearEntities();
        // Taking the effects also empties their queue; without this, dust or footprints left by
        // one case would be counted in the next.
        Anims::takeEffects();
        StorySystem::clear();
    }
    // Builds the smallest thing that can be collided with: a position and a collision box with an
    // empty mask. The mask is what the entity reacts to, so the box can block others by its
    // category while reacting to nothing itself.
    static uint32_t box(const V3f& pos, const V3f& size, uint64_t category)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        Entity::addComponent(CollisionComponent::cid, eid, new CollisionComponent(category, 0, size, 0, 0));
        return eid;
    }
    // Hero 0 and the player: a friend with an active inventory.
    static uint32_t player(const V3f& pos, const std::map<ItemType, int>& counts = {})
    {
        // The hero is registered twice, in the scene's list of heroes and as player 0, since
        // services may look it up either way. A test that calls this again without a reset has to
        // empty the hero lists itself.
        const uint32_t eid = box(pos, V3f(12, 8, 16), CollisionComponent::kFriend);
        auto* gear = new GearComponent();
        gear->active = true;
        gear->counts = counts;
        Entity::addComponent(GearComponent::cid, eid, gear);
        Entity::addComponent(MoveComponent::cid, eid, new MoveComponent(kStatic, gx::Vec2(60, 60), 0.1, 0.1));
        System::Ent hero(eid);
        GameScene::addHero(hero);
        Game::setMyPlayerEid(eid, 0);
        return eid;
    }
    // Gives a writable reference, so assigning to it moves the entity at once, without any
    // collision check.
    static V3f& pos(uint32_t eid) { return Entity::getWritable<PositionComponent>(eid).pos; }
    static int count(const std::vector<Anims::Effect>& effects, const std::string& kind)
    {
        int n = 0;
        for (const auto& e : effects) {
            n += kind == e.kind ? 1 : 0;
        }
        return n;
    }

    Area* area = nullptr;
};

// ---- knock-back, speeds, footsteps, free positions ------------------------------------------------

TEST_F(MoveWorld, KnockBackStopsTheTargetAndRaisesDustByItsStrength)
{
    // Each case starts from a moving target with a button held down, so that cleared values can be
    // told from values that were zero all along.
    struct Case {
        V3f from;
        float strength, resist;
        uint64_t flags;
        int puffs;         // -1: no dust at all
        bool inputKept;
    };
    // The target stands at (100, 100, 0), so a blow from x = 90 pushes east with 400 and lifts
    // with 50. Both expected counts agree with one puff per full 50 of length: 403.1 / 50 gives 8,
    // and 50 / 50 gives 1.
    const Case cases[] = {
        {{90, 100, 0}, 400, 0, 0, 8, false},  // |(400, 0, 50)| is about 403.1
        {{90, 100, 0}, 400, 1, 0, -1, false},  // resisted whole: nothing moves
        {{100, 100, 0}, 400, 0, 0, 1, false},  // from its own spot: only the lift, 50
        {{90, 100, 0}, 400, 0, MoveComponent::kStunResist, 8, true},
    };
    for (const Case& c : cases) {
        reset();
        const uint32_t eid = box(V3f(100, 100, 0), V3f(8, 8, 8), CollisionComponent::kFoe);
        // The test keeps this pointer after handing the component over, and reads the changes
        // through it.
        auto* move = new MoveComponent(kStatic, gx::Vec2(60, 60), 0.1, 0.1);
        move->flags = c.flags;
        move->accel = 1;
        move->applyMomentum(kCompassE, 0.5);
        Entity::addComponent(MoveComponent::cid, eid, move);
        auto* input = new InputComponent();
        input->active = true;
        input->setButtonDown(kButtonLeft, true);
        Entity::addComponent(InputComponent::cid, eid, input);

        System::Ent target(eid);
        MoveSystem::knockBack(target, 0, c.from, c.strength, c.resist);
        // These hold in every case, even when the blow is resisted whole: a resist of 1 removes
        // the push and the dust but still stops the target and drops its button. Only the stun
        // resistance flag keeps the input.
        EXPECT_EQ(move->accel, 0.0f);
        EXPECT_EQ(move->momentum, 0.0);
        EXPECT_EQ(move->momentumDir, kCompassNone);
        EXPECT_EQ(input->isButtonDown(kButtonLeft, true), c.inputKept);
        const auto effects = Anims::takeEffects();
        if (c.puffs < 0) {
            EXPECT_EQ(count(effects, "knockbackDust"), 0);
        } else {
            ASSERT_EQ(count(effects, "knockbackDust"), 1);
            // The check above ensures the list is not empty, so back() may be used; the dust is
            // expected to be the last effect queued.
            EXPECT_EQ(effects.back().count, c.puffs);
        }
    }
    // A target without movement is not touched.
    const uint32_t rock = box(V3f(0, 0, 0), V3f(8, 8, 8), kStatic);
    System::Ent still(rock);
    MoveSystem::knockBack(still, 0, V3f(5, 0, 0), 400, 0);
    EXPECT_TRUE(Anims::takeEffects().empty());
}

TEST_F(MoveWorld, TheHerosSpeedFollowsSwordTopHatAndBoots)
{
    ValTree tree("profile", "Vod");
    tree.addChild("attributes.move.speed", "100,100,100");
    tree.addChild("attributes.move.accelDuration", "0.5");
    struct Case {
        std::map<ItemType, int> counts;
        bool swordReady;
        float speed;
        double accel;
    };
    // With the profile's speed of 100, carrying neither item 9 nor item 16 gives 85, item 9 not
    // ready 107, and item 9 ready or item 16 100. Each item 49 adds 15 percent: 0.85 x 115 = 97.75
    // with one, 1.00 x 130 = 130 with two. The acceleration time of 0.5 becomes 0.59, or 0.52 once
    // item 49 is carried.
    const Case cases[] = {
        {{}, false, 85, 0.5 * 1.18},
        {{{49, 1}}, false, 0.85f * 115, 0.5 * 1.04},
        {{{9, 1}}, false, 107, 0.5},
        {{{9, 1}}, true, 100, 0.5 * 1.18},
        {{{16, 1}}, false, 100, 0.5 * 1.18},
        {{{9, 1}, {49, 2}}, true, 130, 0.5 * 1.04},
    };
    for (const Case& c : cases) {
        reset();
        const uint32_t eid = player(V3f(50, 50, 0), c.counts);
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(tree));
        GearComponent& gear = Entity::getWritable<GearComponent>(eid);
        // Slot 0 names item 9 in every case, even where the counts lack it. The first case
        // therefore also shows that an equipped slot without the item in the inventory does not
        // give the speed of 107.
        gear.equipped[0] = 9;
        gear.ready[0] = c.swordReady;
        System::Ent hero(eid);
        MoveSystem::setState(hero);
        const MoveComponent& move = Entity::get<MoveComponent>(eid);
        EXPECT_NEAR(move.speed.x, c.speed, 1e-3);
        EXPECT_NEAR(move.speed.z, c.speed, 1e-3);
        EXPECT_NEAR(move.accelDuration, c.accel, 1e-6);
        EXPECT_NEAR(move.footstepDuration, 0.3, 1e-6);
        // Masking with 0x80e compares just these four bits, so the service may set others without
        // failing the test.
        EXPECT_EQ(move.mask & 0x80e, uint64_t(0x80e));  // static, water, sky, switch
    }
}

TEST_F(MoveWorld, FootstepsAlternateFeetEveryPeriodWhileWalking)
{
    const uint32_t eid = player(V3f(50, 50, 0));
    MoveComponent& move = Entity::getWritable<MoveComponent>(eid);
    move.footstepDuration = 0.3f;
    move.flags |= MoveComponent::kFootprints;
    move.dir = kCompassE;
    System::Ent walker(eid);
    std::vector<bool> prints;  // left foot?
    int firstStep = -1;
    // Forty steps last 0.67 s, long enough for the prints at steps 18 and 36 but not for a third
    // at step 54.
    for (int i = 1; i <= 40; ++i) {
        pos(eid).x += 1;  // walking
        MoveSystem::playFootsteps(walker, 1.0 / 60);
        for (const auto& e : Anims::takeEffects()) {
            if (std::string(e.kind) == "footprint") {
                prints.push_back(e.count == 1);
                firstStep = firstStep < 0 ? i : firstStep;
            }
        }
        // Bringing lastPos up to date after each call leaves a difference of exactly one unit for
        // the next one, as a steady walk would.
        Entity::getWritable<PositionComponent>(eid).lastPos = pos(eid);
    }
    // The first at 0.3 s (the 18th step, give or take the float sum), right
    // foot first, then every 0.3 s the other.
    EXPECT_NEAR(firstStep, 18, 1);
    EXPECT_EQ(prints, (std::vector<bool>{false, true}));

    // Standing: the timer and the foot start over.
    move.footstepSound = 3;
    move.dir = kCompassNone;
    MoveSystem::playFootsteps(walker, 1.0 / 60);
    EXPECT_EQ(move.footstepTimer, 0.0f);
    EXPECT_EQ(move.flags & MoveComponent::kRightFoot, 0u);
    EXPECT_EQ(move.footstepSound, -1);
}

TEST_F(MoveWorld, FreePositionsPreferThePointThenTheNearestInnerTile)
{
    const V3f size(12, 8, 16);
    // The point itself, when free, wins even over a free tile centre there.
    const gx::Vec2 tile = Area::getTilePos(5, 5);
    // Lies 4 units off the tile centre and at height 7, so a result snapped to the tile or to the
    // ground would differ from it.
    const V3f onTile(tile.x, tile.y + 4, 7);
    EXPECT_EQ(MoveSystem::getAnyValidPosition(0, onTile, size, kStatic, false), onTile);

    // Blocked: the nearest tile whose box is free, z kept.
    box(V3f(100, 100, 0), V3f(40, 40, 40), kStatic);
    const V3f found = MoveSystem::getAnyValidPosition(0, V3f(100, 110, 3), size, kStatic, false);
    // The obstacle starts at z = 0, so the spot is tested at ground level rather than at the
    // height of 3 that the search hands back.
    EXPECT_EQ(CollisionSystem::getCollision(0, kStatic, V3f(found.x, found.y, 0), size), 0u);
    EXPECT_EQ(found.z, 3.0f);
    EXPECT_LT(std::hypot(found.x - 100, found.y - 110), 40.0f);

    // Without edges, the outer ring is never chosen and exits block.
    const float w = area->size.x;
    // The wished point lies outside the area, beyond its first corner. With the outer ring
    // excluded, the nearest candidate is tile (1, 1); with edges allowed it is tile (0, 0).
    const V3f corner = MoveSystem::getAnyValidPosition(0, V3f(-50, -50, 0), size, kStatic, false);
    int x = 0;
    int y = 0;
    Area::getTilePos(corner, x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    const gx::Vec2 exitTile = Area::getTilePos(1, 1);
    // The mask passed to the search holds just kStatic, yet the exit still makes the tile unusable
    // when edges are off. This keeps a placed entity from landing on a way out.
    box(V3f(exitTile.x, exitTile.y, 0), V3f(8, 8, 8), CollisionComponent::kExit);
    const V3f besideExit = MoveSystem::getAnyValidPosition(0, V3f(-50, -50, 0), size, kStatic, false);
    EXPECT_FALSE(besideExit == corner);
    const V3f withEdges = MoveSystem::getAnyValidPosition(0, V3f(-50, -50, 0), size, kStatic, true);
    Area::getTilePos(withEdges, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // Nothing free: (0, 0, 0), and the entity stays where it was.
    box(V3f(w / 2, 0, 0), V3f(w * 2, area->size.y * 2, 40), kStatic);
    EXPECT_EQ(MoveSystem::getAnyValidPosition(0, V3f(60, 60, 5), size, kStatic, true), V3f(0, 0, 0));
    const uint32_t stuck = box(V3f(60, 60, 5), size, CollisionComponent::kFoe);
    // A caller can tell failure by the false result. The size is checked too, because a failed
    // search must leave the entity's box at its own 12 x 8 x 16 whatever the last argument was.
    EXPECT_FALSE(MoveSystem::setAnyValidPosition(stuck, kStatic, true, V3f(2, 2, 0)));
    EXPECT_EQ(pos(stuck), V3f(60, 60, 5));
    EXPECT_EQ(Entity::get<CollisionComponent>(stuck).size, size);

    // Without a collision box there is nothing to place.
    const uint32_t bare = Entity::create();
    Entity::addComponent(PositionComponent::cid, bare, new PositionComponent(V3f(60, 60, 0)));
    // Counts as success although the big box above covers this place: with no collision box of its
    // own, the entity cannot be in conflict and is left where it is.
    EXPECT_TRUE(MoveSystem::setAnyValidPosition(bare, kStatic, true, V3f(0, 0, 0)));
    EXPECT_EQ(pos(bare), V3f(60, 60, 0));
}

TEST_F(MoveWorld, TrampledGrassGoesAndNowAndThenHidesADiamondOrAHeart)
{
    // Tufts shown on a stage of their own: with no play scene there is no
    // flattened copy, only the tuft's end and the drop.
    auto stage = testsupport::retained(gx::Node::create());
    // Lays all tufts on the trampler's own spot, so a single call to trample reaches every one of
    // them, and returns how many items of each type were dropped. The fixed seed makes each run
    // repeatable, and both runs draw from the same start.
    const auto trampleTufts = [&](int hp, int tufts) {
        Entity::dealloc();
        CollisionSystem::clearCache();
        // The area's list is filled by hand below, and trample removes the trodden tufts from it,
        // so each run has to start with it empty.
        area->entities.clear();
        seedDrands(11);
        const uint32_t trampler = box(V3f(100, 100, 0), V3f(12, 8, 16), CollisionComponent::kFriend);
        Entity::addComponent(HealthComponent::cid, trampler, new HealthComponent(hp, 12, 0, 0, 0));
        Entity::addComponent(MoveComponent::cid, trampler, new MoveComponent(kStatic, gx::Vec2(60, 60), 0.1, 0.1));
        std::vector<uint32_t> grass;
        for (int i = 0; i < tufts; ++i) {
            const uint32_t tuft = box(V3f(100, 100, 0), V3f(8, 8, 8), CollisionComponent::kGround);
            auto* render = new RenderComponent();
            render->sprite = new Sprite();
            stage->addChild(render->sprite);
            Entity::addComponent(RenderComponent::cid, tuft, render);
            area->entities.push_back(tuft);
            grass.push_back(tuft);
        }
        // One already flattened (turned) is left as it is.
        Entity::get<RenderComponent>(grass.front()).sprite->setRotation(30);
        System::Ent ent(trampler);
        MoveSystem::trample(*area, ent);
        EXPECT_EQ(std::count(area->entities.begin(), area->entities.end(), grass.front()), 1);
        for (size_t i = 1; i < grass.size(); ++i) {
            EXPECT_EQ(std::count(area->entities.begin(), area->entities.end(), grass[i]), 0) << "tuft " << i;
        }
        std::map<ItemType, int> drops;
        for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
            ++drops[Entity::get<ItemComponent>(eid).type];
            // Drops are scattered a little around their tuft: up to 4 units in x and 3 in y.
            const V3f& at = Entity::get<PositionComponent>(eid).pos;
            EXPECT_LE(std::fabs(at.x - 100), 4.0f);
            EXPECT_LE(std::fabs(at.y - 100), 3.0f);
        }
        // The sprites are children of the shared stage, so they are taken off it before the next
        // run adds its own.
        stage->removeAllChildren();
        return drops;
    };
    // About one tuft in fifty drops; a heart only for a hurt trampler.
    const std::map<ItemType, int> whole = trampleTufts(12, 1001);
    EXPECT_EQ(whole.count(1), 0u);
    EXPECT_GE(whole.at(2), 8);
    EXPECT_LE(whole.at(2), 40);
    const std::map<ItemType, int> hurt = trampleTufts(4, 1001);
    EXPECT_GE(hurt.at(1), 1);
    EXPECT_GE(hurt.at(2), 8);
    EXPECT_LE(hurt.at(1) + hurt.at(2), 40);
}

// ---- doors ------------------------------------------------------------------------------------------

class Doors : public MoveWorld {
protected:
    // Settings go in as text, the way DoorComponent reads them from its data. The movement of 24
    // in y means a door placed at y = 300 stands open at y = 324, and the duration of 0.5 s is 30
    // steps.
    static uint32_t door(const V3f& at, CompassDir side, float open = 40, float close = 60)
    {
        ValTree data;
        data.addChild("openDistance", std::to_string(open));
        data.addChild("closeDistance", std::to_string(close));
        data.addChild("duration", "0.5");
        data.addChild("movement", "0,24,0");
        const uint32_t eid = box(at, V3f(32, 16, 16), kStatic);
        auto* component = new DoorComponent(data);
        component->dir = side;
        component->placePos = at;
        Entity::addComponent(DoorComponent::cid, eid, component);
        return eid;
    }
    static DoorComponent& doorOf(uint32_t eid) { return Entity::getWritable<DoorComponent>(eid); }
    // Runs the door step as the main loop does, before the player's update.
    static void step(uint32_t playerEid)
    {
        // Tests move and destroy boxes between steps, so collisions found earlier must be
        // forgotten before the doors look at their doorways again. As the tick comes before
        // openDoors, a slide started in one step first advances in the next.
        CollisionSystem::clearCache();
        DoorSystem::tick(1.0 / 60);
        DoorSystem::openDoors(playerEid);
    }
};

TEST_F(Doors, OpenAndCloseDistancesAreComparedStrictly)
{
    // Between the two distances a door keeps its state: at 50 a closed door stays closed and an
    // open one stays open. The gap prevents a player standing on the border from setting the door
    // going back and forth.
    struct Case {
        float distance;
        bool startOpen;
        bool moves;
    };
    const Case cases[] = {
        {39.9f, false, true}, {40, false, false},  // opens only nearer than 40
        {59.9f, true, false}, {60, true, true},    // closes at 60 or more
    };
    for (const Case& c : cases) {
        reset();
        const uint32_t d = door(V3f(168, 200, 0), kCompassN);
        const uint32_t p = player(V3f(168, 200 - c.distance, 0));
        // Without this step openDoors would take the door for one in a newly shown area and stand
        // it open at once, as DoorsByTheEntryStandOpenWhenTheAreaAppears checks.
        DoorSystem::tick(1.0 / 60);  // its first step takes the closed position
        doorOf(d).open = c.startOpen;
        DoorSystem::openDoors(p);
        EXPECT_EQ(doorOf(d).timer > 0, c.moves) << c.distance;
    }
}

TEST_F(Doors, ADoorSlidesOverItsDurationAndThenChangesItsCategory)
{
    const uint32_t d = door(V3f(168, 200, 0), kCompassN);
    doorOf(d).categoryOpened = CollisionComponent::kNeutral;
    const uint32_t p = player(V3f(168, 180, 0));
    // One step starts the slide, thirty make up the 0.5 s, and one is to spare for rounding in the
    // summed time.
    for (int i = 0; i < 32; ++i) {  // 0.5 s and the step that starts it
        step(p);
    }
    EXPECT_TRUE(doorOf(d).open);
    EXPECT_EQ(pos(d), V3f(168, 224, 0));
    EXPECT_EQ(Entity::get<CollisionComponent>(d).category, CollisionComponent::kNeutral);

    // A creature in the doorway keeps it open; gone, the door closes.
    pos(p) = V3f(168, 100, 0);
    const uint32_t foe = box(V3f(168, 200, 0), V3f(8, 8, 8), CollisionComponent::kFoe);
    step(p);
    EXPECT_EQ(doorOf(d).timer, 0.0);
    Entity::destroyNow(foe);
    step(p);
    EXPECT_GT(doorOf(d).timer, 0.0);
    for (int i = 0; i < 31; ++i) {
        step(p);
    }
    EXPECT_FALSE(doorOf(d).open);
    EXPECT_EQ(pos(d), V3f(168, 200, 0));
    // Closing gives back the category the box was made with, so the door blocks the way again.
    EXPECT_EQ(Entity::get<CollisionComponent>(d).category, kStatic);
}

TEST_F(Doors, OneKeyOpensBothHalvesOfADoubleDoor)
{
    Area& north = gametest::addArea(V3i(0, 1, 1));
    // Each area has its own record of the passage. Unlocking has to change both, or the door would
    // be locked again when seen from the other side.
    area->doors = {DungeonDoor(1, kDoorLocked, area->pos, north.pos)};
    north.doors = {DungeonDoor(1, kDoorLocked, north.pos, area->pos)};
    const ItemType key = Constants::getItemTypeForDungeonKey(1, 1);
    const uint32_t left = door(V3f(160, 300, 0), kCompassN);
    const uint32_t right = door(V3f(192, 300, 0), kCompassN);
    for (uint32_t d : {left, right}) {
        doorOf(d).item = key;
        doorOf(d).locked = true;
    }
    // In a straight line the left half is about 30.4 away and the right half about 40.4, just
    // beyond the opening distance of 40. The right half must therefore be unlocked through its
    // partner.
    const uint32_t p = player(V3f(165, 270, 0), {{key, 2}});
    step(p);
    EXPECT_TRUE(StorySystem::getStatus("doorUnlocked"));
    EXPECT_FALSE(StorySystem::getStatus("doorLocked"));
    EXPECT_FALSE(doorOf(left).locked);
    EXPECT_FALSE(doorOf(right).locked);
    EXPECT_GT(doorOf(left).timer, 0.0);
    EXPECT_EQ(Entity::get<GearComponent>(p).count(key), 1);  // spent
    EXPECT_EQ(area->getDoor(kCompassN).type, kDoorUnlocked);
    EXPECT_EQ(north.getDoor(kCompassS).type, kDoorUnlocked);
}

TEST_F(Doors, ALockedRoomKeepsItsKeyDoorUntilTheChallengeIsDone)
{
    Area& north = gametest::addArea(V3i(0, 1, 1));
    area->doors = {DungeonDoor(1, kDoorLocked, area->pos, north.pos)};
    north.doors = {DungeonDoor(1, kDoorLocked, north.pos, area->pos)};
    // The locked room and the living foe added below hold the door shut, although the player
    // carries two matching keys.
    area->flags |= kFlagLocked;
    const ItemType key = Constants::getItemTypeForDungeonKey(1, 1);
    const uint32_t d = door(V3f(168, 300, 0), kCompassN);
    doorOf(d).item = key;
    doorOf(d).locked = true;
    // The door shows a sprite, which flashes when the door refuses.
    gx::Node* stage = gx::Node::create();
    stage->retain();
    auto* shown = new RenderComponent();
    shown->sprite = new Sprite();
    stage->addChild(shown->sprite);
    Entity::addComponent(RenderComponent::cid, d, shown);
    // Stands far from the door, so it counts as the room's challenge and not as a creature in the
    // doorway.
    const uint32_t foe = box(V3f(50, 50, 0), V3f(8, 8, 8), CollisionComponent::kFoe);
    Entity::addComponent(AIComponent::cid, foe, new AIComponent(kMoodAlert));
    Entity::addComponent(HealthComponent::cid, foe, new HealthComponent(4, 4, 0.5, 0, 0));
    const uint32_t p = player(V3f(168, 280, 0), {{key, 2}});

    step(p);
    EXPECT_TRUE(StorySystem::getStatus("doorLocked"));
    // Lets the first status run out, so the check after the next step would notice a second
    // report.
    StorySystem::tick(1.0 / 60);
    step(p);
    EXPECT_FALSE(StorySystem::getStatus("doorLocked")) << "told once per approach";
    EXPECT_TRUE(doorOf(d).locked);
    EXPECT_TRUE(doorOf(d).lockReported);
    EXPECT_EQ(Entity::get<GearComponent>(p).count(key), 2);
    EXPECT_NE(shown->sprite->getActionByTag(Anims::kFlashTag), nullptr);
    shown->sprite->stopAllActions();  // the action manager would keep the sprite
    Entity::removeComponent(RenderComponent::cid, d);
    stage->release();

    // Health of zero is enough to end the challenge; the foe need not be destroyed. The player has
    // not moved, so the door also opens without a new approach, and spends one key.
    Entity::getWritable<HealthComponent>(foe).hp = 0;
    step(p);
    EXPECT_TRUE(StorySystem::getStatus("doorUnlocked"));
    EXPECT_FALSE(doorOf(d).locked);
    EXPECT_EQ(Entity::get<GearComponent>(p).count(key), 1);
}

TEST_F(Doors, DoorsByTheEntryStandOpenWhenTheAreaAppears)
{
    const uint32_t plain = door(V3f(168, 300, 0), kCompassN);
    const uint32_t locked = door(V3f(200, 300, 0), kCompassN);
    doorOf(locked).locked = true;
    const uint32_t stayOpen = door(V3f(232, 300, 0), kCompassN);
    doorOf(stayOpen).flags = DoorComponent::kStayOpen;
    const uint32_t far = door(V3f(168, 30, 0), kCompassS);
    // The plain door is about 59 away, beyond its normal opening distance of 40 but inside the
    // wider range used on entry. The southern door is about 222 away and stays shut.
    const uint32_t p = player(V3f(200, 250, 0));  // within 2 x 60 of the three northern doors

    DoorSystem::openDoors(p);  // before any door step: a new area
    EXPECT_TRUE(doorOf(plain).open);
    // No tick has run, so openDoors itself must record the closed position before it shifts the
    // door by 24. The door jumps there without sliding.
    EXPECT_EQ(doorOf(plain).basePos, V3f(168, 300, 0));
    EXPECT_EQ(pos(plain), V3f(168, 324, 0));
    EXPECT_EQ(Entity::get<CollisionComponent>(plain).category, 0u);
    for (uint32_t d : {locked, stayOpen, far}) {
        EXPECT_FALSE(doorOf(d).open) << d;
    }
}

TEST_F(Doors, SwitchDoorsAreTintedFromTheSwitchColourTurnedHalfACircle)
{
    area->colors = {gx::Color3B(1, 1, 1), gx::Color3B(1, 1, 1), gx::Color3B(1, 1, 1), gx::Color3B(255, 0, 0)};
    Area& north = gametest::addArea(V3i(0, 1, 1));
    area->doors = {DungeonDoor(9, kDoorLocked, area->pos, north.pos)};  // condition 9: the first switch
    const ItemType aSwitch = Constants::getItemTypeForDungeonKey(1, 9);
    ASSERT_TRUE(Constants::isSwitch(aSwitch));
    EXPECT_EQ(Constants::getItemColor(aSwitch), gx::Color3B(255, 0, 0));  // the area's key colour

    for (int held : {0, 1}) {
        // Both rounds add a hero without a reset between them. The lists are emptied so that the
        // first hero, who holds no switch, is not still found in the second round.
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        player(V3f(20, 20, 0), {{aSwitch, held}});
        const uint32_t d = door(V3f(168, 300, 0), kCompassNone);
        // The component takes the sprite's reference; it counts as shown
        // only while the sprite stands in a tree.
        Sprite* sprite = new Sprite();
        auto stage = testsupport::retained(gx::Node::create());
        stage->addChild(sprite);
        auto* render = new RenderComponent();
        render->sprite = sprite;
        Entity::addComponent(RenderComponent::cid, d, render);
        // The door was made with no direction, item or lock. All three must come from here: the
        // side from the position in the area, the item from the area's door record, and the lock
        // from whether the hero holds the switch.
        DoorComponent::setDataWithPos(d, ValTree(), V3f(168, 300, 0), *area);
        EXPECT_EQ(doorOf(d).dir, kCompassN);
        EXPECT_EQ(doorOf(d).item, aSwitch);
        EXPECT_EQ(doorOf(d).locked, held == 0);
        // Red turned to cyan, saturation 0.2, value 0.85.
        const gx::Color3B tint = render->baseColor;
        // Cyan at value 0.85 gives 0.85 x 255 = 217 for green and blue; a saturation of 0.2 lowers
        // red to 217 x 0.8 = 173.
        EXPECT_NEAR(tint.r, 173, 1);
        EXPECT_NEAR(tint.g, 217, 1);
        EXPECT_NEAR(tint.b, 217, 1);
        EXPECT_EQ(sprite->getColor(), tint);
        Entity::destroyNow(d);
    }
}

TEST_F(Doors, SwitchDoorsTellTheStoryWhenTheyRefuseAndWhenTheyOpen)
{
    const ItemType aSwitch = Constants::getItemTypeForDungeonKey(1, 9);
    for (int held : {0, 1}) {
        reset();
        const uint32_t d = door(V3f(168, 300, 0), kCompassN);
        doorOf(d).item = aSwitch;
        doorOf(d).locked = held == 0;
        const uint32_t p = player(V3f(168, 280, 0), {{aSwitch, held}});
        // The player is 20 away, near enough to open the door, so the lock alone decides. Switch
        // doors report through statuses of their own, and the one used for key doors must stay
        // unset.
        step(p);
        EXPECT_EQ(StorySystem::getStatus("bossDoorLocked"), held == 0);
        EXPECT_EQ(StorySystem::getStatus("bossDoorUnlocked"), held == 1);
        EXPECT_FALSE(StorySystem::getStatus("doorLocked"));
        EXPECT_EQ(doorOf(d).timer > 0, held == 1);
    }
}

TEST_F(Doors, LockingARoomTwiceLocksOnce)
{
    const uint32_t d = door(V3f(168, 300, 0), kCompassN);
    // Runs before the key door exists, so just the first door has taken its closed position when
    // the room is locked.
    DoorSystem::tick(1.0 / 60);
    const uint32_t keyDoor = door(V3f(200, 300, 0), kCompassN);
    doorOf(keyDoor).item = Constants::getItemTypeForDungeonKey(1, 1);
    doorOf(keyDoor).locked = true;
    const uint32_t before = Entity::count();
    DoorSystem::lockDoors(*area, true);
    EXPECT_TRUE(StorySystem::getStatus("regularDoorLocked"));
    EXPECT_TRUE(doorOf(d).locked);
    EXPECT_TRUE(DoorSystem::isLocked());
    // One blocker for two doors: the key door was locked already and gets none. Comparing the
    // count again after the second call shows that no blocker is added twice.
    EXPECT_EQ(Entity::count(), before + 1);  // the doorway's blocker
    StorySystem::tick(1.0 / 60);
    DoorSystem::lockDoors(*area, true);
    EXPECT_EQ(Entity::count(), before + 1);
    EXPECT_FALSE(StorySystem::getStatus("regularDoorLocked"));
    DoorSystem::lockDoors(*area, false);
    EXPECT_TRUE(StorySystem::getStatus("regularDoorUnlocked"));
    EXPECT_TRUE(doorOf(keyDoor).locked) << "its side of the area is still locked";
    EXPECT_FALSE(doorOf(d).locked);
    // The key door stays locked when the room is released, so it is removed first to leave no
    // locked door for isLocked to find.
    Entity::destroyNow(keyDoor);
    EXPECT_FALSE(DoorSystem::isLocked());
}

}  // namespace

namespace {

// ---- the player's starting place ----------------------------------------------------------------------

class PlayerPlace : public MoveWorld {};

TEST_F(PlayerPlace, ThePlayerStartsNearTheMiddleOnAFreeSpot)
{
    const gx::Vec2 middle = Area::getTilePos(10, 9);
    struct Case {
        uint64_t flags;
        bool blocked;
        V3f expected;  // (0, 0, 0): anywhere free near the middle
        bool lyingDown;
    };
    const Case cases[] = {
        {0, false, V3f(middle.x, middle.y, 0), false},
        {kFlagRefill, false, V3f(middle.x, middle.y - 32, 0), false},
        {kFlagSwordless | kFlagEntrance, false, V3f(middle.x - 12, middle.y - 80, 0), true},
        {0, true, V3f(0, 0, 0), false},
    };
    for (const Case& c : cases) {
        reset();
        // The flags are given when the area is made, so each case needs an area of its own, and
        // the world position has to follow it.
        area = &gametest::addArea(V3i(0, 0, 1), c.flags);
        worldstate::world.pos = area->pos;
        // Starts in the corner, far from every expected place, so a player who was not moved at
        // all would fail the case.
        const uint32_t eid = player(V3f(1, 1, 0));
        Entity::addComponent(InputComponent::cid, eid, new InputComponent());
        Entity::getWritable<InputComponent>(eid).active = true;
        if (c.blocked) {
            // Covers the usual starting point, which forces the search for a free spot; any spot
            // within 40 units of the middle is accepted.
            box(V3f(middle.x, middle.y - 8, 0), V3f(24, 24, 16), kStatic);
        }
        System::Ent e(eid);
        World::setValidPlayerPosition(e);
        const V3f& at = Entity::get<PositionComponent>(eid).pos;
        if (c.blocked) {
            EXPECT_EQ(CollisionSystem::getCollision(e, kStatic), 0u);
            EXPECT_LT(std::hypot(at.x - middle.x, at.y - middle.y), 40.0f);
        } else {
            EXPECT_EQ(at, c.expected);
        }
        EXPECT_EQ((Entity::get<InputComponent>(eid).flags & 512) != 0, c.lyingDown);
    }
}

}  // namespace
