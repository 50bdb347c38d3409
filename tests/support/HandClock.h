#pragma once
// One hand-stepped clock for the game's wall clock (Kit::setTimeSource) and
// the director's frame clock (gx::Director::setClock), so tests that drive
// the fixed-step loop frame by frame decide how much time each frame took.

#include <sys/time.h>

#include <ctime>

#include "look/Kit_display.h"
#include "runtime/GXDirector.h"

namespace testsupport {

// Seconds; tests set and advance it.
inline double fakeNow = 0.5;

inline double fakeClock()
{
    return fakeNow;
}

inline bool fakeDirectorClock(struct timeval* now)
{
    now->tv_sec = static_cast<time_t>(fakeNow);
    now->tv_usec = static_cast<suseconds_t>((fakeNow - static_cast<double>(now->tv_sec)) * 1e6);
    return true;
}

// Switches the hand clock on (at 0.5 s) for both, or hands them their own
// clocks back.
inline void useHandClock(bool on)
{
    fakeNow = 0.5;
    Kit::setTimeSource(on ? &fakeClock : nullptr);
    gx::Director::setClock(on ? &fakeDirectorClock : nullptr);
}

}  // namespace testsupport
