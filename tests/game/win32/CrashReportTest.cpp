// The crash report's text, checked on any platform over made-up faults and a
// made-up stack walk: the exception names, the access kinds, the in-page
// status, the frame-line columns and the limits of the trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/CrashReport.h"

namespace {

using CrashReport::Fault;
using CrashReport::Frame;

// Checks the text of a crash report without a real crash. Faults are written as plain values, and
// describe() collects the lines that the writer hands to its callback. Stack traces work the same
// way: trace() runs the writer over a FakeWalk, which serves a prepared list of frames through
// current() and step(). The expected lines of a trace are built with frameLine(), whose own
// columns are checked against literal text.
std::vector<std::string> describe(const Fault& fault)
{
    std::vector<std::string> lines;
    CrashReport::writeDescription(fault, [&lines](const std::string& line) { lines.push_back(line); });
    return lines;
}

TEST(CrashReport, TheTwentyCodesHaveTheirNamesAndOthersAreUnknown)
{
    struct Case {
        uint32_t code;
        const char* name;
    };
    // The values of the Windows constants of these names.
    const Case cases[] = {
        {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {0x80000003, "EXCEPTION_BREAKPOINT"},
        {0x80000004, "EXCEPTION_SINGLE_STEP"},
        {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
        {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
        {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
        {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
        {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
        {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
        {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
        {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
        {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
        {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
        {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
        {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
        // The guard-page and invalid-handle codes are not in the table.
        {0x80000001, "UNKNOWN EXCEPTION"},
        {0xC0000008, "UNKNOWN EXCEPTION"},
        {0xE06D7363, "UNKNOWN EXCEPTION"},
        {0, "UNKNOWN EXCEPTION"},
    };
    for (const Case& c : cases) {
        // Compares the characters. A plain EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(c.name, CrashReport::exceptionCodeName(c.code)) << std::hex << c.code;
    }
}

TEST(CrashReport, DescriptionLinesFollowTheCode)
{
    struct Case {
        const char* what;
        // The fields are the code, the address of the instruction and the record's words. Word 0
        // is the kind of access (0 read, 1 write, 8 execution), word 1 the address accessed, and
        // word 2, for an in-page error, the underlying status.
        Fault fault;
        std::vector<std::string> lines;
    };
    // The status is printed as a signed 32-bit number: 0xC000009C is -1073741824 + 156 =
    // -1073741668. The 64-bit form with its upper half filled with ones must give the same text,
    // so only the low 32 bits may count. Each description ends with an empty line.
    const Case cases[] = {
        {"read of null",
         {0xC0000005, 0x401a2b, {0, 0}},
         {"EXCEPTION_ACCESS_VIOLATION at address 0x401a2b", "Invalid operation: read at address 0x0", ""}},
        {"write",
         {0xC0000005, 0x401a2b, {1, 0x10}},
         {"EXCEPTION_ACCESS_VIOLATION at address 0x401a2b", "Invalid operation: write at address 0x10", ""}},
        {"execution prevented",
         {0xC0000005, 0xdead0, {8, 0xdead0}},
         {"EXCEPTION_ACCESS_VIOLATION at address 0xdead0",
          "Invalid operation: user-mode data execution prevention (DEP) violation at address 0xdead0", ""}},
        {"other access kind",
         {0xC0000005, 0x1000, {3, 0x20}},
         {"EXCEPTION_ACCESS_VIOLATION at address 0x1000", "Invalid operation: unknown at address 0x20", ""}},
        {"in-page error with an error status",
         {0xC0000006, 0x1000, {0, 0x5000, 0xC000009C}},
         {"EXCEPTION_IN_PAGE_ERROR at address 0x1000", "Invalid operation: read at address 0x5000",
          "Underlying NTSTATUS code that resulted in the exception -1073741668", ""}},
        {"in-page status widened with its sign on a 64-bit system",
         {0xC0000006, 0x1000, {1, 0x5000, 0xFFFFFFFFC000009Cull}},
         {"EXCEPTION_IN_PAGE_ERROR at address 0x1000", "Invalid operation: write at address 0x5000",
          "Underlying NTSTATUS code that resulted in the exception -1073741668", ""}},
        {"a record without its words reads them as 0",
         {0xC0000006, 0x1000, {}},
         {"EXCEPTION_IN_PAGE_ERROR at address 0x1000", "Invalid operation: read at address 0x0",
          "Underlying NTSTATUS code that resulted in the exception 0", ""}},
        {"other codes have the name line only",
         {0xC0000094, 0x7ff612345678ull, {0, 0}},
         {"EXCEPTION_INT_DIVIDE_BY_ZERO at address 0x7ff612345678", ""}},
        {"unknown code",
         {0xE0001234, 0x401000, {}},
         {"UNKNOWN EXCEPTION at address 0x401000", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.lines, describe(c.fault)) << c.what;
    }
}

TEST(CrashReport, FrameLinesHaveTheirColumns)
{
    // The number is padded to 7 characters and the name to 37, so the place in the source starts
    // at column 44.
    EXPECT_EQ("3      Game::update(float)                  (src/play/Game.cpp:412)",
              CrashReport::frameLine(3, {0x401000, "Game::update(float)", "src/play/Game.cpp", 412}));
    // A name longer than its column is kept whole.
    const std::string longName(45, 'n');
    // At 45 characters the name overruns its 37, so no padding is left and the bracket follows it
    // directly.
    EXPECT_EQ("21     " + longName + "(a.cpp:1)", CrashReport::frameLine(21, {0x1, longName, "a.cpp", 1}));

    // No symbol and no line: the placeholder and the address.
    const std::string line = CrashReport::frameLine(0, {0x4a1b2c, "", "", 0});
    const std::string unmapped = "<couldn't map function name>";
    // The placeholder has no bracket of its own, so the first one found opens the address. It has
    // 28 characters, which leaves 9 spaces of padding.
    ASSERT_EQ(7u + 37u, line.find('(')) << line;
    EXPECT_EQ("0      " + unmapped + std::string(37 - unmapped.size(), ' '), line.substr(0, 44));
    ASSERT_EQ(')', line.back());
    // Column 45 is just after the opening bracket, and taking 46 from the length drops the 44
    // columns and both brackets. Base 16 reads the digits with or without a leading 0x, so the
    // check fixes the value and not the way it is written.
    EXPECT_EQ(0x4a1b2cull, std::strtoull(line.substr(45, line.size() - 46).c_str(), nullptr, 16)) << line;
}

// Frames from the innermost outward. Like the platform's walk, the first step
// reports the starting frame again; a step past the last frame fails, as the
// walk does at the outermost frame (return address 0).
class FakeWalk : public CrashReport::FrameWalk {
public:
    explicit FakeWalk(std::vector<Frame> frames) : _frames(std::move(frames)) {}
    // Needs at least one frame, since indexing an empty vector is undefined.
    Frame current() override { return _frames[_at]; }
    bool step() override
    {
        ++_steps;
        if (_steps == 1) {
            return true;
        }
        // Failing leaves the position on the last frame, so current() remains valid afterwards.
        // Written as _at + 1 so that the unsigned size is never reduced below 0.
        if (_at + 1 >= _frames.size()) {
            return false;
        }
        ++_at;
        return true;
    }

private:
    std::vector<Frame> _frames;
    size_t _at = 0;
    int _steps = 0;
};

// Frame i has the address 0x1000 + i, the name "f" with i, and the line i, so a wrong frame in a
// trace shows in every column.
std::vector<Frame> framesNamed(int count)
{
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back({0x1000u + static_cast<uint64_t>(i), "f" + std::to_string(i), "f.cpp", i});
    }
    return frames;
}

// Returns the lines of a trace, heading included. The writer's own result goes to endedByStep when
// the caller asks for it; in these tests it is true when the line limit ends the trace and false
// when RaiseException does.
std::vector<std::string> trace(std::vector<Frame> frames, bool* endedByStep = nullptr)
{
    FakeWalk walk(std::move(frames));
    std::vector<std::string> lines;
    const bool byStep = CrashReport::writeStackTrace(walk, [&lines](const std::string& l) { lines.push_back(l); });
    if (endedByStep != nullptr) {
        *endedByStep = byStep;
    }
    return lines;
}

TEST(CrashReport, TraceStopsAfterTwentyTwoFrameLines)
{
    // Starts as the opposite of the expected value, so the check also proves that it was written.
    bool byStep = false;
    const std::vector<std::string> lines = trace(framesNamed(40), &byStep);
    ASSERT_EQ(1u + 22u, lines.size());
    EXPECT_EQ("Stacktrace:", lines[0]);
    // Lines 0 and 1 are the same place; then one frame a line, numbered to 21.
    EXPECT_EQ(CrashReport::frameLine(0, {0x1000, "f0", "f.cpp", 0}), lines[1]);
    EXPECT_EQ(CrashReport::frameLine(1, {0x1000, "f0", "f.cpp", 0}), lines[2]);
    // Because f0 takes two lines, line n shows frame n - 1: number 21 is f20 at 0x1000 + 20 =
    // 0x1014. The heading shifts the index by one, to 22.
    EXPECT_EQ(CrashReport::frameLine(21, {0x1014, "f20", "f.cpp", 20}), lines[22]);
    EXPECT_TRUE(byStep);
}

TEST(CrashReport, ShallowTraceEndsBeforeTheOutermostFrame)
{
    // Three frames under the outermost one: the walk fails on its way to the
    // frame beyond the last.
    const std::vector<std::string> lines = trace(framesNamed(3));
    // The lines are f0, f0 again, f1 and f2. The fourth step fails, so no fifth line is written.
    ASSERT_EQ(1u + 4u, lines.size());
    EXPECT_EQ(CrashReport::frameLine(3, {0x1002, "f2", "f.cpp", 2}), lines.back());
}

TEST(CrashReport, RaiseExceptionFrameIsTheLast)
{
    std::vector<Frame> frames = framesNamed(10);
    frames[3].name = "RaiseException";
    bool byStep = true;
    const std::vector<std::string> lines = trace(frames, &byStep);
    ASSERT_EQ(1u + 5u, lines.size());
    EXPECT_EQ(CrashReport::frameLine(4, frames[3]), lines.back());
    EXPECT_FALSE(byStep);
}

TEST(CrashReport, FramesWithoutAnAddressAreLeftOutButCounted)
{
    std::vector<Frame> frames = framesNamed(4);
    frames[1].pc = 0;
    const std::vector<std::string> lines = trace(frames);
    // The lines are numbered 0, 1, 3 and 4: f1, which would be number 2, is missing, but its
    // number is used up. Renumbering would hide the gap.
    ASSERT_EQ(1u + 4u, lines.size());
    EXPECT_EQ(CrashReport::frameLine(1, frames[0]), lines[2]);
    EXPECT_EQ(CrashReport::frameLine(3, frames[2]), lines[3]);
}

}  // namespace
