// The play tool's check of a gate opened by its switch: posts that change on
// screen between 0.1 s and 0.8 s after the opening, unseen over the water
// in the first frame and seen in the last, and a hero who walks the lane
// once they stand pass; a gate never opened, frames read outside that
// window, posts that stay as they were, posts seen too soon or not at all,
// a lane walked too early or never fail, each saying which. The recording's
// line reads back as written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvaron_play/Gate.h"

namespace {

using playtool::checkGate;
using playtool::GateRun;

// Opened at step 600, read at 606 and 648, all 4 posts changed, none seen
// in the first frame and all in the last, the lane walked at step 697: the
// first step it may be.
GateRun good()
{
    return GateRun{600, 606, 648, 4, 4, 0, 4, 697};
}

struct GateCase {
    const char* name;
    GateRun run;
    const char* fault;  // a piece of the fault, "" when it passes
};

TEST(Gate, OpensOnScreenAndTheLaneIsWalkedOnceThePostsStand)
{
    const auto with = [](auto change) {
        GateRun run = good();
        change(run);
        return run;
    };
    const std::vector<GateCase> cases = {
        {"as a player sees it", good(), ""},
        {"never opened", GateRun{}, "the gate was never opened"},
        {"read too soon", with([](GateRun& r) { r.readFrom = 605; }), "no two frames were read back between"},
        {"read too late", with([](GateRun& r) { r.readTo = 649; }), "(steps 606 and 649)"},
        {"one frame only", with([](GateRun& r) { r.readTo = r.readFrom; }), "no two frames"},
        {"no frame at all", with([](GateRun& r) { r.readFrom = r.readTo = -1; }), "after it (none)"},
        {"no post on screen", with([](GateRun& r) { r.posts = r.changed = 0; }),
         "none of its posts showed on screen at steps 606 and 648"},
        {"one post unchanged", with([](GateRun& r) { r.changed = 3; }),
         "1 of its 4 posts on screen looked the same at step 648 as at step 606"},
        {"a post seen at once", with([](GateRun& r) { r.seenFirst = 1; }),
         "1 of its 4 posts on screen were seen already at step 606, 0.10 s after"},
        {"only the water moved", with([](GateRun& r) { r.seenLast = 0; }),
         "4 of its 4 posts on screen were not seen at step 648, 0.80 s after"},
        {"lane never walked", with([](GateRun& r) { r.through = -1; }), "the hero never walked onto its lane"},
        {"lane walked a step early", with([](GateRun& r) { r.through = 696; }),
         "walked onto its lane at step 696, only 1.60 s after: before its posts stood"},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string summary;
        const std::string fault = checkGate(c.run, summary);
        if (c.fault[0] == '\0') {
            EXPECT_EQ(fault, "");
            EXPECT_EQ(summary,
                      "the gate opened at step 600; its 4 posts on screen changed between steps 606 and 648, "
                      "unseen in the first, all seen in the last; the hero walked onto its lane at step 697, 1.62 s "
                      "after");
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
            EXPECT_EQ(summary, "") << "a failed run has no summary";
        }
    }
}

TEST(Gate, TheRecordedLineReadsBackAsWritten)
{
    GateRun run;
    const std::string text = playtool::gateText(good());
    EXPECT_EQ(text, "opened 600 read 606 648 posts 4 changed 4 seen 0 4 through 697");
    ASSERT_TRUE(playtool::parseGateText(text, run));
    EXPECT_TRUE(run == good());
    for (const char* bad : {"", "opened 600", "opened 600 read 606 648 posts 4 changed 4 seen 0 4 through 697 more",
                            "opened x read 606 648 posts 4 changed 4 seen 0 4 through 697",
                            "opened 600 read 606 648 pots 4 changed 4 seen 0 4 through 697",
                            "opened 600 read 606 648 posts 4 changed 4 through 697",
                            "opened 600 read 606 648 posts 4 changed 4 seen 0 through 697"}) {
        SCOPED_TRACE(bad);
        GateRun untouched = good();
        untouched.posts = 9;
        EXPECT_FALSE(playtool::parseGateText(bad, untouched));
        EXPECT_EQ(untouched.posts, 9) << "a refused text leaves the run as it was";
    }
}

}  // namespace
