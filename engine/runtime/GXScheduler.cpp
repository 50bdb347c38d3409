/*
 * Calls registered callbacks once per frame or at intervals, with the target pointer as the key.
 * Per-frame updates sit in three linked lists split by the sign of their priority, with a hash
 * from target to entry; timers sit in one array per target, found through a second hash.
 * Scheduler::update walks the lists, then the timers, then runs functions queued by other threads.
 * Callbacks may unschedule during these walks, so list entries are marked and freed later, while
 * timer removals correct the walk's index and keep the running timer alive. The mutex guards just
 * the function queue.
 */
#include "runtime/GXScheduler.h"

#include <climits>
#include <string_view>
#include <unordered_map>

#include <uthash.h>

#include "runtime/gxCArray.h"

namespace gx {

// ---- records ------------------------------------------------------------------

// A per-frame update: one per target, in one of three priority lists.
struct _listEntry {
    _listEntry* prev = nullptr;
    _listEntry* next = nullptr;
    gxSchedulerFunc callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    // Set in place of unlinking while _updateHashLocked is on; update skips such an entry and
    // frees it after the timers have run.
    bool markedForDeletion = false;
};

// Leads from a target to its entry without a walk. The list field is the address of the head
// pointer, so that removing the first entry can move the head.
struct _hashUpdateEntry {
    _listEntry** list = nullptr;
    _listEntry* entry = nullptr;
    void* target = nullptr;
    UT_hash_handle hh;
};

// All timers of one target. uthash keeps the order of insertion for the walk.
// Keyed timers are also indexed by their key (a view of the timer's own key,
// erased before the timer is let go): an effect that schedules hundreds of
// keyed bursts on one node would otherwise compare every key with every other.
struct _hashSelectorEntry {
    _gxArray* timers = nullptr;
    std::unordered_map<std::string_view, TimerTargetCallback*> keyed;
    void* target = nullptr;
    // Position of the walk in timers; removeTimerAt lowers it when an entry at or before it goes.
    int64_t timerIndex = 0;
    Timer* currentTimer = nullptr;
    // True once an extra reference to currentTimer has been taken; update gives it back after the
    // step.
    bool currentTimerSalvaged = false;
    // One flag for the whole target, so it also holds for timers added later.
    bool paused = false;
    UT_hash_handle hh;
};

const int Scheduler::PRIORITY_SYSTEM = INT_MIN;
// The smallest int plus one cannot overflow, and it leaves exactly one value below it for the
// system.
const int Scheduler::PRIORITY_NON_SYSTEM_MIN = PRIORITY_SYSTEM + 1;

// ---- timers -----------------------------------------------------------------------

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    // -1 marks a timer that has not started; its first update turns this into 0.
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = _delay > 0.0f;
    // Counts the firings after the first one: 0 fires once, 2 fires three times.
    _repeat = repeat;
    _runForever = _repeat == Scheduler::REPEAT_FOREVER;
}

void Timer::update(float dt)
{
    // A timer never fires in the update that starts it; that frame's time does not count.
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    // The firing at the end of the delay counts as the first. With delay 2, interval 1 and repeat
    // 1, an elapsed time of 3 fires with 2, then with 1, and then cancels.
    if (_useDelay) {
        if (_elapsed < _delay) {
            return;
        }
        trigger(_delay);
        _elapsed -= _delay;
        _timesExecuted += 1;
        _useDelay = false;
        if (!_runForever && _timesExecuted > _repeat) {
            // This leads through the scheduler to removeTimerAt, which retains the running timer,
            // so the object still exists when the call returns.
            cancel();
            return;
        }
    }

    // A zero interval fires once per update with the time since the last firing.
    // The step is fixed here: an interval changed by a callback counts from the next update.
    const float step = _interval > 0.0f ? _interval : _elapsed;
    // Catches up after a long frame: with interval 0.5 and 1.25 elapsed it fires twice with 0.5
    // and carries 0.25 over.
    while (_elapsed >= step) {
        trigger(step);
        _elapsed -= step;
        _timesExecuted += 1;
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            break;
        }
        // With interval and dt both 0, step is 0 too, and an endless timer would never leave the
        // loop without this exit.
        if (_elapsed <= 0.0f) {
            break;
        }
    }
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt)
{
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(dt);
    }
}

