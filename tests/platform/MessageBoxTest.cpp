/*
 * Checks that gx::MessageBox logs its text and then shows it with zenity, or with xmessage when
 * zenity is absent or fails. PATH holds nothing but a temporary folder, where a test first places
 * scripts that note the arguments and input they receive; after the call it reads those notes
 * back. The log sink collects lines in one list for the whole file, so it is emptied before each
 * test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/GXCommon.h"
#include "runtime/GXConsole.h"
#include "support/TestSupport.h"

namespace {

std::vector<std::string> g_lines;

void recordLine(const char* line)
{
    g_lines.emplace_back(line);
}

// Puts stand-in dialog programs first on PATH and sets the display, then
// puts everything back.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        gx::setLogSink(recordLine);
        const char* path = std::getenv("PATH");
        // Copied at once, since the setenv below may invalidate the pointer from getenv.
        _oldPath = path != nullptr ? path : "";
        const char* display = std::getenv("DISPLAY");
        // Tells an unset DISPLAY from an empty one, so that TearDown can restore either.
        _hadDisplay = display != nullptr;
        _oldDisplay = _hadDisplay ? display : "";
        // Only the stand-ins: the real dialogs must never open here.
        setenv("PATH", dir.path().c_str(), 1);
        setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override
    {
        gx::setLogSink(nullptr);
        setenv("PATH", _oldPath.c_str(), 1);
        if (_hadDisplay) {
            setenv("DISPLAY", _oldDisplay.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    // A stand-in that writes each argument on its own line and, for xmessage,
    // its standard input.
    void addDialog(const std::string& name, int exitStatus = 0)
    {
        const std::string readInput = name == "xmessage" ? "/bin/cat >> '" + dir.file(name + ".stdin") + "'\n" : "";
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + dir.file(name + ".args") +
                                   "'; done\n" + readInput + "exit " + std::to_string(exitStatus) + "\n";
        testsupport::writeFile(dir.file(name), script);
        std::filesystem::permissions(dir.file(name), std::filesystem::perms::owner_all);
    }
    std::string read(const std::string& name) { return testsupport::readFile(dir.file(name)); }

    testsupport::TempDir dir;

private:
    std::string _oldPath;
    std::string _oldDisplay;
    bool _hadDisplay = false;
};

// Holds a line break, markup, a quote, shell commands and an option-like word, each of which would
// change the text if a shell or the dialog interpreted it.
const char* const kTricky = "No window.\n<b>&amp;</b> \"; touch pwned; $(id) -display :0";

TEST_F(MessageBoxTest, LogsTheTitleThenTheMessage)
{
    unsetenv("DISPLAY");
    addDialog("zenity");
    gx::MessageBox("Failed to create OpenGL window", "OpenGL Error");
    EXPECT_EQ(g_lines, (std::vector<std::string>{"OpenGL Error: Failed to create OpenGL window\n"}));
    EXPECT_EQ(read("zenity.args"), "");  // no desktop: the log line is all
}

TEST_F(MessageBoxTest, ShowsTheTextWithZenityAsOneArgument)
{
    addDialog("zenity");
    addDialog("xmessage");
    gx::MessageBox(kTricky, "OpenGL Error");
    // The line break inside the message shows up here as one more line, not as a further argument.
    EXPECT_EQ(read("zenity.args"), std::string("--error\n--no-markup\n--title=OpenGL Error\n--text=") + kTricky + "\n");
    EXPECT_EQ(read("xmessage.args"), "");
    EXPECT_NE(access(dir.file("pwned").c_str(), F_OK), 0);
    EXPECT_EQ(g_lines.size(), 1u);
}

TEST_F(MessageBoxTest, FallsBackToXmessageWhichReadsTheTextFromItsInput)
{
    addDialog("xmessage");
    gx::MessageBox(kTricky, "OpenGL Error");
    EXPECT_EQ(read("xmessage.args"), "-center\n-title\nOpenGL Error\n-file\n-\n");
    EXPECT_EQ(read("xmessage.stdin"), kTricky);

    // A zenity that cannot show anything (no usable display) also falls back.
    addDialog("zenity", 255);
    gx::MessageBox("again", "T");
    // The earlier text is still there because the script appends.
    EXPECT_EQ(read("xmessage.stdin"), std::string(kTricky) + "again");
}

}  // namespace
