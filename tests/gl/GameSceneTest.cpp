// The play scene on a real context: one tree for every game, the world
// drawn through one or two off-screen buffers and read back from the
// window, and the notices and prompts drawn on its nodes.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>

#include "area/Area.h"
#include "flow/Flux.h"
#include "flow/Flux_testing.h"
#include "flow/Flux_phases.h"
#include "fx/Lens.h"
#include "entity/Entity.h"
#include "systems/RenderSystem.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "base/ValTree.h"
#include "play/GameScene.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "renderer/GXFrameBuffer.h"
#include "renderer/GXGLProgramState.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "scene/GXCamera.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "text/GXLabel.h"

namespace {

using gltest::pixelAt;
using gltest::Rgba;

int countCameras(gx::Node* node)
{
    int n = 0;
    for (gx::Node* child : node->getChildren()) {
        n += dynamic_cast<gx::Camera*>(child) != nullptr ? 1 : 0;
    }
    return n;
}

class GameSceneTest : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        Kit::setFramebufferSize(gx::Size(0, 0));  // the window's own size
        Kit::setCameraFlag(static_cast<uint16_t>(1));
    }
    void TearDown() override
    {
        GameScene::clearScene();
        GameScene::onExit();
        Sprites::dealloc(true);
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        // The settings are the process's: later tests start from none.
        Game::getSaves().clear();
        GameLocal::settingsDirty = false;
        GLStateFixture::TearDown();
    }

    // Starts a game-less play scene under a running scene of our own, the
    // way the run's one scene holds it.
    void start(int graphicsPerformance)
    {
        Game::setIntSetting("graphicsPerformance", graphicsPerformance);
        ASSERT_TRUE(GameScene::createScene(0));
        if (_scene == nullptr) {
            _scene = gx::Scene::create();
            gx::Director::getInstance()->runWithScene(_scene);
        }
        _scene->addChild(GameScene::getMainScene());
    }

    // The game's shaders, with the buffers' combining pass passing the
    // picture through unchanged.
    static bool prepareCombine()
    {
        if (Game::cacheShaders(true) <= 0) {
            return false;
        }
        gx::GLProgramState* combine = Kit::getShader("Combine");
        if (combine == nullptr) {
            return false;
        }
        combine->setUniformVec2("center", gx::Vec2(0.5f, 0.5f));
        combine->setUniformVec2("finalLevels", gx::Vec2(0.0f, 1.0f));
        return true;
    }

    // One frame; the window's pixels at the points, read before the swap.
    std::vector<Rgba> frame(const std::vector<std::array<int, 2>>& points)
    {
        return gltest::pixelsOfNextFrame(points);
    }

    gx::Scene* _scene = nullptr;
};

TEST_F(GameSceneTest, CreateAndClearReuseOneTree)
{
    start(1);
    // What a frame's end does: the makers' references are given up.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::Layer* root = GameScene::getMainScene();
    gx::Node* hud = GameScene::getHudLayer();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), GameScene::kMainSceneTag);
    EXPECT_EQ(GameScene::getMainLayer()->getParent(), root);
    EXPECT_EQ(hud->getLocalZOrder(), 5000);
    EXPECT_FALSE(hud->isVisible());
    EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), static_cast<ssize_t>(Sprites::size()))
        << "the pool lives on the world layer";
    EXPECT_EQ(Kit::getCameraFlag(), 2) << "world nodes go into the first buffer";
    const ssize_t children = root->getChildrenCount();
    const unsigned refs = root->getReferenceCount();
    const unsigned hudRefs = hud->getReferenceCount();
    EXPECT_EQ(countCameras(root), 1);

    for (int cycle = 0; cycle < 2; ++cycle) {
        GameScene::clearScene();
        EXPECT_EQ(root->getParent(), nullptr);
        EXPECT_EQ(root->getReferenceCount(), refs - 1) << "ours alone once off the scene";
        EXPECT_EQ(Kit::getCameraFlag(), 1);
        EXPECT_FALSE(GameScene::getBuffer(0).sprite->isVisible());
        EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), 0);

        start(1);
        EXPECT_EQ(GameScene::getMainScene(), root);
        EXPECT_EQ(GameScene::getHudLayer(), hud);
        EXPECT_EQ(root->getChildrenCount(), children) << "no second head-up display, buffers or gradients";
        EXPECT_EQ(countCameras(root), 1);
        EXPECT_EQ(root->getReferenceCount(), refs);
        EXPECT_EQ(hud->getReferenceCount(), hudRefs);
        EXPECT_TRUE(GameScene::getBuffer(0).sprite->isVisible());
        EXPECT_EQ(GameScene::_layers.size(), 1u);
    }

    // The nodes of the tree are each held once more by us, so that taking
    // the tree apart never frees one we still name.
    gx::LayerGradient* gradient = GameScene::atmosphere(kQuadrantNW);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getCameraMask(), GameScene::getLastCameraFlag());
    EXPECT_EQ(gradient->getReferenceCount(), 2u);
    EXPECT_EQ(hud->getReferenceCount(), 2u);
    EXPECT_EQ(GameScene::getMainLayer()->getReferenceCount(), 2u);
    GameScene::clearScene();
    // The window can close in the middle of a shake: leaving the scene
    // without clearing it still ends every camera effect.
    Lens::pushEffect(new Lens::Shake(3.0, 2.5f));
    GameScene::onExit();
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_EQ(GameScene::getMainScene(), nullptr);
    EXPECT_EQ(GameScene::atmosphere(kQuadrantNW), nullptr);
    EXPECT_EQ(GameScene::getLastCameraFlag(), 0);
}

