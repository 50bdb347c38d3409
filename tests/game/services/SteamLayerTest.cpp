// Our community-service layer on its own: start-up, the pump, registration,
// statistics and leaderboard rows, and the switches that make calls fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "steam/SteamApi.h"
#include "steam/SteamStandIn.h"
#include "support/TestSupport.h"

namespace {

// Drives the community layer through the calls a game makes and uses SteamStandIn to set up the
// service behind them and to inspect what arrived. The usual path is to define data, start the
// service, call SteamAPI_Init, make a request, and then run SteamAPI_RunCallbacks, which hands
// waiting answers to the registered Listener. Values set directly, such as stats and scores, can
// be seen without the pump. The service state is global, so the fixture resets it around each
// test, and switches such as failIO stay on until they are changed or reset.
constexpr uint32_t kApp = 480;
constexpr uint64_t kMe = 76561197960287930ull;

class SteamLayer : public ::testing::Test {
protected:
    void SetUp() override { SteamStandIn::reset(); }
    void TearDown() override { SteamStandIn::reset(); }

    // Fetches the context anew on each call, so it also works after a reset and a second init. The
    // pointer is null before a successful init, so call it only after one.
    ISteamUserStats& stats() { return *SteamInternal_ContextInit().SteamUserStats(); }
    void start()
    {
        // The service has to run before the init, which otherwise fails and hands out no
        // interfaces.
        SteamStandIn::startService(kApp, kMe, "Me");
        ASSERT_TRUE(SteamAPI_Init());
    }
};

// Records what reaches it, as the game's handlers would.
struct Listener {
    std::vector<std::string> heard;
    SteamLeaderboard_t board = 0;
    // Holds the last download's answer, so its entries handle can be used once the pump has
    // returned.
    LeaderboardScoresDownloaded_t downloaded{};
    CCallback<Listener, UserStatsStored_t> stored;
    CCallResult<Listener, LeaderboardFindResult_t> find;
    CCallResult<Listener, LeaderboardScoresDownloaded_t> download;

    void onStored(UserStatsStored_t* answer)
    {
        // The texts carry the raw numbers, so "stored 480 1" means game id 480 with result 1.
        heard.push_back("stored " + std::to_string(answer->gameId) + " " +
                        std::to_string(answer->result));
    }
    void onFind(LeaderboardFindResult_t* answer, bool ioFailure)
    {
        // The failure flag is added to the text and does not replace the found value, so a test
        // can see both.
        heard.push_back("find " + std::to_string(answer->found) + (ioFailure ? " io" : ""));
        board = answer->board;
    }
    void onDownload(LeaderboardScoresDownloaded_t* answer, bool ioFailure)
    {
        heard.push_back("download " + std::to_string(answer->count) + (ioFailure ? " io" : ""));
        downloaded = *answer;
    }
};

static_assert(!std::is_copy_constructible_v<CCallback<Listener, UserStatsStored_t>>,
              "a registered callback must not be copied: the copy would not be registered");
static_assert(!std::is_copy_constructible_v<CCallResult<Listener, LeaderboardFindResult_t>>,
              "a waiting call result must not be copied");

TEST_F(SteamLayer, InterfacesExistOnlyAfterASuccessfulInit)
{
    struct Case {
        const char* name;
        bool service;
        bool failInit;
        bool started;
    };
    const Case cases[] = {
        {"no service", false, false, false},
        {"init refused", true, true, false},
        {"running", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's service and its failInit switch, so that no row depends on the
        // one before.
        SteamStandIn::reset();
        if (c.service) {
            SteamStandIn::startService(kApp, kMe, "Me");
        }
        // Tells a refused init from a missing service: in the second row the service runs and the
        // init must still fail.
        SteamStandIn::failInit(c.failInit);
        EXPECT_EQ(SteamAPI_Init(), c.started);
        const CSteamAPIContext& context = SteamInternal_ContextInit();
        EXPECT_EQ(context.SteamUser() != nullptr, c.started);
        EXPECT_EQ(context.SteamFriends() != nullptr, c.started);
        EXPECT_EQ(context.SteamUtils() != nullptr, c.started);
        EXPECT_EQ(context.SteamUserStats() != nullptr, c.started);
    }
    // The service is still running from the last row, so the null comes from the requested name
    // and not from a failed start.
    EXPECT_EQ(SteamInternal_FindInterface("SteamUser018"), nullptr);
    EXPECT_EQ(SteamInternal_ContextInit().SteamUtils()->GetAppID(), kApp);
    EXPECT_EQ(SteamInternal_ContextInit().SteamUser()->GetSteamID(), kMe);
}

TEST_F(SteamLayer, AnswersArriveOnlyInsideThePumpAndOnlyToTheRegistered)
{
    start();
    SteamStandIn::defineStat("kills", 4);
    Listener listener;
    listener.stored.registerWith(&listener, &Listener::onStored);

    ASSERT_TRUE(stats().StoreStats());
    // Nothing may be heard inside StoreStats itself: the answer waits in the queue, counted as 1,
    // until the pump runs.
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(SteamStandIn::waitingAnswers(), 1);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"stored 480 1"});

