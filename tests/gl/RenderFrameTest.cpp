// Entities on screen through the render component and the frame pass, on a
// real context with a small sprite pool on a layer of the test's own: the
// idle frame at the entity's place read back from the window, animations by
// frame time with their loops and follow-ups, movement animations, flips,
// interpolation, templates' render keys, the split sprite, the tile-seeded
// placement, names that give no image and the label's life on the play
// scene's world layer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "GLStateFixture.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "PixelWindow.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "game/AreaTestSupport.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "runtime/GXScheduler.h"
#include "scene/GXScene.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "text/GXLabel.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "systems/RenderSystem.h"

namespace {

// A 4 x 16 texture: the left half red, the right half green.
gx::Texture2D* redGreenTexture()
{
    std::vector<unsigned char> texels(4 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 4; ++x) {
            unsigned char* texel = &texels[(y * 4 + x) * 4];
            texel[0] = x < 2 ? 255 : 0;
            texel[1] = x < 2 ? 0 : 255;
            texel[2] = 0;
        }
    }
    auto* texture = new gx::Texture2D();
    texture->autorelease();
    const bool made = texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                                            gx::Texture2D::PixelFormat::RGBA8888, 4, 16, gx::Size(4, 16));
    return made ? texture : nullptr;
}

// Frame names: "RfWalk0" red, "RfWalk1" green (2 x 2 each), "RfTall0" red
// and 16 rows high.
const std::vector<std::pair<std::string, gx::Rect>> kFrames = {
    {"RfWalk0.png", gx::Rect(0, 0, 2, 2)},
    {"RfWalk1.png", gx::Rect(2, 0, 2, 2)},
    {"RfTall0.png", gx::Rect(0, 0, 2, 16)},
};

// The kind every test entity shows: two-frame animations of 0.5 s a frame.
// Profiles are cached for the run and hold the frames they were built with,
// so each test names a kind of its own.
const char kKind[] =
    "profile  RfKind%d\n"
    "\tanimations\n"
    "\t\tidle\n\t\t\tformat  RfWalk0.png\n"
    "\t\twalk\n\t\t\tformat  RfWalk#.png\n\t\t\tdelay  0.5\n"
    "\t\trun\n\t\t\tformat  RfWalk#.png\n\t\t\tdelay  0.5\n"
    "\t\tedge\n\t\t\tformat  RfWalk1.png\n"
    "\t\tedged\n\t\t\tformat  RfWalk0.png\n"
    "\tattributes\n"
    "\t\tskins\n\t\t\t1-3\n\t\t\t-red  4-6\n\t\t\t-blue  7\n";

class RenderFrame : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        gametest::clearEntities();
        gx::Texture2D* texture = redGreenTexture();
        ASSERT_NE(texture, nullptr);
        for (const auto& frame : kFrames) {
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(gx::SpriteFrame::createWithTexture(texture, frame.second),
                                                                frame.first);
        }
        Sprites::alloc(16);
        _layer = gx::Layer::create();
        _layer->retain();
        Sprites::addChildren(_layer);
        static int tests = 0;
        char text[sizeof(kKind) + 16];
        std::snprintf(text, sizeof(text), kKind, ++tests);
        ValTree tree;
        tree.parseData(text);
        _kind = tree.getFirstChild();
        _kindName = _kind.getStr();
        ASSERT_FALSE(Profile::get(_kindName, _kind)->empty());
    }

    void TearDown() override
    {
        gametest::clearEntities();
        Sprites::dealloc(true);
        if (_layer != nullptr) {
            _layer->release();
        }
        for (const auto& frame : kFrames) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(frame.first);
        }
        GLStateFixture::TearDown();
    }

    // An entity of the kind at pos, showing its idle animation.
    uint32_t walker(const V3f& pos, bool mobile)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(_kind));
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent(_kindName, 0.0f, gx::Color3B::WHITE, gx::Vec2::ZERO, false));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(pos));
        if (mobile) {
            auto* move = new MoveComponent(0, gx::Vec2(60, 60), 0.1, 0.5);
            Entity::addComponent(MoveComponent::cid, eid, move);
        }
        return eid;
    }

    static RenderComponent& render(uint32_t eid)
    {
        return *static_cast<RenderComponent*>(Entity::getComponent(RenderComponent::cid, eid));
    }
    static PositionComponent& position(uint32_t eid)
    {
        return *static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, eid));
    }
    static gx::SpriteFrame* frame(const std::string& name)
    {
        return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    gx::Layer* _layer = nullptr;
    ValTree _kind;
    std::string _kindName;
};

