// The game's archive-backed file access over an archive made by Info-ZIP's
// zip, with the disk as fallback, and the sound engine's file callbacks on
// several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "services/FileUtilsZip.h"
#include "PlatformFixture.h"

using platformtest::FileAccessTest;

namespace {

// Builds a fresh archive for each test and removes the files it was made from. The archive-backed
// object is not installed by SetUp; each test calls install(), so it can also check what happens
// without one or with a damaged archive.
class ArchiveTest : public FileAccessTest {
protected:
    void SetUp() override
    {
        FileAccessTest::SetUp();
        put("game/Assets/Data/World.txt", "world data\n");
        // Ends in .png but lies in Data, not beside the other .png in Textures, so the lookup has
        // to cope with a double extension.
        put("game/Assets/Data/Notes.txt.png", "notes");
        put("game/Assets/Data/Empty.txt", "");
        put("game/Assets/Sounds/Master.bank", _bank);
        put("game/Assets/Sounds/Song.ogg", "song");
        // The length is given because of the zero byte in the middle, which the text and data
        // reads later treat differently.
        put("game/Assets/Textures/Hero.png", std::string("PNG\0data", 8));
        put("game/Assets/Textures/Hero.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key>"
            "<integer>4</integer></dict></plist>");
        // Directory entries included; banks and oggs stored so that they can be sought in.
        platformtest::run("cd '" + _dir.file("game") + "' && zip -q -r -n .bank:.ogg Assets.zp Assets");
        _archive = _dir.file("game/Assets.zp");
        // The loose files on disk are not the ones served: prove the archive answers.
        std::filesystem::remove_all(_dir.file("game/Assets"));
        // The "disk" folder is separate from the archived tree, so a test can decide which loose
        // files exist beside the entries.
        _files->setSearchPaths({_dir.file("disk")});
    }

    // Builds, initialises, lists and installs the archive-backed object.
    FileUtilsZip* install(const std::string& archive, const std::string& gameRoot = "")
    {
        auto* zip = new FileUtilsZip(archive, gameRoot);
        EXPECT_TRUE(zip->init());
        // The object still belongs to this function here, so it is deleted when the archive cannot
        // be listed. The delegate installed before then stays in place.
        if (!zip->loadFiles()) {
            delete zip;
            return nullptr;
        }
        // The root goes first, because setSearchPaths adds it to the end of the list.
        zip->setDefaultResourceRootPath(_dir.file("res/"));
        zip->setSearchPaths({_dir.file("disk")});
        // Ownership moves to FileUtils here. The returned pointer is for looking only and ends
        // with the next setDelegate or destroyInstance.
        gx::FileUtils::setDelegate(zip);
        return zip;
    }

    // Longer than many 4096-byte reads, so seeks land in the middle of the entry. The contents
    // serve as the reference for each read.
    std::string _bank = platformtest::randomBytes(100000, 5);
    std::string _archive;
};

}  // namespace

