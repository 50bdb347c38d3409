// The front end's rules that need no window: the menus' key repeat, the
// backer list and its shuffle, the intro's typing (of every shipped line),
// the title's clocks, the attract recordings' order, the preview's page and
// the generation screen's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "components/InputComponent.h"
#include "front/GenerateLayer.h"
#include "front/Interfaces.h"
#include "front/IntroLayer.h"
#include "front/PreviewLayer.h"
#include "front/TitleLayer.h"
#include "platform/GXFileUtils.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::fakeNow;

// ---- key repeat --------------------------------------------------------------------

class KeyRepeat : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::useHandClock(true);
        fakeNow = 100;
        Interfaces::resetButtonRepeat();
    }
    void TearDown() override
    {
        Interfaces::resetButtonRepeat();
        testsupport::useHandClock(false);
    }
    // One step of 1/60 s with the button down or not; whether down counted.
    bool step(InputComponent& input, bool held)
    {
        fakeNow += 1.0 / 60;
        // Last step's presses and releases age first, as the input system
        // ages them at the end of a step.
        input.tickButtonStates(1.0 / 60);
        (void)input.setButtonDown(kButtonDown, held);
        bool up = false;
        bool down = false;
        bool left = false;
        bool right = false;
        Interfaces::runButtonRepeat(input, up, down, left, right);
        EXPECT_FALSE(up || left || right);
        return down;
    }
};

TEST_F(KeyRepeat, ATapMovesOnReleaseAndAHoldRepeats)
{
    InputComponent input(0, 0);
    // A tap: nothing while down, one move on the release.
    std::vector<int> moves;
    for (int i = 0; i < 10; ++i) {
        if (step(input, true)) {
            moves.push_back(i);
        }
    }
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(step(input, false));
    EXPECT_FALSE(step(input, false));

    // A hold of 1.5 s: the first move after 0.333 s, then one every 0.2 s.
    moves.clear();
    for (int i = 0; i < 90; ++i) {
        if (step(input, true)) {
            moves.push_back(i);
        }
    }
    ASSERT_GE(moves.size(), 5u);
    EXPECT_NEAR(moves[0] / 60.0, 0.333, 0.034);
    for (size_t i = 1; i < moves.size(); ++i) {
        EXPECT_NEAR((moves[i] - moves[i - 1]) / 60.0, 0.2, 0.034) << i;
    }
    // Released within 0.333 s of the last repeated move: no extra move.
    EXPECT_FALSE(step(input, false));
}

// A hold's own release just after it repeated ends the hold; another arrow
// tapped in that moment is a move of its own, never lost.
TEST_F(KeyRepeat, AnotherArrowTappedJustAfterARepeatStillMoves)
{
    InputComponent input(0, 0);
    for (int i = 0; i < 30; ++i) {
        (void)step(input, true);  // down held past its first repeat (0.333 s)
    }
    // Down let go and right tapped at once, each for a step, within the
    // 0.333 s after the repeated move.
    fakeNow += 1.0 / 60;
    input.tickButtonStates(1.0 / 60);
    (void)input.setButtonDown(kButtonDown, false);
    (void)input.setButtonDown(kButtonRight, true);
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    Interfaces::runButtonRepeat(input, up, down, left, right);
    EXPECT_FALSE(down || right) << "a move before any release";
    fakeNow += 1.0 / 60;
    input.tickButtonStates(1.0 / 60);
    (void)input.setButtonDown(kButtonRight, false);
    Interfaces::runButtonRepeat(input, up, down, left, right);
    EXPECT_TRUE(right) << "the right tap after the held down's repeat was lost";
    EXPECT_FALSE(down || up || left);
}

// ---- backers -----------------------------------------------------------------------

TEST(Backers, TheListDropsBlanksAndNotApplicableAndFindsTheGoldTier)
{
    int gold = -1;
    const std::vector<std::string> names =
        TitleLayer::parseBackers("Ann\n\nn/a\nBo\r\nN/A\nMarker Person\nDee\n", "Marker", gold);
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bo", "Marker Person", "Dee"}));
    EXPECT_EQ(gold, 3);
    // No marker: no gold tier; an empty file: no names.
    EXPECT_EQ(TitleLayer::parseBackers("Ann\nBo\n", "Marker", gold).size(), 2u);
    EXPECT_EQ(gold, 0);
    EXPECT_TRUE(TitleLayer::parseBackers("", "Marker", gold).empty());
}

TEST(Backers, LongNamesAreCutAtACharacterBoundary)
{
    int gold = 0;
    // 31 ASCII bytes, then a two-byte letter across the 32-byte limit.
    const std::string name = std::string(31, 'a') + "\xc3\xa9" + "tail";
    const std::vector<std::string> names = TitleLayer::parseBackers(name + "\n", "", gold);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], std::string(31, 'a'));
    // Japanese names of three-byte letters stay whole letters.
    const std::string kana = "\xe3\x81\x82";  // one letter, three bytes
    std::string eleven;
    for (int i = 0; i < 11; ++i) {
        eleven += kana;
    }
    const std::vector<std::string> cut = TitleLayer::parseBackers(eleven + "\n", "", gold);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].size(), 30u);
}

TEST(Backers, TheShuffleIsSeededAndShowsEveryNameOnce)
{
    seedDrands(42);
    const std::vector<unsigned> first = TitleLayer::shuffleBackers(14);
    seedDrands(42);
    EXPECT_EQ(TitleLayer::shuffleBackers(14), first);
    EXPECT_EQ(std::set<unsigned>(first.begin(), first.end()).size(), 14u);
    EXPECT_TRUE(TitleLayer::shuffleBackers(0).empty());
}