TEST_F(GameSceneTest, TheSettingChoosesOneOrTwoBuffers)
{
    struct Case {
        int setting;
        int buffers;
        uint16_t lastFlag;
    };
    for (const Case& c : {Case{0, 2, 4}, Case{1, 1, 2}, Case{3, 1, 2}}) {
        SCOPED_TRACE(c.setting);
        start(c.setting);
        EXPECT_EQ(GameScene::getLastCameraFlag(), c.lastFlag);
        EXPECT_EQ(countCameras(GameScene::getMainScene()), c.buffers);
        ASSERT_EQ(GameScene::_cameras.size(), 1u);
        EXPECT_EQ(GameScene::_cameras[0], GameScene::getBuffer(c.buffers - 1).sprite) << "the last buffer's picture";
        EXPECT_EQ(GameScene::getBuffer(1).frameBuffer != nullptr, c.buffers == 2);
        EXPECT_EQ(GameScene::getBuffer(0).width, 64);
        EXPECT_EQ(GameScene::getBuffer(0).cameraFlag, 2);
        GameScene::clearScene();
        GameScene::onExit();
    }
}

// A red square on the world layer must reach the window through either
// buffer layout, where the world layer puts it.
TEST_F(GameSceneTest, TheWorldReachesTheWindowThroughTheBuffers)
{
    ASSERT_TRUE(prepareCombine());

    start(0);
    gx::Layer* world = GameScene::getMainLayer();
    // The window is square, taller than 7:4: the world is lifted.
    const float lift = world->getPositionY();
    EXPECT_EQ(lift, 14);
    gx::LayerColor* square = Kit::layerColor(world, gx::Color4B(160, 0, 0, 255), 16, 16, gx::Vec2(8, 8), 3);
    square->setPosition(8, 8);
    EXPECT_EQ(square->getCameraMask(), 2);
    const std::vector<std::array<int, 2>> points{{16, 30}, {50, 5}, {16, 10}};
    const Rgba red{160, 0, 0, 255};
    const Rgba black{0, 0, 0, 255};

    const std::vector<Rgba> two = frame(points);
    ASSERT_EQ(two.size(), 3u);
    EXPECT_NEAR(two[0][0], red[0], 4) << "through Combine";
    EXPECT_LE(two[0][1], 4);
    EXPECT_EQ(two[1], black);
    EXPECT_EQ(two[2], black) << "the world layer is lifted by 14";
    EXPECT_EQ(GameScene::getBuffer(0).sprite->getCameraMask(), 4);

    // Down to one buffer while the game is shown: record 1 is empty and
    // buffer 0's picture goes straight to the window.
    Game::setIntSetting("graphicsPerformance", 1);
    GameScene::resetBuffers();
    const GameScene::Buffer& second = GameScene::getBuffer(1);
    EXPECT_EQ(second.frameBuffer, nullptr);
    EXPECT_EQ(second.sprite, nullptr);
    EXPECT_EQ(second.camera, nullptr);
    EXPECT_EQ(second.cameraFlag, 1);
    EXPECT_EQ(second.width, 0);
    EXPECT_EQ(second.height, 0);
    EXPECT_EQ(GameScene::getBuffer(0).sprite->getCameraMask(), 1);
    EXPECT_TRUE(GameScene::getBuffer(0).sprite->isVisible());
    EXPECT_EQ(GameScene::getLastCameraFlag(), 2);
    EXPECT_EQ(frame(points), (std::vector<Rgba>{red, black, black}));
}

