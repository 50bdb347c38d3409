/*
 * Has child processes write Log.txt and compares the whole file once they have ended. A child is
 * needed because an open log takes over the standard streams, and because only the first open in a
 * process empties the file. The parent checks the exit status before it reads the file. The buffer
 * test at the end stays in the test's own process, as it opens no log.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>

#include "support/InChild.h"
#include "base/Kit.h"
#include "support/TestSupport.h"

namespace {

using gametest::inChild;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// The empty format is a case of its own here.
#pragma GCC diagnostic ignored "-Wformat-zero-length"
const char* const kEmpty = "";

TEST(KitLog, LinesStreamsAndTheClosedPeriods)
{
    TempDir root;
    writeFile(root.file("Log.txt"), "left by the previous run\n");
    std::string longText(5000, 'x');
    int status = inChild([&] {
        Kit::setGameRoot(root.path());
        Kit::log("before open");
        Kit::logOpen();
        Kit::log("first %d", 1);
        Kit::log(kEmpty);
        // These three writes bypass Kit::log and must land between its lines in the order made, so
        // text held back in a buffer would fail the comparison.
        std::printf("from printf\n");
        std::cout << "from cout" << std::endl;
        std::fprintf(stderr, "from stderr\n");
        Kit::log("%s", longText.c_str());
        Kit::logOpen();  // already open: nothing changes
        Kit::log("last");
        Kit::logClose();
        Kit::log("after close");
        std::printf("printf after close goes back to the terminal\n");
    });
    ASSERT_EQ(status, 0);
    // The empty format gives a bare line feed, and the 5000 characters are cut to 4094 before
    // theirs is added.
    std::string expected = "first 1\n\nfrom printf\nfrom cout\nfrom stderr\n" +
                           std::string(4094, 'x') + "\nlast\n";
    EXPECT_EQ(readFile(root.file("Log.txt")), expected);
}

TEST(KitLog, OnlyTheFirstOpenOfAProcessTruncates)
{
    TempDir root;
    int status = inChild([&] {
        Kit::setGameRoot(root.path() + "/");
        Kit::logOpen();
        Kit::log("one");
        Kit::logClose();
        // The log was closed in between, so this open really reopens the file, and it has to
        // append.
        Kit::logOpen();
        Kit::log("two");
        Kit::logClose();
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(root.file("Log.txt")), "one\ntwo\n");
    // A second process empties it again.
    ASSERT_EQ(inChild([&] {
                  Kit::setGameRoot(root.path());
                  Kit::logOpen();
                  Kit::log("three");
                  Kit::logClose();
              }),
              0);
    EXPECT_EQ(readFile(root.file("Log.txt")), "three\n");
}

TEST(KitLog, AnUnwritableLogLeavesTheStreamsWorking)
{
    TempDir root;
    writeFile(root.file("out.txt"), "");
    int status = inChild([&] {
        if (std::freopen(root.file("out.txt").c_str(), "w", stdout) == nullptr) {
            _exit(2);
        }
        Kit::setGameRoot(root.path() + "/no/such/folder");
        Kit::logOpen();
        Kit::log("nowhere");
        std::printf("still on stdout\n");
        Kit::logClose();
        std::printf("and after\n");
        // A stream on a regular file is fully buffered by default, so the text is pushed out
        // before the child ends.
        std::fflush(stdout);
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(root.file("out.txt")), "still on stdout\nand after\n");
}

TEST(KitLog, FormattedTextCanBePassedOn)
{
    TempDir root;
    ASSERT_EQ(inChild([&] {
                  Kit::setGameRoot(root.path());
                  Kit::logOpen();
                  // The result of format is an argument of log here, so log must not overwrite
                  // that text while it is still reading it.
                  Kit::log("entering %s", Kit::format("area %d-%d", 3, 4));
                  // 4090 letters and " and on" make 4097 characters; the limit of 4094 leaves only
                  // " and".
                  Kit::log("%s and on", Kit::format("%s", std::string(4090, 'z').c_str()));
                  // A formatted text fed back into format itself.
                  const char* twice = Kit::format("<%s>", Kit::format("%s", "inner"));
                  Kit::log("%s", twice);
                  Kit::logClose();
              }),
              0);
    EXPECT_EQ(readFile(root.file("Log.txt")), "entering area 3-4\n" + std::string(4090, 'z') + " and\n<inner>\n");
}

TEST(KitFormat, BufferLimitAndEmptyFormat)
{
    const char* text = Kit::format("%s-%d", "abc", 42);
    EXPECT_STREQ(text, "abc-42");
    EXPECT_STREQ(Kit::format(kEmpty), "");
    EXPECT_STREQ(text, "abc-42") << "an empty format leaves the buffer alone";
    std::string longText(5000, 'y');
    EXPECT_EQ(std::strlen(Kit::format("%s", longText.c_str())), 4094u);
}

}  // namespace
