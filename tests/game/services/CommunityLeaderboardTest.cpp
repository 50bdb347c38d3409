// Leaderboards through Kit against our service layer: the find, download and
// upload chains of a board and the merged view. Each script runs in a fresh
// child process and is judged by the log it leaves, including what the
// view callbacks saw.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "game/services/CommunityScript.h"

#include "steam/SteamApi.h"

namespace {

// Drives Kit's leaderboard requests against SteamStandIn and compares the whole log of a run with
// a literal transcript. transcript() runs signedOn as set-up and then the script, and showView
// turns view callbacks into log lines, so layer messages, callbacks and service calls stand in one
// order that the tests check. Requests only start or queue work; answers arrive through
// gametest::pumpCommunity, so the number of steps decides how far a chain has come.
// gametest::logServiceCalls also empties the call list, so a later look shows only what was sent
// since.
constexpr uint64_t kMe = gametest::kCommunityUser;
// These numbers select boards by name inside the layer: the expected logs show 0 as "any", 1 as
// "hundred" and 2 as "score". Type 3 serves below as one without a board.
constexpr LeaderboardType kAny = 0;
constexpr LeaderboardType kHundred = 1;
constexpr LeaderboardType kScore = 2;

// "view type request start end count N: ranks", a separator as "|".
void showView(const Kit::Leaderboard& view, int)
{
    // The header prints view.count apart from the rows that follow. The count includes separators,
    // so two merged ranges of 20 and 19 rows read as count 40.
    std::string line = Kit::format("view %d %d %d %d count %d:", view.type, view.request, view.start,
                                   view.end, view.count);
    for (const Kit::LeaderboardEntry& row : view.rows) {
        // All three marks must hold for a separator. A row with only some of them is printed by
        // its rank, for example " 0", and so breaks the comparison instead of passing as "|".
        const bool separator = row.rank == 0 && row.id[0] == '\0' && std::strcmp(row.name, "...") == 0;
        line += separator ? " |" : " " + std::to_string(row.rank);
    }
    Kit::log("%s", line.c_str());
}

// Both ends are included and each number gets a leading space, just as showView writes rows:
// ranks(1, 3) is " 1 2 3". The text can therefore follow "count 20:" or " |" directly.
std::string ranks(int first, int last)
{
    std::string text;
    for (int rank = first; rank <= last; rank++) {
        text += " " + std::to_string(rank);
    }
    return text;
}

// Board "any" with ranks 1 to 200, the user at 159; two immediate friends at
// 3 and 160 and a friend of another kind at 5. Board "hundred" with ranks 5
// to 10. Login done.
void signedOn()
{
    // The service must run before communityLogin below, because a login without one logs "[Steam]
    // init failed" and leaves the user signed off.
    SteamStandIn::startService(480, kMe, "Me");
    // The ids match the rows added below, where a row's id is 1000 plus its rank: 1003 holds rank
    // 3 and 1160 rank 160. Cy at rank 5 has another relation, so he must be missing from the
    // friends download, which returns three rows: Ada, the user and Bo.
    SteamStandIn::addPerson(1003, "Ada", kSteamFriendImmediate);
    SteamStandIn::addPerson(1160, "Bo", kSteamFriendImmediate);
    SteamStandIn::addPerson(1005, "Cy", 1);
    SteamStandIn::defineBoard("any", kSteamDisplayNumeric);
    for (int rank = 1; rank <= 200; rank++) {
        // Scores fall as ranks rise, from 99999 at rank 1 to 99800 at rank 200. Rank 159 belongs
        // to the user, so no row has the id 1159.
        SteamStandIn::addRow("any", rank == 159 ? kMe : 1000 + rank, rank, 100000 - rank);
    }
    SteamStandIn::defineBoard("hundred", kSteamDisplayMilliseconds);
    // Starting at 5 leaves ranks 1 to 3 free for the rows that RowsCarryExactIdsNamesAndDetails
    // adds itself.
    for (int rank = 5; rank <= 10; rank++) {
        SteamStandIn::addRow("hundred", 2000 + rank, rank, 60000 + rank);
    }
    Kit::communityLogin();
    // Drops the calls made during set-up, so a script's first logServiceCalls shows its own calls.
    // The log is not cut, which is why the expected texts open with "[Steam] init success".
    SteamStandIn::clearCalls();
}

std::string transcript(const std::function<void()>& script)
{
    return gametest::communityTranscript(signedOn, script);
}

// What the leaderboard menu asks for when it opens on a board.
void openMenu(LeaderboardType type)
{
    Kit::communityGetLeaderboard(type, Kit::kLeaderboardGlobal, 1, 20, showView);
    // This range is relative to the user: -9 to 9 around rank 159 gives ranks 150 to 168, 19 rows.
    // The order of the three requests is also the order of their downloads.
    Kit::communityGetLeaderboard(type, Kit::kLeaderboardAroundUser, -9, 9, showView);
    Kit::communityGetLeaderboard(type, Kit::kLeaderboardFriends, 0, 10, showView);
}

TEST(CommunityLeaderboard, TheMenuChainMergesItsThreeRanges)
{
    const std::string top = ranks(1, 20);
    const std::string around = ranks(150, 168);
    EXPECT_EQ(transcript([] {
                  openMenu(kAny);
                  // Nothing has been pumped yet, so the board is still unknown to the layer and
                  // each of the three requests has sent its own find.
                  gametest::logServiceCalls();
                  // Three finds are out, but they must lead to a single "found" line and a single
                  // download. Another download here would mean that a repeated find answer had
                  // started the chain twice.
                  gametest::pumpCommunity(1);
                  gametest::logServiceCalls();
                  // Three of these steps deliver the downloads and the fourth finds nothing left.
                  // The view line after an answer already carries the range of the next request,
                  // hence "-9 9" beside the first 20 rows; after the last answer the friends range
                  // stays. The merged count is 20 + 1 separator + 19 = 40, while the layer's total
                  // of 39 leaves the separator out.
                  gametest::pumpCommunity(4);
              }),
              "[Steam] init success\n"
              "[Steam] loading leaderboard any, request 0, start 1, end 20\n"
              "[Steam] loading leaderboard any, request 1, start -9, end 9\n"
              "[Steam] loading leaderboard any, request 2, start 0, end 10\n"
              "calls: FindLeaderboard any | FindLeaderboard any | FindLeaderboard any\n"
              "[Steam] found leaderboard 'any' id 1\n"
              "view 0 0 1 20 count 0:\n"
              "calls: DownloadLeaderboardEntries any 0 1 20\n"
              "[Steam] loaded 20 entries from leaderboard 'any', total 20\n"
              "view 0 1 -9 9 count 20:" + top + "\n"
              "[Steam] loaded 19 entries from leaderboard 'any', total 39\n"
              "view 0 2 0 10 count 40:" + top + " |" + around + "\n"
              // Every friends row is held already: none added, all counted.
              "[Steam] loaded 3 entries from leaderboard 'any', total 39\n"
              "view 0 2 0 10 count 40:" + top + " |" + around + "\n");
}

TEST(CommunityLeaderboard, AFoundBoardKeepsOneDownloadInFlight)
{
    // The second visit of a run: the board is found, and each of the three
    // downloads must still be answered and merged, one after the other.
    const std::string merged = ranks(1, 20) + " |" + ranks(150, 168);
    const std::string log = transcript([] {
        openMenu(kAny);
        gametest::pumpCommunity(4);
        // Forgets the finds and downloads of the first visit, so the loop below lists only what
        // the second one sends.
        SteamStandIn::clearCalls();
        Kit::log("-- again");
        openMenu(kAny);
        // The first look shows only the download started by openMenu, since the other two requests
        // wait. Each step then answers one download and starts the next, and the fourth look finds
        // no call. Rows already held are not added twice, so the total stays 39.
        for (int i = 0; i < 4; i++) {
            gametest::logServiceCalls();
            gametest::pumpCommunity(1);
        }
    });
    const size_t again = log.find("-- again\n");
    // Must stop the test here: with npos, the substr below would throw std::out_of_range and hide
    // the log that this message prints.
    ASSERT_NE(again, std::string::npos) << log;
    EXPECT_EQ(log.substr(again),
              "-- again\n"
              "view 0 0 1 20 count 40:" + merged + "\n"
              "[Steam] loading leaderboard any, request 0, start 1, end 20\n"
              "view 0 0 1 20 count 40:" + merged + "\n"
              "[Steam] loading leaderboard any, request 1, start -9, end 9\n"
              "view 0 0 1 20 count 40:" + merged + "\n"
              "[Steam] loading leaderboard any, request 2, start 0, end 10\n"
              "calls: DownloadLeaderboardEntries any 0 1 20\n"
              "[Steam] loaded 20 entries from leaderboard 'any', total 39\n"
              "view 0 1 -9 9 count 40:" + merged + "\n"
              "calls: DownloadLeaderboardEntries any 1 -9 9\n"
              "[Steam] loaded 19 entries from leaderboard 'any', total 39\n"
              "view 0 2 0 10 count 40:" + merged + "\n"
              "calls: DownloadLeaderboardEntries any 2 0 10\n"
              "[Steam] loaded 3 entries from leaderboard 'any', total 39\n"
              "view 0 2 0 10 count 40:" + merged + "\n"
              "calls:\n");
}

TEST(CommunityLeaderboard, SeparatorsAndTheViewOfAnotherBoard)
{
    EXPECT_EQ(transcript([] {
                  // A first download that starts at rank 5 opens with a separator.
                  Kit::communityGetLeaderboard(kHundred, Kit::kLeaderboardGlobal, 5, 7, showView);
                  // One step answers the find and starts the download, the next delivers the rows.
                  // The view then counts 4 for three entries, because the separator standing for
                  // the ranks above 5 is counted too.
                  gametest::pumpCommunity(2);
                  // Another board empties the view at once.
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 1, 2, showView);
                  // The view line with count 0 comes before the new rows arrive, which shows that
                  // the rows of "hundred" are gone by then. Starting at rank 1 leaves no gap, so
                  // no separator is added.
                  gametest::pumpCommunity(2);
              }),
              "[Steam] init success\n"
              "[Steam] loading leaderboard hundred, request 0, start 5, end 7\n"
              "[Steam] found leaderboard 'hundred' id 2\n"
              "view 1 0 5 7 count 0:\n"
              "[Steam] loaded 3 entries from leaderboard 'hundred', total 3\n"
              "view 1 0 5 7 count 4: | 5 6 7\n"
              "[Steam] loading leaderboard any, request 0, start 1, end 2\n"
              "[Steam] found leaderboard 'any' id 1\n"
              "view 0 0 1 2 count 0:\n"
              "[Steam] loaded 2 entries from leaderboard 'any', total 2\n"
              "view 0 0 1 2 count 2: 1 2\n");
}