TEST_F(ArchiveTest, NamesAreFoundByFolderRulesAndPaths)
{
    // The game root lets absolute paths below it be turned into entry names.
    FileUtilsZip* zip = install(_archive, _dir.file("game/"));
    ASSERT_NE(zip, nullptr);
    // The list is loaded once; a second call is refused.
    EXPECT_FALSE(zip->loadFiles());

    struct Lookup {
        std::string name;
        const char* entry;
    };
    // A bare name is looked for in the folder that suits its kind, so Hero.txt is not found
    // although Textures holds other Hero files. A name with a folder has to be the full entry
    // path: "Data/World.txt" lacks "Assets/" and fails. Backslashes count as slashes, and folders
    // have entries too.
    const std::vector<Lookup> lookups = {
        {"World.txt", "Assets/Data/World.txt"},
        {"Notes.txt.png", "Assets/Data/Notes.txt.png"},
        {"Song.ogg", "Assets/Sounds/Song.ogg"},
        {"Master.bank", "Assets/Sounds/Master.bank"},
        {"Hero.plist", "Assets/Textures/Hero.plist"},
        {"Assets/Data/World.txt", "Assets/Data/World.txt"},
        {"Assets\\Data\\World.txt", "Assets/Data/World.txt"},
        {_dir.file("game/Assets/Data/World.txt"), "Assets/Data/World.txt"},
        {"Assets/Data", "Assets/Data"},
        {"Hero.txt", ""},
        {"Data/World.txt", ""},
    };
    for (const Lookup& l : lookups) {
        EXPECT_EQ(zip->getFile(l.name).name, l.entry) << l.name;
    }
    EXPECT_EQ(zip->getFile("Master.bank").size, _bank.size());
    // A miss returns a reference to the one shared blank entry, so callers can recognise it by
    // address as well as by its empty name.
    EXPECT_EQ(&zip->getFile("Missing.png"), &FileUtilsZip::blankFile);

    // For an archived file the full path is the entry's name, not a place on disk. Passing it back
    // in must find the same entry, as the next check does.
    EXPECT_EQ(zip->fullPathForFilename("World.txt"), "Assets/Data/World.txt");
    EXPECT_EQ(zip->getStringFromFile(zip->fullPathForFilename("World.txt")), "world data\n");
    EXPECT_TRUE(zip->isFileExist("Hero.png"));
    EXPECT_TRUE(zip->isDirectoryExist("Assets/Data"));
    EXPECT_FALSE(zip->isFileExist("Other.png"));
}

