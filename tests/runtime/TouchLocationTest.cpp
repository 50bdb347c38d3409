#include <gtest/gtest.h>

#include "runtime/GXDirector.h"
#include "runtime/GXEventMouse.h"
#include "runtime/GXTouch.h"
#include "support/TestGLView.h"

namespace {

TEST(TouchLocation, ViewPointsBecomeScenePointsWithTheOriginAtTheBottomLeft)
{
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(testsupport::TestGLView::create(-1, 420, 240));
    director->setProjection(gx::Director::Projection::_2D);

    auto* touch = new gx::Touch();
    touch->setTouchInfo(0, 10, 20);
    touch->setTouchInfo(0, 40, 0);
    EXPECT_NEAR(touch->getStartLocation().x, 10, 1e-3);
    EXPECT_NEAR(touch->getStartLocation().y, 220, 1e-3);
    EXPECT_NEAR(touch->getLocation().x, 40, 1e-3);
    EXPECT_NEAR(touch->getLocation().y, 240, 1e-3);
    EXPECT_NEAR(touch->getPreviousLocation().y, 220, 1e-3);
    EXPECT_NEAR(touch->getDelta().x, 30, 1e-3);
    EXPECT_NEAR(touch->getDelta().y, 20, 1e-3);
    touch->release();

    gx::EventMouse mouse(gx::EventMouse::MouseEventType::MOUSE_MOVE);
    mouse.setCursorPosition(0, 240);
    EXPECT_NEAR(mouse.getLocation().y, 0, 1e-3);
    director->end();
    director->mainLoop();
}

}  // namespace
