// The engine's file access: name resolution with its cache, whole-file reads
// and writes, folders, and the Linux start-up folders.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlatformFixture.h"
#include "platform/GXFileUtils-linux.h"

using gx::FileUtils;
using platformtest::FileAccessTest;
using platformtest::OpenFileUtils;
using platformtest::ScopedEnv;

namespace fs = std::filesystem;

namespace {

// Remembers every path handed to the existence test, in order.
class RecordingFileUtils : public OpenFileUtils {
public:
    // Holds full paths as the search composed them, one entry per question. It is mutable because
    // the existence test that fills it is const, and a test clears it right before the lookup it
    // wants to measure.
    mutable std::vector<std::string> asked;

protected:
    bool isFileExistInternal(const std::string& filename) const override
    {
        // Recorded before the real test runs, so misses are listed as well as hits.
        asked.push_back(filename);
        return OpenFileUtils::isFileExistInternal(filename);
    }
};

// Counts destructor runs of CountedFileUtils. It outlives a single test body, so the test that
// reads it sets it to 0 first.
int s_destroyed = 0;
class CountedFileUtils : public gx::FileUtilsLinux {
public:
    ~CountedFileUtils() override { ++s_destroyed; }
};

// Returns bare names, sorted because directory_iterator promises no order. Everything in the
// folder is listed, so a forgotten temporary file shows up as an extra name.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(FileAccessTest, CandidatesAreTriedSearchPathFirstWithTheResolutionBeforeTheBaseName)
{
    // Allocated with new because setDelegate takes ownership: a delegate is deleted when it is
    // replaced or when destroyInstance runs.
    auto* files = new RecordingFileUtils();
    ASSERT_TRUE(files->init());
    FileUtils::setDelegate(files);
    // The root has to be set before the search paths, since setSearchPaths appends the root to the
    // list it stores.
    files->setDefaultResourceRootPath(_dir.file("res/"));
    files->setSearchPaths({_dir.file("r/Assets"), _dir.file("x/Resources/")});
    files->setSearchResolutionsOrder({"", "Data"});
    files->asked.clear();
    EXPECT_EQ(files->fullPathForFilename("a/b.png"), "");
    // Three search paths times two resolutions make six questions. The resolution goes between the
    // folder part and the base name: "a/b.png" with "Data" becomes "a/Data/b.png".
    const std::vector<std::string> expected = {
        _dir.file("r/Assets/a/b.png"),
        _dir.file("r/Assets/a/Data/b.png"),
        _dir.file("x/Resources/a/b.png"),
        _dir.file("x/Resources/a/Data/b.png"),
        // The default resource root comes last, as setSearchPaths adds it.
        _dir.file("res/a/b.png"),
        _dir.file("res/a/Data/b.png"),
    };
    EXPECT_EQ(files->asked, expected);

    // The first hit wins; the game's layout finds a bare name in Data/.
    put("x/Resources/a/b.png", "late");
    // This file matches only with the second resolution, yet it beats the one that matches with
    // the first, because all resolutions of one search path are tried before the next path.
    put("r/Assets/a/Data/b.png", "early");
    EXPECT_EQ(files->fullPathForFilename("a/b.png"), _dir.file("r/Assets/a/Data/b.png"));
    EXPECT_EQ(files->getStringFromFile("a/b.png"), "early");
    // A failure is not cached: the same miss asks again.
    files->asked.clear();
    EXPECT_EQ(files->fullPathForFilename("none.png"), "");
    EXPECT_EQ(files->fullPathForFilename("none.png"), "");
    // Each miss asks 3 paths x 2 resolutions = 6 times, so two misses make 12. A remembered
    // failure would have left it at 6.
    EXPECT_EQ(files->asked.size(), 12u);
}

TEST_F(FileAccessTest, CachedAnswersLastUntilTheSearchChanges)
{
    put("one/World.txt", "one");
    put("two/World.txt", "two");
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Each change stores what is already there, or nothing new, so a different answer afterwards
    // can come only from the emptied cache.
    const std::vector<Change> changes = {
        {"setSearchPaths", [&] { _files->setSearchPaths(_files->getSearchPaths()); }},
        {"setSearchResolutionsOrder",
         [&] { _files->setSearchResolutionsOrder(_files->getSearchResolutionsOrder()); }},
        {"setFilenameLookupDictionary", [&] { _files->setFilenameLookupDictionary({}); }},
        {"purgeCachedEntries", [&] { _files->purgeCachedEntries(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Starts each round from "one" alone. It also drops the answer cached in the round before,
        // which pointed into "two".
        _files->setSearchPaths({_dir.file("one")});
        EXPECT_EQ(_files->fullPathForFilename("World.txt"), _dir.file("one/World.txt"));
        // Adding a search path in front leaves a resolved name as it was...
        _files->addSearchPath(_dir.file("two"), true);
        EXPECT_EQ(_files->fullPathForFilename("World.txt"), _dir.file("one/World.txt"));
        // ...until the cache is emptied.
        change.apply();
        // With the cache empty the search runs again and meets "two" first, as addSearchPath put
        // it in front.
        EXPECT_EQ(_files->fullPathForFilename("World.txt"), _dir.file("two/World.txt"));
    }

    // The cache key is the name as asked, before the lookup dictionary renames it.
    put("res/b.png", "b");
    gx::ValueMap renames;
    renames["a.png"] = gx::Value("b.png");
    _files->setFilenameLookupDictionary(renames);
    // Stores the answer under "a.png", the name asked for, although the file found is b.png.
    EXPECT_EQ(_files->fullPathForFilename("a.png"), _dir.file("res/b.png"));
    _files->setFilenameLookupDictionary(renames);  // empties the cache
    fs::remove(_dir.file("res/b.png"));
    EXPECT_EQ(_files->fullPathForFilename("a.png"), "");
    // Takes the folder of the second argument up to its last "/" and appends the renamed file
    // name. Nothing on disk is consulted: b.png was removed above and /sheets need not exist.
    EXPECT_EQ(_files->fullPathFromRelativeFile("a.png", "/sheets/Hero.plist"), "/sheets/b.png");
    // A relative file without a folder part contributes nothing, and a name missing from the
    // dictionary stays as it is.
    EXPECT_EQ(_files->fullPathFromRelativeFile("c.png", "Hero.plist"), "c.png");
}

TEST_F(FileAccessTest, SearchListsAreNormalised)
{
    const std::string root = _dir.file("res/");
    _files->setSearchPaths({});
    // Even an empty list ends up holding the resource root, so a relative name still has somewhere
    // to be looked for.
    EXPECT_EQ(_files->getSearchPaths(), std::vector<std::string>{root});
    _files->setSearchPaths({"sub", _dir.file("res"), "/abs"});
    // A relative entry is placed under the root and each entry gets its closing "/". The root is
    // in the list already, here without its slash, so it is not appended a second time.
    EXPECT_EQ(_files->getSearchPaths(),
              (std::vector<std::string>{root + "sub/", root, "/abs/"}));
    // Unlike the root in setSearchPaths, a path added singly is not checked for duplicates: "x"
    // added twice is listed twice.
    _files->addSearchPath("x");
    _files->addSearchPath("x");
    _files->addSearchPath("/first", true);
    EXPECT_EQ(_files->getSearchPaths(), (std::vector<std::string>{"/first/", root + "sub/", root,
                                                                  "/abs/", root + "x/",
                                                                  root + "x/"}));
    _files->setSearchResolutionsOrder({"hd"});
    // The plain resolution "" is appended when the list lacks it, so files outside the resolution
    // folders remain reachable. The next case has it already and gains nothing.
    EXPECT_EQ(_files->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    _files->setSearchResolutionsOrder({"", "sd/"});
    EXPECT_EQ(_files->getSearchResolutionsOrder(), (std::vector<std::string>{"", "sd/"}));
    // Goes to the very end, behind "", and keeps its upper case. Passing true puts the entry at
    // the front instead.
    _files->addSearchResolutionsOrder("HDR");
    _files->addSearchResolutionsOrder("top", true);
    EXPECT_EQ(_files->getSearchResolutionsOrder(),
              (std::vector<std::string>{"top/", "", "sd/", "HDR/"}));
}

TEST_F(FileAccessTest, NamesAndExtensions)
{
    struct Extension {
        const char* path;
        const char* extension;
    };
    // The extension runs from the last dot to the end of the whole path, in lower case. Folder
    // names are not excluded, so "my.dir/file" yields ".dir/file".
    const Extension cases[] = {
        {"dir/Photo.JPG", ".jpg"}, {"noext", ""}, {"my.dir/file", ".dir/file"}, {"a.b.Png", ".png"},
    };
    for (const Extension& c : cases) {
        EXPECT_EQ(_files->getFileExtension(c.path), c.extension) << c.path;
    }
    EXPECT_FALSE(_files->isAbsolutePath(""));
    EXPECT_FALSE(_files->isAbsolutePath("a/b"));
    EXPECT_TRUE(_files->isAbsolutePath("/a"));
    EXPECT_EQ(_files->fullPathForFilename(""), "");
    // An absolute path is handed back without looking at the disk. A non-empty result therefore
    // does not prove that the file exists; isFileExist has to be asked for that.
    EXPECT_EQ(_files->fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_FALSE(_files->isFileExist("/no/such/file"));
    EXPECT_EQ(_files->getSuitableFOpen("x y"), "x y");
}

TEST_F(FileAccessTest, WholeFileReads)
{
    // The length 5 is spelled out because the literal holds a zero byte; built from the bare
    // pointer, the string would end after "ab".
    put("res/Zero.bin", std::string("ab\0cd", 5));
    put("res/Empty.txt", "");
    fs::create_directories(_dir.file("res/Folder"));

    // The text form ends at the first zero byte, while the data form below keeps all five bytes.
    EXPECT_EQ(_files->getStringFromFile("Zero.bin"), "ab");
    gx::Data data = _files->getDataFromFile("Zero.bin");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 5), std::string("ab\0cd", 5));
    // An empty file, a missing one, a folder and an empty name all give the same result, so a
    // caller cannot tell them apart from the read alone.
    for (const char* name : {"Empty.txt", "Missing.txt", "Folder", ""}) {
        EXPECT_TRUE(_files->getDataFromFile(name).isNull()) << name;
        EXPECT_EQ(_files->getStringFromFile(name), "") << name;
    }

    long size = -1;
    // The buffer belongs to the caller, who releases it with free, not delete. The -1 put in size
    // beforehand shows that the call writes it.
    unsigned char* bytes = _files->getFileData("Zero.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(bytes[3], 'c');
    free(bytes);
    // A failed read resets size to 0, so the 5 from the read before does not linger.
    EXPECT_EQ(_files->getFileData("Missing.txt", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);

    EXPECT_EQ(_files->getFileSize("Zero.bin"), 5);
    EXPECT_EQ(_files->getFileSize("Missing.txt"), 0);
    // The two kinds of miss differ: a relative name that the search does not find gives 0, an
    // absolute path to a missing file gives -1.
    EXPECT_EQ(_files->getFileSize(_dir.file("missing")), -1);
    EXPECT_TRUE(_files->isFileExist("Zero.bin"));
    EXPECT_FALSE(_files->isFileExist("Missing.txt"));

    // Reads go through the installed instance even when asked of another object.
    gx::FileUtilsLinux loose;
    // init() gives this object search paths beside the executable, not in the test folder, so
    // finding Zero.bin shows that the installed object did the search.
    ASSERT_TRUE(loose.init());
    EXPECT_EQ(loose.getStringFromFile("Zero.bin"), "ab");
}

TEST_F(FileAccessTest, WritesReplaceTheFileWholeOrNotAtAll)
{
    const std::string path = _dir.file("out/Saves.txt");
    // The folder has to be there first, as writeStringToFile does not create missing ones.
    fs::create_directories(_dir.file("out"));
    EXPECT_TRUE(_files->writeStringToFile("first", path));
    EXPECT_EQ(testsupport::readFile(path), "first");
    ::chmod(path.c_str(), 0640);
    EXPECT_TRUE(_files->writeStringToFile("second, longer", path));
    EXPECT_EQ(testsupport::readFile(path), "second, longer");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Replacing the contents has to keep the permissions set on the old file. The mask removes the
    // file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_TRUE(_files->writeStringToFile("", path));
    EXPECT_EQ(testsupport::readFile(path), "");
    // Three writes have to leave exactly one name; a temporary file left behind would be a second.
    EXPECT_EQ(filesIn(_dir.file("out")), std::vector<std::string>{"Saves.txt"});

    // A disk that fills up half way: the old file stays, no temporary is left.
    ASSERT_TRUE(_files->writeStringToFile("old contents", path));
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call fails with an error, much as on a full disk.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again without privileges. 4096
    // lies far below the 100000 bytes written, so the write breaks off part way.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStdout();
    const bool written = _files->writeStringToFile(std::string(100000, 'x'), path);
    const std::string logged = testing::internal::GetCapturedStdout();
    // The limit and the handler apply to the whole process, so both are put back before the first
    // check that might print a failure.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_NE(logged.find(path), std::string::npos) << logged;
    EXPECT_EQ(testsupport::readFile(path), "old contents");
    EXPECT_EQ(filesIn(_dir.file("out")), std::vector<std::string>{"Saves.txt"});

    // A folder in the way or a missing folder: false.
    fs::create_directories(_dir.file("out/Folder"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(_files->writeStringToFile("x", _dir.file("out/Folder")));
    EXPECT_FALSE(_files->writeStringToFile("x", _dir.file("nowhere/file.txt")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(_dir.file("out/Folder")));
    // Both failed writes must have cleaned up after themselves too: only the folder in the way and
    // the earlier file are listed.
    EXPECT_EQ(filesIn(_dir.file("out")), (std::vector<std::string>{"Folder", "Saves.txt"}));
}

TEST_F(FileAccessTest, FoldersAreCreatedRemovedRenamed)
{
    const std::string base = _dir.file("tree");
    EXPECT_TRUE(_files->createDirectory(base + "/x/y/z"));
    EXPECT_TRUE(fs::is_directory(base + "/x/y/z"));
    // A folder that already exists counts as success, so callers need not test for it first.
    EXPECT_TRUE(_files->createDirectory(base + "/x/y/z"));
    EXPECT_TRUE(_files->isDirectoryExist(base + "/x/y"));
    put("tree/file", "f");
    // "file" is a regular file, so no folder can be made below it and the call reports that.
    EXPECT_FALSE(_files->createDirectory(base + "/file/sub"));

    // Relative folders are found through the search paths, resolution last.
    fs::create_directories(_dir.file("res/maps/hd"));
    // For folders the resolution follows the name, giving "maps/hd/", whereas for files it goes in
    // front of the base name.
    _files->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(_files->isDirectoryExist("maps"));
    EXPECT_FALSE(_files->isDirectoryExist("nomaps"));

    // Removal takes the whole tree and leaves what links point at.
    put("outside/keep.txt", "keep");
    put("tree/x/y/z/deep.txt", "deep");
    // A removal that followed this link would delete keep.txt outside the tree; only the link
    // itself may go.
    fs::create_symlink(_dir.file("outside"), base + "/x/link");
    // The path has to end in "/", otherwise nothing is touched and the result is false.
    EXPECT_FALSE(_files->removeDirectory(base));  // no trailing "/"
    EXPECT_TRUE(fs::exists(base));
    EXPECT_TRUE(_files->removeDirectory(base + "/"));
    EXPECT_FALSE(fs::exists(base));
    EXPECT_EQ(testsupport::readFile(_dir.file("outside/keep.txt")), "keep");
    testing::internal::CaptureStdout();
    // The tree is gone by now, and removing a missing folder is a failure with a log line, not a
    // silent success.
    EXPECT_FALSE(_files->removeDirectory(base + "/"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot remove"), std::string::npos);

    put("r/a.txt", "a");
    // This form takes a folder and two names inside it; the two-argument form below takes complete
    // paths.
    EXPECT_TRUE(_files->renameFile(_dir.file("r/"), "a.txt", "b.txt"));
    EXPECT_TRUE(_files->renameFile(_dir.file("r/b.txt"), _dir.file("r/c.txt")));
    // b.txt has just become c.txt, so there is no source left to rename.
    EXPECT_FALSE(_files->renameFile(_dir.file("r/b.txt"), _dir.file("r/d.txt")));
    EXPECT_EQ(testsupport::readFile(_dir.file("r/c.txt")), "a");
    EXPECT_TRUE(_files->removeFile(_dir.file("r/c.txt")));
    EXPECT_FALSE(_files->removeFile(_dir.file("r/c.txt")));
}

TEST_F(FileAccessTest, TheInstanceIsReplacedAndDestroyed)
{
    s_destroyed = 0;
    auto* first = new CountedFileUtils();
    ASSERT_TRUE(first->init());
    FileUtils::setDelegate(first);
    EXPECT_EQ(FileUtils::getInstance(), first);
    FileUtils::setDelegate(first);  // the same object again: kept
    EXPECT_EQ(s_destroyed, 0);
    // Replacing deletes the previous delegate, which makes the count 1. The new object is deleted
    // by destroyInstance below, which makes it 2.
    FileUtils::setDelegate(new CountedFileUtils());
    EXPECT_EQ(s_destroyed, 1);
    FileUtils::destroyInstance();
    EXPECT_EQ(s_destroyed, 2);
    // With no instance left, getInstance makes the platform's own object. Its resolution list
    // already holds "", as after init().
    FileUtils* made = FileUtils::getInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<gx::FileUtilsLinux*>(made), nullptr);
    EXPECT_EQ(made->getSearchResolutionsOrder(), std::vector<std::string>{""});
    FileUtils::setDelegate(nullptr);
    // The object just dropped was a plain FileUtilsLinux, not a counted one, so the count stays at
    // 2.
    EXPECT_EQ(s_destroyed, 2);
}

TEST(LinuxFolders, ResourceRootAndWritableFolderFollowTheExecutableAndTheEnvironment)
{
    testsupport::TempDir dir;
    // The expected values come from the link to the running program. For "/b/tests/run" the folder
    // is "/b/tests" and the name "run", which gives "/b/tests/Resources/" as the search path.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string folder = exe.substr(0, exe.find_last_of('/'));
    const std::string name = exe.substr(exe.find_last_of('/') + 1);

    struct Case {
        const char* what;
        const char* xdg;  // null: unset
        const char* home;
        std::string writable;
    };
    // Only an absolute XDG_CONFIG_HOME is used. Otherwise ".config" under HOME takes its place,
    // and the program's name is appended in either case.
    const std::vector<Case> cases = {
        {"XDG set", "/c", "/home/u", "/c/" + name + "/"},
        {"XDG unset", nullptr, "/home/u", "/home/u/.config/" + name + "/"},
        {"XDG empty counts as unset", "", "/home/u", "/home/u/.config/" + name + "/"},
        {"XDG relative counts as unset", "rel", "/home/u", "/home/u/.config/" + name + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        gx::FileUtilsLinux files;
        ASSERT_TRUE(files.init());
        EXPECT_EQ(files.getSearchPaths(), std::vector<std::string>{folder + "/Resources/"});
        EXPECT_EQ(files.getSearchResolutionsOrder(), std::vector<std::string>{""});
        EXPECT_EQ(files.getWritablePath(), c.writable);
    }

    // Without HOME the password database names the home folder.
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        gx::FileUtilsLinux files;
        ASSERT_TRUE(files.init());
        // The home folder depends on the account running the test, so only the tail of the path
        // can be checked.
        EXPECT_NE(files.getWritablePath().find("/.config/" + name + "/"), std::string::npos);
    }

    // The writable folder is made on first request, one level only.
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    gx::FileUtilsLinux files;
    ASSERT_TRUE(files.init());
    // Has no effect here: the writable path still follows the environment.
    files.setWritablePath("/ignored/");
    EXPECT_EQ(files.getWritablePath(), dir.path() + "/" + name + "/");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/" + name));
    ScopedEnv deeper("XDG_CONFIG_HOME", (dir.path() + "/missing/level").c_str());
    gx::FileUtilsLinux orphan;
    ASSERT_TRUE(orphan.init());
    // The path is returned even though its folder could not be made, so a caller learns of the
    // problem only when writing there.
    EXPECT_EQ(orphan.getWritablePath(), dir.path() + "/missing/level/" + name + "/");
    EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
}

TEST_F(FileAccessTest, ExistenceTestsTakeRelativePathsFromTheResourceRoot)
{
    put("res/x.png", "x");
    fs::create_directories(_dir.file("res/dir"));
    EXPECT_TRUE(_files->isFileExistInternal("x.png"));
    // This test accepts folders as well as files; isDirectoryExistInternal below is the one that
    // tells them apart.
    EXPECT_TRUE(_files->isFileExistInternal("dir"));
    EXPECT_TRUE(_files->isFileExistInternal(_dir.file("res/x.png")));
    EXPECT_FALSE(_files->isFileExistInternal(""));
    EXPECT_FALSE(_files->isFileExistInternal("y.png"));
    EXPECT_TRUE(_files->isDirectoryExistInternal(_dir.file("res/dir")));
    EXPECT_FALSE(_files->isDirectoryExistInternal(_dir.file("res/x.png")));
    // The arguments are name, resolution and search path. The result is the joined path if it
    // exists, else "": with "hd/" the candidate is res/hd/x.png, which was not created.
    EXPECT_EQ(_files->getPathForFilename("x.png", "", _dir.file("res/")), _dir.file("res/x.png"));
    EXPECT_EQ(_files->getPathForFilename("x.png", "hd/", _dir.file("res/")), "");
}

TEST_F(FileAccessTest, AZipEntryClaimingAnImpossibleSizeIsRefused)
{
    // A zip64 archive whose central header gives the entry all ones as its
    // size: no buffer can hold it, and one byte more wraps to nothing.
    put("src/a.txt", "hello\n");
    // -fz forces zip64 fields even for this tiny file, -0 stores it uncompressed, and -X leaves
    // out extra file attributes, so that the zip64 field comes first in the extra data.
    platformtest::run("cd '" + _dir.file("src") + "' && zip -q -X -fz -0 big.zip a.txt");
    std::string bytes = testsupport::readFile(_dir.file("src/big.zip"));
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The fixed part of a central header is 46 bytes long; the name follows it, then the extra
    // data.
    const size_t extra = central + 46 + 5;  // after the name "a.txt"
    // Four bytes of all ones in the ordinary size field tell a reader to take the size from the
    // zip64 field, which is why patching that one is enough.
    ASSERT_EQ(bytes.substr(central + 24, 4), std::string(4, '\xff')) << "the size is in the zip64 field";
    ASSERT_EQ(bytes.substr(extra, 2), std::string("\x01\x00", 2));
    // Skips the field's two-byte id and two-byte length to reach the eight-byte uncompressed size.
    bytes.replace(extra + 4, 8, std::string(8, '\xff'));
    const std::string archive = put("huge.zip", bytes);

    long size = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(_files->getFileDataFromZip(archive, "a.txt", &size), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(size, 0);
}