    // Result code and game id as switched; an unregistered listener hears nothing.
    SteamStandIn::setStoredResult(kSteamResultInvalidParam);
    SteamStandIn::setCallbackGameId(99);
    ASSERT_TRUE(stats().StoreStats());
    SteamAPI_RunCallbacks();
    // 99 is the switched game id and 8 the numeric value of kSteamResultInvalidParam.
    EXPECT_EQ(listener.heard.back(), "stored 99 8");
    listener.stored.unregister();
    ASSERT_TRUE(stats().StoreStats());
    SteamAPI_RunCallbacks();
    // Still the two earlier entries. The third answer was taken from the queue without a listener,
    // so it is dropped and not kept for a later registration.
    EXPECT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(SteamStandIn::waitingAnswers(), 0);
}

TEST_F(SteamLayer, ACallResultHearsOnlyTheCallItWaitsFor)
{
    start();
    SteamStandIn::defineBoard("any", kSteamDisplayNumeric);
    Listener listener;
    const SteamAPICall_t first = stats().FindLeaderboard("any");
    listener.find.set(first, &listener, &Listener::onFind);
    // Waiting for a second call drops the first one's answer.
    const SteamAPICall_t second = stats().FindLeaderboard("nothing");
    // The handle is what ties an answer to its waiter, so equal handles would make the next check
    // meaningless.
    ASSERT_NE(first, second);
    listener.find.set(second, &listener, &Listener::onFind);
    SteamAPI_RunCallbacks();
    // Both answers were queued, but only the second call's arrives. It says 0 because no board
    // called "nothing" was defined.
    EXPECT_EQ(listener.heard, std::vector<std::string>{"find 0"});
    // A call result serves one answer and is then idle; it has to be set again for the next call.
    EXPECT_FALSE(listener.find.isActive());

    SteamStandIn::failIO(true);
    listener.find.set(stats().FindLeaderboard("any"), &listener, &Listener::onFind);
    SteamAPI_RunCallbacks();
    // The board is still reported as found, so a handler has to look at the failure flag as well
    // as at the found field.
    EXPECT_EQ(listener.heard.back(), "find 1 io");

    SteamStandIn::zeroCallHandles(true);
    // A zero handle stands for a call that was never made, hence no answer is queued for it
    // either.
    EXPECT_EQ(stats().FindLeaderboard("any"), 0u);
    EXPECT_EQ(SteamStandIn::waitingAnswers(), 0);
}

