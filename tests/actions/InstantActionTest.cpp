// One-step actions: visibility, removal, placing and the calling actions.

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "support/Owned.h"

namespace {

using actiontest::Recorder;
using gx::Node;

static_assert(!std::is_copy_constructible<gx::CallFunc>::value, "actions are shared, never copied");

// A selector target that counts its calls and what it was given.
class Listener : public gx::Ref {
public:
    void ping() { ++pings; }
    void pingNode(Node* node) { nodes.push_back(node); }
    void pingNodeData(Node* node, void* data)
    {
        nodes.push_back(node);
        this->data = data;
    }
    void pingObject(gx::Ref* object) { objects.push_back(object); }

    int pings = 0;
    // Nodes and objects are stored as bare pointers with no retain, so the listener adds nothing
    // to the reference counts checked further down.
    std::vector<Node*> nodes;
    std::vector<gx::Ref*> objects;
    void* data = nullptr;
};

class InstantActionTest : public actiontest::ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        listener = new Listener();
    }
    void TearDown() override
    {
        // Gives up the fixture's own reference only; an action that still has the listener as its
        // target keeps it alive until that action goes.
        listener->release();
        ActionFixture::TearDown();
    }
    Listener* listener = nullptr;
};

TEST_F(InstantActionTest, AnyStepActsOnceAndFinishes)
{
    for (float dt : {0.0f, -1.0f, 1e6f}) {
        // The lambda captures this pass's counter by reference, so the action must be gone before
        // the pass ends, which the running() check confirms.
        int calls = 0;
        run(gx::CallFunc::create([&calls] { ++calls; }));
        step(dt);
        EXPECT_EQ(calls, 1) << dt;
        EXPECT_FALSE(running()) << dt;
    }
}

TEST_F(InstantActionTest, VisibilityActionsAndTheirReverses)
{
    struct Case {
        std::function<gx::ActionInstant*()> make;
        bool before;
        bool after;
        const std::type_info& reverse;
    };
    // The states before and after differ in each row, so an action that did nothing would fail.
    // ToggleVisibility needs two rows because its result depends on the state it starts from.
    const Case cases[] = {
        {[] { return gx::Show::create(); }, false, true, typeid(gx::Hide)},
        {[] { return gx::Hide::create(); }, true, false, typeid(gx::Show)},
        {[] { return gx::ToggleVisibility::create(); }, true, false, typeid(gx::ToggleVisibility)},
        {[] { return gx::ToggleVisibility::create(); }, false, true, typeid(gx::ToggleVisibility)},
    };
    for (const Case& c : cases) {
        node->setVisible(c.before);
        gx::ActionInstant* action = c.make();
        run(action);
        step(0.1f);
        EXPECT_EQ(node->isVisible(), c.after);
        gx::ActionInstant* reverse = action->reverse();
        // Must be fatal: typeid on a dereferenced null pointer throws std::bad_typeid.
        ASSERT_NE(reverse, nullptr);
        EXPECT_EQ(typeid(*reverse), c.reverse);
        const auto* cloned = action->clone();
        EXPECT_EQ(typeid(*cloned), typeid(*action));
        // The reverse undoes it.
        run(reverse);
        step(0.1f);
        EXPECT_EQ(node->isVisible(), c.before);
    }
}

TEST_F(InstantActionTest, RemoveSelfCleansUpOnlyWhenAsked)
{
    for (bool cleanup : {false, true}) {
        Node* parent = Node::create();
        // Removal drops the parent's hold on the child, so the test keeps its own reference to go
        // on querying it afterwards.
        auto child = testsupport::retained(Node::create());
        parent->addChild(child);
        child->setActionManager(manager);
        // With a length of 10 this action cannot finish in the 0.1 step, so only the cleanup can
        // end it.
        child->runAction(Recorder::create("busy", 10, &log));
        child->runAction(gx::RemoveSelf::create(cleanup));
        // The child never gets an onEnter() here, so its actions are resumed by hand before the
        // update.
        manager->resumeTarget(child);
        manager->update(0.1f);
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(parent->getChildrenCount(), 0);
        // Cleaning up stops the node's other actions too.
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(child), cleanup ? 0 : 1) << cleanup;
        // Without cleanup the long action is still running at this point.
        manager->removeAllActionsFromTarget(child);
    }
}

