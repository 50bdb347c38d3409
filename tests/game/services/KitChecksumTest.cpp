// The asset checksum: which files count by content, known values worked out
// apart from the game (Python's FNV-1), the window, the list order, and the
// same value from the archive as from loose files.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "services/FileUtilsZip.h"
#include "services/Kit_checksum.h"
#include "platform/GXFileUtils.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// Pins the asset checksum to fixed numbers, so that a change in its arithmetic, in the bytes it
// reads or in the order of files shows up at once. checksumOf runs one file from the value 0,
// while Kit::checksumFiles runs a list below a root. The fixture writes the files into a temporary
// directory, and two tests then zip them and read through an installed archive access instead.
// That access is shared by the whole process, so it has to be dropped again after a test.
constexpr int kWindow = Kit::kChecksumBufferSize;

// One file's value from a fresh start, and the length it counted.
std::pair<uint32_t, int> checksumOf(const std::string& path)
{
    // Filled with x on purpose: the expected value of an empty file is that of a window of zeros,
    // so leftovers in the caller's buffer would change the result.
    std::vector<char> buffer(kWindow + 1, 'x');
    uint32_t value = 0;
    const int n = Kit::checksum(path, value, buffer.data(), kWindow);
    return {value, n};
}

class KitChecksum : public ::testing::Test {
protected:
    // Runs before _dir is destroyed, so the archive access is gone before its zip file is.
    void TearDown() override { gx::FileUtils::destroyInstance(); }

    std::string root() const { return _dir.path() + "/"; }
    void put(const std::string& name, const std::string& bytes) { writeFile(_dir.file(name), bytes); }
    // The game's archive access over root/name, installed as start-up does.
    void installArchive(const std::string& name)
    {
        auto files = std::make_unique<FileUtilsZip>(_dir.file(name), root());
        ASSERT_TRUE(files->init());
        ASSERT_TRUE(files->loadFiles());
        // Ownership passes on here, and only after both loading steps have succeeded; until then
        // the unique_ptr frees the object on an early return.
        gx::FileUtils::setDelegate(files.release());
    }

    TempDir _dir;
};

}  // namespace

TEST(KitChecksumFiles, ContentFilesAreTextsSheetsAndFonts)
{
    // The bare names show that only the ending is compared: "list" passes without a dot, "txt"
    // fails for lack of one, and ".txt" needs nothing before it.
    const struct {
        const char* path;
        bool content;
    } cases[] = {
        {"Assets/Data/World.txt", true}, {"Assets/Textures/Hud.plist", true},
        {"Assets/Textures/Font.fnt", true}, {".txt", true},
        {"list", true},                   {"txt", false},
        {"Assets/Textures/Hud.png", false}, {"Assets/Sounds/Song.ogg", false},
        {"Assets/Data/Notes.txt.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kit::isChecksumContentFile(c.path), c.content) << c.path;
    }
}

TEST_F(KitChecksum, OneFileFromAFreshStart)
{
    put("Assets/Data/Empty.txt", "");
    put("Assets/Data/Abc.txt", "abc");
    put("Assets/Textures/Five.png", "12345");
    const struct {
        const char* what;
        const char* path;
        uint32_t value;
        int counted;
    } cases[] = {
        // The offset basis, a window of zeros, then the length 0.
        {"empty content file", "Assets/Data/Empty.txt", 0x3d65f515u, 0},
        {"missing content file counts as empty", "Assets/Data/None.txt", 0x3d65f515u, 0},
        {"content file", "Assets/Data/Abc.txt", 0xd4ba5930u, 3},
        {"size-only file", "Assets/Textures/Five.png", 0x1114749eu, 5},
        {"missing size-only file", "Assets/Textures/None.png", 0x4b95f515u, 0},
    };
    // The two missing files differ because the kinds do: a missing content file still contributes
    // its window of zeros, a size-only file has no window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [value, counted] = checksumOf(root() + c.path);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(counted, c.counted);
    }
}

