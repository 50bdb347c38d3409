// Compressed containers: zlib and gzip streams (gzip's own output), gzip
// files, GXZ containers plain and enciphered, and the ZipFile index over
// archives written by Info-ZIP's zip, on disk and in memory, whole and
// damaged.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "support/TestSupport.h"
#include "platform/GXZipUtils.h"

using gx::ZipFile;
using gx::ZipUtils;
using platformtest::FileAccessTest;
using platformtest::LogCapture;
using platformtest::randomBytes;
using platformtest::run;

namespace {

// A malloc'd result released at the end of the test.
struct Freed {
    // Starts null, so a call that fails without producing a block leaves nothing to release; free
    // accepts null. The object owns the block, and a copy of it would free the same block twice.
    unsigned char* bytes = nullptr;
    ~Freed() { std::free(bytes); }
};

// A null result becomes an empty string, so a failed call shows as a mismatch and not as a crash.
// When bytes is not null the length must not be negative.
std::string asText(const unsigned char* bytes, int64_t length)
{
    return bytes == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(bytes), size_t(length));
}

// The pointer is borrowed from the string. Given a temporary, it is valid only until the end of
// the full expression, so it must not be kept.
const unsigned char* bytesOf(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::string zlibOf(const std::string& data)
{
    // compressBound gives the largest size the packed data can reach, so a single call is enough.
    // size goes in as the capacity and comes out as the length used.
    std::vector<unsigned char> packed(compressBound(data.size()));
    uLongf size = packed.size();
    EXPECT_EQ(compress(packed.data(), &size, bytesOf(data), data.size()), Z_OK);
    return std::string(packed.begin(), packed.begin() + long(size));
}

// Text that compresses well but not to nothing.
std::string sampleText(size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        // The numbers run 0, 919, 838 and so on and repeat only after 1000 lines. The text depends
        // on nothing but the size, so a test can call this again for its expected value.
        text += "line " + std::to_string(i * 7919 % 1000) + " of the sample\n";
    }
    text.resize(size);
    return text;
}

// Most significant byte first: 5000 in two bytes is 0x13 0x88. Bits that do not fit in the
// requested number of bytes are dropped.
std::string bigEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>(value >> (8 * i));
    }
    return out;
}

// Builds the 16-byte header and puts the payload behind it: three letters and the kind, two 2-byte
// fields, four zero bytes and the stated length. The length is taken as given and not measured, so
// a test can state a wrong one.
std::string gxz(char kind, uint16_t compression, uint16_t version, uint32_t stated, const std::string& payload)
{
    return std::string("GXZ") + kind + bigEndian(compression, 2) + bigEndian(version, 2) + bigEndian(0, 4) +
           bigEndian(stated, 4) + payload;
}

class ZipUtilsTest : public FileAccessTest {
protected:
    // gzip replaces the file it packs, so only the .gz remains afterwards. -n leaves the name and
    // time out of the header, and -f overwrites an earlier result.
    std::string gzipFile(const std::string& name, const std::string& data)
    {
        const std::string path = put(name, data);
        run("gzip -n -f '" + path + "'");
        return path + ".gz";
    }

    LogCapture _log;
};

// ---- in-memory inflation ---------------------------------------------------------------------

TEST_F(ZipUtilsTest, GzipAndZlibStreamsInflateToTheSameBytes)
{
    const std::string data = sampleText(300000);
    const std::string gzipped = testsupport::readFile(gzipFile("sample.txt", data));
    const std::string zlibbed = zlibOf(data);
    // Both formats go through the same call with no hint as to which is which, so the function has
    // to tell them apart from the data.
    for (const std::string* stream : {&gzipped, &zlibbed}) {
        Freed out;
        const int64_t length = ZipUtils::inflateMemory(bytesOf(*stream), int64_t(stream->size()), &out.bytes);
        EXPECT_EQ(length, 300000);
        EXPECT_TRUE(asText(out.bytes, length) == data);
    }
    // A tiny first buffer grows as often as it must.
    Freed out;
    const int64_t length = ZipUtils::inflateMemoryWithHint(bytesOf(zlibbed), int64_t(zlibbed.size()), &out.bytes, 1);
    EXPECT_TRUE(asText(out.bytes, length) == data);
}

