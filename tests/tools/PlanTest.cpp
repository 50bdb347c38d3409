// The play tool's plans: a whole plan reads into its steps, and every kind
// of bad line is refused with the file and the line that holds it.

#include <gtest/gtest.h>

#include "base/Constants.h"
#include "halvaron_play/Plan.h"
#include "support/TestSupport.h"

namespace {

using playtool::Plan;
using playtool::PlanStep;

// One text holds every step kind the test knows, along with comments, a blank line and both
// settings, so a single parse shows that settings go into the plan's own fields while the eight
// commands become steps in the order written.
TEST(Plan, AWholePlanReadsIntoItsSteps)
{
    const char* text =
        "# the first morning\n"
        "seed BADGER\n"
        "steps 15   # a playthrough segment\n"
        "\n"
        "press right up\n"
        "wait 1.5\n"
        "release up\n"
        "until area 3,-2,0 within 20\n"
        "until tile 10,4 within 8\n"
        "until mark wakeUp within 9\n"
        "walk to area 4,1,0 within 60\n"
        "walk to tile 12,3 within 8.5\n";
    Plan plan;
    std::string error;
    // The parse must be an ASSERT, because the checks below index into the steps; the size check
    // further down guards them in the same way against a short list.
    ASSERT_TRUE(playtool::parsePlan(text, "first.plan", plan, error)) << error;
    EXPECT_EQ(plan.seed, "BADGER");
    EXPECT_TRUE(plan.startSave.empty());
    EXPECT_EQ(plan.stepsPerFrame, 15);
    ASSERT_EQ(plan.steps.size(), 8u);
    EXPECT_EQ(plan.steps[0].kind, PlanStep::kPress);
    // One press line may name several buttons, and they stay in the order written rather than
    // becoming two steps.
    EXPECT_EQ(plan.steps[0].buttons, (std::vector<int>{kButtonRight, kButtonUp}));
    EXPECT_EQ(plan.steps[0].line, 5);
    EXPECT_EQ(plan.steps[1].kind, PlanStep::kWait);
    EXPECT_DOUBLE_EQ(plan.steps[1].seconds, 1.5);
    EXPECT_EQ(plan.steps[2].kind, PlanStep::kRelease);
    EXPECT_EQ(plan.steps[2].buttons, std::vector<int>{kButtonUp});
    EXPECT_EQ(plan.steps[3].kind, PlanStep::kUntilArea);
    EXPECT_EQ(plan.steps[3].area, V3i(3, -2, 0));
    // For until and walk steps the seconds field holds the limit after "within"; for a wait it
    // holds the time to wait.
    EXPECT_DOUBLE_EQ(plan.steps[3].seconds, 20);
    EXPECT_EQ(plan.steps[4].kind, PlanStep::kUntilTile);
    EXPECT_EQ(plan.steps[4].tileX, 10);
    EXPECT_EQ(plan.steps[4].tileY, 4);
    EXPECT_EQ(plan.steps[5].kind, PlanStep::kUntilMark);
    EXPECT_EQ(plan.steps[5].mark, "wakeUp");
    EXPECT_EQ(plan.steps[5].line, 10);
    EXPECT_EQ(plan.steps[6].kind, PlanStep::kWalkArea);
    EXPECT_EQ(plan.steps[6].area, V3i(4, 1, 0));
    EXPECT_DOUBLE_EQ(plan.steps[6].seconds, 60);
    EXPECT_EQ(plan.steps[7].kind, PlanStep::kWalkTile);
    EXPECT_EQ(plan.steps[7].tileX, 12);
    EXPECT_EQ(plan.steps[7].tileY, 3);
    EXPECT_DOUBLE_EQ(plan.steps[7].seconds, 8.5);

    // The same Plan object goes in again on purpose. It still holds 15 steps per frame from the
    // first text, so the 1 expected below shows that a parse puts back the default instead of
    // keeping old values.
    ASSERT_TRUE(playtool::parsePlan("start attract0.start\npress start\n", "a.plan", plan, error)) << error;
    EXPECT_EQ(plan.startSave, "attract0.start");
    EXPECT_EQ(plan.stepsPerFrame, 1) << "one step per frame unless the plan says otherwise";
}

TEST(Plan, BadLinesAreRefusedWithTheirFileAndLine)
{
    // The name labels a failure; the error is the whole expected message, including the file name
    // handed to the parser and the line.
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"unknown command", "seed BADGER\njump\n", "p.plan:2: unknown command \"jump\""},
        {"unknown button", "seed BADGER\n\npress right z\n", "p.plan:3: \"z\" is no button"},
        {"press without a button", "seed BADGER\npress\n", "p.plan:2: press names no button"},
        {"wait without time", "seed BADGER\nwait\n", "p.plan:2: wait takes seconds above 0"},
        {"wait of no time", "seed BADGER\nwait 0\n", "p.plan:2: wait takes seconds above 0"},
        {"wait of a word", "seed BADGER\nwait 2s\n", "p.plan:2: wait takes seconds above 0"},
        {"negative wait", "seed BADGER\nwait -1\n", "p.plan:2: wait takes seconds above 0"},
        {"until without a limit", "seed BADGER\nuntil area 1,2,0\n",
         "p.plan:2: until takes: area X,Y,Z | tile X,Y | mark NAME, then within SECONDS"},
        {"until of something else", "seed BADGER\nuntil boss 3 within 9\n",
         "p.plan:2: until waits for an area, a tile or a mark, not \"boss\""},
        {"area of two numbers", "seed BADGER\nuntil area 1,2 within 9\n", "p.plan:2: an area is X,Y,Z"},
        {"area ending in a comma", "seed BADGER\nuntil area 1,2,0, within 9\n", "p.plan:2: an area is X,Y,Z"},
        {"area of a word", "seed BADGER\nuntil area 1,b,0 within 9\n", "p.plan:2: an area is X,Y,Z"},
        {"negative tile", "seed BADGER\nuntil tile -1,4 within 9\n", "p.plan:2: a tile is X,Y, both 0 or more"},
        {"limit of no time", "seed BADGER\nuntil mark wakeUp within 0\n",
         "p.plan:2: the limit must be seconds above 0"},
        {"walk without a limit", "seed BADGER\nwalk to area 1,2,0\n",
         "p.plan:2: walk takes: to area X,Y,Z | to tile X,Y, then within SECONDS"},
        {"walk without to", "seed BADGER\nwalk area 1,2,0 within 9\n",
         "p.plan:2: walk takes: to area X,Y,Z | to tile X,Y, then within SECONDS"},
        {"walk to a mark", "seed BADGER\nwalk to mark wakeUp within 9\n",
         "p.plan:2: walk goes to an area or a tile, not \"mark\""},
        {"walk to a flat area", "seed BADGER\n\nwalk to area 1,2 within 9\n", "p.plan:3: an area is X,Y,Z"},
        {"walk to a negative tile", "seed BADGER\nwalk to tile 3,-4 within 9\n",
         "p.plan:2: a tile is X,Y, both 0 or more"},
        {"walk with no time", "seed BADGER\nwalk to tile 3,4 within -2\n",
         "p.plan:2: the limit must be seconds above 0"},
        {"two starts", "seed BADGER\nstart a.start\n", "p.plan:2: the plan already names its start"},
        {"a seed in small letters", "seed badger\n", "p.plan:1: \"badger\" is no world seed (capital letters and digits)"},
        {"seed of two words", "seed BAD GER\n", "p.plan:1: seed takes one word"},
        {"too many steps", "seed BADGER\nsteps 16\n", "p.plan:2: steps takes a whole number from 1 to 15"},
        {"steps twice", "steps 1\nsteps 15\nseed BADGER\n", "p.plan:2: steps is given twice"},
        {"no start at all", "# nothing\npress a\n", "p.plan:0: the plan names neither a seed nor a start save"},
    };
    // A fresh plan and error for each case keep one refusal from leaking into the next. EXPECT
    // rather than ASSERT lets the remaining cases run after a failure.
    for (const Case& c : cases) {
        Plan plan;
        std::string error;
        EXPECT_FALSE(playtool::parsePlan(c.text, "p.plan", plan, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(Plan, AMissingFileIsNamed)
{
    testsupport::TempDir dir;
    Plan plan;
    std::string error;
    EXPECT_FALSE(playtool::readPlan(dir.path() + "/none.plan", plan, error));
    EXPECT_EQ(error, dir.path() + "/none.plan:0: cannot be read");
}

}  // namespace
