// The second thread of world creation. A level's last passes (its walls
// bulldozed, its hidden places and its tile heights) read and write only
// that level's tiles and areas and draw nothing from the random table, and
// no later level reads what they write; so while the main thread lays out
// the next level, this thread finishes the one before, in the order the
// main thread would have. One thread, made when first needed and kept until
// exit; with one creation thread the finishes run in place, and both ways
// make the same world.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "world/World.h"
#include "world/World_local.h"

namespace {

int creationThreads = 2;
// Whether finishes may be queued: only inside a world's creation, which
// waits for them on every way out.
bool finishingLater = false;
// Whether the current creation queued any.
bool posted = false;

class Finisher {
public:
    Finisher() : _thread([this] { run(); }) {}
    ~Finisher()
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    Finisher(const Finisher&) = delete;
    Finisher& operator=(const Finisher&) = delete;

    void post(std::function<void(worldstate::CreationStages&)> task)
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _tasks.push_back(std::move(task));
        }
        _wake.notify_all();
    }

    // Blocks until every queued finish has run; what they wrote is then the
    // caller's to read, and the time they took is added to its stages.
    void wait(worldstate::CreationStages& stages)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _idle.wait(lock, [this] { return _tasks.empty() && !_busy; });
        stages.tilePasses += _stages.tilePasses;
        stages.tileZs += _stages.tileZs;
        _stages = worldstate::CreationStages();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            if (_tasks.empty()) {
                return;
            }
            std::function<void(worldstate::CreationStages&)> task = std::move(_tasks.front());
            _tasks.pop_front();
            _busy = true;
            lock.unlock();
            task(_stages);
            lock.lock();
            _busy = false;
            if (_tasks.empty()) {
                _idle.notify_all();
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void(worldstate::CreationStages&)>> _tasks;
    worldstate::CreationStages _stages;  // the finishes' own times, this thread's only
    bool _busy = false;
    bool _stopping = false;
    std::thread _thread;  // last: it starts once the rest is built
};

Finisher& finisher()
{
    static Finisher instance;
    return instance;
}

}  // namespace

void World::setCreationThreads(int n)
{
    creationThreads = n >= 2 ? 2 : 1;
}

int World::getCreationThreads()
{
    return creationThreads;
}

void worldstate::finishLevel(std::function<void(CreationStages&)> finish)
{
    if (!finishingLater || creationThreads < 2) {
        finish(creationStages);
        return;
    }
    posted = true;
    finisher().post(std::move(finish));
}

worldstate::FinishingLater::FinishingLater()
{
    finishingLater = true;
    posted = false;
}

worldstate::FinishingLater::~FinishingLater()
{
    finishingLater = false;
    if (posted) {
        finisher().wait(creationStages);
        posted = false;
    }
}
