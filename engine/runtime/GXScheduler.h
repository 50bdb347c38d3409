#pragma once
// The scheduler: per-frame updates ordered by priority, timers per target, and
// the one entry from other threads (performFunctionInMainThread).

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/GXRef.h"

namespace gx {

class Scheduler;
struct _listEntry;
struct _hashUpdateEntry;
struct _hashSelectorEntry;

typedef std::function<void(float)> gxSchedulerFunc;

// One timer: fires after an optional delay, then every interval, repeat + 1
// times in all (or for ever). A long frame fires it several times (catch-up).
class Timer : public Ref {
public:
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    // One step of dt seconds; may trigger and, when done, cancel the timer.
    void update(float dt);
    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }
    float getElapsed() const { return _elapsed; }

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// A timer that calls a method of a Ref.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;
    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);
    SEL_SCHEDULE getSelector() const { return _selector; }
    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

// A timer that calls a function, known by a key text.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback() = default;
    bool initWithCallback(Scheduler* scheduler, const gxSchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);
    const gxSchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }
    void trigger(float dt) override;
    void cancel() override;

private:
    void* _target = nullptr;
    gxSchedulerFunc _callback;
    std::string _key;
};

class Scheduler : public Ref {
public:
    // The action manager's update runs before everything else.
    static const int PRIORITY_SYSTEM;
    // The lowest priority meant for game objects.
    static const int PRIORITY_NON_SYSTEM_MIN;
    // A repeat count that means "for ever".
    static constexpr unsigned int REPEAT_FOREVER = 0xFFFFFFFEu;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // One frame: per-frame updates, then timers, then functions from other threads.
    void update(float dt);

    void schedule(const gxSchedulerFunc& callback, void* target, float interval, unsigned int repeat,
                  float delay, bool paused, const std::string& key);
    void schedule(const gxSchedulerFunc& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);

    // Calls target->update(dt) every frame.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const gxSchedulerFunc& callback, void* target, int priority, bool paused);

    void unschedule(const std::string& key, void* target);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    bool isScheduled(const std::string& key, void* target) const;
    bool isScheduled(SEL_SCHEDULE selector, Ref* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target);
    // Pauses everything and returns the targets paused.
    std::set<void*> pauseAllTargets();
    std::set<void*> pauseAllTargetsWithMinPriority(int minPriority);
    void resumeTargets(const std::set<void*>& targetsToResume);

    // The one call that other threads may make: the function runs on the main
    // thread at the end of the next update.
    void performFunctionInMainThread(const std::function<void()>& function);

    GX_DISALLOW_COPY_AND_ASSIGN(Scheduler)

private:
    friend class TimerTargetSelector;
    friend class TimerTargetCallback;

    // The target's timer record, made (with its paused state) if it has none.
    _hashSelectorEntry* timersOf(void* target, bool paused);
    void scheduleTimer(Timer* timer, void* target, bool paused,
                       const std::function<bool(Timer*)>& sameIdentity, float interval);
    void unscheduleTimer(void* target, const std::function<bool(Timer*)>& matches);
    // Removes the timer at index i of the record (the record goes with its last).
    void removeTimerAt(_hashSelectorEntry* element, int64_t i);
    void removeHashElement(_hashSelectorEntry* element);
    void removeUpdateFromHash(_listEntry* entry);
    void priorityIn(_listEntry** list, const gxSchedulerFunc& callback, void* target, int priority, bool paused);
    void appendIn(_listEntry** list, const gxSchedulerFunc& callback, void* target, bool paused);

    float _timeScale = 1.0f;
    _listEntry* _updatesNegList = nullptr;
    _listEntry* _updates0List = nullptr;
    _listEntry* _updatesPosList = nullptr;
    _listEntry* _updates0Tail = nullptr;
    _hashUpdateEntry* _hashForUpdates = nullptr;
    _hashSelectorEntry* _hashForTimers = nullptr;
    _hashSelectorEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
    // Lets the common empty frame skip the mutex.
    std::atomic<size_t> _functionsPending{0};
};

}  // namespace gx
