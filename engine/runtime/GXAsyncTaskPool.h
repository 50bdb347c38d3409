#pragma once
// gx::AsyncTaskPool: work off the main thread. Each task kind has one worker
// thread and its own first-in, first-out queue; after a task has run, its
// callback runs on the main thread (through the scheduler's main-thread
// queue). Tasks of one kind run one at a time, in order; the kinds run side
// by side.
//
// Threads: getInstance, destoryInstance and enqueue on the main thread only;
// tasks on the workers; callbacks on the main thread.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

namespace gx {

class Scheduler;

class AsyncTaskPool {
public:
    typedef std::function<void(void*)> TaskCallBack;

    enum class TaskType {
        // Files: the screen capture saves its images here.
        TASK_IO = 0,
        TASK_NETWORK = 1,
        TASK_OTHER = 2,
        TASK_MAX_TYPE = 3,
    };

    // The pool, made on the first call with its three workers started.
    static AsyncTaskPool* getInstance();
    // Stops the workers (queued tasks and their callbacks are dropped, a task
    // already running finishes) and frees the pool. Spelled as its callers
    // know it.
    static void destoryInstance();

    // Queues task on its kind's worker; callback(callbackParam) then runs on
    // the main thread. Both must be set. Dropped once the kind has stopped.
    void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam, const std::function<void()>& task);

    AsyncTaskPool(const AsyncTaskPool&) = delete;
    AsyncTaskPool& operator=(const AsyncTaskPool&) = delete;

private:
    class ThreadTasks {
    public:
        struct AsyncTaskCallBack {
            TaskCallBack callback;
            void* callbackParam;
        };

        explicit ThreadTasks(Scheduler* scheduler);
        ~ThreadTasks() { stop(); }
        // Drops what is queued, lets a running task finish and joins the
        // worker; later enqueues are dropped.
        void stop();
        void enqueue(const TaskCallBack& callback, void* callbackParam, const std::function<void()>& task);

    private:
        void run();

        Scheduler* _scheduler;
        std::queue<std::function<void()>> _tasks;
        std::queue<AsyncTaskCallBack> _taskCallBacks;
        std::mutex _queueMutex;
        std::condition_variable _condition;
        bool _stop = false;
        // Last, so that everything it reads exists before it starts.
        std::thread _thread;
    };

    AsyncTaskPool();
    ~AsyncTaskPool();

    static AsyncTaskPool* s_asyncTaskPool;

    // Held for the pool's life: callbacks go to the scheduler of the director
    // that made the pool (the director's reset destroys the pool).
    Scheduler* _scheduler;
    ThreadTasks _threadTasks[static_cast<int>(TaskType::TASK_MAX_TYPE)];
};

}  // namespace gx
