// halvaron_assets run as the build runs it, on a small source tree: the
// archive's names, methods and bytes, rebuilds, the folder layout, refusals,
// and the checksum list against an independent FNV-1 in Python.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "services/FileUtilsZip.h"
#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/ChecksumList.h"
#include "ToolTestSupport.h"
#include "support/TestSupport.h"

using testsupport::readFile;
using testsupport::writeFile;
using tooltest::quoted;
using tooltest::runTool;

namespace {

// Runs the halvaron_assets tool on a small source tree and checks the archive and the checksum
// list it writes. SetUp writes the _sources map into the folders one and two, along with files
// that must not be packed. archive() and checksumList() run the tool and return the file it wrote;
// listed() and expectedValue() pick the names and the expected value out of the generated source.
// The list is made from an archive, so the archive has to be built first. The last test calls the
// tool's two functions directly and rewrites single source files between builds.
class AssetTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [path, bytes] : _sources) {
            writeFile(_dir.file(path), bytes);
        }
        // Not assets: hidden files and folders, editor backups.
        writeFile(_dir.file("one/.hidden.txt"), "x");
        writeFile(_dir.file("one/World.txt~"), "x");
        // The name config is not hidden itself; only the folder above it is, so this shows that
        // hidden folders are skipped whole.
        writeFile(_dir.file("one/.git/config"), "x");
    }

    std::string folders() const { return quoted(_dir.file("one")) + " " + quoted(_dir.file("two")); }

    // Runs "archive"; the archive's bytes, or "" when the tool failed.
    std::string archive(const std::string& name)
    {
        std::string output;
        const std::string path = _dir.file(name);
        // EXPECT_ and not ASSERT_, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a string. After a failure the test goes on with
        // whatever was read.
        EXPECT_EQ(runTool("archive " + quoted(path) + " " + folders(), output), 0) << output;
        return readFile(path);
    }

    // Runs "checksum-list" over an archive; the generated source.
    std::string checksumList(const std::string& archiveName, const std::string& sourceName)
    {
        std::string output;
        EXPECT_EQ(runTool("checksum-list " + quoted(_dir.file(archiveName)) + " " +
                              quoted(_dir.file(sourceName)), output), 0) << output;
        return readFile(_dir.file(sourceName));
    }

    // Reads the listed paths out of the generated source, in their order there. It relies on the
    // layout of the list: each path alone on a line, indented by four spaces, quoted and followed
    // by a comma.
    static std::vector<std::string> listed(const std::string& source)
    {
        std::vector<std::string> paths;
        // The match ends at the comma, which leaves the next line's own line feed for the next
        // match.
        const std::regex line("\n    \"([^\"]*)\",");
        for (std::sregex_iterator it(source.begin(), source.end(), line), end; it != end; ++it) {
            paths.push_back((*it)[1]);
        }
        return paths;
    }

    // Returns the eight lower-case hex digits passed just before the closing "true" of the call,
    // without 0x, or "" when the source holds no such call.
    static std::string expectedValue(const std::string& source)
    {
        std::smatch match;
        return std::regex_search(source, match, std::regex(", 0x([0-9a-f]{8})u\\), true\\);")) ? match[1].str()
                                                                                                : "";
    }

    testsupport::TempDir _dir;
    // Flat names from two folders and a subfolder; names in mixed case and
    // digits to show the byte order; a content file longer than the window.
    const std::map<std::string, std::string> _sources = {
        {"one/Zebra.txt", "stripes\n"},
        {"one/8Gate.txt", "gate  1\n"},
        {"one/deep/apple.txt", ""},
        {"one/Notes.txt.png", "notes"},
        {"one/Song.ogg", tooltest::randomBytes(5000, 7)},
        {"one/Master.bank", tooltest::randomBytes(3000, 8)},
        {"two/Font.fnt", "info face=\"Ours\"\n"},
        {"two/Big.plist", tooltest::randomBytes(300000, 9)},
        {"two/Art.png", tooltest::randomBytes(100, 10)},
    };
};

}  // namespace

