#pragma once
// Our own layer in place of the community service's client library (its
// library cannot be installed here). It offers the calls the game makes:
// start-up and the callback pump, callback and call-result registration, the
// signed-in user, friends, the application id, statistics, achievements,
// leaderboards and the controllers the service manages. Behind the calls is real state (SteamStandIn.h shows and
// sets it), so a game without the real service runs signed off: requests
// wait and nothing is lost.
//
// Promises the game relies on:
// - The interfaces of the context are null until SteamAPI_Init has
//   succeeded; the controller interface also needs the user signed on.
// - Answers (callbacks 1101 to 1103, call results 1104 to 1106) are only
//   delivered inside SteamAPI_RunCallbacks, each to whoever is registered
//   for it at that moment; an answer posted while the pump runs waits for
//   the next pump.
// - A call that answers later returns a call handle; 0 means nothing was
//   sent and no answer will come.
// - Texts handed out stay valid until the state they come from changes.
//
// Main thread only.

#include <cstdint>

using AppId_t = uint32_t;
using SteamAPICall_t = uint64_t;
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;

// Result codes carried by the answers.
enum SteamResult : int {
    kSteamResultOK = 1,
    kSteamResultFail = 2,
    kSteamResultInvalidParam = 8,  // also: the service reverted some values
};

// Which rows a leaderboard download asks for.
enum SteamLeaderboardRequest : int {
    kSteamRequestGlobal = 0,           // ranks start..end
    kSteamRequestGlobalAroundUser = 1, // the user's rank + start .. + end
    kSteamRequestFriends = 2,          // the user and the user's friends
};

enum SteamLeaderboardDisplay : int {
    kSteamDisplayNumeric = 1,
    kSteamDisplaySeconds = 2,
    kSteamDisplayMilliseconds = 3,
};

enum SteamUploadMethod : int {
    kSteamUploadKeepBest = 1,
    kSteamUploadForceUpdate = 2,
};

// Friend relation flags of HasFriend.
constexpr int kSteamFriendImmediate = 4;

// ---- answers -------------------------------------------------------------------
struct UserStatsReceived_t {
    static constexpr int kCallbackId = 1101;
    uint64_t gameId;
    int result;
    uint64_t userId;
};

struct UserStatsStored_t {
    static constexpr int kCallbackId = 1102;
    uint64_t gameId;
    int result;
};

struct UserAchievementStored_t {
    static constexpr int kCallbackId = 1103;
    uint64_t gameId;
    char name[128];
};

struct LeaderboardFindResult_t {
    static constexpr int kCallbackId = 1104;
    SteamLeaderboard_t board;  // 0 when not found
    uint8_t found;
};

struct LeaderboardScoresDownloaded_t {
    static constexpr int kCallbackId = 1105;
    SteamLeaderboard_t board;
    SteamLeaderboardEntries_t entries;
    int count;
};

struct LeaderboardScoreUploaded_t {
    static constexpr int kCallbackId = 1106;
    uint8_t success;
    SteamLeaderboard_t board;
    int score;
};

// One downloaded row.
struct LeaderboardEntry_t {
    uint64_t userId;
    int globalRank;
    int score;
    int detailCount;
};

// ---- callbacks and call results --------------------------------------------------
// What the pump delivers to. Registration only keeps a pointer: the object
// must unregister before it goes away (CCallback and CCallResult do).
class CCallbackBase {
public:
    virtual ~CCallbackBase() = default;
    // A callback's answer.
    virtual void run(void* answer) = 0;
    // A call result's answer with the input-output failure flag.
    virtual void run(void* answer, bool ioFailure, SteamAPICall_t call) = 0;
};

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
void SteamAPI_RegisterCallResult(CCallbackBase* result, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* result, SteamAPICall_t call);

// A member function of T that receives every answer of kind P while registered.
template <class T, class P>
class CCallback : public CCallbackBase {
public:
    using Handler = void (T::*)(P*);

    CCallback() = default;
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;
    ~CCallback() override { unregister(); }

    void registerWith(T* object, Handler handler)
    {
        unregister();
        _object = object;
        _handler = handler;
        SteamAPI_RegisterCallback(this, P::kCallbackId);
    }
    void unregister()
    {
        if (_object != nullptr) {
            SteamAPI_UnregisterCallback(this);
            _object = nullptr;
        }
    }

    void run(void* answer) override { (_object->*_handler)(static_cast<P*>(answer)); }
    void run(void* answer, bool, SteamAPICall_t) override { run(answer); }

private:
    T* _object = nullptr;
    Handler _handler = nullptr;
};

// A member function of T that receives the one answer of the call it waits
// for, with the input-output failure flag, and then forgets the call.
template <class T, class P>
class CCallResult : public CCallbackBase {
public:
    using Handler = void (T::*)(P*, bool);

    CCallResult() = default;
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;
    ~CCallResult() override { cancel(); }

    // Waits for call instead of whatever it waited for; a call of 0 leaves it
    // waiting for nothing.
    void set(SteamAPICall_t call, T* object, Handler handler)
    {
        cancel();
        if (call == 0) {
            return;
        }
        _call = call;
        _object = object;
        _handler = handler;
        SteamAPI_RegisterCallResult(this, call);
    }
    bool isActive() const { return _call != 0; }
    void cancel()
    {
        if (_call != 0) {
            SteamAPI_UnregisterCallResult(this, _call);
            _call = 0;
        }
    }

