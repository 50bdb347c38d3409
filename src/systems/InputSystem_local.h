#pragma once
// The input system's process-wide state, for the item handlers that share
// it and for tests. Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "systems/InputSystem.h"

namespace inputstate {

// One recorded event: an area reached (pos valid, no binding) or a button
// change of a player.
struct SavedInput {
    int tick = 0;
    Binding binding;
    bool down = false;
    V3i pos = V3i::INVALID;

    bool isArea() const { return pos.isValid(); }
};

// Bits of a buffer entry: a press and a release wait to be applied.
constexpr uint32_t kPendingPress = 1;
constexpr uint32_t kPendingRelease = 4;

// Input code -> pending bits, applied in ascending code order.
extern std::map<uint32_t, uint32_t> inputBuffer;
// Buffer entries handled by the last preTick (the debug label shows it).
extern int inputsProcessed;
// Seconds before player 1 goes back to computer control.
extern double humanTimer;
// Counted down each step; the cactus item sets and reads it.
extern double cactusTimer;
// A key or control was held at the start of the last tick.
extern bool hadAnyInput;
// The "controllerVerbosity" setting, read once (-1: not yet).
extern int verbosity;
extern PlaybackType playbackType;
extern std::vector<SavedInput> savedInput;
// The area of the last area record written; never reset by the game.
extern V3i playbackLastArea;

// Back to the state of a fresh run (tests).
void reset();

}  // namespace inputstate
