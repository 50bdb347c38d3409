// What an area's scene puts on screen, on a real context with the sprite
// pool on the play scene's world layer and the clock stepped by hand: items,
// their platforms, rubble, the scan marker, ground shading, the return of
// pooled sprites and the exits' animations with their sounds and shakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "area/AreaCreation.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "fx/Extensions.h"
#include "play/Game.h"
#include "GLStateFixture.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "renderer/GXGLProgramState.h"
#include "services/Kit_sound.h"
#include "fx/Lens.h"
#include "PixelWindow.h"
#include "look/Profile.h"
#include "look/SavedSprite.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "fmod/FmodStandIn.h"
#include "game/AreaTestSupport.h"
#include "platform/GXFileUtils.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/CollisionSystem.h"
#include "systems/MoveSystem.h"

namespace {

// The frames the tests show, all cut from one white texture.
std::vector<std::pair<std::string, gx::Rect>> frames()
{
    // Sizes differ where a test tells frames apart by size: ItemPlatform0 is 2 by 2 and
    // ItemPlatform4 2 by 1. The other checks compare the frame objects the cache holds under each
    // name, so equal rects do no harm there.
    std::vector<std::pair<std::string, gx::Rect>> list = {
        {"Empty.png", gx::Rect(0, 0, 2, 2)},           {"ItemPlatform0.png", gx::Rect(0, 0, 2, 2)},
        {"ItemPlatform4.png", gx::Rect(0, 0, 2, 1)},   {"CircleBigThin.png", gx::Rect(0, 0, 2, 2)},
        {"DoorLightSClose0.png", gx::Rect(0, 0, 2, 2)}, {"DoorLightSClose1.png", gx::Rect(0, 0, 1, 2)},
        {"DoorLightSClose2.png", gx::Rect(0, 0, 1, 1)}, {"CircleGradient.png", gx::Rect(0, 0, 2, 2)},
    };
    // Rubble picks its frame by a random byte modulo 5, so each of the indices 0 to 4 must exist.
    for (int i = 0; i < 5; ++i) {
        list.emplace_back("MountainRubble" + std::to_string(i) + ".png", gx::Rect(0, 0, 2, 2));
    }
    for (int i = 0; i < 9; ++i) {
        list.emplace_back("Sparks" + std::to_string(i) + ".png", gx::Rect(0, 0, 2, 2));
    }
    return list;
}

// The tests share process-wide state: scheduled functions, entities, the world, the heroes, the
// lens and the sprite pool. SetUp empties it, builds a scene and runs it under the director;
// TearDown empties it again and puts back the settings it changed, so tests do not depend on their
// order.
class AreaSprites : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // Kept because addHeroWithSounds adds a temporary folder to the search paths; TearDown
        // restores this list.
        _searchPaths = gx::FileUtils::getInstance()->getSearchPaths();
        // The hand clock is in place before the scene exists, so time moves only when a test moves
        // it.
        testsupport::useHandClock(true);
        // The window keeps the focus, whatever else the display shows.
        tickDrive().isActiveWindow = [] { return true; };
        Tick::clearFuncs();
        Entity::dealloc();
        World::clearWorld();
        // The two hero lists run in parallel, the entity id and its Ent at the same place, so they
        // are cleared together here and in TearDown.
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        Lens::clearAll();
        Lens::resetCamera();
        _savedBlock = Area::blockSize;
        // Expected positions count on tiles of 16 units: the spike on tile 5, for one, stands
        // around (5 + 0.5) * 16 = 88.
        gametest::setBlockSize(V3f(16, 16, 16));
        for (const auto& frame : frames()) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::createWithTexture(gltest::whiteTexture(), frame.second), frame.first);
        }

        Kit::setFramebufferSize(gx::Size(0, 0));  // the buffers take the window's own size
        ASSERT_TRUE(GameScene::createScene(0));
        // A small pool in place of the scene's full-size one keeps the
        // sanitized run quick.
        Sprites::dealloc(true);
        // Large enough for what a single test shows at once; the scene's own pool must be gone
        // first, which the dealloc above sees to.
        Sprites::alloc(128);
        // The pool's sprites become children of the main layer whether in use or not. Code that
        // walks the layer must therefore ask each sprite whether it is in use, as presentationOf
        // does.
        Sprites::addChildren(GameScene::getMainLayer());
        // The main scene hangs below a root of the test's own, and the tick is scheduled on that
        // root, so each mainLoop call drives both the game's steps and the sprites' actions.
        gx::Scene* scene = gx::Scene::create();
        scene->addChild(GameScene::getMainScene());
        Tick::scheduleUpdate(scene);
        gx::Director::getInstance()->runWithScene(scene);
        // Two frames run while fakeNow stands still, so that the new scene is already running when
        // a test takes its first step.
        gx::Director::getInstance()->mainLoop();
        gx::Director::getInstance()->mainLoop();
    }

    void TearDown() override
    {
        // Scheduled functions go first, before the entities and the world they may refer to.
        Tick::clearFuncs();
        Lens::clearAll();
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        // Entities go before the pool, since a destroyed entity hands its sprite back to it.
        Entity::dealloc();
        World::clearWorld();
        Sprites::dealloc(true);
        GameScene::onExit();
        for (const auto& frame : frames()) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(frame.first);
        }
        gametest::setBlockSize(_savedBlock);
        gx::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        testsupport::useHandClock(false);
        // Undoes the replaced isActiveWindow by putting the game's whole drive back.
        tickDrive() = TickDrive::game();
        GLStateFixture::TearDown();
    }

    // n frames of exactly one step each.
    static void step(int n)
    {
        // The clock moves by one step before each frame. Moving it by n steps at once would give a
        // single frame with a long gap instead of n frames. A step is a sixtieth of a second, so
        // step(45) is 0.75 s.
        for (int i = 0; i < n; ++i) {
            testsupport::fakeNow += Tick::kStep;
            gx::Director::getInstance()->mainLoop();
        }
    }

    // The current area: (1, 1) of a level.
    Area& area(int z)
    {
        // The level z chooses what the exits do: the tests use 0 for the overworld's spikes, -3
        // for the stone door below ground and 2 for a level that locks nothing.
        Area& made = gametest::addArea(V3i(1, 1, z));
        // Makes the new area the world's current one. A test that adds a further area with addArea
        // has to set this itself.
        worldstate::world.pos = made.pos;
        made.active = true;
        return made;
    }

    template <class T>
    static T* component(uint32_t eid)
    {
        // T::cid selects the component, so the unchecked cast matches its type. The result is null
        // when the entity has no such component, which the tests use to check that one is absent.
        return static_cast<T*>(Entity::getComponent(T::cid, eid));
    }

    V3f _savedBlock;
    std::vector<std::string> _searchPaths;
};

