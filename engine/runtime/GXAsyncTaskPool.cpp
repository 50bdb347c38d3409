/*
 * Runs tasks on one worker thread per kind and hands their callbacks to the scheduler. enqueue
 * picks the ThreadTasks for the kind, which stores task and callback in two parallel queues under
 * one lock. The worker in run() takes one from each, runs the task unlocked and passes the
 * callback on.
 */
#include "runtime/GXAsyncTaskPool.h"

#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"

namespace gx {

AsyncTaskPool* AsyncTaskPool::s_asyncTaskPool = nullptr;

AsyncTaskPool* AsyncTaskPool::getInstance()
{
    if (s_asyncTaskPool == nullptr) {
        s_asyncTaskPool = new AsyncTaskPool();
    }
    return s_asyncTaskPool;
}

void AsyncTaskPool::destoryInstance()
{
    delete s_asyncTaskPool;
    s_asyncTaskPool = nullptr;
}

// _scheduler has to be set before the workers are built from it. Each thread is bound to the
// address of its ThreadTasks, which also holds a mutex, so the elements are constructed in place
// and can never be moved.
AsyncTaskPool::AsyncTaskPool()
    : _scheduler(Director::getInstance()->getScheduler()),
      _threadTasks{ThreadTasks(_scheduler), ThreadTasks(_scheduler), ThreadTasks(_scheduler)}
{
    _scheduler->retain();
}

AsyncTaskPool::~AsyncTaskPool()
{
    // The last kind first; every worker has ended before the scheduler is let go.
    for (int kind = static_cast<int>(TaskType::TASK_MAX_TYPE) - 1; kind >= 0; --kind) {
        _threadTasks[kind].stop();
    }
    _scheduler->release();
}

void AsyncTaskPool::enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam,
                            const std::function<void()>& task)
{
    GX_ASSERT(type >= TaskType::TASK_IO && type < TaskType::TASK_MAX_TYPE, "enqueue: no such task kind");
    GX_ASSERT(callback && task, "enqueue needs both a task and a callback");
    _threadTasks[static_cast<int>(type)].enqueue(callback, callbackParam, task);
}

AsyncTaskPool::ThreadTasks::ThreadTasks(Scheduler* scheduler) : _scheduler(scheduler), _thread(&ThreadTasks::run, this)
{
}

void AsyncTaskPool::ThreadTasks::stop()
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        _stop = true;
        // Both queues are emptied together, as their fronts must always belong to the same task.
        _tasks = {};
        _taskCallBacks = {};
    }
    _condition.notify_all();
    // The destructor calls stop() again after the pool has already done so; by then the thread is
    // joined and this is skipped.
    if (_thread.joinable()) {
        _thread.join();
    }
}

void AsyncTaskPool::ThreadTasks::enqueue(const TaskCallBack& callback, void* callbackParam,
                                         const std::function<void()>& task)
{
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) {
            return;
        }
        _tasks.push(task);
        _taskCallBacks.push(AsyncTaskCallBack{callback, callbackParam});
    }
    // One wake-up is enough, since each queue has a single worker.
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run()
{
    for (;;) {
        std::function<void()> task;
        AsyncTaskCallBack callback;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            // stop() empties the queues and enqueue adds nothing afterwards, so a set _stop ends
            // the loop here.
            if (_stop && _tasks.empty()) {
                return;
            }
            task = std::move(_tasks.front());
            _tasks.pop();
            callback = std::move(_taskCallBacks.front());
            _taskCallBacks.pop();
        }
        // The lock is released by now, so a long task does not block enqueue.
        task();
        // The lambda holds its own copy of the callback, which outlives this pass of the loop.
        _scheduler->performFunctionInMainThread(
            [callback] { callback.callback(callback.callbackParam); });
    }
}

}  // namespace gx
