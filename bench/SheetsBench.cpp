// The sheets command over a made-up art tree the size of a finished game:
// 17 sheets of 160 drawn frames each (8 to 48 pixels a side, a third with
// transparent borders) plus recipes (a 16-turn rotation, a recoloured
// family, noise and tiles), about 3,300 frames in all. Built from clean
// (nothing in the output folder) against the up-to-date run that only
// checks the sources (the case of a build with no art change).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "BenchScratch.h"
#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/SheetBuilder.h"

namespace {

const int kDrawnFrames = 160;

// A failed write is only printed: the caller isn't told, and the rest of the tree is still
// written.
void put(const std::string& path, const std::string& text)
{
    std::string error;
    if (!assets::writeIfChanged(path, text, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
}

void writeTree(const std::string& root)
{
    put(root + "/palettes/base.pal", "k #000000\nw #ffffff\nr #c03020\ng #30a040\nb #3040c0\n");
    put(root + "/palettes/night.pal", "k #000010\nw #8080a0\nr #401020\ng #103020\nb #101040\n");
    // The fixed seed and the plain % on the generator's output give the same tree on every run, so
    // timings can be compared. Any added or removed draw shifts all the frames after it.
    std::mt19937 random(11);
    const std::string ink = "kwrgb";
    for (const std::string& sheet : assets::sheetNames()) {
        std::string art = "palette\nuse base\n\n";
        for (int i = 0; i < kDrawnFrames; ++i) {
            // The remainder is 0 to 40, hence sides of 8 to 48.
            const int w = 8 + int(random() % 41), h = 8 + int(random() % 41);
            // Even the smallest frame keeps some ink: 8 pixels less 3 on both sides leaves 2.
            const int border = i % 3 == 0 ? 3 : 0;
            art += "frame " + sheet + "Thing" + std::to_string(i) + "x.png\n";
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const bool edge = x < border || y < border || x >= w - border || y >= h - border;
                    // Letters in ink must be keys of both palettes above. Border pixels draw no
                    // random number.
                    art += edge ? '.' : ink[random() % ink.size()];
                }
                art += '\n';
            }
            art += '\n';
        }
        // The blade is 24 by 24 (10 + 4 + 10 across) and is the source the rotate recipe below
        // names.
        art += "frame " + sheet + "Blade.png\n";
        for (int y = 0; y < 24; ++y) {
            art += std::string(size_t(10), '.') + "rwwr" + std::string(size_t(10), '.') + "\n";
        }
        art += "\nframe " + sheet + "Walk0.png\n..rr..\n.rggr.\nrbbbbr\n\nframe " + sheet +
               "Walk1.png\n..rr..\n.rggr.\n.rbbr.\n";
        put(root + "/" + sheet + "/Things.art", art);
        // These recipes refer to frames by name: Blade and Walk0/Walk1 from Things.art, and Ground
        // from the noise recipe just above the tiles one. Renaming a frame means changing both
        // places. Ground's 128 by 64 holds 8 x 4 = 32 tiles of 16 by 16.
        put(root + "/" + sheet + "/More.gen",
                               "rotate " + sheet + "Spin##.png\nsource " + sheet + "Blade.png\ncount 16\n\n" +
                                   "recolour " + sheet + "NightWalk#.png\nsource " + sheet +
                                   "Walk#.png\npalettes base night\n\n" + "noise " + sheet +
                                   "Ground.png\nsize 128 64\nseed 5\ncell 8\nfrom #203020\nto #60a060\n\n" +
                                   "tiles " + sheet + "Cut#.png\nsource " + sheet + "Ground.png\nsize 16 16\n");
    }
    std::string icon = "palette\nb #203040\n\nframe icon.png\n";
    for (int y = 0; y < 64; ++y) {
        icon += std::string(64, 'b') + "\n";
    }
    put(root + "/icon.art", icon);
}

void run(benchmark::State& state, bool clean)
{
    benchsupport::Scratch dir("sheets");
    if (!dir.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    writeTree(dir.file("art"));
    std::vector<assets::SheetReport> reports;
    std::string error;
    // The up-to-date case needs one untimed build first, so that the timed calls find their output
    // in place.
    if (!clean && !assets::buildSheets(dir.file("art"), dir.file("out"), dir.file("icon.png"), reports, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (clean) {
            state.PauseTiming();
            // Deleting is kept out of the timing. On the first pass the folder may not exist yet,
            // which remove_all accepts.
            std::filesystem::remove_all(dir.file("out"));
            state.ResumeTiming();
        }
        if (!assets::buildSheets(dir.file("art"), dir.file("out"), dir.file("icon.png"), reports, error)) {
            // SkipWithError doesn't leave the loop by itself, so the return is needed.
            state.SkipWithError(error.c_str());
            return;
        }
    }
    size_t frames = 0;
    double fill = 0;
    for (const assets::SheetReport& report : reports) {
        frames += report.frames;
        // Adds up to the plain mean over sheets, whatever their frame counts: fills of 0.8 and 0.6
        // give 0.4 + 0.3 = 0.7. With no reports the division is never reached.
        fill += report.fill / double(reports.size());
    }
    state.counters["frames"] = double(frames);
    state.counters["fill"] = fill;
}

void BM_SheetsFromClean(benchmark::State& state)
{
    run(state, true);
}
BENCHMARK(BM_SheetsFromClean)->Unit(benchmark::kMillisecond);

void BM_SheetsUpToDate(benchmark::State& state)
{
    run(state, false);
}
BENCHMARK(BM_SheetsUpToDate)->Unit(benchmark::kMillisecond);

}  // namespace
