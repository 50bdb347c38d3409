/*
 * Drives the scheduler by hand, calling update with chosen time steps and noting which callbacks
 * run, in what order and with what argument. It covers three kinds of work: keyed timers,
 * per-frame updates sorted by priority, and functions queued from any thread. A timer's first
 * update only starts its clock, which is why many tests begin with update(0). Several tests change
 * the schedule from inside a callback, where the scheduler's walk over its lists must neither skip
 * nor repeat an entry. Targets are mostly local ints whose address alone serves as identity.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/GXScheduler.h"
#include "support/Owned.h"

namespace {

using gx::Scheduler;

struct Fire {
    int update;  // which update (1-based) fired
    float arg;   // the argument the callback got
};

// One row of the timer table. repeat counts the firings after the first, so 1 means two firings
// and 5 means six.
struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> updates;  // dt of each update, the first one starts the timer
    std::vector<Fire> expected;
    bool stillScheduled;
};

class TimerTable : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerTable, FiresAsSpecified)
{
    const TimerCase& c = GetParam();
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    int update = 0;
    std::vector<Fire> fires;
    // update is captured by reference, so each firing records the number of the update running at
    // that moment. Several firings with the same number mean catch-up within one step.
    scheduler->schedule([&](float dt) { fires.push_back({update, dt}); }, &target, c.interval, c.repeat, c.delay,
                        false, "t");
    for (float dt : c.updates) {
        ++update;
        scheduler->update(dt);
    }
    // Fatal, because the loop below indexes the expected list by the number of actual firings.
    ASSERT_EQ(fires.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < fires.size(); ++i) {
        EXPECT_EQ(fires[i].update, c.expected[i].update) << c.name << " firing " << i;
        // Compared with a tolerance, since elapsed times are sums of floats.
        EXPECT_NEAR(fires[i].arg, c.expected[i].arg, 1e-5) << c.name << " firing " << i;
    }
    EXPECT_EQ(scheduler->isScheduled("t", &target), c.stillScheduled) << c.name;
}

// In the delay row the first 0.5 only starts the clock; three steps of 0.004 then reach 0.012 and
// pass the delay of 0.01 in update 4, and the callback gets the delay, not the step. In the
// catch-up row 0.35 holds three intervals of 0.1, each reported as 0.1, with 0.05 carried on. The
// row with five repeats fires six times, in updates 2 to 7, and ignores the last two steps. In the
// final row ten intervals fit into one step, yet the repeat limit ends it after two.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, TimerTable,
    ::testing::Values(
        TimerCase{"interval 0 fires once, in the second update, with its delta", 0, 0, 0, {0.5f, 0.25f, 0.25f},
                  {{2, 0.25f}}, false},
        TimerCase{"delay fires with the delay as its argument", 0, 0, 0.01f, {0.5f, 0.004f, 0.004f, 0.004f},
                  {{4, 0.01f}}, false},
        TimerCase{"delay then five repeats at one second", 1, 5, 0.01f,
                  {0, 0.01f, 1, 1, 1, 1, 1, 1, 1},
                  {{2, 0.01f}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}, false},
        TimerCase{"catch-up fires three times in a long update", 0.1f, Scheduler::REPEAT_FOREVER, 0, {0, 0.35f},
                  {{2, 0.1f}, {2, 0.1f}, {2, 0.1f}}, true},
        TimerCase{"repeat for ever never cancels", 0.5f, Scheduler::REPEAT_FOREVER, 0, {0, 0.5f, 0.5f, 0.5f, 0.5f},
                  {{2, 0.5f}, {3, 0.5f}, {4, 0.5f}, {5, 0.5f}}, true},
        TimerCase{"repeat 1 stops after two firings, even in catch-up", 0.1f, 1, 0, {0, 1.0f},
                  {{2, 0.1f}, {2, 0.1f}}, false}));

TEST(Scheduler, TimeScaleStretchesTimersButNotQueuedFunctions)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    scheduler->setTimeScale(0.5f);
    int target = 0;
    int fires = 0;
    int queued = 0;
    scheduler->schedule([&](float) { ++fires; }, &target, 1.0f, false, "t");
    scheduler->update(0);  // starts the timer
    scheduler->performFunctionInMainThread([&] { ++queued; });
    // At half speed this second counts as 0.5 for the timer, which is not due until the next one
    // brings it to 1.0. The queued function has no clock and runs at once.
    scheduler->update(1.0f);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(queued, 1);
    scheduler->update(1.0f);
    EXPECT_EQ(fires, 1);
}

TEST(Scheduler, PerFrameUpdatesRunByPriorityThenSchedulingOrder)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    std::string order;
    // Left uninitialised on purpose: the scheduler is given only their addresses, and the values
    // are never read.
    int a, b, c, d, e;
    scheduler->schedulePerFrame([&](float) { order += "a"; }, &a, 1, false);
    scheduler->schedulePerFrame([&](float) { order += "b"; }, &b, 0, false);
    scheduler->schedulePerFrame([&](float) { order += "c"; }, &c, -1, false);
    scheduler->schedulePerFrame([&](float) { order += "d"; }, &d, 0, false);
    scheduler->schedulePerFrame([&](float) { order += "e"; }, &e, Scheduler::PRIORITY_SYSTEM, false);
    scheduler->update(0.016f);
    // Lower priorities run first: e at the system priority, c at -1, then b and d at 0 in the
    // order they were scheduled, and a at 1.
    EXPECT_EQ(order, "ecbda");

    // Rescheduling with a new priority moves it; with the same priority only revives it.
    order.clear();
    // A changed priority makes a new entry, so the new callback A runs, and at -5 it now comes
    // before c. For b the priority is unchanged, so its entry and its old callback stay and X
    // never appears.
    scheduler->schedulePerFrame([&](float) { order += "A"; }, &a, -5, false);
    scheduler->schedulePerFrame([&](float) { order += "X"; }, &b, 0, false);
    scheduler->update(0.016f);
    EXPECT_EQ(order, "eAcbd");
}

TEST(Scheduler, UpdateScheduledIntoALaterListDuringTheWalkRunsInTheSameUpdate)
{
    // The zero and positive lists are empty when the update starts; callbacks of
    // the earlier lists fill them, and the walk still reaches the new entries.
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    std::string order;
    int first, zero, positive;
    scheduler->schedulePerFrame(
        [&](float) {
            order += "n";
            scheduler->schedulePerFrame(
                [&](float) {
                    order += "z";
                    scheduler->schedulePerFrame([&](float) { order += "p"; }, &positive, 4, false);
                },
                &zero, 0, false);
        },
        &first, -1, false);
    scheduler->update(0.016f);
    // All three letters come from one update call. A walk that had noted the later lists as empty
    // at the start would stop after n.
    EXPECT_EQ(order, "nzp");
}

TEST(Scheduler, UnscheduleUpdateDuringUpdateSkipsLaterEntryAndKeepsRevivedOne)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    std::string order;
    int a, b, c;
    scheduler->schedulePerFrame(
        [&](float) {
            order += "a";
            // Both targets stand after a in the list being walked, so their entries can only be
            // marked here and must be skipped when the walk gets to them.
            scheduler->unscheduleUpdate(&b);
            scheduler->unscheduleUpdate(&c);
            // Revived in the same update with the same priority: the old entry stays.
            scheduler->schedulePerFrame([&](float) { order += "C2"; }, &c, 0, false);
        },
        &a, 0, false);
    scheduler->schedulePerFrame([&](float) { order += "b"; }, &b, 0, false);
    scheduler->schedulePerFrame([&](float) { order += "c"; }, &c, 0, false);
    scheduler->update(0.016f);
    // b is skipped. c runs with its original callback, since reviving at the same priority
    // discards the new one, so the result is "ac" and not "aC2".
    EXPECT_EQ(order, "ac");
    order.clear();
    // Stops a from cancelling and reviving again, so this update shows that the revived c survived
    // the cleanup after the first one.
    scheduler->unscheduleUpdate(&a);
    scheduler->update(0.016f);
    EXPECT_EQ(order, "c");
}

TEST(Scheduler, TimerUnschedulingItselfStillLetsTheNextTimerRun)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    std::string order;
    scheduler->schedule(
        [&](float) {
            order += "1";
            // The callback runs three times in the catch-up, so this is also called for a key that
            // is already unscheduled, which must be harmless.
            scheduler->unschedule("first", &target);
        },
        &target, 0.1f, false, "first");
    scheduler->schedule([&](float) { order += "2"; }, &target, 0.1f, false, "second");
    scheduler->update(0);
    // A catch-up of three intervals: the self-unscheduling timer finishes its
    // step (firing again) and is then released; the second one still runs.
    scheduler->update(0.3f);
    // Three intervals of 0.1 fit into 0.3. One timer finishes its whole catch-up before the next
    // timer of the target begins, so the digits are grouped and not alternating.
    EXPECT_EQ(order, "111222");
    EXPECT_FALSE(scheduler->isScheduled("first", &target));
    EXPECT_TRUE(scheduler->isScheduled("second", &target));
}

// A burst that goes off cancels itself where the walk stands; one that
// cancels others, before and after it, must still leave the walk on the
// right timer, so each of the rest fires once.
TEST(Scheduler, AOneOffTimerCancellingOthersByKeyLeavesTheRestToFireOnce)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    std::string order;
    const char* keys[] = {"a", "b", "c", "d", "e"};
    for (const char* key : keys) {
        // All but the first are due in the first real update.
        const float delay = std::string(key) == "a" ? 0.05f : 0.01f;
        // key is captured by value because the loop variable changes. The keys are string
        // literals, so the pointer remains valid when the callback runs later.
        scheduler->schedule(
            [&order, &scheduler, &target, key](float) {
                order += key;
                if (std::string(key) == "c") {
                    // Cancels one timer before the current position and one after it. If the walk
                    // keeps an index, the first removal shifts the later timers down by one and
                    // the index has to follow.
                    scheduler->unschedule("a", &target);
                    scheduler->unschedule("d", &target);
                }
            },
            &target, 0, 0, delay, false, key);
    }
    scheduler->update(0);
    scheduler->update(0.02f);
    // b fires and finishes, c fires and cancels a and d, and e is still reached. a was not due
    // yet, because its delay is 0.05 and only 0.02 has passed.
    EXPECT_EQ(order, "bce");
    for (const char* key : keys) {
        EXPECT_FALSE(scheduler->isScheduled(key, &target)) << key;
    }
    // Brings the total to 0.07, past the 0.05 delay of a, so a would fire here had its
    // cancellation not held.
    scheduler->update(0.05f);
    EXPECT_EQ(order, "bce") << "nothing cancelled or fired fires again";
}

TEST(Scheduler, UnscheduleAllForOwnTargetThenRescheduleKeepsRecord)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    int later = 0;
    scheduler->schedule(
        [&](float) {
            // Removes all timers of the target whose timer is running now, and the next line
            // schedules a new one for the same target. The scheduler must not discard the target's
            // record after the callback just because it was empty for a moment.
            scheduler->unscheduleAllForTarget(&target);
            scheduler->schedule([&](float) { ++later; }, &target, 0, false, "new");
        },
        &target, 0, 0, 0, false, "old");
    scheduler->update(0);
    scheduler->update(0.1f);
    EXPECT_FALSE(scheduler->isScheduled("old", &target));
    EXPECT_TRUE(scheduler->isScheduled("new", &target));
    scheduler->update(0.1f);  // the new timer starts
    scheduler->update(0.1f);
    // An interval of 0 fires in each update after the one that starts the clock, so two updates
    // give one firing.
    EXPECT_EQ(later, 1);
}

TEST(Scheduler, SchedulingSameKeyOnlyChangesInterval)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    int first = 0;
    int second = 0;
    scheduler->schedule([&](float) { ++first; }, &target, 1.0f, false, "k");
    // The key is already in use, so the callback given here is dropped and only the interval goes
    // from 1.0 to 0.5. The old callback then fires once after half a second.
    scheduler->schedule([&](float) { ++second; }, &target, 0.5f, false, "k");
    scheduler->update(0);
    scheduler->update(0.5f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

// An explosion schedules hundreds of keyed bursts on one node; each key must
// still name exactly its own timer, also once a finished timer's key is reused.
TEST(Scheduler, ManyKeyedTimersOnOneTargetAreFoundRemovedAndReusedByKey)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    constexpr int kKeys = 300;
    std::vector<int> fired(kKeys, 0);
    for (int i = 0; i < kKeys; ++i) {
        // Burst i goes off once, i hundredths of a second in.
        scheduler->schedule([&fired, i](float) { ++fired[i]; }, &target, 0, 0, 0.01f * (i + 1), false,
                            "burst" + std::to_string(i));
    }
    scheduler->unschedule("burst7", &target);
    EXPECT_FALSE(scheduler->isScheduled("burst7", &target));
    EXPECT_TRUE(scheduler->isScheduled("burst8", &target));
    scheduler->update(0);
    // The delays are 0.01 times i + 1, so burst 9 is due at 0.10 and burst 10 at 0.11. Choosing
    // 0.105 leaves a margin on both sides and keeps float rounding from deciding the result.
    scheduler->update(0.105f);  // bursts 0 to 9 are due
    for (int i = 0; i < kKeys; ++i) {
        const int expected = (i < 10 && i != 7) ? 1 : 0;
        ASSERT_EQ(fired[i], expected) << "burst " << i;
        // Fired bursts are no longer scheduled and neither is the cancelled burst 7, so exactly
        // the keys from 10 upward remain.
        ASSERT_EQ(scheduler->isScheduled("burst" + std::to_string(i), &target), i >= 10) << "burst " << i;
    }
    // A key whose timer has finished names a new timer, which fires.
    scheduler->schedule([&fired](float) { fired[3] += 10; }, &target, 0, 0, 0.01f, false, "burst3");
    EXPECT_TRUE(scheduler->isScheduled("burst3", &target));
    scheduler->update(0);
    scheduler->update(0.02f);
    EXPECT_EQ(fired[3], 11);
    // Removing every timer of the target forgets every key.
    scheduler->unscheduleAllForTarget(&target);
    EXPECT_FALSE(scheduler->isScheduled("burst200", &target));
    // The first burst200 was due only after 2.01 seconds and never fired, so a count of 1 can come
    // only from this new timer.
    scheduler->schedule([&fired](float) { ++fired[200]; }, &target, 0, 0, 0, false, "burst200");
    scheduler->update(0);
    scheduler->update(0.01f);
    EXPECT_EQ(fired[200], 1);
}

TEST(Scheduler, PausedTargetAccumulatesNoTime)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int target = 0;
    int fires = 0;
    scheduler->schedule([&](float) { ++fires; }, &target, 1.0f, false, "t");
    scheduler->schedulePerFrame([&](float) { ++fires; }, &target, 0, false);
    scheduler->update(0);
    // Only the per-frame callback has run, as this update merely started the timer's clock.
    EXPECT_EQ(fires, 1);
    scheduler->pauseTarget(&target);
    EXPECT_TRUE(scheduler->isTargetPaused(&target));
    // Five seconds pass without either callback running, and they must not be added to the timer
    // later.
    scheduler->update(5.0f);
    EXPECT_EQ(fires, 1);
    // The returned set includes the target although it was paused already, so handing the set to
    // resumeTargets wakes it as well.
    auto paused = scheduler->pauseAllTargets();
    EXPECT_EQ(paused.count(&target), 1u);
    scheduler->resumeTargets(paused);
    scheduler->update(0.9f);
    EXPECT_EQ(fires, 2);  // only the per-frame update: the timer has 0.9 s of its second
    scheduler->update(0.1f);
    // The timer reaches its full second with 0.9 + 0.1 and fires together with the per-frame
    // update, so the count goes up by two.
    EXPECT_EQ(fires, 4);
}

TEST(Scheduler, TargetFirstScheduledDuringTimerWalkRunsLaterInSameWalk)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    int first = 0;
    int second = 0;
    int started = 0;
    scheduler->schedule(
        [&](float) {
            // Adds a target the scheduler has not seen before while it is walking its targets. The
            // walk still reaches it, so its clock starts in this update and it fires in the next.
            // If it had joined only in the next update, it would still be waiting when the last
            // check is made.
            scheduler->schedule([&](float) { ++started; }, &second, 0, false, "late");
        },
        &first, 0, 0, 0, false, "t");
    scheduler->update(0);
    scheduler->update(0.1f);  // the late timer starts its clock in this walk
    EXPECT_EQ(started, 0);
    scheduler->update(0.1f);
    EXPECT_EQ(started, 1);
}

// A target with a real method, for the overload that takes a selector and needs no key. last holds
// the argument of the latest call.
struct Counter : gx::Ref {
    void tick(float dt) { ++ticks; last = dt; }
    int ticks = 0;
    float last = 0;
};

TEST(Scheduler, MethodTimersAndUnscheduleAll)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    testsupport::Owned<Counter> counter(new Counter());
    scheduler->schedule(GX_SCHEDULE_SELECTOR(Counter::tick), counter, 0.25f, false);
    EXPECT_TRUE(scheduler->isScheduled(GX_SCHEDULE_SELECTOR(Counter::tick), counter));
    scheduler->update(0);
    scheduler->update(0.5f);
    // A step of 0.5 holds two intervals of 0.25, and each call receives the interval rather than
    // the step.
    EXPECT_EQ(counter->ticks, 2);
    EXPECT_FLOAT_EQ(counter->last, 0.25f);
    int other = 0;
    scheduler->schedulePerFrame([](float) {}, &other, 3, false);
    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->isScheduled(GX_SCHEDULE_SELECTOR(Counter::tick), counter));
    // A target with nothing scheduled is reported as not paused, so this getter cannot be used to
    // ask whether a target is known.
    EXPECT_FALSE(scheduler->isTargetPaused(&other));
    scheduler->update(1.0f);
    EXPECT_EQ(counter->ticks, 2);
}

TEST(Scheduler, UnscheduleAllWithMinPriorityKeepsLowerOnes)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    std::string order;
    int a, b, c;
    scheduler->schedulePerFrame([&](float) { order += "a"; }, &a, -3, false);
    scheduler->schedulePerFrame([&](float) { order += "b"; }, &b, 0, false);
    scheduler->schedulePerFrame([&](float) { order += "c"; }, &c, 2, false);
    // Removes entries whose priority is 1 or higher, here only c at 2. The ones at -3 and 0 stay
    // and keep their order.
    scheduler->unscheduleAllWithMinPriority(1);
    scheduler->update(0);
    EXPECT_EQ(order, "ab");
}

TEST(Scheduler, FunctionsFromOtherThreadsRunInOrderOnTheNextUpdate)
{
    testsupport::Owned<Scheduler> scheduler(new Scheduler());
    std::vector<int> seen;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                // The value encodes who queued it: 2005 is entry 5 of thread 2. The vector needs
                // no lock, because the workers only queue functions and the pushes happen inside
                // update on the test's own thread.
                scheduler->performFunctionInMainThread([&seen, t, i] { seen.push_back(t * 1000 + i); });
            }
            ++done;
        });
    }
    for (auto& thread : threads) {
        // All threads are joined before the first update, so the 400 functions are in the queue
        // and the count below is exact.
        thread.join();
    }
    EXPECT_TRUE(seen.empty());
    // A queued function that queues another: the second waits for the next update.
    scheduler->performFunctionInMainThread(
        [&] { scheduler->performFunctionInMainThread([&] { seen.push_back(-1); }); });
    scheduler->update(0);
    // 400 and not 401: the inner function was queued while the queue was being run and is left for
    // the next update.
    ASSERT_EQ(seen.size(), 400u);
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (int v : seen) {
            if (v / 1000 == t) {
                // Each thread's own functions must run in the order they were queued. How the
                // threads interleave is open, so the check runs per thread.
                EXPECT_GT(v % 1000, last);
                last = v % 1000;
            }
        }
    }
    scheduler->update(0);
    EXPECT_EQ(seen.back(), -1);
}

}  // namespace
