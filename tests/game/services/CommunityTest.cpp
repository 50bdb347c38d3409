// Statistics and achievements through Kit against our service layer. Each
// script runs in a fresh child process (the community objects live for the
// whole run) and is judged by the log it leaves: the layer's lines, what the
// callbacks saw, and the calls that reached the service.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/services/CommunityScript.h"

namespace {

// Checks statistics and achievements through Kit by comparing the log of a scripted run with a
// literal transcript. Requests made through Kit wait in the layer and ask the service for the
// current stats; when that receipt arrives in a later step, the waiting work runs against the
// service. signedOn prepares the service and logs in before a script, and SteamStandIn's switches
// then make single calls or answers fail. Steps matter: one pumpCommunity step delivers the
// receipts, the next delivers the results of what they started.
constexpr uint64_t kMe = gametest::kCommunityUser;
// The layer turns these numbers into the service's names: the logs show stat 1 as "kills" and 3 as
// "deaths", and achievement 1 as "sword" and 2 as "explorer". Stat 0 is used below as one without
// a name.
constexpr StatType kKills = 1;
constexpr StatType kDeaths = 3;
constexpr AchievementType kSword = 1;
constexpr AchievementType kExplorer = 2;

void logStats()
{
    // Reads the values held by the service itself, not through Kit, so it shows what really
    // arrived there.
    Kit::log("kills %d deaths %d", SteamStandIn::stat("kills"), SteamStandIn::stat("deaths"));
}

// A running service with a signed-on user, two stats and three achievements
// (one already unlocked, one without a display name); login done.
void signedOn()
{
    SteamStandIn::startService(480, kMe, "Me");
    // The start values must differ from 0 so that adding can be told from setting: adding 3 to
    // kills gives 13, and a reset to 0 is visible.
    SteamStandIn::defineStat("kills", 10);
    SteamStandIn::defineStat("deaths", 2);
    SteamStandIn::defineAchievement({"sword", "Sword", "Find the sword", false, false, 0});
    SteamStandIn::defineAchievement({"explorer", "Explorer", "See it all", true, true, 1600000000});
    // The empty display name keeps this one out of the "loaded 2 achievements" count, though lists
    // still hold all three.
    SteamStandIn::defineAchievement({"shop", "", "Buy something", false, false, 0});
    // Later than explorer's unlock time of 1600000000, so a fresh unlock can be told from one that
    // kept its old time.
    SteamStandIn::setClock(1700000000);
    Kit::communityLogin();
    // Removes the calls made while logging in, so that scripts see only those they cause.
    SteamStandIn::clearCalls();
}

std::string transcript(const std::function<void()>& script)
{
    return gametest::communityTranscript(signedOn, script);
}

void logUnlock(AchievementType type)
{
    Kit::log("unlocked %d", type);
}

TEST(Community, StatRequestsInOneStepRunTogetherAtTheFirstReceiptInCallOrder)
{
    EXPECT_EQ(transcript([] {
                  // Neither request touches a stat yet. Each only sends a RequestCurrentStats,
                  // which is why the first call line holds two of them and no SetStat.
                  Kit::communityAddStat(kKills, 3);
                  Kit::communitySetStat(kDeaths, 7);
                  gametest::logServiceCalls();
                  // Both receipts arrive in this step. The first runs the two waiting requests in
                  // call order, and the second finds nothing waiting and only logs its line.
                  // Adding reads the stat first, 10 + 3 = 13, while setting writes 7 without a
                  // GetStat.
                  gametest::pumpCommunity(1);
                  gametest::logServiceCalls();
                  // The results of the two StoreStats calls arrive one step after the calls, so
                  // the "stored" lines follow the call list.
                  gametest::pumpCommunity(1);
                  logStats();
              }),
              "[Steam] init success\n"
              "calls: RequestCurrentStats | RequestCurrentStats\n"
              "[Steam] successfully loaded 2 achievements\n"
              "[Steam] set stat 'kills' to 13\n"
              "[Steam] set stat 'deaths' to 7\n"
              "[Steam] successfully loaded 2 achievements\n"
              "calls: GetStat kills | SetStat kills 13 | StoreStats | SetStat deaths 7 | StoreStats\n"
              "[Steam] successfully stored stats\n"
              "[Steam] successfully stored stats\n"
              "kills 13 deaths 7\n");
}

TEST(Community, StatClosureOutcomes)
{
    // One way the service can answer an added stat. The switches run in the child after the login,
    // so they affect the request and not the set-up.
    struct Case {
        const char* name;
        std::function<void()> switches;
        const char* expected;  // after the init line
    };
    // The script adds 5 to kills at 10, so a write sends 15. After a failed read nothing may be
    // written, or the total of 10 would be replaced by a wrong one. A failed set is still followed
    // by StoreStats. A refused store is logged within the same step, whereas the stored results 8
    // and 2 come a step later; in those three cases the service already holds 15.
    const Case cases[] = {
        // A counter that cannot be read keeps its lifetime total.
        {"get fails", [] { SteamStandIn::failGet(true); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] failed to get stat 'kills'\n"
         "calls: GetStat kills\n"
         "kills 10 deaths 2\n"},
        {"set fails", [] { SteamStandIn::failSet(true); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] failed to set stat 'kills'\n"
         "calls: GetStat kills | SetStat kills 15 | StoreStats\n"
         "[Steam] successfully stored stats\n"
         "kills 10 deaths 2\n"},
        {"store refused", [] { SteamStandIn::failStore(true); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] set stat 'kills' to 15\n"
         "[Steam] failed to store stats\n"
         "calls: GetStat kills | SetStat kills 15 | StoreStats\n"
         "kills 15 deaths 2\n"},
        {"some reverted", [] { SteamStandIn::setStoredResult(8); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] set stat 'kills' to 15\n"
         "calls: GetStat kills | SetStat kills 15 | StoreStats\n"
         "[Steam] some stats were reverted\n"
         "kills 15 deaths 2\n"},
        {"store failed", [] { SteamStandIn::setStoredResult(2); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] set stat 'kills' to 15\n"
         "calls: GetStat kills | SetStat kills 15 | StoreStats\n"
         "[Steam] failed to store stats (2)\n"
         "kills 15 deaths 2\n"},
    };
    for (const Case& c : cases) {
        // The cases share one comparison, so the name in the trace is what tells which of them
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transcript([&] {
                      c.switches();
                      Kit::communityAddStat(kKills, 5);
                      // Drops the RequestCurrentStats sent by the add, so the call line starts
                      // with the work done at the receipt.
                      SteamStandIn::clearCalls();
                      // This step brings the receipt and runs the waiting add; the second step
                      // below brings the result of the store, if one was started.
                      gametest::pumpCommunity(1);
                      gametest::logServiceCalls();
                      gametest::pumpCommunity(1);
                      logStats();
                  }),
                  std::string("[Steam] init success\n") + c.expected);
    }
}

