/*
 * Drives an ActionManager by hand, one update per frame, and checks from a text log and from
 * reference counts what it did to its actions. ScriptAction writes the log lines and offers hooks
 * through which a test calls back into the manager in the middle of an update. A test adds
 * autoreleased actions to the fixture's node, calls update and compares the log. The pool is not
 * drained before TearDown, so plain action pointers stay valid through a test body even after the
 * manager has dropped them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "actions/GXAction.h"
#include "actions/GXActionManager.h"
#include "scene/GXNode.h"
#include "support/Owned.h"

namespace {

using gx::ActionManager;
using gx::Node;

// An action that runs a function on each step and finishes after `steps` steps.
class ScriptAction : public gx::Action {
public:
    // The caller owns no reference to the result. A null log turns logging off, and an empty
    // onStep is skipped.
    static ScriptAction* create(int steps, std::function<void(ScriptAction*)> onStep = nullptr,
                                std::vector<std::string>* log = nullptr, std::string name = "")
    {
        auto* action = new ScriptAction(steps, std::move(onStep), log, std::move(name));
        action->autorelease();
        return action;
    }
    ~ScriptAction() override
    {
        if (_log != nullptr) {
            _log->push_back(_name + ".deleted");
        }
    }
    // Counts steps and ignores time: with steps = 1 the first update finishes the action, with 5
    // it is still unfinished after the one or two updates made here.
    bool isDone() const override { return _taken >= _steps; }
    void step(float) override
    {
        ++_taken;
        if (_log != nullptr) {
            _log->push_back(_name + ".step");
        }
        // The hook runs after the step is counted and logged, so whatever it causes appears later
        // in the log than this action's own step.
        if (_onStep) {
            _onStep(this);
        }
    }
    void stop() override
    {
        if (_log != nullptr) {
            _log->push_back(_name + ".stop");
        }
        if (onStop) {
            onStop();
        }
        Action::stop();
    }
    // Set by the test after create; runs within stop, after the log line and before the base
    // class's stop.
    std::function<void()> onStop;

private:
    ScriptAction(int steps, std::function<void(ScriptAction*)> onStep, std::vector<std::string>* log,
                 std::string name)
        : _steps(steps), _onStep(std::move(onStep)), _log(log), _name(std::move(name))
    {
    }
    int _steps;
    int _taken = 0;
    std::function<void(ScriptAction*)> _onStep;
    std::vector<std::string>* _log;
    std::string _name;
};

// Its own manager and node, and a log that outlives the autoreleased actions
// (the fixture drains the pool before the log goes).
using ActionManagerTest = actiontest::ActionFixture;

TEST_F(ActionManagerTest, ActionsFinishingTogetherAreStoppedRemovedAndTheTargetReleased)
{
    // Three actions on one node raise its count by one only: the manager holds the target once,
    // not once for each action.
    unsigned int before = node->getReferenceCount();
    for (const char* name : {"a", "b", "c"}) {
        manager->addAction(ScriptAction::create(1, nullptr, &log, name), node, false);
    }
    EXPECT_EQ(node->getReferenceCount(), before + 1);
    log.clear();
    manager->update(0.1f);
    // The autorelease pool still holds the actions, so they are not deleted yet.
    EXPECT_EQ(log, (std::vector<std::string>{"a.step", "a.stop", "b.step", "b.stop", "c.step", "c.stop"}));
    EXPECT_EQ(node->getReferenceCount(), before);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, StoppingAllActionsFromInsideAStepReleasesWithoutStop)
{
    // The removal happens while the manager is stepping this very action. Both actions have steps
    // left, so neither could have left by finishing.
    auto* first = ScriptAction::create(5, [this](ScriptAction*) { manager->removeAllActionsFromTarget(node); },
                                       &log, "first");
    manager->addAction(first, node, false);
    manager->addAction(ScriptAction::create(5, nullptr, &log, "second"), node, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first.step"}));  // no stop, second not stepped
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, AFinishedActionWhoseStopRemovesItIsStillReleased)
{
    auto* action = ScriptAction::create(1, nullptr, &log, "a");
    // The action is already finished when its stop empties the node's list, so the manager meets
    // the removal halfway through its own clean-up. "b" goes with it, before its first step.
    action->onStop = [this] { manager->removeAllActionsFromTarget(node); };
    manager->addAction(action, node, false);
    manager->addAction(ScriptAction::create(5, nullptr, &log, "b"), node, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.step", "a.stop"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    // Only the autorelease pool's reference is left: the manager kept none.
    EXPECT_EQ(action->getReferenceCount(), 1u);
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionDoesNotSkipTheNext)
{
    auto* early = ScriptAction::create(5, nullptr, &log, "early");
    manager->addAction(early, node, false);
    // Taking out the entry at place 0 while place 1 is being stepped moves "after" from place 2 to
    // place 1. A loop that simply went on to place 2 would miss it.
    manager->addAction(ScriptAction::create(5, [&](ScriptAction*) { manager->removeAction(early); }, &log, "remover"),
                       node, false);
    manager->addAction(ScriptAction::create(5, nullptr, &log, "after"), node, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"early.step", "remover.step", "after.step"}));
}

TEST_F(ActionManagerTest, ActionAddedDuringAStepIsStartedAndSteppedInTheSameFrame)
{
    bool added = false;
    manager->addAction(ScriptAction::create(5,
                                            [&](ScriptAction*) {
                                                // The flag lets the hook add one action only,
                                                // however often the old one is stepped.
                                                if (!added) {
                                                    added = true;
                                                    manager->addAction(ScriptAction::create(5, nullptr, &log, "new"),
                                                                       node, false);
                                                }
                                            },
                                            &log, "old"),
                       node, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"old.step", "new.step"}));
}

TEST_F(ActionManagerTest, PausedRecordsAndTheirResumption)
{
    auto other = testsupport::retained(Node::create());
    manager->addAction(ScriptAction::create(5, nullptr, &log, "n"), node, true);
    manager->addAction(ScriptAction::create(5, nullptr, &log, "o"), other, false);
    // An existing record keeps its paused state.
    manager->addAction(ScriptAction::create(5, nullptr, &log, "n2"), node, false);
    manager->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"o.step"}));
    // Only targets that this call paused are returned. The node was paused already, so it is not
    // in the list and has to be resumed separately below.
    gx::Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 1);
    EXPECT_EQ(paused.at(0), other.get());
    manager->resumeTargets(paused);
    manager->resumeTarget(node);
    log.clear();
    manager->update(0.1f);
    // The node's actions come first although it was resumed last: resuming does not change the
    // order in which targets were added.
    EXPECT_EQ(log, (std::vector<std::string>{"n.step", "n2.step", "o.step"}));
    manager->removeAllActionsFromTarget(other);
}

TEST_F(ActionManagerTest, TagsAndFlags)
{
    auto* tagged = ScriptAction::create(5);
    tagged->setTag(7);
    // Bits 0x2 and 0x4. One shared bit is enough for removal by flags: 0x6 & 0x2 is not zero,
    // while a mask of 0 matches nothing.
    tagged->setFlags(0x6);
    manager->addAction(tagged, node, false);
    auto* elsewhere = ScriptAction::create(5);
    elsewhere->setTag(9);
    manager->addAction(elsewhere, node, false);
    elsewhere->setOriginalTarget(nullptr);  // found by tag, but not removed by tag
    EXPECT_EQ(manager->getActionByTag(9, node), elsewhere);
    manager->removeActionByTag(9, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    manager->removeActionsByFlags(0, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    manager->removeActionsByFlags(0x2, node);
    EXPECT_EQ(manager->getActionByTag(7, node), nullptr);
    EXPECT_EQ(tagged->description(), "<Action | Tag = 7");
    // This also takes the action without an original target, which removal by tag passed over.
    manager->removeAllActions();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

}  // namespace