TEST(CommunityLeaderboard, RowsCarryExactIdsNamesAndDetails)
{
    EXPECT_EQ(transcript([] {
                  // Sixteen characters fill the detail bytes completely, leaving no room for a
                  // closing zero, and must still come back whole. The next two rows cover a short
                  // text and none at all.
                  SteamStandIn::addRow("hundred", kMe, 1, 59000, "ABCDEFGHIJKLMNOP");
                  SteamStandIn::addRow("hundred", 1003, 2, 59500, "abc");
                  SteamStandIn::addRow("hundred", 1005, 3, 59900);
                  // The callback also runs on the still empty view once the board is found. The
                  // loop then logs nothing, so the expected text has no line between "found" and
                  // "loaded".
                  Kit::communityGetLeaderboard(kHundred, Kit::kLeaderboardGlobal, 1, 3,
                                               [](const Kit::Leaderboard& view, int) {
                                                   for (const Kit::LeaderboardEntry& r : view.rows) {
                                                       // The id is printed as text, and the user's is wider
                                                       // than 32 bits, so a shortened id would show. Ada
                                                       // counts as a friend and Cy, with his other
                                                       // relation, does not.
                                                       Kit::log("%s %s '%s' %d %d %d me %d friend %d",
                                                                r.id, r.name, r.detailsText().c_str(),
                                                                r.rank, r.score, r.format, r.isMe,
                                                                r.isFriend);
                                                   }
                                               });
                  gametest::pumpCommunity(2);
              }),
              "[Steam] init success\n"
              "[Steam] loading leaderboard hundred, request 0, start 1, end 3\n"
              "[Steam] found leaderboard 'hundred' id 2\n"
              "[Steam] loaded 3 entries from leaderboard 'hundred', total 3\n"
              "76561197960287930 Me 'ABCDEFGHIJKLMNOP' 1 59000 1 me 1 friend 0\n"
              "1003 Ada 'abc' 2 59500 1 me 0 friend 1\n"
              "1005 Cy '' 3 59900 1 me 0 friend 0\n");
}

