// The director's view half: attaching a view, projections, coordinate
// conversion and the frame-time figure, on a headless view.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <vector>

#include "renderer/GXMat4.h"
#include "renderer/GXVec4.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventKeyboard.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace {

using gx::Director;
using gx::MATRIX_STACK_TYPE;
using testsupport::TestGLView;

using DirectorView = testsupport::DirectorFixture;

// Scene point -> normalised device coordinates through the director's stacks.
gx::Vec4 toDevice(float x, float y, float z)
{
    gx::Mat4 clip;
    gx::GLToClipTransform(&clip);
    gx::Vec4 out;
    clip.transformVector(gx::Vec4(x, y, z, 1), &out);
    return gx::Vec4(out.x / out.w, out.y / out.w, out.z / out.w, 1);
}

TEST_F(DirectorView, AttachingTheViewLetsEventsThroughAndTakesItsDesign)
{
    Director* director = Director::getInstance();
    int keys = 0;
    auto* listener = gx::EventListenerKeyboard::create();
    listener->onKeyPressed = [&](gx::EventKeyboard::KeyCode, gx::Event*) { ++keys; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    gx::EventKeyboard key(gx::EventKeyboard::KeyCode::KEY_A, true);

    director->getEventDispatcher()->dispatchEvent(&key);
    EXPECT_EQ(keys, 0);  // no view, no events

    director->setOpenGLView(TestGLView::create(-1, 480, 320));
    director->getEventDispatcher()->dispatchEvent(&key);
    EXPECT_EQ(keys, 1);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 480);
    EXPECT_FLOAT_EQ(director->getWinSizeInPixels().height, 320);
    director->setContentScaleFactor(2);
    EXPECT_FLOAT_EQ(director->getWinSizeInPixels().height, 640);
    EXPECT_TRUE(director->statsLabelsNeedUpdate());
}

TEST_F(DirectorView, BothProjectionsPutTheWindowOnTheViewport)
{
    Director* director = Director::getInstance();
    director->setOpenGLView(TestGLView::create(-1, 480, 320));
    int changes = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                          [&](gx::EventCustom*) { ++changes; });

    // The 3D eye is a little closer than an exact 60-degree fit, so the
    // window's corners land just outside the viewport there.
    const std::pair<Director::Projection, float> cases[] = {{Director::Projection::_2D, 1e-5f},
                                                            {Director::Projection::_3D, 2e-3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        director->setProjection(c.first);
        EXPECT_TRUE(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).isIdentity());
        gx::Vec4 bottomLeft = toDevice(0, 0, 0);
        gx::Vec4 topRight = toDevice(480, 320, 0);
        EXPECT_NEAR(bottomLeft.x, -1, c.second);
        EXPECT_NEAR(bottomLeft.y, -1, c.second);
        EXPECT_NEAR(topRight.x, 1, c.second);
        EXPECT_NEAR(topRight.y, 1, c.second);
    }
    EXPECT_EQ(changes, 2);

    // The 3D eye sits at h / 1.1566 (not h / (2 tan 30)); near plane 10 in
    // front of it, far plane h / 2 behind the scene.
    EXPECT_NEAR(director->getZEye(), 276.67f, 0.01f);
    EXPECT_NEAR(toDevice(240, 160, director->getZEye() - 10).z, -1, 1e-4);
    EXPECT_NEAR(toDevice(240, 160, -160).z, 1, 1e-4);

    // A custom projection leaves the matrices as they were.
    gx::Mat4 before = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(std::vector<float>(before.m, before.m + 16),
              std::vector<float>(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m,
                                 director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m + 16));
}

TEST_F(DirectorView, WindowAndSceneCoordinatesConvertBothWays)
{
    Director* director = Director::getInstance();
    director->setOpenGLView(TestGLView::create(-1, 480, 320));
    // Exact in 2D; within half a point in 3D, whose eye sees slightly less.
    const std::pair<Director::Projection, float> cases[] = {{Director::Projection::_2D, 1e-3f},
                                                            {Director::Projection::_3D, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        director->setProjection(c.first);
        gx::Vec2 topLeft = director->convertToGL(gx::Vec2(0, 0));
        EXPECT_NEAR(topLeft.x, 0, c.second);
        EXPECT_NEAR(topLeft.y, 320, c.second);
        gx::Vec2 ui = director->convertToUI(gx::Vec2(0, 0));
        EXPECT_NEAR(ui.x, 0, c.second);
        EXPECT_NEAR(ui.y, 320, c.second);
        EXPECT_NEAR(director->convertToGL(gx::Vec2(240, 160)).x, 240, 1e-3);  // the centre is exact in both
        for (gx::Vec2 p : {gx::Vec2(12, 34), gx::Vec2(479, 1), gx::Vec2(240, 160)}) {
            gx::Vec2 scene = director->convertToGL(p);
            EXPECT_NEAR(scene.x, p.x, c.second);
            EXPECT_NEAR(scene.y, 320 - p.y, c.second);
            gx::Vec2 back = director->convertToUI(scene);
            EXPECT_NEAR(back.x, p.x, 1e-2);
            EXPECT_NEAR(back.y, p.y, 1e-2);
        }
    }
}

struct timeval g_now = {500, 0};
bool fakeClock(struct timeval* now)
{
    *now = g_now;
    return true;
}

TEST_F(DirectorView, FrameTimeIsSmoothedFromTheFrameStartToItsSwap)
{
    Director::setClock(fakeClock);
    Director* director = Director::getInstance();
    auto* view = TestGLView::create(-1);
    // Each frame takes 20 ms from its start to its buffer swap.
    view->onSwap = [] { g_now.tv_usec += 20000; };
    director->setOpenGLView(view);
    director->setDisplayStats(true);
    director->startAnimation();

    director->mainLoop();
    float first = director->getSecondsPerFrame();
    g_now.tv_usec += 5000;  // time between frames does not count
    director->mainLoop();
    float second = director->getSecondsPerFrame();
    EXPECT_NEAR(second, 0.1f * 0.020f + 0.9f * first, 1e-6);
    Director::setClock(nullptr);
}

TEST_F(DirectorView, TheSwapEventComesAfterTheBuffersWereSwapped)
{
    Director* director = Director::getInstance();
    auto* view = TestGLView::create(-1);
    int swaps = 0;
    view->onSwap = [&swaps] { ++swaps; };
    director->setOpenGLView(view);
    director->startAnimation();
    // The swaps seen by each event, frame by frame.
    std::vector<int> atDraw;
    std::vector<int> atSwap;
    gx::EventDispatcher* events = director->getEventDispatcher();
    events->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) { atDraw.push_back(swaps); });
    events->addCustomEventListener(Director::EVENT_AFTER_SWAP, [&](gx::EventCustom*) { atSwap.push_back(swaps); });

    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(atDraw, (std::vector<int>{0, 1}));
    EXPECT_EQ(atSwap, (std::vector<int>{1, 2}));
}

}  // namespace