using gltest::Rgba;
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlack{0, 0, 0, 255};

TEST_F(RenderFrame, AnEntityShowsItsFrameAtItsPlaceAndPlaysByFrameTime)
{
    const uint32_t eid = walker(V3f(20, 10, 0), false);
    RenderComponent& shown = render(eid);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.animName, "idle");
    EXPECT_EQ(shown.animLoops, -1);
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(shown.height, 2);

    RenderSystem::animate(0.1, 1.0);
    gltest::drawInWindow(_layer);
    // Anchored at its bottom middle: it covers x 19..20, y 10..11.
    EXPECT_EQ(gltest::pixelAt(20, 11), kRed);
    EXPECT_EQ(gltest::pixelAt(19, 10), kRed);
    EXPECT_EQ(gltest::pixelAt(21, 11), kBlack);
    EXPECT_EQ(gltest::pixelAt(20, 12), kBlack);
    EXPECT_EQ(gltest::pixelAt(20, 9), kBlack);

    shown.setAnimation("walk", -1);
    RenderSystem::animate(0.6, 1.0);  // 0.6 s into 2 frames of 0.5 s
    gltest::drawInWindow(_layer);
    EXPECT_EQ(gltest::pixelAt(20, 11), kGreen);
    EXPECT_EQ(shown.currentFrame, frame("RfWalk1.png"));
    RenderSystem::animate(0.5, 1.0);  // 1.1 s: the loop starts again
    EXPECT_EQ(shown.currentFrame, frame("RfWalk0.png"));
    EXPECT_NEAR(shown.animTime, 0.1, 1e-9);

    // A static entity is placed again only when its frame changed or it
    // asks for interpolation.
    position(eid).pos = V3f(40, 30, 0);
    RenderSystem::animate(0.1, 1.0);
    EXPECT_EQ(shown.sprite->getPosition(), gx::Vec2(20, 10));
    shown.flags |= RenderComponent::kInterpolate;
    RenderSystem::animate(0.1, 1.0);
    gltest::drawInWindow(_layer);
    EXPECT_EQ(gltest::pixelAt(40, 31), kRed);
    EXPECT_EQ(gltest::pixelAt(20, 11), kBlack);
}

TEST_F(RenderFrame, LoopsRunOutIntoTheFollowUp)
{
    struct Case {
        const char* label;
        const char* next;
        int nextLoops;
        double secondFrame;  // frame time of a second pass
        const char* nameAfter;
        const char* frameAfter;
        double timeAfter;
    } cases[] = {
        // No follow-up: the name empties and the last frame stays.
        {"ends", "", 0, 0.1, "", "RfWalk1.png", 1.2},
        // The same name again: no restart, the time carries on and wraps.
        {"same", "walk", -1, 0.1, "walk", "RfWalk0.png", 0.3},
        // Another name starts at 0.
        {"other", "run", -1, 0.1, "run", "RfWalk0.png", 0.1},
    };
    for (const Case& c : cases) {
        const uint32_t eid = walker(V3f(10, 10, 0), false);
        RenderComponent& shown = render(eid);
        shown.setAnimation("walk", 1, c.next, c.nextLoops);
        shown.flags |= RenderComponent::kNextAnimInputLocked;
        RenderSystem::animate(1.2, 1.0);
        EXPECT_EQ(shown.animName, c.nameAfter) << c.label;
        EXPECT_NE(shown.flags & RenderComponent::kAnimInputLocked, 0u) << c.label;
        RenderSystem::animate(c.secondFrame, 1.0);
        EXPECT_EQ(shown.currentFrame, frame(c.frameAfter)) << c.label;
        EXPECT_NEAR(shown.animTime, c.timeAfter, 1e-9) << c.label;
        Entity::destroyNow(eid);
    }
}