TEST(Community, AFailedOrForeignReceiptKeepsTheQueue)
{
    EXPECT_EQ(transcript([] {
                  // The receipt reports failure, so the add must stay queued. It is neither run on
                  // stats that were not loaded nor dropped.
                  SteamStandIn::setReceivedResult(2);
                  Kit::communityAddStat(kKills, 1);
                  gametest::pumpCommunity(1);
                  SteamStandIn::setReceivedResult(1);
                  // The service was started for game 480, so receipts for 12345 belong to another
                  // game. They are passed over without a log line, and the queue now holds two
                  // adds.
                  SteamStandIn::setCallbackGameId(12345);
                  Kit::communityAddStat(kKills, 1);
                  gametest::pumpCommunity(2);
                  Kit::log("-- right game");
                  SteamStandIn::setCallbackGameId(0);
                  // Needed only to send a new stats request, since receipts are what empty the
                  // queue. With a null function there is no list to report.
                  Kit::communityGetAchievements(nullptr);
                  // The receipt is for the right game again, so both kept adds run, each reading
                  // the stat anew: 10 to 11, then 11 to 12.
                  gametest::pumpCommunity(1);
                  logStats();
              }),
              "[Steam] init success\n"
              "[Steam] request stats failed (error 2)\n"
              "-- right game\n"
              "[Steam] successfully loaded 2 achievements\n"
              "[Steam] set stat 'kills' to 11\n"
              "[Steam] set stat 'kills' to 12\n"
              "kills 12 deaths 2\n");
}

