// Bitmap-font labels: the layout and quad rebuild of a 400-character dialogue
// text wrapped at 200 points (goal: at most 100 us in a Release build),
// against the same text laid out on one line; setString on 20 head-up labels
// per frame; and 100 labels of one font visited and drawn, with the draw
// calls per frame as a counter (goal: 1). The font is made here: 95 printable
// ASCII glyphs in 6 x 10 cells of one page. Needs a display: run under
// `scripts/with-xvfb.sh` with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/GXGLViewImpl-desktop.h"
#include "platform/GXImage.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "text/GXLabel.h"

namespace {

const char* const kDialogue =
    "The old keeper leans on his staff and studies you for a long while. \"So the tower woke again, and "
    "the bells rang under the lake. I had hoped to be gone before that day came. Listen well: the three "
    "gates open only to the one who carries the lantern, and the lantern burns only where the wind cannot "
    "reach it. Go east past the broken bridge, climb where the ivy grows thick, and do not trust the "
    "statues that smile. When you find the lantern, come back to me.\" He turns away.";

struct Fonts {
    std::string dir = (std::filesystem::temp_directory_path() / ("halvaron-labelbench-" + std::to_string(getpid()))).string();
    std::string font;

    ~Fonts()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    Fonts()
    {
        std::filesystem::create_directories(dir);
        gx::Director* director = gx::Director::getInstance();
        if (director->getOpenGLView() == nullptr) {
            gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 64, 64), 1.0f);
            if (view == nullptr) {
                return;
            }
            director->setOpenGLView(view);
        }
        // 95 cells of 6 x 10 in rows of 16 on a 128 x 64 page.
        const int w = 128, h = 64;
        std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 255);
        auto* image = new gx::Image();
        const bool saved = image->initWithRawData(bytes.data(), static_cast<ssize_t>(bytes.size()), w, h, 8, false) &&
                           image->saveToFile(dir + "/bench.png", false);
        image->release();
        if (!saved) {
            return;
        }
        std::string fnt = "common lineHeight=12 base=10 scaleW=128 scaleH=64 pages=1\npage id=0 file=\"bench.png\"\n";
        for (int code = 32; code < 127; ++code) {
            const int cell = code - 32;
            char line[160];
            std::snprintf(line, sizeof(line),
                          "char id=%d x=%d y=%d width=%d height=10 xoffset=0 yoffset=1 xadvance=%d\n", code,
                          (cell % 16) * 8, (cell / 16) * 10, code == 32 ? 0 : 6, code == 32 ? 4 : 7);
            fnt += line;
        }
        std::ofstream(dir + "/bench.fnt") << fnt;
        font = dir + "/bench.fnt";
    }
};

Fonts& fonts()
{
    static Fonts f;
    return f;
}

// Layout plus quads of the dialogue text; the text alternates between two
// versions so each iteration lays it out anew.
void layoutDialogue(benchmark::State& state, float wrapWidth)
{
    if (fonts().font.empty()) {
        state.SkipWithError("no GL context or font");
        return;
    }
    gx::Label* label = gx::Label::createWithBMFont(fonts().font, kDialogue);
    label->retain();
    label->setMaxLineWidth(wrapWidth);
    const std::string texts[2] = {kDialogue, std::string(kDialogue).replace(0, 3, "An ")};
    int frame = 0;
    for (auto _ : state) {
        label->setString(texts[++frame % 2]);
        label->updateContent();
        benchmark::DoNotOptimize(label->getContentSize());
    }
    state.counters["lines"] = static_cast<double>(label->getStringNumLines());
    label->release();
}

void BM_DialogueWrappedAt200(benchmark::State& state)
{
    layoutDialogue(state, 200);
}
BENCHMARK(BM_DialogueWrappedAt200);

// Baseline: the same text on one line (no wrapping decisions).
void BM_DialogueOneLine(benchmark::State& state)
{
    layoutDialogue(state, 0);
}
BENCHMARK(BM_DialogueOneLine);

// A frame of the head-up display: 20 labels get a new number each and are
// laid out, as their next visit would.
void BM_HudSetString(benchmark::State& state)
{
    if (fonts().font.empty()) {
        state.SkipWithError("no GL context or font");
        return;
    }
    std::vector<gx::Label*> labels;
    for (int i = 0; i < 20; ++i) {
        labels.push_back(gx::Label::createWithBMFont(fonts().font, "0"));
        labels.back()->retain();
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < labels.size(); ++i) {
            labels[i]->setString(std::to_string(frame * 37 + static_cast<int>(i)));
            labels[i]->updateContent();
        }
    }
    for (gx::Label* label : labels) {
        label->release();
    }
}
BENCHMARK(BM_HudSetString);

// 100 labels of one font visited and drawn; one draw call is the goal.
void BM_HundredLabelsDrawn(benchmark::State& state)
{
    if (fonts().font.empty()) {
        state.SkipWithError("no GL context or font");
        return;
    }
    gx::Director* director = gx::Director::getInstance();
    gx::Node* root = gx::Node::create();
    root->retain();
    for (int i = 0; i < 100; ++i) {
        gx::Label* label = gx::Label::createWithBMFont(fonts().font, "Health 12/12");
        label->setPosition(gx::Vec2(static_cast<float>(i % 10) * 6, static_cast<float>(i / 10) * 6));
        root->addChild(label);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    gx::Renderer* renderer = director->getRenderer();
    director->loadIdentityMatrix(gx::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    uint64_t batches = 0;
    for (auto _ : state) {
        renderer->clearDrawStats();
        root->visit(renderer, gx::Mat4::IDENTITY, 1);
        renderer->render();
        batches = renderer->getDrawnBatches();
    }
    state.counters["draw_calls"] = static_cast<double>(batches);
    root->release();
}
BENCHMARK(BM_HundredLabelsDrawn);

}  // namespace
