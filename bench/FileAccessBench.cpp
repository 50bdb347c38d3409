// File access: reading stored and deflated zip entries, seeking inside and
// outside the loaded block, listing a large archive, and name lookups with
// and without the full-path cache. Archives are made once with Info-ZIP's zip
// in a temporary folder.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "services/FileUtilsZip.h"
#include "platform/GXFileUtils-linux.h"
#include "platform/unzip.h"

namespace {

namespace fs = std::filesystem;

// The uncompressed size of both big entries. The fixture, the read buffers and the byte rates all
// depend on it, so the entries must come out at exactly this length.
constexpr size_t kBigEntry = 10 * 1024 * 1024;

void writeBytes(const std::string& path, const std::string& bytes)
{
    // The stream does not create missing folders, so they are made first.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The archives, made on first use and removed at exit.
struct Fixture {
    std::string folder;
    std::string stored;    // Big.bin, 10 MB of random bytes, stored
    std::string deflated;  // Text.txt, 10 MB of text, deflated
    std::string many;      // 2,000 small entries

    Fixture()
    {
        folder = (fs::temp_directory_path() / "halvaron-bench-files").string();
        // Remains of an earlier run go first: zip adds to an archive that already exists instead
        // of starting a new one.
        fs::remove_all(folder);
        // The fixed seed gives the same bytes in every run. Random bytes also hardly compress,
        // while the lines of text below do.
        std::mt19937 rng(1);
        std::string random(kBigEntry, '\0');
        for (char& c : random) {
            c = static_cast<char>(rng());
        }
        writeBytes(folder + "/src/Big.bin", random);
        std::string text;
        while (text.size() < kBigEntry) {
            text += "Entity " + std::to_string(rng() % 1000) + " moves to " +
                    std::to_string(rng() % 100) + "," + std::to_string(rng() % 100) + "\n";
        }
        // The loop stops up to one line past the limit, so the last line is cut to reach the exact
        // size.
        text.resize(kBigEntry);
        writeBytes(folder + "/src/Text.txt", text);
        for (int i = 0; i < 2000; ++i) {
            writeBytes(folder + "/many/Assets/Data/File" + std::to_string(i) + ".txt",
                       "entry " + std::to_string(i));
        }
        stored = folder + "/stored.zip";
        deflated = folder + "/deflated.zip";
        many = folder + "/many.zip";
        // Changing into the folder keeps its path out of the entry names. -0 stores, -6 deflates,
        // and -D leaves out folder entries, so the last archive holds just its 2,000 files.
        run("cd '" + folder + "/src' && zip -q -0 '" + stored + "' Big.bin");
        run("cd '" + folder + "/src' && zip -q -6 '" + deflated + "' Text.txt");
        run("cd '" + folder + "/many' && zip -q -r -D '" + many + "' Assets");
    }
    ~Fixture() { fs::remove_all(folder); }

    // A command that fails ends the whole program, since the benchmarks would have no archive to
    // read.
    static void run(const std::string& command)
    {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "bench set-up failed: %s\n", command.c_str());
            std::exit(1);
        }
    }
};

// Each benchmark calls this before its timed loop, so the cost of making the archives falls
// outside the measurements.
const Fixture& fixture()
{
    static Fixture made;
    return made;
}

// A newly opened archive stands at its first entry, so no search by name is needed. A null table
// means the library's own file functions. The caller closes the handle.
gx::unzFile openFirstEntry(const std::string& archive, const gx::zlib_filefunc64_def_s* table = nullptr)
{
    gx::unzFile zip = gx::unzOpen2_64(archive.c_str(), table);
    if (zip == nullptr || gx::unzOpenCurrentFile(zip) != gx::UNZ_OK) {
        std::fprintf(stderr, "cannot open %s\n", archive.c_str());
        std::exit(1);
    }
    return zip;
}

void BM_StoredSequential4K(benchmark::State& state)
{
    const std::string& archive = fixture().stored;
    std::vector<char> buffer(4096);
    for (auto _ : state) {
        // The archive is opened anew in each round to start again at byte 0, so opening and
        // closing are part of the time. One round takes 2,560 full reads of 4,096 bytes and a last
        // one that returns 0.
        gx::unzFile zip = openFirstEntry(archive);
        size_t total = 0;
        int n;
        while ((n = gx::unzReadCurrentFile(zip, buffer.data(), 4096)) > 0) {
            total += static_cast<size_t>(n);
        }
        benchmark::DoNotOptimize(total);
        gx::unzClose(zip);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigEntry);
}
BENCHMARK(BM_StoredSequential4K)->Unit(benchmark::kMillisecond);

void BM_DeflatedWhole(benchmark::State& state)
{
    const std::string& archive = fixture().deflated;
    std::vector<unsigned char> buffer(kBigEntry);
    for (auto _ : state) {
        gx::unzFile zip = openFirstEntry(archive);
        if (gx::unzReadWholeCurrentFile(zip, buffer.data(), kBigEntry) != gx::UNZ_OK) {
            // SkipWithError does not leave the loop body, so the handle is still closed below.
            state.SkipWithError("deflated read failed");
        }
        gx::unzClose(zip);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBigEntry);
}
BENCHMARK(BM_DeflatedWhole)->Unit(benchmark::kMillisecond);