TEST_F(InstantActionTest, PlaceMovesTheNodeAndReversesToTheSamePlace)
{
    auto* place = gx::Place::create(gx::Vec2(3, 4));
    // Only the reverse runs, so reaching (3, 4) shows that it places the node at the same point
    // instead of restoring the earlier position.
    run(place->reverse());
    step(0);
    EXPECT_EQ(node->getPosition(), gx::Vec2(3, 4));
}

TEST_F(InstantActionTest, ASelectorWinsOverACallable)
{
    int callableCalls = 0;
    auto* action = gx::CallFunc::create(listener, GX_CALLFUNC_SELECTOR(Listener::ping));
    // The callable is set after the selector and still loses, so the order of the two calls does
    // not decide which one runs.
    action->initWithFunction([&callableCalls] { ++callableCalls; });
    run(action);
    step(0);
    EXPECT_EQ(listener->pings, 1);
    EXPECT_EQ(callableCalls, 0);
    // Its clone and its reverse call the same selector.
    run(action->clone());
    run(action->reverse());
    step(0);
    EXPECT_EQ(listener->pings, 3);
}

TEST_F(InstantActionTest, AnEmptyCallFuncDoesNothingAndClonesEmpty)
{
    testsupport::Owned<gx::CallFunc> empty(new gx::CallFunc());
    run(empty->clone());
    step(0);
    empty->execute();
    EXPECT_FALSE(running());
}

TEST_F(InstantActionTest, TheSelectorTargetLivesAsLongAsTheAction)
{
    unsigned int before = listener->getReferenceCount();
    {
        auto action = testsupport::retained(gx::CallFunc::create(listener, GX_CALLFUNC_SELECTOR(Listener::ping)));
        EXPECT_EQ(listener->getReferenceCount(), before + 1);
        action->initWithTarget(nullptr);
        EXPECT_EQ(listener->getReferenceCount(), before);
        action->initWithTarget(listener);
        // Drops the pool's reference while the local one still holds the action, so that leaving
        // the block destroys it. Without this the action would outlive the block and the last
        // count would stay one too high.
        actiontest::drainPool();
    }  // the last reference to the action goes, and with it the action's hold on its target
    EXPECT_EQ(listener->getReferenceCount(), before);
}

TEST_F(InstantActionTest, CallFuncNPassesTheNodeItRunsOn)
{
    std::vector<Node*> seen;
    run(gx::Sequence::create(Recorder::create("wait", 0.5f, &log),
                             gx::CallFuncN::create([&seen](Node* n) { seen.push_back(n); }), nullptr));
    run(gx::CallFuncN::create(listener, GX_CALLFUNCN_SELECTOR(Listener::pingNode))->clone());
    // The first step starts the wait at time 0 and fires the lone callback; the second completes
    // the 0.5 wait and runs the sequence's callback in the same step.
    stepAll({0, 0.5f});
    EXPECT_EQ(seen, std::vector<Node*>{node});
    EXPECT_EQ(listener->nodes, std::vector<Node*>{node});
}

TEST_F(InstantActionTest, CallFuncNDPassesNodeAndData)
{
    int payload = 0;
    auto* action = gx::__GXCallFuncND::create(listener, GX_CALLFUNCND_SELECTOR(Listener::pingNodeData), &payload);
    run(action->clone());
    step(0);
    EXPECT_EQ(listener->nodes, std::vector<Node*>{node});
    EXPECT_EQ(listener->data, &payload);
}

TEST_F(InstantActionTest, CallFuncOHoldsItsObject)
{
    testsupport::Owned<gx::Ref> object(new gx::Ref());
    auto* action = gx::__GXCallFuncO::create(listener, GX_CALLFUNCO_SELECTOR(Listener::pingObject), object);
    // One reference belongs to the test's Owned and one to the action. Setting the same object
    // again must leave that at 2, and the clone takes a third of its own.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    action->setObject(object);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    auto* copy = action->clone();
    EXPECT_EQ(object->getReferenceCount(), 3u);
    EXPECT_EQ(copy->getObject(), object.get());
    run(copy);
    step(0);
    EXPECT_EQ(listener->objects, std::vector<gx::Ref*>{object.get()});
    actiontest::drainPool();
    // The action and its finished copy are both gone after the drain, leaving the Owned reference.
    EXPECT_EQ(object->getReferenceCount(), 1u);
}

}  // namespace
