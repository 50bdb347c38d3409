// The asset archive's ZIP writer, read back by the engine's zip reader and
// by Info-ZIP's unzip and zipinfo.

#include <gtest/gtest.h>

#include <map>

#include "ToolTestSupport.h"
#include "halvaron_assets/ZipWriter.h"
#include "support/TestSupport.h"

using assets::ZipWriter;
using tooltest::readArchive;

namespace {

// The tests push one fixed list of entries through a writer and check the archive that comes back
// as a string. The list is handed to build(), which adds the entries in the given order and writes
// once. Most tests then decode that string in memory, while the Info-ZIP one saves it to a
// temporary file first. Byte order of names, a fixed time stamp and independence from the order of
// adding are what they hold the writer to.
struct Source {
    const char* name;
    std::string bytes;
    ZipWriter::Method method;
};

// Added out of order; one empty entry, one large enough to span several of
// the reader's blocks, both methods.
const std::vector<Source>& sources()
{
    // Built once, so pointers to its elements stay valid between calls. The order counts: the seek
    // test takes Master.bank as element 4.
    static const std::vector<Source> list = {
        {"Assets/Sounds/Song.ogg", tooltest::randomBytes(100000, 1), ZipWriter::Method::Stored},
        {"Assets/Data/World.txt", "defaults\n\tstyle  overworld\n", ZipWriter::Method::Deflated},
        {"Assets/Textures/Hud.png", tooltest::randomBytes(3000, 2), ZipWriter::Method::Deflated},
        {"Assets/Data/Empty.txt", "", ZipWriter::Method::Deflated},
        {"Assets/Sounds/Master.bank", tooltest::randomBytes(40000, 3), ZipWriter::Method::Stored},
        {"Assets/Data/10.txt", std::string(70000, 'a'), ZipWriter::Method::Deflated},
    };
    return list;
}

// Uses EXPECT because gtest's ASSERT macros can't return from a function with a result. After a
// refused entry it therefore carries on and returns whatever was written.
std::string build(const std::vector<Source>& list)
{
    ZipWriter zip;
    for (const Source& source : list) {
        EXPECT_TRUE(zip.add(source.name, source.bytes, source.method)) << zip.error();
    }
    std::string archive;
    EXPECT_TRUE(zip.write(archive)) << zip.error();
    return archive;
}

}  // namespace

TEST(ZipWriter, EngineReaderGetsEveryEntryBackSortedWithFixedTime)
{
    const std::vector<tooltest::Entry> entries = readArchive(build(sources()));
    ASSERT_EQ(entries.size(), sources().size());
    std::map<std::string, const Source*> byName;
    for (const Source& source : sources()) {
        byName[source.name] = &source;
    }
    // The map sorts by name, so 10.txt comes first and Hud.png last. The names are distinct and
    // the counts were asserted equal, which keeps this iterator from running past the end.
    auto expected = byName.begin();
    for (const tooltest::Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(entry.name, expected->first);  // ascending byte order
        const Source& source = *expected->second;
        EXPECT_EQ(entry.readResult, gx::UNZ_OK);  // whole read: CRC-32 checked
        EXPECT_EQ(entry.bytes, source.bytes);
        EXPECT_EQ(entry.info.compressionMethod, static_cast<uint64_t>(source.method));
        EXPECT_EQ(entry.info.extraFieldLength, 0u);
        EXPECT_EQ(entry.info.commentLength, 0u);
        EXPECT_EQ(entry.info.date.year, 1980u);
        // Months count from 0 and days from 1, so this is 1 January.
        EXPECT_EQ(entry.info.date.month, 0u);
        EXPECT_EQ(entry.info.date.day, 1u);
        EXPECT_EQ(entry.info.date.hours + entry.info.date.minutes + entry.info.date.seconds, 0u);
        ++expected;
    }
}

TEST(ZipWriter, StoredEntriesCanBeSoughtIn)
{
    const std::string archive = build(sources());
    gx::unzFile zip = gx::unzOpenBuffer(archive.data(), archive.size());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(gx::unzLocateFile(zip, "Assets/Sounds/Master.bank", 1), gx::UNZ_OK);
    ASSERT_EQ(gx::unzOpenCurrentFile(zip), gx::UNZ_OK);
    // Reads bytes 30000 to 30015 of 40000 without reading those before them.
    ASSERT_EQ(gx::unzseek64(zip, 30000, 0), gx::UNZ_OK);
    char bytes[16];
    EXPECT_EQ(gx::unzReadCurrentFile(zip, bytes, sizeof(bytes)), 16);
    EXPECT_EQ(std::string(bytes, 16), sources()[4].bytes.substr(30000, 16));
    gx::unzCloseCurrentFile(zip);
    gx::unzClose(zip);
}

TEST(ZipWriter, InfoZipTestsItAndShowsTheMethods)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("Assets.zp");
    testsupport::writeFile(path, build(sources()));
    std::string output;
    ASSERT_EQ(tooltest::capture("unzip -t " + tooltest::quoted(path), output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;

    // zipinfo's default listing: permissions, version, host, size, type,
    // compressed size, method, date, time, name.
    ASSERT_EQ(tooltest::capture("zipinfo " + tooltest::quoted(path), output), 0) << output;
    std::map<std::string, std::string> lines;
    // Without a final newline, end is npos and the last line is the rest of the output. The break
    // must come first, as npos + 1 wraps to 0 and would start over.
    for (size_t start = 0, end = 0; start < output.size(); start = end + 1) {
        end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        // The key is the text after the last space, which works because no listed name contains
        // one.
        lines[line.substr(line.rfind(' ') + 1)] = line;
        if (end == std::string::npos) {
            break;
        }
    }
    for (const Source& source : sources()) {
        // A name that wasn't listed yields an empty line, which fails the checks below.
        const std::string& line = lines[source.name];
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind("-rw-r--r--", 0), 0u);
        // The empty entry and the random picture must show as deflated too, though compression
        // gains nothing there.
        EXPECT_NE(line.find(source.method == ZipWriter::Method::Stored ? " stor " : " defX "), std::string::npos);
        EXPECT_NE(line.find(" 80-Jan-01 00:00 "), std::string::npos);
    }
}

TEST(ZipWriter, SameEntriesInAnyOrderGiveTheSameBytes)
{
    std::vector<Source> reversed(sources().rbegin(), sources().rend());
    EXPECT_EQ(build(sources()), build(reversed));
}

TEST(ZipWriter, RefusesNamesTheGameCannotList)
{
    struct Case {
        const char* what;
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"255 bytes", std::string(255, 'n'), true},
        {"256 bytes", std::string(256, 'n'), false},
        {"twice", "Assets/Data/World.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipWriter zip;
        ASSERT_TRUE(zip.add("Assets/Data/World.txt", "first", ZipWriter::Method::Deflated));
        EXPECT_EQ(zip.add(c.name, "x", ZipWriter::Method::Stored), c.accepted);
        // Each case has its own writer, so an error can't carry over from the one before.
        EXPECT_EQ(zip.error().empty(), c.accepted);
        std::string archive;
        ASSERT_TRUE(zip.write(archive));
        const std::vector<tooltest::Entry> entries = readArchive(archive);
        // In the accepted case "Assets" still sorts before "nnn", since 'A' is below 'n', so entry
        // 0 is the first one added either way.
        ASSERT_EQ(entries.size(), c.accepted ? 2u : 1u);
        // A refused copy of a name leaves the first one as it was.
        EXPECT_EQ(entries[0].bytes, "first");
    }
}
