// Secret walls broken open side by side, debris, hidden exits, the fading
// of secrets by the hero's distance and the hour's achievement, on a small
// level of three areas in a row with the real step clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx/Anims.h"
#include "world/Blocks.h"
#include "game/systems/CombatFixture.h"
#include "play/Game_testing.h"
#include "look/Kit_display.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/ExitComponent.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "components/SecretComponent.h"
#include "systems/SecretSystem.h"

namespace {

constexpr int kLevel = 1;
// The areas differ only in x, so west and east are neighbours of the middle one on the same level.
const V3i kHere(1, 1, kLevel);
const V3i kWest(0, 1, kLevel);
const V3i kEast(2, 1, kLevel);

// World points of tiles on the secret bands of a 21 x 20 area below ground:
// the west wall, the east wall, the north wall, and the middle.
const V3f kWestWall(24, 160, 0);
const V3f kEastWall(312, 160, 0);
const V3f kNorthWall(168, 288, 0);
// Half of 21 * 16 and of 20 * 16. The west and east walls are both 144 away (168 - 24 and 312 -
// 168) and the north wall 128 (288 - 160); the reach tests count on these distances.
const V3f kMiddle(168, 160, 0);

// The time lives in a static because handClock is handed over as a plain function pointer and can
// carry no state of its own. Tests set the time by assigning to the returned reference.
Kit::ClockTime& clockNow()
{
    static Kit::ClockTime now{0, 0};
    return now;
}

Kit::ClockTime handClock()
{
    return clockNow();
}

class SecretSystemTest : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        Blocks::alloc(kLevel, 4, 4, 21, 20);
        // Each passage is declared from both of its ends, so a test can check that the far side
        // opens as well. There is no door to the north. The pointer is kept while two more areas
        // are added, so it relies on the container leaving its entries in place.
        here = &addArea(kHere, {DungeonDoor(0, kDoorBombable, kHere, kWest), DungeonDoor(0, kDoorBombable, kHere, kEast)});
        addArea(kWest, {DungeonDoor(0, kDoorBombable, kWest, kHere)});
        addArea(kEast, {DungeonDoor(0, kDoorBombable, kEast, kHere)});
        worldstate::world.pos = kHere;
        _stage = gx::Node::create();
        _stage->retain();
        // Taking the effects also empties the list, so a test sees only those it caused itself.
        Anims::takeEffects();
    }

    void TearDown() override
    {
        CombatFixture::TearDown();
        Lens::clearAll();
        // Running actions hold their sprites: stop them with the tree.
        _stage->removeAllChildrenWithCleanup(true);
        _stage->release();
        Blocks::dealloc();
        // Drops handClock, so no later test reads the time set by hand.
        Kit::setLocalClockSource(nullptr);
        // The frame cache is one for the whole program: frames left in it would be found by later
        // tests under the same names.
        for (const std::string& name : _frames) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        }
    }

    // The bomb's debris: "wallDebris2" below ground and "3" on the
    // overworld, each with frames to show.
    void bombProfile()
    {
        // The # in a format stands for the frame's number, so "Debris#.png" covers Debris0 and
        // Debris1, while "Rock.png" is a single frame.
        frames({"Debris0.png", "Debris1.png", "Rock.png"});
        ValTree bomb;
        bomb.parseData("Bomb\n\tanimations\n\t\twallDebris2\n\t\t\tformat  Debris#.png\n"
                       "\t\t3\n\t\t\tformat  Rock.png\n");
        // parseData hangs the Bomb node under the tree's root, so the first child is the profile's
        // description. The result is dropped: the call is made for the profile it leaves under
        // that name.
        Profile::get("Bomb", bomb.getFirstChild());
    }

    // Frames in the engine's cache under those names (no texture is drawn
    // here).
    void frames(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(gx::SpriteFrame::create("sheet.png", gx::Rect(0, 0, 1, 1)),
                                                                name);
            _frames.push_back(name);
        }
    }

    Area& addArea(const V3i& pos, const std::vector<DungeonDoor>& doors)
    {
        // Areas are keyed by the hash of their position, the way Area::area finds them again. The
        // size matches the one given to Blocks::alloc in SetUp.
        Area& area = worldstate::world.areas.emplace(pos.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, pos, V3i::INVALID, 0, 1.0f, 1.0f);
        area.setDoors(doors);
        return area;
    }

    // A sprite that counts as drawn: it stands in a tree. The component
    // takes the reference new gave.
    RenderComponent& drawn(uint32_t eid)
    {
        Sprite* sprite = new Sprite();
        _stage->addChild(sprite);
        auto& render = attach(eid, new RenderComponent());
        render.sprite = sprite;
        return render;
    }

    // A secret owned by the current area, with a box of that category.
    uint32_t secret(DoorType door, const V3f& pos, bool box = true, uint64_t category = CollisionComponent::kStatic)
    {
        const uint32_t eid = Entity::create();
        attach(eid, new PositionComponent(pos));
        attach(eid, new SecretComponent(door));
        // Without a box the secret is destroyed when broken instead of turning into debris, which
        // the crumbling test uses.
        if (box) {
            attach(eid, new CollisionComponent(category, 0, V3f(16, 16, 16), 0, 0));
        }
        drawn(eid);
        // The system finds secrets through this list and in its order, so the order of calls to
        // this helper decides which wall opens first.
        here->entities.push_back(eid);
        return eid;
    }

    uint32_t hero(const V3f& pos)
    {
        const uint32_t eid = fighter(12, kFriend, 0, pos);
        collision(eid).size = V3f(10, 16, 10);
        System::Ent ent(eid);
        // The hero is now listed in GameScene as well as being an entity, so destroying the entity
        // alone does not undo this helper.
        GameScene::addHero(ent);
        return eid;
    }

    static std::vector<Anims::Effect> wallEffects()
    {
        std::vector<Anims::Effect> out;
        // This drains every kind of effect, not only the walls: a second call returns just what
        // has been added since the first.
        for (const Anims::Effect& e : Anims::takeEffects()) {
            if (std::string(e.kind) == "secretWall") {
                out.push_back(e);
            }
        }
        return out;
    }

    static uint8_t opacity(uint32_t eid) { return Entity::get<RenderComponent>(eid).sprite->getOpacity(); }

    Area* here = nullptr;
    gx::Node* _stage = nullptr;
    std::vector<std::string> _frames;
};