void TimerTargetSelector::cancel()
{
    // The timer has no handle to its own place in the scheduler, so it is found again by method
    // and target.
    _scheduler->unschedule(_selector, _target);
}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const gxSchedulerFunc& callback, void* target,
                                           const std::string& key, float seconds, unsigned int repeat,
                                           float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    // The target's keyed index holds a view of this string, so it must not change while the timer
    // is scheduled.
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt)
{
    // Calling an empty std::function would throw.
    if (_callback) {
        _callback(dt);
    }
}

void TimerTargetCallback::cancel()
{
    _scheduler->unschedule(_key, _target);
}

// ---- scheduler: construction --------------------------------------------------------

Scheduler::Scheduler()
{
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler()
{
    unscheduleAll();
    // Functions still queued from other threads are dropped without running.
}

// ---- timers: adding and removing ------------------------------------------------------

_hashSelectorEntry* Scheduler::timersOf(void* target, bool paused)
{
    _hashSelectorEntry* element = nullptr;
    // The macro reads the key's bytes from memory, so it takes the address of the variable that
    // holds the pointer.
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element == nullptr) {
        element = new _hashSelectorEntry();
        // Must be set before HASH_ADD_PTR, which hashes this field.
        element->target = target;
        element->paused = paused;
        HASH_ADD_PTR(_hashForTimers, target, element);
    }
    // An existing record keeps its paused state.
    if (element->timers == nullptr) {
        element->timers = gxArrayNew(10);
    }
    return element;
}

void Scheduler::scheduleTimer(Timer* timer, void* target, bool paused,
                              const std::function<bool(Timer*)>& sameIdentity, float interval)
{
    _hashSelectorEntry* element = timersOf(target, paused);
    for (int64_t i = 0; i < element->timers->num; ++i) {
        auto* existing = static_cast<Timer*>(element->timers->arr[i]);
        if (existing != nullptr && sameIdentity(existing)) {
            // The timer already there takes over just the interval. The new one is dropped
            // together with its repeat count and delay, and since the caller gave up its
            // reference, that happens here.
            existing->setInterval(interval);
            timer->release();
            return;
        }
    }
    gxArrayAppendObjectWithResize(element->timers, timer);
    timer->release();  // the sequence holds the only reference now
}

void Scheduler::schedule(const gxSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    GX_ASSERT(target != nullptr, "schedule needs a target");
    GX_ASSERT(!key.empty(), "schedule needs a key to find the timer again");
    _hashSelectorEntry* element = timersOf(target, paused);
    const auto found = element->keyed.find(key);
    if (found != element->keyed.end()) {
        // A key already in use keeps its timer: the callback, repeat count, delay and paused state
        // passed in are ignored.
        found->second->setInterval(interval);
        return;
    }
    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    gxArrayAppendObjectWithResize(element->timers, timer);
    timer->release();  // the sequence holds the only reference now
    // Indexed by the timer's own key and not by the parameter, because the view has to outlive
    // this call.
    element->keyed.emplace(timer->getKey(), timer);
}

void Scheduler::schedule(const gxSchedulerFunc& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    // Repeats until it is unscheduled, with no delay before the first interval.
    schedule(callback, target, interval, REPEAT_FOREVER, 0.0f, paused, key);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    GX_ASSERT(selector != nullptr && target != nullptr, "schedule needs a method and a target");
    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    scheduleTimer(timer, target, paused,
                  [selector](Timer* t) {
                      // The array mixes both kinds of timer; the cast gives null for a keyed one,
                      // which therefore never matches a method.
                      auto* sel = dynamic_cast<TimerTargetSelector*>(t);
                      return sel != nullptr && sel->getSelector() == selector;
                  },
                  interval);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unscheduleTimer(void* target, const std::function<bool(Timer*)>& matches)
{
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element == nullptr || element->timers == nullptr) {
        return;
    }
    for (int64_t i = 0; i < element->timers->num; ++i) {
        auto* timer = static_cast<Timer*>(element->timers->arr[i]);
        if (timer == nullptr || !matches(timer)) {
            continue;
        }
        if (auto* cb = dynamic_cast<TimerTargetCallback*>(timer)) {
            // Has to precede the removal, which may delete the timer that owns the viewed key.
            element->keyed.erase(cb->getKey());
        }
        removeTimerAt(element, i);
        // The record may have been freed along with its last timer, so the loop must not look at
        // it again.
        return;
    }
}

