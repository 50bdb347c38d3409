/*
 * Checks how a GL view maps a design resolution onto a 1920x1080 frame, and how it turns raw
 * pointer input into touch events. The mapping tests set a policy on the view, then read scale,
 * viewport and visible area back from the view, the director and the default camera viewport. The
 * touch tests feed pointer ids with frame coordinates into the view; the events pass through the
 * director's dispatcher to a recorder, whose text lines are compared with the expected ones. The
 * design resolution has to be set before input is fed, because the expected touch positions depend
 * on its viewport and scale.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/GXGLView.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXEventTouch.h"
#include "runtime/GXTouch.h"
#include "scene/GXCamera.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace {

using gx::Director;
using gx::ResolutionPolicy;
using testsupport::TestGLView;

// A 1920x1080 frame attached to the director; the game's 420x240 design on it.
class GLViewTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        view = TestGLView::create(-1, 1920, 1080);
        // This reference is the test's own, so the pointer stays valid whatever the director does
        // with its view.
        view->retain();
        Director::getInstance()->setOpenGLView(view);
    }
    void TearDown() override
    {
        // The director goes first, while the view is still alive; the test's reference is dropped
        // only afterwards.
        DirectorFixture::TearDown();
        view->release();
    }
    TestGLView* view = nullptr;
};

// Expected results for one policy: the viewport is in frame pixels, while the design and visible
// fields are in design units.
struct PolicyCase {
    ResolutionPolicy policy;
    float scaleX, scaleY;
    gx::Rect viewport;
    gx::Size design;
    gx::Size visibleSize;
    gx::Vec2 visibleOrigin;
};

TEST_F(GLViewTest, EachPolicyMapsTheDesignOntoTheFrame)
{
    const float wide = 1920.0f / 420.0f;  // 4.5714...
    // The axis ratios are 1920/420 = 4.571 and 1080/240 = 4.5. NO_BORDER takes the larger, so 240
    // units become 1097.14 pixels and only 1080/4.571 = 236.25 units show, starting at (240 -
    // 236.25)/2 = 1.875. SHOW_ALL takes the smaller: 420 * 4.5 = 1890 leaves 15 pixels on each
    // side. FIXED_HEIGHT widens the design to 1920/4.5 = 426.67, rounded up to 427, hence a
    // viewport 1921.5 wide starting at -0.75. FIXED_WIDTH likewise rounds 236.25 up to 237.
    const PolicyCase cases[] = {
        {ResolutionPolicy::EXACT_FIT, wide, 4.5f, {0, 0, 1920, 1080}, {420, 240}, {420, 240}, {0, 0}},
        {ResolutionPolicy::NO_BORDER, wide, wide, {0, (1080 - 240 * wide) / 2, 1920, 240 * wide}, {420, 240},
         {420, 236.25f}, {0, 1.875f}},
        {ResolutionPolicy::SHOW_ALL, 4.5f, 4.5f, {15, 0, 1890, 1080}, {420, 240}, {420, 240}, {0, 0}},
        {ResolutionPolicy::FIXED_HEIGHT, 4.5f, 4.5f, {-0.75f, 0, 1921.5f, 1080}, {427, 240}, {427, 240}, {0, 0}},
        {ResolutionPolicy::FIXED_WIDTH, wide, wide, {0, (1080 - 237 * wide) / 2, 1920, 237 * wide}, {420, 237},
         {420, 237}, {0, 0}},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        // One view serves all the cases, so each call must also replace whatever the previous
        // policy left behind.
        view->setDesignResolutionSize(420, 240, c.policy);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
        const gx::Rect& vp = view->getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(vp.size.width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(vp.size.height, c.viewport.size.height, 1e-3);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
        EXPECT_NEAR(view->getVisibleSize().width, c.visibleSize.width, 1e-3);
        EXPECT_NEAR(view->getVisibleSize().height, c.visibleSize.height, 1e-3);
        EXPECT_NEAR(view->getVisibleOrigin().x, c.visibleOrigin.x, 1e-3);
        EXPECT_NEAR(view->getVisibleOrigin().y, c.visibleOrigin.y, 1e-3);

        // The director follows: its window is the design, and the cameras'
        // viewport is the design area in frame pixels.
        Director* director = Director::getInstance();
        EXPECT_FLOAT_EQ(director->getWinSize().width, c.design.width);
        EXPECT_FLOAT_EQ(director->getWinSize().height, c.design.height);
        EXPECT_NEAR(director->getVisibleSize().height, c.visibleSize.height, 1e-3);
        const auto& cameraViewport = gx::Camera::getDefaultViewport();
        EXPECT_NEAR(cameraViewport._left, c.viewport.origin.x, 1e-3);
        EXPECT_NEAR(cameraViewport._bottom, c.viewport.origin.y, 1e-3);
        EXPECT_NEAR(cameraViewport._width, c.viewport.size.width, 1e-3);
        EXPECT_NEAR(cameraViewport._height, c.viewport.size.height, 1e-3);
    }
}

TEST_F(GLViewTest, AZeroDesignDimensionChangesNothing)
{
    view->setDesignResolutionSize(420, 240, ResolutionPolicy::SHOW_ALL);
    // Had this call been accepted, the horizontal scale would be 1920/300 = 6.4 instead of the 4.5
    // checked below.
    view->setDesignResolutionSize(300, 0, ResolutionPolicy::EXACT_FIT);
    view->setDesignResolutionSize(0, 200, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 420);
    EXPECT_FLOAT_EQ(view->getScaleX(), 4.5f);

    // A new frame size overwrites the design size too.
    view->setFrameSize(800, 600);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 800);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 600);
}

// Records every touch event as "code:id@x,y ..." lines.
class TouchRecorder {
public:
    TouchRecorder()
    {
        listener = gx::EventListenerTouchAllAtOnce::create();
        // Builds one handler per event kind. The handlers capture the recorder itself, so it must
        // outlive every event sent to them; the code pointer is kept uncopied, which works because
        // string literals are passed.
        auto record = [this](const char* code) {
            return [this, code](const std::vector<gx::Touch*>& touches, gx::Event*) {
                std::string line = code;
                for (gx::Touch* touch : touches) {
                    char text[64];
                    // %g drops trailing zeros, so a position prints as 10,20 and the expected
                    // strings stay short.
                    std::snprintf(text, sizeof text, " %d@%g,%g", touch->getId(), touch->getLocationInView().x,
                                  touch->getLocationInView().y);
                    line += text;
                    if (keepEnded && std::string(code) == "ended") {
                        // Without this reference the touch could be gone by the time the test
                        // inspects it; the destructor gives it back.
                        touch->retain();
                        kept.push_back(touch);
                    }
                }
                lines.push_back(line);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    ~TouchRecorder()
    {
        for (gx::Touch* touch : kept) {
            touch->release();
        }
    }
    // Hands over the lines and leaves the recorder empty, so each check sees only the events since
    // the previous one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }

    gx::EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<std::string> lines;
    bool keepEnded = false;
    std::vector<gx::Touch*> kept;
};

using Lines = std::vector<std::string>;

TEST_F(GLViewTest, PointerInputBecomesTouchesInTheLowestFreeSlots)
{
    view->setDesignResolutionSize(420, 240, ResolutionPolicy::SHOW_ALL);  // viewport (15, 0), scale 4.5
    TouchRecorder recorder;

    const intptr_t two[] = {7, 9};
    const float twoX[] = {60, 465};
    const float twoY[] = {90, 450};
    // Positions lose the viewport origin and are divided by the scale: (60 - 15)/4.5 = 10 and
    // 90/4.5 = 20, then (465 - 15)/4.5 = 100 and 450/4.5 = 100.
    view->handleTouchesBegin(2, two, twoX, twoY);
    EXPECT_EQ(recorder.take(), (Lines{"began 0@10,20 1@100,100"}));

    view->handleTouchesBegin(1, two, twoX, twoY);  // 7 is down already
    const intptr_t unknown[] = {42};
    view->handleTouchesMove(1, unknown, twoX, twoY);
    view->handleTouchesEnd(1, unknown, twoX, twoY);
    EXPECT_EQ(recorder.take(), Lines{});

    const intptr_t nine[] = {9};
    const float moveX[] = {510};
    const float moveY[] = {0};
    view->handleTouchesMove(1, nine, moveX, moveY);
    EXPECT_EQ(recorder.take(), (Lines{"moved 1@110,0"}));
    // A move shifts the old position into the previous one, while the start position stays where
    // the touch began.
    EXPECT_FLOAT_EQ(view->getAllTouches()[1]->getPreviousLocationInView().x, 100);
    EXPECT_FLOAT_EQ(view->getAllTouches()[1]->getStartLocationInView().y, 100);

    // The count of 1 ends only pointer 7. The list then closes up, so index 0 holds the touch that
    // still has id 1: list index and touch id are not the same thing.
    view->handleTouchesEnd(1, two, twoX, twoY);
    ASSERT_EQ(view->getAllTouches().size(), 1u);
    EXPECT_EQ(view->getAllTouches()[0]->getId(), 1);

    const intptr_t eleven[] = {11};
    view->handleTouchesBegin(1, eleven, twoX, twoY);  // slot 0 is free again
    const intptr_t both[] = {9, 11};
    const float bothX[] = {15, 15};
    const float bothY[] = {0, 9};
    // Touches are reported in the order of the input array, not by slot: pointer 9 in slot 1 comes
    // before pointer 11 in slot 0, whose y is 9/4.5 = 2.
    view->handleTouchesCancel(2, both, bothX, bothY);
    EXPECT_EQ(recorder.take(), (Lines{"ended 0@10,20", "began 0@10,20", "cancelled 1@0,0 0@0,2"}));
    EXPECT_TRUE(view->getAllTouches().empty());
}

TEST_F(GLViewTest, AtMostFifteenTouchesAndEndedTouchesAreReleasedAfterTheirEvent)
{
    // A design equal to the frame gives scale 1 and no offset.
    view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
    TouchRecorder recorder;
    recorder.keepEnded = true;

    std::vector<intptr_t> ids;
    std::vector<float> xs;
    for (int i = 0; i < 16; ++i) {
        ids.push_back(1000 + i);
        xs.push_back(static_cast<float>(i));
    }
    view->handleTouchesBegin(16, ids.data(), xs.data(), xs.data());
    EXPECT_EQ(view->getAllTouches().size(), 15u);  // the sixteenth is dropped
    // The list includes the dropped sixteenth pointer, which has no touch to end and must be
    // ignored.
    view->handleTouchesEnd(16, ids.data(), xs.data(), xs.data());
    EXPECT_TRUE(view->getAllTouches().empty());

    // Only the listener's own reference keeps the ended touches alive now.
    ASSERT_EQ(recorder.kept.size(), 15u);
    for (gx::Touch* touch : recorder.kept) {
        EXPECT_EQ(touch->getReferenceCount(), 1u);
    }
}

}  // namespace
