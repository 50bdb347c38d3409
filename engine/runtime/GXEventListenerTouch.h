#pragma once
// The two ways of hearing touches.
//
// One by one: each touch is offered on its own; a listener claims it by
// answering true from onTouchBegan and then hears that touch's moves and its
// end. A swallowing listener keeps a touch it claimed from the listeners after
// it. All at once: the listener gets every touch of an event in one list.
//
// The dispatcher drives both kinds itself; they have no event callback.

#include <functional>
#include <string>
#include <vector>

#include "runtime/GXEventListener.h"

namespace gx {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();

    // Registered only with onTouchBegan set.
    bool checkAvailable() override;
    // Copies the claimed touches too, so the copy hears the rest of them.
    [[nodiscard]] EventListenerTouchOneByOne* clone() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    ~EventListenerTouchOneByOne() override;
    bool init();

    friend class EventDispatcher;
    // Touches this listener answered true for, until they end; not retained
    // (the GL view owns touches and ends them before it lets them go).
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchAllAtOnce* create();

    // Registered when any of the four callbacks is set.
    bool checkAvailable() override;
    [[nodiscard]] EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    ~EventListenerTouchAllAtOnce() override;
    bool init();
};

}  // namespace gx