void Scheduler::removeTimerAt(_hashSelectorEntry* element, int64_t i)
{
    // A timer removed while it runs stays alive until its step ends.
    if (element->timers->arr[i] == element->currentTimer && !element->currentTimerSalvaged) {
        // The array's reference goes with the removal below. The extra one keeps the timer's
        // members valid until its update returns, and the flag stops a second one from being
        // taken.
        element->currentTimer->retain();
        element->currentTimerSalvaged = true;
    }
    gxArrayRemoveObjectAtIndex(element->timers, i, true);
    // Keep the update loop from skipping the next timer.
    if (element->timerIndex >= i) {
        // With timers A, B, C and B running at index 1, removing A or B lowers the index to 0, and
        // the loop's increment then lands on C.
        element->timerIndex--;
    }
    if (element->timers->num == 0) {
        if (_currentTarget == element) {
            // The walk still needs this record for its index and its link to the next target, so
            // update frees it later.
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (target == nullptr || key.empty()) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element == nullptr || element->timers == nullptr) {
        return;
    }
    const auto found = element->keyed.find(key);
    if (found == element->keyed.end()) {
        return;
    }
    Timer* timer = found->second;
    // A one-off timer cancels itself as it fires: it is the one the walk
    // stands on, so no search (hundreds of keyed bursts fire from one node).
    int64_t index = element->timerIndex;
    // The shortcut counts only if the index still names this very timer; callbacks may have moved
    // or removed entries, and then the array is searched.
    if (timer != element->currentTimer || index < 0 || index >= element->timers->num ||
        element->timers->arr[index] != timer) {
        index = gxArrayGetIndexOfObject(element->timers, timer);
    }
    // The iterator must be used up first, since removeTimerAt may free the record and its map with
    // it.
    element->keyed.erase(found);
    if (index != -1) {
        removeTimerAt(element, index);
    }
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target)
{
    if (target == nullptr || selector == nullptr) {
        return;
    }
    unscheduleTimer(target, [selector](Timer* t) {
        auto* sel = dynamic_cast<TimerTargetSelector*>(t);
        return sel != nullptr && sel->getSelector() == selector;
    });
}

void Scheduler::removeHashElement(_hashSelectorEntry* element)
{
    gxArrayFree(element->timers);
    // HASH_DEL reads the links stored inside the record, so the delete has to come after it.
    HASH_DEL(_hashForTimers, element);
    delete element;
}

bool Scheduler::isScheduled(const std::string& key, void* target) const
{
    if (key.empty() || target == nullptr) {
        return false;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element == nullptr || element->timers == nullptr) {
        return false;
    }
    // The index answers without a walk over the timers. A paused timer counts as scheduled too.
    return element->keyed.count(key) != 0;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, Ref* target) const
{
    if (selector == nullptr || target == nullptr) {
        return false;
    }
    _hashSelectorEntry* element = nullptr;
    // Converts Ref* to void* just as adding the timer did, so both sides compare the same address.
    void* key = target;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (element == nullptr || element->timers == nullptr) {
        return false;
    }
    for (int64_t i = 0; i < element->timers->num; ++i) {
        auto* sel = dynamic_cast<TimerTargetSelector*>(element->timers->arr[i]);
        if (sel != nullptr && sel->getSelector() == selector) {
            return true;
        }
    }
    return false;
}

// ---- per-frame updates ----------------------------------------------------------------

void Scheduler::priorityIn(_listEntry** list, const gxSchedulerFunc& callback, void* target, int priority,
                           bool paused)
{
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Before the first entry of a strictly greater priority: equal priorities
    // keep the order in which they were scheduled.
    _listEntry* before = *list;
    // Passes equal priorities as well: in 1, 3, 3, 5 a new 3 stops at the 5 and goes in before it.
    while (before != nullptr && before->priority <= priority) {
        before = before->next;
    }
    // Nothing has a greater priority, so the entry goes last. The sorted lists keep no tail
    // pointer, hence the second walk.
    if (before == nullptr) {
        _listEntry* last = *list;
        while (last != nullptr && last->next != nullptr) {
            last = last->next;
        }
        if (last == nullptr) {
            *list = entry;
        } else {
            last->next = entry;
            entry->prev = last;
        }
    } else {
        entry->next = before;
        entry->prev = before->prev;
        if (before->prev != nullptr) {
            before->prev->next = entry;
        } else {
            *list = entry;
        }
        before->prev = entry;
    }

    auto* record = new _hashUpdateEntry();
    record->list = list;
    record->entry = entry;
    record->target = target;
    // uthash does not check for duplicate keys here; schedulePerFrame makes sure that the target
    // has no record left.
    HASH_ADD_PTR(_hashForUpdates, target, record);
}

void Scheduler::appendIn(_listEntry** list, const gxSchedulerFunc& callback, void* target, bool paused)
{
    // Only the zero list is appended to; it keeps a tail pointer so that this is O(1).
    auto* entry = new _listEntry();
    entry->callback = callback;
    entry->target = target;
    entry->paused = paused;
    if (*list == nullptr) {
        *list = entry;
    } else {
        // A list that is not empty has a valid tail, because removeUpdateFromHash moves the tail
        // back when the last entry goes.
        _updates0Tail->next = entry;
        entry->prev = _updates0Tail;
    }
    _updates0Tail = entry;

    auto* record = new _hashUpdateEntry();
    record->list = list;
    record->entry = entry;
    record->target = target;
    HASH_ADD_PTR(_hashForUpdates, target, record);
}

void Scheduler::schedulePerFrame(const gxSchedulerFunc& callback, void* target, int priority, bool paused)
{
    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record != nullptr) {
        // While an update runs the priority cannot change: revive the entry as it is.
        if (record->entry->priority == priority || _updateHashLocked) {
            // Clearing the mark undoes an unscheduling made earlier in the same update. The entry
            // keeps its callback and its place in the list.
            record->entry->markedForDeletion = false;
            record->entry->paused = paused;
            return;
        }
        // The lock is off on this path, so the old entry and its record are gone before the new
        // ones are made.
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        appendIn(&_updates0List, callback, target, paused);
    } else if (priority < 0) {
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    } else {
        priorityIn(&_updatesPosList, callback, target, priority, paused);
    }
}

