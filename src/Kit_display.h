#pragma once
// Display metrics and the wall clock.

namespace Kit {

// Wall-clock time in seconds: seconds plus microseconds * 1e-6.
double time();
// Makes time() answer source() instead of the system clock, for tests and
// tools that step time by hand; null gives the system clock back.
void setTimeSource(double (*source)());

}  // namespace Kit
