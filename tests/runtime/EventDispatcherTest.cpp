/*
 * Drives the director's event dispatcher with keyboard, mouse, touch, custom, focus and
 * acceleration events and checks who hears them, in what order and when listeners are released.
 * Listener callbacks append short strings to a local log, and comparing that log with an expected
 * list checks delivery and order together. The scene tests get a running scene from a shared
 * fixture, because scene-graph listeners depend on nodes that run. Dispatch is synchronous, so a
 * log can be read as soon as the dispatching call returns. Callbacks hold pointers or references
 * to locals of the test body, so listeners have to be unregistered before another event could
 * reach them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventAcceleration.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventFocus.h"
#include "runtime/GXEventKeyboard.h"
#include "runtime/GXEventListenerAcceleration.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXEventListenerFocus.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "runtime/GXEventListenerMouse.h"
#include "runtime/GXEventListenerTouch.h"
#include "runtime/GXEventMouse.h"
#include "runtime/GXEventTouch.h"
#include "runtime/GXTouch.h"
#include "scene/GXCamera.h"
#include "scene/GXNode.h"
#include "scene/GXScene.h"
#include "support/DirectorFixture.h"
#include "support/Owned.h"

namespace {

using gx::Director;
using gx::Event;
using gx::EventDispatcher;
using gx::EventKeyboard;
using gx::EventListenerKeyboard;
using gx::EventListenerTouchAllAtOnce;
using gx::EventListenerTouchOneByOne;
using gx::EventTouch;
using gx::Node;
using gx::Scene;
using gx::Touch;
using Key = gx::EventKeyboard::KeyCode;
using Log = std::vector<std::string>;

// Works on the director's own dispatcher, since nodes report entering and
// leaving the running scene to it, with a fresh running scene per test.
class Dispatch : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        // The tests need a dispatcher that delivers, and one of them switches it off, so the state
        // is set here rather than assumed.
        dispatcher->setEnabled(true);
        scene = Scene::create();
        runScene(scene);
    }

    void TearDown() override
    {
        // Listeners go first: their callbacks refer to logs that died with the test body, and an
        // event sent while the pool or the director is being torn down must not reach them. Names
        // that survive this call have to be removed by the test that added them.
        dispatcher->removeAllEventListeners();
        // Drops the pool's references to the nodes and listeners the test created, while the
        // director that owns the dispatcher is still there for nodes to report to.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        DirectorFixture::TearDown();  // the next test starts from a fresh director without a scene
    }

    // Makes the scene current at once instead of at the next frame. A failed ASSERT leaves just
    // this helper, but when it is called from SetUp googletest then skips the test body.
    void runScene(Scene* next)
    {
        if (director->getRunningScene()) {
            director->replaceScene(next);
        } else {
            director->runWithScene(next);
        }
        // Both calls above merely queue the scene; this step performs the switch that a running
        // main loop would otherwise do, so the nodes added next enter a live scene.
        director->setNextScene();
        ASSERT_EQ(director->getRunningScene(), next);
        ASSERT_TRUE(next->isRunning());
    }

    // A keyboard listener that logs its name on each key press.
    EventListenerKeyboard* keyListener(Log* log, const std::string& name)
    {
        auto* listener = EventListenerKeyboard::create();
        // The name is copied but the log is held by pointer, so the log has to outlive the
        // listener's registration.
        listener->onKeyPressed = [log, name](Key, Event*) { log->push_back(name); };
        return listener;
    }

    // Sends one press through a stack event. The second constructor argument selects pressed; the
    // release test passes false there. All callbacks have run before the event goes out of scope.
    void pressKey()
    {
        EventKeyboard press(Key::KEY_SPACE, true);
        dispatcher->dispatchEvent(&press);
    }

    // Returns a pointer that the parent keeps alive, so it stays usable after a test clears the
    // autorelease pool. The global z is the first sort key for scene-graph listeners, and the
    // local z places the node among its siblings and around its parent.
    Node* addNode(Node* parent, float globalZ = 0, int localZ = 0)
    {
        Node* node = Node::create();
        node->setGlobalZOrder(globalZ);
        parent->addChild(node, localZ);
        return node;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
};

TEST_F(Dispatch, NegativeThenSceneGraphThenPositiveUntilStopped)
{
    // Pairs the listener that stops the event with the log this should leave. With stopper
    // "graph", -5 logs first, graph logs and stops, and 3 is not called, which gives -5, graph.
    struct Case {
        const char* stopper;
        Log expected;
    } cases[] = {
        {"", {"-5", "graph", "3"}},
        {"-5", {"-5"}},
        {"graph", {"-5", "graph"}},
    };
    Node* node = addNode(scene);
    for (const Case& c : cases) {
        Log log;
        std::vector<Node*> targets;
        auto make = [&](const std::string& name) {
            auto* listener = EventListenerKeyboard::create();
            // The log, the targets and the case are captured by reference and belong to one loop
            // pass, which is why the listeners are removed at the end of each pass.
            listener->onKeyPressed = [&log, &targets, &c, name](Key, Event* event) {
                log.push_back(name);
                // The current target is set per listener: the node for a scene-graph listener,
                // null for one with a fixed priority. The check on three entries below relies on
                // this.
                targets.push_back(event->getCurrentTarget());
                if (name == c.stopper) {
                    event->stopPropagation();
                }
            };
            return listener;
        };
        // Registered in a scrambled order: the order of calls must not depend on it.
        dispatcher->addEventListenerWithFixedPriority(make("3"), 3);
        dispatcher->addEventListenerWithSceneGraphPriority(make("graph"), node);
        dispatcher->addEventListenerWithFixedPriority(make("-5"), -5);
        pressKey();
        EXPECT_EQ(log, c.expected) << "stopped by " << c.stopper;
        if (log.size() == 3) {
            EXPECT_EQ(targets, (std::vector<Node*>{nullptr, node, nullptr}));
        }
        // Without this the next pass would also call this pass's listeners, whose captured log and
        // targets no longer exist.
        dispatcher->removeEventListenersForType(gx::EventListener::Type::KEYBOARD);
    }
}

// A and B share global z 0 with B drawn later; C is drawn last but sits at
// global z -1, so it ranks lowest.
TEST_F(Dispatch, GlobalZOutranksDrawingOrder)
{
    Log log;
    Node* a = addNode(scene);
    Node* b = addNode(scene);
    Node* c = addNode(b, -1);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "C"), c);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "A"), a);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "B"), b);
    pressKey();
    EXPECT_EQ(log, (Log{"B", "A", "C"}));

    // Changing a global z is picked up at the next dispatch.
    log.clear();
    // No listener is touched here. C moves from -1 to 1, above the 0 shared by A and B, so it goes
    // from last to first, while B stays ahead of A because it is drawn later.
    c->setGlobalZOrder(1);
    pressKey();
    EXPECT_EQ(log, (Log{"C", "B", "A"}));
}

// Listeners are called in reverse drawing order. A child with a negative local z is drawn before
// its parent and one with zero or more after it, so the calls run above (0), parent, below (-1). A
// running node outside the scene ranks behind them all.
TEST_F(Dispatch, DrawingOrderRanksChildrenAroundTheirParent)
{
    Log log;
    Node* parent = addNode(scene);
    Node* below = addNode(parent, 0, -1);
    Node* above = addNode(parent, 0, 0);
    Node* loose = Node::create();  // running, but in no scene
    // Calling onEnter by hand makes the node count as running although it has no parent; otherwise
    // its listener would stay silent. The onExit at the end of the test balances it.
    loose->onEnter();
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "loose"), loose);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "below"), below);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "parent"), parent);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "above"), above);
    pressKey();
    EXPECT_EQ(log, (Log{"above", "parent", "below", "loose"}));

    // Reordering a child moves its listener with it.
    log.clear();
    // With local z 5 the node is now drawn after its sibling at 0, and so after the parent too,
    // which moves its listener from third place to first.
    below->setLocalZOrder(5);
    pressKey();
    EXPECT_EQ(log, (Log{"below", "above", "parent", "loose"}));
    loose->onExit();
}

TEST_F(Dispatch, SceneGraphListenersHearOnlyWhileTheirNodeRuns)
{
    Log log;
    Node* node = Node::create();
    // Registering on a node that is not running is accepted, but the listener stays silent until
    // the node enters the scene.
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "node"), node);
    pressKey();
    EXPECT_TRUE(log.empty());
    scene->addChild(node);
    pressKey();
    EXPECT_EQ(log, (Log{"node"}));
    // Removal drops the parent's reference, so the test takes its own to keep the node alive for
    // the checks that follow.
    node->retain();
    // Passing false skips the cleanup, so the listener stays registered while its node is out of
    // the scene. The next press therefore adds nothing to the log, yet the dispatcher still
    // reports a keyboard listener.
    node->removeFromParentAndCleanup(false);
    pressKey();
    EXPECT_EQ(log, (Log{"node"}));
    // Releases the pool's reference left from create, so that the test's reference is the last one
    // and the release below really destroys the node.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));
    node->release();  // the node's death unregisters its listener
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));
}

TEST_F(Dispatch, ListenerAddedInACallbackHearsFromTheNextEvent)
{
    Log log;
    auto* late = keyListener(&log, "late");
    auto* adder = EventListenerKeyboard::create();
    adder->onKeyPressed = [&](Key, Event*) {
        log.push_back("adder");
        // The adder runs on both presses, and this guard keeps the second one from registering the
        // same listener again.
        if (!late->isRegistered()) {
            // Priority 10 comes after the adder's 1, so a listener inserted straight away would
            // still be reached by the walk under way. The first log holding "adder" alone shows
            // that the insertion waits.
            dispatcher->addEventListenerWithFixedPriority(late, 10);
        }
    };
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    pressKey();
    EXPECT_EQ(log, (Log{"adder"}));
    pressKey();
    EXPECT_EQ(log, (Log{"adder", "adder", "late"}));
}

// A removal inside a callback takes effect at once for delivery, but the
// release waits for the dispatch to end, and happens only once.
TEST_F(Dispatch, ListenerRemovedInACallbackIsReleasedOnceAfterTheDispatch)
{
    Log log;
    auto victim = testsupport::retained(keyListener(&log, "victim"));  // the probe's own reference
    // Holds the count seen inside the callback, where the removal has been requested but the
    // dispatcher has not yet let go of its reference.
    unsigned int countInside = 0;
    auto* remover = EventListenerKeyboard::create();
    remover->onKeyPressed = [&](Key, Event*) {
        log.push_back("remover");
        dispatcher->removeEventListener(victim);
        // The repeated call must not queue a second release. If it did, the count after the
        // dispatch would fall below the one reference the test holds.
        dispatcher->removeEventListener(victim);
        countInside = victim->getReferenceCount();
    };
    dispatcher->addEventListenerWithFixedPriority(remover, 1);
    dispatcher->addEventListenerWithFixedPriority(victim, 2);
    // With the pool's reference gone, the count is exact: one for the test and one for the
    // dispatcher, hence 2. The later values 2 inside the callback and 1 after it are measured
    // against this.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(victim->getReferenceCount(), 2u);

    pressKey();
    EXPECT_EQ(log, (Log{"remover"}));
    EXPECT_EQ(countInside, 2u);
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    EXPECT_FALSE(victim->isRegistered());

    // Outside a dispatch a second removal does nothing either.
    dispatcher->removeEventListener(victim);
    EXPECT_EQ(victim->getReferenceCount(), 1u);
}

TEST_F(Dispatch, RemovedAndAddedAgainInOneCallbackHearsTheNextEvent)
{
    Log log;
    auto phoenix = testsupport::retained(keyListener(&log, "phoenix"));
    auto* juggler = EventListenerKeyboard::create();
    juggler->onKeyPressed = [&](Key, Event*) {
        log.push_back("juggler");
        // Limits the swap to the first press, when the log holds just this callback's own entry.
        // On the second press the log has two entries, so the listener is left in place to be
        // heard.
        if (log.size() == 1) {
            dispatcher->removeEventListener(phoenix);
            // The same priority as before, 2, lies after the juggler's 1. The walk still has to
            // pass that place, so the missing "phoenix" in the first log shows that neither the
            // old nor the new registration is heard in this event.
            dispatcher->addEventListenerWithFixedPriority(phoenix, 2);
        }
    };
    dispatcher->addEventListenerWithFixedPriority(juggler, 1);
    dispatcher->addEventListenerWithFixedPriority(phoenix, 2);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();

    pressKey();
    EXPECT_EQ(log, (Log{"juggler"}));
    // One reference is the test's and one the dispatcher's. A count of 3 would mean the old
    // registration was not released, and 1 would mean the release at the end of the dispatch had
    // hit the new one.
    EXPECT_EQ(phoenix->getReferenceCount(), 2u);
    pressKey();
    EXPECT_EQ(log, (Log{"juggler", "juggler", "phoenix"}));  // heard once, not twice

    dispatcher->removeEventListener(phoenix);
    EXPECT_EQ(phoenix->getReferenceCount(), 1u);
}

// Re-registered under the other ordering (fixed to scene graph) in the same
// callback: the old place goes at the end of the dispatch, the new one stays,
// and the dispatcher keeps exactly one reference.
TEST_F(Dispatch, ReRegisteredUnderTheOtherOrderingInOneCallbackKeepsOneReference)
{
    Log log;
    Node* node = addNode(scene);
    auto shifter = testsupport::retained(keyListener(&log, "shifter"));  // the probe's own reference
    auto* juggler = EventListenerKeyboard::create();
    juggler->onKeyPressed = [&](Key, Event*) {
        log.push_back("juggler");
        if (log.size() == 1) {
            dispatcher->removeEventListener(shifter);
            dispatcher->addEventListenerWithSceneGraphPriority(shifter, node);
        }
    };
    // Priority -1 puts the juggler ahead of both the scene-graph listeners and the positive
    // priorities, so the shifter's new place and its old one are still to come when the swap
    // happens.
    dispatcher->addEventListenerWithFixedPriority(juggler, -1);
    dispatcher->addEventListenerWithFixedPriority(shifter, 2);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();

    pressKey();
    // The count is checked between the presses, after the deferred removal has been carried out,
    // and the second press then proves that the surviving registration is the one on the node.
    EXPECT_EQ(shifter->getReferenceCount(), 2u);
    pressKey();
    EXPECT_EQ(log, (Log{"juggler", "juggler", "shifter"}));

    dispatcher->removeEventListener(shifter);
    EXPECT_EQ(shifter->getReferenceCount(), 1u);
}

// A listener moved from a running node to one outside the scene hears nothing
// until that node enters the scene, like a listener registered there first.
TEST_F(Dispatch, ListenerMovedToANodeOutsideTheSceneWaitsForIt)
{
    Log log;
    auto listener = testsupport::retained(keyListener(&log, "moved"));
    dispatcher->addEventListenerWithSceneGraphPriority(listener, addNode(scene));
    pressKey();
    // The listener leaves while its node is running. Its next registration must take its state
    // from the new node, not keep the active state it had here.
    dispatcher->removeEventListener(listener);
    Node* offstage = Node::create();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, offstage);
    pressKey();
    EXPECT_EQ(log, (Log{"moved"}));
    // Entering the scene is what wakes the listener; it is not registered again.
    scene->addChild(offstage);
    pressKey();
    EXPECT_EQ(log, (Log{"moved", "moved"}));
}

// A nested dispatch sorts a list that still holds listeners removed earlier in
// the outer dispatch; taking them out at its end must leave the split between
// negative and positive priorities right for the next dispatch. The outer
// dispatch is of another id, or of the same one.
TEST_F(Dispatch, RemovalsSortedByANestedDispatchLeaveTheOrderIntact)
{
    for (bool outerIsSameID : {false, true}) {
        Log log;
        auto logger = [&log](const std::string& name) {
            return gx::EventListenerCustom::create("x", [&log, name](gx::EventCustom*) { log.push_back(name); });
        };
        auto* minusOne = logger("-1");
        auto* minusTwo = logger("-2");
        // The two negative listeners are added out of order, -1 before -2, so the list has to be
        // sorted before delivery, and their removal later empties the whole negative part.
        dispatcher->addEventListenerWithFixedPriority(minusOne, -1);
        dispatcher->addEventListenerWithFixedPriority(minusTwo, -2);
        dispatcher->addEventListenerWithFixedPriority(logger("1"), 1);
        dispatcher->addEventListenerWithSceneGraphPriority(logger("graph"), addNode(scene));
        // Makes the removal and the nested dispatch happen once per pass. When the outer event is
        // also "x", the nested dispatch reaches this same callback again and would recurse without
        // end if the flag were not set first.
        bool removed = false;
        auto removeAndNest = [&]() {
            if (!removed) {
                removed = true;
                dispatcher->removeEventListener(minusOne);
                dispatcher->removeEventListener(minusTwo);
                dispatcher->dispatchCustomEvent("x");
            }
        };
        if (outerIsSameID) {
            // Priority 2 places this callback last. The outer walk has then logged -2, -1, graph,
            // 1, and the nested one adds graph, 1, because the two negative listeners are already
            // marked as removed.
            dispatcher->addEventListenerWithFixedPriority(
                gx::EventListenerCustom::create("x", [&](gx::EventCustom*) { removeAndNest(); }), 2);
            dispatcher->dispatchCustomEvent("x");
            EXPECT_EQ(log, (Log{"-2", "-1", "graph", "1", "graph", "1"}));
        } else {
            // Here the outer event is a key press, so the list for "x" is walked for the first
            // time by the nested dispatch, after both removals, and just graph and 1 are logged.
            auto* remover = EventListenerKeyboard::create();
            remover->onKeyPressed = [&](Key, Event*) { removeAndNest(); };
            dispatcher->addEventListenerWithFixedPriority(remover, 1);
            pressKey();
            EXPECT_EQ(log, (Log{"graph", "1"}));
        }
        log.clear();
        removed = true;
        // This is the dispatch the test is about: it uses the list after the removed entries were
        // taken out. A stale count of negative listeners would skip graph or 1 or call them in the
        // wrong order.
        dispatcher->dispatchCustomEvent("x");
        EXPECT_EQ(log, (Log{"graph", "1"})) << (outerIsSameID ? "same id" : "other id");
        dispatcher->removeAllEventListeners();
    }
}

TEST_F(Dispatch, NestedDispatchLeavesChangesToTheOutermost)
{
    Log log;
    auto victim = testsupport::retained(keyListener(&log, "victim"));  // the probe's own reference
    auto late = testsupport::retained(keyListener(&log, "late"));  // nothing else holds it until it is registered
    auto* inner = gx::EventListenerCustom::create("inner", [&](gx::EventCustom*) {
        log.push_back("inner");
        // On the second press the victim is no longer registered, and the call does nothing.
        dispatcher->removeEventListener(victim);
        if (!late->isRegistered()) {
            dispatcher->addEventListenerWithFixedPriority(late, 5);
        }
    });
    dispatcher->addEventListenerWithFixedPriority(inner, 1);
    unsigned int countAfterInner = 0;
    auto* outer = EventListenerKeyboard::create();
    outer->onKeyPressed = [&](Key, Event*) {
        log.push_back("outer");
        dispatcher->dispatchCustomEvent("inner");
        countAfterInner = victim->getReferenceCount();
    };
    // The victim's priority 2 follows the outer listener's 1, so the outer walk has yet to reach
    // it when the inner dispatch removes it. It is skipped all the same and does not appear in the
    // log.
    dispatcher->addEventListenerWithFixedPriority(outer, 1);
    dispatcher->addEventListenerWithFixedPriority(victim, 2);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();

    pressKey();
    EXPECT_EQ(countAfterInner, 2u);  // the inner dispatch released nothing
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    // The first press logged outer, inner. The late listener, added during the inner dispatch, did
    // not join the outer walk that was still open and is first heard here, after the second outer,
    // inner.
    pressKey();
    EXPECT_EQ(log, (Log{"outer", "inner", "outer", "inner", "late"}));
}

TEST_F(Dispatch, DisabledDispatcherDeliversNothing)
{
    Log log;
    auto* first = EventListenerKeyboard::create();
    first->onKeyPressed = [&](Key, Event*) {
        log.push_back("first");
        dispatcher->setEnabled(false);  // does not cut short the dispatch under way
    };
    dispatcher->addEventListenerWithFixedPriority(first, 1);
    dispatcher->addEventListenerWithFixedPriority(keyListener(&log, "second"), 2);
    pressKey();
    // Neither this press nor the custom event below is delivered, so both log entries come from
    // the first press.
    pressKey();
    dispatcher->dispatchCustomEvent("anything");
    EXPECT_EQ(log, (Log{"first", "second"}));
    dispatcher->setEnabled(true);
}

TEST_F(Dispatch, PriorityChangeMovesAFixedListenerAcrossTheSceneGraph)
{
    Log log;
    auto* moving = keyListener(&log, "moving");
    dispatcher->addEventListenerWithFixedPriority(moving, -1);
    dispatcher->addEventListenerWithSceneGraphPriority(keyListener(&log, "graph"), addNode(scene));
    pressKey();
    // Crossing zero moves the listener from before the scene-graph listeners to after them. The
    // log reads moving, graph for the first press and graph, moving for the second.
    dispatcher->setPriority(moving, 1);
    pressKey();
    EXPECT_EQ(log, (Log{"moving", "graph", "graph", "moving"}));
}

TEST_F(Dispatch, KindsReachTheirOwnListenersOnly)
{
    Log log;
    auto* keys = EventListenerKeyboard::create();
    // Just the release callback is set, so the press sent below finds a keyboard listener with
    // nothing to call. The key is logged as its enum number, which is 6 for the escape key.
    keys->onKeyReleased = [&](Key key, Event*) { log.push_back("released " + std::to_string(static_cast<int>(key))); };
    dispatcher->addEventListenerWithFixedPriority(keys, 1);
    auto* exact = dispatcher->addCustomEventListener("director_after_draw", [&](gx::EventCustom* event) {
        // User data travels as an untyped pointer, so sender and callback must agree on its type;
        // here both sides use C strings from literals, which need no freeing.
        log.push_back(std::string("custom ") + static_cast<const char*>(event->getUserData()));
    });
    EXPECT_TRUE(exact->isRegistered());
    // A null callback still yields a listener object to inspect, but the dispatcher does not
    // register it.
    EXPECT_FALSE(dispatcher->addCustomEventListener("empty", nullptr)->isRegistered());
    auto* acceleration = gx::EventListenerAcceleration::create([&](gx::Acceleration* acc, Event*) {
        log.push_back("acceleration " + std::to_string(static_cast<int>(acc->z)));
    });
    dispatcher->addEventListenerWithFixedPriority(acceleration, 1);
    auto* focus = gx::EventListenerFocus::create();
    focus->onFocusChanged = [&](Node* loses, Node* gains) {
        log.push_back(std::string("focus ") + (loses == scene ? "from scene" : "?") + (gains ? " to ?" : " to none"));
    };
    dispatcher->addEventListenerWithFixedPriority(focus, 1);
    auto* mouse = gx::EventListenerMouse::create();  // no callbacks: registered, ignores everything
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);

    pressKey();  // no pressed callback
    EventKeyboard release(Key::KEY_ESCAPE, false);
    dispatcher->dispatchEvent(&release);
    // Custom ids are matched exactly, including case, so this event finds no listener and its text
    // stays out of the log.
    dispatcher->dispatchCustomEvent("Director_After_Draw", const_cast<char*>("wrong case"));
    dispatcher->dispatchCustomEvent("director_after_draw", const_cast<char*>("ok"));
    gx::Acceleration sample;
    sample.z = 9;
    gx::EventAcceleration accelerationEvent(sample);
    dispatcher->dispatchEvent(&accelerationEvent);
    // The constructor takes the node gaining focus first and the one losing it second, while the
    // callback receives them the other way round. Null and the scene therefore arrive as gains
    // none, loses scene.
    gx::EventFocus focusEvent(nullptr, scene);
    dispatcher->dispatchEvent(&focusEvent);
    gx::EventMouse click(gx::EventMouse::MouseEventType::MOUSE_DOWN);
    dispatcher->dispatchEvent(&click);

    EXPECT_EQ(log, (Log{"released 6", "custom ok", "acceleration 9", "focus from scene to none"}));
    EXPECT_TRUE(mouse->isRegistered());
}

TEST_F(Dispatch, RemoveAllKeepsTheEnginesOwnNotices)
{
    Log log;
    dispatcher->addCustomEventListener("event_renderer_recreated", [&](gx::EventCustom*) { log.push_back("kept"); });
    dispatcher->addCustomEventListener("game_notice", [&](gx::EventCustom*) { log.push_back("gone"); });
    dispatcher->removeAllEventListeners();
    dispatcher->dispatchCustomEvent("event_renderer_recreated");
    dispatcher->dispatchCustomEvent("game_notice");
    EXPECT_EQ(log, (Log{"kept"}));
    // This id survives removeAllEventListeners, so the fixture's teardown would leave it
    // registered with a callback that refers to this test's log. It has to be removed by name.
    dispatcher->removeCustomEventListeners("event_renderer_recreated");
}

// Pointer events reach scene-graph listeners camera by camera: only a node
// that the camera sees, and not at all without a running scene.
TEST_F(Dispatch, MouseReachesNodesOnlyThroughTheirCameras)
{
    Log log;
    auto mouseListener = [&](const std::string& name) {
        auto* listener = gx::EventListenerMouse::create();
        listener->onMouseDown = [&log, name](gx::EventMouse*) {
            // The visiting camera is set while scene-graph listeners are being called and null for
            // fixed ones, so the suffix records which of the two walks made the call.
            log.push_back(name + (gx::Camera::_visitingCamera ? " seen" : " unseen"));
        };
        return listener;
    };
    Node* seen = addNode(scene);
    Node* hidden = addNode(scene);
    hidden->setCameraMask(2);  // no camera of the scene carries flag 2
    dispatcher->addEventListenerWithSceneGraphPriority(mouseListener("hidden"), hidden);
    dispatcher->addEventListenerWithSceneGraphPriority(mouseListener("seen"), seen);
    dispatcher->addEventListenerWithFixedPriority(mouseListener("fixed"), 1);
    gx::EventMouse click(gx::EventMouse::MouseEventType::MOUSE_DOWN);
    // The camera's pass delivers to the node it sees and skips the hidden one, then the fixed
    // listener at 1 runs without a camera. That gives "seen seen", "fixed unseen".
    dispatcher->dispatchEvent(&click);
    EXPECT_EQ(log, (Log{"seen seen", "fixed unseen"}));
}

// The pointer walk collects its scene-graph listeners before the first call;
// one removed and registered again by an earlier callback still waits for the
// next event, as in the other walks.
TEST_F(Dispatch, PointerListenerReRegisteredDuringTheWalkWaitsForTheNextEvent)
{
    Log log;
    Node* bottom = addNode(scene);
    // Added after its sibling and so drawn over it, which makes the upper listener the first to be
    // called.
    Node* top = addNode(scene);
    auto* lower = gx::EventListenerMouse::create();
    lower->onMouseDown = [&](gx::EventMouse*) { log.push_back("lower"); };
    auto* upper = gx::EventListenerMouse::create();
    upper->onMouseDown = [&](gx::EventMouse*) {
        log.push_back("upper");
        // The swap takes place on the first click alone; the second click then shows that the new
        // registration is heard, and heard once.
        if (log.size() == 1) {
            dispatcher->removeEventListener(lower);
            dispatcher->addEventListenerWithSceneGraphPriority(lower, bottom);
        }
    };
    dispatcher->addEventListenerWithSceneGraphPriority(lower, bottom);
    dispatcher->addEventListenerWithSceneGraphPriority(upper, top);
    gx::EventMouse click(gx::EventMouse::MouseEventType::MOUSE_DOWN);
    dispatcher->dispatchEvent(&click);
    EXPECT_EQ(log, (Log{"upper"}));
    dispatcher->dispatchEvent(&click);
    EXPECT_EQ(log, (Log{"upper", "upper", "lower"}));
}

// Uses no fixture, since the fixture would start a scene. It depends on the director having no
// running scene, which the ASSERT checks before anything is registered.
TEST(DispatchWithoutScene, PointerEventsReachOnlyFixedListeners)
{
    Director* director = Director::getInstance();
    ASSERT_EQ(director->getRunningScene(), nullptr);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Log log;
    Node* loose = Node::create();
    // The node counts as running, so the silence of its listener comes from the lack of a scene
    // with cameras and not from a paused node.
    loose->onEnter();
    for (const char* name : {"graph", "fixed"}) {
        auto* listener = gx::EventListenerMouse::create();
        listener->onMouseUp = [&log, name](gx::EventMouse*) { log.push_back(name); };
        if (std::string(name) == "graph") {
            dispatcher->addEventListenerWithSceneGraphPriority(listener, loose);
        } else {
            dispatcher->addEventListenerWithFixedPriority(listener, 1);
        }
    }
    gx::EventMouse release(gx::EventMouse::MouseEventType::MOUSE_UP);
    dispatcher->dispatchEvent(&release);
    EXPECT_EQ(log, (Log{"fixed"}));
    loose->onExit();
    // No fixture cleans up after this test, and the callbacks refer to its local log, so they must
    // be gone before it returns.
    dispatcher->removeAllEventListeners();
}

// ---- touches

class TouchDispatch : public Dispatch {
protected:
    void SetUp() override
    {
        Dispatch::SetUp();
        for (int i = 0; i < 2; ++i) {
            // Created with new, so each touch starts with a reference owned by the fixture and not
            // by the autorelease pool. TearDown gives it back with release.
            touches[i] = new Touch();
            touches[i]->setTouchInfo(i, 10.0f * i, 5);
        }
    }
    void TearDown() override
    {
        for (Touch* touch : touches) {
            touch->release();
        }
        Dispatch::TearDown();
    }

    // Sends one event carrying the given touches. The list is taken by value, so callers can pass
    // a braced list.
    void send(EventTouch::EventCode code, std::vector<Touch*> list)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(list);
        dispatcher->dispatchEvent(&event);
    }

    // Logs "<name> <code> <touch ids>" for every call it gets.
    EventListenerTouchOneByOne* oneByOne(Log* log, const std::string& name, bool claim, bool swallow)
    {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegan = [=](Touch* t, Event*) {
            log->push_back(name + " began " + std::to_string(t->getId()));
            return claim;
        };
        listener->onTouchMoved = [=](Touch* t, Event*) { log->push_back(name + " moved " + std::to_string(t->getId())); };
        listener->onTouchEnded = [=](Touch* t, Event*) { log->push_back(name + " ended " + std::to_string(t->getId())); };
        return listener;
    }

    // Writes one line per call, not per touch: a call with touches 0 and 1 would log "all began 0
    // 1". This lets a test see which touches were left in the list.
    EventListenerTouchAllAtOnce* allAtOnce(Log* log, const std::string& name)
    {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto record = [=](const char* what) {
            return [=](const std::vector<Touch*>& list, Event*) {
                std::string line = name + " " + what;
                for (Touch* t : list) {
                    line += " " + std::to_string(t->getId());
                }
                log->push_back(line);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        return listener;
    }

    Touch* touches[2] = {nullptr, nullptr};
};

TEST_F(TouchDispatch, SwallowedTouchIsHiddenFromTheAllAtOnceListener)
{
    Log log;
    Node* button = addNode(scene);
    // The swallower only claims touch 0.
    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->setSwallowTouches(true);
    swallower->onTouchBegan = [&](Touch* t, Event*) {
        log.push_back("swallower began " + std::to_string(t->getId()));
        // Delivery to a node's listener happens during a camera's pass, here that of the scene's
        // default camera. The test checks after the dispatch that the pointer is null again.
        EXPECT_EQ(gx::Camera::_visitingCamera, scene->getDefaultCamera());
        return t->getId() == 0;
    };
    swallower->onTouchEnded = [&](Touch* t, Event*) { log.push_back("swallower ended " + std::to_string(t->getId())); };
    dispatcher->addEventListenerWithSceneGraphPriority(swallower, button);
    // One-by-one listeners are served before all-at-once ones. Touch 0 is claimed and swallowed,
    // so this listener's list holds touch 1 alone, and when touch 0 ends the list is empty and no
    // call is made.
    dispatcher->addEventListenerWithFixedPriority(allAtOnce(&log, "all"), 1);

    send(EventTouch::EventCode::BEGAN, {touches[0], touches[1]});
    EXPECT_EQ(gx::Camera::_visitingCamera, nullptr);
    send(EventTouch::EventCode::ENDED, {touches[1]});  // not the swallower's: it hears nothing
    send(EventTouch::EventCode::ENDED, {touches[0]});  // its only touch: the other hears nothing
    EXPECT_EQ(log, (Log{"swallower began 0", "swallower began 1", "all began 1", "all ended 1", "swallower ended 0"}));
}

TEST_F(TouchDispatch, OneByOneSwallowingStopsLaterListenersForThatTouch)
{
    Log log;
    // Priority -2 comes before -1, so the first listener claims and swallows touch 0 before the
    // second is asked. The second misses began, and the later move as well.
    dispatcher->addEventListenerWithFixedPriority(oneByOne(&log, "first", true, true), -2);
    dispatcher->addEventListenerWithFixedPriority(oneByOne(&log, "second", true, false), -1);
    send(EventTouch::EventCode::BEGAN, {touches[0]});
    send(EventTouch::EventCode::MOVED, {touches[0]});
    EXPECT_EQ(log, (Log{"first began 0", "first moved 0"}));

    // Without swallowing both claim it and both hear the rest of it.
    log.clear();
    dispatcher->removeAllEventListeners();
    dispatcher->addEventListenerWithFixedPriority(oneByOne(&log, "first", true, false), -2);
    // This listener returns false from began. It logs "second began 1" because nothing was
    // swallowed, but the end of the touch goes to the first listener alone, which claimed it.
    dispatcher->addEventListenerWithFixedPriority(oneByOne(&log, "second", false, false), -1);
    send(EventTouch::EventCode::BEGAN, {touches[1]});
    send(EventTouch::EventCode::ENDED, {touches[1]});
    EXPECT_EQ(log, (Log{"first began 1", "second began 1", "first ended 1"}));
}

// An id whose last listener went at the end of another dispatch keeps an empty
// entry for a while; a removal inside a touch callback may drop it, and the
// touch dispatch must not reach for it afterwards.
TEST_F(TouchDispatch, EntryDroppedByACallbackIsNotUsedLaterInTheSameTouch)
{
    Log log;
    auto* all = allAtOnce(&log, "all");
    dispatcher->addEventListenerWithFixedPriority(all, 1);
    dispatcher->addCustomEventListener("drop", [&](gx::EventCustom*) { dispatcher->removeEventListener(all); });
    dispatcher->dispatchCustomEvent("drop");
    // Checks the starting point: the removal ran inside the "drop" dispatch, so the list is empty
    // but its entry still exists. Without that entry the rest of the test would prove nothing.
    ASSERT_TRUE(dispatcher->hasEventListener(EventListenerTouchAllAtOnce::LISTENER_ID));

    auto* stranger = keyListener(&log, "stranger");  // never registered
    auto* first = EventListenerTouchOneByOne::create();
    first->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("first began");
        // Removing an unregistered listener finds no match but still clears out empty entries,
        // which takes away the all-at-once entry while the touch dispatch is under way.
        dispatcher->removeEventListener(stranger);
        // Leaving the touch unclaimed keeps it available for the all-at-once stage, so the
        // dispatch goes on to the point where the dropped entry would have been used.
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(first, -1);
    send(EventTouch::EventCode::BEGAN, {touches[0]});
    EXPECT_EQ(log, (Log{"first began"}));
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchAllAtOnce::LISTENER_ID));
}

TEST_F(TouchDispatch, CloneOfAClaimingListenerHearsTheRestOfTheTouch)
{
    Log log;
    auto* source = oneByOne(&log, "source", true, false);
    dispatcher->addEventListenerWithFixedPriority(source, 1);
    send(EventTouch::EventCode::BEGAN, {touches[0]});
    // Cloned after began, so the copy takes over the claim on touch 0. It gets no began of its
    // own, and without the copied claim the ended event would pass it by.
    auto* copy = source->clone();
    dispatcher->removeEventListener(source);
    dispatcher->addEventListenerWithFixedPriority(copy, 1);
    send(EventTouch::EventCode::ENDED, {touches[0]});
    EXPECT_EQ(log, (Log{"source began 0", "source ended 0"}));  // the copy shares the source's callbacks
    EXPECT_TRUE(copy->isRegistered());
}

}  // namespace
