#pragma once
// The community services: statistics, achievements and leaderboards. Their
// requests never block: each is queued, and the answers arrive only inside
// communityUpdate, which the main loop calls at the end of every step. While
// the service is absent or the user is signed off, requests wait (for the
// rest of the run, if need be) and nothing is lost.
//
// Statistics, achievements and boards are known to the service by their
// words in Words::kStats, kAchievements and kLeaderboards. Log lines begin
// "[Steam] ".
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Constants.h"

using PresenceType = int;  // 1 overworld, 2 dungeon, 3 swordless level, 4 ship
using KeyboardType = int;

namespace Kit {

// One achievement of the list handed to a communityGetAchievements function.
// A plain record; text fields are always terminated, "..." where the service
// gave no text.
struct Achievement {
    int type;  // AchievementType of key, 0 when the key is no word
    char key[64];
    char name[128];
    char desc[256];
    bool achieved;
    bool hidden;
    uint64_t unlockTime;
};

enum LeaderboardRequestType : int {
    kLeaderboardGlobal = 0,      // ranks start..end
    kLeaderboardAroundUser = 1,  // the user's rank + start .. + end
    kLeaderboardFriends = 2,     // the user's friends
};

// One row of a leaderboard view. A separator (a break in the ranks) is all
// zero but its name, "...".
struct LeaderboardEntry {
    int format;  // 1 when the board shows times
    char id[128];
    char name[128];
    // The four 32-bit detail values of the row, which carry the details text
    // of the upload. Not terminated when the text filled them: read them
    // with detailsText.
    char details[16];
    int rank;
    int score;
    bool isMe;
    bool isFriend;

    std::string detailsText() const;
};

// Every row of a board received during the run, merged, with separators;
// type, request and range of the latest download started.
struct Leaderboard {
    LeaderboardType type;
    LeaderboardRequestType request;
    int start;
    int end;
    int count;
    std::vector<LeaderboardEntry> rows;  // count rows
};

using AchievementsFunc = void (*)(Achievement* list, int count);
using UnlockFunc = void (*)(AchievementType type);
using LeaderboardFunc = void (*)(const Leaderboard& view, int unused);

// Connects to the service once at launch; logs "[Steam] init success" or
// "[Steam] init failed". Nothing is retried: each request tests the service.
void communityLogin();
// Delivers the service's waiting answers.
void communityUpdate();
bool communityIsLoggedIn();
const char* communityGetPlatformName();
const char* getProductRevision();

// Each of these asks the service for the current statistics and runs at the
// next successful receipt, in the order asked. Nothing happens while
// recorded input plays back.
void communityAddStat(StatType stat, int amount);
void communitySetStat(StatType stat, int value);
void communitySetStat(StatType stat, const std::string& value);  // not kept on this platform
// unlocked (may be null) is called with the type when this call newly
// unlocked the achievement.
void communitySetAchievement(AchievementType type, UnlockFunc unlocked);

// func is called once, at the next successful receipt, with the list; it
// replaces a function still waiting. The list belongs to the community layer
// until the next receipt: copy what is kept.
void communityGetAchievements(AchievementsFunc func);
// Resets every statistic and achievement of the user.
void communityReset();

// Downloads rows of a board. func is called with the view each time the
// board moves on: when the download starts and when its rows have arrived.
// The view belongs to the community layer: copy what is kept.
void communityGetLeaderboard(LeaderboardType type, LeaderboardRequestType request, int start,
                             int end, LeaderboardFunc func);
// Uploads a score, keeping the best, with up to 16 bytes of details text.
void communitySetLeaderboard(LeaderboardType type, int score, const char* details);

// Services the game calls that do nothing on this platform.
void communitySetPresence(PresenceType presence);
void communityCheckFeatures();
void communitySetPrivate(bool isPrivate);
void communityGetLeaderboardUser(LeaderboardType type, LeaderboardFunc func);
void startAnalytics();
void updateAnalytics();
void stopAnalytics();
void startLevelAnalytics(const std::string& level);
void stopLevelAnalytics();
void addToLevelAnalytic(StatType stat);
void resetLevelAnalyticValues();
void keyboardOpen(KeyboardType type, const std::string& text);
bool keyboardDone();
KeyboardType keyboardGetType();
std::string keyboardGetResult();

}  // namespace Kit