// Counts the reads that reach the file, to show which seeks cost I/O.
std::atomic<long> g_fileReads{0};

gx::zlib_filefunc64_def_s countingTable()
{
    gx::zlib_filefunc64_def_s table{};
    // The stock functions are filled in first and only the read is replaced; the other way round
    // the counter would be overwritten. The lambda captures nothing, as a plain function pointer
    // requires, which is why the count is a global.
    gx::fill_fopen64_filefunc(&table);
    table.readFile = [](void* opaque, void* stream, void* buf, unsigned long size) {
        ++g_fileReads;
        return gx::fread_file_func(opaque, stream, buf, size);
    };
    return table;
}

// Seeks to random places and reads 16 bytes; range 0 keeps every seek inside
// the 16 KB block loaded first, range 1 sends them anywhere in the entry.
void BM_StoredSeekAndRead16(benchmark::State& state)
{
    const bool inside = state.range(0) == 0;
    const gx::zlib_filefunc64_def_s table = countingTable();
    gx::unzFile zip = openFirstEntry(fixture().stored, &table);
    char buffer[16];
    gx::unzReadCurrentFile(zip, buffer, 1);  // loads the first block
    std::mt19937 rng(3);
    // Leaving out the last 16 bytes keeps the whole read within bounds. With a block of 16,384
    // bytes the span is 16,368, so the highest offset is 16,367 and the last byte read is 16,382.
    const uint64_t span = inside ? gx::UNZ_BUFSIZE - sizeof(buffer) : kBigEntry - sizeof(buffer);
    // Taken after the opening and the first load, so that only reads caused by the seeks are
    // counted.
    const long readsBefore = g_fileReads;
    for (auto _ : state) {
        gx::unzseek64(zip, rng() % span, 0);
        benchmark::DoNotOptimize(gx::unzReadCurrentFile(zip, buffer, sizeof(buffer)));
    }
    state.counters["file_reads_per_seek"] =
        static_cast<double>(g_fileReads - readsBefore) / static_cast<double>(state.iterations());
    gx::unzClose(zip);
}
BENCHMARK(BM_StoredSeekAndRead16)->Arg(0)->Arg(1)->ArgName("outside");

void BM_OpenArchiveOf2000Entries(benchmark::State& state)
{
    const std::string& archive = fixture().many;
    for (auto _ : state) {
        // A new object in each round makes loadFiles() list the archive from scratch.
        FileUtilsZip files(archive);
        if (!files.loadFiles()) {
            state.SkipWithError("listing failed");
        }
        benchmark::DoNotOptimize(files.getFile("File1999.txt").size);
    }
}
BENCHMARK(BM_OpenArchiveOf2000Entries)->Unit(benchmark::kMillisecond);

// Three search paths by three resolution directories, the name in the last pair.
class LookupFiles : public gx::FileUtilsLinux {
public:
    // init() runs before the body, so the paths set below come after its own set-up. Its result is
    // kept for the caller to check, as a constructor cannot return it.
    explicit LookupFiles(const std::string& root) : ready(init())
    {
        setDefaultResourceRootPath(root + "/");
        setSearchPaths({root + "/a", root + "/b", root + "/c"});
        // Three paths by three directories make nine pairs; the file lies under c with the empty
        // directory, so the other eight hold nothing.
        setSearchResolutionsOrder({"HD", "SD", ""});
    }
    const bool ready;
};

void BM_FullPathForFilename(benchmark::State& state)
{
    const bool cached = state.range(0) == 1;
    const std::string root = fixture().folder + "/lookup";
    writeBytes(root + "/c/Data/World.txt", "w");
    LookupFiles files(root);
    if (!files.ready) {
        state.SkipWithError("file access did not start");
        return;
    }
    for (auto _ : state) {
        if (!cached) {
            // Purging before each lookup forces the full search, and the purge itself is timed
            // with it. In the cached case only the first lookup can find the cache empty.
            files.purgeCachedEntries();
        }
        benchmark::DoNotOptimize(files.fullPathForFilename("Data/World.txt"));
    }
}
BENCHMARK(BM_FullPathForFilename)->Arg(1)->Arg(0)->ArgName("cached");

}  // namespace

namespace {

// What every sound file opened by the sound engine pays: a fresh handle.
void BM_OpenHandle(benchmark::State& state)
{
    const std::string& archive = fixture().many;
    for (auto _ : state) {
        // No entry is opened or read, so the time is that of the archive handle alone.
        gx::unzFile zip = gx::unzOpen(archive.c_str());
        benchmark::DoNotOptimize(zip);
        gx::unzClose(zip);
    }
}
BENCHMARK(BM_OpenHandle)->Unit(benchmark::kMicrosecond);

}  // namespace