TEST_F(ZipUtilsTest, BadStreamsGiveNothing)
{
    // Random bytes hardly compress, so the packed stream stays near 100000 bytes and the cut at
    // 50000 below really falls inside it.
    const std::string data = randomBytes(100000, 3);
    const std::string gzipped = testsupport::readFile(gzipFile("random.bin", data));
    std::string flipped = zlibOf(data);
    flipped[flipped.size() / 2] ^= 0x40;
    // The gzip trailer is 8 bytes, a checksum and a length. Without it all the data can still be
    // unpacked, yet the stream has to be refused because its end is unproven.
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"gzip cut in half", gzipped.substr(0, gzipped.size() / 2)},
        {"gzip without its trailer", gzipped.substr(0, gzipped.size() - 8)},
        {"zlib cut before its end marker", zlibOf(data).substr(0, 50000)},
        {"damaged zlib data", flipped},
        {"not a stream at all", "plain words, not deflate"},
    };
    for (const auto& c : cases) {
        unsigned char sentinel = 0;
        unsigned char* result = &sentinel;  // must be overwritten
        EXPECT_EQ(ZipUtils::inflateMemory(bytesOf(c.stream), int64_t(c.stream.size()), &result), 0) << c.name;
        EXPECT_EQ(result, nullptr) << c.name;
    }
    unsigned char* result = nullptr;
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &result), 0);
    EXPECT_EQ(result, nullptr);
}

