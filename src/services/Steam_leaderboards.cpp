// Leaderboards: finding a board, downloading ranges of rows and merging them
// into one view per board, and uploading scores with a details text.
//
// Each board runs its requests one at a time, in the order asked: a find
// while the board is unknown, then the requests. A download or upload stays
// the only one in flight on its board and the next request starts from its
// answer, so the three ranges the menu asks for all arrive and merge.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "base/Kit_log.h"
#include "services/Steam.h"
#include "services/Steam_local.h"
#include "base/Words.h"
#include "steam/SteamApi.h"

namespace {

constexpr int kDetailBytes = 16;

class Leaderboards {
public:
    struct Board {
        std::string name;
        SteamLeaderboard_t handle = 0;
        Kit::LeaderboardFunc callback = nullptr;  // of the latest download started
        std::deque<std::function<void()>> pending;
        CCallResult<Leaderboards, LeaderboardFindResult_t> findResult;
        CCallResult<Leaderboards, LeaderboardScoreUploaded_t> uploadResult;
        CCallResult<Leaderboards, LeaderboardScoresDownloaded_t> downloadResult;
    };

    const int detailCount = 4;
    Kit::Leaderboard result{};
    std::map<LeaderboardType, std::vector<Kit::LeaderboardEntry>> entries;
    std::map<std::string, Board> boards;  // nodes stay put: call results point into them

    Board& board(const std::string& name)
    {
        Board& b = boards[name];
        b.name = name;
        return b;
    }

    void advance(Board& b)
    {
        if (b.handle == 0) {
            ISteamUserStats* stats = steamlocal::context().SteamUserStats();
            b.findResult.set(stats->FindLeaderboard(b.name.c_str()), this,
                             &Leaderboards::onFindLeaderboard);
        } else {
            runNext(b);
        }
    }

    // Starts what waits, until a download or an upload is in flight: a
    // second one would replace it, and its answer would never be heard.
    // The answer starts what follows.
    void startPending(Board& b)
    {
        while (!b.pending.empty() && !b.downloadResult.isActive() && !b.uploadResult.isActive()) {
            std::function<void()> next = std::move(b.pending.front());
            b.pending.pop_front();
            next();
        }
    }

    void runNext(Board& b)
    {
        startPending(b);
        if (b.callback != nullptr) {
            b.callback(result, 0);
        }
    }

    void getScores(Board& b, LeaderboardType type, Kit::LeaderboardRequestType request, int start,
                   int end, Kit::LeaderboardFunc func)
    {
        b.callback = func;
        result.type = type;
        result.request = request;
        result.start = start;
        result.end = end;
        const int platformRequest = request >= 0 && request <= 2 ? request : 0;
        ISteamUserStats* stats = steamlocal::context().SteamUserStats();
        if (stats == nullptr) {
            return;
        }
        b.downloadResult.set(stats->DownloadLeaderboardEntries(b.handle, platformRequest, start, end),
                             this, &Leaderboards::onDownloadScore);
    }

    void setScore(Board& b, int score, const std::string& details)
    {
        // The text rides in the four detail values: at most 16 bytes, the
        // rest zero, no terminator when it fills them.
        int32_t block[4] = {0, 0, 0, 0};
        std::memcpy(block, details.data(), std::min<size_t>(details.size(), kDetailBytes));
        Kit::log("[Steam] uploading score to leaderboard '%s'", b.name.c_str());
        ISteamUserStats* stats = steamlocal::context().SteamUserStats();
        if (stats == nullptr) {
            return;
        }
        b.uploadResult.set(stats->UploadLeaderboardScore(b.handle, kSteamUploadKeepBest, score, block,
                                                         detailCount),
                           this, &Leaderboards::onUploadScore);
    }

private:
    Board* boardWithHandle(SteamLeaderboard_t handle)
    {
        for (auto& [name, b] : boards) {
            if (handle != 0 && b.handle == handle) {
                return &b;
            }
        }
        return nullptr;
    }

    static std::string boardName(SteamLeaderboard_t handle)
    {
        const char* name = steamlocal::context().SteamUserStats()->GetLeaderboardName(handle);
        return name != nullptr ? name : "...";
    }

    void onFindLeaderboard(LeaderboardFindResult_t* answer, bool ioFailure)
    {
        if (answer == nullptr) {
            return;
        }
        const std::string name = boardName(answer->board);
        if (answer->found == 0 || ioFailure || name.empty()) {
            Kit::log("[Steam] failed to load leaderboard '%s'", name.c_str());
            return;
        }
        Board& b = board(name);
        b.handle = answer->board;
        Kit::log("[Steam] found leaderboard '%s' id %d", name.c_str(),
                 static_cast<int32_t>(static_cast<uint32_t>(b.handle)));
        runNext(b);
    }

