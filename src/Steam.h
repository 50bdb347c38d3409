#pragma once
// The community services: statistics, achievements and leaderboards. Their
// answers never block: they arrive only inside communityUpdate, which the
// main loop calls at the end of every step.
// Main thread only.

#include "Constants.h"

namespace Kit {

// Runs the service's pending callbacks.
void communityUpdate();
// Adds amount to a statistic of the signed-in player.
void communityAddStat(StatType stat, int amount);

}  // namespace Kit