TEST_F(AssetTool, ArchiveHoldsTheSourcesUnderTheGamesNames)
{
    std::string output;
    const std::string path = _dir.file("Assets.zp");
    ASSERT_EQ(runTool("archive " + quoted(path) + " " + folders(), output), 0) << output;
    const std::string bytes = readFile(path);
    // The last line reports the archive's size.
    EXPECT_NE(output.find(std::to_string(bytes.size()) + " bytes"), std::string::npos) << output;

    // The map sorts by byte value, digits before capitals before small letters (8Gate, Notes,
    // Zebra, apple), so walking it in step with the entries checks the archive's order as well. An
    // empty source marks an entry that no file of the tree provides; its bytes are not compared.
    const std::map<std::string, std::string> expected = {
        {"Assets/Data/8Gate.txt", "one/8Gate.txt"},     {"Assets/Data/Notes.txt.png", "one/Notes.txt.png"},
        {"Assets/Data/Zebra.txt", "one/Zebra.txt"},     {"Assets/Data/apple.txt", "one/deep/apple.txt"},
        {"Assets/Sounds/Master.bank", "one/Master.bank"}, {"Assets/Sounds/Song.ogg", "one/Song.ogg"},
        {"Assets/Textures/Art.png", "two/Art.png"},     {"Assets/Textures/Big.plist", "two/Big.plist"},
        {"Assets/Textures/Font.fnt", "two/Font.fnt"},   {"Assets/Textures/Hud.plist", ""},
        {"Assets/Textures/Hud.png", ""},
    };
    const std::vector<tooltest::Entry> entries = tooltest::readArchive(bytes);
    // Fatal, because the loop below moves through both lists together and would run off the end of
    // the expected names if the archive held more.
    ASSERT_EQ(entries.size(), expected.size());
    auto want = expected.begin();
    for (const tooltest::Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, want->first);
        EXPECT_EQ(entry.readResult, gx::UNZ_OK);
        if (!want->second.empty()) {
            // apple.txt is compared here too: its source path is set, and only its content is
            // empty.
            EXPECT_EQ(entry.bytes, _sources.at(want->second));
        }
        // Sounds are stored for seeking, pictures because they are deflated already.
        const bool stored = entry.name.find(".ogg") != std::string::npos ||
                            entry.name.find(".bank") != std::string::npos ||
                            entry.name.find(".png") != std::string::npos;
        // In a zip entry, method 0 is stored and 8 is deflated. Notes.txt.png is stored because of
        // its last extension, although it lies among the data files.
        EXPECT_EQ(entry.info.compressionMethod, stored ? 0u : 8u);
        ++want;
    }

    // The game's own file access finds them by bare name.
    auto files = std::make_unique<FileUtilsZip>(path);
    ASSERT_TRUE(files->init());
    ASSERT_TRUE(files->loadFiles());
    EXPECT_EQ(files->getFile("apple.txt").name, "Assets/Data/apple.txt");
    EXPECT_EQ(files->getFile("Song.ogg").size, 5000u);
    // A name the archive lacks comes back as a record with an empty name, and the editor backup
    // must be such a name.
    EXPECT_EQ(files->getFile("World.txt~").name, "");
}

TEST_F(AssetTool, RebuildsAreByteIdentical)
{
    const std::string first = archive("first.zp");
    const std::string firstList = checksumList("first.zp", "first.cpp");
    // Newer time stamps on every source change nothing.
    for (const auto& [path, bytes] : _sources) {
        // Only the time stamps move; the bytes stay, so a difference in the second archive could
        // come only from something other than content.
        std::filesystem::last_write_time(_dir.file(path), std::filesystem::file_time_type::clock::now());
    }
    const std::string second = archive("second.zp");
    // Two failed runs could both return "" and compare equal, so the first archive must hold
    // something.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // The two lists come from archives of different names and go to files of different names, so
    // equal text also shows that neither name gets into the source.
    EXPECT_EQ(firstList, checksumList("second.zp", "second.cpp"));
}

TEST_F(AssetTool, FolderModeLaysOutTheArchivesFiles)
{
    const std::vector<tooltest::Entry> entries = tooltest::readArchive(archive("Assets.zp"));
    std::string output;
    ASSERT_EQ(runTool("archive --folder " + quoted(_dir.file("root")) + " " + folders(), output), 0) << output;
    size_t files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(_dir.file("root"))) {
        // The walk visits folders too; only regular files have an entry to match.
        files += item.is_regular_file() ? 1 : 0;
    }
    // Equal counts rule out extra files, which the loop below would miss because it goes by the
    // archive's names.
    EXPECT_EQ(files, entries.size());
    for (const tooltest::Entry& entry : entries) {
        EXPECT_EQ(readFile(_dir.file("root/" + entry.name)), entry.bytes) << entry.name;
    }
}

