// The community-service layer: its state, the calls the game makes on it and
// the pump that delivers their answers.
//
// Sections: state; answers and the pump; the service's file; start-up and
// context; user, friends and utilities; statistics and achievements;
// leaderboards; controllers; the stand-in's own controls.

#include "steam/SteamApi.h"
#include "steam/SteamStandIn.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

// ---- state -------------------------------------------------------------------------

struct Board {
    SteamLeaderboard_t handle = 0;
    std::string name;
    int displayType = kSteamDisplayNumeric;
    std::vector<SteamStandIn::Row> rows;  // by rank
};

using Answer = std::variant<UserStatsReceived_t, UserStatsStored_t, UserAchievementStored_t,
                            LeaderboardFindResult_t, LeaderboardScoresDownloaded_t,
                            LeaderboardScoreUploaded_t>;

struct Waiting {
    SteamAPICall_t call;  // 0 for a callback
    Answer answer;
};

struct Person {
    std::string name;
    int friendFlags = 0;
};

struct State {
    // the service
    bool running = false;
    bool initialised = false;
    bool loggedOn = false;
    AppId_t appId = 0;
    uint64_t userId = 0;
    std::string personaName;
    std::map<uint64_t, Person> people;

    std::map<std::string, int32_t> stats;
    std::vector<SteamStandIn::Achievement> achievements;
    uint32_t clock = 0;

    std::map<std::string, Board> boards;
    SteamLeaderboard_t nextBoardHandle = 0x100000001ull;  // high bits set, as real handles are
    std::map<SteamLeaderboardEntries_t, std::vector<SteamStandIn::Row>> downloads;
    SteamLeaderboardEntries_t nextEntries = 1;
    std::vector<SteamStandIn::Upload> uploads;

    // answers and registrations
    std::vector<Waiting> waiting;
    SteamAPICall_t nextCall = 1;
    std::multimap<int, CCallbackBase*> callbacks;
    std::map<SteamAPICall_t, CCallbackBase*> callResults;

    // switches
    bool failInit = false;
    bool failGet = false;
    bool failSet = false;
    bool failStore = false;
    int receivedResult = kSteamResultOK;
    int storedResult = kSteamResultOK;
    uint64_t callbackGameId = 0;
    bool failIO = false;
    bool zeroCallHandles = false;

    std::vector<std::string> calls;

    std::string miniDumpComment;
    std::vector<SteamStandIn::MiniDump> miniDumps;

    // The service's file when it runs from one (empty otherwise).
    std::string serviceFile;

    // controllers: action sets and actions by name, handles from 1 in the
    // order of definition
    std::map<std::string, ControllerActionSetHandle_t> actionSets;
    std::map<std::string, ControllerDigitalActionHandle_t> actions;
    std::map<ControllerDigitalActionHandle_t, ControllerActionSetHandle_t> actionOwners;
    struct Controller {
        ControllerActionSetHandle_t activeSet = 0;
        std::map<ControllerDigitalActionHandle_t, bool> on;
    };
    std::map<ControllerHandle_t, Controller> controllers;
    std::vector<ControllerHandle_t> connectedOrder;
    bool controllerInitialised = false;
    int controllerFrames = 0;
    std::vector<SteamStandIn::Pulse> pulses;
    std::vector<ControllerHandle_t> bindingPanels;
};

State& state()
{
    static State s;
    return s;
}

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    state().calls.emplace_back(line);
}

const char* text(const char* s)
{
    return s != nullptr ? s : "(null)";
}

SteamStandIn::Achievement* findAchievement(const char* key)
{
    if (key == nullptr) {
        return nullptr;
    }
    for (auto& a : state().achievements) {
        if (a.key == key) {
            return &a;
        }
    }
    return nullptr;
}

Board* boardByHandle(SteamLeaderboard_t handle)
{
    for (auto& [name, board] : state().boards) {
        if (handle != 0 && board.handle == handle) {
            return &board;
        }
    }
    return nullptr;
}

// ---- answers and the pump ----------------------------------------------------------------

uint64_t callbackGameId()
{
    const State& s = state();
    return s.callbackGameId != 0 ? s.callbackGameId : s.appId;
}

void post(const Answer& answer)
{
    state().waiting.push_back({0, answer});
}

