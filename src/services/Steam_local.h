#pragma once
// Machinery shared by the community layer's files (Steam.cpp,
// Steam_leaderboards.cpp) and by nothing else; the part that tests reach is
// Steam_testing.h, included here.

#include "services/Steam_testing.h"

class CSteamAPIContext;

namespace steamlocal {

// The service's interfaces as they are now; null ones while it is absent.
const CSteamAPIContext& context();
// The user-statistics and user interfaces are there and the user is signed on.
bool loggedOn();

// The leaderboards' half of forget.
void forgetLeaderboards();

}  // namespace steamlocal
