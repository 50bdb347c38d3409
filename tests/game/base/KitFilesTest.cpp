/*
 * Lays out small folder trees in temporary directories, runs the root search from a made-up
 * program path, and checks which folder, archive and file access it leaves behind. findRootFrom
 * drives the search on the real disk, while the Windows-style cases hand searchGameRoot two
 * predicates that stand in for one. The outcome is state shared by the whole process, so a test
 * runs its own search or sets its own root before relying on it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "services/FileUtilsZip.h"
#include "base/Kit.h"
#include "platform/GXFileUtils.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::writeFile;

// Resolves links in the temporary folder's name, because the search reports resolved paths and the
// string comparisons would fail if that folder were reached through a link. An unresolvable path
// comes back unchanged.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

// Runs the root search for a program at exe (relative to the folder).
void findRootFrom(const std::string& exe)
{
    // Set again before each search: afterwards the same setting holds the archive's full path, or
    // an empty string when none was found, and no longer the bare name to look for.
    Kit::setArchiveFilename("Assets.zp");
    std::string argv0 = exe;
    char* argv[] = {argv0.data(), nullptr};
    Kit::autoSetGameRoot(1, argv);
}

// The program's own folder is the first of the five searched. For 1/2/3/4/5/game these are 5, 4,
// 3, 2 and 1, so an archive inside 1 is found and one beside 1 is not. When nothing is found, the
// root falls back to the program's folder.
TEST(KitFiles, GameRootIsTheNearestFolderWithAssets)
{
    struct {
        const char* name;
        std::vector<std::string> files;    // made under the folder
        std::vector<std::string> folders;  // made under the folder
        const char* exe;
        const char* root;     // expected, relative to the folder
        const char* archive;  // expected, relative to the folder; "" for none
    } cases[] = {
        {"archive two levels up", {"a/b/Assets.zp"}, {}, "a/b/c/game", "a/b/", "a/b/Assets.zp"},
        {"nearer folder wins", {"a/b/Assets.zp"}, {"a/b/c/Assets"}, "a/b/c/game", "a/b/c/", ""},
        {"archive before folder at one level", {"a/Assets.zp"}, {"a/Assets"}, "a/game", "a/", "a/Assets.zp"},
        {"a file named Assets is no folder", {"a/b/c/Assets", "a/Assets.zp"}, {}, "a/b/c/game", "a/", "a/Assets.zp"},
        {"nothing found", {}, {}, "a/b/game", "a/b/", ""},
        {"five levels at most", {"Assets.zp"}, {}, "1/2/3/4/5/game", "1/2/3/4/5/", ""},
        {"the fifth level counts", {"1/Assets.zp"}, {}, "1/2/3/4/5/game", "1/", "1/Assets.zp"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string base = realPath(dir.path()) + "/";
        for (const std::string& file : c.files) {
            writeFile(base + file, "x");
        }
        for (const std::string& folder : c.folders) {
            std::filesystem::create_directories(base + folder);
        }
        writeFile(base + c.exe, "program");
        findRootFrom(base + c.exe);
        EXPECT_EQ(Kit::getGameRoot(), base + c.root) << c.name;
        EXPECT_EQ(Kit::getArchiveFilename(), *c.archive ? base + c.archive : "") << c.name;
        EXPECT_EQ(Kit::getExecutablePath(), base + c.exe) << c.name;
    }
}

// The search on the Windows program's terms: it starts from the program's
// folder, so its first step is the folder that contains it.
TEST(KitFiles, GameRootSearchStepsFromTheFolderAboveTheProgram)
{
    // Step 1 is C:\Games\Halvaron, step 2 C:\Games and step 3 the bare drive. Step 0 with empty
    // strings reports that nothing was found; an Assets folder gives a step and a folder but no
    // archive.
    struct {
        const char* name;
        std::set<std::string> files;
        std::set<std::string> folders;
        int step;
        const char* folder;
        const char* archive;
    } cases[] = {
        {"one folder above", {"C:\\Games\\Halvaron\\Assets.zp"}, {}, 1, "C:\\Games\\Halvaron",
         "C:\\Games\\Halvaron\\Assets.zp"},
        {"two folders above", {"C:\\Games\\Assets.zp"}, {}, 2, "C:\\Games", "C:\\Games\\Assets.zp"},
        {"beside the program is not searched", {"C:\\Games\\Halvaron\\bin\\Assets.zp"}, {}, 0, "", ""},
        {"an Assets folder nearer than the archive", {"C:\\Games\\Assets.zp"}, {"C:\\Games\\Halvaron\\Assets"},
         1, "C:\\Games\\Halvaron", ""},
        {"the drive is the third step", {"C:\\Assets.zp"}, {}, 3, "C:", "C:\\Assets.zp"},
    };
    for (const auto& c : cases) {
        const auto found = Kit::searchGameRoot(
            "C:\\Games\\Halvaron\\bin", '\\', "Assets.zp",
            [&c](const std::string& path) { return c.files.count(path) > 0; },
            [&c](const std::string& path) { return c.folders.count(path) > 0; });
        EXPECT_EQ(c.step, found.step) << c.name;
        EXPECT_EQ(c.folder, found.folder) << c.name;
        EXPECT_EQ(c.archive, found.archive) << c.name;
    }

    // Five folders at most: the sixth above the program is not reached.
    const std::string deep = "D:\\1\\2\\3\\4\\5\\6\\bin";
    const auto onlyAt = [](const std::string& wanted) {
        return [wanted](const std::string& path) { return path == wanted; };
    };
    const auto none = [](const std::string&) { return false; };
    // Counting up from bin, the folders are 6, 5, 4, 3 and 2, so step 5 is D:\1\2 and D:\1 would
    // need a sixth.
    EXPECT_EQ(5, Kit::searchGameRoot(deep, '\\', "Assets.zp", onlyAt("D:\\1\\2\\Assets.zp"), none).step);
    EXPECT_EQ(0, Kit::searchGameRoot(deep, '\\', "Assets.zp", onlyAt("D:\\1\\Assets.zp"), none).step);
}

// The link's own folder holds an Assets folder as bait. A search that started from the link would
// stop there, so a root of install/ shows that the link was resolved first.
TEST(KitFiles, GameRootFollowsLinksAndThePathSearch)
{
    TempDir dir;
    const std::string base = realPath(dir.path()) + "/";
    writeFile(base + "install/Assets.zp", "x");
    writeFile(base + "install/bin/game", "program");
    std::filesystem::create_directories(base + "elsewhere/Assets");
    std::filesystem::create_symlink(base + "install/bin/game", base + "elsewhere/game");
    findRootFrom(base + "elsewhere/../elsewhere/game");
    EXPECT_EQ(Kit::getGameRoot(), base + "install/");
    EXPECT_EQ(Kit::getExecutablePath(), base + "install/bin/game");

    // A bare name came through PATH: the program's own file is used, never a
    // file of that name in the working folder.
    std::string cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back right after the search.
    // It holds a file named game that must not be picked.
    std::filesystem::current_path(base + "install/bin");
    findRootFrom("game");
    std::filesystem::current_path(cwd);
    EXPECT_EQ(Kit::getExecutablePath(), realPath("/proc/self/exe"));
}

TEST(KitFiles, AFoundArchiveServesTheGamesFiles)
{
    TempDir dir;
    const std::string base = realPath(dir.path()) + "/";
    writeFile(base + "Assets/Data/World.txt", "world  1\n");
    // Zipping from inside the base folder stores names that start with Assets/ rather than with
    // the temporary path. The folder is then removed, so World.txt can only come from the archive.
    ASSERT_EQ(testsupport::runCommand("cd '" + base + "' && zip -q -r Assets.zp Assets"), 0);
    std::filesystem::remove_all(base + "Assets");
    writeFile(base + "bin/game", "program");
    writeFile(base + "loose.txt", "on disk");

    findRootFrom(base + "bin/game");
    ASSERT_EQ(Kit::getArchiveFilename(), base + "Assets.zp");
    gx::FileUtils* files = gx::FileUtils::getInstance();
    auto* archive = dynamic_cast<FileUtilsZip*>(files);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(files->getStringFromFile("World.txt"), "world  1\n");
    EXPECT_TRUE(Kit::hasFile("World.txt"));
    EXPECT_FALSE(Kit::hasFile("Missing.txt"));
    EXPECT_FALSE(Kit::hasFile(""));
    EXPECT_TRUE(Kit::hasFile(base + "loose.txt")) << "the disk still answers";

    // Setting the root again keeps the installed file access alive.
    Kit::setGameRoot(base + "bin");
    // The new root, bin, has no World.txt, so the lookup below passes only while the archive is
    // still in use.
    EXPECT_EQ(gx::FileUtils::getInstance(), files);
    EXPECT_TRUE(Kit::hasFile("World.txt"));
}

// A file with the archive's name settles the root even if it cannot be opened as a zip. Plain file
// access must then be in place, also when an earlier test in the same process installed the zip
// access.
TEST(KitFiles, AnUnreadableArchiveLeavesTheDisk)
{
    TempDir dir;
    const std::string base = realPath(dir.path()) + "/";
    writeFile(base + "Assets.zp", "not a zip archive");
    writeFile(base + "bin/game", "program");
    findRootFrom(base + "bin/game");
    EXPECT_EQ(Kit::getGameRoot(), base);
    EXPECT_EQ(dynamic_cast<FileUtilsZip*>(gx::FileUtils::getInstance()), nullptr);
    EXPECT_TRUE(Kit::hasFile(base + "bin/game"));
}

TEST(KitFiles, SetGameRootAddsTheSlash)
{
    Kit::setGameRoot("/some/where");
    EXPECT_EQ(Kit::getGameRoot(), "/some/where/");
    Kit::setGameRoot("/some/where/");
    EXPECT_EQ(Kit::getGameRoot(), "/some/where/");
    EXPECT_EQ(Kit::getTrailingSlash(), '/');
}

TEST(KitFiles, BasenameExistsAndRead)
{
    std::string out = "old";
    EXPECT_TRUE(Kit::basename("dir/sub/file.txt", out));
    EXPECT_EQ(out, "file.txt");
    EXPECT_TRUE(Kit::basename("C:\\x\\y.txt", out));
    EXPECT_EQ(out, "y.txt");
    EXPECT_TRUE(Kit::basename("plain", out));
    EXPECT_EQ(out, "plain");
    EXPECT_FALSE(Kit::basename("dir/", out));
    EXPECT_EQ(out, "");

    TempDir dir;
    // The letters repeat every 26 bytes, so a read from the wrong place shows: byte 872, where the
    // last 128 begin, is 'o' and not 'a'.
    std::string thousand;
    for (int i = 0; i < 1000; ++i) {
        thousand += static_cast<char>('a' + i % 26);
    }
    writeFile(dir.file("data.bin"), thousand);
    writeFile(dir.file("empty"), "");
    EXPECT_TRUE(Kit::fileExists(dir.file("data.bin")));
    EXPECT_TRUE(Kit::fileExists(dir.path()));
    EXPECT_FALSE(Kit::directoryExists(dir.file("data.bin")));
    EXPECT_TRUE(Kit::directoryExists(dir.path()));
    EXPECT_FALSE(Kit::fileExists(dir.file("nothing")));

    // The third argument limits the read: 0 takes the whole file, 10 the first ten bytes and -128
    // the last 128. A tail longer than the file, such as -5000 of 1000 bytes, gives the whole
    // file.
    EXPECT_TRUE(Kit::read(dir.file("data.bin"), out, 0));
    EXPECT_EQ(out, thousand);
    EXPECT_TRUE(Kit::read(dir.file("data.bin"), out, -128));
    EXPECT_EQ(out, thousand.substr(1000 - 128));
    EXPECT_TRUE(Kit::read(dir.file("data.bin"), out, 10));
    EXPECT_EQ(out, thousand.substr(0, 10));
    EXPECT_TRUE(Kit::read(dir.file("data.bin"), out, -5000));
    EXPECT_EQ(out, thousand);
    EXPECT_TRUE(Kit::read(dir.file("empty"), out, 0));
    EXPECT_EQ(out, "");
    // A failed read leaves the output untouched, unlike an empty file, which succeeds and clears
    // it.
    out = "kept";
    EXPECT_FALSE(Kit::read(dir.file("nothing"), out, 0));
    EXPECT_EQ(out, "kept");
}

}  // namespace