TEST(Community, SignedOffRequestsWaitAndAreNotLost)
{
    // The service is there but the user is signed off: nothing is sent; the
    // second list request replaces the first.
    EXPECT_EQ(transcript([] {
                  SteamStandIn::setLoggedOn(false);
                  // Waits in the layer until a later receipt. The 14 in the expected log is the
                  // start value 10 plus this 4.
                  Kit::communityAddStat(kKills, 4);
                  Kit::communityGetAchievements([](Kit::Achievement*, int) { Kit::log("first list"); });
                  Kit::communityGetAchievements(
                      [](Kit::Achievement*, int count) { Kit::log("second list %d", count); });
                  // Unlike the requests above, a reset made while signed off is not kept. No
                  // "resetting" line appears, and kills later goes from 10 to 14 instead of
                  // starting at 0.
                  Kit::communityReset();
                  gametest::pumpCommunity(2);
                  gametest::logServiceCalls();
                  SteamStandIn::setLoggedOn(true);
                  // Signing on alone sends nothing here; this request does, and its receipt serves
                  // everything that waited. The list function runs first, then the stats in call
                  // order.
                  Kit::communitySetStat(kDeaths, 9);
                  gametest::pumpCommunity(1);
              }),
              "[Steam] init success\n"
              "calls:\n"
              "[Steam] successfully loaded 2 achievements\n"
              "second list 3\n"
              "[Steam] set stat 'kills' to 14\n"
              "[Steam] set stat 'deaths' to 9\n");

    // No service at all: the game runs on, and a list request never calls back.
    EXPECT_EQ(gametest::communityTranscript([] { Kit::communityLogin(); },
                         [] {
                             Kit::log("logged in %d", Kit::communityIsLoggedIn() ? 1 : 0);
                             // Without a service no receipt can arrive, so "list" must not appear
                             // in the log, however many steps follow.
                             Kit::communityGetAchievements(
                                 [](Kit::Achievement*, int) { Kit::log("list"); });
                             Kit::communityAddStat(kKills, 1);
                             gametest::pumpCommunity(3);
                             gametest::logServiceCalls();
                         }),
              "[Steam] init failed\n"
              "logged in 0\n"
              "calls:\n");

    // A service whose start-up is refused is absent too.
    EXPECT_EQ(gametest::communityTranscript(
                  [] {
                      SteamStandIn::startService(480, kMe, "Me");
                      // Must be set before the login below, which is where the start-up is tried.
                      // The outcome then matches that of no service at all.
                      SteamStandIn::failInit(true);
                      Kit::communityLogin();
                  },
                  [] { Kit::log("logged in %d", Kit::communityIsLoggedIn() ? 1 : 0); }),
              "[Steam] init failed\n"
              "logged in 0\n");
}

TEST(Community, ReplaysAndUnknownNamesReachNothing)
{
    EXPECT_EQ(transcript([] {
                  // While a replay plays, the calls below must leave no trace: no request, no log
                  // line, no unlock function. Otherwise watching a recording would change the
                  // player's stats again.
                  InputSystem::setPlaybackMode(kPlaybackPlay);
                  Kit::communityAddStat(kKills, 1);
                  Kit::communitySetStat(kDeaths, 1);
                  Kit::communitySetAchievement(kSword, logUnlock);
                  Kit::communityAddStat(0, 1);  // not even the unknown-stat line
                  gametest::pumpCommunity(2);
                  gametest::logServiceCalls();
                  // Recording is normal play, so requests reach the layer again and the unknown
                  // numbers now get their log lines.
                  InputSystem::setPlaybackMode(kPlaybackRecord);
                  Kit::communityAddStat(0, 1);
                  // One number above and one below the types in use. Both are refused by number at
                  // the call, so nothing is sent to the service and logUnlock does not run.
                  Kit::communitySetAchievement(32, logUnlock);
                  Kit::communitySetAchievement(-1, logUnlock);
                  gametest::pumpCommunity(2);
                  gametest::logServiceCalls();
                  logStats();
              }),
              "[Steam] init success\n"
              "calls:\n"
              "[Steam] unknown stat 0\n"
              "[Steam] unknown achievement 32\n"
              "[Steam] unknown achievement -1\n"
              "calls:\n"
              "kills 10 deaths 2\n");
}

TEST(Community, TheUnlockFunctionRunsOnlyForAGrantedNewUnlock)
{
    // One unlock attempt: the achievement, the service's behaviour and the log it must leave. The
    // last line of expected is the achieved flag and unlock time the service ends up with.
    struct Case {
        const char* name;
        AchievementType type;
        std::function<void()> switches;
        const char* expected;  // after the init line
    };
    // The function runs when the set succeeds and the achievement was not known to be unlocked.
    // Explorer is set and stored again, but without a notice and with its old time 1600000000. A
    // failed read does not count as unlocked, so sword is still announced.
    const Case cases[] = {
        {"new", kSword, [] {},
         "[Steam] successfully loaded 2 achievements\n"
         "unlocked 1\n"
         "calls: GetAchievement sword | SetAchievement sword | StoreStats\n"
         "[Steam] successfully set achievement\n"
         "[Steam] successfully stored stats\n"
         "sword 1 1700000000\n"},
        {"already unlocked", kExplorer, [] {},
         "[Steam] successfully loaded 2 achievements\n"
         "calls: GetAchievement explorer | SetAchievement explorer | StoreStats\n"
         "[Steam] successfully set achievement\n"
         "[Steam] successfully stored stats\n"
         "explorer 1 1600000000\n"},
        // Not granted: announcing it would show a notice for nothing.
        {"set fails", kSword, [] { SteamStandIn::failSet(true); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] failed to set achievement 'sword'\n"
         "calls: GetAchievement sword | SetAchievement sword | StoreStats\n"
         "[Steam] successfully stored stats\n"
         "sword 0 0\n"},
        {"get fails", kSword, [] { SteamStandIn::failGet(true); },
         "[Steam] successfully loaded 2 achievements\n"
         "[Steam] failed to get achievement 'sword'\n"
         "unlocked 1\n"
         "calls: GetAchievement sword | SetAchievement sword | StoreStats\n"
         "[Steam] successfully set achievement\n"
         "[Steam] successfully stored stats\n"
         "sword 1 1700000000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transcript([&] {
                      c.switches();
                      Kit::communitySetAchievement(c.type, logUnlock);
                      SteamStandIn::clearCalls();
                      // The unlock function runs in this step, right after the set call is
                      // accepted. The "successfully set" and "stored" lines come only with the
                      // answers in the next step.
                      gametest::pumpCommunity(1);
                      gametest::logServiceCalls();
                      gametest::pumpCommunity(1);
                      // Covers just the two types used in the table; a case with a third type
                      // would need its own key here.
                      const std::string key = c.type == kSword ? "sword" : "explorer";
                      const auto* a = SteamStandIn::achievement(key);
                      Kit::log("%s %d %u", key.c_str(), a->achieved ? 1 : 0, a->unlockTime);
                  }),
                  std::string("[Steam] init success\n") + c.expected);
    }
}