TEST_F(SteamLayer, StatsAndAchievementsKeepTheirValues)
{
    start();
    SteamStandIn::defineStat("kills", 41);
    SteamStandIn::defineAchievement({"sword", "Sword", "Find it", false, false, 0});
    SteamStandIn::setClock(1700000000);

    int32_t value = 0;
    ASSERT_TRUE(stats().GetStat("kills", &value));
    EXPECT_EQ(value, 41);
    EXPECT_TRUE(stats().SetStat("kills", 42));
    // The new value can be read back at once, without StoreStats.
    EXPECT_EQ(SteamStandIn::stat("kills"), 42);
    // Setting an unknown stat fails and must not create it as a side effect.
    EXPECT_FALSE(stats().SetStat("nonsense", 1));
    EXPECT_FALSE(SteamStandIn::hasStat("nonsense"));

    ASSERT_TRUE(stats().SetAchievement("sword"));
    bool achieved = false;
    uint32_t time = 0;
    ASSERT_TRUE(stats().GetAchievementAndUnlockTime("sword", &achieved, &time));
    EXPECT_TRUE(achieved);
    // The unlock time comes from the clock set above, which makes it predictable.
    EXPECT_EQ(time, 1700000000u);
    // The attribute comes back as text, so false reads "0"; an unknown achievement gives null and
    // not an empty string.
    EXPECT_STREQ(stats().GetAchievementDisplayAttribute("sword", "hidden"), "0");
    EXPECT_EQ(stats().GetAchievementDisplayAttribute("shield", "name"), nullptr);

    SteamStandIn::failGet(true);
    SteamStandIn::failSet(true);
    EXPECT_FALSE(stats().GetStat("kills", &value));
    EXPECT_FALSE(stats().GetAchievement("sword", &achieved));
    EXPECT_FALSE(stats().SetStat("kills", 1));
    // Read through SteamStandIn because GetStat is switched to fail; the refused write of 1 has
    // left 42 in place.
    EXPECT_EQ(SteamStandIn::stat("kills"), 42);

    ASSERT_TRUE(stats().ResetAllStats(true));
    // The reset goes to 0 and not back to the 41 the stat was defined with. It also works while
    // the get and set switches are on.
    EXPECT_EQ(SteamStandIn::stat("kills"), 0);
    EXPECT_FALSE(SteamStandIn::achievement("sword")->achieved);

    // Signed off, nothing is asked nor stored.
    SteamStandIn::setLoggedOn(false);
    EXPECT_FALSE(stats().RequestCurrentStats());
    EXPECT_FALSE(stats().StoreStats());
}

TEST_F(SteamLayer, DownloadsChooseTheirRows)
{
    start();
    SteamStandIn::addPerson(2, "Friend", kSteamFriendImmediate);
    SteamStandIn::addPerson(3, "Stranger", 0);
    for (int rank = 1; rank <= 30; rank++) {
        // Thirty rows with falling scores: rank 12 belongs to the player, rank 25 to the friend,
        // and the rest to ids from 101 up. The stranger with id 3 has no row.
        const uint64_t user = rank == 12 ? kMe : rank == 25 ? 2 : 100 + rank;
        SteamStandIn::addRow("score", user, rank, 1000 - rank);
    }
    Listener listener;
    listener.find.set(stats().FindLeaderboard("score"), &listener, &Listener::onFind);
    SteamAPI_RunCallbacks();
    const SteamLeaderboard_t board = listener.board;
    ASSERT_STREQ(stats().GetLeaderboardName(board), "score");

    struct Case {
        int request;
        int start;
        int end;
        std::vector<int> ranks;
    };
    // The range means something different per request. Global takes ranks and is clipped at the
    // last row, so 29 to 40 gives two rows. Around the user it is an offset from rank 12, so -2 to
    // 1 gives 10 to 13. For friends the ranks are not cut by it: 25 is returned although the range
    // ends at 10, and the player's own row is included.
    const Case cases[] = {
        {kSteamRequestGlobal, 1, 3, {1, 2, 3}},
        {kSteamRequestGlobal, 29, 40, {29, 30}},
        {kSteamRequestGlobalAroundUser, -2, 1, {10, 11, 12, 13}},
        {kSteamRequestFriends, 0, 10, {12, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request * 100 + c.start);
        listener.download.set(stats().DownloadLeaderboardEntries(board, c.request, c.start, c.end),
                              &listener, &Listener::onDownload);
        ASSERT_TRUE(listener.download.isActive());
        SteamAPI_RunCallbacks();
        const LeaderboardScoresDownloaded_t* got = &listener.downloaded;
        EXPECT_EQ(got->board, board);
        std::vector<int> ranks;
        for (int i = 0; i < got->count; i++) {
            LeaderboardEntry_t entry{};
            int32_t details[4];
            // The rows are not in the answer itself; they are fetched one by one with its entries
            // handle and an index from 0.
            ASSERT_TRUE(stats().GetDownloadedLeaderboardEntry(got->entries, i, &entry, details, 4));
            ranks.push_back(entry.globalRank);
        }
        EXPECT_EQ(ranks, c.ranks);
        LeaderboardEntry_t entry{};
        // An index equal to the count is one past the last row and must be refused.
        EXPECT_FALSE(stats().GetDownloadedLeaderboardEntry(got->entries, got->count, &entry, nullptr, 0));
    }
}

TEST_F(SteamLayer, UploadsKeepTheBestScoreAndTheirDetailBytes)
{
    start();
    SteamStandIn::addRow("hundred", 5, 1, 900);
    SteamStandIn::addRow("hundred", 6, 2, 500);
    Listener listener;
    listener.find.set(stats().FindLeaderboard("hundred"), &listener, &Listener::onFind);
    SteamAPI_RunCallbacks();
    const SteamLeaderboard_t board = listener.board;
    ASSERT_NE(board, 0u);

    // Sixteen bytes fill exactly four 32-bit details, and the characters after "abc" are zero.
    // Copying with memcpy avoids reading a char array through an int pointer.
    const char text[16] = {'a', 'b', 'c'};
    int32_t details[4];
    std::memcpy(details, text, sizeof(details));
    EXPECT_NE(stats().UploadLeaderboardScore(board, kSteamUploadKeepBest, 700, details, 4), 0u);
    EXPECT_NE(stats().UploadLeaderboardScore(board, kSteamUploadKeepBest, 600, details, 4), 0u);
    // The upload record holds both calls, including the one whose score did not count.
    ASSERT_EQ(SteamStandIn::uploads().size(), 2u);
    EXPECT_EQ(std::memcmp(SteamStandIn::uploads()[0].details.data(), text, 16), 0);

    const auto rows = SteamStandIn::rows("hundred");
    // Two rows were there and the player adds one, as a second upload must not add another. 700
    // lies between 900 and 500, so it takes rank 2 and pushes the 500 down to rank 3.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].userId, kMe);  // 700 kept over the later 600
    EXPECT_EQ(rows[1].score, 700);
    EXPECT_EQ(rows[1].rank, 2);
    EXPECT_EQ(rows[2].rank, 3);
}

}  // namespace

