#pragma once
// The controllers that the community service manages itself: it hands the
// game named digital actions, grouped in action sets, instead of raw axes
// and buttons. The interface exists only while the service runs and the user
// is signed on; every call below does nothing (or answers 0, false, none)
// without it.
//
// Main thread only.

#include <cstdint>
#include <string>

namespace SteamInput {

// At most this many controllers are asked for.
constexpr int kMaxControllers = 16;

bool exists();
void init();
void shutdown();
// Brings the controllers' action states up to date.
void runFrame();
// Writes up to kMaxControllers handles; their number.
int connected(uint64_t* handles);
void showBindingPanel(uint64_t controller);
// 0 for a name the service's configuration lacks.
uint64_t actionSetHandle(const std::string& name);
void activateActionSet(uint64_t controller, uint64_t set);
uint64_t digitalActionHandle(const std::string& name);

struct Digital {
    bool on;
    bool active;  // the action belongs to the controller's active set
};
Digital digitalAction(uint64_t controller, uint64_t action);

enum Pad : int { kLeftPad = 0, kRightPad = 1 };
void hapticPulse(uint64_t controller, Pad pad, unsigned short microseconds);

}  // namespace SteamInput