TEST_F(ZipUtilsTest, RecognisesGzipAndGxzByTheirFirstBytes)
{
    const unsigned char gzip[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    // With a stated length of 1 the second byte must not be looked at, although it is there and
    // matches.
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
    const std::string header = gxz('!', 0, 0, 0, "");
    // The header takes 16 bytes, so a buffer of exactly that size is enough and one of 15 is not,
    // whatever its first letters say.
    EXPECT_TRUE(ZipUtils::isGXZBuffer(bytesOf(header), 16));
    EXPECT_FALSE(ZipUtils::isGXZBuffer(bytesOf(header), 15));
    EXPECT_TRUE(ZipUtils::isGXZBuffer(bytesOf(gxz('p', 0, 0, 0, "")), 16));
    EXPECT_FALSE(ZipUtils::isGXZBuffer(bytesOf(gxz('?', 0, 0, 0, "")), 16));
}

// ---- GXZ ---------------------------------------------------------------------------------------

struct GxzCase {
    const char* name;
    std::string container;
    int result;  // the length, or -1
};

TEST_F(ZipUtilsTest, GxzContainersUnwrapOnlyWhenTheirHeaderHolds)
{
    const std::string data = sampleText(5000);
    const std::string payload = zlibOf(data);
    // The stated length has to match exactly: 5000 passes, 4999 and 5001 do not. In each failing
    // row only one thing is wrong, so a failure points to one check.
    const GxzCase cases[] = {
        {"version 2", gxz('!', 0, 2, 5000, payload), 5000},
        {"version 0", gxz('!', 0, 0, 5000, payload), 5000},
        {"version 3", gxz('!', 0, 3, 5000, payload), -1},
        {"compression type 1", gxz('!', 1, 0, 5000, payload), -1},
        {"length larger than the payload", gxz('!', 0, 0, 5001, payload), -1},
        {"length smaller than the payload", gxz('!', 0, 0, 4999, payload), -1},
        {"length far beyond what the payload can hold", gxz('!', 0, 0, 0x7FFFFFFF, payload), -1},
        {"payload cut short", gxz('!', 0, 0, 5000, payload.substr(0, payload.size() - 10)), -1},
        {"enciphered with version 1", gxz('p', 0, 1, 5000, payload), -1},
    };
    for (const GxzCase& c : cases) {
        Freed out;
        EXPECT_EQ(ZipUtils::inflateGXZBuffer(bytesOf(c.container), int64_t(c.container.size()), &out.bytes), c.result)
            << c.name;
        // On failure the output has to be null as well, so a caller that frees it without looking
        // at the result does no harm.
        if (c.result > 0) {
            EXPECT_TRUE(asText(out.bytes, c.result) == data) << c.name;
        } else {
            EXPECT_EQ(out.bytes, nullptr) << c.name;
        }
    }
}

TEST_F(ZipUtilsTest, EncipheredGxzNeedsTheKeyItWasMadeWith)
{
    const std::string data = sampleText(3000);
    ZipUtils::setPvrEncryptionKey(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978);
    std::string container = gxz('p', 0, 0, 3000, zlibOf(data));
    // The key has to be set before this call, which enciphers the container in place. The copy
    // taken next is the enciphered form.
    ZipUtils::cipherGXZ(reinterpret_cast<unsigned char*>(container.data()), int64_t(container.size()));
    const std::string kept = container;
    {
        Freed out;
        EXPECT_EQ(ZipUtils::inflateGXZBuffer(bytesOf(container), int64_t(container.size()), &out.bytes), 3000);
        EXPECT_TRUE(asText(out.bytes, 3000) == data);
        EXPECT_TRUE(container == kept);  // deciphered in a copy
    }
    // Parts count from 0, so this replaces the third of the four words, and by a single bit: 3C
    // becomes 3D. That is enough for the container to be refused.
    ZipUtils::setPvrEncryptionKeyPart(2, 0x0F1E2D3D);
    {
        Freed out;
        EXPECT_EQ(ZipUtils::inflateGXZBuffer(bytesOf(container), int64_t(container.size()), &out.bytes), -1);
    }
    // The key is static and outlives this test, so it is replaced before the next one runs. The
    // checks above are EXPECTs, which continue after a failure, so this line is still reached.
    ZipUtils::setPvrEncryptionKey(0, 0, 0, 0);
}

// ---- files -------------------------------------------------------------------------------------

TEST_F(ZipUtilsTest, GzipFilesInflateAndDamagedOnesFailWithALogLine)
{
    const std::string data = sampleText(1200000);  // more than the first chunk
    const std::string path = gzipFile("big.txt", data);
    EXPECT_TRUE(ZipUtils::isGZipFile(path.c_str()));
    {
        Freed out;
        EXPECT_EQ(ZipUtils::inflateGZipFile(path.c_str(), &out.bytes), 1200000);
        EXPECT_TRUE(asText(out.bytes, 1200000) == data);
    }
    const std::string gzipped = testsupport::readFile(path);
    // A third of the file keeps the gzip header intact, so the failure comes while inflating and
    // not from an unrecognised format.
    const std::string cut = put("cut.gz", gzipped.substr(0, gzipped.size() / 3));
    const std::string missing = _dir.file("missing.gz");
    for (const std::string& bad : {cut, missing}) {
        // Clearing before each file makes the count below cover that file alone: one failure, one
        // line, and the line names the file.
        _log.lines().clear();
        unsigned char* out = nullptr;
        EXPECT_EQ(ZipUtils::inflateGZipFile(bad.c_str(), &out), -1) << bad;
        EXPECT_EQ(out, nullptr);
        ASSERT_EQ(_log.lines().size(), 1u) << bad;
        EXPECT_NE(_log.lines()[0].find(bad), std::string::npos);
    }
    EXPECT_FALSE(ZipUtils::isGZipFile(missing.c_str()));
}

TEST_F(ZipUtilsTest, GxzFilesAreReadThroughTheFileUtilities)
{
    const std::string data = sampleText(4000);
    // The bare names used below are found only through this search path, which shows that these
    // functions do not open the name directly as given.
    _files->setSearchPaths({_dir.path() + "/"});
    put("packed.gxz", gxz('!', 0, 1, 4000, zlibOf(data)));
    put("wrong.gxz", gxz('!', 0, 1, 4001, zlibOf(data)));
    EXPECT_TRUE(ZipUtils::isGXZFile("packed.gxz"));
    {
        Freed out;
        EXPECT_EQ(ZipUtils::inflateGXZFile("packed.gxz", &out.bytes), 4000);
        EXPECT_TRUE(asText(out.bytes, 4000) == data);
    }
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateGXZFile("wrong.gxz", &out), -1);
    EXPECT_EQ(ZipUtils::inflateGXZFile("absent.gxz", &out), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(ZipUtils::isGXZFile("absent.gxz"));
    // Two failed inflations leave two lines. The successful one and the isGXZFile question about
    // an absent file add none.
    ASSERT_EQ(_log.lines().size(), 2u);
    EXPECT_NE(_log.lines()[0].find("wrong.gxz"), std::string::npos);
    EXPECT_NE(_log.lines()[1].find("absent.gxz"), std::string::npos);
}

// ---- ZipFile -------------------------------------------------------------------------------------

class ZipFileTest : public ZipUtilsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the put calls that follow rely on it.
        ZipUtilsTest::SetUp();
        put("src/assets/a.txt", sampleText(20000));
        put("src/assets/b.bin", _random);
        put("src/assets/empty.txt", "");
        put("src/other/c.txt", "see");
        // zip runs inside src, so the names begin with assets/ or other/, and the archive itself
        // is written one level up, outside the packed tree.
        run("cd '" + _dir.file("src") + "' && zip -q -X ../game.zip assets/a.txt assets/b.bin assets/empty.txt other/c.txt");
        _archive = _dir.file("game.zip");
    }

    // An absent entry reads as \"(null)\" and an entry without bytes as an empty string, so the
    // two cannot be mistaken for each other. The returned block belongs to the caller and is
    // released here.
    std::string read(ZipFile& zip, const std::string& name)
    {
        int64_t size = -1;
        Freed data;
        data.bytes = zip.getFileData(name, &size);
        return data.bytes == nullptr ? "(null)" : asText(data.bytes, size);
    }

    // Sets the stated uncompressed size of every entry, in the local and the
    // central headers alike.
    std::string withStatedSize(uint32_t size)
    {
        std::string bytes = testsupport::readFile(_archive);
        const struct {
            const char* signature;
            // The uncompressed size stands 22 bytes into a local header and 24 bytes into a
            // central one, so each signature has its own offset.
            size_t at;
        } headers[] = {{"PK\x03\x04", 22}, {"PK\x01\x02", 24}};
        for (const auto& header : headers) {
            for (size_t pos = bytes.find(header.signature); pos != std::string::npos;
                 pos = bytes.find(header.signature, pos + 4)) {
                for (int i = 0; i < 4; ++i) {
                    // Zip fields are little-endian: 20001 is 0x4E21 and is written as 21 4E 00 00.
                    bytes[pos + header.at + i] = static_cast<char>(size >> (8 * i));
                }
            }
        }
        return bytes;
    }

    // Filled in when the fixture is constructed, which is before SetUp writes it to disk.
    std::string _random = randomBytes(5000, 9);
    std::string _archive;
};