// A new call handle with its answer waiting; 0 and nothing waits when the
// handles are switched to 0.
SteamAPICall_t postCall(const Answer& answer)
{
    State& s = state();
    if (s.zeroCallHandles) {
        return 0;
    }
    const SteamAPICall_t call = s.nextCall++;
    s.waiting.push_back({call, answer});
    return call;
}

int callbackIdOf(const Answer& answer)
{
    return std::visit([](const auto& a) { return std::decay_t<decltype(a)>::kCallbackId; }, answer);
}

void deliver(Waiting& waiting)
{
    State& s = state();
    void* answer = std::visit([](auto& a) -> void* { return &a; }, waiting.answer);
    if (waiting.call == 0) {
        // A handler may unregister others: collect first, then check each
        // is still registered before calling it.
        const int id = callbackIdOf(waiting.answer);
        std::vector<CCallbackBase*> targets;
        for (auto [it, end] = s.callbacks.equal_range(id); it != end; ++it) {
            targets.push_back(it->second);
        }
        for (CCallbackBase* target : targets) {
            bool stillThere = false;
            for (auto [it, end] = s.callbacks.equal_range(id); it != end; ++it) {
                stillThere = stillThere || it->second == target;
            }
            if (stillThere) {
                target->run(answer);
            }
        }
        return;
    }
    auto found = s.callResults.find(waiting.call);
    if (found == s.callResults.end()) {
        return;  // nobody waits for it any more
    }
    CCallbackBase* target = found->second;
    s.callResults.erase(found);
    target->run(answer, s.failIO, waiting.call);
}

}  // namespace

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId)
{
    state().callbacks.emplace(callbackId, callback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    auto& callbacks = state().callbacks;
    for (auto it = callbacks.begin(); it != callbacks.end();) {
        it = it->second == callback ? callbacks.erase(it) : std::next(it);
    }
}

void SteamAPI_RegisterCallResult(CCallbackBase* result, SteamAPICall_t call)
{
    if (call != 0) {
        state().callResults[call] = result;
    }
}

void SteamAPI_UnregisterCallResult(CCallbackBase* result, SteamAPICall_t call)
{
    auto& results = state().callResults;
    auto found = results.find(call);
    if (found != results.end() && found->second == result) {
        results.erase(found);
    }
}

void SteamAPI_RunCallbacks()
{
    State& s = state();
    if (!s.initialised) {
        return;
    }
    // Answers posted by the handlers belong to the next pump.
    std::vector<Waiting> now;
    now.swap(s.waiting);
    for (Waiting& waiting : now) {
        deliver(waiting);
    }
}

// ---- the service's file ------------------------------------------------------------------
// A desktop without the community client can still run the service from a
// file of tab-separated lines, named by the environment variable below:
//
//   user         <id> <persona name>
//   person       <id> <name> <friend flags>
//   stat         <name> <value>
//   achievement  <key> <name> <description> <hidden 0/1> <achieved 0/1> <unlock time>
//   board        <name> <display type>
//   row          <board> <user id> <rank> <score> <details text>
//   actionset    <name> <action names, separated by commas>
//   controller   <handle>
//
// What changes at the service (stats and achievements stored, a reset, an
// uploaded score) is written back to the file, so it lasts as the real
// service's state does. The controllers' configuration is written back as
// it was read; which controls a player holds is not the service's to keep.

constexpr const char* kServiceFileVariable = "HALVARON_COMMUNITY_FILE";
constexpr AppId_t kServiceFileApp = 480;

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == '\t') {
            out.emplace_back();
        } else if (c != '\r') {
            out.back().push_back(c);
        }
    }
    return out;
}