TEST(CommunityLeaderboard, UploadsSendSixteenDetailBytes)
{
    EXPECT_EQ(transcript([] {
                  // Asked for before the board is defined. The upload must be kept until the board
                  // is found and then go out first, ahead of the three later ones.
                  Kit::communitySetLeaderboard(kScore, 7, "x");
                  SteamStandIn::defineBoard("score", kSteamDisplayNumeric);
                  // Twenty letters go in and the upload must carry the first sixteen, A to P, as
                  // four details of four bytes.
                  Kit::communitySetLeaderboard(kScore, 500, "ABCDEFGHIJKLMNOPQRST");
                  Kit::communitySetLeaderboard(kScore, 400, "abc");
                  // Without a text the upload still sends four details, all zero, so it prints as
                  // sixteen dots.
                  Kit::communitySetLeaderboard(kScore, 300, nullptr);
                  // Refused at the call itself: its "unknown leaderboard 3" line stands before the
                  // "found" line, which needs a step, and no upload follows from it.
                  Kit::communitySetLeaderboard(3, 300, nullptr);
                  // One step for the find and one for each of the four uploads. The uploading and
                  // success lines alternate because the next upload starts only after the previous
                  // one was answered.
                  gametest::pumpCommunity(5);
                  for (const auto& upload : SteamStandIn::uploads()) {
                      std::string bytes;
                      for (uint8_t b : upload.details) {
                          // A zero byte would end the text early at the %s below, so it is shown
                          // as a dot, which also makes the padding visible.
                          bytes += b != 0 ? static_cast<char>(b) : '.';
                      }
                      Kit::log("%s %d %d %d %s", upload.board.c_str(), upload.method, upload.score,
                               upload.detailCount, bytes.c_str());
                  }
              }),
              "[Steam] init success\n"
              "[Steam] unknown leaderboard 3\n"
              "[Steam] found leaderboard 'score' id 3\n"
              "[Steam] uploading score to leaderboard 'score'\n"
              "[Steam] successfully uploaded to leaderboard 'score'\n"
              "[Steam] uploading score to leaderboard 'score'\n"
              "[Steam] successfully uploaded to leaderboard 'score'\n"
              "[Steam] uploading score to leaderboard 'score'\n"
              "[Steam] successfully uploaded to leaderboard 'score'\n"
              "[Steam] uploading score to leaderboard 'score'\n"
              "[Steam] successfully uploaded to leaderboard 'score'\n"
              "score 1 7 4 x...............\n"
              "score 1 500 4 ABCDEFGHIJKLMNOP\n"
              "score 1 400 4 abc.............\n"
              "score 1 300 4 ................\n");
}

