#pragma once
// What the Windows services' tests reach beyond the Kit operations.

#include <string>

namespace KitServicesTesting {

// Forgets every measured and read value, as at the start of a run.
void reset();
// While set, installing the message box's hook fails, as it may on a
// locked-down desktop.
void setHookFails(bool fails);
// Whether this 32-bit program runs on 64-bit Windows.
bool isWow64();
// The monitor corner and unclamped size the screen metrics measured.
int monitorX();
int monitorY();
int measuredWidth();
int measuredHeight();
// The period Kit::onEnter asked of the multimedia timer; 0 for none.
unsigned timerPeriod();

}  // namespace KitServicesTesting