namespace {

// A desktop without the client runs the service from a file, and what
// changes is written back to it with the controllers it names; a file
// naming no user starts nothing.
TEST_F(SteamLayer, AServiceFileStartsTheServiceAndKeepsWhatChanges)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("community.txt");
    testsupport::writeFile(path, "user\t42\tMe\n"
                                 "achievement\tsword\tBlade\tFind the sword\t0\t0\t0\n"
                                 "achievement\tshop\tShopper\tBuy\t1\t1\t1600000000\n"
                                 "board\tany\t3\n"
                                 "row\tany\t7\t1\t61000\tbike\n"
                                 "actionset\tInGameControls\tup,A\n"
                                 "actionset\tMenuControls\tmenu_A\n"
                                 "controller\t77\n"
                                 "controller\t78\n");
    // The variable is read by the init, so it has to be set first; no startService call is made in
    // this test.
    setenv("HALVARON_COMMUNITY_FILE", path.c_str(), 1);
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamInternal_ContextInit().SteamUser()->GetSteamID(), 42u);
    ASSERT_EQ(stats().GetNumAchievements(), 2u);
    bool achieved = false;
    uint32_t when = 0;
    ASSERT_TRUE(stats().GetAchievementAndUnlockTime("shop", &achieved, &when));
    EXPECT_TRUE(achieved);
    EXPECT_EQ(when, 1600000000u);
    EXPECT_EQ(SteamStandIn::rows("any").size(), 1u);
    auto* controllers = static_cast<ISteamController*>(SteamInternal_FindInterface(kSteamControllerVersion));
    ASSERT_NE(controllers, nullptr);
    // The call fills an array supplied by the caller, which is therefore given the maximum number
    // of places; the result tells how many are used.
    ControllerHandle_t handles[STEAM_CONTROLLER_MAX_COUNT] = {};
    ASSERT_EQ(controllers->GetConnectedControllers(handles), 2);
    EXPECT_EQ(handles[0], 77u);
    EXPECT_EQ(handles[1], 78u);
    // Handles count from 1 in file order. MenuControls is the second set, and menu_A is the third
    // action because the numbering runs on through the sets: up, A, menu_A.
    EXPECT_EQ(controllers->GetActionSetHandle("MenuControls"), 2u);
    EXPECT_EQ(controllers->GetDigitalActionHandle("menu_A"), 3u);

    SteamStandIn::setClock(1700000000);
    ASSERT_TRUE(stats().SetAchievement("sword"));
    ASSERT_TRUE(stats().StoreStats());
    // Read right after StoreStats, with no pump in between, so the file must already be written by
    // then.
    const std::string written = testsupport::readFile(path);
    // Only the last two fields have changed, to achieved and its time; the field before them, the
    // hidden mark, stays 0.
    EXPECT_NE(written.find("achievement\tsword\tBlade\tFind the sword\t0\t1\t1700000000\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("row\tany\t7\t1\t61000\tbike\n"), std::string::npos) << written;
    EXPECT_NE(written.find("actionset\tInGameControls\tup,A\nactionset\tMenuControls\tmenu_A\n"
                           "controller\t77\ncontroller\t78\n"),
              std::string::npos)
        << written;

    // The next run starts from what was written.
    SteamStandIn::reset();
    // The reset has emptied the memory but the variable is still set, so the state can only come
    // from the file.
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_TRUE(stats().GetAchievementAndUnlockTime("sword", &achieved, &when));
    EXPECT_TRUE(achieved);
    // Fetched again because the earlier pointer belongs to the service before the reset.
    controllers = static_cast<ISteamController*>(SteamInternal_FindInterface(kSteamControllerVersion));
    ASSERT_NE(controllers, nullptr);
    EXPECT_EQ(controllers->GetConnectedControllers(handles), 2);
    EXPECT_EQ(controllers->GetActionSetHandle("MenuControls"), 2u);

    SteamStandIn::reset();
    testsupport::writeFile(path, "achievement\tsword\tBlade\tFind\t0\t0\t0\n");
    EXPECT_FALSE(SteamAPI_Init()) << "no user, no service";
    // The environment outlives the test, so the variable is removed here; without it and without a
    // started service the last init has to fail.
    unsetenv("HALVARON_COMMUNITY_FILE");
    SteamStandIn::reset();
    EXPECT_FALSE(SteamAPI_Init());
}

}  // namespace

