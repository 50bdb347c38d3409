// The zip reader against archives written by Info-ZIP's zip and by Python's
// zipfile: walking, locating, reading, seeking, memory archives, bad input and
// several threads reading one archive at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PlatformFixture.h"
#include "platform/ioapi_mem.h"
#include "platform/unzip.h"
#include "support/TestSupport.h"
#include <zlib.h>

using namespace gx;
using platformtest::randomBytes;
using platformtest::run;
using testsupport::TempDir;

namespace {

// Each line ends in the length of the text before it, so no two lines are the same: the first ends
// in 0, the second in 46, the third in 93. The final resize cuts the last line to hit the
// requested size exactly, and a count of 0 gives an empty string.
std::string repeatedText(size_t count)
{
    std::string text;
    while (text.size() < count) {
        text += "The quick brown fox jumps over the lazy dog " + std::to_string(text.size()) + "\n";
    }
    text.resize(count);
    return text;
}

// Source files of the test archives, by entry name.
struct Sources {
    // Tests pick sources by position as well as by name: [0] is the text, [2] the 40000 noise
    // bytes, [3] the 100-byte entry. New sources belong at the end, or those indexes have to move
    // with them.
    std::vector<std::pair<std::string, std::string>> files = {
        {"Data/World.txt", repeatedText(3000)},
        {"Data/Empty.txt", ""},
        {"Sounds/Noise.bin", randomBytes(40000, 7)},
        {"Textures/Hundred.bin", randomBytes(100, 11)},
    };

    // The entry name doubles as the path below the folder, so zip, run from inside that folder,
    // stores exactly the names listed here.
    void writeTo(const std::string& folder) const
    {
        for (const auto& file : files) {
            testsupport::writeFile(folder + "/" + file.first, file.second);
        }
    }
    // Each name gets a leading space because the result is appended straight after the quoted
    // archive path. Names go to the shell unquoted and so must not contain spaces or shell
    // characters.
    std::string namesArgument() const
    {
        std::string names;
        for (const auto& file : files) {
            names += " " + file.first;
        }
        return names;
    }
};

// Reads the current entry whole with reads of `step` bytes.
int readEntry(unzFile zip, std::string* out, unsigned step = 777)
{
    out->clear();
    std::vector<char> buffer(step);
    for (;;) {
        int n = unzReadCurrentFile(zip, buffer.data(), step);
        // Zero is the normal end and a negative value is an error code. Both are returned as they
        // come, and out keeps whatever arrived before. With the default step and full reads, 3000
        // bytes arrive as 777, 777, 777 and 669, and a fifth call returns 0.
        if (n <= 0) {
            return n;
        }
        out->append(buffer.data(), static_cast<size_t>(n));
    }
}

// The buffer starts zeroed, so a failed call yields an empty name instead of stack contents. The
// check is an EXPECT because gtest's ASSERT macros only work in functions that return void.
std::string currentName(unzFile zip)
{
    char name[300] = {};
    EXPECT_EQ(unzGetCurrentFileInfo64(zip, nullptr, name, sizeof(name), nullptr, 0, nullptr, 0),
              UNZ_OK);
    return name;
}

// The command changes into the folder first, so entry names are stored relative to it. A relative
// archive path would therefore also be resolved there. Both paths sit in single quotes and must
// not contain one. -X leaves out extra file attributes, which keeps the headers short.
std::string zipCommand(const std::string& folder, const std::string& options,
                       const std::string& archive, const std::string& names)
{
    return "cd '" + folder + "' && zip -q -X " + options + " '" + archive + "'" + names;
}

// gtest builds a new fixture for each test, so every test starts with its own temporary folder and
// a full set of source files in it.
class ZipArchives : public ::testing::Test {
protected:
    void SetUp() override
    {
        _sources.writeTo(_dir.file("src"));
    }
    // Packs all sources in the order of the list, which becomes the order of the entries. zip
    // updates an archive that already exists, so two option sets within one test need two names.
    std::string make(const std::string& name, const std::string& options)
    {
        std::string archive = _dir.file(name);
        run(zipCommand(_dir.file("src"), options, archive, _sources.namesArgument()));
        return archive;
    }
    // The script runs with the temporary folder as its working directory, so it reaches the
    // sources as src/... and leaves its output beside them. Each call overwrites make.py. The
    // returned path is the folder, not the archive the script wrote.
    std::string python(const std::string& script)
    {
        std::string path = _dir.file("make.py");
        testsupport::writeFile(path, script);
        run("cd '" + _dir.path() + "' && python3 make.py");
        return _dir.path();
    }

