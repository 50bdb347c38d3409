// Scene transitions on Mesa, run through whole director frames: every kind
// runs to its end and hands over on a later frame than its finish; the
// scenes' notices in order for replace and push; no event reaches anybody
// while a transition runs; a transition installed over a running one gives
// input back; the tile grid follows the window's shape; and the centre pixel
// of a red outgoing and a blue incoming scene read back at the start, the
// middle and the end of a fade and of a tile transition.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GLFixture.h"
#include "SceneFrames.h"
#include "actions/GXGrid.h"
#include "actions/GXTransition.h"
#include "actions/GXTransitionTiles.h"
#include "runtime/GXEventDispatcher.h"
#include "scene/GXLayer.h"
#include "scene/GXNodeGrid.h"
#include "scene/GXScene.h"

namespace {

using gx::Scene;
using gx::TransitionScene;
using Log = std::vector<std::string>;

// A scene that writes its notices to a log, and shows one colour.
class RecordingScene : public Scene {
public:
    static RecordingScene* create(const std::string& name, Log* log, const gx::Color4B& color = {0, 0, 0, 0})
    {
        auto* scene = new RecordingScene(name, log);
        scene->init();
        if (color.a != 0) {
            scene->addChild(gx::LayerColor::create(color));
        }
        scene->autorelease();
        return scene;
    }
    void onEnter() override
    {
        note("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        note("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        note("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        note("onExit");
        Scene::onExit();
    }
    void cleanup() override
    {
        note("cleanup");
        Scene::cleanup();
    }

private:
    RecordingScene(std::string name, Log* log) : _name(std::move(name)), _log(log) {}
    void note(const std::string& what) { _log->push_back(_name + "." + what); }

    std::string _name;
    Log* _log;
};

using Maker = std::function<TransitionScene*(float, Scene*)>;

struct Kind {
    const char* name;
    Maker make;
};

template <class T>
Maker maker()
{
    return [](float t, Scene* s) -> TransitionScene* { return T::create(t, s); };
}

const std::vector<Kind>& allKinds()
{
    static const std::vector<Kind> kinds = {
        {"RotoZoom", maker<gx::TransitionRotoZoom>()},
        {"JumpZoom", maker<gx::TransitionJumpZoom>()},
        {"MoveInL", maker<gx::TransitionMoveInL>()},
        {"MoveInR", maker<gx::TransitionMoveInR>()},
        {"MoveInT", maker<gx::TransitionMoveInT>()},
        {"MoveInB", maker<gx::TransitionMoveInB>()},
        {"SlideInL", maker<gx::TransitionSlideInL>()},
        {"SlideInR", maker<gx::TransitionSlideInR>()},
        {"SlideInT", maker<gx::TransitionSlideInT>()},
        {"SlideInB", maker<gx::TransitionSlideInB>()},
        {"ShrinkGrow", maker<gx::TransitionShrinkGrow>()},
        {"FlipX", maker<gx::TransitionFlipX>()},
        {"FlipY", maker<gx::TransitionFlipY>()},
        {"FlipAngular", maker<gx::TransitionFlipAngular>()},
        {"ZoomFlipX", maker<gx::TransitionZoomFlipX>()},
        {"ZoomFlipY", maker<gx::TransitionZoomFlipY>()},
        {"ZoomFlipAngular", maker<gx::TransitionZoomFlipAngular>()},
        {"Fade", [](float t, Scene* s) -> TransitionScene* { return gx::TransitionFade::create(t, s); }},
        {"CrossFade", maker<gx::TransitionCrossFade>()},
        {"TurnOffTiles", maker<gx::TransitionTurnOffTiles>()},
        {"SplitCols", maker<gx::TransitionSplitCols>()},
        {"SplitRows", maker<gx::TransitionSplitRows>()},
        {"FadeTR", maker<gx::TransitionFadeTR>()},
        {"FadeBL", maker<gx::TransitionFadeBL>()},
        {"FadeUp", maker<gx::TransitionFadeUp>()},
        {"FadeDown", maker<gx::TransitionFadeDown>()},
    };
    return kinds;
}

class Transitions : public gltest::GLFixture {
protected:
    void open(float width, float height)
    {
        ASSERT_NE(openAttached(width, height), nullptr);
        forgetLines();
    }
    void TearDown() override
    {
        gx::Director::getInstance()->setNotificationNode(nullptr);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        GLFixture::TearDown();
    }
    static gx::Director* director() { return gx::Director::getInstance(); }

    // Frames of `step` seconds until the scene runs; false after `limit` frames.
    static bool runUntilRunning(Scene* scene, float step = 0.25f, int limit = 40)
    {
        for (int i = 0; i < limit && director()->getRunningScene() != scene; ++i) {
            gltest::FrameClock::frame(step);
        }
        return director()->getRunningScene() == scene;
    }

    gltest::FrameClock _clock;
    Log _log;
};

TEST_F(Transitions, EveryKindRunsToItsEndAndHandsOverAfterItsFinish)
{
    open(64, 64);
    Scene* previous = RecordingScene::create("first", &_log, {255, 0, 0, 255});
    director()->runWithScene(previous);
    gltest::FrameClock::frame(0);
    for (const Kind& kind : allKinds()) {
        Scene* next = RecordingScene::create(kind.name, &_log, {0, 0, 255, 255});
        TransitionScene* transition = kind.make(1.0f, next);
        ASSERT_NE(transition, nullptr) << kind.name;
        EXPECT_EQ(transition->getOutScene(), previous) << kind.name;
        director()->replaceScene(transition);
        // finish hides the outgoing scene; the hand-over shows it again, so
        // seeing it hidden while the transition still runs proves that the
        // hand-over came on a later frame.
        bool hiddenBeforeHandOver = false;
        for (int i = 0; i < 20 && director()->getRunningScene() != next; ++i) {
            gltest::FrameClock::frame(0.25f);
            if (director()->getRunningScene() == transition && !previous->isVisible()) {
                hiddenBeforeHandOver = true;
            }
        }
        ASSERT_EQ(director()->getRunningScene(), next) << kind.name << " never handed over";
        EXPECT_TRUE(hiddenBeforeHandOver) << kind.name;
        EXPECT_TRUE(next->isVisible()) << kind.name;
        EXPECT_EQ(next->getPosition(), gx::Vec2(0, 0)) << kind.name;
        EXPECT_FLOAT_EQ(next->getScale(), 1.0f) << kind.name;
        EXPECT_FLOAT_EQ(next->getRotation(), 0.0f) << kind.name;
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled()) << kind.name;
        previous = next;
    }
    // Refused: no incoming scene, or the running scene itself.
    EXPECT_EQ(gx::TransitionFade::create(1, nullptr), nullptr);
    EXPECT_EQ(gx::TransitionMoveInL::create(1, previous), nullptr);
}

TEST_F(Transitions, ScenesAreToldInOrderForReplaceAndForPush)
{
    open(64, 64);
    Scene* a = RecordingScene::create("a", &_log);
    director()->runWithScene(a);
    gltest::FrameClock::frame(0);

    _log.clear();
    Scene* b = RecordingScene::create("b", &_log);
    director()->replaceScene(gx::TransitionMoveInL::create(0.5f, b));
    ASSERT_TRUE(runUntilRunning(b));
    EXPECT_EQ(_log, (Log{"a.onExitTransitionDidStart", "b.onEnter", "a.onExit", "b.onEnterTransitionDidFinish",
                         "a.cleanup"}));

    // Pushed, the outgoing scene stays in the stack, exited but not cleaned up.
    _log.clear();
    Scene* c = RecordingScene::create("c", &_log);
    director()->pushScene(gx::TransitionFade::create(0.5f, c));
    ASSERT_TRUE(runUntilRunning(c));
    EXPECT_EQ(_log, (Log{"b.onExitTransitionDidStart", "c.onEnter", "b.onExit", "c.onEnterTransitionDidFinish"}));
    _log.clear();
    director()->popScene();
    ASSERT_TRUE(runUntilRunning(b));
    EXPECT_EQ(_log, (Log{"c.onExitTransitionDidStart", "c.onExit", "c.cleanup", "b.onEnter",
                         "b.onEnterTransitionDidFinish"}));
}

TEST_F(Transitions, NoEventArrivesWhileATransitionRunsAndEveryEventAfterIt)
{
    open(64, 64);
    int heard = 0;
    director()->getEventDispatcher()->addCustomEventListener("probe", [&](gx::EventCustom*) { ++heard; });
    director()->runWithScene(RecordingScene::create("a", &_log));
    gltest::FrameClock::frame(0);
    director()->getEventDispatcher()->dispatchCustomEvent("probe");
    ASSERT_EQ(heard, 1);

    Scene* b = RecordingScene::create("b", &_log);
    director()->replaceScene(gx::TransitionTurnOffTiles::create(1.0f, b));
    int heardDuring = 0;
    for (int i = 0; i < 40 && director()->getRunningScene() != b; ++i) {
        gltest::FrameClock::frame(0.25f);
        if (director()->getRunningScene() != b) {
            director()->getEventDispatcher()->dispatchCustomEvent("probe");
            heardDuring += heard - 1;
        }
    }
    ASSERT_EQ(director()->getRunningScene(), b);
    EXPECT_EQ(heardDuring, 0);
    director()->getEventDispatcher()->dispatchCustomEvent("probe");
    EXPECT_EQ(heard, 2);
}

TEST_F(Transitions, ATransitionOverARunningOneFinishesAtOnceAndGivesInputBack)
{
    open(64, 64);
    director()->runWithScene(RecordingScene::create("a", &_log));
    gltest::FrameClock::frame(0);
    Scene* b = RecordingScene::create("b", &_log);
    director()->replaceScene(gx::TransitionFade::create(2.0f, b));
    gltest::FrameClock::frame(0.25f);
    gltest::FrameClock::frame(0.25f);
    ASSERT_FALSE(director()->getEventDispatcher()->isEnabled());

    _log.clear();
    Scene* c = RecordingScene::create("c", &_log);
    director()->replaceScene(gx::TransitionFade::create(2.0f, c));
    // Two frames: the switch to the second transition, then its hand-over.
    gltest::FrameClock::frame(0.25f);
    gltest::FrameClock::frame(0.25f);
    gltest::FrameClock::frame(0.25f);
    EXPECT_EQ(director()->getRunningScene(), c);
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    // The first transition's scenes both left; the last scene entered once.
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "a.onExit"), 1);
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "b.onExit"), 1);
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "c.onEnter"), 1);
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "c.onEnterTransitionDidFinish"), 1);
    // The first transition replaced "a", so "a" went for good.
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "a.cleanup"), 1);

    // Pushed and then cut short, the scene below stays in the stack intact.
    _log.clear();
    director()->pushScene(gx::TransitionFade::create(2.0f, RecordingScene::create("d", &_log)));
    gltest::FrameClock::frame(0.25f);
    Scene* e = RecordingScene::create("e", &_log);
    director()->replaceScene(gx::TransitionFade::create(2.0f, e));
    ASSERT_TRUE(runUntilRunning(e));
    EXPECT_EQ(std::count(_log.begin(), _log.end(), "c.cleanup"), 0);
    director()->popScene();
    ASSERT_TRUE(runUntilRunning(c));
    EXPECT_TRUE(c->isVisible());
}