// Hero 0 with a profile of its own (named after the test) whose sounds
// name files of the keys' names, which exist in a folder on the search
// path, so that the sound layer's log names them.
void addHeroWithSounds(const std::vector<std::string>& keys, testsupport::TempDir& folder)
{
    // Tabs give the nesting: the sounds block sits one level below the profile and its entries
    // two. The key exitSpikes becomes the entry "exitSpikes  exitSpikes.wav". The running test's
    // name keeps the profile names of different tests apart.
    std::string text = "profile  Hero";
    text += testing::UnitTest::GetInstance()->current_test_info()->name();
    text += "\n\tsounds\n";
    for (const std::string& key : keys) {
        text += "\t\t" + key + "  " + key + ".wav\n";
        // The sound layer plays the Ogg file of a ".wav" name.
        testsupport::writeFile(folder.file(key + ".ogg"), "not a sound");
    }
    // The caller owns the folder and must keep it until the sounds have been asked for.
    gx::FileUtils::getInstance()->addSearchPath(folder.path());
    ValTree tree;
    tree.parseData(text);
    // The new hero is the last in both lists, which the calls to back() below rely on.
    gametest::addHero({});
    Entity::addComponent(ProfileComponent::cid, GameScene::_heroEids.back(),
                         new ProfileComponent(tree.getFirstChild()));
    // The Ent is made anew now that the entity has its profile; the one addHero made dates from
    // before.
    GameScene::_heroes.back() = System::Ent(GameScene::_heroEids.back());
}

// The sounds asked for while work ran, through the sound layer's log.
std::vector<std::string> soundsDuring(const std::function<void()>& work)
{
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    // Recording begins only after the engine has started, so that calls made while starting up do
    // not count as sounds of the work.
    FMOD::StandIn::recordCalls(true);
    FMOD::StandIn::clearCalls();
    work();
    // "System::createSound <path> <mode>...": the path's file name without
    // its extension.
    const std::string prefix = "System::createSound ";
    std::vector<std::string> sounds;
    for (const std::string& call : FMOD::StandIn::calls()) {
        // rfind from position 0 can only match at the start, which makes this a test for the
        // prefix.
        if (call.rfind(prefix, 0) == 0) {
            // The path ends at the first space after the prefix, so the folder's path must hold
            // none. From "System::createSound /tmp/a/exitSpikes.ogg 1" this takes
            // "/tmp/a/exitSpikes.ogg", then the file name "exitSpikes.ogg" and last the key
            // "exitSpikes". The list keeps the order of the calls and any repeats.
            const std::string path = call.substr(prefix.size(), call.find(' ', prefix.size()) - prefix.size());
            const std::string file = path.substr(path.find_last_of('/') + 1);
            sounds.push_back(file.substr(0, file.find('.')));
        }
    }
    FMOD::StandIn::recordCalls(false);
    Kit::endSoundEngine();
    return sounds;
}

TEST_F(AreaSprites, AnItemIsBuiltOwnedAndUntouchableForHalfASecond)
{
    Area& a = area(1);
    // Type 0 stands for no item: the result is the id 0, and neither the entity list nor the
    // record of items grows, although recording was asked for.
    EXPECT_EQ(a.createItem(0, V3f(40, 50, 0), true, V3f(), 0), 0u);
    EXPECT_TRUE(a.entities.empty());
    EXPECT_TRUE(a.itemStatuses.empty());

    // The item's picture, or the empty frame for an item without one.
    std::string picture = Constants::getItemSpriteFrameName(5);
    if (picture.empty()) {
        picture = "Empty.png";
    } else {
        // Both branches end with a frame 2 units high, which the anchor check below counts on.
        gx::SpriteFrameCache::getInstance()->addSpriteFrame(
            gx::SpriteFrame::createWithTexture(gltest::whiteTexture(), gx::Rect(0, 0, 2, 2)), picture);
    }
    const uint32_t eid = a.createItem(5, V3f(40, 50, 9), true, V3f(), 0);
    ASSERT_NE(eid, 0u);
    EXPECT_EQ(a.entities, std::vector<unsigned>{eid});
    EXPECT_EQ(component<ItemComponent>(eid)->type, 5);
    EXPECT_EQ(component<PositionComponent>(eid)->pos, V3f(40, 50, 0)) << "on the ground whatever p.z";
    EXPECT_EQ(component<MoveComponent>(eid), nullptr) << "not launched";
    EXPECT_TRUE(component<ShadowComponent>(eid)->enabled);
    EXPECT_TRUE(component<ReflectionComponent>(eid)->enabled);
    CollisionComponent* collision = component<CollisionComponent>(eid);
    // The anchor counts in heights of the frame. Centring 2 units in this box of 20 takes (20 - 2)
    // / 2 = 9 units, which is 4.5 frame heights, and a negative anchor moves the picture up: hence
    // the -4.5 below.
    EXPECT_EQ(collision->size, V3f(18, 20, 100));
    // The base category says item from the start, while the category in force stays 0 until the
    // half second is over.
    EXPECT_EQ(collision->baseCategory, CollisionComponent::kItem);
    RenderComponent* render = component<RenderComponent>(eid);
    ASSERT_FALSE(render->empty());
    EXPECT_EQ(render->sprite->getShownFrame(), gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(picture));
    EXPECT_FLOAT_EQ(render->sprite->getGlobalZOrder(), 1.0f);
    EXPECT_FLOAT_EQ(render->zOffset, 4.0f);
    EXPECT_NE(render->flags & RenderComponent::kInterpolate, 0u);
    // A 2-unit-high frame sits centred in the 20-unit box: 9 units up.
    EXPECT_FLOAT_EQ(render->sprite->getAnchorPoint().y, -4.5f);
    ASSERT_EQ(a.itemStatuses.size(), 1u);
    EXPECT_EQ(a.itemStatuses[0].type, ItemStatus::dropped);
    EXPECT_EQ(a.itemStatuses[0].pos, V3f(40, 50, 0));

    // Not collectable at first, collectable half a second later.
    EXPECT_EQ(collision->category, 0u);
    // 29 steps are 0.483 s and the 2 further ones make 0.517 s, so the two checks stand on either
    // side of the half second.
    step(29);
    EXPECT_EQ(collision->category, 0u);
    step(2);
    EXPECT_EQ(collision->category, CollisionComponent::kItem);
}