TEST_F(SecretSystemTest, OneBlastReachingTwoSidesOpensThemInTwoPasses)
{
    for (const DoorType type : {kDoorBombable, kDoorSpirit}) {
        SCOPED_TRACE(type);
        for (const V3i& pos : {kHere, kWest, kEast}) {
            // The first round leaves the doors as kDoorSecretOpen, so all three areas get the
            // round's type back before anything is opened.
            for (DungeonDoor& door : Area::area(pos).doors) {
                door.type = type;
            }
        }
        // The third secret is of the other kind and only 128 from the middle, well inside the
        // radius of 200. Nothing but its type can keep it whole.
        const std::vector<uint32_t> made = {secret(type, kWestWall), secret(type, kEastWall),
                                            secret(type == kDoorBombable ? kDoorSpirit : kDoorBombable, kNorthWall)};

        EXPECT_TRUE(SecretSystem::openSecretWall(kMiddle, 200, type));

        EXPECT_EQ(here->getDoor(kCompassW).type, kDoorSecretOpen);
        EXPECT_EQ(here->getDoor(kCompassE).type, kDoorSecretOpen);
        EXPECT_EQ(Area::area(kWest).getDoor(kCompassE).type, kDoorSecretOpen) << "the far side opens too";
        EXPECT_EQ(Area::area(kEast).getDoor(kCompassW).type, kDoorSecretOpen);
        const std::vector<Anims::Effect> walls = wallEffects();
        ASSERT_EQ(walls.size(), 2u);
        // For a wall effect, count carries the compass side and duration the length of the shake.
        EXPECT_EQ(walls[0].count, kCompassW) << "the first secret in the list opens first";
        EXPECT_EQ(walls[1].count, kCompassE);
        EXPECT_EQ(walls[0].duration, type == kDoorSpirit ? 1.0f : 0.0f) << "only a spirit's first wall shakes";
        EXPECT_EQ(walls[1].duration, 0.0f);
        EXPECT_NEAR(walls[0].pos.x, kWestWall.x, 0.01f) << "the burst comes from the wall's middle";
        EXPECT_TRUE(Entity::get<SecretComponent>(made[2]).full()) << "another kind stays whole";

        EXPECT_FALSE(SecretSystem::openSecretWall(kMiddle, 200, type)) << "open sides do not open again";
        steps(1);
        for (const uint32_t eid : made) {
            Entity::destroyNow(eid);
        }
        // Otherwise the next round's list would begin with the ids of destroyed entities.
        here->entities.clear();
    }
}