TEST_F(ZipFileTest, IndexesAndReadsEntriesOnDisk)
{
    ZipFile zip(_archive);
    EXPECT_TRUE(zip.fileExists("assets/a.txt"));
    EXPECT_TRUE(zip.fileExists("other/c.txt"));
    // Entries are looked up by their full stored name, so the last part alone does not match.
    EXPECT_FALSE(zip.fileExists("a.txt"));
    EXPECT_TRUE(read(zip, "assets/a.txt") == sampleText(20000));
    EXPECT_TRUE(read(zip, "assets/b.bin") == _random);
    EXPECT_EQ(read(zip, "assets/empty.txt"), "");
    EXPECT_EQ(read(zip, "other/c.txt"), "see");
    EXPECT_EQ(read(zip, "assets/none.txt"), "(null)");
    // Starts at a value that is neither the answer nor an error, so the 0 expected below shows
    // that the size is written for a missing entry too.
    int64_t size = 77;
    EXPECT_EQ(zip.getFileData("assets/none.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(zip.getFileData("", nullptr), nullptr);

    // The filter narrows both the lookup and the reading: other/c.txt is still in the archive but
    // can be neither found nor read until the filter is changed.
    EXPECT_TRUE(zip.setFilter("assets/"));
    EXPECT_TRUE(zip.fileExists("assets/b.bin"));
    EXPECT_FALSE(zip.fileExists("other/c.txt"));
    EXPECT_EQ(read(zip, "other/c.txt"), "(null)");
    EXPECT_TRUE(zip.setFilter(""));
    EXPECT_TRUE(zip.fileExists("other/c.txt"));
}

TEST_F(ZipFileTest, WalksTheNamesInStoredOrder)
{
    // The filter is set here, yet all four names come back. The walk goes through the archive
    // itself and not through the filtered index.
    ZipFile zip(_archive, "other/");
    std::vector<std::string> names;
    for (std::string name = zip.getFirstFilename(); !name.empty(); name = zip.getNextFilename()) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"assets/a.txt", "assets/b.bin", "assets/empty.txt", "other/c.txt"}));
    // Asking again after the end gives an empty name again, and the walk starts over only with
    // getFirstFilename.
    EXPECT_EQ(zip.getNextFilename(), "");
    EXPECT_EQ(zip.getFirstFilename(), "assets/a.txt");
    gx::unz_file_info_s info{};
    std::string name;
    EXPECT_EQ(zip.getCurrentFileInfo(&name, &info), gx::UNZ_OK);
    EXPECT_EQ(name, "assets/a.txt");
    EXPECT_EQ(info.uncompressedSize, 20000u);
}