    void run(void* answer) override { run(answer, false, _call); }
    void run(void* answer, bool ioFailure, SteamAPICall_t call) override
    {
        if (call != _call || _call == 0) {
            return;
        }
        _call = 0;
        (_object->*_handler)(static_cast<P*>(answer), ioFailure);
    }

private:
    SteamAPICall_t _call = 0;
    T* _object = nullptr;
    Handler _handler = nullptr;
};

// ---- interfaces ----------------------------------------------------------------
class ISteamUser {
public:
    bool BLoggedOn();
    uint64_t GetSteamID();
};

class ISteamFriends {
public:
    // Null for a user the service knows nothing about.
    const char* GetFriendPersonaName(uint64_t userId);
    bool HasFriend(uint64_t userId, int friendFlags);
};

class ISteamUtils {
public:
    AppId_t GetAppID();
};

class ISteamUserStats {
public:
    // Statistics and achievements. The gets and sets answer false for a
    // name the game does not have; the values reach the service with
    // StoreStats.
    bool RequestCurrentStats();
    bool GetStat(const char* name, int32_t* value);
    bool SetStat(const char* name, int32_t value);
    bool StoreStats();
    bool GetAchievement(const char* name, bool* achieved);
    bool SetAchievement(const char* name);
    uint32_t GetNumAchievements();
    const char* GetAchievementName(uint32_t index);
    // "name", "desc" or "hidden" ("0" or "1"); null for an unknown key.
    const char* GetAchievementDisplayAttribute(const char* name, const char* key);
    bool GetAchievementAndUnlockTime(const char* name, bool* achieved, uint32_t* unlockTime);
    bool ResetAllStats(bool achievementsToo);

    // Leaderboards.
    SteamAPICall_t FindLeaderboard(const char* name);
    const char* GetLeaderboardName(SteamLeaderboard_t board);
    int GetLeaderboardDisplayType(SteamLeaderboard_t board);
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int request, int start,
                                              int end);
    // Writes at most maxDetails values to details.
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                       LeaderboardEntry_t* entry, int32_t* details,
                                       int maxDetails);
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int method, int32_t score,
                                          const int32_t* details, int detailCount);
};

// ---- controllers managed by the service ------------------------------------------
// The service turns each controller it manages into named digital actions,
// grouped in action sets; one set is active per controller at a time.
using ControllerHandle_t = uint64_t;
using ControllerActionSetHandle_t = uint64_t;
using ControllerDigitalActionHandle_t = uint64_t;

// GetConnectedControllers never writes more handles than this.
constexpr int STEAM_CONTROLLER_MAX_COUNT = 16;

struct ControllerDigitalActionData_t {
    bool bState;   // on
    bool bActive;  // the action belongs to the controller's active set
};

enum ESteamControllerPad : int {
    k_ESteamControllerPad_Left = 0,
    k_ESteamControllerPad_Right = 1,
};

class ISteamController {
public:
    bool Init();
    bool Shutdown();
    // Brings the controllers' states up to date.
    void RunFrame();
    // Writes the handles of the connected controllers; their number.
    int GetConnectedControllers(ControllerHandle_t* handles);
    bool ShowBindingPanel(ControllerHandle_t controller);
    // 0 for a name the game's configuration lacks.
    ControllerActionSetHandle_t GetActionSetHandle(const char* name);
    void ActivateActionSet(ControllerHandle_t controller, ControllerActionSetHandle_t set);
    ControllerDigitalActionHandle_t GetDigitalActionHandle(const char* name);
    ControllerDigitalActionData_t GetDigitalActionData(ControllerHandle_t controller,
                                                       ControllerDigitalActionHandle_t action);
    void TriggerHapticPulse(ControllerHandle_t controller, ESteamControllerPad pad,
                            unsigned short durationMicroseconds);
};

// The interface versions the game asks for.
constexpr const char* kSteamUserVersion = "SteamUser019";
constexpr const char* kSteamFriendsVersion = "SteamFriends015";
constexpr const char* kSteamUtilsVersion = "SteamUtils008";
constexpr const char* kSteamUserStatsVersion = "STEAMUSERSTATS_INTERFACE_VERSION011";
constexpr const char* kSteamControllerVersion = "SteamController004";

// The interfaces of the running service; each is null while it is not running.
class CSteamAPIContext {
public:
    ISteamUser* SteamUser() const { return _user; }
    ISteamFriends* SteamFriends() const { return _friends; }
    ISteamUtils* SteamUtils() const { return _utils; }
    ISteamUserStats* SteamUserStats() const { return _userStats; }
    ISteamController* SteamController() const { return _controller; }

private:
    friend const CSteamAPIContext& SteamInternal_ContextInit();
    ISteamUser* _user = nullptr;
    ISteamFriends* _friends = nullptr;
    ISteamUtils* _utils = nullptr;
    ISteamUserStats* _userStats = nullptr;
    ISteamController* _controller = nullptr;
};

// The context as it is now, with the interfaces of the versions above.
const CSteamAPIContext& SteamInternal_ContextInit();
// The interface of that version, or null when the service is not running or
// does not serve that version.
void* SteamInternal_FindInterface(const char* version);

// Connects to the service; false when it is not running.
bool SteamAPI_Init();
// Delivers the answers that are waiting.
void SteamAPI_RunCallbacks();

// ---- crash reports ------------------------------------------------------------------
// The comment that goes with the minidumps written after it.
void SteamAPI_SetMiniDumpComment(const char* comment);
// A minidump of the structured exception with this code (exceptionInfo: the
// system's exception pointers, may be null) for the build id. Works whether or
// not the service runs; the handler calls it on its way out of the process.
void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId);