void Scheduler::removeUpdateFromHash(_listEntry* entry)
{
    _hashUpdateEntry* record = nullptr;
    void* target = entry->target;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record == nullptr) {
        return;
    }
    _listEntry** list = record->list;
    _listEntry* e = record->entry;
    // Only the zero list can match. If this was its sole entry, prev is null and the tail is
    // cleared together with the head.
    if (e == _updates0Tail) {
        _updates0Tail = e->prev;
    }
    // An entry with no predecessor is the head, so the list's own pointer moves on instead.
    if (e->prev != nullptr) {
        e->prev->next = e->next;
    } else {
        *list = e->next;
    }
    if (e->next != nullptr) {
        e->next->prev = e->prev;
    }
    // The caller's entry is this same object, so a walking caller must have read its next link
    // beforehand.
    delete e;
    HASH_DEL(_hashForUpdates, record);
    delete record;
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (target == nullptr) {
        return;
    }
    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record == nullptr) {
        return;
    }
    if (_updateHashLocked) {
        // The walk may stand on this entry or already hold it as the next one; freeing it now
        // would leave a dangling pointer there.
        record->entry->markedForDeletion = true;
    } else {
        removeUpdateFromHash(record->entry);
    }
}

// ---- bulk removal ------------------------------------------------------------------------

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (target == nullptr) {
        return;
    }
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        if (element->timers != nullptr) {
            // The array is emptied below without removeTimerAt, so a running timer that is still
            // in it has to be kept alive here.
            if (element->currentTimer != nullptr && !element->currentTimerSalvaged &&
                gxArrayContainsObject(element->timers, element->currentTimer)) {
                element->currentTimer->retain();
                element->currentTimerSalvaged = true;
            }
            // The views go before the timers whose keys they point into.
            element->keyed.clear();
            gxArrayRemoveAllObjects(element->timers);
        }
        if (_currentTarget == element) {
            // The record stays for the walk, and stays for good if a callback adds a timer before
            // the target's turn ends.
            _currentTargetSalvaged = true;
        } else {
            removeHashElement(element);
        }
    }
    // A target may have an update without timers, so this runs even if no timer record was found.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    // The lowest possible minimum lets every entry through, those of the system included.
    unscheduleAllWithMinPriority(PRIORITY_SYSTEM);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Timers have no priority, so minPriority does not spare them.
    for (_hashSelectorEntry* element = _hashForTimers; element != nullptr;) {
        // Read before the call, which may free this record.
        auto* next = static_cast<_hashSelectorEntry*>(element->hh.next);
        unscheduleAllForTarget(element->target);
        element = next;
    }

    auto unscheduleList = [this](_listEntry* entry, bool checkPriority, int minPriority) {
        while (entry != nullptr) {
            // Outside an update the call below frees the entry at once, so its link is read first.
            _listEntry* next = entry->next;
            if (!checkPriority || entry->priority >= minPriority) {
                unscheduleUpdate(entry->target);
            }
            entry = next;
        }
    };
    // The sign rules out whole lists. With 1 just the positive list is searched; with -5 the
    // negative entries from -5 up go, and everything in the other two.
    if (minPriority < 0) {
        unscheduleList(_updatesNegList, true, minPriority);
    }
    if (minPriority <= 0) {
        // All entries here have priority 0, which passes whenever minPriority is 0 or less, so
        // they need no check.
        unscheduleList(_updates0List, false, minPriority);
    }
    unscheduleList(_updatesPosList, true, minPriority);
}

