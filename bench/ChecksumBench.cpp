// The start-up asset checksum over a set shaped like the shipped one: 244
// content files (texts, sheets, fonts; a few KiB each, every one hashed over
// the full 262144-byte window) and 550 size-only files (sounds, banks,
// images). It blocks start-up, whose whole goal is 0.5 s. The baseline is one
// content file, the unit the set's cost is made of.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "services/Kit_checksum.h"

namespace {

constexpr int kContentFiles = 244;
constexpr int kSizeOnlyFiles = 550;

// The set in a folder of its own, removed at exit.
struct FixtureSet {
    FixtureSet()
    {
        char pattern[] = "/tmp/halvaron-checksum-XXXXXX";
        root = std::string(mkdtemp(pattern)) + "/";
        std::filesystem::create_directories(root + "Assets/Data");
        std::filesystem::create_directories(root + "Assets/Sounds");
        for (int i = 0; i < kContentFiles; ++i) {
            add("Assets/Data/File" + std::to_string(i) + ".txt",
                std::string(static_cast<size_t>(2048 + 37 * i), static_cast<char>('a' + i % 26)));
        }
        for (int i = 0; i < kSizeOnlyFiles; ++i) {
            add("Assets/Sounds/Sound" + std::to_string(i) + ".ogg", std::string(static_cast<size_t>(512 + i), 's'));
        }
    }
    ~FixtureSet() { std::filesystem::remove_all(root); }
    void add(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root + name, std::ios::binary) << bytes;
        list.push_back(name);
    }
    std::string root;
    std::vector<std::string> list;
};

FixtureSet& fixture()
{
    static FixtureSet set;
    return set;
}

void BM_ChecksumOneContentFile(benchmark::State& state)
{
    const std::vector<std::string> one = {fixture().list.front()};
    const std::string& root = fixture().root;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kit::checksumFiles(one, root));
    }
}
BENCHMARK(BM_ChecksumOneContentFile)->Unit(benchmark::kMillisecond);

void BM_ChecksumStartupSet(benchmark::State& state)
{
    const std::string& root = fixture().root;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kit::checksumFiles(fixture().list, root));
    }
}
BENCHMARK(BM_ChecksumStartupSet)->Unit(benchmark::kMillisecond);

}  // namespace
