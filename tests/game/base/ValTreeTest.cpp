/*
 * Checks ValTree, a tree of nodes that each hold a key and a value text, whose file form puts one
 * node on a line and shows nesting by leading blanks or tabs. The tests mostly read text with
 * parseData, flatten the result with dump and compare it as one string; others write or save a
 * tree and read it back. Lookups, paths, lists inside a value and number reading are checked on
 * small trees built the same way. Code that changes settings of the whole process, such as the
 * log's folder or the file size limit, runs through inChild, and the parent then looks at the exit
 * status and the files left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "support/AllocationCounter.h"
#include "support/InChild.h"
#include "base/Kit.h"
#include "base/ValTree.h"
#include "support/TestSupport.h"

namespace {

using gametest::inChild;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// (key=value children...) for each child, in order.
std::string dump(const ValTree& tree)
{
    // The receiver's own key and value are left out, so an empty tree gives an empty string. A
    // child's subtree goes in before its closing bracket, which is what tells nested nodes from
    // siblings: b under a is (a=(b=)), b after a is (a=)(b=).
    std::string out;
    for (const ValTree& child : tree) {
        out += "(" + child.getKey() + "=" + child.getStr() + dump(child) + ")";
    }
    return out;
}

std::string parsed(const std::string& text)
{
    // The answer of parseData is not looked at, so a text whose reading stops half way still gives
    // the nodes taken up to that point.
    ValTree tree;
    tree.parseData(text);
    return dump(tree);
}

// Where a reading is meant to stop early, tree lists only the nodes read before the stop.
struct ReadCase {
    const char* name;
    std::string text;
    std::string tree;
};

TEST(ValTree, ReadsTextIntoTrees)
{
    // A key runs to the first blank or tab, the blanks after it are skipped, and the value runs to
    // the line end or to a // mark. For nesting, a blank and a tab each count as one column, so
    // two blanks lie deeper than one tab. A line must go deeper than the one before or match a
    // column that is still open: with a at 0 and b at 4, a line at 2 fits neither, and d after it
    // is lost too.
    const std::vector<ReadCase> cases = {
        {"one blank", "a 1", "(a=1)"},
        {"two blanks", "a  1", "(a=1)"},
        {"tab", "a\t1", "(a=1)"},
        {"several words, trailing blanks kept", "name  big red  door  ", "(name=big red  door  )"},
        {"key only", "key\n", "(key=)"},
        {"comment after a value keeps the blank", "a  10 // ten", "(a=10 )"},
        {"comment right after the key", "a  // nothing", "(a=)"},
        {"comment right after the value", "a  10//ten", "(a=10)"},
        {"address cut at its scheme", "url  http://example.org", "(url=http:)"},
        {"key keeps its //", "k//x  v", "(k//x=v)"},
        {"comment lines", "// head\na  1\n  // indented note\nb  2", "(a=1)(b=2)"},
        {"UTF-8 passes through", "name  Å’s café", "(name=Å’s café)"},
        {"LF", "a  1\n\tb  2\n\tc  3\nd  4\n", "(a=1(b=2)(c=3))(d=4)"},
        {"CR LF", "a  1\r\n\tb  2\r\n\tc  3\r\nd  4\r\n", "(a=1(b=2)(c=3))(d=4)"},
        {"CR", "a  1\r\tb  2\r\tc  3\rd  4\r", "(a=1(b=2)(c=3))(d=4)"},
        {"mixed ends and empty lines", "\n\r\na  1\r\r\n\n\tb  2\n\r\tc  3\r\n\nd  4", "(a=1(b=2)(c=3))(d=4)"},
        {"two blanks as one level", "a\n  b\n  c", "(a=(b=)(c=))"},
        {"two blanks are deeper than a tab", "a\n\tb\n  c", "(a=(b=(c=)))"},
        {"back up several levels", "a\n\tb\n\t\tc\n\t\t\td\ne", "(a=(b=(c=(d=))))(e=)"},
        {"back up to a middle level", "a\n\tb\n\t\tc\n\td", "(a=(b=(c=))(d=))"},
        {"any deeper indent opens children", "a\n      b\n      c", "(a=(b=)(c=))"},
        {"tab-indented top level", "\ta  1\n\tb  2", "(a=1)(b=2)"},
        {"a line left of the top level ends the reading", "\ta  1\nb  2", "(a=1)"},
        {"a line between open levels ends the reading", "a\n    b\n  c\nd", "(a=(b=))"},
        {"only blanks and comments", "  \n\t\n// x\n", ""},
        // A line of blanks or tabs is an empty line, wherever it stands.
        {"blank line after a deep entry", "a\n  b\n    c  1\n  \nd  2", "(a=(b=(c=1)))(d=2)"},
        {"tab line between children", "a\n\tx\n\t\n\ty", "(a=(x=)(y=))"},
        {"blank line before the first entry", "   \n\t\na  1", "(a=1)"},
        // A comment line has no bearing on nesting, whatever its column.
        {"comment at column 0 between children", "a\n\tx\n// note\n\ty", "(a=(x=)(y=))"},
        {"indented comment between top entries", "a\n\t\t// note\nb", "(a=)(b=)"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(parsed(c.text), c.tree) << c.name;
    }
}

TEST(ValTree, NumbersFollowTheValueText)
{
    // The two numbers are read from the text separately, each as far as it makes sense to that
    // reader. "1e3" is 1 as an integer, which stops at the e, but 1000 as a float; "0x10" is 0 and
    // 16; "-0x1.8p1" is minus 1.5 times 2, so -3.
    struct {
        const char* value;
        int64_t integer;
        double floating;
    } cases[] = {
        {"12abc", 12, 12}, {"0.5", 0, 0.5}, {"1e3", 1, 1000}, {"", 0, 0},
        {"-7", -7, -7},    {"0x10", 0, 16}, {"x", 0, 0},      {"99999999999", 99999999999, 99999999999},
        // Read as the C library reads them in the "C" locale, whatever the
        // platform: a sign, hexadecimal fractions, out-of-range exponents.
        {"+2.5", 2, 2.5},  {"-0x1.8p1", 0, -3}, {"0x", 0, 0}, {"+-5", 0, 0},
        {".5e1", 0, 5},    {"1e999", 1, HUGE_VAL}, {"-1e999", -1, -HUGE_VAL}, {"1e-999", 1, 0},
    };
    for (const auto& c : cases) {
        ValTree tree;
        // Even the case with an empty value must answer true here, since the text still holds the
        // key and two blanks and so is not empty.
        ASSERT_TRUE(tree.parseData(std::string("k  ") + c.value));
        const ValTree& node = tree.getChild("k");
        EXPECT_EQ(node.getInt(), c.integer) << c.value;
        EXPECT_EQ(node.getFloat(), c.floating) << c.value;
    }

    ValTree node("k", "3");
    // Assigning a number replaces the text as well, so the node no longer reads as the 3 it was
    // built with.
    node = 2.5;
    EXPECT_EQ(node.getStr(), "2.5");
    EXPECT_EQ(node.getInt(), 2);
    // The text form keeps six significant digits, so this seven-digit number becomes 1.23457e+06.
    // The integer is read from that text and stops at the point, which gives 1, while the float is
    // still the full 1234567.
    node = 1234567.0;
    EXPECT_EQ(node.getStr(), "1.23457e+06");
    EXPECT_EQ(node.getFloat(), 1234567.0) << "the assigned form keeps the argument";
    EXPECT_EQ(node.getInt(), 1);
    node = 1.0;
    EXPECT_EQ(node.getStr(), "1");
    node = 42;
    EXPECT_EQ(node.getStr(), "42");
    EXPECT_EQ(node.getFloat(), 42);
    // Assigning text drops the number 42 kept from before; the integer reader then stops at the
    // blank.
    node = std::string("7 8");
    EXPECT_EQ(node.getInt(), 7);
}

TEST(ValTree, EmptyTextLeavesTheTreeAlone)
{
    ValTree tree;
    tree.parseData("a  1");
    // False says that there was nothing to read. It does not mean that the tree was cleared: the
    // node from the first text is still there.
    EXPECT_FALSE(tree.parseData(""));
    EXPECT_EQ(dump(tree), "(a=1)");
    // A second text appends to the same root.
    EXPECT_TRUE(tree.parseData("b  2"));
    EXPECT_EQ(dump(tree), "(a=1)(b=2)");
    // Reading adds children to the receiver and gives the receiver itself no key, even after two
    // texts.
    EXPECT_TRUE(tree.getKey().empty());
}

TEST(ValTree, WritesOneLinePerNodeAndReadsItBack)
{
    ValTree tree;
    ValTree a("a", "1");
    a.addChild(ValTree("b", "2"));
    tree.addChild(a);
    std::string text;
    tree.write(text);
    // The written form is the key, two blanks, the value and a line feed, with one tab in front
    // for each level below the top.
    EXPECT_EQ(text, "a  1\n\tb  2\n");
    EXPECT_EQ(parsed(text), "(a=1(b=2))");

    ValTree deep;
    // The node leaf has no value here and no blanks after its key, to see how such a node is
    // written.
    deep.parseData("top  x\n\tmid  y z\n\t\tleaf\n\tmid  again\nother  1.5\n\tu  Å\n");
    std::string written;
    deep.write(written);
    EXPECT_EQ(parsed(written), dump(deep));
    // The two blanks follow the key even when the value is empty, so the written text differs from
    // the one read ("leaf" becomes "leaf  ") although both give the same tree.
    EXPECT_EQ(written, "top  x\n\tmid  y z\n\t\tleaf  \n\tmid  again\nother  1.5\n\tu  Å\n");

    // The receiver's own line, when it has one, is written at column 0 too.
    ValTree rooted("root", "r");
    rooted.addChild(ValTree("c", "1"));
    // text still holds the lines of the first tree, so the exact match below also shows that write
    // replaces the content of its argument. With root and c both at column 0, reading this back
    // would make them siblings.
    rooted.write(text);
    EXPECT_EQ(text, "root  r\nc  1\n");
}

TEST(ValTree, AnyTextReadWrittenAndReadAgainGivesTheSameTree)
{
    // Texts of the bytes that steer the reader, the same ones on every run.
    const char alphabet[] = {' ', ' ', '\t', '\t', '\n', '\n', '\r', '\0', 'a', 'b', '\xff', '/', '1', '.'};
    // The C++ standard fixes the sequence of mt19937 for a seed, and plain remainders keep the
    // texts equal on every platform, which the standard distributions would not promise.
    std::mt19937 rng(5);
    int nested = 0;
    for (int round = 0; round < 5000; ++round) {
        // Lengths run from 0 to 299, so an empty text can come up as well.
        std::string text(rng() % 300, ' ');
        for (char& c : text) {
            // The table has 14 entries. Blank, tab and line feed stand in it twice, so each of
            // them comes up about 2 times in 14 and lines and indents are frequent.
            c = alphabet[rng() % sizeof alphabet];
        }
        ValTree tree;
        tree.parseData(text);
        std::string written;
        tree.write(written);
        ValTree back;
        back.parseData(written);
        // The trees are compared and not the texts, because comments, empty lines and uneven
        // indents in the random text are not written back.
        ASSERT_EQ(dump(back), dump(tree)) << testing::PrintToString(text);
        std::string again;
        back.write(again);
        // After one writing the text is settled: reading it and writing it again must give the
        // same bytes.
        ASSERT_EQ(again, written) << testing::PrintToString(text);
        // Adds 1 when some written line starts with a tab, which means a node below the top level.
        // More than 500 of the 5000 rounds must do so, or the comparisons above would say little
        // about nesting.
        nested += written.find("\n\t") != std::string::npos;
    }
    EXPECT_GT(nested, 500) << "the texts give nested trees, not only flat lists";
}

TEST(ValTree, LineEndsInsideKeysAndValuesStayOnTheirLine)
{
    ValTree settings;
    // If this line feed were written as it is, the second half would read back as an entry of its
    // own, alwaysSendReport with the value 1.
    settings.addChild(ValTree("padName", "Pad\nalwaysSendReport  1"));
    settings.addChild(ValTree("odd\r\nkey", "v\r"));
    std::string text;
    settings.write(text);
    // Each line end byte becomes one blank, so CR LF inside a key leaves two. That key does not
    // survive the trip: the line reads back as the key odd with the value "key  v ".
    EXPECT_EQ(text, "padName  Pad alwaysSendReport  1\nodd  key  v \n");
    ValTree back;
    back.parseData(text);
    EXPECT_EQ(back.size(), 2);
    EXPECT_TRUE(back.getChild("alwaysSendReport").isNull());
    EXPECT_EQ(back.getChild("padName").getStr(), "Pad alwaysSendReport  1");
}

TEST(ValTree, MissedLookupsGiveTheSharedBlankNode)
{
    ValTree tree;
    tree.parseData("a  1\n\tb  2\n\tb  3\nc  4");
    ValTree& missing = tree.getChild("nothing");
    // Compares addresses: a miss gives the one shared node itself and not a fresh blank one, so a
    // caller may keep the reference without owning anything.
    EXPECT_EQ(&missing, &ValTree::null());
    // Writing to a missed lookup must have no effect, because the same node answers the next miss.
    // Text and number are both tried, as they are separate assignments.
    missing = "written";
    missing = 5;
    EXPECT_TRUE(tree.getChild("nothing").isNull());
    EXPECT_EQ(tree.getChild("nothing").getInt(), 0);

    // Something stored in it by a copy is gone by the next lookup.
    tree.getChild("gone") = ValTree("k", "v");
    EXPECT_TRUE(tree.getChild("gone").isNull());
    tree.getChild("gone").addChild(ValTree("k", "v"));
    EXPECT_FALSE(tree.getChild("gone").hasChildren());

    EXPECT_EQ(tree.getChild("a").getChild("b").getStr(), "2") << "the first match wins";
    // The root has two children, a at 0 and c at 1, as both b nodes lie under a. The indexes 2 and
    // -1 miss on either side and give the blank node.
    EXPECT_EQ(tree.getIndex(1).getStr(), "4");
    EXPECT_TRUE(tree.getIndex(2).isNull());
    EXPECT_TRUE(tree.getIndex(-1).isNull());
    EXPECT_EQ(tree.getFirstChild().getKey(), "a");
    EXPECT_TRUE(tree.getChild("c").getFirstChild().isNull());
}

TEST(ValTree, QueriesAndPaths)
{
    ValTree tree;
    // The last line has a tab and two blanks, so it stands at column 3, below c at column 2. That
    // makes x a child of c, and the path a.x finds nothing.
    tree.parseData("a\n\tb  1\n\t\tc  deep\n\t  x\nd  2");
    EXPECT_EQ(tree.query("a.b.c").getStr(), "deep");
    // An empty step at the start or in the middle of a path is skipped, but after a last dot it
    // counts as a key: "a." asks for a child of a whose key is empty.
    EXPECT_EQ(&tree.query("a..b"), &tree.query("a.b"));
    EXPECT_EQ(tree.query(".d").getStr(), "2");
    EXPECT_TRUE(tree.query("a.x").isNull());
    EXPECT_TRUE(tree.query("a.").isNull());
    EXPECT_EQ(tree.query("d").getStr(), "2");

    ValTree built;
    // The steps before the last are reused when they exist and made when they don't, while the
    // last step adds a new node each time. Two calls with a.b therefore give one a holding two b
    // nodes.
    built.addChild("a.b", "1");
    built.addChild("a.b", "2");
    built.addChild("top", "t");
    built.addChild("top", "u");
    EXPECT_EQ(dump(built), "(a=(b=1)(b=2))(top=t)(top=u)");
    built.addChild("a.", "empty key");
    EXPECT_EQ(built.query("a.").getStr(), "empty key");

    ValTree list;
    list.parseData("k  1\nj  2\nk  3\nk  4");
    // Removes all children with that key, here three of them with another entry in between, where
    // a lookup would take only the first.
    list.removeChild("k");
    EXPECT_EQ(dump(list), "(j=2)");
}

TEST(ValTree, IteratorStaysWithinTheChildren)
{
    ValTree tree;
    tree.parseData("a\nb\nc");
    std::string keys;
    for (const ValTree& child : tree) {
        keys += child.getKey();
    }
    EXPECT_EQ(keys, "abc");
    ValTree::Iterator it = tree.end();
    // An end iterator has to bear both an increment, which leaves it at the end, and a
    // dereference, which gives a blank node.
    ++it;
    EXPECT_FALSE(it != tree.end()) << "an increment past the end stays at the end";
    EXPECT_TRUE((*it).isNull());
    // Going through the children by plain reference lets the loop change them in place; the
    // assignment sets the value and leaves the key.
    for (ValTree& child : tree) {
        child = child.getKey() + "!";
    }
    EXPECT_EQ(dump(tree), "(a=a!)(b=b!)(c=c!)");
}

TEST(ValTree, ListsHeldInOneValue)
{
    ValTree tree;
    tree.parseData("ints  1,2,3\ntrail  1,2,\nempty\none  7\nfloats  0.5,x,2\nwords  a b,,c,\n");
    using Ints = std::vector<int64_t>;
    // For numbers each part between separators counts, and a part that can't be read is 0: "1,2,"
    // gives 1, 2 and 0. An entry with an empty value gives one 0, but a missing entry gives an
    // empty list.
    EXPECT_EQ(tree.getChild("ints").getInts(','), (Ints{1, 2, 3}));
    EXPECT_EQ(tree.getChild("trail").getInts(','), (Ints{1, 2, 0}));
    EXPECT_EQ(tree.getChild("empty").getInts(','), (Ints{0}));
    EXPECT_EQ(tree.getChild("one").getInts(','), (Ints{7}));
    EXPECT_EQ(tree.getChild("none").getInts(','), Ints{});
    EXPECT_EQ(tree.getChild("floats").getFloats(','), (std::vector<double>{0.5, 0, 2}));
    // For strings empty parts are dropped, so "a b,,c," gives two strings. Positions in a list of
    // strings therefore need not match the positions in the text.
    EXPECT_EQ(tree.getChild("words").getStrs(','), (std::vector<std::string>{"a b", "c"}));
    EXPECT_TRUE(tree.getChild("empty").getStrs(',').empty());
}

TEST(ValTree, ComparesValueTextsOnly)
{
    EXPECT_TRUE(ValTree("a", "x") == ValTree("b", "x"));
    EXPECT_TRUE(ValTree("a", "ab") < ValTree("a", "abc"));
    // The byte 0xC3 is 195 and z is 122. Compared as signed characters the first would be negative
    // and the order would turn round.
    EXPECT_TRUE(ValTree("a", "\xc3") > ValTree("a", "z")) << "bytes compare unsigned";
    EXPECT_TRUE(ValTree("a", "1") != ValTree("a", "2"));
}

TEST(ValTree, MissedLookupsAllocateNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    ValTree tree;
    tree.parseData("alpha\n\tbeta  1\ngamma  2");
    // A hundred characters are more than the usual string types hold without allocating, so a
    // temporary copy of the key during a lookup would show in the count.
    const std::string longKey(100, 'k');
    const std::string path = "alpha." + longKey + ".delta";
    {
        // This block shows that an ordinary long string does raise the counter. Without that, the
        // zero expected below would also pass with a counter that never moves.
        testsupport::AllocationCount probe;
        std::string allocated(200, 'p');
        ASSERT_GT(probe.allocations(), 0u) << "the counter counts";
    }
    ValTree::null();  // its first use registers its destruction at exit
    // Counting starts only after the strings and the blank node exist, and the results are kept as
    // references, so that only the lookups themselves are counted.
    testsupport::AllocationCount count;
    const ValTree& a = tree.getChild(longKey);
    const ValTree& b = tree.query(path);
    const ValTree& c = tree.query("alpha.beta");
    // Read before the results are looked at, so that whatever those checks allocate stays out of
    // the number.
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(c.getStr(), "1");
}

TEST(ValTree, SavesWholeOrNotAtAll)
{
    TempDir dir;
    std::string path = dir.file("Saves.txt");
    ValTree tree;
    tree.parseData("slot  1\n\tname  Ada\n");
    ASSERT_TRUE(tree.save(path));
    EXPECT_EQ(readFile(path), "slot  1\n\tname  Ada\n");
    ValTree back;
    ASSERT_TRUE(back.parse(path));
    EXPECT_EQ(dump(back), dump(tree));

    EXPECT_FALSE(tree.save(dir.file("no/such/folder/Saves.txt")));
    EXPECT_FALSE(ValTree().parse(dir.file("missing.txt")));
    writeFile(dir.file("empty.txt"), "");
    // An empty file answers false just as a missing one does, so the answer alone doesn't tell the
    // two apart.
    EXPECT_FALSE(ValTree().parse(dir.file("empty.txt")));

    // A disk that fills up half way: the old save stays as it was.
    ValTree big;
    // Each entry takes 68 bytes when written: 5 for the key, 2 blanks, 60 for the value and the
    // line feed. The thousand of them come to 68,000 bytes, far over the limit of 4096 set below.
    for (int i = 0; i < 1000; ++i) {
        big.addChild(ValTree("entry", std::string(60, 'x')));
    }
    // Runs in a child because lowering the hard limit can't be undone by an ordinary process, and
    // it would hold for all the tests that follow.
    int status = inChild([&] {
        // By default this signal ends the process at the first write over the limit. Ignored, it
        // lets the write fail with an error that save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit status is 0 when save answers false, as it should here. _exit also skips
        // destructors and exit handlers, so the child does not clean up the folder that the parent
        // still reads.
        _exit(big.save(path) ? 1 : 0);
    });
    EXPECT_EQ(status, 0) << "a failed write is reported";
    EXPECT_EQ(readFile(path), "slot  1\n\tname  Ada\n");
    EXPECT_FALSE(Kit::fileExists(path + ".tmp"));
}

TEST(ValTree, SizeCapKeepsWhatFits)
{
    // Exactly 8 MiB in lines of 1 KiB: "k", two blanks, a number, padding.
    std::string text;
    text.reserve(ValTree::kMaxTextSize + 64);
    size_t lines = 0;
    while (text.size() < ValTree::kMaxTextSize) {
        // The padding brings each line to 1024 bytes whatever the length of its number: "k  0 "
        // has 5 characters, 1018 letters follow, then the line feed. 8 MiB is thus filled exactly
        // by 8192 lines.
        std::string line = "k  " + std::to_string(lines++) + " ";
        text += line + std::string(1023 - line.size(), 'v') + "\n";
    }
    ASSERT_EQ(text.size(), ValTree::kMaxTextSize);
    ValTree whole;
    whole.parseData(text);
    EXPECT_EQ(static_cast<size_t>(whole.size()), lines);
    // Numbering starts at 0, so the last of the 8192 lines carries 8191; reading it shows that the
    // end of the text was not cut.
    EXPECT_EQ(whole.getIndex(static_cast<int>(lines) - 1).getInt(), static_cast<int64_t>(lines) - 1);

    TempDir root;
    ASSERT_EQ(inChild([&] {
                  Kit::setGameRoot(root.path());
                  Kit::logOpen();
                  ValTree over;
                  // Eight bytes more than the cap. The line that no longer fits is number 8193,
                  // while the 8192 before it stay in the tree.
                  over.parseData(text + "last  1\n");
                  Kit::log("children %d", over.size());
                  Kit::logClose();
              }),
              0);
    std::string log = readFile(root.file("Log.txt"));
    EXPECT_NE(log.find("*** WARNING: ValTree parse truncated due to exceeding maximum file size\n"),
              std::string::npos);
    EXPECT_NE(log.find("ValTree: reading stopped at line " + std::to_string(lines + 1)), std::string::npos)
        << log;
    EXPECT_NE(log.find("children " + std::to_string(lines)), std::string::npos);
}

TEST(ValTree, BadInputGivesAPartialTreeAndALogLine)
{
    TempDir root;
    // Bytes drawn from the seeded table: the same blob on every run, with
    // blanks, tabs, line ends and comment marks in it.
    const char alphabet[] = {' ', '\t', '\n', '\r', '\0', 'a', '\xff', '/'};
    seedDrands(7);
    std::string blob;
    for (int i = 0; i < 16 * 1024; ++i) {
        blob += alphabet[drandu(sizeof alphabet)];
    }
    // Ends after the first byte of a two-byte UTF-8 character. The reader has to pass the lone
    // byte on unchanged, without waiting for the second or dropping it.
    std::string cut = "area  Forest\n\tfoes  bat,rat\n\tname  Caf\xc3";
    ASSERT_EQ(inChild([&] {
                  Kit::setGameRoot(root.path());
                  Kit::logOpen();
                  ValTree binary;
                  binary.parseData(blob);
                  Kit::log("binary nodes %d", binary.size());
                  ValTree truncated;
                  truncated.parseData(cut);
                  Kit::log("truncated %s", dump(truncated).c_str());
                  ValTree misplaced;
                  // b opens column 2 under a at column 0, so c at column 1 fits neither and the
                  // reading ends there. d would fit at column 0 but comes after the stop and is
                  // lost with it.
                  misplaced.parseData("a\n\t\tb\n\tc  lost\nd  lost too\n");
                  Kit::log("misplaced %s", dump(misplaced).c_str());
                  Kit::logClose();
              }),
              0);
    std::string log = readFile(root.file("Log.txt"));
    // Position 0 means that the log begins with these two lines, so the message was written during
    // the reading and nothing was logged before it.
    EXPECT_EQ(log.find("ValTree: reading stopped at line 2: its indentation (0) fits no open level\n"
                       "binary nodes 1\n"),
              0u)
        << log;
    EXPECT_NE(log.find("truncated (area=Forest(foes=bat,rat)(name=Caf\xc3))"), std::string::npos);
    EXPECT_NE(log.find("ValTree: reading stopped at line 3: its indentation (1) fits no open level\n"
                       "misplaced (a=(b=))\n"),
              std::string::npos)
        << log;
}

// The report of a reading: the line of every node in file order, over
// comments, blank lines and both kinds of line end, and where it stopped.
TEST(ValTree, ReadReportGivesTheLineOfEveryNode)
{
    // A stopLine of 0 stands for a text that was read to its end.
    struct Case {
        const char* text;
        std::vector<int> lines;
        int stopLine;
    };
    const Case cases[] = {
        {"a  1\n\tb  2\nc\n", {1, 2, 3}, 0},
        {"// head\n\na\n\n\n\tb // note\n\t\t// deep comment\n\tc\n", {3, 6, 8}, 0},
        {"a\r\n\tb\r\n\r\nc\rd\n", {1, 2, 4, 5}, 0},
        {"a\n\t\tb\n\tc  lost\nd\n", {1, 2}, 3},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        ValTree tree;
        ValTree::ReadReport report;
        tree.parseData(c.text, report);
        EXPECT_EQ(report.lines, c.lines) << c.text;
        EXPECT_EQ(report.stopLine, c.stopLine) << c.text;
        // An empty text counts as whole with no nodes, although parseData without a report answers
        // false for it.
        EXPECT_EQ(report.whole, c.stopLine == 0) << c.text;
    }
}

}  // namespace