// ---- pausing ---------------------------------------------------------------------------

void Scheduler::pauseTarget(void* target)
{
    GX_ASSERT(target != nullptr, "pauseTarget needs a target");
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        // While this is set update passes the target by, so its timers gain no time and continue
        // from where they stood after resumeTarget.
        element->paused = true;
    }
    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record != nullptr) {
        record->entry->paused = true;
    }
}

void Scheduler::resumeTarget(void* target)
{
    GX_ASSERT(target != nullptr, "resumeTarget needs a target");
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element != nullptr) {
        element->paused = false;
    }
    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record != nullptr) {
        record->entry->paused = false;
    }
}

bool Scheduler::isTargetPaused(void* target)
{
    GX_ASSERT(target != nullptr, "isTargetPaused needs a target");
    _hashSelectorEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    // Timers and the per-frame update each get their own paused state when scheduled, so the two
    // can differ; the timer record decides if both exist.
    if (element != nullptr) {
        return element->paused;
    }
    _hashUpdateEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record != nullptr) {
        return record->entry->paused;
    }
    // A target with nothing scheduled counts as running.
    return false;
}

std::set<void*> Scheduler::pauseAllTargets()
{
    return pauseAllTargetsWithMinPriority(PRIORITY_SYSTEM);
}

std::set<void*> Scheduler::pauseAllTargetsWithMinPriority(int minPriority)
{
    std::set<void*> paused;
    for (_hashSelectorEntry* element = _hashForTimers; element != nullptr;
         element = static_cast<_hashSelectorEntry*>(element->hh.next)) {
        element->paused = true;
        // Targets that were paused before are reported too, so handing the set to resumeTargets
        // resumes them as well.
        paused.insert(element->target);
    }
    auto pauseList = [&paused](_listEntry* entry, bool checkPriority, int minPriority) {
        for (; entry != nullptr; entry = entry->next) {
            if (!checkPriority || entry->priority >= minPriority) {
                entry->paused = true;
                paused.insert(entry->target);
            }
        }
    };
    if (minPriority < 0) {
        pauseList(_updatesNegList, true, minPriority);
    }
    if (minPriority <= 0) {
        pauseList(_updates0List, false, minPriority);
    }
    pauseList(_updatesPosList, true, minPriority);
    return paused;
}

