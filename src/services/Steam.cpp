// The community services: start-up and the pump, statistics and
// achievements, and the services that do nothing on this platform.
// Leaderboards are in Steam_leaderboards.cpp.
//
// Every stat or achievement request is a closure queued on the one
// Achievements object and run at the next successful statistics receipt,
// because the service only accepts changes once it has sent the user's
// current values.

#include "services/Steam.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "base/Kit_log.h"
#include "services/Steam_local.h"
#include "base/Words.h"
#include "steam/SteamApi.h"
#include "systems/InputSystem.h"

namespace steamlocal {

const CSteamAPIContext& context()
{
    return SteamInternal_ContextInit();
}

bool loggedOn()
{
    const CSteamAPIContext& c = context();
    return c.SteamUserStats() != nullptr && c.SteamUser() != nullptr &&
           c.SteamUser()->BLoggedOn();
}

}  // namespace steamlocal

namespace {

// Bounded copy, always terminated; "..." for a text the service did not give.
template <size_t N>
void copyText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text != nullptr ? text : "...");
}

class Achievements {
public:
    using Closure = std::function<void(ISteamUserStats&)>;

    Achievements()
    {
        ISteamUtils* utils = steamlocal::context().SteamUtils();
        appId = utils != nullptr ? utils->GetAppID() : 0;
        _received.registerWith(this, &Achievements::onUserStatsReceived);
        _stored.registerWith(this, &Achievements::onUserStatsStored);
        _achievementStored.registerWith(this, &Achievements::onAchievementStored);
    }

    uint64_t appId = 0;
    std::vector<Kit::Achievement> achievements;  // the list of the last receipt
    Kit::AchievementsFunc callback = nullptr;
    std::vector<Closure> queue;

    // Closure A. A counter whose value could not be read is left alone:
    // writing the amount alone would reset a lifetime total.
    static void addStat(ISteamUserStats& stats, const std::string& name, int amount)
    {
        int32_t current = 0;
        if (!stats.GetStat(name.c_str(), &current)) {
            Kit::log("[Steam] failed to get stat '%s'", name.c_str());
            return;
        }
        setStat(stats, name, current + amount);
    }

    // Closure B.
    static void setStat(ISteamUserStats& stats, const std::string& name, int value)
    {
        if (stats.SetStat(name.c_str(), value)) {
            Kit::log("[Steam] set stat '%s' to %d", name.c_str(), value);
        } else {
            Kit::log("[Steam] failed to set stat '%s'", name.c_str());
        }
        store(stats);
    }

    // Closure C. The unlock function announces the achievement, so it only
    // runs when the service took the unlock.
    static void set(ISteamUserStats& stats, const std::string& name, Kit::UnlockFunc unlocked)
    {
        bool wasUnlocked = false;
        if (!stats.GetAchievement(name.c_str(), &wasUnlocked)) {
            Kit::log("[Steam] failed to get achievement '%s'", name.c_str());
        }
        const bool set = stats.SetAchievement(name.c_str());
        if (!set) {
            Kit::log("[Steam] failed to set achievement '%s'", name.c_str());
        }
        store(stats);
        if (set && !wasUnlocked && unlocked != nullptr) {
            const int64_t type = Words::lookup(Words::kAchievements, name);
            if (static_cast<uint64_t>(type) <= 31) {
                unlocked(static_cast<AchievementType>(type));
            }
        }
    }

private:
    static void store(ISteamUserStats& stats)
    {
        if (!stats.StoreStats()) {
            Kit::log("[Steam] failed to store stats");
        }
    }

    void onUserStatsReceived(UserStatsReceived_t* answer)
    {
        if (answer == nullptr || answer->gameId != appId) {
            return;
        }
        if (answer->result != kSteamResultOK) {
            Kit::log("[Steam] request stats failed (error %d)", answer->result);
            return;
        }
        ISteamUserStats* stats = steamlocal::context().SteamUserStats();
        if (stats == nullptr) {
            return;
        }
        const uint32_t count = stats->GetNumAchievements();
        achievements.assign(count, Kit::Achievement{});
        int described = 0;
        for (uint32_t i = 0; i < count; i++) {
            Kit::Achievement& record = achievements[i];
            const char* key = stats->GetAchievementName(i);
            copyText(record.key, key);
            copyText(record.name, stats->GetAchievementDisplayAttribute(key, "name"));
            copyText(record.desc, stats->GetAchievementDisplayAttribute(key, "desc"));
            uint32_t time = 0;
            stats->GetAchievementAndUnlockTime(key, &record.achieved, &time);
            record.type = static_cast<int>(Words::lookup(Words::kAchievements, record.key));
            record.unlockTime = time;
            const char* hidden = stats->GetAchievementDisplayAttribute(key, "hidden");
            record.hidden = hidden != nullptr && std::strtol(hidden, nullptr, 10) != 0;
            if (record.name[0] != '\0' && record.desc[0] != '\0') {
                described++;
            }
        }
        Kit::log("[Steam] successfully loaded %d achievements", described);

        // Cleared before the call: the function may ask for the list again
        // (granting one achievement can complete the set), and that request
        // must wait for the next receipt, not be dropped.
        if (Kit::AchievementsFunc func = callback) {
            callback = nullptr;
            func(achievements.data(), static_cast<int>(count));
        }
        std::vector<Closure> now;
        now.swap(queue);
        for (Closure& closure : now) {
            closure(*stats);
        }
    }

