#pragma once
// Running a script against the community layer for the community tests: a
// fresh child process (the layer's objects live for the whole run), the
// service set up afresh, and the log the script leaves.

#include <functional>
#include <string>

#include "base/Kit_log.h"
#include "services/Steam.h"
#include "services/Steam_testing.h"
#include "steam/SteamStandIn.h"
#include "support/CapturedLog.h"
#include "systems/InputSystem.h"

namespace gametest {

constexpr uint64_t kCommunityUser = 76561197960287930ull;  // wider than 32 bits

inline std::string communityTranscript(const std::function<void()>& setUp,
                                       const std::function<void()>& script)
{
    return capturedLog([&] {
        SteamStandIn::reset();
        steamlocal::forget();
        InputSystem::setPlaybackMode(kPlaybackNone);
        setUp();
        script();
    });
}

// Logs the calls that reached the service since the last look, as
// "calls: A | B".
inline void logServiceCalls()
{
    std::string line = "calls:";
    for (const std::string& call : SteamStandIn::calls()) {
        line += (line.size() > 6 ? " | " : " ") + call;
    }
    Kit::log("%s", line.c_str());
    SteamStandIn::clearCalls();
}

inline void pumpCommunity(int steps)
{
    for (int i = 0; i < steps; i++) {
        Kit::communityUpdate();
    }
}

}  // namespace gametest
