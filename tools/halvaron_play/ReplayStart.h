#pragma once
// Starts a recorded run the way the title's attract mode does, so a test or
// the play tool can drive the real play scene from a script and compare
// where it ends: the save slot `slot` becomes a new game of `seed`
// (Game::newGame) holding `recording` under "playback", and
// Game::playRecording plays it (the playback mode, the recording read, the
// slot's "p" moved to its first area record, the play scene made with the
// opening transition).
//
// A recording is the text InputSystem::getPlaybackData writes: records
// "tick,x,y,z " for an area and "tick,player,button " or
// "tick,player,~button " for a press or release. recordingOf builds one from
// a list of held buttons. The caller owns the game shell's state (save path,
// bindings, the director and its view) and steps the clock itself; nothing
// here waits.
//
// Main thread only.

#include <string>
#include <vector>

#include "base/KitTypes.h"

namespace playtool {

struct ReplayStart {
    bool started = false;  // the play scene was made
    V3i start;             // the recording's first area; invalid without one
};

[[nodiscard]] ReplayStart startReplay(int slot, const std::string& seed, const std::string& recording);

// One button held by player 0 from tick `from` for `steps` (at least 1) steps.
struct HeldButton {
    std::string button;  // a Words::kButtons word: "up", "left", "down", "right", "a", ...
    int from = 0;
    int steps = 0;
};

// The recording text of an area record at (area, tick `startTick`) followed
// by each held button's press and release, in tick order (in one tick the
// releases first).
std::string recordingOf(const V3i& area, int startTick, const std::vector<HeldButton>& held);

}  // namespace playtool