TEST_F(AssetTool, RefusesSourcesItCannotPackFaithfully)
{
    struct Case {
        const char* what;
        std::string file;  // added to folder "two"
        std::string extraFolder;
        const char* message;
    };
    // The long name is 244 bytes, fine for a file on disk, but with the 16 bytes of
    // "Assets/Textures/" before it the entry's name is 260 and passes the limit of 255.
    const Case cases[] = {
        {"a bare name given twice", "two/sub/Zebra.txt", "", "Zebra.txt is given by"},
        {"a name too long for the game's listing", "two/" + std::string(240, 'n') + ".png", "",
         "longer than 255 bytes"},
        {"a name that reads as a path", "two/Odd\\Name.txt", "", "not a bare file name"},
        {"a missing folder", "", "absent", "absent: not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, so a file that was refused in one case cannot cause
        // the refusal in the next.
        testsupport::TempDir dir;
        writeFile(dir.file("one/Zebra.txt"), "stripes");
        writeFile(dir.file("two/Other.txt"), "other");
        if (!c.file.empty()) {
            writeFile(dir.file(c.file), "x");
        }
        std::string arguments = quoted(dir.file("Assets.zp")) + " " + quoted(dir.file("one")) + " " +
                                quoted(dir.file("two"));
        if (!c.extraFolder.empty()) {
            arguments += " " + quoted(dir.file(c.extraFolder));
        }
        std::string output;
        EXPECT_EQ(runTool("archive " + arguments, output), 1);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // A refusal must leave no archive behind, not even a partial one that a later build step
        // could take for a good one.
        EXPECT_FALSE(std::filesystem::exists(dir.file("Assets.zp")));
    }
}

TEST_F(AssetTool, ChecksumListFollowsTheGroupsAndMatchesAnIndependentFnv1)
{
    archive("Assets.zp");
    const std::string source = checksumList("Assets.zp", "List.cpp");
    // The order goes by kind (txt, ogg, bank, png, plist, fnt) and by byte value within a kind.
    // The archive has eleven entries but the list ten: Notes.txt.png is left out.
    const std::vector<std::string> expected = {
        "Assets/Data/8Gate.txt",      "Assets/Data/Zebra.txt",      "Assets/Data/apple.txt",
        "Assets/Sounds/Song.ogg",     "Assets/Sounds/Master.bank",  "Assets/Textures/Art.png",
        "Assets/Textures/Hud.png",    "Assets/Textures/Big.plist",  "Assets/Textures/Hud.plist",
        "Assets/Textures/Font.fnt",
    };
    EXPECT_EQ(listed(source), expected);
    EXPECT_NE(source.find("setChecksumList(kAssetsFilenames, 10, "), std::string::npos) << source;

    std::string oracle;
    ASSERT_EQ(tooltest::capture("python3 " + quoted(HALVARON_SOURCE_DIR "/tests/tools/checksum_oracle.py") + " " +
                                    quoted(_dir.file("Assets.zp")) + " " + quoted(_dir.file("List.cpp")),
                                oracle),
              0)
        << oracle;
    // The script prints its value first, so the first eight characters are compared and whatever
    // follows them is ignored.
    EXPECT_EQ(expectedValue(source), oracle.substr(0, 8));
}

// Shows which bytes count towards the expected value: each case changes one byte of one source,
// rebuilds both outputs, compares the value with the unchanged tree's and puts the source back.
TEST_F(AssetTool, OnlyCountedBytesMoveTheExpectedValue)
{
    // The tool's two steps, run in this process for speed.
    auto expectedNow = [&]() {
        size_t files = 0;
        uint64_t size = 0;
        uint32_t value = 0;
        std::string error;
        const std::vector<std::string> sources = {_dir.file("one"), _dir.file("two")};
        EXPECT_TRUE(assets::buildAssets(sources, _dir.file("Assets.zp"), false, files, size, error)) << error;
        EXPECT_TRUE(assets::writeChecksumList(_dir.file("Assets.zp"), _dir.file("List.cpp"), files, value, error))
            << error;
        return value;
    };
    const uint32_t before = expectedNow();
    struct Case {
        const char* what;
        const char* file;
        size_t at;
        bool changes;
    };
    // The window is 262144 bytes, so offset 262143 is the last byte that counts and 262144 the
    // first that does not. Pictures and banks are in the list, yet a change inside them that keeps
    // their size leaves the value alone.
    const Case cases[] = {
        {"a byte of a data file", "one/Zebra.txt", 2, true},
        {"a byte of a sheet within the window", "two/Big.plist", 262143, true},
        {"a byte of a sheet past the window", "two/Big.plist", 262144, false},
        {"a same-size change of a picture", "two/Art.png", 50, false},
        {"a same-size change of a bank", "one/Master.bank", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = _sources.at(c.file);
        // XOR with a value other than zero always changes the byte and never the length, so no
        // case is a size change in disguise.
        bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x5a);
        writeFile(_dir.file(c.file), bytes);
        const uint32_t after = expectedNow();
        EXPECT_EQ(after != before, c.changes);
        // The written list carries the value the program will expect.
        char hex[9];
        // Eight digits and the closing zero fill the nine characters. %08x keeps leading zeros,
        // which expectedValue() also returns.
        std::snprintf(hex, sizeof(hex), "%08x", after);
        EXPECT_EQ(expectedValue(readFile(_dir.file("List.cpp"))), hex);
        // Put back so that each case differs from the first build by its own byte only.
        writeFile(_dir.file(c.file), _sources.at(c.file));
    }
    // With all sources restored the value must return to the first one, which shows that nothing
    // of the earlier builds lingers in it.
    EXPECT_EQ(expectedNow(), before);
}
