// The achievement, leaderboard and sign-up screens on a real context
// against our community-service layer: answers queued by the service and
// delivered by the community update, the rows they build, the answers that
// come too late or for another screen, and the signed-off placeholder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "MenuScreenFixture.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "platform/GXApplication.h"
#include "services/Steam.h"
#include "services/Steam_testing.h"
#include "steam/SteamApi.h"
#include "steam/SteamStandIn.h"
#include "text/GXLabel.h"

namespace {

// Drives the community screens through Interface::get() and checks the entries each one leaves in
// choices. Tests that need a service call signOn, fill SteamStandIn with achievements, people or
// boards, show a screen, and then call Kit::communityUpdate, which is when queued answers replace
// the placeholder. Others build a Kit::Leaderboard by hand and pass it to leaderboardAsync, so
// they need no sign-on. SteamStandIn and steamlocal are reached through static calls and would
// outlive a test, so the fixture clears both before and after each one. kMe is the id signOn uses,
// and a board row with the same id counts as the player's own.
constexpr uint64_t kMe = 76561197960287930ull;

// Local time in UTC for the unlock times, restored afterwards.
class UtcZone {
public:
    UtcZone()
    {
        // The value is copied into a string at once, because the pointer getenv returns need not
        // survive the setenv below.
        if (const char* old = std::getenv("TZ")) {
            _old = old;
            _had = true;
        }
        setenv("TZ", "UTC", 1);
        // Changing the variable alone is not enough: tzset makes the C library read TZ again
        // before local times are formatted.
        tzset();
    }
    ~UtcZone()
    {
        // A TZ that was unset must become unset again; putting back an empty string would be a
        // different setting, hence the separate flag.
        if (_had) {
            setenv("TZ", _old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string _old;
    bool _had = false;
};

// The application whose browser the sign-up entry asks for: it only records.
class RecordingApp : public gx::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // Reports success without opening anything, and keeps each address in order, so a test can
    // check both the text and the number of requests.
    bool openURL(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class CommunityMenus : public gltest::MenuScreenFixture {
protected:
    void SetUp() override
    {
        MenuScreenFixture::SetUp();
        SteamStandIn::reset();
        steamlocal::forget();
        // The file has to be in place before loadStrings reads it. The bar in the reset question
        // marks a line break, so it shows as "Reset?" above "Sure".
        writeData("Strings-en.txt",
                  "menuLoading  Loading\nmenuDisconnectSteam  No Steam\nmenuBack  Back\nmenuNo  No\nmenuYes  Yes\n"
                  "menuAchievementsResetConfirm  Reset?|Sure\n");
        Game::loadStrings("en");
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the community state goes first, the menu fixture under it last.
        SteamStandIn::reset();
        steamlocal::forget();
        MenuScreenFixture::TearDown();
    }
    static void signOn()
    {
        SteamStandIn::startService(480, kMe, "Me");
        Kit::communityLogin();
    }
    // The texts of the labels in an entry's node, its own label excepted.
    static std::vector<std::string> extraTexts(const Choice& choice)
    {
        std::vector<std::string> texts;
        for (gx::Node* child : choice.node->getChildren()) {
            if (auto* label = dynamic_cast<gx::Label*>(child)) {
                texts.push_back(label->getString());
            }
        }
        return texts;
    }
    // Looks at direct children only. A ranked row is expected to hold one sprite, its medal, so
    // the size of the result tells whether a medal was drawn.
    static std::vector<Sprite*> sprites(const Choice& choice)
    {
        std::vector<Sprite*> found;
        for (gx::Node* child : choice.node->getChildren()) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                found.push_back(sprite);
            }
        }
        return found;
    }
    // Needs the whole text to match and gives null when no direct child has it, so tests use it
    // for presence and absence alike.
    static gx::Label* labelWithText(const Choice& choice, const std::string& text)
    {
        for (gx::Node* child : choice.node->getChildren()) {
            auto* label = dynamic_cast<gx::Label*>(child);
            if (label != nullptr && label->getString() == text) {
                return label;
            }
        }
        return nullptr;
    }
};

TEST_F(CommunityMenus, TheListShowsAchievementsInOrderWithHiddenOnesOnlyOnceAchieved)
{
    // Has to live until the rows are built, since the unlock stamps are written in local time;
    // 1700000000 is 22:13 on 14 November 2023 in UTC.
    UtcZone utc;
    signOn();
    // The two flags are hidden and achieved, followed by the unlock time. The four are defined in
    // a different order from the one expected on screen, so the check cannot pass by keeping the
    // order of definition.
    SteamStandIn::defineAchievement({"Tavrik", "Old Friend", "Meet him at the harbour", false, false, 0});
    SteamStandIn::defineAchievement({"explorer", "Explorer", "Reach a dungeon", true, false, 0});
    SteamStandIn::defineAchievement({"shop", "Shopper", "Buy something", true, true, 1600000000});
    SteamStandIn::defineAchievement({"sword", "Blade", "Find the sword", false, true, 1700000000});
    Interface* widget = Interface::get();
    widget->show(&Interfaces::achievements, _parent);
    // No update has run yet, so there is just the dimmed loading line and the way back.
    ASSERT_EQ(widget->choices.size(), 2u);
    EXPECT_EQ(widget->choices[0].text, "Loading");
    EXPECT_EQ(widget->choices[0].color, applyTone(Interfaces::kFontColor, 0.5f));

    Kit::communityUpdate();
    ASSERT_EQ(*widget, &Interfaces::achievements);
    // sword (1), shop (12), explorer (2) hidden and locked: no row, the
    // dungeons missing: no gap, Tavrik (0) last; then back and reset.
    ASSERT_EQ(widget->choices.size(), 5u);
    // Achievement titles are shown in capitals, while the menu's own "Back" keeps its spelling.
    const std::vector<std::string> names = {"BLADE", "SHOPPER", "OLD FRIEND", "Back"};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(widget->choices[i].text, names[i]);
        // Even steps prove that the skipped achievement leaves no hole: row 0 stands at 0.44167,
        // row 1 at 0.20417, and Back, at index 3, at -0.27083.
        EXPECT_NEAR(widget->choices[i].position.y, 0.44167f - 0.2375f * static_cast<float>(i), 1e-5f);
    }
    // Three states, three colours: achieved, achieved but hidden, and still locked. The hidden one
    // also has its date set between dots.
    EXPECT_EQ(widget->choices[0].color, Interfaces::kSaturatedCursorColor);
    EXPECT_EQ(widget->choices[1].color, Interfaces::kAlternateCursorColor);
    EXPECT_EQ(widget->choices[2].color, Interfaces::kFontColor);
    // One less than the number of choices: the reset entry comes after the four visible rows.
    EXPECT_EQ(widget->visibleRows, 4);
    EXPECT_NE(labelWithText(widget->choices[0], "2023.11.14 @ 22:13"), nullptr);
    EXPECT_NE(labelWithText(widget->choices[1], "... 2020.09.13 @ 12:26 ..."), nullptr);
    EXPECT_NE(labelWithText(widget->choices[0], "Find the sword"), nullptr) << "the description's line";
    EXPECT_EQ(widget->choices[0].label->getPosition().x, 40.0f * static_cast<float>(Kit::pixel()));
    // A row is no way out: confirming it keeps the list.
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(*widget, &Interfaces::achievements);
    EXPECT_EQ(widget->choices.size(), 5u);

    // A second answer (a later request's) changes nothing: only the
    // placeholder takes one.
    Interfaces::achievementsAsync(nullptr, 0);
    EXPECT_EQ(widget->choices.size(), 5u);
}

TEST_F(CommunityMenus, AnAnswerAfterThePlayerLeftIsDroppedAndSignedOffShowsThePlaceholder)
{
    signOn();
    SteamStandIn::defineAchievement({"sword", "Blade", "Find the sword", false, true, 1700000000});
    Interface* widget = Interface::get();
    widget->show(&Interfaces::achievements, _parent);
    // Leaving before the update keeps the achievements answer in the queue, so it arrives while
    // the leaderboard list is showing and must not replace it.
    widget->show(&Interfaces::leaderboards, _parent);
    Kit::communityUpdate();
    EXPECT_EQ(*widget, &Interfaces::leaderboards);
    EXPECT_EQ(widget->choices.size(), 4u);

    // Drops the sign-on made above, so the same screen now has no service to ask.
    SteamStandIn::reset();
    steamlocal::forget();
    widget->show(&Interfaces::achievements, _parent);
    Kit::communityUpdate();
    ASSERT_EQ(widget->choices.size(), 2u);
    EXPECT_EQ(widget->choices[0].text, "No Steam");
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(*widget, &Interfaces::settings);
}

TEST_F(CommunityMenus, TheResetQuestionStartsOnNoAndYesResetsAndReloadsTheList)
{
    signOn();
    SteamStandIn::defineAchievement({"sword", "Blade", "Find the sword", false, true, 1700000000});
    Interface* widget = Interface::get();
    widget->show(&Interfaces::achievementsResetConfirm, _parent);
    ASSERT_EQ(widget->choices.size(), 3u);
    EXPECT_EQ(widget->choices[0].text, "Reset?\nSure");
    EXPECT_EQ(widget->selection, 1) << "the question itself is passed over";
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(*widget, &Interfaces::achievements) << "no";
    EXPECT_TRUE(SteamStandIn::achievement("sword")->achieved);

    widget->show(&Interfaces::achievementsResetConfirm, _parent);
    // Choice 0 is the question, 1 is no and 2 is yes.
    widget->select(2);
    EXPECT_TRUE(tap(kButtonA));
    EXPECT_EQ(*widget, &Interfaces::achievements);
    EXPECT_FALSE(SteamStandIn::achievement("sword")->achieved);
    // The list shown after the reset waits for an answer of its own; until this update it would
    // hold the placeholder.
    Kit::communityUpdate();
    // The achievement is not hidden, so it keeps its row when locked again, followed by back and
    // reset.
    ASSERT_EQ(widget->choices.size(), 3u);
    EXPECT_EQ(widget->choices[0].color, Interfaces::kFontColor) << "reloaded, locked";
}

TEST_F(CommunityMenus, RankMarksAndScoresFollowTheirTable)
{
    struct Case {
        int rank;
        bool onMedal;
        bool big;
        float tone;
        float x;
    };
    // Up to two digits the number is large and sits at 16, with three or four it is small and sits
    // at 20, and with five it leaves the medal, whose tone changes from 0.25 to 0.5.
    const Case cases[] = {{7, true, true, 0.25f, 16}, {42, true, true, 0.25f, 16}, {123, true, false, 0.25f, 20},
                          {9999, true, false, 0.25f, 20}, {12345, false, false, 0.5f, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        const Interfaces::RankMark mark = Interfaces::rankMark(c.rank);
        EXPECT_EQ(mark.text, std::to_string(c.rank));
        EXPECT_EQ(mark.numberOnMedal, c.onMedal);
        EXPECT_EQ(mark.bigNumber, c.big);
        EXPECT_FLOAT_EQ(mark.medalTone, c.tone);
        // Without a number on the medal its position has no meaning, so the 16 in the last case is
        // not compared.
        if (c.onMedal) {
            EXPECT_FLOAT_EQ(mark.numberX, c.x);
        }
    }
    // Format 1 takes milliseconds, so 750 becomes 0.75 s; format 0 groups the digits in threes
    // with spaces, and format 2 gives an empty text.
    EXPECT_EQ(Interfaces::formatScore(1, 750), Kit::formatTimef(0.75));
    EXPECT_EQ(Interfaces::formatScore(0, 1234567), "1 234 567");
    EXPECT_EQ(Interfaces::formatScore(2, 5), "");
}

TEST_F(CommunityMenus, BoardRowsDrawMedalsDetailsScoresAndGapMarkers)
{
    Interface* widget = Interface::get();
    // The board must be showing before the answer is handed over, or leaderboardAsync would ignore
    // it. Type 0 is the type this screen accepts.
    widget->show(&Interfaces::leaderboardAny, _parent);
    Kit::Leaderboard view{};
    view.type = 0;
    const auto row = [](const char* name, int rank, int score, const char* details, bool me) {
        Kit::LeaderboardEntry entry{};
        // snprintf cuts to the size of the entry's fixed array and always ends the text with a
        // zero.
        std::snprintf(entry.name, sizeof(entry.name), "%s", name);
        std::snprintf(entry.details, sizeof(entry.details), "%s", details);
        entry.rank = rank;
        entry.score = score;
        entry.format = 1;
        entry.isMe = me;
        return entry;
    };
    // The rank 0 row named "..." is the gap marker. The others cover a large number, a small one
    // on the player's own row, and two ranks too long for the medal, with and without details.
    view.rows = {row("Ada", 7, 750, "", false), row("...", 0, 0, "", false), row("Bo\x07y", 123, 61000, "fast", true),
                 row("Cy", 12345, 1234567, "abc", false), row("Di", 12346, 5, "", false)};
    // The helper makes each row a time; this one is switched to plain points before the view is
    // handed over.
    view.rows[3].format = 0;
    view.count = static_cast<int>(view.rows.size());
    Interfaces::leaderboardAsync(view, 0);
    ASSERT_EQ(*widget, &Interfaces::leaderboardAny);
    // Five rows and the way back.
    ASSERT_EQ(widget->choices.size(), 6u);
    EXPECT_EQ(widget->visibleRows, 6);
    const auto px = static_cast<float>(Kit::pixel());

    const Choice& seven = widget->choices[0];
    ASSERT_EQ(sprites(seven).size(), 1u);
    EXPECT_EQ(sprites(seven)[0]->getColor(), applyTone(gx::Color3B::WHITE, 0.25f));
    gx::Label* number = labelWithText(seven, "7");
    ASSERT_NE(number, nullptr);
    // Positions inside the row are in units and scaled by the pixel size, unlike the name's shift
    // checked below.
    EXPECT_EQ(number->getPosition(), gx::Vec2(16, 5) * px);
    EXPECT_NE(labelWithText(seven, Kit::formatTimef(0.75)), nullptr);
    EXPECT_EQ(seven.label->getPosition().x, 28.0f) << "moved by units, not pixels";

    const Choice& gap = widget->choices[1];
    EXPECT_EQ(gap.text, "...");
    EXPECT_TRUE(sprites(gap).empty());
    EXPECT_TRUE(extraTexts(gap).empty());

    const Choice& mine = widget->choices[2];
    EXPECT_EQ(mine.text, "Boy") << "the control character is dropped";
    EXPECT_EQ(mine.color, Interfaces::kSaturatedCursorColor);
    ASSERT_NE(labelWithText(mine, "123"), nullptr);
    EXPECT_EQ(labelWithText(mine, "123")->getPosition(), gx::Vec2(20, 5) * px);
    EXPECT_NE(labelWithText(mine, "fast"), nullptr);

    const Choice& far = widget->choices[3];
    ASSERT_EQ(sprites(far).size(), 1u);
    EXPECT_EQ(sprites(far)[0]->getColor(), applyTone(gx::Color3B::WHITE, 0.5f));
    // A rank of five digits gets no label of its own; it follows the details after a number sign.
    EXPECT_EQ(labelWithText(far, "12345"), nullptr);
    EXPECT_NE(labelWithText(far, "abc # 12345"), nullptr);
    EXPECT_NE(labelWithText(far, "1 234 567"), nullptr);
    // No details: nothing is appended.
    EXPECT_EQ(extraTexts(widget->choices[4]).size(), 1u) << "the score alone";
}

TEST_F(CommunityMenus, ABoardsAnswerIsUsedOnlyWhileThatBoardShows)
{
    Kit::Leaderboard view{};
    view.type = 0;
    Kit::LeaderboardEntry entry{};
    std::snprintf(entry.name, sizeof(entry.name), "Ada");
    entry.rank = 1;
    view.rows = {entry};
    view.count = 1;
    Interface* widget = Interface::get();
    widget->show(&Interfaces::leaderboards, _parent);
    Interfaces::leaderboardAsync(view, 0);
    EXPECT_EQ(*widget, &Interfaces::leaderboards);
    EXPECT_EQ(widget->choices.size(), 4u) << "the board list stays";
    widget->show(&Interfaces::leaderboard100, _parent);
    // This is an answer of type 0 while another board waits, so the loading line and back stay as
    // they were.
    Interfaces::leaderboardAsync(view, 0);
    EXPECT_EQ(*widget, &Interfaces::leaderboard100);
    EXPECT_EQ(widget->choices.size(), 2u) << "another board's answer";
    widget->show(&Interfaces::leaderboardAny, _parent);
    Interfaces::leaderboardAsync(view, 0);
    // One row and back make the same count as the placeholder did, so it is the name checked next
    // that proves the answer was used.
    EXPECT_EQ(widget->choices.size(), 2u);
    EXPECT_EQ(widget->choices[0].text, "Ada");
    EXPECT_TRUE(tap(kButtonB));
    EXPECT_EQ(*widget, &Interfaces::leaderboards) << "back from a board leads to the list";
}

TEST_F(CommunityMenus, ABoardFillsAsItsThreeDownloadsArrive)
{
    signOn();
    SteamStandIn::addPerson(5, "Eve", kSteamFriendImmediate);
    SteamStandIn::addPerson(6, "Fay", 0);
    SteamStandIn::defineBoard("any", kSteamDisplayMilliseconds);
    SteamStandIn::addRow("any", 5, 1, 61000, "bike");
    SteamStandIn::addRow("any", 6, 40, 90000);
    SteamStandIn::addRow("any", kMe, 41, 95000);
    SteamStandIn::addPerson(kMe, "Me", 0);
    Interface* widget = Interface::get();
    widget->show(&Interfaces::leaderboardAny, _parent);
    // Answers are delivered over several updates, so the loop runs until none is waiting; the
    // limit of ten keeps a service that never settles from hanging the test.
    for (int i = 0; i < 10 && SteamStandIn::waitingAnswers() > 0; ++i) {
        Kit::communityUpdate();
    }
    ASSERT_EQ(*widget, &Interfaces::leaderboardAny);
    std::vector<std::string> texts;
    for (const Choice& c : widget->choices) {
        texts.push_back(c.text);
    }
    // Ranks 1 and 40 are not neighbours, so a gap marker stands between them; 40 and 41 are, so
    // none follows Fay.
    EXPECT_EQ(texts, (std::vector<std::string>{"Eve", "...", "Fay", "Me", "Back"}));
    EXPECT_EQ(widget->choices[0].color, Interfaces::kSaturatedCursorColor) << "a friend";
    EXPECT_EQ(widget->choices[3].color, Interfaces::kSaturatedCursorColor) << "the player";
    EXPECT_NE(labelWithText(widget->choices[0], "bike"), nullptr);
}

TEST_F(CommunityMenus, SignUpOpensExactlyTheSettingsAddressAndReturnsToTheHub)
{
    // It is never passed to the menu: constructing it is what makes it the application the entry
    // reaches, so it must exist before the tap.
    RecordingApp app;
    Game::setStringSetting("signUpAddress", "https://example.org/news?from=game");
    Interface* widget = Interface::get();
    widget->show(&Interfaces::ssoMagic, _parent);
    ASSERT_EQ(widget->choices.size(), 2u);
    EXPECT_FLOAT_EQ(widget->choices[0].scale, Interfaces::GetScaleSSO());
    ASSERT_EQ(widget->extraItems.size(), 1u) << "the greeting";
    EXPECT_TRUE(tap(kButtonA));
    // Comparing the whole list shows that the address was opened once and that its query part came
    // through unchanged.
    EXPECT_EQ(app.opened, (std::vector<std::string>{"https://example.org/news?from=game"}));
    EXPECT_EQ(*widget, &Interfaces::settings);
}

TEST_F(CommunityMenus, NetworkTextIsValidPrintableAndCutBetweenCharacters)
{
    struct Case {
        const char* name;
        std::string in;
        size_t max;
        std::string out;
    };
    // The limit counts bytes. The accented letter takes two, so "ab" plus that letter needs four,
    // and a limit of three drops the letter whole instead of leaving half of it. Bytes that are
    // not UTF-8 empty the entire text, not just the bad part. The literal in the second case is
    // split because the d would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"plain", "Ada", 127, "Ada"},
        {"controls dropped", "A\x01" "d\na\x7f", 127, "Ada"},
        {"not UTF-8", "A\xff\xfe", 127, ""},
        {"cut before a two-byte letter", "ab\xc3\xa9", 3, "ab"},
        {"a whole letter fits", "ab\xc3\xa9", 4, "ab\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Interfaces::cleanNetworkText(c.in, c.max), c.out);
    }
    // Each piece ends with a line break, the last one included.
    EXPECT_EQ(Interfaces::SplitString("Hello|there"), "Hello\nthere\n");
}

}  // namespace
