#pragma once
// The game's fixed-step loop on a hand-stepped clock, without a window: the
// base of game tests that run whole frames. SetUp starts the hand clock
// (HandClock.h) at 0.5 s for Kit::time and the director; the test then sets
// up its world and calls startLoop(), which runs an empty scene holding the
// game's clock on a headless view. TearDown ends the director (its last
// frame purges the scene and the view), hands Kit::time and the director
// their own clocks back, puts the game's own systems back into the step and
// drops the clock's queued functions. A fixture with teardown of its own
// calls SteppedClock::TearDown() first, then does its part.

#include "support/DirectorFixture.h"

struct TickDrive;

namespace testsupport {

class TestGLView;

// A step and an animate pass that call nothing (the window active), for a
// test to put back the systems it watches.
TickDrive silentTickDrive();
// The same, running the transitions alone.
TickDrive transitionsOnlyDrive();

class SteppedClock : public DirectorFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scene runs and two frames pass, so the clock's next frame has a
    // previous one to measure from.
    void startLoop();
    // One frame, seconds of wall-clock time after the last.
    static void frame(double seconds);
    // n frames of exactly one step each.
    static void frames(int n);
    // A step and an animate pass that call nothing (the window active), for
    // a test to put back the systems it watches.
    static TickDrive silentDrive();
    // The silent drive with the input system's three passes: what a press
    // of an item's button does, and nothing else.
    static TickDrive inputDrive();

    TestGLView* _view = nullptr;
};

}  // namespace testsupport