TEST_F(GameSceneTest, TransitionsKeepOneFadeLayerOverThePlayScene)
{
    ASSERT_TRUE(prepareCombine());
    World::clearWorld();
    Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
    area.setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
    worldstate::world.pos = V3i::ZERO;
    const auto idle = [] {
        Flux::fluxType = kFluxNone;
        Flux::fluxPhase = 0;
        Flux::fluxPhases.clear();
        Tick::clearFuncs();
        Game::clearPaused();
    };

    start(0);
    Kit::layerColor(GameScene::getMainLayer(), gx::Color4B(160, 0, 0, 255), 16, 16, gx::Vec2(8, 8), 3)
        ->setPosition(8, 8);
    Flux::transition(V3i::ZERO, 0, 23);
    gx::LayerColor* fade = Flux::fadeLayer;
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(GameScene::getMainScene()->getChildByTag(Flux::kFadeLayerTag), fade);
    EXPECT_FALSE(fade->isVisible());
    EXPECT_EQ(fade->getGlobalZOrder(), Flux::kFadeLayerZ);
    const std::vector<std::array<int, 2>> points{{16, 30}};
    EXPECT_NEAR(frame(points)[0][0], 160, 4) << "the world shows while no fade runs";
    // A fade at full opacity covers the world in black.
    fade->setVisible(true);
    fade->setOpacity(255);
    EXPECT_EQ(frame(points), (std::vector<Rgba>{{0, 0, 0, 255}}));
    fade->setVisible(false);
    idle();

    // The next transition, also on a play scene made anew, keeps that layer.
    GameScene::clearScene();
    start(0);
    Flux::transition(V3i::ZERO, 0, 23);
    EXPECT_EQ(Flux::fadeLayer, fade);
    EXPECT_EQ(fade->getParent(), GameScene::getMainScene());
    int layers = 0;
    for (gx::Node* child : GameScene::getMainScene()->getChildren()) {
        layers += child->getTag() == Flux::kFadeLayerTag ? 1 : 0;
    }
    EXPECT_EQ(layers, 1);
    idle();
    World::clearWorld();
}

// The doors of the screen over a red world: half open, black at both
// edges and the world between them; open, the world edge to edge; the
// closing doors meet in the middle at 0.98.
TEST_F(GameSceneTest, TheDoorsPartOverTheWorldAndMeetAgain)
{
    World::clearWorld();
    start(1);
    const gx::Size window = gx::Director::getInstance()->getWinSize();
    const float w = window.width;
    const float h = window.height;
    Kit::layerColor(GameScene::getMainLayer(), gx::Color4B(160, 0, 0, 255), w, h, gx::Vec2(0, -h / 2), 3);
    const int y = static_cast<int>(h / 4);
    const std::vector<std::array<int, 2>> points{
        {static_cast<int>(0.05f * w), y}, {static_cast<int>(0.5f * w), y}, {static_cast<int>(0.95f * w), y}};
    const Rgba red{160, 0, 0, 255};
    const Rgba black{0, 0, 0, 255};

    {
        PhaseOpen open;
        open.doors.create(1, true);
        EXPECT_EQ(open.doors.leftDoor->getParent(), GameScene::getMainScene());
        EXPECT_EQ(open.doors.leftDoor->getGlobalZOrder(), 19999);
        open.animate(0.05);
        EXPECT_EQ(frame(points), (std::vector<Rgba>{black, black, black})) << "shut until 0.1";
        open.animate(0.5);
        EXPECT_EQ(frame(points), (std::vector<Rgba>{black, red, black})) << "half open";
        open.animate(1.0);
        EXPECT_EQ(frame(points), (std::vector<Rgba>{red, red, red})) << "open";
        open.doors.remove();
        EXPECT_EQ(open.doors.leftDoor, nullptr);
    }
    PhaseClose close;
    System::Ent nobody(0);
    close.begin(nobody);
    EXPECT_EQ(frame(points), (std::vector<Rgba>{red, red, red})) << "made hidden";
    close.animate(0.5);
    EXPECT_EQ(frame(points), (std::vector<Rgba>{black, red, black}));
    close.animate(0.98);
    EXPECT_EQ(frame(points), (std::vector<Rgba>{black, black, black})) << "shut at 0.98";
}

// A second game in one run starts clean: no entity, camera effect or
// countdown of the first is left.
TEST_F(GameSceneTest, ASecondGameFindsNothingOfTheFirst)
{
    World::clearWorld();
    start(1);
    Entity::create();
    Lens::pushEffect(new Lens::Shake(10, 2));
    RenderSystem::setCountdown(30);
    ASSERT_TRUE(RenderSystem::hasCountdown());
    RenderSystem::setBlendCenter(gx::Vec2(7, 9));

    GameScene::clearScene();
    EXPECT_EQ(RenderSystem::getBlendCenter(),
              gx::Vec2(gx::Director::getInstance()->getWinSize().width / 2, 0))
        << "the next game starts in the default light";
    start(1);
    EXPECT_EQ(Entity::count(), 0u);
    EXPECT_TRUE(Lens::getEffects().empty());
    EXPECT_FALSE(RenderSystem::hasCountdown());
    EXPECT_EQ(Lens::getCameraPos(), V3f(0, 0, 1));
}