TEST_F(AreaSprites, ALaunchedItemFliesToItsTargetAndTheResetSparesAnEntityThatTookItsId)
{
    Area& a = area(1);
    // The vector is the way from p to the landing point in x and y, and in z the strength of the
    // throw.
    const uint32_t eid = a.createItem(22, V3f(100, 80, 0), true, V3f(10, -20, 3), 0);
    MoveComponent* move = component<MoveComponent>(eid);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->speed, V3f(90, 90, 0));
    // The slide is not one multiple of the way: 10 across gives 45, which is 4.5 times as much,
    // while -20 gives -110, which is 5.5 times.
    EXPECT_FLOAT_EQ(move->slide.x, 45.0f);
    EXPECT_FLOAT_EQ(move->slide.y, -110.0f);
    EXPECT_FLOAT_EQ(move->decel, 1.0f);
    EXPECT_FLOAT_EQ(move->zVelocity, 3 * 16.67f);
    EXPECT_EQ(component<ShadowComponent>(eid)->offsetY, 6) << "a bomb is lifted";
    EXPECT_EQ(component<ReflectionComponent>(eid)->offsetY, 6);
    ASSERT_EQ(a.itemStatuses.size(), 1u);
    // The record holds p plus the way: 100 + 10 and 80 - 20, with z on the ground although the
    // throw has a z of 3.
    EXPECT_EQ(a.itemStatuses[0].pos, V3f(110, 60, 0)) << "recorded where it lands";
    EXPECT_EQ(component<PositionComponent>(eid)->pos, V3f(100, 80, 0)) << "but thrown from p";

    // The item goes within the half second and a foe takes its id.
    System::Ent::destroyNow(eid);
    const uint32_t foe = Entity::create();
    // The rest of the test means something only if the freed id is handed out again, hence an
    // assert.
    ASSERT_EQ(foe, eid);
    Entity::addComponent(CollisionComponent::cid, foe,
                         new CollisionComponent(CollisionComponent::kFoe, 0, V3f(8, 8, 8), 0, 0));
    // 40 steps are 0.667 s, well past the moment the item would have become collectable. A reset
    // that went by the id alone would now turn the foe into an item.
    step(40);
    EXPECT_EQ(component<CollisionComponent>(foe)->category, CollisionComponent::kFoe);
}

// The sprites an item's presentation adds: the flash, the halo, ring and
// motes of its glow, and a spark on the world layer tagged with the area.
struct Presentation {
    bool flashing;
    int glowSprites;
    int sparks;
};

// Reads the state at the moment of the call. Pass the number of the area's sparks still alive from
// earlier items as sparksBefore, so that only new ones are counted.
Presentation presentationOf(uint32_t eid, const Area& area, int sparksBefore)
{
    Sprite* sprite = Entity::get<RenderComponent>(eid).sprite;
    // Nodes that belong to an area carry its position's hash as their user data; it is a tag in
    // the form of a pointer and must not be dereferenced.
    void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(area.pos.hashVP()));
    int sparks = -sparksBefore;
    for (gx::Node* child : GameScene::getMainLayer()->getChildren()) {
        // The cast is unchecked, so each child of the main layer has to be a Sprite. An index of 0
        // marks a pooled sprite that is not in use.
        auto* pooled = static_cast<Sprite*>(child);
        sparks += pooled->getSpritesIndex() != 0 && pooled->getUserData() == key ? 1 : 0;
    }
    return {sprite->getNumberOfRunningActions() > 0, static_cast<int>(sprite->getChildrenCount()), sparks};
}

