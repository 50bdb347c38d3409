// The platform message box through stand-in dialog programs on PATH: which
// buttons they are given and which index their answers become.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/Kit_platform.h"
#include "support/TestSupport.h"

namespace {

// Checks how Kit::messageBox turns the outcome of an external dialog program into the index of a
// label. Each test writes shell scripts named after the real programs into a temporary directory,
// and SetUp makes that directory the whole PATH. A script records its arguments and answers with a
// set output and exit status, so a test can check both what was asked and what the answer became.
// PATH and DISPLAY belong to the whole process and are restored after each test.
class KitMessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        _oldPath = path != nullptr ? path : "";
        const char* display = std::getenv("DISPLAY");
        _hadDisplay = display != nullptr;
        _oldDisplay = _hadDisplay ? display : "";
        // Only the stand-ins: no real dialog may open here.
        setenv("PATH", _dir.path().c_str(), 1);
        setenv("DISPLAY", ":99", 1);
    }
    void TearDown() override
    {
        setenv("PATH", _oldPath.c_str(), 1);
        // An unset DISPLAY and an empty one are different states, so the flag decides which to
        // restore.
        if (_hadDisplay) {
            setenv("DISPLAY", _oldDisplay.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    // A stand-in that records its arguments, prints output and exits with status.
    void dialog(const std::string& name, int status, const std::string& output = "")
    {
        // The script uses only shell built-ins, since PATH leads nowhere else. It appends its
        // arguments, so several runs add up in one file, and it passes output to printf as the
        // format, which turns a written \n into a line break.
        const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                   _dir.file(name + ".args") + "'; done\nprintf '" + output + "'\nexit " +
                                   std::to_string(status) + "\n";
        testsupport::writeFile(_dir.file(name), script);
        // Without the execute permission the script could not be started as a program.
        std::filesystem::permissions(_dir.file(name), std::filesystem::perms::owner_all);
    }
    std::string args(const std::string& name) { return testsupport::readFile(_dir.file(name + ".args")); }

    testsupport::TempDir _dir;
    std::string _oldPath;
    std::string _oldDisplay;
    bool _hadDisplay = false;
};

TEST_F(KitMessageBox, ZenityAnswersBecomeTheChosenLabelsIndex)
{
    struct Case {
        int status;
        const char* output;
        int answer;
    };
    const Case cases[] = {
        {0, "", 0},                // OK: the first label
        {1, "Yes, Always\\n", 1},  // the extra button prints its label
        {1, "", 2},                // Cancel, or the box closed
    };
    for (const Case& c : cases) {
        dialog("zenity", c.status, c.output);
        EXPECT_EQ(Kit::messageBox("Crash", "Send a report?", "Yes", "Yes, Always", "No"), c.answer) << c.output;
    }
    // The file holds the arguments of all three runs, so the test searches for one run's block and
    // does not compare the whole text.
    EXPECT_NE(args("zenity").find("--question\n--no-markup\n--title=Crash\n--text=Send a report?\n--ok-label=Yes\n"
                                  "--extra-button=Yes, Always\n--cancel-label=No\n"),
              std::string::npos)
        << args("zenity");
}

TEST_F(KitMessageBox, XmessageServesWhenZenityIsMissing)
{
    // Buttons are numbered from 101, so status 102 is the second label, index 1.
    dialog("xmessage", 102);
    EXPECT_EQ(Kit::messageBox("Crash", "Send a report?", "Yes", "Yes, Always", "No"), 1);
    // Commas separate the buttons in this argument, so the one inside "Yes, Always" is dropped.
    EXPECT_NE(args("xmessage").find("-buttons\nYes:101,Yes Always:102,No:103\n"), std::string::npos)
        << args("xmessage");
    dialog("xmessage", 1);  // closed without a button
    // Status 1 matches no button and counts as the last label. The empty middle label keeps its
    // place, so "No" is still index 2.
    EXPECT_EQ(Kit::messageBox("Crash", "Send a report?", "Yes", "", "No"), 2);
}

TEST_F(KitMessageBox, WithoutADialogOrADesktopTheLastLabelAnswers)
{
    EXPECT_EQ(Kit::messageBox("Cannot Save", "The save folder is read-only.", "OK"), 0);
    EXPECT_EQ(Kit::messageBox("Crash", "Send a report?", "Yes", "Yes, Always", "No"), 2);
    dialog("zenity", 0);
    unsetenv("DISPLAY");
    EXPECT_EQ(Kit::messageBox("Crash", "Send a report?", "Yes", "No"), 1);
    EXPECT_EQ(testsupport::readFile(_dir.file("zenity.args")), "") << "nothing is shown without a desktop";
}

}  // namespace