long long number(const std::string& text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// False when the file cannot be read or names no user.
bool readServiceFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    bool user = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::vector<std::string> f = fields(text.substr(start, end - start));
        start = end + 1;
        const std::string& kind = f[0];
        if (kind == "user" && f.size() >= 3) {
            SteamStandIn::startService(kServiceFileApp, static_cast<uint64_t>(number(f[1])), f[2]);
            user = true;
        } else if (kind == "person" && f.size() >= 4) {
            SteamStandIn::addPerson(static_cast<uint64_t>(number(f[1])), f[2], static_cast<int>(number(f[3])));
        } else if (kind == "stat" && f.size() >= 3) {
            SteamStandIn::defineStat(f[1], static_cast<int32_t>(number(f[2])));
        } else if (kind == "achievement" && f.size() >= 7) {
            SteamStandIn::defineAchievement(
                {f[1], f[2], f[3], number(f[4]) != 0, number(f[5]) != 0, static_cast<uint32_t>(number(f[6]))});
        } else if (kind == "board" && f.size() >= 3) {
            SteamStandIn::defineBoard(f[1], static_cast<int>(number(f[2])));
        } else if (kind == "row" && f.size() >= 5) {
            SteamStandIn::addRow(f[1], static_cast<uint64_t>(number(f[2])), static_cast<int>(number(f[3])),
                                 static_cast<int>(number(f[4])), f.size() >= 6 ? f[5] : std::string());
        } else if (kind == "actionset" && f.size() >= 2) {
            std::vector<std::string> actions;
            std::stringstream names(f.size() >= 3 ? f[2] : std::string());
            for (std::string name; std::getline(names, name, ',');) {
                if (!name.empty()) {
                    actions.push_back(name);
                }
            }
            SteamStandIn::defineActionSet(f[1], actions);
        } else if (kind == "controller" && f.size() >= 2) {
            SteamStandIn::connectController(std::strtoull(f[1].c_str(), nullptr, 10));
        }
    }
    return user;
}

// Rewrites the service's file from the state; nothing when the service
// does not run from one. Written beside and renamed, so a failed write
// leaves the last good file.
void writeServiceFile()
{
    const State& s = state();
    if (s.serviceFile.empty()) {
        return;
    }
    std::string text = "user\t" + std::to_string(s.userId) + "\t" + s.personaName + "\n";
    for (const auto& [id, person] : s.people) {
        text += "person\t" + std::to_string(id) + "\t" + person.name + "\t" + std::to_string(person.friendFlags) + "\n";
    }
    for (const auto& [name, value] : s.stats) {
        text += "stat\t" + name + "\t" + std::to_string(value) + "\n";
    }
    for (const auto& a : s.achievements) {
        text += "achievement\t" + a.key + "\t" + a.name + "\t" + a.desc + "\t" + (a.hidden ? "1" : "0") + "\t" +
                (a.achieved ? "1" : "0") + "\t" + std::to_string(a.unlockTime) + "\n";
    }
    for (const auto& [name, board] : s.boards) {
        text += "board\t" + name + "\t" + std::to_string(board.displayType) + "\n";
        for (const auto& row : board.rows) {
            char details[17] = {};
            std::memcpy(details, row.details.data(), 16);
            text += "row\t" + name + "\t" + std::to_string(row.userId) + "\t" + std::to_string(row.rank) + "\t" +
                    std::to_string(row.score) + "\t" + details + "\n";
        }
    }
    std::map<ControllerActionSetHandle_t, std::string> sets;
    for (const auto& [name, handle] : s.actionSets) {
        sets[handle] = name;
    }
    for (const auto& [handle, name] : sets) {
        std::map<ControllerDigitalActionHandle_t, std::string> owned;
        for (const auto& [action, actionHandle] : s.actions) {
            auto owner = s.actionOwners.find(actionHandle);
            if (owner != s.actionOwners.end() && owner->second == handle) {
                owned[actionHandle] = action;
            }
        }
        text += "actionset\t" + name + "\t";
        for (const auto& entry : owned) {
            text += (entry.first == owned.begin()->first ? "" : ",") + entry.second;
        }
        text += "\n";
    }
    for (ControllerHandle_t controller : s.connectedOrder) {
        text += "controller\t" + std::to_string(controller) + "\n";
    }
    const std::string temporary = s.serviceFile + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) == 0 && written) {
        // Over the last file: Windows' own rename refuses to replace one.
        std::error_code ignored;
        std::filesystem::rename(temporary, s.serviceFile, ignored);
    } else {
        (void)std::remove(temporary.c_str());
    }
}

// ---- start-up and context -----------------------------------------------------------------

bool SteamAPI_Init()
{
    State& s = state();
    if (!s.running) {
        const char* path = std::getenv(kServiceFileVariable);
        if (path != nullptr && *path != '\0' && readServiceFile(path)) {
            s.serviceFile = path;
        }
    }
    s.initialised = s.running && !s.failInit;
    return s.initialised;
}