// A pose that locks its entity's input but that the profile does not draw
// (a hero standing up before its art exists) ends at the next frame pass,
// as a drawn one would at its end: it must not freeze the entity for good.
TEST_F(RenderFrame, ALockingPoseTheProfileLacksEndsAtOnce)
{
    struct Case {
        const char* label;
        const char* next;
        bool nextLocked;
        const char* nameAfter;
        bool lockedAfter;
    } cases[] = {
        {"into its follow-up", "walk", false, "walk", false},
        {"with no follow-up", "", false, "", false},
        {"into a locked follow-up", "walk", true, "walk", true},
    };
    for (const Case& c : cases) {
        const uint32_t eid = walker(V3f(10, 10, 0), false);
        RenderComponent& shown = render(eid);
        shown.setAnimation("wakeUp", 0, c.next, -1);
        shown.flags = (shown.flags & ~RenderComponent::kAnimOverridable) | RenderComponent::kAnimInputLocked;
        if (c.nextLocked) {
            shown.flags |= RenderComponent::kNextAnimInputLocked;
        }
        RenderSystem::animate(0.01, 1.0);
        EXPECT_EQ(shown.animName, c.nameAfter) << c.label;
        EXPECT_EQ((shown.flags & RenderComponent::kAnimInputLocked) != 0, c.lockedAfter) << c.label;
        Entity::destroyNow(eid);
    }
}

TEST_F(RenderFrame, WalkersRunLeanIntoWallsAndStopInterpolated)
{
    const uint32_t eid = walker(V3f(10, 10, 0), true);
    RenderComponent& shown = render(eid);
    auto& move = *static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, eid));
    ASSERT_TRUE(move.full());

    // Blocked: the direction is set but the position did not change.
    move.dir = kCompassE;
    position(eid).lastPos = V3f(10, 10, 0);
    RenderSystem::animate(0.01, 1.0);
    EXPECT_EQ(shown.animName, "edge");
    EXPECT_EQ(shown.nextAnimName, "edged");
    EXPECT_EQ(shown.nextAnimLoops, -1);

    // Moving east from 10 to 20, drawn halfway between the steps.
    position(eid).pos = V3f(20, 10, 0);
    RenderSystem::animate(0.01, 0.5);
    EXPECT_EQ(shown.animName, "run");
    EXPECT_EQ(shown.sprite->getPosition(), gx::Vec2(15, 10));
    EXPECT_FALSE(shown.sprite->isFlippedX());

    // Turning west flips at once; back east within the cooldown only
    // records the wish, which the pass applies when the cooldown ends.
    position(eid).lastPos = V3f(20, 10, 0);
    position(eid).pos = V3f(15, 10, 0);
    move.dir = kCompassW;
    shown.flipCooldown = 0;
    RenderSystem::animate(0.01, 1.0);
    EXPECT_TRUE(shown.sprite->isFlippedX());
    shown.setFlipX(false);
    EXPECT_TRUE(shown.sprite->isFlippedX());
    EXPECT_FALSE(shown.flipX);
    position(eid).lastPos = position(eid).pos;
    move.dir = kCompassNone;
    RenderSystem::animate(0.2, 1.0);
    EXPECT_FALSE(shown.sprite->isFlippedX());

    // Standing still: back to idle, at a whole unit.
    EXPECT_EQ(shown.animName, "idle");
    position(eid).pos = V3f(15.4f, 10.6f, 0);
    position(eid).lastPos = position(eid).pos;
    RenderSystem::animate(0.01, 1.0);
    EXPECT_EQ(shown.sprite->getPosition(), gx::Vec2(15, 11));

    // A refresh (no frame time) takes the sprite's flip as the wish.
    shown.flipX = true;
    RenderSystem::animate(0, 0);
    EXPECT_FALSE(shown.flipX);
}

