/*
 * Compares what the log functions write to standard output with what they pass to an installed
 * sink. The fixture starts both captures before each test and undoes them after it, so a test logs
 * first, then reads the output once and checks the collected sink lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/GXConsole.h"

namespace {

// The sink is passed as a plain function, which cannot carry state, so the lines gather in a
// global that SetUp empties.
std::vector<std::string> g_sunk;

void recordLine(const char* line)
{
    g_sunk.emplace_back(line);
}

// Captures standard output and the sink around one test.
class Log : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_sunk.clear();
        gx::setLogSink(recordLine);
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        // A capture can be fetched only once. If the test has not read it, it is ended here so
        // that standard output works again.
        if (_capturing) {
            ::testing::internal::GetCapturedStdout();
        }
        gx::setLogSink(nullptr);
    }
    // Also stops the capture, so call it once and after the last log line of the test.
    std::string output()
    {
        _capturing = false;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool _capturing = true;
};

TEST_F(Log, WritesTheFormattedLineAndANewline)
{
    gx::log("%s has %d hearts", "Hero", 3);
    gx::log("%s", "");
    gx::log("already ended\n");
    EXPECT_EQ(output(), "Hero has 3 hearts\n\nalready ended\n\n");
    EXPECT_EQ(g_sunk, (std::vector<std::string>{"Hero has 3 hearts\n", "\n", "already ended\n\n"}));
}

TEST_F(Log, OldNameWritesTheSameBytes)
{
    // Width 5 with one decimal and zero padding turns 3.14159 into 003.1, and 255 in hexadecimal
    // is ff.
    gx::log("%05.1f|%x|%c", 3.14159, 255, 'z');
    gx::GXLog("%05.1f|%x|%c", 3.14159, 255, 'z');
    EXPECT_EQ(output(), "003.1|ff|z\n003.1|ff|z\n");
}

TEST_F(Log, LongLinesKeepTheirFirst16380Characters)
{
    const std::string exact(16380, 'a');
    const std::string longer = std::string(16380, 'b') + "cdef";
    gx::log("%s", exact.c_str());
    gx::log("%s", longer.c_str());
    EXPECT_EQ(output(), exact + "\n" + std::string(16380, 'b') + "\n");
    ASSERT_EQ(g_sunk.size(), 2u);
    // The 16380 kept characters plus the newline, which is added after the cut.
    EXPECT_EQ(g_sunk[1].size(), 16381u);
}

TEST_F(Log, FormattingErrorDropsTheLine)
{
    // A lone surrogate has no multibyte form in any locale.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    gx::log("%ls", bad);
    gx::log("after");
    EXPECT_EQ(output(), "after\n");
    EXPECT_EQ(g_sunk, std::vector<std::string>{"after\n"});
}

TEST_F(Log, WithoutASinkOnlyStandardOutputSeesTheLine)
{
    gx::setLogSink(nullptr);
    gx::log("quiet");
    EXPECT_EQ(output(), "quiet\n");
    EXPECT_TRUE(g_sunk.empty());
}

}  // namespace