void* SteamInternal_FindInterface(const char* version)
{
    static ISteamUser user;
    static ISteamFriends friends;
    static ISteamUtils utils;
    static ISteamUserStats userStats;
    static ISteamController controller;
    if (!state().initialised || version == nullptr) {
        return nullptr;
    }
    if (std::strcmp(version, kSteamUserVersion) == 0) {
        return &user;
    }
    if (std::strcmp(version, kSteamFriendsVersion) == 0) {
        return &friends;
    }
    if (std::strcmp(version, kSteamUtilsVersion) == 0) {
        return &utils;
    }
    if (std::strcmp(version, kSteamUserStatsVersion) == 0) {
        return &userStats;
    }
    if (std::strcmp(version, kSteamControllerVersion) == 0) {
        return state().loggedOn ? &controller : nullptr;
    }
    return nullptr;
}

const CSteamAPIContext& SteamInternal_ContextInit()
{
    static CSteamAPIContext context;
    context._user = static_cast<ISteamUser*>(SteamInternal_FindInterface(kSteamUserVersion));
    context._friends = static_cast<ISteamFriends*>(SteamInternal_FindInterface(kSteamFriendsVersion));
    context._utils = static_cast<ISteamUtils*>(SteamInternal_FindInterface(kSteamUtilsVersion));
    context._userStats =
        static_cast<ISteamUserStats*>(SteamInternal_FindInterface(kSteamUserStatsVersion));
    context._controller =
        static_cast<ISteamController*>(SteamInternal_FindInterface(kSteamControllerVersion));
    return context;
}

// ---- crash reports -----------------------------------------------------------------------

constexpr const char* kMiniDumpFileVariable = "HALVARON_MINIDUMP_FILE";
constexpr const char* kMiniDumpFileName = "Minidumps.txt";

void SteamAPI_SetMiniDumpComment(const char* comment)
{
    state().miniDumpComment = text(comment);
    record("SetMiniDumpComment %s", text(comment));
}

