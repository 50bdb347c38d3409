#pragma once
// Machinery shared by the community layer's files (Steam.cpp,
// Steam_leaderboards.cpp); only they and the tests include it.

class CSteamAPIContext;

namespace steamlocal {

// The service's interfaces as they are now; null ones while it is absent.
const CSteamAPIContext& context();
// The user-statistics and user interfaces are there and the user is signed on.
bool loggedOn();

// Destroys the achievements and leaderboards objects (their callbacks,
// queues, lists, views and boards) so that the next request starts afresh,
// as in a new run. For tests: the game keeps them until exit.
void forget();
void forgetLeaderboards();

}  // namespace steamlocal