TEST_F(SecretSystemTest, OnlySecretsStrictlyWithinReachWithAPassageOpen)
{
    const uint32_t north = secret(kDoorBombable, kNorthWall);  // no door to the north
    secret(kDoorBombable, kWestWall);
    // The blast is centred on the north secret itself, so reach cannot be the reason it fails; the
    // missing door is. The west secret is about 193 away and out of the 50.
    EXPECT_FALSE(SecretSystem::openSecretWall(kNorthWall, 50, kDoorBombable)) << "a passage to nowhere";
    // The west wall lies at 168 - 24 = 144, so 144 fails and 145 below succeeds. The north secret
    // is within reach both times, at 128, and must not make the call return true.
    EXPECT_FALSE(SecretSystem::openSecretWall(kMiddle, 144, kDoorBombable)) << "exactly at the radius is out";
    EXPECT_EQ(here->getDoor(kCompassW).type, kDoorBombable);
    EXPECT_TRUE(wallEffects().empty());

    EXPECT_TRUE(SecretSystem::openSecretWall(kMiddle, 145, kDoorBombable));
    EXPECT_EQ(here->getDoor(kCompassW).type, kDoorSecretOpen);
    EXPECT_TRUE(Entity::get<SecretComponent>(north).full()) << "the north wall stays whole";
}

TEST_F(SecretSystemTest, BrokenSecretsCrumbleIntoDebrisOrGo)
{
    bombProfile();
    // Debris takes the third colour. The first two are black, so a tint taken from the wrong entry
    // would show.
    here->colors = {gx::Color3B::BLACK, gx::Color3B::BLACK, gx::Color3B(200, 100, 100)};
    // This is the tile under the west wall's secret: 24 / 16 = 1 and 160 / 16 = 10. The random
    // number sits in the bits from 8 up.
    Blocks::raw(kHere, 1, 10) = 6u << 8;  // rand1 6 picks "wallDebris2"

    const uint32_t boxed = secret(kDoorBombable, kWestWall);
    // One tile below the boxed secret, so still on the west side and broken by the same call.
    const uint32_t loose = secret(kDoorBombable, V3f(24, 144, 0), false);
    const uint32_t top = Entity::create();
    // The name component ties the top to the boxed secret by its id; that link is how the top gets
    // hidden along with its wall.
    attach(top, new NameComponent("WallTop", boxed, 0));
    Sprite* topSprite = drawn(top).sprite;
    Sprite* sprite = Entity::get<RenderComponent>(boxed).sprite;

    EXPECT_TRUE(SecretSystem::deleteSecretEntities(kCompassW));
    EXPECT_EQ(sprite->getGlobalZOrder(), -997.0f) << "debris lies under everything";
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 1) << "it crumbles";
    EXPECT_EQ(sprite->getColor(), ColorHSV::saturate(gx::Color3B(200, 100, 100), 0.123f));
    EXPECT_TRUE(Entity::get<CollisionComponent>(boxed).full()) << "until the next step";

    steps(2);  // asked between steps: done before the second
    EXPECT_FALSE(Entity::exists(loose)) << "a secret without a box goes";
    ASSERT_TRUE(Entity::exists(boxed));
    EXPECT_TRUE(Entity::get<CollisionComponent>(boxed).empty());
    EXPECT_TRUE(Entity::get<SecretComponent>(boxed).empty());
    EXPECT_FALSE(topSprite->isVisible()) << "its wall top is hidden";
    // One secret is destroyed and the other has lost its SecretComponent, so the same side yields
    // nothing a second time.
    EXPECT_FALSE(SecretSystem::deleteSecretEntities(kCompassW)) << "nothing is left to break";
}