// Has the signature of a list function, so it can be handed to communityGetAchievements directly
// or called from another one.
void logList(Kit::Achievement* list, int count)
{
    for (int i = 0; i < count; i++) {
        const Kit::Achievement& a = list[i];
        // The type is the layer's own number, not the position in the list: shop is the third row
        // but prints 12. The time is cast because the type behind a 64-bit integer differs between
        // platforms, while %llu needs exactly unsigned long long.
        Kit::log("%d %s '%s' '%s' %d %d %llu", a.type, a.key, a.name, a.desc, a.achieved ? 1 : 0,
                 a.hidden ? 1 : 0, static_cast<unsigned long long>(a.unlockTime));
    }
}

TEST(Community, TheListHoldsEveryAchievementAndCountsTheDescribed)
{
    EXPECT_EQ(transcript([] {
                  // Asking again from inside the function is a new request
                  // for the next receipt, not lost in clearing the old one.
                  Kit::communityGetAchievements([](Kit::Achievement* list, int count) {
                      logList(list, count);
                      // Made while the first request is still being served. If the layer cleared
                      // its stored function after the call instead of before it, this one would be
                      // wiped and "again 3" would be missing.
                      Kit::communityGetAchievements(
                          [](Kit::Achievement*, int count) { Kit::log("again %d", count); });
                  });
                  gametest::pumpCommunity(1);
                  // Sends one more stats request, so two receipts arrive in the last step. The
                  // first serves the list and then this add, and the second has nothing left to
                  // do.
                  Kit::communityAddStat(kKills, 1);
                  gametest::pumpCommunity(1);
              }),
              "[Steam] init success\n"
              "[Steam] successfully loaded 2 achievements\n"
              "1 sword 'Sword' 'Find the sword' 0 0 0\n"
              "2 explorer 'Explorer' 'See it all' 1 1 1600000000\n"
              "12 shop '' 'Buy something' 0 0 0\n"
              "[Steam] successfully loaded 2 achievements\n"
              "again 3\n"
              "[Steam] set stat 'kills' to 11\n"
              "[Steam] successfully loaded 2 achievements\n");
}

TEST(Community, ResetClearsEverythingAndRebuildsTheList)
{
    EXPECT_EQ(transcript([] {
                  // Asked for before the reset but answered after it, so the list must show the
                  // cleared state.
                  Kit::communityGetAchievements(logList);
                  // The reset reaches the service at once, without waiting for a receipt, and is
                  // followed by a fresh stats request. The 1 after ResetAllStats asks for
                  // achievements to be cleared as well.
                  Kit::communityReset();
                  gametest::logServiceCalls();
                  // Both requests are answered, but the list is printed only at the first receipt.
                  // Explorer is then locked with time 0 and still hidden, since a reset clears
                  // progress and not descriptions.
                  gametest::pumpCommunity(2);
                  // Both stats must be 0, not the 10 and 2 they were defined with.
                  logStats();
              }),
              "[Steam] init success\n"
              "[Steam] resetting all achievements and stats\n"
              "calls: RequestCurrentStats | ResetAllStats 1 | RequestCurrentStats\n"
              "[Steam] successfully loaded 2 achievements\n"
              "1 sword 'Sword' 'Find the sword' 0 0 0\n"
              "2 explorer 'Explorer' 'See it all' 0 1 0\n"
              "12 shop '' 'Buy something' 0 0 0\n"
              "[Steam] successfully loaded 2 achievements\n"
              "kills 0 deaths 0\n");
}

}  // namespace
