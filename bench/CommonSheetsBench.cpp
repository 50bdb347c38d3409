// The shared profile's six sheets, read from a built archive as the game
// reads them at launch (through its archive file access): the whole load as
// addSpriteFramesWithFile does it, one sheet after the other (and the
// hero's sheet the same way, as a game starts), as a profile loads them
// (every list first, the pages decoded ahead side by side), and the same
// load cut into its passes, each over all six sheets, to show where the time
// goes: reading the lists out of the archive, reading them straight into
// frame records (as the game does; the general property-list reader, which
// it used before, as pass 6), reading the pages, decoding them, making their
// textures, and adding the frames (from the lists' text: their reading
// again, then the frames).
// Each iteration starts from empty frame and texture caches.
// Arg 0 reads the build's own archive; arg 1 the archive named by
// HALVARON_BASELINE_ARCHIVE (say, one built before a change), skipped when
// unset, so both are timed in one run.
// Needs a display: run under `scripts/with-xvfb.sh` with
// LIBGL_ALWAYS_SOFTWARE=1, from a Release build that has built its archive
// (`--target assets`).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchContext.h"
#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "scene/GXSheetList.h"
#include "scene/GXSpriteFrameCache.h"
#include "services/FileUtilsZip.h"

namespace {

const std::vector<std::string> kSheets = {"Hud.plist",      "Buttons.plist", "Backgrounds.plist",
                                          "32.plist",       "NoShadow.plist", "Shadow.plist"};

// The archive of the arg installed as the game installs it; false when
// there is no display or no such archive.
bool archiveReady(benchmark::State& state)
{
    static const bool display = benchContext();
    static int installed = -1;
    const int which = static_cast<int>(state.range(0));
    if (!display) {
        return false;
    }
    if (which == installed) {
        return true;
    }
    const char* baseline = std::getenv("HALVARON_BASELINE_ARCHIVE");
    if (which == 1 && baseline == nullptr) {
        return false;
    }
    auto* files = new FileUtilsZip(which == 0 ? std::string(HALVARON_BINARY_DIR) + "/Assets.zp" : baseline);
    if (!files->init() || !files->loadFiles()) {
        delete files;
        return false;
    }
    gx::FileUtils::setDelegate(files);
    installed = which;
    return true;
}

void emptyCaches()
{
    gx::SpriteFrameCache::destroyInstance();
    gx::Director::getInstance()->getTextureCache()->removeAllTextures();
}

// Times load from empty caches each time.
void timeLoads(benchmark::State& state, const std::function<void()>& load)
{
    if (!archiveReady(state)) {
        state.SkipWithError("no display or no such archive");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        emptyCaches();
        state.ResumeTiming();
        load();
        benchmark::DoNotOptimize(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("x"));
    }
    emptyCaches();
}

// Loads the sheets one after the other as Profile::loadSpritesheet does.
void loadSheets(benchmark::State& state, const std::vector<std::string>& sheets)
{
    timeLoads(state, [&sheets] {
        for (const std::string& sheet : sheets) {
            gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
    });
}

void BM_CommonSheetsLoad(benchmark::State& state)
{
    loadSheets(state, kSheets);
}
BENCHMARK(BM_CommonSheetsLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The six as a profile loads them whole (a start straight into play):
// every list read first, so the pages decode side by side on threads of
// their own, then each sheet's texture and frames. Its processor time is
// the main thread's; the wall time includes waiting for the decodings.
void BM_CommonSheetsLoadAhead(benchmark::State& state)
{
    timeLoads(state, [] {
        gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
        std::vector<std::unique_ptr<gx::SpriteFrameCache::Loading>> loadings;
        for (const std::string& sheet : kSheets) {
            loadings.push_back(std::make_unique<gx::SpriteFrameCache::Loading>(sheet, 500));
            (void)frames->stepLoading(*loadings.back());
        }
        for (const auto& loading : loadings) {
            while (frames->stepLoading(*loading)) {
            }
        }
    });
}
BENCHMARK(BM_CommonSheetsLoadAhead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The hero's own sheet, loaded as a game starts.
void BM_VodSheetLoad(benchmark::State& state)
{
    loadSheets(state, {"Vod.plist"});
}
BENCHMARK(BM_VodSheetLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The passes one at a time, over all six sheets (second arg: 0 read the
// lists, 1 read them straight, 2 read the pages, 3 decode them, 4 make
// textures, 5 read the lists and add their frames, 6 parse the lists as
// property lists).
void BM_CommonSheetsPass(benchmark::State& state)
{
    if (!archiveReady(state)) {
        state.SkipWithError("no display or no such archive");
        return;
    }
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const int pass = static_cast<int>(state.range(1));
    std::vector<gx::Data> lists;
    std::vector<gx::Data> pages;
    for (const std::string& sheet : kSheets) {
        lists.push_back(files->getDataFromFile(sheet));
        pages.push_back(files->getDataFromFile(sheet.substr(0, sheet.size() - 6) + ".png"));
    }
    std::vector<gx::Image*> images;
    for (size_t i = 0; i < kSheets.size(); ++i) {
        images.push_back(new gx::Image());
        if (!images.back()->initWithImageData(pages[i].getBytes(), pages[i].getSize())) {
            state.SkipWithError("a page does not decode");
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        emptyCaches();
        std::vector<gx::Texture2D*> textures;
        if (pass == 5) {
            for (gx::Image* image : images) {
                textures.push_back(new gx::Texture2D());
                (void)textures.back()->initWithImage(image);
            }
        }
        state.ResumeTiming();
        for (size_t i = 0; i < kSheets.size(); ++i) {
            switch (pass) {
            case 0:
                benchmark::DoNotOptimize(files->getDataFromFile(kSheets[i]).getSize());
                break;
            case 1: {
                gx::SheetList list;
                benchmark::DoNotOptimize(
                    list.read(reinterpret_cast<const char*>(lists[i].getBytes()), static_cast<size_t>(lists[i].getSize())));
                break;
            }
            case 6:
                benchmark::DoNotOptimize(files->getValueMapFromData(
                    reinterpret_cast<const char*>(lists[i].getBytes()), static_cast<int>(lists[i].getSize())));
                break;
            case 2:
                benchmark::DoNotOptimize(
                    files->getDataFromFile(kSheets[i].substr(0, kSheets[i].size() - 6) + ".png").getSize());
                break;
            case 3: {
                auto* image = new gx::Image();
                benchmark::DoNotOptimize(image->initWithImageData(pages[i].getBytes(), pages[i].getSize()));
                image->release();
                break;
            }
            case 4: {
                auto* texture = new gx::Texture2D();
                benchmark::DoNotOptimize(texture->initWithImage(images[i]));
                texture->release();
                break;
            }
            default:
                gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFileContent(
                    std::string(reinterpret_cast<const char*>(lists[i].getBytes()), static_cast<size_t>(lists[i].getSize())),
                    textures[i]);
                break;
            }
        }
        state.PauseTiming();
        for (gx::Texture2D* texture : textures) {
            texture->release();
        }
        state.ResumeTiming();
    }
    for (gx::Image* image : images) {
        image->release();
    }
    emptyCaches();
}
BENCHMARK(BM_CommonSheetsPass)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