TEST_F(SecretSystemTest, DebrisAnimationsFollowTheLevel)
{
    bombProfile();
    struct Case {
        int wall;
        int n;
        bool found;
    };
    // The profile holds just two animations. Wall 1 with 6 finds "wallDebris2" and wall 0 with 7
    // finds "3"; the other pairs lead to names the profile lacks and must give null.
    for (const Case& c : {Case{1, 6, true}, Case{1, 5, false}, Case{1, 3, false}, Case{0, 7, true}, Case{0, 6, false}}) {
        EXPECT_EQ(SecretComponent::getDebrisAnim(c.wall, c.n) != nullptr, c.found) << c.wall << " " << c.n;
    }
}

TEST_F(SecretSystemTest, WallsBesideDebrisAreReframed)
{
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("Wall" + std::to_string(i) + ".png");
    }
    frames(names);
    worldstate::entityData.parseData("wall\n\timages\n\t\tbase  Wall#.png\n");
    struct Case {
        const char* name;
        // Tiles as (x, y) with y growing upwards, so (2, 9) is below the sprite's tile and (2, 11)
        // above it.
        std::vector<std::pair<int, int>> debris;
        std::vector<std::pair<int, int>> walls;  // besides the sprite's own at (2, 10)
        int frame;                               // -1: unchanged
        // A factor on the scale the sprite had before, not the final scale.
        float scaleY;
        float zOffset;
    };
    // Debris below picks the frame by the tile to the east: 1 beside a wall, 9 beside open floor.
    // Debris above squashes the sprite to 0.6, and from two tiles up it does so without a new
    // frame. Debris at the side raises zOffset by 1.
    const Case cases[] = {
        {"debris below, wall east", {{2, 9}}, {{3, 10}}, 1, 1, 0},
        {"debris below, open east", {{2, 9}}, {}, 9, 1, 0},
        {"debris above, wall east", {{2, 11}}, {{3, 10}}, 6, 0.6f, 0},
        {"debris two above", {{2, 12}}, {}, -1, 0.6f, 0},
        {"debris west, upper half, open below", {{1, 10}}, {}, 3, 1, 1},
        {"debris east, upper half, wall below", {{3, 10}}, {{2, 9}}, 8, 1, 1},
        {"no debris", {}, {{3, 10}}, -1, 1, 0},
    };
    const float pixel = static_cast<float>(Kit::pixel());
    for (const Case& c : cases) {
        // Clears the 5 x 5 tiles around (2, 10), which include every tile the cases set, so
        // nothing is left from the case before.
        for (int x = 0; x < 5; ++x) {
            for (int y = 8; y < 13; ++y) {
                Blocks::set(kHere, x, y, 0);
            }
        }
        Blocks::set(kHere, 2, 10, kTileWall);
        for (const auto& t : c.debris) {
            Blocks::set(kHere, t.first, t.second, kTileDebris);
        }
        for (const auto& t : c.walls) {
            Blocks::set(kHere, t.first, t.second, kTileWall);
        }
        // A plain wall: it has no SecretComponent and is not put in here->entities, so it has to
        // be found without the area's list. Its position (40, 160) is tile (2, 10).
        const uint32_t wall = Entity::create();
        attach(wall, new PositionComponent(V3f(40, 160, 0)));
        RenderComponent& look = drawn(wall);
        look.sprite->setScale(pixel);
        SecretSystem::convertNearbyEntities(kCompassW);
        // Frames are compared by pointer with those in the cache; -1 remains when the sprite shows
        // none of the ten, meaning it was not reframed.
        int shown = -1;
        for (int i = 0; i < 10; ++i) {
            if (look.sprite->getSpriteFrame() == gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(names[i])) {
                shown = i;
            }
        }
        EXPECT_EQ(shown, c.frame) << c.name;
        EXPECT_FLOAT_EQ(look.sprite->getScaleY(), c.scaleY * pixel) << c.name;
        EXPECT_EQ(look.zOffset, c.zOffset) << c.name;
        // Each case must meet only its own wall, since all of them stand on the same spot.
        Entity::destroyNow(wall);
    }
}

