/*
 * Checks that touch and mouse positions given in view coordinates, with y growing downwards, come
 * back as scene coordinates with y growing upwards. The director needs its view and projection set
 * first, because the positions are converted through it.
 */
#include <gtest/gtest.h>

#include "runtime/GXDirector.h"
#include "runtime/GXEventMouse.h"
#include "runtime/GXTouch.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"
#include "support/TestGLView.h"

namespace {

using TouchLocation = testsupport::DirectorFixture;

TEST_F(TouchLocation, ViewPointsBecomeScenePointsWithTheOriginAtTheBottomLeft)
{
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(testsupport::TestGLView::create(-1, 420, 240));
    director->setProjection(gx::Director::Projection::_2D);

    testsupport::Owned<gx::Touch> touch(new gx::Touch());
    touch->setTouchInfo(0, 10, 20);
    // A second call with the same id is a move: the first point stays as the start and becomes the
    // previous one.
    touch->setTouchInfo(0, 40, 0);
    EXPECT_NEAR(touch->getStartLocation().x, 10, 1e-3);
    // With a height of 240, view y 20 becomes 240 - 20 = 220.
    EXPECT_NEAR(touch->getStartLocation().y, 220, 1e-3);
    EXPECT_NEAR(touch->getLocation().x, 40, 1e-3);
    EXPECT_NEAR(touch->getLocation().y, 240, 1e-3);
    EXPECT_NEAR(touch->getPreviousLocation().y, 220, 1e-3);
    EXPECT_NEAR(touch->getDelta().x, 30, 1e-3);
    // Moving up from view y 20 to 0 gives a positive delta, 240 - 220 = 20.
    EXPECT_NEAR(touch->getDelta().y, 20, 1e-3);

    gx::EventMouse mouse(gx::EventMouse::MouseEventType::MOUSE_MOVE);
    mouse.setCursorPosition(0, 240);
    EXPECT_NEAR(mouse.getLocation().y, 0, 1e-3);
}

}  // namespace
