// Reading and writing tree text at the size of a large data file or save.
#include <benchmark/benchmark.h>

#include <string>

#include "base/Kit.h"
#include "base/ValTree.h"

namespace {

// About 2 MB of entity-like data: nested blocks, comments, blank lines and
// values of a few words, drawn from the seeded table so every run is equal.
const std::string& sampleText()
{
    // Built once, on the first call, and shared by the three benchmarks; each calls this before
    // its timed loop, so building the text is not timed.
    static const std::string text = [] {
        static const char* const kWords[] = {"bat", "slime", "fire", "ice", "door", "key", "12", "0.5", "-3", "1,2,3"};
        seedDrands(42);
        std::string out;
        int entity = 0;
        // The size is checked only between entities, so the text runs slightly past 2,000,000
        // bytes but always ends on a whole entity.
        while (out.size() < 2 * 1000 * 1000) {
            out += "// entity " + std::to_string(entity) + "\n";
            out += "entity" + std::to_string(entity++) + "  " + kWords[drandu(10)] + "\n";
            for (int part = 0; part < 6; ++part) {
                out += "\tpart" + std::to_string(part) + "  " + kWords[drandu(10)] + " " + kWords[drandu(10)] + "\n";
                // Counts down: a draw of 3 writes value3, value2 and value1, and a draw of 0
                // leaves the part without children.
                for (int leaf = static_cast<int>(drandu(4)); leaf > 0; --leaf) {
                    out += "\t\tvalue" + std::to_string(leaf) + "  " + kWords[drandu(10)] + "  // note\r\n";
                }
            }
            out += "\n";
        }
        return out;
    }();
    return text;
}

void BM_ValTreeParse(benchmark::State& state)
{
    const std::string& text = sampleText();
    for (auto _ : state) {
        // A fresh tree each pass, so its construction and destruction are timed along with the
        // parse.
        ValTree tree;
        tree.parseData(text);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ValTreeParse)->Unit(benchmark::kMillisecond);

void BM_ValTreeWrite(benchmark::State& state)
{
    ValTree tree;
    tree.parseData(sampleText());
    std::string out;
    // An untimed write, to get the output's length for the byte rate.
    tree.write(out);
    const size_t size = out.size();
    for (auto _ : state) {
        tree.write(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ValTreeWrite)->Unit(benchmark::kMillisecond);

void BM_ValTreeQuery(benchmark::State& state)
{
    ValTree tree;
    tree.parseData(sampleText());
    // Parts are numbered 0 to 5, so part5 is its entity's last part and part9 never exists.
    const std::string hit = "entity100.part5";
    const std::string miss = "entity100.part9.value1";
    for (auto _ : state) {
        // Taking the address keeps the lookup's result in use without copying the subtree.
        benchmark::DoNotOptimize(&tree.query(hit));
        benchmark::DoNotOptimize(&tree.query(miss));
    }
}
BENCHMARK(BM_ValTreeQuery);

}  // namespace