TEST_F(SecretSystemTest, SecretsFadeByTheHerosDistance)
{
    struct Case {
        const char* name;
        DoorType door;
        uint64_t category;
        float heroOffset;  // east of the secret
        int opacity;
    };
    // The two kinds of path fade in opposite directions. One with a sky box shows near the hero,
    // 95 at no distance and 68 at 20, and is gone at 23. One with a static box thins to 163 under
    // the hero and is solid at 33.
    const Case cases[] = {
        {"sky path under the hero", kDoorSecretPath, CollisionComponent::kSky, 0, 95},
        {"sky path 20 away", kDoorSecretPath, CollisionComponent::kSky, 20, 68},
        {"sky path beyond reach", kDoorSecretPath, CollisionComponent::kSky, 23, 0},
        {"wall under the hero", kDoorSecretPath, CollisionComponent::kStatic, 0, 163},
        {"wall beyond reach", kDoorSecretPath, CollisionComponent::kStatic, 33, 255},
        {"bombable keeps its own", kDoorBombable, CollisionComponent::kSky, 0, 200},
    };
    for (const Case& c : cases) {
        const uint32_t s = secret(c.door, kMiddle, true, c.category);
        // 200 is none of the faded results, so finding it after the tick proves the sprite was
        // left alone.
        Entity::get<RenderComponent>(s).sprite->setOpacity(200);
        const uint32_t h = hero(kMiddle + V3f(c.heroOffset, 0, 0));
        // A single tick is enough: the opacity follows the distance at once instead of easing
        // towards it.
        SecretSystem::tick(Tick::kStep);
        EXPECT_EQ(opacity(s), c.opacity) << c.name;
        Entity::destroyNow(s);
        Entity::destroyNow(h);
        // Destroying the entity does not take it off these lists, and the next case's tick must
        // measure from its own hero.
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
    }
}

TEST_F(SecretSystemTest, RevealedSecretsAndHiddenExitsShow)
{
    const uint32_t wall = secret(kDoorBombable, kWestWall);
    const uint32_t kilo = secret(kDoorKilobombable, kEastWall);
    EXPECT_TRUE(SecretSystem::canRevealSecrets());

    // The result tells only whether a hidden exit was shown. The walls are marked as revealed even
    // though it is false.
    EXPECT_FALSE(SecretSystem::revealSecrets(*here)) << "no hidden exit here";
    EXPECT_TRUE(Entity::get<SecretComponent>(wall).revealed);
    EXPECT_EQ(Entity::get<RenderComponent>(wall).sprite->getNumberOfRunningActions(), 1) << "it fades to 71";
    EXPECT_FALSE(Entity::get<SecretComponent>(kilo).revealed) << "kilobombable walls never show";

    // Only the kilobombable secret remains, and it does not count as something to reveal.
    Entity::destroyNow(wall);
    EXPECT_FALSE(SecretSystem::canRevealSecrets());

    // A hidden exit shows to a blast whose mask meets its own.
    const uint32_t exit = Entity::create();
    attach(exit, new ExitComponent(kWest, 3));
    attach(exit, new PositionComponent(kMiddle));
    // The exit has no category of its own, only the mask of what opens it. The sword alone shares
    // no bit with that mask; bomb and sword together share one.
    attach(exit, new CollisionComponent(0, CollisionComponent::kBomb, V3f(16, 16, 16), 0, 0));
    Sprite* node = drawn(exit).sprite;
    node->setVisible(false);
    EXPECT_FALSE(SecretSystem::openHiddenExit(exit, CollisionComponent::kSword));
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(SecretSystem::openHiddenExit(exit, CollisionComponent::kBomb | CollisionComponent::kSword));
    EXPECT_TRUE(node->isVisible());
    // Fully opaque, because this area has no hidden stairs; the exit over stairs in the next test
    // gets 1 instead.
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_FALSE(SecretSystem::openHiddenExit(exit, CollisionComponent::kBomb)) << "shown already";
    EXPECT_FALSE(SecretSystem::openHiddenExit(0, CollisionComponent::kBomb));
}

