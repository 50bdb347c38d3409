// Start-up's check of the whole list: the log line, and the first start of a
// version, which records itself and, with changed data, tells the player
// once and ends the program. Run in a child: it opens the log and may ask
// the program to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "play/Game.h"
#include "services/Kit_checksum.h"
#include "base/Kit_files.h"
#include "base/Kit_log.h"
#include "base/Kit_platform.h"
#include "base/ValTree.h"
#include "platform/GXFileUtils.h"
#include "support/InChild.h"
#include "support/TestSupport.h"

namespace {

std::string boxesPath;

int recordBox(const std::string& title, const std::string& text, const std::string& button1,
              const std::string& button2, const std::string& button3)
{
    std::ofstream(boxesPath, std::ios::app) << title << "\n" << text << "\n[" << button1 << "|" << button2 << "|"
                                            << button3 << "]\n";
    return 0;
}

class KitChecksumStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::writeFile(_root.file("a.txt"), "hello");
        testsupport::writeFile(_root.file("Strings-en.txt"),
                               "menuCorrupt  Changed data:|# is not $\nmenuCorruptTitle  Changed\n");
        boxesPath = _root.file("boxes.txt");
    }

    // One start-up check with the list {a.txt} expecting expected; writes
    // "result okay" to result.txt.
    void start(uint32_t expected)
    {
        const std::string root = _root.path() + "/";
        const int status = gametest::inChild([&] {
            static const char* const list[] = {"a.txt"};
            Kit::setChecksumList(list, 1, expected);
            Kit::setMessageBoxHandler(&recordBox);
            Kit::setGameRoot(root);
            Kit::logOpen();
            gx::FileUtils::getInstance()->setSearchPaths({root});
            Game::setSavePath(root + "Saves.txt");
            Game::getSaves().clear();
            (void)Game::readSaveFile();
            Game::loadStrings("en");
            bool okay = true;
            const bool result = Kit::checksum(okay);
            std::ofstream(root + "result.txt") << result << " " << okay << " " << Kit::exitRequested();
            Kit::logClose();
        });
        ASSERT_EQ(status, 0);
    }
    std::string read(const char* name) const { return testsupport::readFile(_root.file(name)); }
    uint32_t value() const { return Kit::checksumFiles({"a.txt"}, _root.path() + "/"); }

    testsupport::TempDir _root;
};

TEST_F(KitChecksumStart, MatchingDataRecordTheVersionSilently)
{
    start(value());
    EXPECT_EQ(read("result.txt"), "1 1 0");
    EXPECT_EQ(read("boxes.txt"), "");
    char line[80];
    std::snprintf(line, sizeof line, "Checksum %x == %x (took ", value(), value());
    EXPECT_NE(read("Log.txt").find(line), std::string::npos) << read("Log.txt");
    ValTree saved;
    saved.parseData(read("Saves.txt"));
    EXPECT_EQ(saved.query("settings-linux.noChecksumFail").getStr(), Kit::getProductVersion());
}

TEST_F(KitChecksumStart, ChangedDataAreToldOncePerVersion)
{
    const uint32_t expected = value() ^ 1u;
    start(expected);
    EXPECT_EQ(read("result.txt"), "0 0 1");
    char text[120];
    std::snprintf(text, sizeof text, "Changed\nChanged data:\n%x is not %x\n[OK||]\n", value(), expected);
    EXPECT_EQ(read("boxes.txt"), text);
    EXPECT_NE(read("Log.txt").find(" != "), std::string::npos) << read("Log.txt");
    EXPECT_NE(read("Saves.txt").find("noChecksumFail  " + std::string(Kit::getProductVersion())), std::string::npos);

    // The next start of the same version goes on without a word.
    std::remove(_root.file("boxes.txt").c_str());
    start(expected);
    EXPECT_EQ(read("result.txt"), "0 1 0");
    EXPECT_EQ(read("boxes.txt"), "");
}

}  // namespace