// Walkers on the move, standing sprites and lit lights: once every
// animation has looped, a frame makes no heap allocation.
TEST_F(RenderFrame, ASteadyFrameAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "only the sanitized build counts allocations";
    }
    ASSERT_GT(Game::cacheShaders(false), 0);
    RenderSystem::findPrograms();
    std::vector<uint32_t> walkers;
    for (int i = 0; i < 4; ++i) {
        walkers.push_back(walker(V3f(10.0f + 12.0f * static_cast<float>(i), 10, 0), true));
        walker(V3f(10.0f + 12.0f * static_cast<float>(i), 40, 0), false);
        const uint32_t light = Entity::create();
        Entity::addComponent(LightComponent::cid, light,
                             new LightComponent(V3f(0.2f, 0.2f, 0), V3f(0, 0, 0), gx::Color4F(1, 0.8f, 0.6f, 1), 0));
        Entity::addComponent(PositionComponent::cid, light,
                             new PositionComponent(V3f(20.0f * static_cast<float>(i), 30, 0)));
    }
    const auto frame = [&] {
        for (uint32_t eid : walkers) {
            auto& move = *static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, eid));
            move.dir = kCompassE;
            position(eid).lastPos = position(eid).pos;
            position(eid).pos.x += 1.0f;
        }
        RenderSystem::animate(0.1, 0.5);
    };
    for (int i = 0; i < 12; ++i) {
        frame();  // the walk loops at least once, the sorted lights grow
    }
    ASSERT_EQ(render(walkers[0]).animName, "run");
    testsupport::AllocationCount count;
    frame();
    EXPECT_EQ(count.allocations(), 0u);
    RenderSystem::forgetPrograms();
}

TEST_F(RenderFrame, TemplatesSetLayerScaleOpacityFlipAndSplitSprite)
{
    struct Case {
        const char* keys;
        ZOrderLayer layer;
        float offset;
        float scaleX;
        float scaleY;
    } cases[] = {
        {"\tzOrder  high\n", kZOrderHigh, 0.0f, 1.0f, 1.0f},
        {"\tzOrder  low - 3\n\tscale  2\n", kZOrderLow, -3.0f, 2.0f, 2.0f},
        {"\tzOrder  mid 3\n\tscale  2,0\n", kZOrderMid, 0.0f, 1.0f, 1.0f},
        {"\tzOrder  hi + 4\n\tscale  1,3\n", kZOrderHigh, 4.0f, 1.0f, 3.0f},
    };
    for (const Case& c : cases) {
        ValTree tree;
        tree.parseData(std::string("render\n\timage  RfWalk#.png\n\topacity  0.5\n\tflipX  1\n") + c.keys);
        const RenderComponent shown(tree.getFirstChild(), "", "");
        ASSERT_FALSE(shown.empty()) << c.keys;
        EXPECT_EQ(shown.zLayer, c.layer) << c.keys;
        EXPECT_EQ(shown.baseZLayer, c.layer) << c.keys;
        EXPECT_EQ(shown.zOffset, c.offset) << c.keys;
        EXPECT_EQ(shown.sprite->getScaleX(), c.scaleX) << c.keys;
        EXPECT_EQ(shown.sprite->getScaleY(), c.scaleY) << c.keys;
        EXPECT_EQ(shown.sprite->getOpacity(), 127) << c.keys;
        EXPECT_TRUE(shown.flipX && shown.sprite->isFlippedX()) << c.keys;
        EXPECT_EQ(shown.format, "RfWalk#.png") << c.keys;
        EXPECT_FLOAT_EQ(shown.sprite->getGlobalZOrder(), RenderComponent::getZOrder(c.layer, c.offset)) << c.keys;
    }

    // A sinking entity: 5 units down, its 16-row frame shows 11 rows on the
    // sprite and the bottom 5 on the split sprite; 1 unit down, all of it.
    ValTree tree;
    tree.parseData("render\n\timage  RfTall0.png\n\tzOrder  split\n");
    const uint32_t eid = Entity::create();
    auto* sinking = new RenderComponent(tree.getFirstChild(), "", "");
    Entity::addComponent(RenderComponent::cid, eid, sinking);
    Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(30, 20, -5)));
    ASSERT_NE(sinking->splitSprite, nullptr);
    System::Ent ent(eid);
    sinking->setRects(ent);
    EXPECT_EQ(sinking->sprite->getTextureRect().size.height, 11);
    EXPECT_TRUE(sinking->splitSprite->isVisible());
    EXPECT_EQ(sinking->splitSprite->getTextureRect().size.height, 5);
    EXPECT_EQ(sinking->splitSprite->getTextureRect().origin.y, 11);
    position(eid).pos.z = -1;
    sinking->setRects(ent);
    EXPECT_FALSE(sinking->splitSprite->isVisible());
    EXPECT_EQ(sinking->sprite->getTextureRect().size.height, 16);
}

