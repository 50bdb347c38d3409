/*
 * Checks each kind of event listener for its state straight after create, for the callbacks it
 * needs before checkAvailable accepts it, and for what clone carries over. The kinds all go
 * through expectFresh, so the meaning of a new listener is fixed in one place. Listeners come back
 * autoreleased, so the tests hold plain pointers and do not release them; the pointers stay good
 * as long as the pool is not cleared.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/GXEventListenerAcceleration.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXEventListenerFocus.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXEventListenerMouse.h"
#include "runtime/GXEventListenerTouch.h"

namespace {

using gx::EventListener;

static_assert(!std::is_copy_constructible_v<gx::EventListenerKeyboard>, "listeners are shared, use clone");
// The trait is also false when a constructor exists but is not accessible, so a protected or
// private default constructor satisfies this line.
static_assert(!std::is_constructible_v<gx::EventListenerKeyboard>, "listeners are made with create");

void expectFresh(EventListener* l, EventListener::Type type, const std::string& id)
{
    // A fatal assertion returns from this helper only. It guards the reads below, while the
    // calling test carries on.
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getType(), type);
    EXPECT_EQ(l->getListenerID(), id);
    EXPECT_FALSE(l->isRegistered());
    EXPECT_TRUE(l->isPaused());
    EXPECT_TRUE(l->isEnabled());
    EXPECT_EQ(l->getAssociatedNode(), nullptr);
    EXPECT_EQ(l->getFixedPriority(), 0);
    // create hands out an autoreleased object: the pool holds the only reference.
    EXPECT_EQ(l->getReferenceCount(), 1u);
}

TEST(EventListener, KindsIdsAndWhatMakesThemUsable)
{
    auto* keyboard = gx::EventListenerKeyboard::create();
    expectFresh(keyboard, EventListener::Type::KEYBOARD, "__gx_keyboard");
    EXPECT_FALSE(keyboard->checkAvailable());
    keyboard->onKeyReleased = [](gx::EventKeyboard::KeyCode, gx::Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    auto* mouse = gx::EventListenerMouse::create();
    expectFresh(mouse, EventListener::Type::MOUSE, "__gx_mouse");
    // A mouse listener counts as usable with no callback set, unlike the keyboard and focus kinds.
    EXPECT_TRUE(mouse->checkAvailable());

    auto* focus = gx::EventListenerFocus::create();
    expectFresh(focus, EventListener::Type::FOCUS, "__gx_focus_event");
    EXPECT_FALSE(focus->checkAvailable());
    focus->onFocusChanged = [](gx::Node*, gx::Node*) {};
    EXPECT_TRUE(focus->checkAvailable());

    // The null callback is deliberate: this kind is still available without one, whereas a custom
    // listener made with a null callback is not.
    auto* acceleration = gx::EventListenerAcceleration::create(nullptr);
    expectFresh(acceleration, EventListener::Type::ACCELERATION, "__gx_acceleration");
    EXPECT_TRUE(acceleration->checkAvailable());

    auto* oneByOne = gx::EventListenerTouchOneByOne::create();
    expectFresh(oneByOne, EventListener::Type::TOUCH_ONE_BY_ONE, "__gx_touch_one_by_one");
    EXPECT_FALSE(oneByOne->isSwallowTouches());
    // An end callback alone is not enough. The listener becomes available only once onTouchBegan
    // is set, which is why the two are assigned in this order with a check between them.
    oneByOne->onTouchEnded = [](gx::Touch*, gx::Event*) {};
    EXPECT_FALSE(oneByOne->checkAvailable());
    oneByOne->onTouchBegan = [](gx::Touch*, gx::Event*) { return true; };
    EXPECT_TRUE(oneByOne->checkAvailable());

    auto* allAtOnce = gx::EventListenerTouchAllAtOnce::create();
    expectFresh(allAtOnce, EventListener::Type::TOUCH_ALL_AT_ONCE, "__gx_touch_all_at_once");
    EXPECT_FALSE(allAtOnce->checkAvailable());
    // Here no begin callback is needed: the cancel callback by itself makes the listener
    // available.
    allAtOnce->onTouchesCancelled = [](const std::vector<gx::Touch*>&, gx::Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    auto* emptyCustom = gx::EventListenerCustom::create("Some Event", nullptr);
    expectFresh(emptyCustom, EventListener::Type::CUSTOM, "Some Event");
    EXPECT_FALSE(emptyCustom->checkAvailable());
    auto* custom = gx::EventListenerCustom::create("Some Event", [](gx::EventCustom*) {});
    EXPECT_TRUE(custom->checkAvailable());
}

TEST(EventListener, ClonesAreFreshButKeepCallbacksAndSettings)
{
    int began = 0;
    auto* source = gx::EventListenerTouchOneByOne::create();
    // The lambda captures began by reference and returns true, so a call through the copy shows
    // both that the callback was carried over and that it still reaches this counter.
    source->onTouchBegan = [&](gx::Touch*, gx::Event*) { return ++began > 0; };
    source->setSwallowTouches(true);
    // Set away from the starting value, so that finding the copy enabled proves the flag was reset
    // and not copied.
    source->setEnabled(false);

    auto* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->isEnabled());  // flags start over; only configuration is copied
    EXPECT_TRUE(copy->isPaused());
    ASSERT_TRUE(copy->checkAvailable());
    // Null arguments are fine because the lambda ignores its parameters.
    EXPECT_TRUE(copy->onTouchBegan(nullptr, nullptr));
    EXPECT_EQ(began, 1);

    auto* keyboard = gx::EventListenerKeyboard::create();
    keyboard->onKeyPressed = [](gx::EventKeyboard::KeyCode, gx::Event*) {};
    auto* keyboardCopy = keyboard->clone();
    EXPECT_TRUE(keyboardCopy->checkAvailable());
    // A callback that was empty in the source stays empty in the clone.
    EXPECT_FALSE(static_cast<bool>(keyboardCopy->onKeyReleased));

    auto* custom = gx::EventListenerCustom::create("named", [](gx::EventCustom*) {});
    auto* customCopy = custom->clone();
    EXPECT_EQ(customCopy->getListenerID(), "named");
    EXPECT_TRUE(customCopy->checkAvailable());
}

}  // namespace
