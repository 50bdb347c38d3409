#pragma once
// The input system's process-wide state, for the item handlers that share
// it; the part that tests reach is InputSystem_testing.h, included here.
// Main thread only.

#include "systems/InputSystem_testing.h"

namespace inputstate {

// Seconds before player 1 goes back to computer control.
extern double humanTimer;
// Counted down each step; the cactus item sets and reads it.
extern double cactusTimer;
// A key or control was held at the start of the last tick.
extern bool hadAnyInput;
// The "controllerVerbosity" setting, read once (-1: not yet).
extern int verbosity;
extern PlaybackType playbackType;
// The area of the last area record written; never reset by the game.
extern V3i playbackLastArea;

}  // namespace inputstate