void Scheduler::resumeTargets(const std::set<void*>& targetsToResume)
{
    for (void* target : targetsToResume) {
        // The pointers serve as lookup keys and are not dereferenced, so a target unscheduled in
        // the meantime is passed over.
        resumeTarget(target);
    }
}

// ---- the frame --------------------------------------------------------------------------

void Scheduler::performFunctionInMainThread(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
    // Stored under the lock so that it matches the queue. Update reads it without the lock and
    // skips the mutex in frames with nothing queued.
    _functionsPending.store(_functionsToPerform.size(), std::memory_order_release);
}

void Scheduler::update(float dt)
{
    // From here until it is cleared, unscheduleUpdate marks entries and leaves the lists linked.
    _updateHashLocked = true;

    // Scales callbacks and timers alike: at a time scale of 0.5, a frame of 0.02 counts as 0.01.
    if (_timeScale != 1.0f) {
        dt *= _timeScale;
    }

    // Per-frame updates: negative priorities, zero, positive. The next entry is
    // taken before the call; removals during the walk only mark entries. Each
    // list's head is read when its walk begins, so an entry that an earlier
    // list's callback put into a later list runs in this update too.
    for (_listEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (_listEntry* entry = *list; entry != nullptr;) {
            // An entry that a callback appends behind the last one waits for the next update,
            // since next is already null; from an earlier entry the walk still reaches it.
            _listEntry* next = entry->next;
            // The mark is tested because a callback earlier in this update may have unscheduled
            // the entry, and its target may be gone.
            if (!entry->paused && !entry->markedForDeletion) {
                entry->callback(dt);
            }
            entry = next;
        }
    }

    // Timers, target by target in the order the targets were first added.
    for (_hashSelectorEntry* element = _hashForTimers; element != nullptr;) {
        // Tells the removal functions which record must not be freed while the walk stands on it.
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read afresh each round, so a timer appended by one of this target's
            // callbacks can get its starting update in the same frame.
            for (element->timerIndex = 0; element->timers != nullptr && element->timerIndex < element->timers->num;
                 ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->arr[element->timerIndex]);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged) {
                    // Unscheduled during its own step: the last reference goes now.
                    element->currentTimer->release();
                }
                // Cleared so that a later removal for this target does not retain a timer that is
                // no longer running.
                element->currentTimer = nullptr;
            }
        }

        // Read after the callbacks, which may have added or removed targets, and before this
        // record may be freed.
        element = static_cast<_hashSelectorEntry*>(element->hh.next);
        // The count is tested again because a callback may have scheduled a new timer after the
        // target was emptied.
        if (_currentTargetSalvaged && _currentTarget->timers->num == 0) {
            removeHashElement(_currentTarget);
        }
    }

    // Entries marked for deletion during the walk go now.
    for (_listEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (_listEntry* entry = *list; entry != nullptr;) {
            _listEntry* next = entry->next;
            // Done after the timers, so entries unscheduled by timer callbacks are caught too, and
            // no walk points at them any longer.
            if (entry->markedForDeletion) {
                removeUpdateFromHash(entry);
            }
            entry = next;
        }
    }

    // Cleared before the queued functions run, so an update they unschedule is removed at once.
    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Functions handed in by other threads. They run after the mutex is released,
    // so they may queue more work (which waits for the next update).
    if (_functionsPending.load(std::memory_order_acquire) != 0) {
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(_performMutex);
            functions.swap(_functionsToPerform);
            // The swap left the queue with the empty local vector's storage, so its room is
            // reserved again.
            _functionsToPerform.reserve(30);
            _functionsPending.store(0, std::memory_order_release);
        }
        // They run in the order they were queued.
        for (const auto& function : functions) {
            function();
        }
    }
}

}  // namespace gx