    TempDir _dir;
    Sources _sources;
};

// Every entry of the archive is walked once and reads back as its source.
void expectArchiveMatches(unzFile zip, const Sources& sources)
{
    // A failed ASSERT leaves only this helper, not the test that called it. Callers go on to
    // unzClose in that case too, even when the handle is null.
    ASSERT_NE(zip, nullptr);
    unz_global_info64_s global{};
    ASSERT_EQ(unzGetGlobalInfo64(zip, &global), UNZ_OK);
    EXPECT_EQ(global.entryCount, sources.files.size());

    // Comparing the set's size with the source count shows an entry that was skipped while another
    // was visited twice: names A, A, C, D leave three in the set, not four.
    std::set<std::string> seen;
    int result = unzGoToFirstFile(zip);
    while (result == UNZ_OK) {
        unz_file_info64_s info{};
        char name[256] = {};
        ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0),
                  UNZ_OK);
        auto source = std::find_if(sources.files.begin(), sources.files.end(),
                                   [&](const auto& f) { return f.first == name; });
        ASSERT_NE(source, sources.files.end()) << name;
        EXPECT_EQ(info.uncompressedSize, source->second.size()) << name;
        // The length in the header has to equal the length of the C string, which shows that the
        // name was terminated and not cut by the 256-byte buffer.
        EXPECT_EQ(info.fileNameLength, std::strlen(name));
        // The year is the full number, not the offset from 1980 that the zip format stores. Months
        // count from 0, so December is 11.
        EXPECT_GE(info.date.year, 1980u);
        EXPECT_LT(info.date.month, 12u);
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK) << name;
        std::string bytes;
        EXPECT_EQ(readEntry(zip, &bytes), 0) << name;
        EXPECT_TRUE(bytes == source->second) << name;
        // The end is reported once all bytes are out. For Data/Empty.txt that has to hold after a
        // first read that returned nothing.
        EXPECT_EQ(unzeof(zip), 1);
        EXPECT_EQ(unzCloseCurrentFile(zip), UNZ_OK);
        seen.insert(name);
        result = unzGoToNextFile(zip);
    }
    // The loop stops on any code but UNZ_OK, so this line tells a regular end of the list from a
    // walk that broke off with an error.
    EXPECT_EQ(result, UNZ_END_OF_LIST_OF_FILE);
    EXPECT_EQ(seen.size(), sources.files.size());
}

}  // namespace

// Runs four kinds of archive through three ways of opening them: by path, from a memory block, and
// through a table of 32-bit file functions. The same helper checks all twelve combinations.
TEST_F(ZipArchives, ArchivesOfOtherProgramsReadBackWhole)
{
    // The lambda is called on the spot and splices the source names into the script as quoted
    // Python strings. The comma after the last one is valid in a Python list, so no special case
    // is needed.
    const std::string prefixScript = R"(
import zipfile, io
entries = [)" + [&] {
        std::string list;
        for (const auto& f : _sources.files) {
            list += "'" + f.first + "',";
        }
        return list;
    }() + R"(]
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
    for name in entries:
        z.write('src/' + name, name)
    z.comment = b'C' * 3000
# A self-extractor stub in front: every offset inside stays relative to the zip data.
open('prefixed.zip', 'wb').write(b'#' * 1000 + buf.getvalue())
)";
    python(prefixScript);

    struct Case {
        const char* what;
        std::string path;
        bool zip64;
    };
    std::vector<Case> cases = {
        {"stored", make("stored.zip", "-0"), false},
        {"deflated", make("deflated.zip", "-9"), false},
        {"zip64", make("zip64.zip", "-fz"), true},
        {"prefix and comment", _dir.file("prefixed.zip"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = testsupport::readFile(c.path);
        // The archive must really carry what the case is named after.
        EXPECT_EQ(bytes.find(std::string("PK\x06\x06", 4)) != std::string::npos, c.zip64);

        unzFile zip = unzOpen(c.path.c_str());
        expectArchiveMatches(zip, _sources);
        unzClose(zip);

        unzFile fromMemory = unzOpenBuffer(bytes.data(), bytes.size());
        expectArchiveMatches(fromMemory, _sources);
        unzClose(fromMemory);

        // The table is zeroed before it is filled, so a member that the fill function left alone
        // would be null and not random.
        zlib_filefunc_def_s table32{};
        fill_fopen_filefunc(&table32);
        unzFile through32 = unzOpen2(c.path.c_str(), &table32);
        expectArchiveMatches(through32, _sources);
        unzClose(through32);
    }

    // The 3000-byte comment follows the 22-byte end record, so that record begins 3022 bytes
    // before the end of the file and has to be searched for backwards.
    unzFile prefixed = unzOpen64(_dir.file("prefixed.zip").c_str());
    ASSERT_NE(prefixed, nullptr);
    unz_global_info64_s global{};
    ASSERT_EQ(unzGetGlobalInfo64(prefixed, &global), UNZ_OK);
    EXPECT_EQ(global.commentLength, 3000u);
    // The buffer is larger than the comment and prefilled with x. The string built from it below
    // stops at the first zero byte, so it equals 3000 C's only if a terminator was written right
    // behind the comment.
    std::vector<char> comment(4000, 'x');
    EXPECT_EQ(unzGetGlobalComment(prefixed, comment.data(), comment.size()), 3000);
    EXPECT_EQ(std::string(comment.data()), std::string(3000, 'C'));
    unzClose(prefixed);
}

TEST_F(ZipArchives, DataDescriptorEntriesFromStreamingZipRead)
{
    // zip writing to a pipe puts sizes and CRC after the data (flag bit 3).
    std::string archive = _dir.file("streamed.zip");
    // The pipe through cat gives zip an output it cannot seek back in, so it cannot fill in the
    // local header afterwards. Data that zip takes from standard input is stored under the name
    // \"-\".
    run("printf 'piped bytes' | zip -q - - | cat > '" + archive + "'");
    unzFile zip = unzOpen(archive.c_str());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzLocateFile(zip, "-", 1), UNZ_OK);
    unz_file_info64_s info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    // Value 8 is bit 3 of the flags. Without this check the test would still pass on an archive
    // that has ordinary local headers, and would prove nothing about descriptors.
    EXPECT_TRUE(info.flags & 8);
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    std::string bytes;
    EXPECT_EQ(readEntry(zip, &bytes), 0);
    EXPECT_EQ(bytes, "piped bytes");
    unzClose(zip);
}