TEST_F(AreaSprites, NewItemsFlashGlowAndSparkleButNotInTheGoal)
{
    Area& a = area(1);
    const uint32_t dropped = a.createItem(5, V3f(40, 50, 0), true, V3f(), 0);
    const Presentation shown = presentationOf(dropped, a, 0);
    EXPECT_TRUE(shown.flashing);
    EXPECT_EQ(shown.glowSprites, 3) << "halo, ring and motes";
    EXPECT_EQ(shown.sparks, 1);
    const uint32_t placed = a.createItem(5, V3f(80, 50, 0), false, V3f(), 0);
    // The first item's spark is still alive, so 1 is passed as already there; a spark of the
    // placed item would make the result 1.
    EXPECT_EQ(presentationOf(placed, a, 1).sparks, 0) << "neither recorded nor thrown: no spark";
    step(45);  // the spark is gone after 0.618 s
    EXPECT_EQ(presentationOf(placed, a, 0).sparks, 0);

    Area& goal = gametest::addArea(V3i(2, 1, 1), kFlagGoal);
    worldstate::world.pos = goal.pos;
    // Recorded and thrown, which on its own would earn a spark, so the missing effects come from
    // the area being the goal.
    const uint32_t quiet = goal.createItem(5, V3f(40, 50, 0), true, V3f(0, 8, 0), 0);
    const Presentation none = presentationOf(quiet, goal, 0);
    EXPECT_FALSE(none.flashing);
    EXPECT_EQ(none.glowSprites, 0);
    EXPECT_EQ(none.sparks, 0);
}

TEST_F(AreaSprites, AFlashBlinksTheFlashShaderAndEndsOnTheSpritesOwn)
{
    // The shaders have to be cached before getShader can find "Flash".
    ASSERT_GT(Game::cacheShaders(true), 0);
    gx::GLProgramState* flashing = Kit::getShader("Flash");
    ASSERT_NE(flashing, nullptr);
    Sprite* sprite = Kit::sprite("Empty.png", GameScene::getMainScene(), 0);
    gx::GLProgramState* own = sprite->getGLProgramState();
    Flash* flash = Flash::create(0.6f, 3);
    // Started by hand and not run by the sprite, so that update can be given any progress from 0
    // to 1.
    flash->startWithTarget(sprite);
    const struct {
        // Three blinks cut the progress into thirds, flashed early in each and the sprite's own
        // shader late. 0.34 is 1.02 blinks in, so flashed; 0.6 is 1.8 blinks in, so its own. The
        // end at 1.0 has to leave the own shader, or the sprite would stay flashed.
        float t;
        bool flashed;
    } cases[] = {{0.0f, true}, {0.2f, false}, {0.34f, true}, {0.6f, false}, {0.7f, true}, {0.9f, false},
                 {1.0f, false}};
    for (const auto& c : cases) {
        flash->update(c.t);
        EXPECT_EQ(sprite->getGLProgramState(), c.flashed ? flashing : own) << c.t;
    }
    flash->stop();
}

TEST_F(AreaSprites, AHoveringItemFloatsAndBobsOverAnEmptyBody)
{
    Area& a = area(1);
    // Not recorded, not thrown, and hovering 12 units up. The item's picture then sits in a child
    // of the body's sprite, so it can bob while the entity stays where it is.
    const uint32_t eid = a.createItem(5, V3f(40, 50, 0), false, V3f(), 12);
    RenderComponent* render = component<RenderComponent>(eid);
    ASSERT_FALSE(render->empty());
    EXPECT_TRUE(a.itemStatuses.empty()) << "nothing recorded";
    EXPECT_EQ(render->sprite->getAnchorPoint(), gx::Vec2(0.5f, 0.0f)) << "hovering 4 or more: no centring";
    ASSERT_EQ(render->sprite->getChildrenCount(), 1);
    auto* floating = static_cast<Sprite*>(render->sprite->getChildren().at(0));
    EXPECT_EQ(floating->getPosition(), gx::Vec2(0, 12));
    EXPECT_EQ(floating->getAnchorPoint(), gx::Vec2(0.5f, 0.0f));
    EXPECT_FLOAT_EQ(floating->getGlobalZOrder(), RenderComponent::getZOrder(kZOrderMid, 6, V3f(40, 50, 0)));
    EXPECT_EQ(floating->getNumberOfRunningActions(), 2u) << "the bob and the flash";
    // Halfway through the rise the height must lie strictly between the start at 12 and the top, 4
    // pixels' worth above it.
    step(60);  // a second into the first 2-second rise
    EXPECT_GT(floating->getPosition().y, 12.0f);
    EXPECT_LT(floating->getPosition().y, 12.0f + 4.0f * Kit::pixel());
}