TEST_F(RenderFrame, NewFramesReachShadowsAndReflectionsOnce)
{
    const uint32_t eid = walker(V3f(10, 10, 0), false);
    auto* shadow = new ShadowComponent(true, 0);
    auto* reflection = new ReflectionComponent(true);
    Entity::addComponent(ShadowComponent::cid, eid, shadow);
    Entity::addComponent(ReflectionComponent::cid, eid, reflection);
    RenderComponent& shown = render(eid);
    shadow->allocSprites(8, *shown.sprite);
    shadow->allocSprites(8, *shown.sprite);
    ASSERT_EQ(shadow->sprites.size(), 8u) << "made once";
    EXPECT_EQ(shown.sprite->getChildrenCount(), 8);

    RenderSystem::animate(0.1, 1.0);
    EXPECT_EQ(reflection->sprite->getParent(), shown.sprite) << "the first frame adds the reflection";
    EXPECT_NE(shown.flags & RenderComponent::kPlaced, 0u);

    System::Ent ent(eid);
    shown.setFrame(ent, shown.currentFrame);
    EXPECT_NE(shown.flags & RenderComponent::kPlaced, 0u) << "the frame already shown changes nothing";
    shown.setFrame(ent, frame("RfWalk1.png"));
    EXPECT_EQ(shown.flags & RenderComponent::kPlaced, 0u);
    EXPECT_EQ(reflection->sprite->getShownFrame(), frame("RfWalk1.png"));
    for (Sprite* each : shadow->sprites) {
        EXPECT_EQ(each->getShownFrame(), frame("RfWalk1.png"));
    }
    Entity::removeComponent(ShadowComponent::cid, eid);
    EXPECT_EQ(shown.sprite->getChildrenCount(), 1) << "the shadows leave with their component";
}

