// The fonts command from clean over the game's real recipes, with strings
// files the size of finished Japanese and Chinese (traditional)
// translations: 2,136 kanji in one and 2,500 hanzi in the other, 1,136 of
// them shared, so the ideographic font holds 3,500 of them beside its kana,
// punctuation and Latin letters. The baseline is the same bake for the
// strings that ship today (English alone).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchScratch.h"
#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/FontBaker.h"
#include "halvaron_assets/FontFace.h"

namespace {

// The source tree, from the fixtures folder the benchmarks are given.
const std::string kSource = std::string(HALVARON_FIXTURES_DIR) + "/../..";
const std::string kIdeographs = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::string utf8(uint32_t code)
{
    std::string out;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

// A strings file of the ideographs [from, to) in lines of 40.
std::string stringsOf(const std::vector<uint32_t>& codes, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i) {
        if ((i - from) % 40 == 0) {
            text += (i == from ? "" : "\n") + std::string("line") + std::to_string(i) + "  ";
        }
        text += utf8(codes[i]);
    }
    return text + "\n";
}

bool writeStrings(const std::string& folder, bool ideographic)
{
    std::string english, error;
    if (!assets::readWhole(kSource + "/assets/data/Strings-en.txt", english) ||
        !assets::writeIfChanged(folder + "/Strings-en.txt", english, error)) {
        return false;
    }
    if (!ideographic) {
        return true;
    }
    // The first 3,500 ideographs the face draws, in code order.
    assets::FontFace face;
    if (!face.open(kIdeographs, 32, true, error)) {
        return false;
    }
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x4E00; c < 0xA000 && codes.size() < 3500; ++c) {
        if (face.has(c)) {
            codes.push_back(c);
        }
    }
    return codes.size() == 3500 &&
           assets::writeIfChanged(folder + "/Strings-jp.txt", stringsOf(codes, 0, 2136), error) &&
           assets::writeIfChanged(folder + "/Strings-tw.txt", stringsOf(codes, 1000, 3500), error);
}

void bake(benchmark::State& state, bool ideographic)
{
    benchsupport::Scratch scratch("fonts");
    if (!scratch.ok() || !writeStrings(scratch.file("data"), ideographic)) {
        state.SkipWithError("cannot write the strings files");
        return;
    }
    std::vector<assets::FontReport> reports;
    std::string error;
    int run = 0;
    for (auto _ : state) {
        // A new output folder each time: every file is written.
        const std::string out = scratch.file("out" + std::to_string(run++));
        if (!assets::buildFonts(kSource + "/assets/fonts/fonts.txt", scratch.file("data"), out, reports, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    size_t glyphs = 0;
    for (const assets::FontReport& font : reports) {
        glyphs += font.glyphs;
        if (font.name == "source_han_sans_32") {
            state.counters["ideographic_glyphs"] = static_cast<double>(font.glyphs);
            state.counters["ideographic_page_w"] = font.width;
            state.counters["ideographic_page_h"] = font.height;
        }
    }
    state.counters["glyphs"] = static_cast<double>(glyphs);
}

void BM_FontsShippedStrings(benchmark::State& state)
{
    bake(state, false);
}

void BM_FontsWithJapaneseAndChinese(benchmark::State& state)
{
    bake(state, true);
}

}  // namespace

BENCHMARK(BM_FontsShippedStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontsWithJapaneseAndChinese)->Unit(benchmark::kMillisecond);
