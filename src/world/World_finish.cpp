// The second thread of world creation. A level's last passes (a maze
// level's tile passes, a dungeon's bulldozed walls and hidden places, and
// every level's tile heights) read and write only that level's tiles and
// areas and draw nothing from the random table, and no later level reads
// what they write (a level's root key waits for them: awaitLevel); so while
// the main thread lays out
// the next level, this thread finishes the one before, in the order the
// main thread would have, and once the last level is laid out both threads
// finish what is left. One thread, made when first needed and kept until
// exit; with one creation thread the finishes run in place, and both ways
// make the same world.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "look/Kit_display.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_local.h"

namespace {

int creationThreads = 2;
// Whether finishes may be queued: only inside a world's creation, which
// waits for them on every way out.
bool finishingLater = false;
// Whether the current creation queued any; while it has, the world's maps
// are shared with the second thread. Written by the main thread only while
// no finish runs.
bool posted = false;

std::mutex& mapsMutex()
{
    static std::mutex mutex;
    return mutex;
}

class Finisher {
public:
    Finisher() : _thread([this] { run(); })
    {
#if !defined(_WIN32)
        _process = getpid();
#endif
    }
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

    // Queues the task; answers its ticket, which waitFor takes.
    uint64_t post(std::function<void(worldstate::CreationStages&)> task)
    {
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _tasks.push_back(std::move(task));
        }
        _wake.notify_all();
        return ++_posted;
    }

    // Blocks until the task of the ticket has run.
    void waitFor(uint64_t ticket)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _ran.wait(lock, [this, ticket] { return _done >= ticket; });
    }

    bool onThisThread() const { return std::this_thread::get_id() == _thread.get_id(); }

    // A forked copy of the process (the tests read logs that way) has the
    // object but not its thread: there finishes run in place.
    bool inOwnProcess() const
    {
#if defined(_WIN32)
        return true;
#else
        return getpid() == _process;
#endif
    }

    // Blocks until every queued finish has run; what they wrote is then the
    // caller's to read, and the time they took is added to its stages. The
    // caller runs queued finishes itself meanwhile, the newest first: once
    // every level is laid out, two threads finish the rest. Tickets are not
    // waited for after this, so finishes may now end out of order.
    void wait(worldstate::CreationStages& stages)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_tasks.empty()) {
            std::function<void(worldstate::CreationStages&)> task = std::move(_tasks.back());
            _tasks.pop_back();
            lock.unlock();
            task(stages);
            lock.lock();
            ++_done;
        }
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
            ++_done;
            _ran.notify_all();
            if (_tasks.empty()) {
                _idle.notify_all();
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::condition_variable _ran;
    uint64_t _posted = 0;  // the main thread's count
    uint64_t _done = 0;    // under the mutex
    std::deque<std::function<void(worldstate::CreationStages&)>> _tasks;
    worldstate::CreationStages _stages;  // the finishes' own times, this thread's only
    bool _busy = false;
    bool _stopping = false;
#if !defined(_WIN32)
    pid_t _process = 0;
#endif
    std::thread _thread;  // last: it starts once the rest is built
};

Finisher& finisher()
{
    static Finisher instance;
    return instance;
}

// The ticket of each level's last queued finish (0: none yet).
uint64_t levelTickets[Blocks::kNumLevels] = {};

bool isLevelZ(int z)
{
    return z >= Blocks::kMinZ && z <= Blocks::kMaxZ;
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

void worldstate::finishLevel(int z, std::function<void(CreationStages&)> finish)
{
    if (!finishingLater || creationThreads < 2 || !finisher().inOwnProcess()) {
        finish(creationStages);
        return;
    }
    if (!posted) {
        // Written before the first finish is queued, then only read while
        // finishes run.
        posted = true;
    }
    const uint64_t ticket = finisher().post(std::move(finish));
    if (isLevelZ(z)) {
        levelTickets[z - Blocks::kMinZ] = ticket;
    }
}

void worldstate::awaitLevel(int z)
{
    if (!posted || !isLevelZ(z) || finisher().onThisThread()) {
        return;
    }
    const double t0 = Kit::time();
    finisher().waitFor(levelTickets[z - Blocks::kMinZ]);
    creationStages.waits += Kit::time() - t0;
}

worldstate::MapsLock::MapsLock() : _held(posted)
{
    if (_held) {
        mapsMutex().lock();
    }
}

worldstate::MapsLock::~MapsLock()
{
    if (_held) {
        mapsMutex().unlock();
    }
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
        const double t0 = Kit::time();
        finisher().wait(creationStages);
        creationStages.waits += Kit::time() - t0;
        posted = false;
    }
}
