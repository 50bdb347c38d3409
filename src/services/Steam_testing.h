#pragma once
// What tests reach of the community layer's machinery: starting afresh, as
// a new run would. The Steam files get it through Steam_local.h.

namespace steamlocal {

// Destroys the achievements and leaderboards objects (their callbacks,
// queues, lists, views and boards) so that the next request starts afresh,
// as in a new run. For tests: the game keeps them until exit.
void forget();

}  // namespace steamlocal
