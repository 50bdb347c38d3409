// Interval stepping and the compositions: what each child is told, in order,
// as the manager steps them frame by frame.

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "actions/ActionTestSupport.h"
#include "support/AllocationCounter.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXScheduler.h"

namespace {

using actiontest::InstantRecorder;
using actiontest::Log;
using actiontest::Recorder;
using gx::FiniteTimeAction;

// One row of the table: the action to build, the time steps to feed it and the exact log that its
// recorders must leave.
struct TraceCase {
    const char* name;
    // Takes the log as an argument because the table is built before any fixture, and so before
    // the log the recorders write to, exists.
    std::function<gx::Action*(Log*)> make;
    std::vector<float> dts;
    int doneAfter;  // steps until the manager dropped it; 0 = still running
    Log expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TraceCase. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const TraceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompositionTrace : public actiontest::ActionFixture, public ::testing::WithParamInterface<TraceCase> {
};

TEST_P(CompositionTrace, ChildrenSeeThisTrace)
{
    const TraceCase& c = GetParam();
    run(c.make(&log));
    // The step count is compared as well as the log, because an action that lingers in the manager
    // without updating its children would leave the same log.
    EXPECT_EQ(stepAll(c.dts), c.doneAfter);
    EXPECT_EQ(log, c.expected);
}

// The name becomes the prefix of the log entries, and the number in an update entry is the child's
// own progress, not seconds.
Recorder* rec(Log* log, const char* name, float duration)
{
    return Recorder::create(name, duration, log);
}

const TraceCase kTraces[] = {
    {"SequenceJumpedByOneLargeStep",
     [](Log* l) { return gx::Sequence::create(rec(l, "a", 0.5f), rec(l, "b", 0.5f), nullptr); },
     {0.1f, 2.0f},
     2,
     {"a.start", "a.update(0)", "a.update(1)", "a.stop", "b.start", "b.update(1)", "b.stop"}},
    {"SequenceRunsItsHalvesInTurn",
     [](Log* l) { return gx::Sequence::create(rec(l, "a", 1), rec(l, "b", 1), nullptr); },
     {0, 0.5f, 0.75f, 0.75f},
     4,
     {"a.start", "a.update(0)", "a.update(0.5)", "a.update(1)", "a.stop", "b.start", "b.update(0.25)",
      "b.update(1)", "b.stop"}},
    {"SequenceOfTwoInstantsRunsBothInTheFirstStepOnly",
     [](Log* l) {
         // Neither instant takes up time, so the split lies at 0 and the first step already falls
         // in the second half: a is completed with update(1) and b receives the sequence's own
         // progress, 0. The second step ends the sequence without updating b again.
         return gx::Sequence::create(InstantRecorder::create("a", l), InstantRecorder::create("b", l), nullptr);
     },
     {0.1f, 0.1f},
     2,
     {"a.start", "a.update(1)", "a.stop", "b.start", "b.update(0)", "b.stop"}},
    {"SequenceOfInstantThenDelayCallsAtOnce",
     [](Log* l) { return gx::Sequence::create(InstantRecorder::create("a", l), rec(l, "d", 1), nullptr); },
     {0.5f, 0.5f, 0.5f},
     3,
     {"a.start", "a.update(1)", "a.stop", "d.start", "d.update(0)", "d.update(0.5)", "d.update(1)", "d.stop"}},
    {"SequenceOfDelayThenInstantCallsAtTheEnd",
     [](Log* l) { return gx::Sequence::create(rec(l, "d", 1), InstantRecorder::create("a", l), nullptr); },
     {0.5f, 0.5f, 1.0f},
     3,
     {"d.start", "d.update(0)", "d.update(0.5)", "d.update(1)", "d.stop", "a.start", "a.update(1)", "a.stop"}},
    {"LoneActionSequenceBehavesLikeTheAction",
     [](Log* l) { return gx::Sequence::create(rec(l, "a", 1), nullptr); },
     {0, 0.5f, 0.5f},
     3,
     {"a.start", "a.update(0)", "a.update(0.5)", "a.update(1)", "a.stop"}},
    {"ZeroDurationTakesTwoSteps",
     [](Log* l) { return rec(l, "z", 0); },
     {1.0f / 60, 1.0f / 60, 1.0f / 60},
     2,
     {"z.start", "z.update(0)", "z.update(1)", "z.stop"}},
    {"NegativeDurationIsDoneAfterItsFirstStep",
     [](Log* l) { return rec(l, "n", -1); },
     {0.5f, 0.5f},
     1,
     {"n.start", "n.update(0)", "n.stop"}},
    {"SpawnPadsTheShorterChild",
     [](Log* l) { return gx::Spawn::create(rec(l, "a", 1), rec(l, "b", 2), nullptr); },
     {0, 1, 1},
     3,
     {"b.start", "a.start", "a.update(0)", "b.update(0)", "a.update(1)", "a.stop", "b.update(0.5)", "b.update(1)",
      "b.stop"}},
    {"ReversedSpawnWaitsBeforeTheReversedShortChild",
     [](Log* l) { return gx::Spawn::create(rec(l, "a", 1), rec(l, "b", 2), nullptr)->reverse(); },
     {0, 0.5f, 0.6f},
     0,
     {"b'.start", "b'.update(0)", "b'.update(0.25)", "a'.start", "a'.update(0.1)", "b'.update(0.55)"}},
    {"RepeatFinishesEveryRunAndCarriesIntoTheNext",
     [](Log* l) { return gx::Repeat::create(rec(l, "a", 1), 3); },
     {0, 0.5f, 1.0f, 2.0f},
     4,
     {"a.start", "a.update(0)", "a.update(0.5)", "a.update(1)", "a.stop", "a.start", "a.update(0.5)", "a.update(1)",
      "a.stop", "a.start", "a.update(1)", "a.stop", "a.stop"}},
    {"RepeatOfAnInstantRunsItTheGivenNumberOfTimes",
     [](Log* l) { return gx::Repeat::create(InstantRecorder::create("i", l), 3); },
     {0.1f, 0.1f},
     2,
     {"i.start", "i.update(1)", "i.stop", "i.start", "i.update(1)", "i.stop", "i.start", "i.update(1)", "i.stop",
      "i.stop"}},
    {"RepeatOfAnInstantOnceRunsItOnce",
     [](Log* l) { return gx::Repeat::create(InstantRecorder::create("i", l), 1); },
     {0.1f, 0.1f},
     2,
     {"i.start", "i.update(1)", "i.stop", "i.stop"}},
    {"RepeatForeverCarriesTheOvershootIntoTheNextRun",
     [](Log* l) { return gx::RepeatForever::create(rec(l, "a", 1)); },
     {0.4f, 0.4f, 0.4f, 0.4f},
     0,
     {"a.start", "a.update(0)", "a.update(0.4)", "a.update(0.8)", "a.update(1)", "a.start", "a.update(0)",
      "a.update(0.2)"}},
    {"ReverseTimePlaysACopyBackwards",
     [](Log* l) { return gx::ReverseTime::create(rec(l, "a", 1)); },
     {0, 0.25f, 0.75f},
     3,
     {"a.start", "a.update(1)", "a.update(0.75)", "a.update(0)", "a.stop"}},
    {"SequenceTimeGoingBackCrossesTheSplit",
     [](Log* l) { return gx::ReverseTime::create(gx::Sequence::create(rec(l, "a", 1), rec(l, "b", 1), nullptr)); },
     {0, 1.5f, 0.5f},
     3,
     {"a.start", "a.update(1)", "a.stop", "b.start", "b.update(1)", "b.update(0)", "b.stop", "a.start",
      "a.update(0.5)", "a.update(0)", "a.stop"}},
};

// The case name becomes part of the test name, so names in the table must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Actions, CompositionTrace, ::testing::ValuesIn(kTraces),
                         [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

using IntervalActionTest = actiontest::ActionFixture;

TEST_F(IntervalActionTest, ZeroDurationIsStoredAsEpsilonAndCompositionsSumTheirChildren)
{
    // A tiny positive length keeps progress, elapsed time over duration, from dividing by zero.
    EXPECT_EQ(gx::DelayTime::create(0)->getDuration(), FLT_EPSILON);
    // Only zero is replaced. A negative length is kept, and such an action is done after its first
    // step because the elapsed 0 is already past it.
    EXPECT_EQ(gx::DelayTime::create(-2)->getDuration(), -2.0f);
    EXPECT_EQ(gx::Sequence::create(rec(&log, "a", 1), rec(&log, "b", 2), rec(&log, "c", 3), nullptr)->getDuration(),
              6.0f);
    // Children of a spawn run side by side, so the longest one sets the length: 2.5, not 3.5.
    EXPECT_EQ(gx::Spawn::create(rec(&log, "a", 1), rec(&log, "b", 2.5f), nullptr)->getDuration(), 2.5f);
    EXPECT_EQ(gx::Repeat::create(rec(&log, "a", 1.5f), 4)->getDuration(), 6.0f);
    EXPECT_EQ(gx::Sequence::create(InstantRecorder::create("a", &log), nullptr)->getDuration(), FLT_EPSILON);
}

TEST_F(IntervalActionTest, DelayOfZeroIsDoneAfterExactlyTwoSteps)
{
    run(gx::DelayTime::create(0));
    // This step counts as time 0 whatever its dt, which is still below FLT_EPSILON, so the delay
    // is not done until the next one.
    step(1.0f / 60);
    EXPECT_TRUE(running());
    step(1.0f / 60);
    EXPECT_FALSE(running());
}

TEST_F(IntervalActionTest, RepeatOfACallbackCallsItExactlyItsCount)
{
    for (unsigned int count : {1u, 3u}) {
        int calls = 0;
        run(gx::Repeat::create(gx::CallFunc::create([&calls] { ++calls; }), count));
        // Two steps are enough to finish the repeat; the extra ones would expose a callback that
        // is called too often.
        for (int i = 0; i < 5; ++i) {
            step(0.1f);
        }
        EXPECT_EQ(calls, static_cast<int>(count));
        // A clone makes as many runs.
        calls = 0;
        run(gx::Repeat::create(gx::CallFunc::create([&calls] { ++calls; }), count)->clone());
        step(0.1f);
        step(0.1f);
        EXPECT_EQ(calls, static_cast<int>(count));
    }
}

TEST_F(IntervalActionTest, RepeatedMoveEndsAfterItsRunsEvenWhenTheLastRunEndsJustBelowOne)
{
    // 0.185 x 7 makes the last run's end 0.99999994 in single precision.
    for (float duration : {0.25f, 0.185f}) {
        // MoveBy is relative, so each duration has to start from 0 for the seven moves of 10 to
        // end at 70.
        node->setPosition(0, 0);
        run(gx::Repeat::create(gx::MoveBy::create(duration, gx::Vec2(10, 0)), 7));
        // The longer case lasts 7 x 0.25 = 1.75, about 36 steps including the one at time 0. The
        // limit of 100 keeps a repeat that never ends from hanging the test.
        for (int i = 0; i < 100 && running(); ++i) {
            step(0.05f);
        }
        // The tolerance absorbs rounding from many small moves but is far smaller than one run of
        // 10, so a missing or extra run still fails.
        EXPECT_NEAR(node->getPosition().x, 70.0f, 1e-3f) << duration;
    }
}

TEST_F(IntervalActionTest, TargetedActionRunsOnItsOwnNodeAndAsksItsActionWhetherDone)
{
    gx::Node* other = gx::Node::create();
    unsigned int before = other->getReferenceCount();
    auto* targeted = gx::TargetedAction::create(other, gx::MoveBy::create(1, gx::Vec2(10, 0)));
    EXPECT_EQ(other->getReferenceCount(), before + 1);
    run(targeted);
    // Starts the action at time 0; the next step then takes it to the end of its length of 1.
    step(0);
    step(1);
    EXPECT_EQ(other->getPosition().x, 10.0f);
    EXPECT_EQ(node->getPosition().x, 0.0f);
    // Only update reaches the held move, whose own time never advances.
    EXPECT_TRUE(running());
    // The target stays the node the action was run on; the node it acts upon is kept separately.
    EXPECT_EQ(targeted->getTarget(), node);

    Log instantLog;
    run(gx::TargetedAction::create(other, InstantRecorder::create("i", &instantLog)));
    step(0.1f);
    // An instant is done at once, so this targeted action is dropped after the very step that
    // started it. That step is at time 0, so the instant sees update(0) and never update(1).
    EXPECT_EQ(instantLog, (Log{"i.start", "i.update(0)", "i.stop"}));
    // The targeted move above never reports itself done, so it has to be removed by hand.
    manager->removeAllActions();
}

TEST_F(IntervalActionTest, CompositionsRefuseMissingChildrenAndUnreversibleChildren)
{
    // The null that ends the argument list comes first here, which makes this an empty list, like
    // the empty vectors below.
    EXPECT_EQ(gx::Sequence::create(nullptr), nullptr);
    EXPECT_EQ(gx::Sequence::create(gx::Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(gx::Spawn::create(gx::Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_EQ(gx::Sequence::createWithTwoActions(rec(&log, "a", 1), nullptr), nullptr);
    EXPECT_EQ(gx::Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(gx::RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(gx::ReverseTime::create(nullptr), nullptr);
    // A "To" action has no reverse, so neither does a composition holding one.
    auto* moveTo = gx::MoveTo::create(1, gx::Vec2(1, 1));
    // One moveTo is shared by all these compositions, which works because none of them is run. It
    // stands second in the sequence and first in the spawn, so a missing reverse is noticed in
    // either place.
    EXPECT_EQ(gx::Sequence::create(rec(&log, "a", 1), moveTo, nullptr)->reverse(), nullptr);
    EXPECT_EQ(gx::Spawn::create(moveTo, rec(&log, "a", 1), nullptr)->reverse(), nullptr);
    EXPECT_EQ(gx::Repeat::create(moveTo, 2)->reverse(), nullptr);
    EXPECT_EQ(gx::RepeatForever::create(moveTo)->reverse(), nullptr);
    EXPECT_EQ(gx::TargetedAction::create(node, moveTo)->reverse(), nullptr);
}

TEST_F(IntervalActionTest, VectorFormsFoldLikeTheListForms)
{
    gx::Vector<FiniteTimeAction*> actions;
    actions.pushBack(rec(&log, "a", 1));
    actions.pushBack(rec(&log, "b", 1));
    actions.pushBack(InstantRecorder::create("c", &log));
    run(gx::Sequence::create(actions));
    // The total is 2, since the instant adds nothing. At time 1 the split between a and b is
    // reached exactly and belongs to the later half, so a gets update(1) and b starts with
    // update(0) in one step. The last step completes b and then runs c.
    stepAll({0, 1, 1});
    EXPECT_EQ(log, (Log{"a.start", "a.update(0)", "a.update(1)", "a.stop", "b.start", "b.update(0)", "b.update(1)",
                        "b.stop", "c.start", "c.update(1)", "c.stop"}));
    log.clear();
    // The same action objects can run again because the sequence has finished with them and the
    // vector still holds them.
    run(gx::Spawn::create(actions));
    step(0);
    // The instant is padded into Sequence(c, DelayTime(1)), which runs it at once.
    EXPECT_EQ(log, (Log{"a.start", "b.start", "a.update(0)", "b.update(0)", "c.start", "c.update(1)", "c.stop"}));
    manager->removeAllActions();
}

// Each composition holds its children while it lives and lets go of them when
// it is released: no child outlives it and none is released twice.
TEST_F(IntervalActionTest, CompositionsReleaseTheirChildrenWhenTheyGo)
{
    // Factories, so that the recorders of one composition exist only during its own pass and the
    // count of living recorders can return to 0 in between.
    const std::vector<std::function<gx::Action*()>> makers = {
        [&] { return gx::Sequence::create(rec(&log, "a", 1), rec(&log, "b", 1), nullptr); },
        [&] { return gx::Spawn::create(rec(&log, "a", 1), rec(&log, "b", 0.5f), nullptr); },
        [&] { return gx::Repeat::create(rec(&log, "a", 1), 2); },
        [&] { return gx::RepeatForever::create(rec(&log, "a", 1)); },
        [&] { return gx::ReverseTime::create(rec(&log, "a", 1)); },
        [&] { return gx::TargetedAction::create(node, rec(&log, "a", 1)); },
        [&] { return gx::Sequence::create(rec(&log, "a", 1), nullptr)->clone(); },
        [&] { return gx::Spawn::create(rec(&log, "a", 1), rec(&log, "b", 2), nullptr)->reverse(); },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        gx::Action* action = run(makers[i]());
        // Once the pool lets go, the manager holds the composition and the composition holds its
        // children, so any recorder still alive is kept by that chain.
        actiontest::drainPool();
        EXPECT_GT(actiontest::recordersAlive(), 0) << i;
        // Five steps cover time 0 to 4, past the longest finite length of 2. The RepeatForever and
        // the TargetedAction are still running afterwards and go only with removeAllActions(), so
        // both ways of ending are covered.
        for (int s = 0; s < 5; ++s) {
            step(1);
        }
        manager->removeAllActions();
        (void)action;
        // Whatever went into the pool while stepping or removing must also go before the recorders
        // are counted.
        actiontest::drainPool();
        EXPECT_EQ(actiontest::recordersAlive(), 0) << i;
    }
}

// Frames only step: the compositions move between their children, repeats
// restart theirs and eases call their curves without touching the heap.
TEST_F(IntervalActionTest, SteppingRunningActionsAllocatesNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    // The first two children end at 0.1 and 0.2, so the measured half second crosses both
    // changeovers, while the fade of 10 keeps the sequence running.
    run(gx::Sequence::create(gx::MoveBy::create(0.1f, gx::Vec2(1, 0)), gx::DelayTime::create(0.1f),
                             gx::FadeTo::create(10, 0), nullptr));
    run(gx::RepeatForever::create(gx::Sequence::create(gx::RotateBy::create(0.05f, 90), gx::Show::create(), nullptr)));
    run(gx::EaseExponentialInOut::create(gx::TintTo::create(10, 1, 2, 3)));
    // A run of 0.02 is little longer than a frame of 1/60, so the repeat restarts its jump in most
    // frames. Fifty runs last 1 second, longer than the 30 frames measured.
    run(gx::Spawn::create(gx::ScaleBy::create(0.2f, 2),
                          gx::Repeat::create(gx::JumpBy::create(0.02f, gx::Vec2(), 3, 1), 50), nullptr));
    // The four outer actions start here, before counting begins, so their start is not measured.
    // Children that start later, inside the loop, are.
    step(0);
    testsupport::AllocationCount count;
    for (int i = 0; i < 30; ++i) {
        step(1.0f / 60);
    }
    EXPECT_EQ(count.allocations(), 0u);
    // Shows that there was still work to do, so a count of zero does not come from an idle
    // manager.
    EXPECT_TRUE(running());
    manager->removeAllActions();
}

// The director's scheduler steps its action manager every frame before other
// per-frame work.
TEST_F(IntervalActionTest, TheSchedulerStepsActionsOfARunningNode)
{
    gx::Director* director = gx::Director::getInstance();
    gx::Node* runningNode = gx::Node::create();
    // Entering the node by hand makes it a running one, so its actions are not held paused.
    runningNode->onEnter();
    // The move never produces a negative x, so this value would reveal a callback that was not
    // called.
    float seenByUpdate = -1;
    director->getScheduler()->schedulePerFrame([&](float) { seenByUpdate = runningNode->getPosition().x; },
                                               runningNode, 0, false);
    runningNode->runAction(gx::MoveBy::create(1, gx::Vec2(10, 0)));
    director->getScheduler()->update(0.5f);
    director->getScheduler()->update(0.5f);
    // The first update puts the move at time 0 and the second at 0.5, halfway to 10. Had the
    // callback run before the actions in that second update, it would have seen 0.
    EXPECT_EQ(seenByUpdate, 5.0f);
    director->getScheduler()->update(0.5f);
    EXPECT_EQ(runningNode->getPosition().x, 10.0f);
    EXPECT_EQ(runningNode->getNumberOfRunningActions(), 0);
    // The director outlives this test and the callback refers to local variables, so it must be
    // unscheduled before they go out of scope.
    director->getScheduler()->unscheduleAllForTarget(runningNode);
    runningNode->onExit();
}

}  // namespace
