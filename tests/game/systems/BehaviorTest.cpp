// The AI component and its behaviour trees: operands, the parser and its
// log lines, the per-profile cache, the depth limit, labels and moods.
#include <gtest/gtest.h>

#include <string>

#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "support/CapturedLog.h"

namespace {

using Behavior = AIComponent::Behavior;
using Val = AIComponent::Val;

// Top-level lines become children of the returned root, which is why callers pass getFirstChild()
// on to the parser.
ValTree tree(const std::string& text)
{
    ValTree node;
    node.parseData(text);
    return node;
}

// The example of the data format: a select with a sequence labelled flee
// and a condition on the target.
const char kSelect[] = "select\n\tsequence  flee\n\tif  target near 40\n";

class BehaviorTrees : public ::testing::Test {
protected:
    // Parsed trees are cached by profile name beyond the life of a component. Without the purge a
    // "Bat" from one test would hand its tree to the next.
    void TearDown() override { AIComponent::purge(); }
};

TEST_F(BehaviorTrees, OperandsAreNumbersWordsOrText)
{
    struct Case {
        const char* token;
        Val::Type type;
        int id;
        float number;
        const char* text;
        const char* unparsed;
    };
    // Only words get an id; numbers and text keep -1. Aliases share one id and unparse to a single
    // name: "south" comes back as "s" and "cw" as "clockwise". Numbers print with six significant
    // digits, and "1e3" stays text because exponents are not read as numbers.
    const Case cases[] = {
        {"40", Val::kNumber, -1, 40.0f, "", "40"},
        {"-.5", Val::kNumber, -1, -0.5f, "", "-0.5"},
        {"0.1234567", Val::kNumber, -1, 0.1234567f, "", "0.123457"},
        {"south", Val::kWord, 0, 0.0f, "", "s (0)"},
        {"near", Val::kWord, 124, 0.0f, "", "near (124)"},
        {"cw", Val::kWord, 8, 0.0f, "", "clockwise (8)"},
        {"flee", Val::kText, -1, 0.0f, "flee", "flee"},
        {"1e3", Val::kText, -1, 0.0f, "1e3", "1e3"},
    };
    for (const auto& c : cases) {
        Val val;
        val.parse(c.token);
        EXPECT_EQ(val.type, c.type) << c.token;
        EXPECT_EQ(val.id, c.id) << c.token;
        EXPECT_EQ(val.number, c.number) << c.token;
        EXPECT_EQ(val.text, c.text) << c.token;
        EXPECT_EQ(val.unparse(), c.unparsed) << c.token;
    }
    Val kept;
    kept.parse("near");
    // The value parsed before has to survive, so an empty token is no way to reset a Val.
    kept.parse("");
    EXPECT_TRUE(kept == Val::kWord && kept == 124) << "an empty token changes nothing";
    EXPECT_TRUE(kept != 125 && kept != Val::kText);
    Val number;
    number.parse("2.5");
    EXPECT_TRUE(number == 2.5f && number != 2.0f);
    Val text;
    text.parse("flee");
    EXPECT_TRUE(text == std::string("flee"));
}

TEST_F(BehaviorTrees, ParsesNodesOperandsAndChildren)
{
    Behavior root;
    ASSERT_TRUE(root.parse(tree(kSelect).getFirstChild()));
    EXPECT_TRUE(root.parsed);
    EXPECT_TRUE(root.isValid());
    EXPECT_TRUE(root.key == 101);
    EXPECT_EQ(root.count, 0);
    // The count tells how many operands were written, while args is filled up to at least four
    // with kNone. Code may therefore read args[0] to args[3] without looking at count; "spawn"
    // with five operands grows the list to five.
    EXPECT_EQ(root.args.size(), 4u);
    ASSERT_EQ(root.children.size(), 2u);

    const Behavior& flee = root.children[0];
    EXPECT_EQ(flee.count, 1);
    EXPECT_TRUE(flee.args[0] == Val::kText && flee.args[0] == std::string("flee"));

    const Behavior& condition = root.children[1];
    EXPECT_EQ(condition.count, 3);
    ASSERT_EQ(condition.args.size(), 4u);
    EXPECT_TRUE(condition.args[0] == Val::kWord && condition.args[1] == Val::kWord);
    EXPECT_TRUE(condition.args[2] == Val::kNumber && condition.args[2] == 40.0f);
    EXPECT_TRUE(condition.args[3] == Val::kNone);

    Behavior two;
    two.parse(tree("if  target   near").getFirstChild());
    EXPECT_EQ(two.count, 2) << "runs of blanks give no empty operands";
    EXPECT_TRUE(two.args[2] == Val::kNone && two.args[3] == Val::kNone);

    Behavior labelled;
    // Elsewhere "5" would parse as a number. Under a sequence it has to stay text, so that a
    // numeric label still compares as a string.
    labelled.parse(tree("sequence  5").getFirstChild());
    EXPECT_TRUE(labelled.args[0] == Val::kText && labelled.args[0] == std::string("5"))
        << "sequence and select operands are labels";

    Behavior five;
    five.parse(tree("spawn  Bat 1 2 3 4").getFirstChild());
    EXPECT_EQ(five.count, 5);
    EXPECT_EQ(five.args.size(), 5u);

    Behavior untouched;
    // An empty node is no error: parse returns true but leaves parsed false, so the return value
    // alone does not tell whether there is a tree.
    EXPECT_TRUE(untouched.parse(ValTree()));
    EXPECT_FALSE(untouched.parsed);
    EXPECT_FALSE(untouched.isValid());
}

TEST_F(BehaviorTrees, LogsTheTreeAndTheNodesItDrops)
{
    const std::string log = gametest::capturedLog([] {
        Behavior root;
        // The comment line goes without a message and takes its child along. "wibble" is reported
        // and its child dropped with it. "42" is read as a number and has no text, so its message
        // ends in an empty name. Valid siblings after them are kept.
        root.parse(tree("select\n"
                        "\t;comment  ignored\n"
                        "\t\tmove  s\n"
                        "\twibble  1\n"
                        "\t\tmove  n\n"
                        "\t42  x\n"
                        "\tsequence  flee\n"
                        "\tif  target near 40\n")
                       .getFirstChild());
        Behavior::log(root, 0);
    });
    EXPECT_EQ(log,
              "Unrecognized behavior type wibble\n"
              "Unrecognized behavior type \n"
              "select (101):     \n"
              "  sequence (100): flee    \n"
              "  if (103): target (119) near (124) 40  \n");
}

TEST_F(BehaviorTrees, AreParsedOncePerProfile)
{
    const ValTree first = tree("behavior\n\t" + std::string("select\n\t\tmove  s\n"));
    const ValTree second = tree("behavior\n\tsequence\n");
    const ValTree settings = tree("frequency  0.25\nflags  dormant,noSleep");
    const AIComponent one("Bat", first.getFirstChild(), settings);
    // The different tree passed here is ignored, because the profile "Bat" is already cached from
    // the component before.
    const AIComponent two("Bat", second.getFirstChild(), ValTree());
    EXPECT_EQ(one.behavior, two.behavior) << "every creature of a profile shares the first tree";
    EXPECT_TRUE(one.behavior->key == 101);
    EXPECT_TRUE(one.active);
    EXPECT_EQ(one.frequency, 0.25);
    // The comma-separated names in the settings are combined into one bit mask.
    EXPECT_EQ(one.flags, AIComponent::kDormant | AIComponent::kNoSleep);
    EXPECT_EQ(one.timer, AIComponent::kTimerNotStarted);
    EXPECT_EQ(one.dir, -1);
    EXPECT_EQ(one.mood, kMoodTree);

    const AIComponent other("Slime", second.getFirstChild(), ValTree());
    EXPECT_NE(other.behavior, one.behavior);
    // The earlier components' tree pointers are not used past this point, as the purge drops the
    // cache they came from.
    AIComponent::purge();
    const AIComponent again("Bat", second.getFirstChild(), ValTree());
    EXPECT_TRUE(again.behavior->key == 100) << "after a purge the next creature parses again";

    const AIComponent noTree("Ghost", ValTree(), ValTree());
    EXPECT_FALSE(noTree.active);
    EXPECT_FALSE(noTree.behavior->isValid());
    const AIComponent blank;
    EXPECT_TRUE(blank.empty());
    // Components without a tree share one invalid Behavior, whether or not they were given a
    // profile name.
    EXPECT_EQ(blank.behavior, noTree.behavior);
}

TEST_F(BehaviorTrees, ATreeDeeperThanTheLimitIsRefused)
{
    const auto nested = [](int levels) {
        std::string text;
        for (int depth = 0; depth < levels; ++depth) {
            // Each level is indented one tab deeper, starting with one tab below "behavior". For
            // two levels the text is "behavior", then one tab and "select", then two tabs and
            // "select".
            text += std::string(static_cast<size_t>(depth) + 1, '\t') + "select\n";
        }
        return tree("behavior\n" + text).getFirstChild();
    };
    const AIComponent deepest("Deepest", nested(AIComponent::kMaxDepth), ValTree());
    EXPECT_TRUE(deepest.behavior->isValid());
    const Behavior* inner = deepest.behavior;
    // Starts at 1 because the component's tree begins at the outermost select, not at the
    // "behavior" line above it.
    int levels = 1;
    while (!inner->children.empty()) {
        inner = &inner->children[0];
        ++levels;
    }
    EXPECT_EQ(levels, AIComponent::kMaxDepth);

    std::string log = gametest::capturedLog([&] {
        const AIComponent refused("TooDeep", nested(AIComponent::kMaxDepth + 1), ValTree());
        // Built with the same name to show that the refusal is cached: the message appears once
        // and both components share the invalid tree. The component still counts as active, the
        // first 1 in the logged line.
        const AIComponent cached("TooDeep", nested(AIComponent::kMaxDepth + 1), ValTree());
        Kit::log("%d %d %d", refused.active, refused.behavior->isValid(), refused.behavior == cached.behavior);
    });
    EXPECT_EQ(log, "Behavior of 'TooDeep' nests deeper than 32 levels: refused\n1 0 1\n")
        << "refused once, and the refusal is cached";
}

TEST_F(BehaviorTrees, MoodsLabelsAndTimers)
{
    // A mood other than kMoodTree makes a component active without any tree.
    const AIComponent bomb(kMoodExplode);
    EXPECT_TRUE(bomb.active);
    EXPECT_FALSE(bomb.behavior->isValid());
    EXPECT_FALSE(AIComponent(kMoodTree).active);

    AIComponent ai(kMoodAlert);
    ai.timer = 5;
    // Setting the mood it already has leaves the timer running at 5; only a change puts it back to
    // kTimerNotStarted.
    ai.setMood(kMoodAlert);
    EXPECT_EQ(ai.timer, 5);
    ai.setMood(kMoodCrow);
    EXPECT_EQ(ai.mood, kMoodCrow);
    EXPECT_EQ(ai.timer, AIComponent::kTimerNotStarted);

    struct Case {
        const char* before;
        const char* text;
        const char* after;
    };
    // If the old label contains the text, the number right after it is raised by one and the rest
    // is dropped: "xflee7y" gives "flee8". With nothing after the text the count starts at 2, but
    // in "ab" the "b" reads as 0 and gives "a1". Without a match the text itself becomes the
    // label. A number too large stops at the 64-bit signed maximum instead of wrapping.
    const Case labels[] = {
        {"a9", "a", "a10"}, {"b", "a", "a"}, {"ab", "a", "a1"}, {"", "attack", "attack"},
        {"attack", "attack", "attack2"}, {"attack2", "attack", "attack3"}, {"xflee7y", "flee", "flee8"},
        {"a99999999999999999999", "a", "a9223372036854775807"},
    };
    for (const auto& c : labels) {
        ai.label = c.before;
        ai.setLabel(c.text);
        EXPECT_EQ(ai.label, c.after) << c.before << " + " << c.text;
    }
}

}  // namespace