    void onUserStatsStored(UserStatsStored_t* answer)
    {
        if (answer == nullptr || answer->gameId != appId) {
            return;
        }
        if (answer->result == kSteamResultOK) {
            Kit::log("[Steam] successfully stored stats");
        } else if (answer->result == kSteamResultInvalidParam) {
            Kit::log("[Steam] some stats were reverted");
        } else {
            Kit::log("[Steam] failed to store stats (%d)", answer->result);
        }
    }

    void onAchievementStored(UserAchievementStored_t* answer)
    {
        if (answer != nullptr && answer->gameId == appId) {
            Kit::log("[Steam] successfully set achievement");
        }
    }

    CCallback<Achievements, UserStatsReceived_t> _received;
    CCallback<Achievements, UserStatsStored_t> _stored;
    CCallback<Achievements, UserAchievementStored_t> _achievementStored;
};

std::unique_ptr<Achievements>& achievementsHolder()
{
    // Left alive at exit: the service's own state may be gone by then, and
    // the callbacks would unregister from it.
    static auto* achievements = new std::unique_ptr<Achievements>();
    return *achievements;
}

Achievements& _achievements()
{
    if (!achievementsHolder()) {
        achievementsHolder() = std::make_unique<Achievements>();
    }
    return *achievementsHolder();
}

// Steps 1 to 4 of every stat and achievement request: nothing during a
// replay, a word the service knows, the closure queued, current stats asked
// for when signed on.
void request(const Words::Table& table, int type, const char* kind,
             std::function<void(ISteamUserStats&, const std::string&)> closure)
{
    if (InputSystem::getPlaybackMode() == kPlaybackPlay) {
        return;
    }
    const std::string name = Words::reverseLookup(table, type);
    if (name.empty()) {
        Kit::log("[Steam] unknown %s %d", kind, type);
        return;
    }
    _achievements().queue.emplace_back(
        [name, closure = std::move(closure)](ISteamUserStats& stats) { closure(stats, name); });
    if (steamlocal::loggedOn()) {
        steamlocal::context().SteamUserStats()->RequestCurrentStats();
    }
}

}  // namespace

namespace steamlocal {

void forget()
{
    achievementsHolder().reset();
    forgetLeaderboards();
}

}  // namespace steamlocal

namespace Kit {

void communityLogin()
{
    const bool started = SteamAPI_Init();
    // The service's library writes to standard error, which the log holds:
    // its lines come before ours.
    std::fflush(stderr);
    log("[Steam] init %s", started ? "success" : "failed");
}

void communityUpdate()
{
    SteamAPI_RunCallbacks();
}

bool communityIsLoggedIn()
{
    return steamlocal::loggedOn();
}

const char* communityGetPlatformName()
{
    return "Steam";
}

const char* getProductRevision()
{
    return "1838";
}

void communityAddStat(StatType stat, int amount)
{
    request(Words::kStats, stat, "stat", [amount](ISteamUserStats& stats, const std::string& name) {
        Achievements::addStat(stats, name, amount);
    });
}

void communitySetStat(StatType stat, int value)
{
    request(Words::kStats, stat, "stat", [value](ISteamUserStats& stats, const std::string& name) {
        Achievements::setStat(stats, name, value);
    });
}

void communitySetStat(StatType, const std::string&) {}

void communitySetAchievement(AchievementType type, UnlockFunc unlocked)
{
    request(Words::kAchievements, type, "achievement",
            [unlocked](ISteamUserStats& stats, const std::string& name) {
                Achievements::set(stats, name, unlocked);
            });
}

void communityGetAchievements(AchievementsFunc func)
{
    _achievements().callback = func;
    if (steamlocal::loggedOn()) {
        steamlocal::context().SteamUserStats()->RequestCurrentStats();
    }
}

void communityReset()
{
    _achievements();
    if (!steamlocal::loggedOn()) {
        return;
    }
    log("[Steam] resetting all achievements and stats");
    if (!steamlocal::context().SteamUserStats()->ResetAllStats(true)) {
        log("[Steam] failed to reset stats");
    }
    if (steamlocal::loggedOn()) {
        steamlocal::context().SteamUserStats()->RequestCurrentStats();
    }
}

// ---- services that do nothing on this platform ----------------------------------------

void communitySetPresence(PresenceType) {}
void communityCheckFeatures() {}
void communitySetPrivate(bool) {}
void communityGetLeaderboardUser(LeaderboardType, LeaderboardFunc) {}
void startAnalytics() {}
void updateAnalytics() {}
void stopAnalytics() {}
void startLevelAnalytics(const std::string&) {}
void stopLevelAnalytics() {}
void addToLevelAnalytic(StatType) {}
void resetLevelAnalyticValues() {}
void keyboardOpen(KeyboardType, const std::string&) {}
bool keyboardDone()
{
    return false;
}
KeyboardType keyboardGetType()
{
    return 0;
}
std::string keyboardGetResult()
{
    return std::string();
}

}  // namespace Kit