    void onDownloadScore(LeaderboardScoresDownloaded_t* answer, bool ioFailure)
    {
        if (ioFailure || answer == nullptr) {
            return;
        }
        const CSteamAPIContext& context = steamlocal::context();
        ISteamUserStats* stats = context.SteamUserStats();
        ISteamFriends* friends = context.SteamFriends();
        const std::string name = boardName(answer->board);
        const auto type = static_cast<LeaderboardType>(Words::lookup(Words::kLeaderboards, name));
        const uint64_t me = context.SteamUser() != nullptr ? context.SteamUser()->GetSteamID() : 0;
        const int display = stats->GetLeaderboardDisplayType(answer->board);
        std::vector<Kit::LeaderboardEntry>& list = entries[type];

        int kept = 0;
        for (int i = 0; i < answer->count; i++) {
            Kit::LeaderboardEntry row{};
            LeaderboardEntry_t record{};
            int32_t details[4] = {0, 0, 0, 0};
            if (!stats->GetDownloadedLeaderboardEntry(answer->entries, i, &record, details,
                                                      detailCount)) {
                continue;  // nothing was read: no row to show
            }
            // Ids are 64-bit on every build; they are how rows are told apart.
            std::snprintf(row.id, sizeof(row.id), "%" PRIu64, record.userId);
            const char* persona =
                friends != nullptr ? friends->GetFriendPersonaName(record.userId) : nullptr;
            std::snprintf(row.name, sizeof(row.name), "%s", persona != nullptr ? persona : "...");
            row.isMe = record.userId == me;
            row.isFriend = friends != nullptr && friends->HasFriend(record.userId, kSteamFriendImmediate);
            row.rank = record.globalRank;
            row.score = record.score;
            if (record.detailCount > 0) {
                std::memcpy(row.details, details, sizeof(row.details));
            }
            row.format = display == kSteamDisplaySeconds || display == kSteamDisplayMilliseconds ? 1 : 0;
            if (row.id[0] == '\0' || row.name[0] == '\0') {
                continue;
            }
            kept++;
            const bool held = std::any_of(list.begin(), list.end(), [&](const Kit::LeaderboardEntry& r) {
                return std::strcmp(r.id, row.id) == 0;
            });
            if (!held) {
                list.push_back(row);
            }
        }
        Kit::log("[Steam] loaded %d entries from leaderboard '%s', total %d", kept, name.c_str(),
                 static_cast<int>(list.size()));

        result.type = type;
        result.rows.clear();
        int previous = 0;
        for (const Kit::LeaderboardEntry& row : list) {
            if (row.rank != previous + 1) {
                Kit::LeaderboardEntry separator{};
                std::snprintf(separator.name, sizeof(separator.name), "...");
                result.rows.push_back(separator);
            }
            result.rows.push_back(row);
            previous = row.rank;
        }
        result.count = static_cast<int>(result.rows.size());

        if (!name.empty()) {
            runNext(board(name));
        }
    }

    void onUploadScore(LeaderboardScoreUploaded_t* answer, bool ioFailure)
    {
        if (answer == nullptr) {
            return;
        }
        const std::string name = boardName(answer->board);
        if (answer->success != 0 && !ioFailure) {
            Kit::log("[Steam] successfully uploaded to leaderboard '%s'", name.c_str());
        } else {
            Kit::log("[Steam] failed to upload to leaderboard '%s'", name.c_str());
        }
        if (Board* b = boardWithHandle(answer->board)) {
            startPending(*b);
        }
    }
};

std::unique_ptr<Leaderboards>& leaderboardsHolder()
{
    // Left alive at exit: the service's own state may be gone by then, and
    // the callbacks would unregister from it.
    static auto* leaderboards = new std::unique_ptr<Leaderboards>();
    return *leaderboards;
}

Leaderboards& leaderboards()
{
    if (!leaderboardsHolder()) {
        leaderboardsHolder() = std::make_unique<Leaderboards>();
    }
    return *leaderboardsHolder();
}

// The board's name at the service, or "" after logging the unknown type.
std::string boardWord(LeaderboardType type)
{
    const std::string& name = Words::reverseLookup(Words::kLeaderboards, type);
    if (name.empty()) {
        Kit::log("[Steam] unknown leaderboard %d", type);
    }
    return name;
}

}  // namespace

namespace steamlocal {

void forgetLeaderboards()
{
    leaderboardsHolder().reset();
}

}  // namespace steamlocal

namespace Kit {

std::string LeaderboardEntry::detailsText() const
{
    return std::string(details, strnlen(details, sizeof(details)));
}

void communityGetLeaderboard(LeaderboardType type, LeaderboardRequestType request, int start,
                             int end, LeaderboardFunc func)
{
    const std::string name = boardWord(type);
    if (name.empty()) {
        return;
    }
    Leaderboards& lb = leaderboards();
    if (type != lb.result.type) {
        lb.result = Leaderboard{};
    }
    Leaderboards::Board& board = lb.board(name);
    board.pending.push_back([&lb, &board, type, request, start, end, func] {
        lb.getScores(board, type, request, start, end, func);
    });
    if (steamlocal::loggedOn()) {
        lb.advance(board);
    }
    log("[Steam] loading leaderboard %s, request %d, start %d, end %d", name.c_str(),
        static_cast<int>(request), start, end);
}

void communitySetLeaderboard(LeaderboardType type, int score, const char* details)
{
    const std::string name = boardWord(type);
    if (name.empty()) {
        return;
    }
    Leaderboards& lb = leaderboards();
    Leaderboards::Board& board = lb.board(name);
    const std::string text = details != nullptr ? details : "";
    board.pending.push_back([&lb, &board, score, text] { lb.setScore(board, score, text); });
    if (steamlocal::loggedOn()) {
        lb.advance(board);
    }
}

}  // namespace Kit