TEST_F(ZipArchives, WalkStopsAfterTheLastEntryAndLocateRestoresOnMiss)
{
    std::string archive = _dir.file("three.zip");
    // Three of the four sources go in, so Sounds/Noise.bin is the last entry and
    // Textures/Hundred.bin is absent.
    run(zipCommand(_dir.file("src"), "", archive, " Data/World.txt Data/Empty.txt Sounds/Noise.bin"));
    unzFile zip = unzOpen(archive.c_str());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(unzGoToFirstFile(zip), UNZ_OK);
    EXPECT_EQ(unzGoToNextFile(zip), UNZ_OK);
    EXPECT_EQ(unzGoToNextFile(zip), UNZ_OK);
    EXPECT_EQ(unzGoToNextFile(zip), UNZ_END_OF_LIST_OF_FILE);
    // Running off the end leaves the last entry current; it neither clears the position nor wraps
    // round to the first entry.
    EXPECT_EQ(currentName(zip), "Sounds/Noise.bin");

    // currentAfter is the entry that is current once the call returns, whether it found the name
    // or not.
    struct Locate {
        const char* name;
        int caseSensitivity;
        int result;
        const char* currentAfter;
    };
    // The rows share one handle and build on each other: the two misses at the end must come back
    // to Data/Empty.txt because the third row selected it. Sensitivity 1 compares exactly, while 0
    // and 2 both accept data/world.txt for Data/World.txt.
    const Locate cases[] = {
        {"data/world.txt", 0, UNZ_OK, "Data/World.txt"},
        {"data/world.txt", 2, UNZ_OK, "Data/World.txt"},
        {"Data/Empty.txt", 1, UNZ_OK, "Data/Empty.txt"},
        {"data/world.txt", 1, UNZ_END_OF_LIST_OF_FILE, "Data/Empty.txt"},
        {"Missing.txt", 0, UNZ_END_OF_LIST_OF_FILE, "Data/Empty.txt"},
    };
    for (const Locate& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.caseSensitivity));
        EXPECT_EQ(unzLocateFile(zip, c.name, c.caseSensitivity), c.result);
        EXPECT_EQ(currentName(zip), c.currentAfter);
    }
    // A name of 256 characters is refused as a bad argument, which is a different answer from an
    // ordinary miss.
    EXPECT_EQ(unzLocateFile(zip, std::string(256, 'a').c_str(), 0), UNZ_PARAMERROR);

    // A remembered position jumps back; an open entry survives the jump.
    ASSERT_EQ(unzLocateFile(zip, "Sounds/Noise.bin", 1), UNZ_OK);
    unz64_file_pos_s noise{};
    ASSERT_EQ(unzGetFilePos64(zip, &noise), UNZ_OK);
    // Entry numbers count from 0, so the third entry is number 2.
    EXPECT_EQ(noise.entryNumber, 2u);
    EXPECT_EQ(unzGetOffset64(zip), noise.centralDirectoryPosition);
    ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
    // Data/World.txt is opened and then Sounds/Noise.bin is made current. The read below still
    // delivers the text, so the open entry keeps its own state apart from the walk position.
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    ASSERT_EQ(unzGoToFilePos64(zip, &noise), UNZ_OK);
    EXPECT_EQ(currentName(zip), "Sounds/Noise.bin");
    std::string world;
    EXPECT_EQ(readEntry(zip, &world), 0);
    EXPECT_EQ(world, _sources.files[0].second);
    // Three bytes into a central header there is no header signature, so the jump fails. It also
    // leaves the handle without a valid current entry, which the next three checks depend on.
    unz64_file_pos_s stale{noise.centralDirectoryPosition + 3, 0};
    EXPECT_EQ(unzGoToFilePos64(zip, &stale), UNZ_BADZIPFILE);
    // An invalid current entry cannot be opened, moved from or located from.
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_PARAMERROR);
    EXPECT_EQ(unzGoToNextFile(zip), UNZ_END_OF_LIST_OF_FILE);
    EXPECT_EQ(unzGetFilePos64(zip, &noise), UNZ_END_OF_LIST_OF_FILE);
    // The failed unzGetFilePos64 just above must have left noise untouched, since its old position
    // is used here to make the handle usable again.
    ASSERT_EQ(unzSetOffset64(zip, noise.centralDirectoryPosition), UNZ_OK);
    EXPECT_EQ(currentName(zip), "Sounds/Noise.bin");
    // The current entry is valid again at this point, so the refusal comes from the password and
    // not from the position.
    EXPECT_EQ(unzOpenCurrentFilePassword(zip, "secret"), UNZ_PARAMERROR);
    unzClose(zip);
}