TEST_F(ZipFileTest, ReadsArchivesHeldInMemory)
{
    const std::string bytes = testsupport::readFile(_archive);
    std::unique_ptr<ZipFile> zip = ZipFile::createWithBuffer(bytes.data(), bytes.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_TRUE(read(*zip, "assets/b.bin") == _random);
    EXPECT_EQ(read(*zip, "other/c.txt"), "see");

    EXPECT_EQ(ZipFile::createWithBuffer(nullptr, 10), nullptr);
    EXPECT_EQ(ZipFile::createWithBuffer(bytes.data(), 0), nullptr);
    const std::string words = "no archive here, only words";
    EXPECT_EQ(ZipFile::createWithBuffer(words.data(), words.size()), nullptr);

    // An archive without entries: the end record alone, behind a few bytes
    // of something else (as a self-extracting archive has its program).
    const std::string empty = "stub" + std::string("PK\x05\x06", 4) + std::string(18, '\0');
    std::unique_ptr<ZipFile> none = ZipFile::createWithBuffer(empty.data(), empty.size());
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->setFilter(""));
    EXPECT_EQ(none->getFirstFilename(), "");
}

TEST_F(ZipFileTest, ArchivesThatDoNotOpenHoldNothing)
{
    // The constructor has no way to return a failure, so the object exists anyway; setFilter
    // returns false and every lookup comes back empty.
    ZipFile zip(_dir.file("absent.zip"));
    EXPECT_FALSE(zip.setFilter(""));
    EXPECT_FALSE(zip.fileExists("assets/a.txt"));
    EXPECT_EQ(zip.getFileData("assets/a.txt", nullptr), nullptr);
    EXPECT_EQ(zip.getFirstFilename(), "");
}

TEST_F(ZipFileTest, DamagedEntriesAreRefusedWithALogLine)
{
    // The first value stays below 0xFFFFFFFF, which in a zip header means that the real size is in
    // the zip64 field. The last is a believable size, but a.txt unpacks to 20000 bytes, so only
    // the count of bytes read can show it.
    struct {
        const char* name;
        std::string archive;
    } cases[] = {
        // Every size that cannot be: beyond the cap, beyond what the
        // compressed bytes inflate to, and off by one (the read count).
        {"size of 4 GiB", withStatedSize(0xFFFFFFF0u)},
        {"size of 900 MB", withStatedSize(900000000u)},
        {"size one larger", withStatedSize(20001u)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ZipFile> zip = ZipFile::createWithBuffer(c.archive.data(), c.archive.size());
        // Only the size fields were changed, so the archive opens and the refusal has to come from
        // reading the entry.
        ASSERT_NE(zip, nullptr) << c.name;
        _log.lines().clear();
        EXPECT_EQ(read(*zip, "assets/a.txt"), "(null)") << c.name;
        ASSERT_EQ(_log.lines().size(), 1u) << c.name;
        EXPECT_NE(_log.lines()[0].find("assets/a.txt"), std::string::npos) << _log.lines()[0];
    }
}

TEST(ZipEntrySizes, PlausibleOnlyWithinTheCapAndTheInflateRatio)
{
    EXPECT_TRUE(ZipUtils::isPlausibleEntrySize(100, 100));
    EXPECT_TRUE(ZipUtils::isPlausibleEntrySize(1000, 1000 * 1032));
    // Deflate cannot expand data by much more than 1032 to 1, so 1000 bytes may become 1032000,
    // while 65 bytes beyond that are too many.
    EXPECT_FALSE(ZipUtils::isPlausibleEntrySize(1000, 1000 * 1032 + 65));
    EXPECT_TRUE(ZipUtils::isPlausibleEntrySize(0, 0));
    // With the largest possible compressed size the ratio allows anything, so these two lines test
    // the cap alone: the cap itself passes and one byte more does not.
    EXPECT_FALSE(ZipUtils::isPlausibleEntrySize(UINT64_MAX, ZipUtils::kMaxEntrySize + 1));
    EXPECT_TRUE(ZipUtils::isPlausibleEntrySize(UINT64_MAX, ZipUtils::kMaxEntrySize));
}

}  // namespace