TEST_F(SecretSystemTest, AShownExitOpensTheStairsUnderTheirCover)
{
    here->hiddenStairs = V3i(5, 5, 0);
    here->exitHidden = true;
    here->exitDest = kWest;
    Blocks::set(kHere, 5, 5, kTileMountain);
    // The middle of tile (5, 5) across, 5 * 16 + 8 = 88, and its lower edge, 5 * 16 = 80, raised
    // by 8. The cover and the exit share this point.
    const V3f stairs(88, 80, 8);
    const uint32_t cover = Entity::create();
    attach(cover, new PositionComponent(stairs));
    attach(cover, new CollisionComponent(CollisionComponent::kStatic, 0, V3f(16, 16, 16), 0, 0));
    RenderComponent& coverLook = drawn(cover);
    // Starts faint, so the 255 expected below can only come from opening the exit.
    coverLook.sprite->setOpacity(40);
    const uint32_t exit = Entity::create();
    attach(exit, new ExitComponent(kWest, 3));
    attach(exit, new PositionComponent(stairs));
    attach(exit, new CollisionComponent(0, CollisionComponent::kBomb, V3f(16, 16, 16), 0, 0));
    Sprite* exitNode = drawn(exit).sprite;
    exitNode->setVisible(false);

    EXPECT_TRUE(SecretSystem::openHiddenExit(exit, CollisionComponent::kBomb));
    EXPECT_FALSE(here->isExitHidden());
    EXPECT_TRUE(GameScene::hasMapPos(kWest, 2)) << "the way down is on the map";
    EXPECT_EQ(System::Ent::getPosition(cover).pos.z, 0.0f);
    EXPECT_EQ(coverLook.sprite->getOpacity(), 255);
    EXPECT_EQ(coverLook.zOffset, 0.1f) << "a raised cover opens as the top of the stairs";
    // The category is cleared at once, before the component itself goes during the steps below, so
    // the cover stops counting as static from the moment the exit opens.
    EXPECT_EQ(System::Ent::getCollision(cover).category, 0u);
    EXPECT_TRUE(exitNode->isVisible());
    EXPECT_EQ(exitNode->getOpacity(), 1) << "the exit itself shows faintly";
    steps(2);
    EXPECT_TRUE(System::Ent::getCollision(cover).empty()) << "nothing blocks the stairs";
}

TEST_F(SecretSystemTest, TheHoursAchievementAtElevenPastEleven)
{
    GameLocal::registeredAchievements = {SecretSystem::kTimeOfDayAchievement};
    // The world keeps the achievement as a value under this word, 1 once granted. The word is
    // checked first because every case below reads and resets the value by it.
    const std::string word = Words::reverseLookup(Words::kAchievements, SecretSystem::kTimeOfDayAchievement);
    ASSERT_EQ(word, "Pelmora");
    Kit::setLocalClockSource(&handClock);
    hero(kMiddle);
    struct Case {
        int ticks;  // since the clock's start
        int hour;
        int minute;
        bool granted;
    };
    // 11:11 and 23:11 both count, while an hour or a minute off does not. The last case has the
    // right time but comes one step after the clock was cleared: the hour is not looked at on
    // every step.
    for (const Case& c : {Case{0, 11, 11, true}, Case{0, 23, 11, true}, Case{0, 11, 12, false},
                          Case{0, 12, 11, false}, Case{0, 23, 10, false}, Case{1, 11, 11, false}}) {
        // The value and the step clock are reset for each case, or an earlier grant would pass for
        // a new one.
        World::setValue(word, 0);
        Tick::clear();
        // These steps run before the new time is set, so they still see the previous case's. For
        // the last case that is 23:10, which grants nothing by itself.
        steps(c.ticks);
        clockNow() = Kit::ClockTime{c.hour, c.minute};
        SecretSystem::tick(Tick::kStep);
        EXPECT_EQ(World::getValue(word), c.granted ? 1 : 0) << c.ticks << " " << c.hour << ":" << c.minute;
    }
    World::setValue(word, 0);
    GameLocal::registeredAchievements.clear();
}

}  // namespace
