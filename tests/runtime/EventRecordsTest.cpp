/*
 * Pins down the plain data side of input: the numbers behind the key codes, the state each event
 * has after construction, and how touches and mouse events remember earlier positions. No
 * dispatcher is involved; the events are built directly and read back through their getters. The
 * position tests depend on call order, since each new position pushes the one before it into the
 * previous slot.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/GXEventCustom.h"
#include "runtime/GXEventKeyboard.h"
#include "runtime/GXEventMouse.h"
#include "runtime/GXEventTouch.h"
#include "runtime/GXTouch.h"
#include "support/Owned.h"

namespace {

using gx::Event;
using gx::EventKeyboard;
using gx::EventMouse;
using gx::Touch;
using Key = gx::EventKeyboard::KeyCode;

static_assert(!std::is_copy_constructible_v<gx::EventCustom>, "events are shared by pointer, never copied");
// is_convertible looks at implicit conversion only. Building an EventCustom explicitly from a name
// is still allowed, as a test below does.
static_assert(!std::is_convertible_v<const char*, gx::EventCustom>, "an event name does not silently become an event");

// Stored key bindings and the game's key words rely on these numbers.
TEST(KeyCode, NumbersAreFixed)
{
    // The rows are samples spread over the whole enumeration rather than a full list. In a run
    // numbered by position, a key inserted before KEY_F1 would turn its 47 into 48 and shift the
    // keys after it, so a sample further on catches the change.
    const struct {
        Key key;
        int value;
    } table[] = {
        {Key::KEY_NONE, 0},         {Key::KEY_PAUSE, 1},        {Key::KEY_BREAK, 5},
        {Key::KEY_ESCAPE, 6},       {Key::KEY_BACKSPACE, 7},    {Key::KEY_CAPS_LOCK, 11},
        {Key::KEY_LEFT_SHIFT, 12},  {Key::KEY_HYPER, 19},       {Key::KEY_INSERT, 20},
        {Key::KEY_PG_DOWN, 25},     {Key::KEY_LEFT_ARROW, 26},  {Key::KEY_DOWN_ARROW, 29},
        {Key::KEY_NUM_LOCK, 30},    {Key::KEY_KP_PLUS, 31},     {Key::KEY_KP_ENTER, 35},
        {Key::KEY_KP_HOME, 36},     {Key::KEY_KP_FIVE, 40},     {Key::KEY_KP_DELETE, 46},
        {Key::KEY_F1, 47},          {Key::KEY_F12, 58},         {Key::KEY_SPACE, 59},
        {Key::KEY_APOSTROPHE, 67},  {Key::KEY_PERIOD, 74},      {Key::KEY_SLASH, 75},
        {Key::KEY_0, 76},           {Key::KEY_9, 85},           {Key::KEY_COLON, 86},
        {Key::KEY_AT, 92},          {Key::KEY_CAPITAL_A, 93},   {Key::KEY_CAPITAL_Z, 118},
        {Key::KEY_LEFT_BRACKET, 119}, {Key::KEY_GRAVE, 123},    {Key::KEY_A, 124},
        {Key::KEY_W, 146},          {Key::KEY_Z, 149},          {Key::KEY_LEFT_BRACE, 150},
        {Key::KEY_SEARCH, 158},     {Key::KEY_DPAD_LEFT, 159},  {Key::KEY_DPAD_CENTER, 163},
        {Key::KEY_ENTER, 164},      {Key::KEY_PLAY, 165},
    };
    for (const auto& row : table) {
        EXPECT_EQ(static_cast<int>(row.key), row.value);
    }
    // The count is one above the highest key, KEY_PLAY at 165, so an array of this size can be
    // indexed by any code in the table.
    EXPECT_EQ(EventKeyboard::KEY_CODE_COUNT, 166);
}

TEST(EventRecords, KindsAndStartingState)
{
    EventKeyboard up(Key::KEY_NONE, false);
    EXPECT_EQ(up.getType(), Event::Type::KEYBOARD);
    EXPECT_EQ(up.getKeyCode(), Key::KEY_NONE);
    EXPECT_FALSE(up.isPressed());
    EXPECT_FALSE(up.isStopped());
    EXPECT_EQ(up.getCurrentTarget(), nullptr);
    up.stopPropagation();
    EXPECT_TRUE(up.isStopped());

    gx::EventCustom custom("director_after_draw");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "director_after_draw");
    EXPECT_EQ(custom.getUserData(), nullptr);

    gx::EventTouch touch;
    // Comparing the type as a number fixes the enumerator's value, not just its name. The scroll
    // event below does the same with 3.
    EXPECT_EQ(static_cast<int>(touch.getType()), 0);
    EXPECT_EQ(touch.getEventCode(), gx::EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(touch.getTouches().empty());
    // The list is empty but already has its room, so a caller can add up to 15 touches without the
    // vector reallocating.
    EXPECT_GE(touch.getTouches().capacity(), 15u);

    EventMouse scroll(EventMouse::MouseEventType::MOUSE_SCROLL);
    EXPECT_EQ(static_cast<int>(scroll.getType()), 3);
    // Until a button is set the event reports -1, which keeps "no button" apart from a button
    // numbered 0.
    EXPECT_EQ(scroll.getMouseButton(), -1);
    scroll.setScrollData(0, -2);
    EXPECT_EQ(scroll.getScrollY(), -2);
}

// A touch's first position is also its previous one; a mouse event's is not.
TEST(EventRecords, TouchAndMouseKeepTheirPathDifferently)
{
    testsupport::Owned<Touch> touch(new Touch());
    touch->setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch->getId(), 3);
    // The first call has no earlier position to fall back on, so start, previous and current are
    // all (10, 20).
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(gx::Vec2(10, 20)));
    // The current point (10, 20) moves to previous and (15, 20) takes its place. Start is left
    // alone from now on, for the same id.
    touch->setTouchInfo(3, 15, 20);
    EXPECT_TRUE(touch->getStartLocationInView().equals(gx::Vec2(10, 20)));
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(gx::Vec2(10, 20)));
    EXPECT_TRUE(touch->getLocationInView().equals(gx::Vec2(15, 20)));
    // Previous is now (15, 20), the point of the last call, not the start. This third step is what
    // tells the two apart.
    touch->setTouchInfo(3, 18, 22);
    EXPECT_TRUE(touch->getStartLocationInView().equals(gx::Vec2(10, 20)));
    EXPECT_TRUE(touch->getPreviousLocationInView().equals(gx::Vec2(15, 20)));

    EventMouse move(EventMouse::MouseEventType::MOUSE_MOVE);
    move.setCursorPosition(40, 50);
    EXPECT_TRUE(move.getLocationInView().equals(gx::Vec2(40, 50)));
    EXPECT_TRUE(move.getStartLocationInView().equals(gx::Vec2(40, 50)));
    // The first cursor position sets start and current but leaves previous at zero, so a movement
    // computed from the first event would be measured from the origin.
    EXPECT_TRUE(move.getPreviousLocationInView().isZero());
    // From the second position on, previous follows as it does for a touch: it becomes (40, 50)
    // while start stays there.
    move.setCursorPosition(41, 52);
    EXPECT_EQ(move.getCursorX(), 41);
    EXPECT_EQ(move.getCursorY(), 52);
    EXPECT_TRUE(move.getPreviousLocationInView().equals(gx::Vec2(40, 50)));
    EXPECT_TRUE(move.getStartLocationInView().equals(gx::Vec2(40, 50)));
}

}  // namespace