namespace {

// The crash handler's two calls: recorded, and written to the minidump file
// at once, since the process that makes them ends right after.
TEST_F(SteamLayer, MinidumpsAreRecordedWithTheirComment)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("dumps.txt");
    setenv("HALVARON_MINIDUMP_FILE", path.c_str(), 1);
    int pointers = 0;
    // No service is started here, so recording a dump must not depend on a successful init. This
    // first dump is also made before a comment is set and therefore carries an empty one.
    SteamAPI_WriteMiniDump(0xC0000094u, nullptr, 3);
    SteamAPI_SetMiniDumpComment("Halvaron minidump:\n");
    // The address only has to be non-null, since the record just keeps whether exception data were
    // given.
    SteamAPI_WriteMiniDump(0xC0000005u, &pointers, 0);
    unsetenv("HALVARON_MINIDUMP_FILE");

    const auto& dumps = SteamStandIn::miniDumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0].code, 0xC0000094u);
    EXPECT_EQ(dumps[0].buildId, 3u);
    EXPECT_FALSE(dumps[0].withException);
    EXPECT_EQ(dumps[0].comment, "");
    EXPECT_EQ(dumps[1].code, 0xC0000005u);
    EXPECT_TRUE(dumps[1].withException);
    EXPECT_EQ(dumps[1].comment, "Halvaron minidump:\n");
    // One line per dump: code, build id, exception flag and comment, with tabs between. The
    // comment's line break is written as a backslash and an n, so a dump never spreads over two
    // lines.
    EXPECT_EQ(testsupport::readFile(path), "minidump\t0xc0000094\t3\t0\t\n"
                                           "minidump\t0xc0000005\t0\t1\tHalvaron minidump:\\n\n");
}

}  // namespace