TEST_F(AreaSprites, PlatformsAndRubbleAreTintedLikeTheRock)
{
    Area& a = area(1);
    // Three clearly different colours, so that a tint taken from the wrong entry shows. The checks
    // below expect the entry with index 2.
    a.colors = {gx::Color3B(1, 1, 1), gx::Color3B(2, 2, 2), gx::Color3B(90, 60, 30)};
    const uint32_t lit = a.createItemPlatform(V3f(72, 48, 0), true);
    const uint32_t dark = a.createItemPlatform(V3f(72, 48, 0), false);
    RenderComponent* render = component<RenderComponent>(lit);
    EXPECT_TRUE(render->sprite->getShownFrame()->getRect().size.equals(gx::Size(2, 2)));
    EXPECT_TRUE(component<RenderComponent>(dark)->sprite->getShownFrame()->getRect().size.equals(gx::Size(2, 1)));
    EXPECT_EQ(component<PositionComponent>(lit)->pos, V3f(72, 48, 0));
    EXPECT_FLOAT_EQ(render->zOffset, -1.0f);
    EXPECT_NE(render->flags & RenderComponent::kInterpolate, 0u);
    // Here the anchor is positive and moves the picture down: 22 units on a frame 2 units high are
    // 11 frame heights.
    EXPECT_FLOAT_EQ(render->sprite->getAnchorPoint().y, 11.0f) << "22 units further down on a 2-unit frame";
    EXPECT_EQ(render->sprite->getColor(), a.getColorMix(2, V3f(72, 48, 0)));

    // Rubble of its own: an entity at the far back, jittered by the tile's
    // random bytes.
    const int r1 = Blocks::getRand1(a.pos, 3, 4);
    // The first byte moves the sprite in x and also picks the frame, the third moves it in y.
    // Modulo 4 less 2 gives -2 to 1, so a first byte of 7 puts x at 10 + 3 - 2 = 11 and shows
    // MountainRubble2.
    const int r3 = Blocks::getRand3(a.pos, 3, 4);
    a.createRubble(3, 4, 0, gx::Vec2(10, 20), true);
    const uint32_t rubble = a.entities.back();
    RenderComponent* own = component<RenderComponent>(rubble);
    EXPECT_EQ(component<PositionComponent>(rubble), nullptr);
    EXPECT_FLOAT_EQ(own->sprite->getGlobalZOrder(), -997.0f);
    EXPECT_EQ(own->sprite->getPosition(), gx::Vec2(10.0f + r1 % 4 - 2, 20.0f + r3 % 4 - 2));
    EXPECT_TRUE(own->sprite->isFlippedX());
    EXPECT_EQ(own->sprite->getShownFrame(), gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(
                                                "MountainRubble" + std::to_string(r1 % 5) + ".png"));
    EXPECT_EQ(own->sprite->getColor(), a.getColorMix(2, 3, 4));

    // Rubble on a parent: a child of the last entity's sprite, in front of
    // it only when it hangs below.
    own->sprite->setGlobalZOrder(30.0f);
    // With an entity id in place of 0 the rubble joins that entity's sprite. The offset's sign
    // decides the order: -5 draws just in front of the parent, at 30 + 0.05, while 5 gets the
    // fixed order 1, behind it.
    a.createRubble(3, 4, rubble, gx::Vec2(0, -5), false);
    a.createRubble(3, 4, rubble, gx::Vec2(0, 5), false);
    ASSERT_EQ(own->sprite->getChildrenCount(), 2);
    EXPECT_FLOAT_EQ(own->sprite->getChildren().at(0)->getGlobalZOrder(), 30.05f);
    EXPECT_FLOAT_EQ(own->sprite->getChildren().at(1)->getGlobalZOrder(), 1.0f);
    EXPECT_EQ(a.entities.back(), rubble) << "no entity of their own";
}

TEST_F(AreaSprites, TrampledGrassLeavesATurnedSquashedCopyThatTheAreaKeeps)
{
    Area& a = area(1);
    ASSERT_GT(Game::cacheShaders(true), 0);
    const float pixel = static_cast<float>(Kit::pixel());
    // The sprites of a frame shown on the world layer for this area (an item
    // the grass may drop shows others).
    void* const areaKey = reinterpret_cast<void*>(static_cast<uintptr_t>(a.pos.hashVP()));
    // Idle sprites of the pool are children of the layer too; being visible and carrying the
    // area's tag sets the wanted ones apart.
    const auto shown = [&](const gx::SpriteFrame* frame) {
        std::vector<Sprite*> list;
        for (gx::Node* child : GameScene::getMainLayer()->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite != nullptr && sprite->isVisible() && child->getUserData() == areaKey &&
                sprite->getShownFrame() == frame) {
                list.push_back(sprite);
            }
        }
        return list;
    };
    // The current direction and the remembered ones a trampler comes with, then the range the
    // copy's turn must fall in and its scale relative to a pixel-scaled sprite.
    struct Case {
        CompassDir dir, lastDir, lastDirX, lastDirY;
        float minTurn, maxTurn, scaleX, scaleY;
    };
    // Walking across squeezes the width to a third, and the two rows with opposite remembered x
    // directions turn to opposite sides. Walking north or south turns little and lowers the
    // height, far more for south. The diagonal row has a range of 0 to 0, so no turn at all is
    // allowed.
    const Case cases[] = {
        {kCompassE, kCompassE, kCompassW, kCompassS, -90.0f, -45.0f, 0.333f, 1.0f},  // across, westward before
        {kCompassW, kCompassW, kCompassE, kCompassS, 45.0f, 90.0f, 0.333f, 1.0f},
        {kCompassNone, kCompassN, kCompassE, kCompassN, -22.5f, 22.5f, 1.0f, 0.707f},  // standing: the facing
        {kCompassS, kCompassS, kCompassE, kCompassS, -22.5f, 22.5f, 1.0f, 0.25f},
        {kCompassNE, kCompassNE, kCompassE, kCompassN, 0.0f, 0.0f, 1.0f, 1.0f},  // diagonals leave it be
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        const uint32_t tuft = Entity::create();
        Entity::addComponent(PositionComponent::cid, tuft, new PositionComponent(V3f(100, 100, 0)));
        Entity::addComponent(CollisionComponent::cid, tuft,
                             new CollisionComponent(CollisionComponent::kGround, 0, V3f(8, 8, 8), 0, 0));
        auto* render = new RenderComponent("Empty.png", 5.0f, gx::Color3B(20, 200, 40), gx::Vec2(40, 50), false);
        // The sprite is placed at (40, 50), away from the entity's (100, 100), so the saved
        // position can only match if it is taken from the sprite.
        Entity::addComponent(RenderComponent::cid, tuft, render);
        a.entities.push_back(tuft);
        render->sprite->setAnchorPoint(gx::Vec2(0.5f, 0.25f));
        // Taken before the trampling, as the tuft is removed by it.
        const SavedSprite before(*render->sprite);

        const uint32_t trampler = Entity::create();
        // One unit beside the tuft, so that the 12-wide and the 8-wide box overlap.
        Entity::addComponent(PositionComponent::cid, trampler, new PositionComponent(V3f(101, 100, 0)));
        Entity::addComponent(CollisionComponent::cid, trampler,
                             new CollisionComponent(CollisionComponent::kFriend, 0, V3f(12, 8, 16), 0, 0));
        auto* move = new MoveComponent(0, gx::Vec2(60, 60), 0.1, 0.1);
        move->dir = c.dir;
        move->lastDir = c.lastDir;
        move->lastDirX = c.lastDirX;
        move->lastDirY = c.lastDirY;
        Entity::addComponent(MoveComponent::cid, trampler, move);
        // Entity ids are used again, so nothing cached in the round before may answer for this
        // round's entities.
        CollisionSystem::clearCache();
        const size_t kept = a.savedSprites.size();
        // Compared with the sprites shown afterwards, this singles out the one the trampling
        // added, whatever else shows the same frame.
        const std::vector<Sprite*> old = shown(before.frame);
        System::Ent ent(trampler);
        MoveSystem::trample(a, ent);

        EXPECT_EQ(std::count(a.entities.begin(), a.entities.end(), tuft), 0) << "the tuft goes";
        ASSERT_EQ(a.savedSprites.size(), kept + 1);
        const SavedSprite& saved = a.savedSprites.back();
        EXPECT_EQ(saved.frame, before.frame);
        EXPECT_EQ(saved.position, before.position);
        EXPECT_EQ(saved.color, before.color);
        EXPECT_FLOAT_EQ(saved.globalZOrder, before.globalZOrder);
        EXPECT_GE(saved.rotation, c.minTurn);
        EXPECT_LE(saved.rotation, c.maxTurn);
        EXPECT_NEAR(saved.scaleX, pixel * c.scaleX, 1e-4);
        EXPECT_NEAR(saved.scaleY, pixel * c.scaleY, 1e-4);

        // The copy itself lies on the world layer, blended, marked as the
        // area's.
        std::vector<Sprite*> added;
        for (Sprite* sprite : shown(before.frame)) {
            if (std::find(old.begin(), old.end(), sprite) == old.end()) {
                added.push_back(sprite);
            }
        }
        ASSERT_EQ(added.size(), 1u);
        const Sprite* copy = added.front();
        EXPECT_EQ(copy->getRotation(), saved.rotation);
        EXPECT_EQ(copy->getScaleY(), saved.scaleY);
        EXPECT_EQ(copy->getShader(), "Blend");
        EXPECT_EQ(copy->getAnchorPoint(), gx::Vec2(0.5f, 0.25f));
        // The round removes its entities and its copy from the layer, so that the next row starts
        // without them.
        Entity::destroyNow(tuft);
        Entity::destroyNow(trampler);
        a.clearSprites();
    }
}