TEST(CommunityLeaderboard, AnUploadShowsTheViewWhenItStartsButNotWhenItEnds)
{
    EXPECT_EQ(transcript([] {
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 1, 2, showView);
                  gametest::pumpCommunity(2);
                  Kit::log("-- upload");
                  // The board is already found, so the upload starts within this call, and the
                  // view callback runs with its rows unchanged. The answer in the steps below logs
                  // success but brings no further view line.
                  Kit::communitySetLeaderboard(kAny, 100500, "seed");
                  gametest::pumpCommunity(2);
              }),
              "[Steam] init success\n"
              "[Steam] loading leaderboard any, request 0, start 1, end 2\n"
              "[Steam] found leaderboard 'any' id 1\n"
              "view 0 0 1 2 count 0:\n"
              "[Steam] loaded 2 entries from leaderboard 'any', total 2\n"
              "view 0 0 1 2 count 2: 1 2\n"
              "-- upload\n"
              "[Steam] uploading score to leaderboard 'any'\n"
              "view 0 0 1 2 count 2: 1 2\n"
              "[Steam] successfully uploaded to leaderboard 'any'\n");
}

TEST(CommunityLeaderboard, FailuresStopTheChainUntilTheNextRequest)
{
    EXPECT_EQ(transcript([] {
                  // Signed off: the request waits and only logs its line.
                  SteamStandIn::setLoggedOn(false);
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 1, 1, showView);
                  // Steps alone do not revive a request made while signed off, so the call list
                  // stays empty. The request is kept and runs later, once the chain starts again.
                  gametest::pumpCommunity(2);
                  gametest::logServiceCalls();
                  // A find lost on the way: logged, the requests wait.
                  SteamStandIn::setLoggedOn(true);
                  SteamStandIn::failIO(true);
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 2, 2, showView);
                  // The failure switch stays on from the request until this step has answered it,
                  // and is turned off only afterwards. The same order is used for the lost
                  // download below.
                  gametest::pumpCommunity(1);
                  SteamStandIn::failIO(false);
                  gametest::logServiceCalls();
                  // A handle of 0 binds nothing.
                  SteamStandIn::zeroCallHandles(true);
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 3, 3, showView);
                  // The find did reach the service, as the call list shows, but its answer is not
                  // picked up: neither a "found" nor a "failed" line appears.
                  gametest::pumpCommunity(1);
                  SteamStandIn::zeroCallHandles(false);
                  gametest::logServiceCalls();
                  // The next request restarts the chain, and all that waited runs.
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 4, 4, showView);
                  // One step for the find and four for the downloads of ranks 1 to 4, in the order
                  // they were asked for. The last view line repeats the range "4 4" because no
                  // further request replaces it.
                  gametest::pumpCommunity(5);
                  // A download lost on the way: no line, no callback; the next
                  // request moves on.
                  SteamStandIn::failIO(true);
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 5, 5, showView);
                  gametest::pumpCommunity(1);
                  SteamStandIn::failIO(false);
                  Kit::log("-- lost");
                  Kit::communityGetLeaderboard(kAny, Kit::kLeaderboardGlobal, 6, 6, showView);
                  // Rank 5 was lost and is not asked for again, so rank 6 leaves a gap after rank
                  // 4. The view shows a separator there and counts 6, against a total of 5
                  // entries.
                  gametest::pumpCommunity(2);
                  // A board the service does not have.
                  Kit::communityGetLeaderboard(kScore, Kit::kLeaderboardGlobal, 1, 1, showView);
                  // signedOn defines no "score" board, so the find comes back without one. No view
                  // line is expected: the callback does not run for a board that was not found.
                  gametest::pumpCommunity(2);
              }),
              "[Steam] init success\n"
              "[Steam] loading leaderboard any, request 0, start 1, end 1\n"
              "calls:\n"
              "[Steam] loading leaderboard any, request 0, start 2, end 2\n"
              "[Steam] failed to load leaderboard 'any'\n"
              "calls: FindLeaderboard any\n"
              "[Steam] loading leaderboard any, request 0, start 3, end 3\n"
              "calls: FindLeaderboard any\n"
              "[Steam] loading leaderboard any, request 0, start 4, end 4\n"
              "[Steam] found leaderboard 'any' id 1\n"
              "view 0 0 1 1 count 0:\n"
              "[Steam] loaded 1 entries from leaderboard 'any', total 1\n"
              "view 0 0 2 2 count 1: 1\n"
              "[Steam] loaded 1 entries from leaderboard 'any', total 2\n"
              "view 0 0 3 3 count 2: 1 2\n"
              "[Steam] loaded 1 entries from leaderboard 'any', total 3\n"
              "view 0 0 4 4 count 3: 1 2 3\n"
              "[Steam] loaded 1 entries from leaderboard 'any', total 4\n"
              "view 0 0 4 4 count 4: 1 2 3 4\n"
              "view 0 0 5 5 count 4: 1 2 3 4\n"
              "[Steam] loading leaderboard any, request 0, start 5, end 5\n"
              "-- lost\n"
              "view 0 0 6 6 count 4: 1 2 3 4\n"
              "[Steam] loading leaderboard any, request 0, start 6, end 6\n"
              "[Steam] loaded 1 entries from leaderboard 'any', total 5\n"
              "view 0 0 6 6 count 6: 1 2 3 4 | 6\n"
              "[Steam] loading leaderboard score, request 0, start 1, end 1\n"
              "[Steam] failed to load leaderboard '...'\n");
}

}  // namespace