class TileGrids : public Transitions, public ::testing::WithParamInterface<std::array<float, 3>> {};

TEST_P(TileGrids, FollowTheWindowsShape)
{
    const auto [width, height, columns] = GetParam();
    open(width, height);
    director()->runWithScene(Scene::create());
    gltest::FrameClock::frame(0);
    auto* transition = gx::TransitionFadeUp::create(1.0f, Scene::create());
    director()->replaceScene(transition);
    gltest::FrameClock::frame(0.1f);  // installed
    gltest::FrameClock::frame(0.1f);  // the effect's first step makes the grid
    ASSERT_NE(transition->getGridProxy()->getGrid(), nullptr);
    const gx::Size size = transition->getGridProxy()->getGrid()->getGridSize();
    EXPECT_FLOAT_EQ(size.width, columns);
    EXPECT_FLOAT_EQ(size.height, 12);
}

INSTANTIATE_TEST_SUITE_P(Windows, TileGrids,
                         ::testing::Values(std::array<float, 3>{420, 240, 21}, std::array<float, 3>{240, 480, 6},
                                           std::array<float, 3>{100, 100, 12}));

TEST_F(Transitions, RedGivesWayToBlueThroughAFadeAndThroughTiles)
{
    open(64, 64);
    const gltest::Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};
    // The centre, then the centres of a spread of tiles.
    std::vector<std::array<int, 2>> points{{32, 32}};
    for (int y = 3; y < 64; y += 8) {
        for (int x = 3; x < 64; x += 8) {
            points.push_back({x, y});
        }
    }
    auto* probe = gltest::PixelProbe::create(points);
    director()->setNotificationNode(probe);
    Scene* red = RecordingScene::create("red", &_log, {255, 0, 0, 255});
    director()->runWithScene(red);
    gltest::FrameClock::frame(0);
    EXPECT_EQ(probe->seen[0], kRed);

    Scene* blue = RecordingScene::create("blue", &_log, {0, 0, 255, 255});
    director()->replaceScene(gx::TransitionFade::create(1.0f, blue));
    gltest::FrameClock::frame(0.25f);  // installed
    EXPECT_EQ(probe->seen[0], kRed);
    gltest::FrameClock::frame(0.25f);  // the fade's first step
    gltest::FrameClock::frame(0.5f);   // half-way: all colour
    EXPECT_EQ(probe->seen[0], kBlack);
    ASSERT_TRUE(runUntilRunning(blue));
    gltest::FrameClock::frame(0.25f);
    EXPECT_EQ(probe->seen[0], kBlue);

    Scene* red2 = RecordingScene::create("red2", &_log, {255, 0, 0, 255});
    director()->replaceScene(gx::TransitionTurnOffTiles::create(1.0f, red2));
    gltest::FrameClock::frame(0.25f);  // installed: every tile on
    EXPECT_EQ(probe->seen, std::vector<gltest::Rgba>(points.size(), kBlue));
    gltest::FrameClock::frame(0.25f);
    gltest::FrameClock::frame(0.5f);  // half the tiles off, showing the scene beneath
    const auto reds = std::count(probe->seen.begin(), probe->seen.end(), kRed);
    const auto blues = std::count(probe->seen.begin(), probe->seen.end(), kBlue);
    EXPECT_GT(reds, 10);
    EXPECT_GT(blues, 10);
    EXPECT_EQ(reds + blues, static_cast<long>(points.size()));
    ASSERT_TRUE(runUntilRunning(red2));
    gltest::FrameClock::frame(0.25f);
    EXPECT_EQ(probe->seen, std::vector<gltest::Rgba>(points.size(), kRed));
}

}  // namespace