TEST_F(AreaSprites, TheScanMarkerPulsesOverAHiddenItemAndGoesWhenItIsFound)
{
    Area& a = area(1);
    a.margin = gx::Rect(16, 16, 300, 280);
    gametest::addHero({{84, 2}});
    // Recording a hidden item is what makes the marker appear; the test creates no entity for it.
    a.setItemStatus(ItemStatus(-1, 5, V3f(100, 100, 0), ItemStatus::hidden));
    const uint32_t marker = NameComponent::find("ScanLocation", 0, 1);
    ASSERT_NE(marker, 0u);
    RenderComponent* render = component<RenderComponent>(marker);
    ASSERT_FALSE(render->empty());
    ASSERT_EQ(render->sprite->getChildrenCount(), 1);
    auto* ring = static_cast<Sprite*>(render->sprite->getChildren().at(0));
    // The pulse runs on a child, so the checks follow the ring and not the marker's own sprite.
    EXPECT_EQ(ring->getPosition(), gx::Vec2(0, 4));
    EXPECT_FLOAT_EQ(ring->getScale(), 1.0f) << "not pixel-scaled";
    EXPECT_EQ(ring->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_FLOAT_EQ(ring->getGlobalZOrder(), std::trunc(RenderComponent::getZOrder(kZOrderLow, 10, V3f(100, 100, 0))));
    step(2);
    EXPECT_EQ(ring->getOpacity(), 111) << "shows at once";
    EXPECT_NEAR(ring->getScaleY(), 0.3922032f, 0.01f);
    step(54);  // 0.93 s: the scale ran its course, the fade begins
    EXPECT_NEAR(ring->getScaleX(), 0.4854f * 0.618f, 0.001f);
    // 86 steps in all, about 1.43 s, which is well into the fade. Only the direction of the change
    // is checked, not a value.
    step(30);
    EXPECT_LT(ring->getOpacity(), 111) << "fades";

    // The same item at the same place is now collected, and its marker has to go within two steps.
    a.setItemStatus(ItemStatus(0, 5, V3f(100, 100, 0), ItemStatus::collected));
    step(2);
    EXPECT_FALSE(Entity::exists(marker));
}

TEST_F(AreaSprites, RaisingATileMovesAndShadesItsGroundSpriteOnly)
{
    Area& a = area(1);
    const gx::Vec2 at = Area::getTilePos(4, 5);
    const auto ground = [&](float z) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(at.x, at.y, 0)));
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent("Empty.png", z, gx::Color3B(200, 100, 50), gx::Vec2::ZERO, false));
        a.entities.push_back(eid);
        return eid;
    };
    // All three stand on the same tile and their order matters: the search has to pass over the
    // one drawn above, change the first ground sprite and leave the second alone.
    const uint32_t drawnAbove = ground(2.0f);  // not a ground sprite
    const uint32_t first = ground(-5.0f);
    const uint32_t second = ground(-5.0f);

    a.addTileZ(V2f(at.x, at.y), 2, -16, 60);
    EXPECT_EQ(Blocks::getZ(a.pos, 4, 5), 2);
    EXPECT_FLOAT_EQ(component<PositionComponent>(first)->pos.z, 2.0f);
    // Position and last position take the new height together, so no movement from 0 to 2 is left
    // between them.
    EXPECT_FLOAT_EQ(component<PositionComponent>(first)->lastPos.z, 2.0f);
    const float value = a.getTileBrightness(2, 5, 0.808f);
    // At a brightness of 1 shaded and unshaded would look the same and the checks below would
    // prove nothing.
    ASSERT_LT(value, 1.0f);
    const gx::Color3B shaded = component<RenderComponent>(first)->sprite->getColor();
    // Colour channels are whole bytes, so the brightness can only be met to within one step of
    // 255.
    EXPECT_NEAR(ColorHSV::getBrightness(shaded), value, 1.0f / 255);
    EXPECT_NEAR(ColorHSV::getHue(shaded), ColorHSV::getHue(gx::Color3B(200, 100, 50)), 0.01f) << "only darker";
    for (uint32_t untouched : {drawnAbove, second}) {
        EXPECT_FLOAT_EQ(component<PositionComponent>(untouched)->pos.z, 0.0f);
        EXPECT_EQ(component<RenderComponent>(untouched)->sprite->getColor(), gx::Color3B(200, 100, 50));
    }

    // Outside the area nothing changes.
    a.addTileZ(V2f(-40, at.y), 2, -16, 60);
    // x = -40 on tiles of 16 is -2.5 tiles, which lies in column -3, left of the area.
    EXPECT_EQ(Blocks::getZ(a.pos, -3, 5), 0);
}

