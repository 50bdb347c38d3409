// Leaving the program: the request from the termination signal and the
// director's end, driven frame by frame without a window.
#include <gtest/gtest.h>

#include "base/Kit.h"
#include "play/Tick.h"
#include "runtime/GXDirector.h"
#include "scene/GXScene.h"
#include "support/Owned.h"
#include "support/TestGLView.h"

namespace {

using testsupport::Owned;
using testsupport::TestGLView;

// A director with a view that never closes on its own, held by the test too.
Owned<TestGLView> startFrames()
{
    TestGLView* view = TestGLView::create(-1);
    gx::Director::getInstance()->setOpenGLView(view);
    return testsupport::retained(view);
}

// Frames until the view closes; -1 when it stays open for 10 frames.
int framesUntilClosed(TestGLView* view)
{
    for (int frame = 1; frame <= 10; ++frame) {
        gx::Director::getInstance()->mainLoop();
        if (view->windowShouldClose()) {
            return frame;
        }
    }
    return -1;
}

// The run's one scene with the clock's node, pushed but not yet running.
void pushClockScene()
{
    Tick::clearFuncs();
    gx::Scene* scene = gx::Scene::create();
    Tick::scheduleUpdate(scene);
    gx::Director::getInstance()->runWithScene(scene);
}

TEST(KitExit, ARecordedRequestEndsTheLoopOnTheMainThread)
{
    const Owned<TestGLView> view = startFrames();
    pushClockScene();
    Kit::watchForExit();
    EXPECT_EQ(framesUntilClosed(view), -1) << "nothing asked to leave yet";
    Kit::requestExit();  // what the SIGTERM handler does
    EXPECT_TRUE(Kit::exitRequested());
    EXPECT_GT(framesUntilClosed(view), 0);
    EXPECT_EQ(view->ends, 1);
}

TEST(KitExit, WithARunningSceneTheNextFrameEnds)
{
    const Owned<TestGLView> view = startFrames();
    gx::Director::getInstance()->runWithScene(gx::Scene::create());
    gx::Director::getInstance()->mainLoop();
    ASSERT_NE(gx::Director::getInstance()->getRunningScene(), nullptr);
    Kit::exit(true);
    EXPECT_EQ(framesUntilClosed(view), 1);
}

TEST(KitExit, BeforeTheSceneRunsTheEndWaitsForTheClocksUpdate)
{
    const Owned<TestGLView> view = startFrames();
    pushClockScene();
    Kit::exit(false);
    EXPECT_FALSE(view->windowShouldClose());
    EXPECT_EQ(framesUntilClosed(view), 3) << "the scene starts, the clock's update asks, the next frame ends";
}

}  // namespace