TEST_F(ArchiveTest, ReadsComeFromTheArchiveThenFromDisk)
{
    FileUtilsZip* zip = install(_archive);
    ASSERT_NE(zip, nullptr);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    EXPECT_EQ(files, zip);

    EXPECT_EQ(files->getStringFromFile("World.txt"), "world data\n");
    // The text ends at the zero byte after "PNG"; the data read below returns all eight bytes.
    EXPECT_EQ(files->getStringFromFile("Hero.png"), "PNG");
    gx::Data hero = files->getDataFromFile("Hero.png");
    ASSERT_EQ(hero.getSize(), 8);
    EXPECT_EQ(std::memcmp(hero.getBytes(), "PNG\0data", 8), 0);
    gx::Data bank = files->getDataFromFile("Master.bank");
    ASSERT_EQ(static_cast<size_t>(bank.getSize()), _bank.size());
    EXPECT_EQ(std::memcmp(bank.getBytes(), _bank.data(), _bank.size()), 0);
    EXPECT_EQ(files->getValueMapFromFile("Hero.plist")["frames"], gx::Value(4));

    // Not archived, or archived empty: the disk search answers.
    put("disk/Empty.txt", "from disk");
    put("disk/Loose.txt", "loose");
    // The archive does hold Empty.txt, but with no bytes, and that counts as no answer, so the
    // loose file is used.
    EXPECT_EQ(files->getStringFromFile("Empty.txt"), "from disk");
    EXPECT_EQ(files->getStringFromFile("Loose.txt"), "loose");
    EXPECT_EQ(files->fullPathForFilename("Loose.txt"), _dir.file("disk/Loose.txt"));
    EXPECT_TRUE(files->isFileExist("Loose.txt"));
    EXPECT_EQ(files->getStringFromFile("Missing.txt"), "");
    EXPECT_TRUE(files->getDataFromFile("Missing.txt").isNull());

    // One entry straight out of an archive, by its exact name.
    long size = -1;
    // Names the archive itself and needs the exact entry name; the folder rules do not apply, and
    // a different case is a miss. The caller frees the buffer.
    unsigned char* bytes = files->getFileDataFromZip(_archive, "Assets/Sounds/Master.bank", &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(static_cast<size_t>(size), _bank.size());
    EXPECT_EQ(std::memcmp(bytes, _bank.data(), _bank.size()), 0);
    free(bytes);
    EXPECT_EQ(files->getFileDataFromZip(_archive, "assets/sounds/master.bank", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(files->getFileDataFromZip("", "Assets/Data/World.txt", &size), nullptr);
}

TEST_F(ArchiveTest, DamagedArchivesFailWithALogLine)
{
    std::string bytes = testsupport::readFile(_archive);
    std::string damaged = bytes;
    // The bank is stored uncompressed, so its own first bytes can be found in the archive and mark
    // where its data begins.
    const size_t at = damaged.find(_bank.substr(0, 32));
    ASSERT_NE(at, std::string::npos);
    // One flipped bit inside the data leaves the headers and sizes intact. The archive still opens
    // and lists; the fault shows only when the entry's checksum is compared.
    damaged[at + 5000] ^= 1;
    put("bad/Assets.zp", damaged);
    FileUtilsZip* zip = install(_dir.file("bad/Assets.zp"));
    ASSERT_NE(zip, nullptr);
    put("disk/Master.bank", "disk copy");
    testing::internal::CaptureStdout();
    // A damaged entry yields nothing, even though a loose copy lies on disk. The fallback is for
    // entries that are absent or empty.
    EXPECT_TRUE(zip->getDataFromFile("Master.bank").isNull());
    EXPECT_EQ(zip->getStringFromFile("Master.bank"), "");
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("Assets/Sounds/Master.bank: damaged entry"), std::string::npos)
        << logged;
    // The damage is confined to its own entry; the others still read.
    EXPECT_EQ(zip->getStringFromFile("World.txt"), "world data\n");
    long size = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zip->getFileDataFromZip(_dir.file("bad/Assets.zp"), "Assets/Sounds/Master.bank", &size),
              nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Master.bank: damaged entry"),
              std::string::npos);

    // The closing record of a zip without a comment takes 22 bytes, so cutting 30 removes it
    // whole, along with the end of the central directory. Without it the entries cannot be
    // located.
    put("cut/Assets.zp", bytes.substr(0, bytes.size() - 30));
    testing::internal::CaptureStdout();
    EXPECT_EQ(install(_dir.file("cut/Assets.zp")), nullptr);
    EXPECT_EQ(install(_dir.file("none/Assets.zp")), nullptr);
    const std::string refused = testing::internal::GetCapturedStdout();
    EXPECT_NE(refused.find("cut/Assets.zp: cannot open the archive"), std::string::npos) << refused;
    EXPECT_NE(refused.find("none/Assets.zp: cannot open the archive"), std::string::npos);
}

TEST_F(ArchiveTest, SoundCallbacksReadAndSeekWithAHandleEach)
{
    void* handle = nullptr;
    unsigned int size = 0;
    // Without the archive-backed object installed there is nothing to open.
    EXPECT_EQ(FileUtilsZip::useropen("Master.bank", &size, &handle, nullptr),
              FileUtilsZip::kFileNotFound);
    ASSERT_NE(install(_archive), nullptr);
    EXPECT_EQ(FileUtilsZip::useropen("Missing.bank", &size, &handle, nullptr),
              FileUtilsZip::kFileNotFound);
    unsigned int read = 0;
    char buf[64];
    // A null handle is an error for reading and seeking, but closing one succeeds.
    EXPECT_EQ(FileUtilsZip::userread(nullptr, buf, 1, &read, nullptr), FileUtilsZip::kFileNotFound);
    EXPECT_EQ(FileUtilsZip::userseek(nullptr, 0, nullptr), FileUtilsZip::kFileNotFound);
    EXPECT_EQ(FileUtilsZip::userclose(nullptr, nullptr), FileUtilsZip::kFileOk);

    ASSERT_EQ(FileUtilsZip::useropen("Song.ogg", &size, &handle, nullptr), FileUtilsZip::kFileOk);
    EXPECT_EQ(size, 4u);
    // Asks for 64 bytes and gets 4: a short read is still a success. End of file is reported only
    // by the next read, which delivers nothing.
    EXPECT_EQ(FileUtilsZip::userread(handle, buf, sizeof(buf), &read, nullptr),
              FileUtilsZip::kFileOk);
    EXPECT_EQ(std::string(buf, read), "song");
    EXPECT_EQ(FileUtilsZip::userread(handle, buf, sizeof(buf), &read, nullptr),
              FileUtilsZip::kFileEof);
    EXPECT_EQ(read, 0u);
    // Position 4 is exactly the end of the four bytes and is allowed; 5 is refused further down.
    // Seeking back to 1 after the end was reached makes reading work again, and two bytes from
    // there are "on".
    EXPECT_EQ(FileUtilsZip::userseek(handle, 4, nullptr), FileUtilsZip::kFileOk);
    EXPECT_EQ(FileUtilsZip::userseek(handle, 1, nullptr), FileUtilsZip::kFileOk);
    EXPECT_EQ(FileUtilsZip::userread(handle, buf, 2, &read, nullptr), FileUtilsZip::kFileOk);
    EXPECT_EQ(std::string(buf, read), "on");
    EXPECT_EQ(FileUtilsZip::userseek(handle, 5, nullptr), FileUtilsZip::kFileNotFound);
    EXPECT_EQ(FileUtilsZip::userclose(handle, nullptr), FileUtilsZip::kFileOk);

    // Four threads, each streaming and seeking in the bank through its own handle.
    std::atomic<int> bad{0};
    // Mismatches are counted in an atomic and checked once after the joins, so the threads share
    // nothing else that they write.
    auto stream = [&](unsigned seed) {
        void* own = nullptr;
        unsigned int length = 0;
        if (FileUtilsZip::useropen("Master.bank", &length, &own, nullptr) != FileUtilsZip::kFileOk ||
            length != _bank.size()) {
            ++bad;
            return;
        }
        // Seeded by the thread's number, so each thread visits the same positions on each run.
        std::mt19937 rng(seed);
        std::vector<char> chunk(4096);
        for (int i = 0; i < 300; ++i) {
            // Lies between 0 and length - 1, so at least one byte remains and the read must report
            // success rather than end of file. From position 98000, for instance, 2000 bytes are
            // expected instead of 4096.
            const unsigned position = rng() % length;
            unsigned int got = 0;
            if (FileUtilsZip::userseek(own, position, nullptr) != FileUtilsZip::kFileOk ||
                FileUtilsZip::userread(own, chunk.data(), 4096, &got, nullptr) !=
                    FileUtilsZip::kFileOk ||
                got != std::min<unsigned>(4096, length - position) ||
                std::memcmp(chunk.data(), _bank.data() + position, got) != 0) {
                ++bad;
            }
        }
        FileUtilsZip::userclose(own, nullptr);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back(stream, t);
    }
    for (auto& thread : threads) {
        // The threads use bad and _bank by reference, so they have to finish before the test
        // returns.
        thread.join();
    }
    EXPECT_EQ(bad, 0);
}

// The sound engine's threads may still open files while the main thread
// takes the file access down at exit: opens keep coming on a thread of
// their own while the archive's object goes, and once it has gone they
// find nothing (asked of the engine's shared file access, an open in
// flight read the freed object, and one after made a new plain one), while
// a file opened before reads on with its own handle.
TEST_F(ArchiveTest, SoundOpensOnAThreadOfTheirOwnOutliveTheArchiveGoing)
{
    ASSERT_NE(install(_archive), nullptr);
    void* early = nullptr;
    unsigned int size = 0;
    // This handle is opened while the archive's object is alive and is not used until after it has
    // gone.
    ASSERT_EQ(FileUtilsZip::useropen("Song.ogg", &size, &early, nullptr), FileUtilsZip::kFileOk);

    std::atomic<bool> gone{false};
    std::atomic<int> before{0};
    std::atomic<int> after{0};
    std::atomic<int> foundAfter{0};
    std::thread opener([&] {
        while (after.load() < 300) {
            // Read before the open, not after. An open that overlaps the destruction thus counts
            // as "before", where either result is fine, and only opens begun after it has to fail.
            const bool wasGone = gone.load();
            void* handle = nullptr;
            unsigned int length = 0;
            const bool found = FileUtilsZip::useropen("Song.ogg", &length, &handle, nullptr) == FileUtilsZip::kFileOk;
            if (found) {
                FileUtilsZip::userclose(handle, nullptr);
            }
            ++(wasGone ? after : before);
            foundAfter += wasGone && found ? 1 : 0;
        }
    });
    // Waits until opens are under way, so that the destruction falls among them and not ahead of
    // the first.
    while (before.load() < 50) {
        std::this_thread::yield();
    }
    gx::FileUtils::destroyInstance();
    // Set only after destroyInstance has returned. The opener's loop depends on it: without it,
    // "after" would stay at 0 and the join would not end.
    gone = true;
    opener.join();
    EXPECT_EQ(foundAfter.load(), 0) << "files were opened in an archive whose object had gone";

    unsigned int read = 0;
    char buf[8];
    // The early handle carries what it needs to read, so it works without the object that opened
    // it and still has to be closed.
    EXPECT_EQ(FileUtilsZip::userread(early, buf, sizeof(buf), &read, nullptr), FileUtilsZip::kFileOk);
    EXPECT_EQ(std::string(buf, read), "song");
    EXPECT_EQ(FileUtilsZip::userclose(early, nullptr), FileUtilsZip::kFileOk);
}

TEST_F(ArchiveTest, AnEntryStatingAnImpossibleSizeIsRefusedBeforeReservingIt)
{
    const std::string name = "Assets/Data/World.txt";
    // The first value is too large for a signed 32-bit size. The second fits one, but no 11 bytes
    // of deflated data can expand that far, so it has to be refused by comparison with the packed
    // size.
    for (uint32_t stated : {0xFFFFFFF0u, 900000000u}) {
        // The size field of the entry's local and central headers alike.
        std::string bytes = testsupport::readFile(_archive);
        // The uncompressed size and the name sit at different offsets in the two headers: 22 and
        // 30 in the local one, 24 and 46 in the central one.
        const struct {
            const char* signature;
            size_t sizeAt;
            size_t nameAt;
        } headers[] = {{"PK\x03\x04", 22, 30}, {"PK\x01\x02", 24, 46}};
        for (const auto& header : headers) {
            for (size_t pos = bytes.find(header.signature); pos != std::string::npos;
                 pos = bytes.find(header.signature, pos + 4)) {
                // Only the entry with this name is altered. The packed size beside the patched
                // field keeps its true value of 11.
                if (bytes.compare(pos + header.nameAt, name.size(), name) == 0) {
                    for (int i = 0; i < 4; ++i) {
                        // Zip fields are little-endian: 900000000 is 0x35A4E900 and is written as
                        // 00 E9 A4 35.
                        bytes[pos + header.sizeAt + i] = static_cast<char>(stated >> (8 * i));
                    }
                }
            }
        }
        const std::string archive = put("huge" + std::to_string(stated) + "/Assets.zp", bytes);
        // Listing succeeds in spite of the false size; the refusal comes when the entry is read.
        FileUtilsZip* zip = install(archive);
        ASSERT_NE(zip, nullptr);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(zip->getDataFromFile("World.txt").isNull()) << stated;
        const std::string logged = testing::internal::GetCapturedStdout();
        // Compared whole, so exactly one line may be logged, naming both the stated size and the
        // 11 bytes actually there.
        EXPECT_EQ(logged, "FileUtilsZip: Assets/Data/World.txt: damaged entry (states " + std::to_string(stated) +
                              " bytes from 11)\n");
        // Refusing one entry must leave the rest of the archive readable.
        EXPECT_EQ(zip->getStringFromFile("Hero.png"), "PNG");
    }
}
