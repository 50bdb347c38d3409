/*
 * Exercises the task pool with real worker threads: tasks run off the main thread, while their
 * callbacks arrive on it when the scheduler is updated. The tests therefore pump frames themselves
 * and wait with time limits, so a lost task shows up as a failed expectation. State touched by
 * tasks is atomic or locked; state touched only by callbacks needs neither.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/GXAsyncTaskPool.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "support/DirectorFixture.h"

namespace {

using gx::AsyncTaskPool;
using TaskType = AsyncTaskPool::TaskType;

static_assert(!std::is_copy_constructible<AsyncTaskPool>::value, "the pool is a singleton");

// A one-shot gate a task can wait at, with a bound so a fault fails instead of hanging.
class Gate {
public:
    // The gate never closes again, so a waiter that arrives after this call passes straight
    // through.
    void open()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _condition.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The predicate covers both a gate opened before the wait and spurious wake-ups. The
        // result is false only if the gate is still closed after 20 s.
        return _condition.wait_for(lock, std::chrono::seconds(20), [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    bool _open = false;
};

class AsyncTaskPoolTest : public testsupport::DirectorFixture {
protected:
    void TearDown() override
    {
        // The pool is one shared instance, so it is dropped after each test to give the next one a
        // new pool. This also works after a test that destroyed it itself, since a second destroy
        // does nothing.
        AsyncTaskPool::destoryInstance();
        DirectorFixture::TearDown();
    }
    // Runs frames until the condition holds (at most 20 s).
    template <class Condition>
    void runFramesUntil(Condition done)
    {
        gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Running out of time is not reported here; callers check the outcome afterwards.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            scheduler->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(AsyncTaskPoolTest, TasksOfOneKindRunInOrderAndCallBackOnTheMainThreadInOrder)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    EXPECT_EQ(AsyncTaskPool::getInstance(), pool);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> events;
    auto note = [&](const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    };
    std::atomic<bool> tasksOffMain{true};
    std::vector<std::string> callbacks;
    std::string first = "first";
    std::string second = "second";
    // The loop walks over pointers to the two strings, so the address handed over as param stays
    // valid until the callback reads it. The task copies the pointer, because the loop variable is
    // gone by the time it runs.
    for (std::string* name : {&first, &second}) {
        pool->enqueue(
            TaskType::TASK_IO,
            [&](void* param) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                callbacks.push_back(*static_cast<std::string*>(param));
            },
            name,
            [&, name] {
                if (std::this_thread::get_id() == mainThread) {
                    tasksOffMain = false;
                }
                // The first task is slow: the second must still wait for it.
                if (*name == "first") {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                note("task " + *name);
            });
    }
    runFramesUntil([&] { return callbacks.size() == 2; });
    EXPECT_TRUE(tasksOffMain);
    // Read without the lock: both callbacks have arrived by now, so neither task will add another
    // event.
    EXPECT_EQ(events, (std::vector<std::string>{"task first", "task second"}));
    EXPECT_EQ(callbacks, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AsyncTaskPoolTest, KindsRunSideBySide)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    // The I/O task is queued first and blocks on this gate. If both kinds shared one worker, the
    // network task would be stuck behind it, the wait would time out and waitedForOtherKind would
    // stay false.
    Gate otherKindRan;
    std::atomic<bool> waitedForOtherKind{false};
    int callbacks = 0;
    // The I/O task can only end early if the network task runs while it is busy.
    pool->enqueue(
        TaskType::TASK_IO, [&](void*) { ++callbacks; }, nullptr,
        [&] { waitedForOtherKind = otherKindRan.wait(); });
    pool->enqueue(
        TaskType::TASK_NETWORK, [&](void*) { ++callbacks; }, nullptr, [&] { otherKindRan.open(); });
    runFramesUntil([&] { return callbacks == 2; });
    EXPECT_EQ(callbacks, 2);
    EXPECT_TRUE(waitedForOtherKind);
}

TEST_F(AsyncTaskPoolTest, DestroyingDropsQueuedTasksAndTheirCallbacks)
{
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    Gate started;
    Gate release;
    std::atomic<int> tasksRun{0};
    std::vector<int> callbacks;
    int ids[] = {0, 1, 2};
    // A reference, so that &id points into the array, which outlives the callbacks, and not at a
    // loop copy.
    for (int& id : ids) {
        pool->enqueue(
            TaskType::TASK_IO, [&](void* param) { callbacks.push_back(*static_cast<int*>(param)); }, &id,
            [&, id] {
                if (id == 0) {
                    started.open();
                    release.wait();
                }
                ++tasksRun;
            });
    }
    // Task 0 must already be running when the pool is destroyed; if it were still queued, it would
    // be dropped like the others.
    ASSERT_TRUE(started.wait());
    // The running task is let go a little after the pool begins to stop.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        release.open();
    });
    // Called while task 0 still holds the worker, so tasks 1 and 2 are certain to be queued.
    // Opening the gate earlier could let the worker pick up task 1 first.
    AsyncTaskPool::destoryInstance();
    releaser.join();
    AsyncTaskPool::destoryInstance();  // no pool: nothing happens

    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    // Gives any callback that was wrongly kept a chance to run and be noticed.
    for (int i = 0; i < 5; ++i) {
        scheduler->update(0.016f);
    }
    // The task that was running finished and still called back; the queued ones never ran.
    EXPECT_EQ(tasksRun, 1);
    EXPECT_EQ(callbacks, std::vector<int>{0});
}

}  // namespace
