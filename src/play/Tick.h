#pragma once
// The fixed-step clock and the main loop.
//
// Tick turns wall-clock time (Kit::time) into whole simulation steps of
// kStep seconds. Each frame TickScheduler::update runs as many steps as the
// time owed allows (the frame time clamped to 0.25 s, times the time
// scale), each step calling every system once in a fixed order, then one
// animate pass that presents the state between two steps by the fraction
// alpha. Simulation state changes only inside steps; every system gets the
// same step length, so a run replays from its inputs.
//
// Also here: hit-stop (sleep: a short freeze after a hit), the time scale
// that engine actions follow too, functions run a number of steps ahead
// (scheduleBeforeTick) or at the end of the frame (scheduleAfterUpdate),
// the tick number that the in-play log lines carry, and the half-second
// check of the window's focus (pause and 30 frames per second without it).
// The loop's node, TickScheduler, and the table of the systems it drives
// live in Tick_testing.h, open to tests that drive the loop by hand.
//
// Scheduling from inside a scheduled function is safe: new functions wait
// in a second list that is merged after the walk. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace gx {
class Node;
}

class Tick {
public:
    // One step: the single-precision 1/60, which every system, every
    // conversion of seconds to steps and the accumulator use alike.
    static constexpr float kStep = 1.0f / 60.0f;
    // The longest frame the clock accepts, so a stall never makes the
    // simulation run away (at most 15 steps at time scale 1).
    static constexpr double kMaxFrameTime = 0.25;
    static constexpr double kMinTimeScale = 0.0557;
    static constexpr double kMaxTimeScale = 17.942;
    // Seconds between two looks at the window's focus.
    static constexpr double kActiveCheckInterval = 0.5;

    // Adds the main loop's node to parent (the run's one scene); the loop
    // starts when the node enters a running scene.
    static void scheduleUpdate(gx::Node* parent);
    // Removes it again (cleaned up); nothing when parent has none.
    static void unscheduleUpdate(gx::Node* parent);

    // Steps run since the last clear (low 32 bits).
    static int getTick();
    // How far into the next step the clock is, in per cent (0 .. 99).
    static int getSubTick();
    // Frame updates in the last whole second.
    static int getFPS();
    // "[" + tick right-aligned in 3 + "." + sub-tick + "]", e.g. "[ 42.7]".
    static std::string desc();
    // Scaled seconds stepped since the last clear.
    static double getUptime();
    static bool hasTickThisFrame();

    // Hit-stop for ms milliseconds; ignored while the wake window of the
    // last one (0.808 s or more) is still open, so hits in a row do not
    // freeze the game for good.
    static void sleep(int ms);
    // The same, also inside the wake window.
    static void forceSleep(int ms);

    static double getTimeScale();
    // Clamped to kMinTimeScale .. kMaxTimeScale.
    static void setTimeScale(double scale);

    // Runs f before the step that lies delay seconds ahead (at least the
    // next one). Scheduled during a step, it runs in the n-th following
    // step; scheduled between steps, n steps after the next one.
    static void scheduleBeforeTick(const std::function<void()>& f, float delay);
    // count calls of f, at start, start + interval, ... seconds.
    static void scheduleBeforeTick(const std::function<void()>& f, float start, float interval, int count);
    // The same for one entity: f(eid) runs only while eid still names the
    // entity it names now (its stamp), never one that got the id since.
    static void scheduleForEntity(uint32_t eid, float delay, const std::function<void(uint32_t)>& f);
    static void scheduleForEntity(uint32_t eid, float start, float interval, int count,
                                  const std::function<void(uint32_t)>& f);
    // Runs f at the end of the current frame update (the next one when
    // scheduled by an after-update function).
    static void scheduleAfterUpdate(const std::function<void()>& f);
    // Called in every step of a screen that holds the before-tick
    // functions back (the gear screen, the pause menu), where they would
    // have run: a tool that presses buttons step by step drives those
    // screens with it. nullptr drops it; no game code sets one.
    static void setHeldStepHook(void (*hook)());

    // Restarts the clock: tick 0, no time owed, no hit-stop, scale 1. The
    // total up time, the window state and the scheduled functions stay.
    static void clear();
    // Drops every scheduled function. Called from inside a scheduled
    // function, the ones not yet run in that walk are dropped too, and the
    // walk ends after the caller returns.
    static void clearFuncs();

    // The node's name and tag in the scene.
    static constexpr int kSchedulerTag = 9002;
    static const char* const kSchedulerName;
};