namespace {

// A stdio table that counts the reads reaching the file.
struct CountingIo {
    // The table's opaque pointer refers back to this object, so the object has to stay where it is
    // and outlive any handle opened with the table.
    zlib_filefunc64_def_s table{};
    std::atomic<int> reads{0};

    CountingIo()
    {
        // Filling comes first because it sets the whole stdio table; the two assignments after it
        // then replace the opaque pointer and the read function. Seeks and opens still go to stdio
        // directly and are not counted.
        fill_fopen64_filefunc(&table);
        table.opaque = this;
        table.readFile = [](void* opaque, void* stream, void* buf, unsigned long size) {
            ++static_cast<CountingIo*>(opaque)->reads;
            return fread_file_func(nullptr, stream, buf, size);
        };
    }
};

}  // namespace

TEST_F(ZipArchives, StoredEntriesSeekAndSeeksInsideTheBlockDoNoIo)
{
    std::string archive = make("mixed.zip", "-0");
    // A second archive with one deflated entry serves the end of the test, where seeking has to be
    // refused.
    run(zipCommand(_dir.file("src"), "-9", _dir.file("deflated.zip"), " Data/World.txt"));
    const std::string& hundred = _sources.files[3].second;

    CountingIo io;
    unzFile zip = unzOpen2_64(archive.c_str(), &io.table);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(unzseek(zip, 0, 0), UNZ_ERRNO);  // nothing open
    ASSERT_EQ(unzLocateFile(zip, "Textures/Hundred.bin", 1), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    char buf[200];
    ASSERT_EQ(unzReadCurrentFile(zip, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), hundred.substr(0, 10));

    // The 10-byte read above loaded the block, and the entry is only 100 bytes long. From here on
    // the counter must stay still through every seek and read within this entry.
    const int readsAfterLoad = io.reads;
    ASSERT_EQ(unzseek(zip, 50, 0), UNZ_OK);
    ASSERT_EQ(unzReadCurrentFile(zip, buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), hundred.substr(50, 10));
    EXPECT_EQ(unztell64(zip), 60u);
    ASSERT_EQ(unzseek(zip, 2, 0), UNZ_OK);  // backward, still inside the block
    ASSERT_EQ(unzReadCurrentFile(zip, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), hundred.substr(2, 3));
    EXPECT_EQ(io.reads, readsAfterLoad);

    // whence is 0 for the start, 1 for the current position and 2 for the end. positionAfter is
    // what unztell64 has to report even when the seek is refused.
    struct Seek {
        int64_t offset;
        int whence;
        int result;
        uint64_t positionAfter;
    };
    // Each row starts where the one before it stopped. Position 100 is the end and allowed, 101 is
    // not; 10 back from the end is 90, and 5 back from there is 85. From 85 a step of 20 would
    // reach 105, so it is refused and the position stays at 85.
    const Seek seeks[] = {
        {100, 0, UNZ_OK, 100},         {101, 0, UNZ_PARAMERROR, 100}, {-10, 2, UNZ_OK, 90},
        {-5, 1, UNZ_OK, 85},           {0, 3, UNZ_PARAMERROR, 85},    {20, 1, UNZ_PARAMERROR, 85},
    };
    for (const Seek& s : seeks) {
        SCOPED_TRACE(std::to_string(s.offset) + " whence " + std::to_string(s.whence));
        EXPECT_EQ(unzseek(zip, s.offset, s.whence), s.result);
        EXPECT_EQ(unztell64(zip), s.positionAfter);
    }
    std::string rest;
    EXPECT_EQ(readEntry(zip, &rest), 0);
    EXPECT_EQ(rest, hundred.substr(85));
    // Seeking to the exact end is valid: the next read gives 0 bytes and no error, and the end is
    // reported.
    ASSERT_EQ(unzseek(zip, 100, 0), UNZ_OK);
    EXPECT_EQ(unzReadCurrentFile(zip, buf, 10), 0);
    EXPECT_EQ(unzeof(zip), 1);
    EXPECT_EQ(io.reads, readsAfterLoad);

    // Outside the loaded block, the next read loads from the new place.
    const std::string& noise = _sources.files[2].second;
    // The previous entry is still open here. Opening the next one takes its place without an
    // explicit close.
    ASSERT_EQ(unzLocateFile(zip, "Sounds/Noise.bin", 1), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    ASSERT_EQ(unzReadCurrentFile(zip, buf, 100), 100);
    const int before = io.reads;
    ASSERT_EQ(unzseek64(zip, 30000, 0), UNZ_OK);
    // The seek only notes the new position. The file is read when bytes are asked for, which is
    // why the count rises after the read and not here.
    EXPECT_EQ(io.reads, before);
    ASSERT_EQ(unzReadCurrentFile(zip, buf, 100), 100);
    EXPECT_EQ(std::string(buf, 100), noise.substr(30000, 100));
    EXPECT_GT(io.reads, before);
    unzClose(zip);

    unzFile deflated = unzOpen(_dir.file("deflated.zip").c_str());
    ASSERT_NE(deflated, nullptr);
    // Both start at -1, a value no entry has, so a call that failed to fill them in would show.
    int method = -1;
    int level = -1;
    ASSERT_EQ(unzOpenCurrentFile2(deflated, &method, &level, 0), UNZ_OK);
    // Method 8 is deflate. The level is derived, since a zip header does not store the number
    // given to zip but only two flag bits describing the compression.
    EXPECT_EQ(method, 8);
    EXPECT_EQ(level, 9);
    ASSERT_EQ(unzReadCurrentFile(deflated, buf, 10), 10);
    // A deflate stream cannot be entered at an arbitrary byte, so the seek is refused, and the 10
    // bytes already delivered still count as the position.
    EXPECT_EQ(unzseek(deflated, 0, 0), UNZ_ERRNO);
    EXPECT_EQ(unztell64(deflated), 10u);
    unzClose(deflated);
}

TEST_F(ZipArchives, RawModeHandsOutTheCompressedBytes)
{
    std::string archive = make("deflated.zip", "-9");
    unzFile zip = unzOpen(archive.c_str());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzLocateFile(zip, "Data/World.txt", 1), UNZ_OK);
    unz_file_info64_s info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    // The last argument selects raw mode. Method and level may be null when the caller does not
    // want them.
    ASSERT_EQ(unzOpenCurrentFile2(zip, nullptr, nullptr, 1), UNZ_OK);
    std::string raw;
    EXPECT_EQ(readEntry(zip, &raw), 0);
    // The end of the entry is now measured by the compressed size. The repetitive text packs well,
    // so this size also differs from the uncompressed one and the two cannot be confused.
    EXPECT_EQ(raw.size(), info.compressedSize);
    EXPECT_LT(raw.size(), info.uncompressedSize);
    // The local extra field is read where it stands and the read does not advance.
    int extra = unzGetLocalExtrafield(zip, nullptr, 0);
    EXPECT_GE(extra, 0);
    // One byte more than needed keeps the buffer from being empty when the entry has no extra
    // field. A null buffer with length 0, as in the call above, asks only for the length.
    std::vector<char> bytes(extra + 1);
    EXPECT_EQ(unzGetLocalExtrafield(zip, bytes.data(), extra), extra);
    EXPECT_EQ(unzGetLocalExtrafield(zip, nullptr, 0), extra);
    unzClose(zip);
}

TEST_F(ZipArchives, BadArchivesFailCleanly)
{
    std::string stored = make("stored.zip", "-0");
    std::string deflated = make("deflated.zip", "-9");
    std::string bytes = testsupport::readFile(stored);

    // Cut short: no end record is left.
    std::string truncated = _dir.file("truncated.zip");
    // The central directory and the end record stand at the end of a zip file, so dropping the
    // second half removes both.
    testsupport::writeFile(truncated, bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(unzOpen(truncated.c_str()), nullptr);
    testsupport::writeFile(_dir.file("text.zip"), "this is not an archive at all");
    EXPECT_EQ(unzOpen(_dir.file("text.zip").c_str()), nullptr);
    EXPECT_EQ(unzOpen(_dir.file("missing.zip").c_str()), nullptr);
    EXPECT_EQ(unzOpenBuffer(nullptr, 100), nullptr);

    // The central directory cut off, the end record intact.
    std::string headless = bytes;
    size_t central = headless.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // The replacement has the same length as the signature, so every offset stored in the archive
    // still holds. Opening therefore succeeds, and the damage shows when the first entry is looked
    // up.
    headless.replace(central, 4, "XXXX");
    unzFile zip = unzOpenBuffer(headless.data(), headless.size());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(unzGoToFirstFile(zip), UNZ_BADZIPFILE);
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_PARAMERROR);
    unzClose(zip);

    // A flipped byte inside a stored entry: every byte arrives, the CRC does not match.
    const std::string& noise = _sources.files[2].second;
    std::string corrupt = bytes;
    // Stored entries appear in the file byte for byte, so the start of the noise marks the start
    // of its data. This search would not work on compressed data.
    size_t at = corrupt.find(noise.substr(0, 64));
    ASSERT_NE(at, std::string::npos);
    // XOR with a non-zero mask is certain to change the byte, and 20000 lies in the middle of the
    // 40000 bytes of this entry.
    corrupt[at + 20000] ^= 0x40;
    zip = unzOpenBuffer(corrupt.data(), corrupt.size());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzLocateFile(zip, "Sounds/Noise.bin", 1), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    std::string read;
    EXPECT_EQ(readEntry(zip, &read, 4096), UNZ_CRCERROR);
    // Read again from the start, the fault shows again; after a seek elsewhere
    // the bytes are no longer the whole entry and are not judged.
    ASSERT_EQ(unzseek(zip, 0, 0), UNZ_OK);
    // A step as large as the entry takes all of it in one read, where the first pass needed many.
    // The checksum error has to appear either way.
    EXPECT_EQ(readEntry(zip, &read, 40000), UNZ_CRCERROR);
    ASSERT_EQ(unzseek(zip, 10, 0), UNZ_OK);
    EXPECT_EQ(readEntry(zip, &read), 0);
    // The damaged byte at 20000 lies within these 39990 bytes, yet the read ends with 0, because a
    // checksum over the whole entry cannot be compared with a part of it.
    EXPECT_EQ(read.size(), noise.size() - 10);
    unzClose(zip);

    // A flipped byte in deflated data: inflate refuses or the CRC does not match.
    std::string deflatedBytes = testsupport::readFile(deflated);
    zip = unzOpenBuffer(deflatedBytes.data(), deflatedBytes.size());
    ASSERT_NE(zip, nullptr);
    ASSERT_EQ(unzLocateFile(zip, "Sounds/Noise.bin", 1), UNZ_OK);
    unz_file_info64_s info{};
    ASSERT_EQ(unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    unz64_file_pos_s pos{};
    // The position is taken once from the intact archive and used on each damaged copy. Changing a
    // byte does not move the central directory, so it fits them all.
    ASSERT_EQ(unzGetFilePos64(zip, &pos), UNZ_OK);
    unzClose(zip);
    for (size_t offset : {size_t(100), size_t(20000), size_t(39000)}) {
        SCOPED_TRACE(offset);
        std::string broken = deflatedBytes;
        // Find the entry's data: right after its local header and name.
        size_t local = broken.find("Sounds/Noise.bin");
        ASSERT_NE(local, std::string::npos);
        // The name has 16 characters, and its data follows directly as -X left no extra field. The
        // offset is given in uncompressed bytes and scaled to the compressed length, so 39000 of
        // 40000 lands at 97.5 percent of the data whatever size it was packed to.
        broken[local + 16 + offset * info.compressedSize / info.uncompressedSize] ^= 0x55;
        zip = unzOpenBuffer(broken.data(), broken.size());
        ASSERT_NE(zip, nullptr);
        ASSERT_EQ(unzGoToFilePos64(zip, &pos), UNZ_OK);
        ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        EXPECT_LT(readEntry(zip, &read, 4096), 0);
        unzClose(zip);
    }

    // An archive comment of 65535 bytes puts the end record out of reach.
    python("import zipfile\n"
           "with zipfile.ZipFile('comment.zip', 'w') as z:\n"
           "    z.writestr('a.txt', 'a')\n"
           "    z.comment = b'x' * 65535\n");
    // With the 22 bytes of the record itself, the end record begins 65557 bytes before the end of
    // this file.
    EXPECT_EQ(unzOpen(_dir.file("comment.zip").c_str()), nullptr);
}

TEST(ZipMemoryIo, NamesSeeksAndLimits)
{
    std::vector<char> block(8000, 'q');
    char name[48];
    // The memory functions take the block's address and size as the file name, both in hexadecimal
    // with a space between: 8000 bytes become \"1f40\".
    std::snprintf(name, sizeof(name), "%llx %lx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block.data())),
                  static_cast<unsigned long>(block.size()));
    zlib_filefunc_def_s table{};
    fill_memory_filefunc(&table);
    void* stream = table.openFile(nullptr, name, ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    ASSERT_NE(stream, nullptr);
    // The handle is the stream structure itself, so the test can look inside. For an existing
    // block the size and the limit both cover the whole block.
    auto* mem = static_cast<ourmemory_s*>(stream);
    EXPECT_EQ(mem->size, 8000u);
    EXPECT_EQ(mem->limit, 8000u);
    // The offset type is unsigned, so 22 bytes back from the end is passed as a wrapped value.
    // Adding it to 8000 wraps round again and gives 7978.
    EXPECT_EQ(table.seekFile(nullptr, stream, static_cast<unsigned long>(-22), ZLIB_FILEFUNC_SEEK_END), 0);
    EXPECT_EQ(table.tellFile(nullptr, stream), 8000 - 22);
    // One byte past the limit returns 1 and an unknown origin returns -1. The tell in between
    // shows that the refused seek did not move the position.
    EXPECT_EQ(table.seekFile(nullptr, stream, 8001, ZLIB_FILEFUNC_SEEK_SET), 1);
    EXPECT_EQ(table.tellFile(nullptr, stream), 8000 - 22);
    EXPECT_EQ(table.seekFile(nullptr, stream, 0, 7), -1);
    char buf[64];
    // Only 22 bytes remain from 7978 on, so the read is short although the buffer has room for 64.
    EXPECT_EQ(table.readFile(nullptr, stream, buf, sizeof(buf)), 22u);
    EXPECT_EQ(table.closeFile(nullptr, stream), 0);

    // Opened for creation, a seek beyond what was written fills with zeros.
    stream = table.openFile(nullptr, name, ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_CREATE);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(table.writeFile(nullptr, stream, "abc", 3), 3u);
    EXPECT_EQ(table.seekFile(nullptr, stream, 10, ZLIB_FILEFUNC_SEEK_SET), 0);
    // Bytes 3 to 9 are the zeros put in by the seek; 10 and 11 still hold the q the block was
    // filled with. The explicit length of 12 is needed because the expected text contains zero
    // bytes.
    EXPECT_EQ(std::string(block.data(), 12), std::string("abc\0\0\0\0\0\0\0qq", 12));
    table.closeFile(nullptr, stream);

    // A null address, a size of 0 and text that is no pair of hex numbers are all refused when
    // opening, before any memory behind them is touched.
    for (const char* bad : {"0 1f40", "7f12ab340000 0", "", "zz"}) {
        EXPECT_EQ(table.openFile(nullptr, bad, ZLIB_FILEFUNC_MODE_READ), nullptr) << bad;
    }
    zlib_filefunc_def_s files{};
    fill_fopen_filefunc(&files);
    EXPECT_EQ(files.openFile(nullptr, "/nonexistent/archive.zip",
                             ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING),
              nullptr);
}

TEST_F(ZipArchives, FourThreadsReadAndSeekOneStoredEntryEachWithItsOwnHandle)
{
    const std::string big = randomBytes(300000, 99);
    // This file is not among the fixture's sources, so it has to be written before zip is called
    // with its name.
    testsupport::writeFile(_dir.file("src/Sounds/Big.bank"), big);
    std::string archive = _dir.file("sounds.zip");
    run(zipCommand(_dir.file("src"), "-0", archive, " Sounds/Big.bank Data/World.txt"));

    // The threads only count what went wrong. The counters are compared on the main thread once
    // all of them have finished.
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    // Everything is captured by reference, which holds because the threads are joined before the
    // archive path, the data and the counters go out of scope. The handle is local, so no two
    // threads share one.
    auto reader = [&](unsigned seed) {
        unzFile zip = unzOpen(archive.c_str());
        if (zip == nullptr || unzLocateFile(zip, "Sounds/Big.bank", 1) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            ++failures;
            unzClose(zip);
            return;
        }
        std::mt19937 rng(seed);
        std::vector<char> buf(5000);
        for (int i = 0; i < 400; ++i) {
            // Positions run from 0 to 299999, so at least one byte is left to read. Lengths run
            // from 1 to 4999 and fit the buffer of 5000.
            const uint64_t position = rng() % big.size();
            const unsigned length = 1 + rng() % 4999;
            if (unzseek64(zip, position, 0) != UNZ_OK) {
                ++failures;
                break;
            }
            const int n = unzReadCurrentFile(zip, buf.data(), length);
            // A read near the end is cut to what remains: at position 299990 a request for 4999
            // bytes has to return exactly 10.
            const size_t expected = std::min<size_t>(length, big.size() - position);
            if (n < 0 || static_cast<size_t>(n) != expected ||
                std::memcmp(buf.data(), big.data() + position, expected) != 0) {
                ++mismatches;
            }
        }
        unzClose(zip);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        // Seeds 1000 to 1003 send each thread along its own path, and along the same path on every
        // run.
        threads.emplace_back(reader, 1000 + t);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(mismatches, 0);
}

namespace {

// opened counts archives and wholeReads counts entries, so one archive can add several to the
// second number.
struct DamageTally {
    int opened = 0;
    int wholeReads = 0;
};

// Walks a damaged archive as every reader of archives does: names, sizes,
// piecewise reads with seeks, whole reads into a buffer of the stated size.
// A whole read that succeeds hands out bytes that match the stated CRC.
void readDamaged(const std::vector<unsigned char>& bytes, std::mt19937& rng, DamageTally* tally)
{
    unzFile zip = unzOpenBuffer(bytes.data(), bytes.size());
    if (zip == nullptr) {
        return;
    }
    ++tally->opened;
    // This buffer and those for each entry are small, and damaged headers may state far longer
    // fields, so the calls have to keep to the sizes they are given. Their results are ignored
    // because any error code is a fair answer to damaged input.
    char comment[64];
    unzGetGlobalComment(zip, comment, sizeof(comment));
    int result = unzGoToFirstFile(zip);
    // The intact archives hold four entries. The limit of 16 bounds the walk when damage makes the
    // directory look longer.
    for (int entries = 0; result == UNZ_OK && entries < 16; ++entries) {
        // Zeroed first, because the sizes below are used even if the call fails and fills in
        // nothing.
        unz_file_info64_s info{};
        char name[24];
        unsigned char extra[12];
        char entryComment[4];
        unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), extra, sizeof(extra), entryComment,
                                sizeof(entryComment));
        if (unzOpenCurrentFile(zip) == UNZ_OK) {
            std::vector<unsigned char> chunk(1 + rng() % 5000);
            // Seeks can go backwards, so an entry might never reach its end; 32 reads bound the
            // work.
            for (int reads = 0; reads < 32; ++reads) {
                if (rng() % 4 == 0) {
                    // Adding 2 keeps the divisor from being 0 for an entry with a stated size of
                    // 0, and lets offsets reach one byte past the stated size. Those that do not
                    // fit may be refused.
                    unzseek64(zip, rng() % (info.compressedSize + 2), static_cast<int>(rng() % 3));
                }
                const int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
                ASSERT_LE(n, static_cast<int>(chunk.size()));
                if (n <= 0) {
                    break;
                }
            }
        }
        // The stated size may be damaged, so it is limited to 1 MiB before memory is allocated for
        // it. Opening the entry again puts the whole read back at its start after the piecewise
        // reads.
        if (info.uncompressedSize <= (1u << 20) && unzOpenCurrentFile(zip) == UNZ_OK) {
            std::vector<unsigned char> whole(info.uncompressedSize);
            // Only stored (0) and deflated (8) entries are compared with their checksum. Damage
            // can turn the method field into any other number.
            const bool checked = info.compressionMethod == 0 || info.compressionMethod == 8;
            if (unzReadWholeCurrentFile(zip, whole.data(), whole.size()) == UNZ_OK && checked &&
                !whole.empty()) {
                ++tally->wholeReads;
                // The stated CRC may be the damaged part. Then the bytes are right and the number
                // wrong, and the whole read must not have returned UNZ_OK.
                EXPECT_EQ(crc32(0, whole.data(), static_cast<uInt>(whole.size())), info.crc);
            }
        }
        result = unzGoToNextFile(zip);
    }
    // The lower-case name with sensitivity 0 makes the search compare names without regard to case
    // across the damaged directory.
    unzLocateFile(zip, "data/world.txt", 0);
    unzClose(zip);
}

}  // namespace

TEST_F(ZipArchives, DamagedArchivesNeverReadOutsideTheirBytes)
{
    std::vector<std::vector<unsigned char>> good;
    int made = 0;
    // The five option sets give stored and deflated entries, -fd adds data descriptors and -fz
    // forces zip64 fields, so the damage meets each of these layouts.
    for (const char* options : {"-0", "-9", "-fd -0", "-fz -0", "-fz -9"}) {
        // The running number gives every option set a new file, since zip would otherwise update
        // the archive of the previous round.
        std::string bytes = testsupport::readFile(make("good" + std::to_string(made++) + ".zip", options));
        good.emplace_back(bytes.begin(), bytes.end());
    }
    // The same damage on every run; most of it lands in the headers at the end.
    std::mt19937 rng(20240601);
    DamageTally tally;
    for (int round = 0; round < 10000; ++round) {
        std::vector<unsigned char> bytes = good[rng() % good.size()];
        for (int edits = 1 + static_cast<int>(rng() % 6); edits > 0; --edits) {
            // Half of the edits fall in the last 400 bytes, the rest anywhere. The min keeps the
            // subtraction from going below 0 for a file shorter than that.
            const size_t at = rng() % 2 ? bytes.size() - 1 - rng() % std::min<size_t>(bytes.size(), 400)
                                        : rng() % bytes.size();
            // Values 3 and 4 both reach the default, so two edits in five write a run of 0xFF. The
            // run is clipped at the end of the file: three bytes before it, only three are set.
            switch (rng() % 5) {
            case 0: bytes[at] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
            case 1: bytes[at] = 0; break;
            case 2: bytes[at] = static_cast<unsigned char>(rng()); break;
            default:  // a marker of "see the zip64 field", or a huge size
                std::fill(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 8), 0xFF);
            }
        }
        // One round in ten is also cut short, to at least one byte, after the edits have been
        // made.
        if (rng() % 10 == 0) {
            bytes.resize(1 + rng() % bytes.size());
        }
        readDamaged(bytes, rng, &tally);
    }
    // Enough of the damage leaves the archive readable that the reads are exercised.
    EXPECT_GT(tally.opened, 1000);
    EXPECT_GT(tally.wholeReads, 1000);
}
