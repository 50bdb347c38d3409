#pragma once
// What our community-service layer shows to tests and tools beyond the calls
// the game makes: the service's state (the signed-in user, friends,
// statistics, achievements, leaderboards), the answers waiting for the pump,
// a log of the calls that reached the service, and switches that make calls
// fail the ways the real service can.
//
// A process starts with no service running: SteamAPI_Init fails and the game
// plays signed off, unless the environment variable HALVARON_COMMUNITY_FILE
// names a service file (its format is described in SteamService.cpp): the
// service then runs from it for that user, and what changes at the service
// is written back to it.
//
// Main thread only, like the calls themselves.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SteamStandIn {

// ---- the service ------------------------------------------------------------------
// A service runs for this application with this user signed on. Init must
// still be called.
void startService(uint32_t appId, uint64_t userId, const std::string& personaName);
void setLoggedOn(bool loggedOn);
// Another user the service knows; friendFlags as HasFriend tests them (0 for
// a stranger).
void addPerson(uint64_t userId, const std::string& personaName, int friendFlags);

// ---- statistics and achievements --------------------------------------------------------
void defineStat(const std::string& name, int32_t value);
// The stored value; 0 for a name without a stat.
int32_t stat(const std::string& name);
bool hasStat(const std::string& name);

struct Achievement {
    std::string key;
    std::string name;  // display name
    std::string desc;
    bool hidden = false;
    bool achieved = false;
    uint32_t unlockTime = 0;
};
void defineAchievement(const Achievement& achievement);
// Null for a key without an achievement.
const Achievement* achievement(const std::string& key);
// The unlock time that SetAchievement records; the wall clock while 0.
void setClock(uint32_t secondsSinceEpoch);

// ---- leaderboards -----------------------------------------------------------------
void defineBoard(const std::string& name, int displayType);
// A row with its rank as given; details are at most 16 bytes, an empty text
// means a row without details.
void addRow(const std::string& board, uint64_t userId, int rank, int score,
            const std::string& details = "");

struct Row {
    uint64_t userId;
    int rank;
    int score;
    int detailCount;
    std::array<int32_t, 4> details;
};
std::vector<Row> rows(const std::string& board);

struct Upload {
    std::string board;
    int method;
    int score;
    int detailCount;
    std::array<uint8_t, 16> details;  // as the four values lie in memory
};
const std::vector<Upload>& uploads();

// ---- switches (each stays until changed or reset) ------------------------------------
void failInit(bool on);          // SteamAPI_Init fails even with a running service
void failGet(bool on);           // GetStat and GetAchievement answer false
void failSet(bool on);           // SetStat and SetAchievement answer false
void failStore(bool on);         // StoreStats answers false and sends nothing
void setReceivedResult(int code);  // result of UserStatsReceived_t (1 at start)
void setStoredResult(int code);    // result of UserStatsStored_t (1 at start)
// Game id carried by the callbacks; 0 (at start) carries the application's.
void setCallbackGameId(uint64_t gameId);
void failIO(bool on);            // call results arrive with the failure flag set
void zeroCallHandles(bool on);   // calls that answer later send nothing and return 0

// ---- controllers managed by the service --------------------------------------------
// The game's action configuration: a set and the actions it holds. Handles
// are given from 1 in the order names are first defined; a name defined
// again keeps its handle (an action named in a later set moves to it).
void defineActionSet(const std::string& set, const std::vector<std::string>& actions);
// A controller is connected (handles are the service's, never 0) or goes.
void connectController(uint64_t handle);
void disconnectController(uint64_t handle);
// The player holds (or lets go of) the control behind the action.
void setAction(uint64_t controller, const std::string& action, bool on);
// The name of the set active on the controller; empty for none.
std::string activeActionSet(uint64_t controller);
bool controllerInitialised();  // Init called and Shutdown not since
int controllerFrames();        // RunFrame calls
struct Pulse {
    uint64_t controller;
    int pad;  // 0 left, 1 right
    unsigned duration;  // microseconds
};
const std::vector<Pulse>& pulses();
void clearPulses();
// Controllers whose binding panel was opened, in order.
const std::vector<uint64_t>& bindingPanels();

// ---- minidumps ---------------------------------------------------------------------
// Each minidump asked for. Each is also appended, as soon as it is asked for,
// to the file named by HALVARON_MINIDUMP_FILE ("Minidumps.txt" in the working
// folder without it), since the process that asks ends right after: one line
// "minidump <code as 0x%08x> <build id> <0/1 exception pointers given>
// <comment>", tab-separated, with the comment's line ends written as "\n".
struct MiniDump {
    uint32_t code;
    uint32_t buildId;
    bool withException;
    std::string comment;
};
const std::vector<MiniDump>& miniDumps();

// ---- what happened ----------------------------------------------------------------
// One line per call that reached the service, for instance "SetStat kills 3",
// "DownloadLeaderboardEntries any 1 -9 9".
const std::vector<std::string>& calls();
void clearCalls();
// Answers waiting for the next pump.
int waitingAnswers();

// Everything back to the start: no service, no state, switches off, logs
// cleared, registrations forgotten.
void reset();

}  // namespace SteamStandIn