void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId)
{
    State& s = state();
    const SteamStandIn::MiniDump dump{exceptionCode, buildId, exceptionInfo != nullptr, s.miniDumpComment};
    s.miniDumps.push_back(dump);
    record("WriteMiniDump 0x%08x %u", exceptionCode, buildId);

    std::string comment;
    for (char c : dump.comment) {
        comment += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    char line[64];
    std::snprintf(line, sizeof line, "minidump\t0x%08x\t%u\t%d\t", exceptionCode, buildId, dump.withException ? 1 : 0);
    const char* path = std::getenv(kMiniDumpFileVariable);
    std::FILE* file = std::fopen(path != nullptr && *path != '\0' ? path : kMiniDumpFileName, "ab");
    if (file != nullptr) {
        std::fputs(line, file);
        std::fputs(comment.c_str(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

// ---- user, friends and utilities ------------------------------------------------------------

bool ISteamUser::BLoggedOn()
{
    return state().loggedOn;
}

uint64_t ISteamUser::GetSteamID()
{
    return state().userId;
}

const char* ISteamFriends::GetFriendPersonaName(uint64_t userId)
{
    State& s = state();
    if (userId == s.userId && userId != 0) {
        return s.personaName.c_str();
    }
    auto found = s.people.find(userId);
    return found != s.people.end() ? found->second.name.c_str() : nullptr;
}

bool ISteamFriends::HasFriend(uint64_t userId, int friendFlags)
{
    auto found = state().people.find(userId);
    return found != state().people.end() && (found->second.friendFlags & friendFlags) != 0;
}

AppId_t ISteamUtils::GetAppID()
{
    return state().appId;
}

// ---- statistics and achievements ----------------------------------------------------------

bool ISteamUserStats::RequestCurrentStats()
{
    State& s = state();
    record("RequestCurrentStats");
    if (!s.loggedOn) {
        return false;
    }
    post(UserStatsReceived_t{callbackGameId(), s.receivedResult, s.userId});
    return true;
}

bool ISteamUserStats::GetStat(const char* name, int32_t* value)
{
    State& s = state();
    record("GetStat %s", text(name));
    auto found = name != nullptr ? s.stats.find(name) : s.stats.end();
    if (s.failGet || found == s.stats.end() || value == nullptr) {
        return false;
    }
    *value = found->second;
    return true;
}

bool ISteamUserStats::SetStat(const char* name, int32_t value)
{
    State& s = state();
    record("SetStat %s %d", text(name), value);
    auto found = name != nullptr ? s.stats.find(name) : s.stats.end();
    if (s.failSet || found == s.stats.end()) {
        return false;
    }
    found->second = value;
    return true;
}

bool ISteamUserStats::StoreStats()
{
    State& s = state();
    record("StoreStats");
    if (s.failStore || !s.loggedOn) {
        return false;
    }
    writeServiceFile();
    post(UserStatsStored_t{callbackGameId(), s.storedResult});
    return true;
}

bool ISteamUserStats::GetAchievement(const char* name, bool* achieved)
{
    record("GetAchievement %s", text(name));
    const SteamStandIn::Achievement* a = findAchievement(name);
    if (state().failGet || a == nullptr || achieved == nullptr) {
        return false;
    }
    *achieved = a->achieved;
    return true;
}

bool ISteamUserStats::SetAchievement(const char* name)
{
    State& s = state();
    record("SetAchievement %s", text(name));
    SteamStandIn::Achievement* a = findAchievement(name);
    if (s.failSet || a == nullptr) {
        return false;
    }
    if (!a->achieved) {
        a->achieved = true;
        a->unlockTime = s.clock != 0 ? s.clock : static_cast<uint32_t>(std::time(nullptr));
    }
    UserAchievementStored_t answer{callbackGameId(), {}};
    std::snprintf(answer.name, sizeof(answer.name), "%s", name);
    post(answer);
    return true;
}

uint32_t ISteamUserStats::GetNumAchievements()
{
    return static_cast<uint32_t>(state().achievements.size());
}

const char* ISteamUserStats::GetAchievementName(uint32_t index)
{
    const auto& list = state().achievements;
    return index < list.size() ? list[index].key.c_str() : nullptr;
}

const char* ISteamUserStats::GetAchievementDisplayAttribute(const char* name, const char* key)
{
    const SteamStandIn::Achievement* a = findAchievement(name);
    if (a == nullptr || key == nullptr) {
        return nullptr;
    }
    if (std::strcmp(key, "name") == 0) {
        return a->name.c_str();
    }
    if (std::strcmp(key, "desc") == 0) {
        return a->desc.c_str();
    }
    if (std::strcmp(key, "hidden") == 0) {
        return a->hidden ? "1" : "0";
    }
    return "";
}

bool ISteamUserStats::GetAchievementAndUnlockTime(const char* name, bool* achieved,
                                                  uint32_t* unlockTime)
{
    const SteamStandIn::Achievement* a = findAchievement(name);
    if (a == nullptr || achieved == nullptr || unlockTime == nullptr) {
        return false;
    }
    *achieved = a->achieved;
    *unlockTime = a->achieved ? a->unlockTime : 0;
    return true;
}

bool ISteamUserStats::ResetAllStats(bool achievementsToo)
{
    State& s = state();
    record("ResetAllStats %d", achievementsToo ? 1 : 0);
    if (!s.loggedOn) {
        return false;
    }
    for (auto& [name, value] : s.stats) {
        value = 0;
    }
    if (achievementsToo) {
        for (auto& a : s.achievements) {
            a.achieved = false;
            a.unlockTime = 0;
        }
    }
    writeServiceFile();
    return true;
}

// ---- leaderboards ------------------------------------------------------------------------

SteamAPICall_t ISteamUserStats::FindLeaderboard(const char* name)
{
    State& s = state();
    record("FindLeaderboard %s", text(name));
    auto found = name != nullptr ? s.boards.find(name) : s.boards.end();
    const bool known = found != s.boards.end();
    return postCall(LeaderboardFindResult_t{known ? found->second.handle : 0,
                                            static_cast<uint8_t>(known ? 1 : 0)});
}

const char* ISteamUserStats::GetLeaderboardName(SteamLeaderboard_t handle)
{
    const Board* board = boardByHandle(handle);
    return board != nullptr ? board->name.c_str() : nullptr;
}

int ISteamUserStats::GetLeaderboardDisplayType(SteamLeaderboard_t handle)
{
    const Board* board = boardByHandle(handle);
    return board != nullptr ? board->displayType : 0;
}

SteamAPICall_t ISteamUserStats::DownloadLeaderboardEntries(SteamLeaderboard_t handle, int request,
                                                           int start, int end)
{
    State& s = state();
    const Board* board = boardByHandle(handle);
    record("DownloadLeaderboardEntries %s %d %d %d", board != nullptr ? board->name.c_str() : "?",
           request, start, end);
    if (board == nullptr) {
        return 0;
    }
    std::vector<SteamStandIn::Row> chosen;
    if (request == kSteamRequestFriends) {
        for (const auto& row : board->rows) {
            auto person = s.people.find(row.userId);
            const bool isFriend = person != s.people.end() &&
                                  (person->second.friendFlags & kSteamFriendImmediate) != 0;
            if (row.userId == s.userId || isFriend) {
                chosen.push_back(row);
            }
        }
    } else {
        int first = start;
        int last = end;
        if (request == kSteamRequestGlobalAroundUser) {
            auto mine = std::find_if(board->rows.begin(), board->rows.end(),
                                     [&](const auto& row) { return row.userId == s.userId; });
            if (mine == board->rows.end()) {
                first = 1;
                last = 0;  // the user has no row: nothing around it
            } else {
                first = mine->rank + start;
                last = mine->rank + end;
            }
        }
        for (const auto& row : board->rows) {
            if (row.rank >= first && row.rank <= last) {
                chosen.push_back(row);
            }
        }
    }
    const SteamLeaderboardEntries_t entries = s.nextEntries++;
    const int count = static_cast<int>(chosen.size());
    s.downloads[entries] = std::move(chosen);
    return postCall(LeaderboardScoresDownloaded_t{handle, entries, count});
}

bool ISteamUserStats::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                                    LeaderboardEntry_t* entry, int32_t* details,
                                                    int maxDetails)
{
    auto found = state().downloads.find(entries);
    if (found == state().downloads.end() || index < 0 ||
        index >= static_cast<int>(found->second.size()) || entry == nullptr) {
        return false;
    }
    const SteamStandIn::Row& row = found->second[static_cast<size_t>(index)];
    *entry = LeaderboardEntry_t{row.userId, row.rank, row.score, row.detailCount};
    if (details != nullptr) {
        const int n = std::min(row.detailCount, maxDetails);
        for (int i = 0; i < n; i++) {
            details[i] = row.details[static_cast<size_t>(i)];
        }
    }
    return true;
}

SteamAPICall_t ISteamUserStats::UploadLeaderboardScore(SteamLeaderboard_t handle, int method,
                                                       int32_t score, const int32_t* details,
                                                       int detailCount)
{
    State& s = state();
    Board* board = boardByHandle(handle);
    record("UploadLeaderboardScore %s %d %d", board != nullptr ? board->name.c_str() : "?",
           method, score);
    if (board == nullptr) {
        return 0;
    }
    const int n = details != nullptr ? std::clamp(detailCount, 0, 4) : 0;
    SteamStandIn::Upload upload{board->name, method, score, n, {}};
    if (n > 0) {
        std::memcpy(upload.details.data(), details, sizeof(int32_t) * static_cast<size_t>(n));
    }
    s.uploads.push_back(upload);

    // Times rank the smallest first, other scores the largest.
    const bool lowFirst = board->displayType == kSteamDisplaySeconds ||
                          board->displayType == kSteamDisplayMilliseconds;
    auto better = [&](int a, int b) { return lowFirst ? a < b : a > b; };
    auto& rows = board->rows;
    auto mine = std::find_if(rows.begin(), rows.end(),
                             [&](const auto& row) { return row.userId == s.userId; });
    const bool keep = mine != rows.end() && method == kSteamUploadKeepBest &&
                      !better(score, mine->score);
    if (!keep) {
        if (mine != rows.end()) {
            const int oldRank = mine->rank;
            rows.erase(mine);
            for (auto& row : rows) {
                row.rank -= row.rank > oldRank ? 1 : 0;
            }
        }
        int rank = 1;
        for (const auto& row : rows) {
            rank += better(score, row.score) ? 0 : 1;
        }
        for (auto& row : rows) {
            row.rank += row.rank >= rank ? 1 : 0;
        }
        SteamStandIn::Row row{s.userId, rank, score, n, {}};
        std::memcpy(row.details.data(), upload.details.data(), sizeof(int32_t) * 4);
        rows.push_back(row);
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.rank < b.rank; });
    }
    writeServiceFile();
    return postCall(LeaderboardScoreUploaded_t{1, handle, score});
}

// ---- controllers -------------------------------------------------------------------------

bool ISteamController::Init()
{
    state().controllerInitialised = true;
    record("ControllerInit");
    return true;
}

bool ISteamController::Shutdown()
{
    State& s = state();
    const bool was = s.controllerInitialised;
    s.controllerInitialised = false;
    record("ControllerShutdown");
    return was;
}

void ISteamController::RunFrame()
{
    ++state().controllerFrames;
}

int ISteamController::GetConnectedControllers(ControllerHandle_t* handles)
{
    const State& s = state();
    int n = 0;
    for (ControllerHandle_t handle : s.connectedOrder) {
        if (n == STEAM_CONTROLLER_MAX_COUNT) {
            break;
        }
        if (handles != nullptr) {
            handles[n] = handle;
        }
        ++n;
    }
    return n;
}

bool ISteamController::ShowBindingPanel(ControllerHandle_t controller)
{
    State& s = state();
    if (s.controllers.count(controller) == 0) {
        return false;
    }
    s.bindingPanels.push_back(controller);
    return true;
}

ControllerActionSetHandle_t ISteamController::GetActionSetHandle(const char* name)
{
    const State& s = state();
    auto found = name != nullptr ? s.actionSets.find(name) : s.actionSets.end();
    return found != s.actionSets.end() ? found->second : 0;
}

void ISteamController::ActivateActionSet(ControllerHandle_t controller, ControllerActionSetHandle_t set)
{
    State& s = state();
    auto c = s.controllers.find(controller);
    if (c != s.controllers.end()) {
        c->second.activeSet = set;
    }
}

ControllerDigitalActionHandle_t ISteamController::GetDigitalActionHandle(const char* name)
{
    const State& s = state();
    auto found = name != nullptr ? s.actions.find(name) : s.actions.end();
    return found != s.actions.end() ? found->second : 0;
}

ControllerDigitalActionData_t ISteamController::GetDigitalActionData(ControllerHandle_t controller,
                                                                     ControllerDigitalActionHandle_t action)
{
    const State& s = state();
    ControllerDigitalActionData_t data{false, false};
    auto c = s.controllers.find(controller);
    auto owner = s.actionOwners.find(action);
    if (c == s.controllers.end() || owner == s.actionOwners.end()) {
        return data;
    }
    data.bActive = c->second.activeSet != 0 && owner->second == c->second.activeSet;
    auto on = c->second.on.find(action);
    data.bState = on != c->second.on.end() && on->second;
    return data;
}

void ISteamController::TriggerHapticPulse(ControllerHandle_t controller, ESteamControllerPad pad,
                                          unsigned short durationMicroseconds)
{
    state().pulses.push_back(SteamStandIn::Pulse{controller, static_cast<int>(pad), durationMicroseconds});
}

// ---- the stand-in's own controls ---------------------------------------------------------

namespace SteamStandIn {

void startService(uint32_t appId, uint64_t userId, const std::string& personaName)
{
    State& s = state();
    s.running = true;
    s.loggedOn = true;
    s.appId = appId;
    s.userId = userId;
    s.personaName = personaName;
}

void setLoggedOn(bool loggedOn)
{
    state().loggedOn = loggedOn;
}

void addPerson(uint64_t userId, const std::string& personaName, int friendFlags)
{
    state().people[userId] = Person{personaName, friendFlags};
}

void defineStat(const std::string& name, int32_t value)
{
    state().stats[name] = value;
}

int32_t stat(const std::string& name)
{
    auto found = state().stats.find(name);
    return found != state().stats.end() ? found->second : 0;
}

bool hasStat(const std::string& name)
{
    return state().stats.count(name) != 0;
}

void defineAchievement(const Achievement& achievement)
{
    if (Achievement* old = findAchievement(achievement.key.c_str())) {
        *old = achievement;
    } else {
        state().achievements.push_back(achievement);
    }
}

const Achievement* achievement(const std::string& key)
{
    return findAchievement(key.c_str());
}

void setClock(uint32_t secondsSinceEpoch)
{
    state().clock = secondsSinceEpoch;
}

void defineBoard(const std::string& name, int displayType)
{
    State& s = state();
    Board& board = s.boards[name];
    if (board.handle == 0) {
        board.handle = s.nextBoardHandle++;
        board.name = name;
    }
    board.displayType = displayType;
}

void addRow(const std::string& boardName, uint64_t userId, int rank, int score,
            const std::string& details)
{
    defineBoard(boardName, state().boards.count(boardName) != 0
                               ? state().boards[boardName].displayType
                               : kSteamDisplayNumeric);
    Board& board = state().boards[boardName];
    Row row{userId, rank, score, details.empty() ? 0 : 4, {}};
    std::memcpy(row.details.data(), details.data(), std::min<size_t>(details.size(), 16));
    board.rows.push_back(row);
    std::stable_sort(board.rows.begin(), board.rows.end(),
                     [](const Row& a, const Row& b) { return a.rank < b.rank; });
}

std::vector<Row> rows(const std::string& board)
{
    auto found = state().boards.find(board);
    return found != state().boards.end() ? found->second.rows : std::vector<Row>{};
}

const std::vector<Upload>& uploads()
{
    return state().uploads;
}

void failInit(bool on)
{
    state().failInit = on;
}

void failGet(bool on)
{
    state().failGet = on;
}

void failSet(bool on)
{
    state().failSet = on;
}

void failStore(bool on)
{
    state().failStore = on;
}

void setReceivedResult(int code)
{
    state().receivedResult = code;
}

void setStoredResult(int code)
{
    state().storedResult = code;
}

void setCallbackGameId(uint64_t gameId)
{
    state().callbackGameId = gameId;
}

void failIO(bool on)
{
    state().failIO = on;
}

void zeroCallHandles(bool on)
{
    state().zeroCallHandles = on;
}

const std::vector<std::string>& calls()
{
    return state().calls;
}

void clearCalls()
{
    state().calls.clear();
}

int waitingAnswers()
{
    return static_cast<int>(state().waiting.size());
}

void defineActionSet(const std::string& set, const std::vector<std::string>& actionNames)
{
    State& s = state();
    auto found = s.actionSets.find(set);
    const ControllerActionSetHandle_t setHandle =
        found != s.actionSets.end() ? found->second : s.actionSets.size() + 1;
    s.actionSets[set] = setHandle;
    for (const std::string& name : actionNames) {
        if (s.actions.count(name) == 0) {
            const ControllerDigitalActionHandle_t handle = s.actions.size() + 1;
            s.actions[name] = handle;
        }
        s.actionOwners[s.actions[name]] = setHandle;
    }
}

void connectController(uint64_t handle)
{
    State& s = state();
    if (handle == 0 || s.controllers.count(handle) != 0) {
        return;
    }
    s.controllers[handle] = State::Controller();
    s.connectedOrder.push_back(handle);
}

void disconnectController(uint64_t handle)
{
    State& s = state();
    s.controllers.erase(handle);
    s.connectedOrder.erase(std::remove(s.connectedOrder.begin(), s.connectedOrder.end(), handle),
                           s.connectedOrder.end());
}

void setAction(uint64_t controller, const std::string& action, bool on)
{
    State& s = state();
    auto c = s.controllers.find(controller);
    auto a = s.actions.find(action);
    if (c != s.controllers.end() && a != s.actions.end()) {
        c->second.on[a->second] = on;
    }
}

std::string activeActionSet(uint64_t controller)
{
    const State& s = state();
    auto c = s.controllers.find(controller);
    if (c == s.controllers.end()) {
        return "";
    }
    for (const auto& [name, handle] : s.actionSets) {
        if (handle == c->second.activeSet) {
            return name;
        }
    }
    return "";
}

bool controllerInitialised()
{
    return state().controllerInitialised;
}

int controllerFrames()
{
    return state().controllerFrames;
}

const std::vector<Pulse>& pulses()
{
    return state().pulses;
}

void clearPulses()
{
    state().pulses.clear();
}

const std::vector<uint64_t>& bindingPanels()
{
    return state().bindingPanels;
}

const std::vector<MiniDump>& miniDumps()
{
    return state().miniDumps;
}

void reset()
{
    state() = State();
}

}  // namespace SteamStandIn