TEST_F(RenderFrame, PlacementPicksColoursFlipsSkinsAndPhasesByTile)
{
    const V3f savedBlock = Area::blockSize;
    gametest::setBlockSize(V3f(16, 16, 16));
    Area& area = gametest::addArea(V3i(1, 1, 0));
    const uint32_t eid = walker(V3f(0, 0, 0), false);
    RenderComponent& shown = render(eid);
    shown.setAnimation("walk", -1);
    ValTree tmpl;
    tmpl.parseData("render\n\tcolors  ff0000,00ff00,0000ff\n\tflipX  rand1 > 0\n\tstep  rand3\n\t"
                   "elapsed  rand 2\n");
    const V3f at(40, 32, 0);
    const int x = 2;  // lroundf(40 / 16 - 0.5)
    const int y = 2;
    const gx::Color3B colors[] = {rgb(0xff0000), rgb(0x00ff00), rgb(0x0000ff)};

    setDrandIndex(5);
    RenderComponent::setDataWithPos(eid, tmpl, at, area);
    EXPECT_EQ(getDrandIndex(), 6u) << "elapsed draws once";
    EXPECT_EQ(shown.sprite->getPosition(), gx::Vec2(40, 32));
    EXPECT_FLOAT_EQ(shown.sprite->getGlobalZOrder(), RenderComponent::getZOrder(kZOrderMid, 0.0f, at));
    EXPECT_EQ(shown.sprite->getColor(), colors[Blocks::getRand2(area.pos, x, y) % 3]);
    EXPECT_EQ(shown.baseColor, shown.sprite->getColor());
    EXPECT_TRUE(shown.sprite->isFlippedX()) << "every byte / 255 is at least 0";
    EXPECT_GE(shown.animTime, 0.0);
    EXPECT_LT(shown.animTime, 2.0);
    // The skin by the tile's third byte among all three (level -1).
    const char* skins[] = {"", "-red", "-blue"};
    EXPECT_EQ(shown.skin, skins[static_cast<int>(3 * Blocks::getRand3f(area.pos, x, y))]);

    RenderComponent::chooseSkin(eid, 5, 0.99f);
    EXPECT_EQ(shown.skin, "-red") << "only the 4-6 range holds level 5";
    RenderComponent::chooseSkin(eid, 2, 0.0f);
    EXPECT_EQ(shown.skin, "");
    gametest::setBlockSize(savedBlock);
}

TEST_F(RenderFrame, NamesThatGiveNoImageLogOnceAndHideTheSprite)
{
    // A profile without an "idle" animation is no image either.
    ValTree tree;
    tree.parseData("profile  RfIdleless\n\tanimations\n\t\twalk\n\t\t\tformat  RfWalk#.png\n");
    ASSERT_FALSE(Profile::get("RfIdleless", tree.getFirstChild())->empty());
    const struct {
        const char* name;
        const char* log;
    } cases[] = {
        {"RfNowhere.png", "Invisible RenderComponent due to missing sprite 'RfNowhere.png', spriteframe '0' or "
                          "texture '0'\n"},
        {"RfNowhere#.png", "Invisible RenderComponent due to missing sprite 'RfNowhere#.png', spriteframe '0' or "
                           "texture '0'\n"},
        {"RfIdleless", "Invisible RenderComponent due to missing sprite 'RfIdleless', spriteframe '0' or texture "
                       "'0'\n"},
        {"", ""},  // no name: hidden without a word
    };
    // Each is made once in a child, whose log holds one line for each.
    std::string expected;
    for (const auto& c : cases) {
        expected += c.log;
    }
    EXPECT_EQ(gametest::capturedLog([&] {
                  for (const auto& c : cases) {
                      RenderComponent(c.name, 0.0f, gx::Color3B::WHITE, gx::Vec2::ZERO, false);
                  }
              }),
              expected);
    for (const auto& c : cases) {
        const RenderComponent hidden(c.name, 5.0f, gx::Color3B::RED, gx::Vec2(3, 4), false);
        EXPECT_FALSE(hidden.sprite->isVisible()) << c.name;
        EXPECT_FALSE(hidden.empty()) << c.name << ": its pooled sprite stays in the scene";
        EXPECT_TRUE(hidden.animName.empty()) << c.name;
        EXPECT_EQ(hidden.baseColor, gx::Color3B::WHITE) << c.name << ": never set up";
    }
    const RenderComponent shown("RfWalk1.png", 5.0f, gx::Color3B::RED, gx::Vec2(3, 4), false);
    EXPECT_TRUE(shown.sprite->isVisible());
    EXPECT_EQ(shown.baseColor, gx::Color3B::RED);
}

// The play scene's world layer, running under a scene of the test's own:
// labels live there, whatever layer holds the sprites.
class RenderLabel : public RenderFrame {
protected:
    void SetUp() override
    {
        RenderFrame::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        Kit::setFramebufferSize(gx::Size(0, 0));
        GameScene::createLayer();
        ASSERT_NE(GameScene::getMainLayer(), nullptr);
        gx::Scene* scene = gx::Scene::create();
        scene->addChild(GameScene::getMainScene());
        gx::Director::getInstance()->runWithScene(scene);
        gx::Director::getInstance()->mainLoop();  // the scene starts running
    }
    void TearDown() override
    {
        gametest::clearEntities();
        GameScene::onExit();
        RenderFrame::TearDown();
    }

