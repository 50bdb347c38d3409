// The rules of the run's menus that need no drawing: what a slot's picture
// shows of its values, the seed display's blink, the seed words and the
// order of suggestions, and what a closing pause menu asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Kit_random.h"
#include "flow/Flux_menus.h"
#include "front/Interfaces.h"

namespace {

TEST(RunFlowRules, ASlotShowsItsModeColourTimeOnlyAboveOneSecondAndThreeMoreHeartsThanContainers)
{
    struct Case {
        const char* mode;
        const char* time;
        int containers;
        bool permadeath;
        bool showsTime;
        int hearts;
    };
    const Case cases[] = {
        {"regular", "12.5", 0, false, true, 3},
        {"permadeath", "12.5", 5, true, true, 8},
        {"", "1", 4, false, false, 7},             // exactly one second: none
        {"regular", "1.000001", 11, false, true, 14},
        {"regular", "0.2", 0, false, false, 3},
        {"regular", "", 0, false, false, 3},
        {"regular", "12abc", 0, false, false, 3},  // hand-edited: no number
        {"regular", "nan", 0, false, false, 3},
        {"regular", "inf", 0, false, false, 3},
        {"regular", "-50", 0, false, false, 3},
        {"PERMADEATH", "5", -4, false, true, 3},   // the mode's word is exact; no negative hearts
    };
    for (const Case& c : cases) {
        const Interfaces::SlotSummary s = Interfaces::summarizeSlot(c.mode, c.time, c.containers);
        const std::string what = std::string(c.mode) + " / " + c.time;
        EXPECT_EQ(s.permadeath, c.permadeath) << what;
        EXPECT_EQ(s.color, c.permadeath ? Interfaces::kPermadeathColor : Interfaces::kFontColor) << what;
        EXPECT_EQ(s.showsTime, c.showsTime) << what;
        EXPECT_EQ(s.hearts, c.hearts) << what;
    }
    EXPECT_EQ(Interfaces::kPermadeathColor, gx::Color3B(179, 85, 77));
}

TEST(RunFlowRules, HeartsFillRowsOfSevenAndMoreThanSevenRiseByFourUnits)
{
    const auto seven = Interfaces::heartPositions(7, 2);
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven.front(), gx::Vec2(296, 16));
    EXPECT_EQ(seven.back(), gx::Vec2(416, 16));
    const auto eight = Interfaces::heartPositions(8, 2);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[6], gx::Vec2(416, 20));
    EXPECT_EQ(eight[7], gx::Vec2(296, 0)) << "the second row starts under the first";
    EXPECT_EQ(Interfaces::heartPositions(15, 1)[14], gx::Vec2(148, -8));
}

TEST(RunFlowRules, TheSeedDisplayPadsToSixAndBlinksItsNextPlaceEverySecond)
{
    struct Case {
        const char* seed;
        double now;
        char blank;
        char cursor;
        const char* shown;
    };
    const Case cases[] = {
        {"", 10.2, '_', ' ', "______"},  {"", 11.2, '_', ' ', " _____"},  {"AB", 0.5, '-', '_', "AB----"},
        {"AB", 1.5, '-', '_', "AB_---"}, {"ABCDEF", 1.5, '_', ' ', "ABCDEF"}, {"ABCDE", 3.999, '_', ' ', "ABCDE "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Interfaces::seedDisplay(c.seed, c.now, c.blank, c.cursor), c.shown) << c.seed << " at " << c.now;
    }
}

TEST(RunFlowRules, OnlySixCharacterLinesAreSeedWords)
{
    EXPECT_EQ(Interfaces::parseSeedWords("meadow\ncopper\r\n\nfox\nfalcons\nembers\n"),
              (std::vector<std::string>{"meadow", "embers"}));
    EXPECT_TRUE(Interfaces::parseSeedWords("").empty());
}