// ---- the intro's typed line ----------------------------------------------------------

TEST(IntroTyping, TheLineTypesInAboutEightAndAHalfSecondsWhateverItsLength)
{
    for (const std::string& text : {std::string("Presents"), std::string(40, 'x')}) {
        EXPECT_EQ(IntroLayer::typedText(text, 0).size(), 1u) << "the first letter shows at once";
        EXPECT_LT(IntroLayer::typedText(text, 4).size(), text.size());
        EXPECT_EQ(IntroLayer::typedText(text, 8.7), text);
    }
    EXPECT_EQ(IntroLayer::typedText("", 3), "");
    EXPECT_EQ(IntroLayer::typedText("abc", -1), "");
    // Reaching the first blank shows it together with the next letter.
    const std::string two = "ab cd";
    for (double e = 0; e < 9; e += 0.05) {
        EXPECT_NE(IntroLayer::typedText(two, e), "ab") << e;
    }
}

TEST(IntroTyping, LettersOutsideAsciiAreNeverCut)
{
    const std::string text = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";  // six Cyrillic letters
    std::set<size_t> lengths;
    for (double e = 0; e < 9; e += 0.05) {
        const std::string shown = IntroLayer::typedText(text, e);
        EXPECT_EQ(shown.size() % 2, 0u) << e;
        lengths.insert(shown.size());
    }
    EXPECT_EQ(lengths, (std::set<size_t>{2, 4, 6, 8, 10, 12}));
}

// Every shipped language's own line, typed as the intro types it: at every
// moment the text shown is whole letters of it (valid UTF-8), and it ends
// whole.
TEST(IntroTyping, EveryShippedLineShowsWholeLettersAtEveryMoment)
{
    int languages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HALVARON_SOURCE_DIR "/assets/data")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Strings-", 0) != 0 || entry.path().extension() != ".txt") {
            continue;
        }
        SCOPED_TRACE(name);
        ValTree strings;
        ASSERT_TRUE(strings.parseData(testsupport::readFile(entry.path().string())));
        const std::string text = strings.getChild("presents").getStr();
        ASSERT_FALSE(text.empty());
        std::set<size_t> lengths;
        for (double e = 0; e < 9; e += 0.02) {
            const std::string shown = IntroLayer::typedText(text, e);
            std::u16string letters;
            Kit::widen(shown, letters);
            EXPECT_TRUE(text.rfind(shown, 0) == 0 && !letters.empty()) << e << ": " << shown;
            lengths.insert(shown.size());
        }
        EXPECT_EQ(IntroLayer::typedText(text, 8.7), text);
        // Every letter had its moment (the one after the blank shows with it).
        std::u16string all;
        Kit::widen(text, all);
        EXPECT_GE(lengths.size() + 1, all.size());
        ++languages;
    }
    EXPECT_GT(languages, 1);
}

// ---- clocks and counts ----------------------------------------------------------------

TEST(TitleClocks, TheLandscapeRunsTwiceAsFastAtMidnightAsAtNoon)
{
    EXPECT_DOUBLE_EQ(TitleLayer::timeOfDayFactor(0), 64);
    EXPECT_DOUBLE_EQ(TitleLayer::timeOfDayFactor(43200), 32);
    EXPECT_DOUBLE_EQ(TitleLayer::timeOfDayFactor(86400), 64);
}

TEST(GenerationScreen, RowsFollowTheDesignHeight)
{
    const struct {
        float height;
        int rows;
    } cases[] = {{240, 8}, {236, 8}, {255, 9}, {315, 11}, {331, 12}, {1000, 12}, {10, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(GenerateLayer::rowsForHeight(c.height), c.rows) << c.height;
    }
    EXPECT_DOUBLE_EQ(GenerateLayer::fadeDelay(100), 100 * 0.0707 + 1.309);
}

TEST(AttractRecordings, TheyCycleAndAMissingOneFallsBackToTheFirst)
{
    testsupport::TempDir dir;
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    files->addSearchPath(dir.path(), true);
    for (int i = 0; i < 4; ++i) {
        testsupport::writeFile(dir.file("Saves-attract" + std::to_string(i) + ".txt"), "playback  ,\n");
    }
    int index = -1;
    std::vector<std::string> played;
    for (int run = 0; run < 5; ++run) {
        played.push_back(TitleLayer::nextAttractFile(index));
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Saves-attract0.txt", "Saves-attract1.txt", "Saves-attract2.txt",
                                                "Saves-attract3.txt", "Saves-attract0.txt"}));
    index = 6;
    EXPECT_EQ(TitleLayer::nextAttractFile(index), "Saves-attract0.txt");
    EXPECT_EQ(index, 0);
    files->setSearchPaths(paths);
}

TEST(PreviewPage, PartsAreWrappedAndBlanksKept)
{
    const std::vector<std::string> lines = PreviewLayer::pageLines("TITLE|_|A LINE THAT IS LONGER THAN TWENTY EIGHT");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "TITLE");
    EXPECT_EQ(lines[1], " ");
    // Wrapped at 28 letters; the blanks between words do not count.
    for (std::string line : lines) {
        line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
        EXPECT_LE(line.size(), 28u) << line;
    }
}

}  // namespace