    // Advances the engine's scheduler, with its actions, frame by frame.
    void runFor(double seconds)
    {
        const int frames = static_cast<int>(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            gx::Director::getInstance()->getScheduler()->update(static_cast<float>(kFrame));
        }
        _clock += frames * kFrame;
    }

    // A frame time that adds up without rounding, so the 3 s fall on a frame.
    static constexpr double kFrame = 1.0 / 64.0;
    double _clock = 0;
};

TEST_F(RenderLabel, ShowsForThreeSecondsAfterItsLastChangeThenFades)
{
    const uint32_t eid = walker(V3f(20, 10, 0), false);
    ASSERT_FALSE(render(eid).empty());
    ASSERT_EQ(render(eid).label, nullptr);
    RenderComponent::setLabel(eid, "");
    EXPECT_EQ(render(eid).label, nullptr) << "an empty text makes no label";

    // At each time (seconds since the test began) the text set then, if
    // any, and what the label shows afterwards.
    const struct {
        double at;
        const char* text;
        bool visible;
        int lowest;  // opacity range
        int highest;
    } steps[] = {
        {0.0, "guard", true, 255, 255},
        {2.0, "guard", true, 255, 255},     // the same text: the timer runs on
        {2.98, nullptr, true, 255, 255},
        {3.05, nullptr, true, 1, 254},      // fading since 3 s
        {3.16, nullptr, true, 0, 0},        // gone 0.111 s later (and a frame)
        {4.0, "alert", true, 255, 255},     // a new text shows at once
        {6.98, nullptr, true, 255, 255},
        {7.16, nullptr, true, 0, 0},
        {7.5, "watch", true, 255, 255},
        {8.0, "", false, 0, 255},            // an empty text hides it at once
        {12.0, nullptr, false, 0, 255},
        {12.0, "back", true, 255, 255},
        {14.9, nullptr, true, 255, 255},
    };
    for (const auto& step : steps) {
        runFor(step.at - _clock);
        if (step.text != nullptr) {
            RenderComponent::setLabel(eid, step.text);
        }
        const gx::Label* label = render(eid).label;
        ASSERT_NE(label, nullptr) << step.at;
        EXPECT_EQ(label->isVisible(), step.visible) << step.at;
        EXPECT_GE(label->getOpacity(), step.lowest) << step.at;
        EXPECT_LE(label->getOpacity(), step.highest) << step.at;
    }
    const gx::Label* label = render(eid).label;
    EXPECT_EQ(label->getString(), "back");
    EXPECT_FLOAT_EQ(label->getGlobalZOrder(), 10000.0f);
    EXPECT_EQ(label->getParent(), GameScene::getMainLayer());
    EXPECT_EQ(label->getCameraMask(), GameScene::getLastCameraFlag());
}

TEST_F(RenderLabel, OnlyADrawnSpriteGetsOne)
{
    const uint32_t blank = Entity::create();
    Entity::addComponent(RenderComponent::cid, blank, new RenderComponent());
    const uint32_t bare = Entity::create();
    const ssize_t children = GameScene::getMainLayer()->getChildrenCount();
    RenderComponent::setLabel(blank, "hello");
    RenderComponent::setLabel(bare, "hello");
    RenderComponent::setLabel(0, "hello");
    EXPECT_EQ(render(blank).label, nullptr);
    EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), children);

    const uint32_t eid = walker(V3f(20, 10, 0), false);
    RenderComponent::setLabel(eid, "hello");
    ASSERT_NE(render(eid).label, nullptr);
    EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), children + 1);
    Entity::destroyNow(eid);
    EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), children) << "the label goes with its entity";
}

}  // namespace