TEST(RunFlowRules, TwoSuggestionsOfThreeAreWordsAndTheThirdIsRandomLetters)
{
    const auto letters = [](const std::string& seed) {
        return seed.size() == 6 && std::all_of(seed.begin(), seed.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    int reads = 0;
    const auto file = [&reads] {
        ++reads;
        return std::string("meadow\nlagoon\n");
    };
    seedDrands(42);
    Interfaces::SeedSuggestions state;
    std::vector<std::string> made(6);
    for (std::string& seed : made) {
        Interfaces::suggestSeed(state, file, seed);
    }
    EXPECT_EQ(reads, 1) << "the words are read once";
    for (int i : {0, 1, 3, 4}) {
        EXPECT_TRUE(made[i] == "MEADOW" || made[i] == "LAGOON") << i << ": " << made[i];
    }
    for (int i : {2, 5}) {
        EXPECT_TRUE(letters(made[i])) << made[i];
        EXPECT_NE(made[i], "MEADOW");
        EXPECT_NE(made[i], "LAGOON");
    }
    // The same generator state suggests the same seeds.
    seedDrands(42);
    Interfaces::SeedSuggestions again;
    for (const std::string& expected : made) {
        std::string seed;
        Interfaces::suggestSeed(again, file, seed);
        EXPECT_EQ(seed, expected);
    }

    // Without a words file every suggestion is letters, and the file is
    // looked for again each time.
    reads = 0;
    Interfaces::SeedSuggestions none;
    for (int i = 0; i < 3; ++i) {
        std::string seed;
        Interfaces::suggestSeed(
            none,
            [&reads] {
                ++reads;
                return std::string("toolongword\n");
            },
            seed);
        EXPECT_TRUE(letters(seed)) << seed;
    }
    EXPECT_EQ(reads, 2) << "every call but the third looks for words";
}

// A draw that spells a word of the list is thrown away; after ten such
// draws the suggestion stays empty (the commit then starts nothing).
TEST(RunFlowRules, TenRejectedDrawsLeaveTheSuggestionEmpty)
{
    const auto noWords = [] { return std::string(); };
    struct Case {
        std::vector<std::string> notWords;
        bool empty;
        int draws;
    };
    const Case cases[] = {
        {{}, false, 1},
        // Every letter is a word it may not spell: every draw goes.
        {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
          "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"}, true, 10},
    };
    for (const Case& c : cases) {
        seedDrands(7);
        Interfaces::SeedSuggestions state;
        state.notWords = c.notWords;
        std::string seed = "KEPTME";
        Interfaces::suggestSeed(state, noWords, seed);
        EXPECT_EQ(seed.empty(), c.empty) << seed;
        // Six letters a draw: the generator went on by exactly that many.
        const unsigned long next = drandu(1000000);
        seedDrands(7);
        for (int i = 0; i < 6 * c.draws; ++i) {
            (void)drandu(26);
        }
        EXPECT_EQ(drandu(1000000), next) << c.draws << " draws";
    }
}

TEST(RunFlowRules, ThePauseMenuSavesOnlyForSaveAndQuitOrAConfirmedQuit)
{
    struct Case {
        FluxMenu screen;
        int selection;
        PauseResult result;
    };
    const Case cases[] = {
        {FluxMenu::kPause, 0, PauseResult::kResume},         {FluxMenu::kPause, -1, PauseResult::kResume},
        {FluxMenu::kPause, 1, PauseResult::kResume},         {FluxMenu::kPause, 2, PauseResult::kSaveAndTitle},
        {FluxMenu::kPause, 3, PauseResult::kResume},         {FluxMenu::kExitConfirm, 1, PauseResult::kResume},
        {FluxMenu::kExitConfirm, -1, PauseResult::kResume},  {FluxMenu::kExitConfirm, 2, PauseResult::kSaveAndExit},
        {FluxMenu::kSavePrompt, 2, PauseResult::kResume},    {FluxMenu::kNone, 2, PauseResult::kResume},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pauseResultFor(c.screen, c.selection), c.result)
            << static_cast<int>(c.screen) << " / " << c.selection;
    }
}

}  // namespace
