// The arithmetic of the story's sequences and of the credits: captions cut
// from one text, the cover's clearing times, how far a scene has run, a
// cut-scene profile's timing, the score and the records a won game sends,
// the completed worlds, the credits' lines and the roll's speed-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/ValTree.h"
#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "look/Profile.h"
#include "play/Tick.h"
#include "renderer/GXGeometry.h"

namespace {

// A sequence of the scenes whose timing is read without running it.
class ScenesOnly : public PhaseCutscenes {
public:
    // The list is put straight into the inherited scenes. The two overrides do nothing, so no
    // story replaces it and no stage is built.
    explicit ScenesOnly(std::vector<std::string> list) { scenes = std::move(list); }
    void setScenes() override {}
    void setupScene(const std::string&, int) override {}
};

// The cover's times depend on the global flux type, so it is set for one case only. The destructor
// sets 0 and not the former value, so these scopes must not be nested.
struct FluxTypeScope {
    explicit FluxTypeScope(FluxType type) { Flux::fluxType = type; }
    ~FluxTypeScope() { Flux::fluxType = 0; }
};

// Three blanks or a newline end a line. The empty first caption is there even for an empty text,
// so the first spoken line has index 1.
TEST(CutsceneSequence, CaptionsAreOneALineAfterAnEmptyFirst)
{
    const struct {
        const char* text;
        std::vector<std::string> captions;
    } cases[] = {
        {"", {""}},
        {"One.", {"", "One."}},
        {"One.   Two.   Three.", {"", "One.", "Two.", "Three."}},
        {"One.\nTwo.", {"", "One.", "Two."}},
        // Empty lines go; two blanks are still one line.
        {"   One.      Two.  Still two.\n\n", {"", "One.", "Two.  Still two."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhaseCutscenes::captionsOf(c.text), c.captions) << c.text;
    }
}

TEST(CutsceneSequence, TheCoverClearsOverItsStepsTime)
{
    // An ordinary step clears in one fade of 1.40625 s. The intro's first step takes four of them,
    // 5.625 s; its last takes half of one, the outro's last takes two. A single step is first and
    // last at once: the intro then goes by its rule for the first, the outro by its rule for the
    // last.
    const std::vector<std::string> fifteen(15, "scene");
    const struct {
        FluxType type;
        std::vector<std::string> scenes;
        int step;
        float seconds;
    } cases[] = {
        {kFluxIntro, fifteen, 0, 5.625f},     // the whole first step
        {kFluxIntro, fifteen, 1, 1.40625f},
        {kFluxIntro, fifteen, 14, 0.703125f},  // the last: half a fade
        {kFluxOutro, fifteen, 0, 1.40625f},
        {kFluxOutro, fifteen, 7, 1.40625f},
        {kFluxOutro, fifteen, 14, 2.8125f},  // the last: two fades
        {kFluxOutro, {"one"}, 0, 2.8125f},   // a single step
        {kFluxIntro, {"one"}, 0, 5.625f},
    };
    for (const auto& c : cases) {
        // Must stay alive until getFadeDuration has been called, as that reads the type.
        FluxTypeScope type(c.type);
        ScenesOnly sequence(c.scenes);
        EXPECT_FLOAT_EQ(sequence.getFadeDuration(c.step), c.seconds) << c.type << " step " << c.step;
    }
}

TEST(CutsceneSequence, AScenesShareCountsItsStartedSteps)
{
    // Three steps of a, one of b and two of c: four steps come before c, which is what the cases
    // for it count from.
    ScenesOnly sequence({"a", "a", "a", "b", "c", "c"});
    EXPECT_EQ(sequence.getSceneTotal("a"), 3);
    EXPECT_EQ(sequence.getSceneTotal("c"), 2);
    EXPECT_EQ(sequence.getSceneTotal("none"), 0);
    // The shares follow (started - steps before the scene) / (steps of the scene - 1), kept within
    // 0 to 1. For a after one step that is 1 / 2 = 0.5; after three it is 3 / 2, clamped to 1. A
    // scene of one step would divide by zero and a key not in the list has no steps, so both
    // answer 0.
    const struct {
        int started;
        const char* key;
        float share;
    } cases[] = {
        {1, "a", 0.5f},  // as its stage sees it at its first step
        {3, "a", 1.0f},
        {0, "a", 0.0f},
        {4, "b", 0.0f},  // one step: always 0
        {4, "c", 0.0f},
        {5, "c", 1.0f},  // a two-step scene is at its end at its first step
        {6, "c", 1.0f},  // clamped
        {2, "none", 0.0f},
    };
    for (const auto& c : cases) {
        // Set by hand in place of running the sequence; it counts the steps started and is not the
        // index of the current one.
        sequence.sceneIndex = c.started;
        EXPECT_FLOAT_EQ(sequence.getScenePercent(c.key), c.share) << c.key << " after " << c.started;
    }
}

// The attributes must be indented by three tabs, one deeper than the cutscene line, to become its
// children. The tree's root only holds the profile, so its first child is returned.
ValTree cutsceneProfile(const std::string& attributes)
{
    ValTree tree;
    tree.parseData("profile  x\n\tattributes\n\t\tcutscene\n" + attributes);
    return tree.getFirstChild();
}

TEST(CutsceneProfile, TimingAndPictureComeFromTheProfile)
{
    const gx::Size frame(420, 240);
    Profile* plain = Profile::get("CutsceneTimingPlain",
                                  cutsceneProfile("\t\t\tduration  12\n\t\t\tfadeIn\n\t\t\t\tduration  1\n"
                                                  "\t\t\tfadeOut\n\t\t\t\tduration  2\n"
                                                  "\t\t\tletterbox\n\t\t\t\tduration  0.5\n"));
    // The second argument tells whether the cut-scene stands on its own, and only then is there a
    // lead-in.
    const PhaseCutscene::Timing own = PhaseCutscene::timing(*plain, true, frame);
    EXPECT_DOUBLE_EQ(own.duration, 12);
    EXPECT_FALSE(own.crossfade);
    EXPECT_DOUBLE_EQ(own.leadIn, 2) << "a cut-scene of its own first fades to black";
    // The hold is what the lead-in and the two fades leave of the duration: 7 s here, and 9 s
    // below, where there is no lead-in.
    EXPECT_DOUBLE_EQ(own.hold, 12 - 2 - 1 - 2);
    // Two bars of 16 come off the frame's height: 240 - 2 * 16 = 208. The height of 40 further
    // down leaves 160 in the same way.
    EXPECT_DOUBLE_EQ(own.picture, 208) << "without a bar height";
    EXPECT_DOUBLE_EQ(own.barHeight, 16);
    EXPECT_DOUBLE_EQ(own.letterbox, 0.5);
    const PhaseCutscene::Timing inSword = PhaseCutscene::timing(*plain, false, frame);
    EXPECT_DOUBLE_EQ(inSword.leadIn, 0);
    EXPECT_DOUBLE_EQ(inSword.hold, 12 - 1 - 2);

    Profile* crossed = Profile::get("CutsceneTimingCrossed",
                                    cutsceneProfile("\t\t\tduration  8\n\t\t\tfadeIn\n\t\t\t\tcrossfade  1\n"
                                                    "\t\t\t\tduration  1.5\n\t\t\tfadeOut\n\t\t\t\tduration  1\n"
                                                    "\t\t\tletterbox\n\t\t\t\theight  40\n"));
    // Asked for as a cut-scene of its own, like the first, so it is the crossfade alone that takes
    // the lead-in away.
    const PhaseCutscene::Timing crossfade = PhaseCutscene::timing(*crossed, true, frame);
    EXPECT_TRUE(crossfade.crossfade);
    EXPECT_DOUBLE_EQ(crossfade.leadIn, 0) << "the layers fade themselves";
    EXPECT_DOUBLE_EQ(crossfade.picture, 160);
    EXPECT_DOUBLE_EQ(crossfade.barHeight, 40);

    // An empty profile must give a usable answer and not fail; its duration tells the caller that
    // there is nothing to show.
    const PhaseCutscene::Timing none = PhaseCutscene::timing(*Profile::get("CutsceneTimingNone", ValTree()), true, frame);
    EXPECT_LE(none.duration, 0) << "a profile without a duration is the tenth of a second of nothing";
}

// ---- the credits ------------------------------------------------------------------------

TEST(CreditsTally, TheScoreIsTheMeanOfTheThreeFractions)
{
    EXPECT_EQ(PhaseCredits::tallyScoreOf(1, 1, 1, false), 1000000);
    // The flag raises the score by a ninth, 1000000 / 0.9, and it does so by multiplying, which is
    // why zero fractions still score 0.
    EXPECT_EQ(PhaseCredits::tallyScoreOf(1, 1, 1, true), 1111111);
    EXPECT_EQ(PhaseCredits::tallyScoreOf(0, 0, 0, true), 0);
    EXPECT_EQ(PhaseCredits::tallyScoreOf(0.5f, 0.25f, 0.75f, false), 500000);
    // 0.9f lies just under 0.9, so the exact product is about 299999.99; the full 300000 is
    // expected, not the figure with its fraction cut off.
    EXPECT_EQ(PhaseCredits::tallyScoreOf(0.9f, 0, 0, false), 300000);
}

TEST(CreditsTally, TheRecordsOfAWonGame)
{
    using Boards = std::vector<std::pair<LeaderboardType, int>>;
    using List = std::vector<AchievementType>;
    // Items below 100 give achievement 26 and board 0, items at 100 give 27 and board 1. A whole
    // map adds 28, and a time of up to 9000 s adds 25. The boards take the time in milliseconds,
    // 8999.5 s as 8999500, and board 2 takes the score. Without the checksum the boards and the
    // fastest time go, while the achievements stay.
    const struct {
        const char* what;
        double playTime;
        int itemPct;
        int mapPct;
        bool checksum;
        List achievements;
        Boards boards;
    } cases[] = {
        {"any percent", 8999.5, 99, 99, true, {26, 25}, {{0, 8999500}, {2, 777}}},
        // 99.9 % is floored to 99 before it gets here.
        {"hundred percent, whole map", 9001, 100, 100, true, {27, 28}, {{1, 9001000}, {2, 777}}},
        {"speedrun at exactly 9000 s", 9000, 100, 50, true, {27, 25}, {{1, 9000000}, {2, 777}}},
        {"untrusted data", 100, 99, 100, false, {26, 28, 25}, {}},
        {"untrusted hundred", 100, 100, 0, false, {27, 25}, {}},
    };
    for (const auto& c : cases) {
        PhaseCredits::Figures f;
        f.playTime = c.playTime;
        f.itemPct = c.itemPct;
        f.mapPct = c.mapPct;
        f.score = 777;
        // A sword and a purchase keep achievements 30 and 29 out of the table's cases.
        f.swords = 1;
        f.shopper = 1;
        const PhaseCredits::Records r = PhaseCredits::tallyRecords(f, c.checksum);
        // Lists are compared in order, so the sequence in which achievements are awarded is part
        // of the check.
        EXPECT_EQ(r.achievements, c.achievements) << c.what;
        EXPECT_EQ(r.boards, c.boards) << c.what;
        EXPECT_EQ(r.fastestTime, c.checksum) << c.what;
    }
    // Swords and shopper are left at their defaults, which count as none, and 20000 s is too slow
    // for achievement 25.
    PhaseCredits::Figures bare;
    bare.playTime = 20000;
    bare.itemPct = 10;
    bare.permadeath = true;
    EXPECT_EQ(PhaseCredits::tallyRecords(bare, true).achievements, (List{26, 24, 30, 29}))
        << "permadeath, no sword and no shopping, in that order";
}

TEST(CreditsTally, CompletedWorldsHoldEachSeedOnce)
{
    // The setting is a list of seeds parted by blanks. It is written back sorted, each seed once
    // and followed by a blank, so the next one can be appended. Extra blanks and repeats vanish on
    // the way, and an empty seed adds nothing: "BADGER" stays one world.
    const struct {
        const char* setting;
        const char* seed;
        const char* written;
        int distinct;
    } cases[] = {
        {"", "BADGER", "BADGER ", 1},
        {"OTTERS BADGER ", "BADGER", "BADGER OTTERS ", 2},
        {"ZEBRAS  APPLES ", "MANGOS", "APPLES MANGOS ZEBRAS ", 3},
        {"BADGER BADGER", "BADGER", "BADGER ", 1},
        {"BADGER", "", "BADGER ", 1},
    };
    for (const auto& c : cases) {
        // Filled by the call: the number of different seeds in the string it returns.
        int distinct = 0;
        EXPECT_EQ(PhaseCredits::completedWorlds(c.setting, c.seed, distinct), c.written) << c.setting;
        EXPECT_EQ(distinct, c.distinct) << c.setting;
    }
}

TEST(CreditsText, TheGoldTierTheColumnsAndTheTail)
{
    const std::string gold = kLastGoldBacker;
    const std::string longName = "Bartholomew Alexander Featherstonehaugh III";  // 43 bytes
    // The third text follows straight on the opening's last line, hence "usour engine", and its
    // own "#" becomes a blank. Among the backers, empty lines and "n/a" in either case are
    // dropped, and so is the carriage return after Anna. The long name would sort between Anna and
    // bob but goes last for its length.
    const PhaseCredits::CreditsText t =
        PhaseCredits::creditsText("THE TEAM   Made by us#", "Thanks.   |   Bye.", "our#engine",
                                  "Zed\n" + gold + "\nn/a\n\nyves\n" + longName + "\nAnna\r\nN/A\nbob\n");
    const std::vector<std::string> expected = {
        "THE TEAM", "Made by usour engine", "\n",               // opening, separator
        "Zed",      gold,                   "\n",               // gold tier in file order, separator
        "Anna",     "bob",                  "yves",   longName,  // sorted by lower case, long names last
        "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n",  // ten separators
        "Thanks.", "Bye."};                                      // "|" goes from the closing only
    EXPECT_EQ(t.lines, expected);
    EXPECT_EQ(t.opening, 2);
    EXPECT_EQ(t.gold, 2);
    EXPECT_EQ(t.backers, 7);
    using R = PhaseCredits::Region;
    const std::vector<R> regions = {R::kOpening, R::kOpening, R::kSeparator, R::kGold, R::kGold, R::kSeparator,
                                    R::kColumns, R::kColumns, R::kColumns, R::kColumns, R::kSeparator, R::kTail};
    for (size_t k = 0; k < regions.size(); ++k) {
        EXPECT_EQ(t.region(static_cast<int>(k)), regions[k]) << "line " << k;
    }
}

TEST(CreditsText, WithoutAMarkerEveryoneIsGoldAndWithoutAFileNoOneIs)
{
    // The gold tier runs up to and including the marker name. Without that name it takes in the
    // whole file, nothing is sorted into columns, and the ten separators follow the names
    // directly.
    const PhaseCredits::CreditsText noMarker = PhaseCredits::creditsText("A", "", "", "Zed\nAnna\n");
    EXPECT_EQ(noMarker.lines, (std::vector<std::string>{"A", "\n", "Zed", "Anna", "\n", "\n", "\n", "\n", "\n", "\n",
                                                        "\n", "\n", "\n", "\n"}))
        << "all gold, in file order, no separator after them";
    EXPECT_EQ(noMarker.gold, 2);
    EXPECT_EQ(noMarker.region(3), PhaseCredits::Region::kGold);

    const PhaseCredits::CreditsText empty = PhaseCredits::creditsText("", "", "", "");
    EXPECT_EQ(empty.opening, 0);
    EXPECT_EQ(empty.gold, 0);
    EXPECT_EQ(empty.lines.size(), 11u) << "one separator and the ten of the tail";
    // A "|" line stays in the opening text; "<br>" breaks lines too.
    const PhaseCredits::CreditsText bars = PhaseCredits::creditsText("A<br>|", "|<br>B", "", "");
    // The bar counts as a line of the opening, while the one in the closing text is dropped and
    // leaves B as the last line.
    EXPECT_EQ(bars.opening, 2);
    EXPECT_EQ(bars.lines.front(), "A");
    EXPECT_EQ(bars.lines[1], "|");
    EXPECT_EQ(bars.lines.back(), "B");
}

TEST(CreditsRoll, TheSpeedUpGrowsWhileHeldAndDecaysInNineSteps)
{
    const double step = Tick::kStep;
    double s = 0;
    int held = 0;
    // Ends only once the roll reaches 256, eight times its resting speed of 32. A change that
    // capped the speed lower would make this loop forever.
    while (PhaseCredits::rollSpeed(s) < 256) {
        s = PhaseCredits::nextSpeedUp(s, step, true);
        ++held;
    }
    // One step of tolerance, because the top speed is reached at a whole number of steps.
    EXPECT_NEAR(held * step, 2.0, step) << "two seconds of holding reach the top speed";
    EXPECT_DOUBLE_EQ(PhaseCredits::rollSpeed(0), 32);
    // Starts from the speed-up reached above. Eight steps must leave the roll above 32 and the
    // ninth must bring it to exactly 32, so the decay may neither finish early nor creep towards
    // its end.
    for (int k = 1; k <= 9; ++k) {
        s = PhaseCredits::nextSpeedUp(s, step, false);
        if (k < 9) {
            EXPECT_GT(PhaseCredits::rollSpeed(s), 32) << "still faster after " << k << " steps";
        }
    }
    EXPECT_DOUBLE_EQ(PhaseCredits::rollSpeed(s), 32);
}

}  // namespace