TEST_F(AreaSprites, EntitiesWithoutPositionStandWhereTheirSpriteIsAndPooledSpritesGoBack)
{
    Area& a = area(1);
    const float pixel = static_cast<float>(Kit::pixel());
    const gx::Vec2 at = Area::getTilePos(2, 3);
    const uint32_t drawn = Entity::create();
    // Without a position component the place has to be worked back from the sprite, whose position
    // is in pixels: units times the pixel size.
    Entity::addComponent(RenderComponent::cid, drawn,
                         new RenderComponent("Empty.png", 0, gx::Color3B::WHITE, at * pixel, false));
    const uint32_t beside = Entity::create();
    // A quarter unit off is still on the same tile, yet this entity must not be found: the sprite
    // has to stand at the tile's position itself.
    Entity::addComponent(RenderComponent::cid, beside,
                         new RenderComponent("Empty.png", 0, gx::Color3B::WHITE, (at + gx::Vec2(0.25f, 0)) * pixel,
                                             false));
    std::vector<unsigned> found;
    a.getEntities(found, 2, 3);
    EXPECT_EQ(found, std::vector<unsigned>{drawn});
    // The 7 is there to show that z is not written when the entity has no position of its own.
    V3f where(0, 0, 7);
    PositionComponent::get(drawn, where);
    EXPECT_EQ(where, V3f(at.x, at.y, 7)) << "x and y from the sprite, z left alone";

    // The scene's loose nodes: pooled sprites go back, others leave.
    void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(a.pos.hashVP()));
    // The sum of both counts, so it does not matter which of the two a sprite falls under. It
    // already includes the sprites of the two entities above.
    const unsigned inUse = Sprites::count(false) + Sprites::count(true);
    Sprite* pooled = Kit::sprite(nullptr, "Empty.png", true, gx::Vec2::ZERO, gx::Vec2::ZERO,
                                 GameScene::getMainLayer(), 0, gx::Color3B::WHITE);
    pooled->setUserData(key);
    Sprite* other = Kit::sprite(nullptr, "Empty.png", true, gx::Vec2::ZERO, gx::Vec2::ZERO,
                                GameScene::getMainLayer(), 0, gx::Color3B::WHITE);
    // A plain node outside the pool, tagged like the area's sprites. It cannot be handed back, so
    // clearing has to detach it from its parent.
    gx::Node* loose = gx::Node::create();
    loose->setUserData(key);
    GameScene::getMainScene()->addChild(loose);
    ASSERT_EQ(Sprites::count(false) + Sprites::count(true), inUse + 2);
    const int mainChildren = GameScene::getMainLayer()->getChildrenCount();

    a.clearSprites();
    EXPECT_EQ(Sprites::count(false) + Sprites::count(true), inUse + 1) << "only the other area's sprite is out";
    EXPECT_EQ(pooled->getSpritesIndex(), 0u);
    EXPECT_EQ(pooled->getParent(), GameScene::getMainLayer()) << "stays attached";
    EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), mainChildren);
    EXPECT_NE(other->getSpritesIndex(), 0u);
    EXPECT_EQ(loose->getParent(), nullptr);

    // Destroying an entity hands its sprite back.
    System::Ent::destroyNow(drawn);
    // One sprite more is out, the untagged one, and one fewer, that of the destroyed entity, which
    // gives the first count again.
    EXPECT_EQ(Sprites::count(false) + Sprites::count(true), inUse);
}

TEST_F(AreaSprites, BelowGroundTheStoneDoorOfTheWayUpCloses)
{
    Area& a = area(-3);
    testsupport::TempDir sounds;
    // The hero has both sounds, so each check can tell the right one from the other.
    addHeroWithSounds({"stoneExitClose", "stoneExitOpen"}, sounds);
    const uint32_t door = Entity::create();
    Entity::addComponent(ExitComponent::cid, door, new ExitComponent(V3i(0, 0, 0), 3));
    Entity::addComponent(RenderComponent::cid, door,
                         new RenderComponent("DoorLightSClose0.png", 0, gx::Color3B::WHITE, gx::Vec2::ZERO, false));
    Sprite* sprite = component<RenderComponent>(door)->sprite;

    const std::vector<std::string> closing = soundsDuring([&] { a.animateCloseExits(); });
    EXPECT_EQ(closing, std::vector<std::string>{"stoneExitClose"});
    // Effects gather in a shared list. A single entry here means the closing added exactly one
    // shake.
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    auto* shake = dynamic_cast<Lens::Shake*>(Lens::getEffects()[0]);
    ASSERT_NE(shake, nullptr);
    EXPECT_DOUBLE_EQ(shake->duration, 4.0);
    EXPECT_FLOAT_EQ(shake->strength, 1.25f);
    ASSERT_NE(sprite->getActionByTag(Anims::kAnimateTag), nullptr);
    // The three frames take 0.6 s together, so at 0.75 s the animation is over and its last frame
    // has to stay.
    step(45);  // 0.75 s: the last of three 0.2 s frames
    EXPECT_EQ(sprite->getShownFrame(), gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("DoorLightSClose2.png"));

    const std::vector<std::string> opening = soundsDuring([&] { a.animateOpenExits(); });
    EXPECT_EQ(opening, std::vector<std::string>{"stoneExitOpen"});
    step(45);
    EXPECT_EQ(sprite->getShownFrame(), gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("DoorLightSClose0.png"))
        << "backwards to open";

    // A way up without a picture: nothing at all.
    Entity::removeComponent(RenderComponent::cid, door);
    // The shakes from before are still listed, so they are cleared for the check that none is
    // added.
    Lens::clearAll();
    EXPECT_TRUE(soundsDuring([&] { a.animateCloseExits(); }).empty());
    EXPECT_TRUE(Lens::getEffects().empty());
}