TEST_F(KitChecksum, TheListRunsInItsOrder)
{
    put("Assets/Data/Abc.txt", "abc");
    put("Assets/Textures/Five.png", "12345");
    // Swapping the same two files gives another value, so a list must keep its order; an empty
    // list leaves the starting 0.
    EXPECT_EQ(Kit::checksumFiles({"Assets/Data/Abc.txt", "Assets/Textures/Five.png"}, root()), 0x8b143ca7u);
    EXPECT_EQ(Kit::checksumFiles({"Assets/Textures/Five.png", "Assets/Data/Abc.txt"}, root()), 0x63a34a43u);
    EXPECT_EQ(Kit::checksumFiles({}, root()), 0u);
}

TEST_F(KitChecksum, OnlyTheWindowOfAContentFileCounts)
{
    std::string bytes(kWindow + 100, 'b');
    put("Assets/Data/Big.txt", bytes);
    const auto [value, counted] = checksumOf(_dir.file("Assets/Data/Big.txt"));
    EXPECT_EQ(counted, kWindow);

    // The length stays kWindow + 100 and only a byte behind the window changes, so the value must
    // hold. The byte at kWindow - 1 is the last one inside and must alter it.
    bytes[kWindow + 50] = 'c';
    put("Assets/Data/Big.txt", bytes);
    EXPECT_EQ(checksumOf(_dir.file("Assets/Data/Big.txt")).first, value);
    bytes[kWindow - 1] = 'c';
    put("Assets/Data/Big.txt", bytes);
    EXPECT_NE(checksumOf(_dir.file("Assets/Data/Big.txt")).first, value);
}

TEST_F(KitChecksum, TheArchiveGivesTheValueOfTheLooseFiles)
{
    put("Assets/Data/Abc.txt", "abc");
    put("Assets/Data/Big.txt", std::string(kWindow + 7, 'q'));
    put("Assets/Textures/Five.png", "12345");
    put("Assets/Sounds/Song.ogg", std::string(999, 's'));
    // None.txt is never written, so a missing entry is compared between disk and archive as well.
    const std::vector<std::string> list = {"Assets/Data/Abc.txt", "Assets/Data/Big.txt", "Assets/Data/None.txt",
                                           "Assets/Sounds/Song.ogg", "Assets/Textures/Five.png"};
    const uint32_t loose = Kit::checksumFiles(list, root());
    ASSERT_EQ(testsupport::runCommand("cd '" + _dir.path() + "' && zip -q -r -n .ogg Assets.zp Assets"), 0);
    // With the loose files gone, an equal value can only come from the archive.
    std::filesystem::remove_all(_dir.file("Assets"));

    installArchive("Assets.zp");
    EXPECT_EQ(Kit::checksumFiles(list, root()), loose);
}

TEST_F(KitChecksum, AnEntryThatFailsToReadCountsAsEmpty)
{
    put("Assets/Data/Abc.txt", "abcdefgh");
    ASSERT_EQ(testsupport::runCommand("cd '" + _dir.path() + "' && zip -q -0 -X Damaged.zp Assets/Data/Abc.txt"), 0);
    // Damage the stored bytes: the whole read then fails its CRC-32 check.
    std::string archive = testsupport::readFile(_dir.file("Damaged.zp"));
    // A zip local header has 30 fixed bytes, then the name (19 characters here), then an extra
    // field whose little-endian length stands at offset 28. With no extra field the data starts at
    // 49. The casts keep bytes above 127 from turning negative.
    const size_t data = 30 + 19 + (uint8_t(archive[28]) | uint8_t(archive[29]) << 8);
    ASSERT_EQ(archive.substr(data, 8), "abcdefgh");
    archive[data + 3] = 'X';
    put("Damaged.zp", archive);

    installArchive("Damaged.zp");
    // The undamaged loose file is still on disk, so a count of 0 also shows that a failed archive
    // read does not fall back to it.
    const auto [value, counted] = checksumOf(root() + "Assets/Data/Abc.txt");
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(value, 0x3d65f515u);
}
