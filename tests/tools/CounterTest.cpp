// The play tool's check of the HUD's diamond counter against the diamonds
// held: a pickup of 50 counted up a few a frame passes; a counter that jumps,
// never moves, overshoots, counts from a stale number or hides the row fails
// at the step that shows it, and so do diamonds that rise by other than what
// was taken.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvaron_play/Counter.h"

namespace {

using playtool::checkCounter;
using playtool::CounterFrame;
using playtool::DiamondChange;

// One frame every 15 steps from step 15: the diamonds held and the number
// shown in each.
std::vector<CounterFrame> run(const std::vector<int>& held, const std::vector<int>& shown)
{
    std::vector<CounterFrame> frames;
    for (size_t i = 0; i < held.size(); ++i) {
        // Frame i is at step 15 * (i + 1), so index 2 is step 45 and index 13 is step 210, the
        // steps the faults below name. The loop goes by the length of held, so shown must be at
        // least as long.
        frames.push_back({static_cast<int>(15 * (i + 1)), held[i], shown[i]});
    }
    return frames;
}

// The stash taken in step 40 (drawn in the third frame): 0 -> 50.
const DiamondChange kStash{40, 0, 50, "diamondStash2", 50};

// One made-up run and the verdict expected of it. held and shown have one number for each frame; a
// shown of -1 means that the row is hidden.
struct Case {
    const char* name;
    std::vector<int> held;
    std::vector<int> shown;
    std::vector<DiamondChange> changes;
    const char* fault;  // a piece of the fault, "" when it passes
};

TEST(Counter, FollowsTheDiamondsTakenAFewAFrame)
{
    // The pickup in step 40 falls between the frames at steps 30 and 45, so the third frame is the
    // first to hold 50.
    const std::vector<int> stash = {0, 0, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    // A hidden row counts as 0, so -1 followed by 50 is a jump from 0. The counter may still be
    // short when the run ends if it is moving (10, 15), but not if it has stopped (15, 15). The
    // last number of some changes is the most the sacks hold: 290 and 20 more stop at 300, which
    // passes, while 280 and 20 more ought to reach 300, so a rise to 290 is a fault. Where a run
    // has several oddities, the earliest is reported: the stale counter is named at step 45,
    // before its last leap from 49 to 60.
    const std::vector<Case> cases = {
        {"counted up and kept", stash, {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 50, 50}, {kStash}, ""},
        {"jumps straight to the count", stash, {-1, -1, -1, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
         {kStash}, "at step 60 the counter jumped from 0 to 50 in one frame (it counts at most 6 a frame)"},
        {"never moves", stash, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {kStash},
         "at step 225 (the last frame) the counter shows 0, not the 50 held"},
        {"stops short", stash, {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 45, 45, 45}, {kStash},
         "the counter shows 45, not the 50 held"},
        {"a run that ends during the count", {0, 0, 50, 50, 50, 50}, {-1, -1, -1, 5, 10, 15}, {kStash}, ""},
        {"a count stopped as the run ends", {0, 0, 50, 50, 50, 50, 50}, {-1, -1, -1, 5, 10, 15, 15}, {kStash},
         "(the last frame) the counter shows 15, not the 50 held"},
        {"overshoots", stash, {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 51, 50}, {kStash},
         "at step 210 the counter went from 50 to 51, away from the 50 held"},
        {"counts down first", {3, 3, 53, 53, 53, 53, 53, 53, 53, 53, 53, 53, 53},
         {3, 3, 3, 2, 7, 12, 17, 22, 27, 32, 37, 42, 53}, {{40, 3, 53, "diamondStash2", 50}},
         "at step 60 the counter went from 3 to 2, away from the 53 held"},
        {"the row hidden while diamonds are held", stash,
         {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, -1, 50}, {kStash},
         "at step 210 the diamond row went hidden while 50 are held"},
        {"stale before the pickup", {10, 10, 10, 60, 60, 60, 60, 60, 60, 60, 60, 60, 60},
         {4, 4, 4, 9, 14, 19, 24, 29, 34, 39, 44, 49, 60}, {{55, 10, 60, "diamondStash2", 50}},
         "at step 45 the counter stood at 4, not at the 10 held"},
        {"rises by other than the stash's worth", {0, 0, 49, 49, 49, 49, 49, 49, 49, 49, 49, 49, 49},
         {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 49}, {{40, 0, 49, "diamondStash2", 50}},
         "at step 40 the diamonds rose from 0 to 49, but the diamondStash2 taken is worth 50"},
        {"rises with no diamonds taken", {0, 0, 5, 5}, {-1, -1, 5, 5}, {{40, 0, 5, "bomb", 0}},
         "at step 40 the diamonds rose from 0 to 5 and no diamonds were taken (the step took bomb)"},
        {"a rise stopped by the sacks", {290, 300, 300, 300, 300}, {290, 290, 296, 300, 300},
         {{20, 290, 300, "diamond20", 20, 300}}, ""},
        {"a rise stopped short of the sacks", {280, 290, 290, 290}, {280, 280, 286, 290},
         {{20, 280, 290, "diamond20", 20, 300}}, "at step 20 the diamonds rose from 280 to 290, but"},
        {"a row hidden at none shows the count", {0, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50},
         {-1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, {{20, 0, 50, "diamondStash2", 50}}, ""},
        // A second pickup while the first is still counting turns the count.
        {"a second pickup during the count", {0, 0, 50, 50, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70},
         {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70},
         {kStash, {70, 50, 70, "diamond20", 20}}, ""},
        {"spent in a shop, counted down", {60, 50, 50, 50}, {60, 60, 55, 50}, {{20, 60, 50, "bombPack", 0}}, ""},
    };
    for (const Case& c : cases) {
        std::string summary;
        // 6 is the most the counter may move in one frame, so the runs that move by 5 are within
        // it.
        const std::string fault = checkCounter(run(c.held, c.shown), c.changes, 6, summary);
        // Passing runs need their own check: searching for an empty piece succeeds in any string,
        // so the other branch would accept every fault.
        if (std::string(c.fault).empty()) {
            EXPECT_EQ(fault, "") << c.name;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
        }
    }
}

// The "11 frames" run from step 45, the first to hold 50, to step 195, the first to show it, with
// both ends counted. "At most 5" is the largest move seen, not the 6 allowed.
TEST(Counter, TheSummaryNamesThePickupAndHowTheCounterWent)
{
    std::string summary;
    const std::vector<int> held = {0, 0, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    const std::vector<int> shown = {-1, -1, -1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 50, 50};
    ASSERT_EQ(checkCounter(run(held, shown), {kStash}, 6, summary), "");
    EXPECT_EQ(summary,
              "diamonds 0 -> 50 at step 40 by diamondStash2 (worth 50); the counter counted 0 -> 50 over 11 frames, "
              "at most 5 a frame, and showed 50 to step 225");
}

TEST(Counter, TheListReadsBackAndRefusesBadPieces)
{
    // The fields are step, diamonds held and number shown; a hidden row is -1 here and "-" in the
    // text.
    const std::vector<CounterFrame> frames = {{7, 0, -1}, {22, 50, 0}, {37, 50, 5}};
    EXPECT_EQ(playtool::counterText(frames), "7:0/- 22:50/0 37:50/5");
    std::vector<CounterFrame> read;
    // Extra blanks before and between the pieces and a line feed at the end are let through.
    ASSERT_TRUE(playtool::parseCounterText(" 7:0/-  22:50/0 37:50/5\n", read));
    EXPECT_EQ(read, frames);
    // Empty text is a valid list of no frames. read still holds three frames from the call above,
    // so this also shows that the parser clears it.
    ASSERT_TRUE(playtool::parseCounterText("", read));
    EXPECT_TRUE(read.empty());
    // In turn: no shown number, separators swapped, a letter for the number, -1 spelled out in
    // place of "-", a letter for the step, and a good piece followed by an incomplete one.
    for (const char* bad : {"7:0", "7/0:1", "7:0/x", "7:0/-1", "a:0/1", "7:0/1 8"}) {
        EXPECT_FALSE(playtool::parseCounterText(bad, read)) << bad;
    }
}

}  // namespace