TEST_F(GameSceneTest, KeyCapsCarryAtMostSixBytesOfTheName)
{
    gx::Node* cap = gx::Node::create();
    cap->setContentSize(gx::Size(20, 10));
    cap->setCameraMask(2);
    cap->setOpacity(200);
    struct Case {
        const char* name;
        const char* shown;
        bool small;
        float x;
    };
    // "a" and three two-byte letters: seven bytes, the cut may not split the third.
    for (const Case& c : {Case{"Backspace", "Backsp", true, 16}, Case{"Q", "Q", true, 15}, Case{"", "", true, 15},
                          Case{"a\xC3\x96\xC3\x96\xC3\x96", "a\xC3\x96\xC3\x96", false, 12}}) {
        SCOPED_TRACE(c.name);
        GameScene::addInputTypeLabel(kInputKeyboard, *cap, c.name);
        ASSERT_EQ(cap->getChildrenCount(), 1) << "the cap's earlier label went";
        auto* label = dynamic_cast<gx::Label*>(cap->getChildren().at(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), c.shown);
        EXPECT_FLOAT_EQ(label->getPositionX(), c.x);
        EXPECT_EQ(label->getOpacity(), 200);
        EXPECT_EQ(label->getCameraMask(), c.small ? 2 : 1);
        EXPECT_FLOAT_EQ(label->getScale(), c.small ? 1.0f : 0.5f * kFontShadowless.scale);
    }
    EXPECT_EQ(GameScene::getInputTypeImage(kInputKeyboard, kButtonA, "Backspace"), "HudKeyboardKeyXLarge.png")
        << "the cap's size comes from the whole name";
    GameScene::addInputTypeLabel(kInputPs, *cap, "Q");
    EXPECT_EQ(cap->getChildrenCount(), 0) << "a pad's picture needs no text";
}

TEST_F(GameSceneTest, TheSeedNoticeShowsAtOnce)
{
    start(1);
    EXPECT_EQ(GameScene::scheduleNotices("4242", false, false, false), std::vector<float>{});
    std::vector<std::string> texts;
    Kit::forAllChildren(GameScene::getMainScene(), true, [&texts](gx::Node& node) {
        if (auto* label = dynamic_cast<gx::Label*>(&node)) {
            texts.push_back(label->getString());
        }
    });
    // Among the head-up display's labels, one notice with the seed.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "4242"), 1);
}

TEST_F(GameSceneTest, DebugLinesAppearWithTextAndGoAtExit)
{
    start(1);
    const ssize_t children = GameScene::getMainScene()->getChildrenCount();
    GameScene::setTickLabel("", 255);
    EXPECT_EQ(GameScene::getMainScene()->getChildrenCount(), children) << "no text, no label";

    GameScene::setTickLabel("tick", 300);
    GameScene::setCameraLabel("camera", 255);
    ASSERT_EQ(GameScene::getMainScene()->getChildrenCount(), children + 2);
    std::vector<gx::Label*> labels;
    Kit::forAllChildren(GameScene::getMainScene(), false, [&labels](gx::Node& node) {
        if (auto* label = dynamic_cast<gx::Label*>(&node)) {
            labels.push_back(label);
        }
    });
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->getString(), "tick");
    EXPECT_EQ(labels[0]->getOpacity(), 300 & 0xFF);
    EXPECT_EQ(labels[0]->getPosition(), gx::Vec2(6, 64));
    EXPECT_EQ(labels[0]->getAnchorPoint(), gx::Vec2(0, 1));
    EXPECT_EQ(labels[1]->getPosition(), gx::Vec2(58, 64));
    EXPECT_EQ(labels[1]->getAnchorPoint(), gx::Vec2(1, 1));
    EXPECT_EQ(labels[1]->getCameraMask(), 1) << "over the buffers' picture";

    GameScene::setTickLabel("", 255);
    EXPECT_FALSE(labels[0]->isVisible());
    GameScene::setTickLabel("again", 255);
    EXPECT_TRUE(labels[0]->isVisible()) << "the same label, shown again";
    EXPECT_EQ(GameScene::getMainScene()->getChildrenCount(), children + 2);

    // At exit, after the game ended, every label of the tree goes.
    GameScene::clearScene();
    GameScene::clearLabels();
    EXPECT_EQ(GameScene::getMainScene()->getChildrenCount(), children);
    GameScene::clearLabels();
    GameScene::onExit();
}

}  // namespace
