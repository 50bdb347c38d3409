/*
 * Defines the two touch listener kinds, one with callbacks for single touches and one for touches
 * as a group. Unlike kinds that install a relay, both leave the base event callback empty, so a
 * touch has to be delivered by calling their own callbacks.
 */
#include "runtime/GXEventListenerTouch.h"

#include <new>

namespace gx {

// Constructed during static initialization, and init reads them, so no touch listener may be
// created before that.
const std::string EventListenerTouchOneByOne::LISTENER_ID = "__gx_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__gx_touch_all_at_once";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto* made = new (std::nothrow) EventListenerTouchOneByOne();
    return static_cast<EventListenerTouchOneByOne*>(finishCreate(made, made && made->init()));
}

bool EventListenerTouchOneByOne::init()
{
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

// The base check would refuse this listener, as its event callback is null. onTouchBegan alone
// decides: a listener with just onTouchMoved set is refused.
bool EventListenerTouchOneByOne::checkAvailable()
{
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    EventListenerTouchOneByOne* copy = create();
    if (copy) {
        copy->onTouchBegan = onTouchBegan;
        copy->onTouchMoved = onTouchMoved;
        copy->onTouchEnded = onTouchEnded;
        copy->onTouchCancelled = onTouchCancelled;
        // Claims go along with the callbacks, so a clone made in mid-touch starts with those the
        // source holds.
        copy->_claimedTouches = _claimedTouches;
        copy->_needSwallow = _needSwallow;
    }
    return copy;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    auto* made = new (std::nothrow) EventListenerTouchAllAtOnce();
    return static_cast<EventListenerTouchAllAtOnce*>(finishCreate(made, made && made->init()));
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // Any one callback is enough: with just onTouchesEnded set the answer is true.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    EventListenerTouchAllAtOnce* copy = create();
    if (copy) {
        copy->onTouchesBegan = onTouchesBegan;
        copy->onTouchesMoved = onTouchesMoved;
        copy->onTouchesEnded = onTouchesEnded;
        copy->onTouchesCancelled = onTouchesCancelled;
    }
    return copy;
}

}  // namespace gx