TEST_F(AreaSprites, OnTheOverworldSpikesRiseFromTheEdgesAndSinkAgain)
{
    ValTree spike;
    spike.parseData("profile  WoodSpike\n\tattributes\n\t\tkind  spike\n");
    // Registered under its name before the exits close, so that the spikes find a profile without
    // the game's data files.
    Profile::get("WoodSpike", spike.getFirstChild());
    testsupport::TempDir sounds;
    addHeroWithSounds({"exitSpikes"}, sounds);
    Area& a = area(0);
    // Rock all round but two spike tiles on the edges and one inside.
    Blocks::rect(a.pos, 0, a.width - 1, 0, a.height - 1, kTileRock);
    // One kind of spike tile is enough, so the first of the list serves for all three places. They
    // are set after the rock, which would otherwise cover them.
    const std::vector<TileType>& spikeTiles = kTilesExitSpikes.get();
    ASSERT_FALSE(spikeTiles.empty());
    Blocks::set(a.pos, 5, 0, spikeTiles[0]);
    Blocks::set(a.pos, a.width - 1, 7, spikeTiles[0]);
    Blocks::set(a.pos, 6, 6, spikeTiles[0]);

    const std::vector<std::string> closing = soundsDuring([&] { a.animateCloseExits(); });
    // Two entities for three spike tiles: the one inside the area at (6, 6) raises nothing.
    ASSERT_EQ(a.entities.size(), 2u);
    // One sound and one shake for both spikes together, not one for each.
    EXPECT_EQ(closing, std::vector<std::string>{"exitSpikes"});
    ASSERT_EQ(Lens::getEffects().size(), 1u);
    EXPECT_DOUBLE_EQ(Lens::getEffects()[0]->duration, 0.707);
    const uint32_t first = a.entities[0];
    // The tile's middle in x is 5.5 * 16 = 88. The random fractions shift a spike by up to 2 units
    // in x and 1 in y, and as they depend on the area and tile alone, the place can be worked out
    // here again.
    const V3f expected((5 + 0.5f) * 16 + (Blocks::getRand1f(a.pos, 5, 0) - 0.5f) * 4,
                       (Blocks::getRand2f(a.pos, 5, 0) - 0.5f) * 2, 0);
    EXPECT_EQ(component<PositionComponent>(first)->pos, expected);
    EXPECT_TRUE(component<ShadowComponent>(first)->enabled);
    RenderComponent* render = component<RenderComponent>(first);
    // The spike comes up once and then goes over to idling by itself.
    EXPECT_EQ(render->animName, "emerge");
    EXPECT_EQ(render->nextAnimName, "idle");
    EXPECT_EQ(render->nextAnimLoops, -1);
    EXPECT_EQ(component<ProfileComponent>(first)->profile->getTitle(), "WoodSpike");
    EXPECT_GT(component<PositionComponent>(a.entities[1])->pos.x, 20 * 16.0f) << "the east edge";

    // Opening: the spikes sink and go a second later.
    Lens::clearAll();
    const std::vector<std::string> opening = soundsDuring([&] { a.animateOpenExits(); });
    EXPECT_EQ(opening, std::vector<std::string>{"exitSpikes"});
    // The same entities are used for the way down; no second set is made.
    EXPECT_EQ(render->animName, "release");
    EXPECT_EQ(Lens::getEffects().size(), 1u);
    // 50 steps are 0.83 s and 15 more make 1.08 s, one check on each side of the second after
    // which the spikes go.
    step(50);
    EXPECT_EQ(a.entities.size(), 2u);
    step(15);
    EXPECT_TRUE(a.entities.empty());
    EXPECT_FALSE(Entity::exists(first));

    // Higher levels lock nothing; edges without spike tiles raise none.
    Lens::clearAll();
    Area& above = area(2);
    EXPECT_TRUE(soundsDuring([&] { above.animateCloseExits(); }).empty());
    // A fresh overworld area, as the first one still has its spike tiles. It shows that level 0
    // alone is not enough to raise anything.
    Area& rock = gametest::addArea(V3i(2, 1, 0));
    worldstate::world.pos = rock.pos;
    Blocks::rect(rock.pos, 0, rock.width - 1, 0, rock.height - 1, kTileRock);
    EXPECT_TRUE(soundsDuring([&] {
                    rock.animateCloseExits();
                    rock.animateOpenExits();
                }).empty());
    EXPECT_TRUE(rock.entities.empty());
    // Covers all three calls since the list was cleared: neither the higher level nor the area of
    // plain rock shakes the view.
    EXPECT_TRUE(Lens::getEffects().empty());
}

}  // namespace
