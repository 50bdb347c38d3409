// Opening a speech box with a 200-letter line: the speaker found, the text
// wrapped and laid out in the game's own font, the reveal of every letter
// and its voice scheduled (goal: at most 1 ms of CPU in a Release build;
// "cpu_" counters are this thread's CPU time, the others wall time). In the
// same run a baseline: the same text laid out in one plain label, the
// layout's share of that. Also one frame of a running reveal: the actions of
// its letters stepped by 1/60 s. The fonts are baked here from the
// repository's recipes. Needs a display: run under `scripts/with-xvfb.sh`
// with LIBGL_ALWAYS_SOFTWARE=1.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPlayStage.h"
#include "StepTimes.h"
#include "components/DialogueComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "halvaron_assets/FontBaker.h"
#include "look/Kit_labels.h"
#include "platform/GXFileUtils.h"
#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXAutoreleasePool.h"
#include "play/GameScene.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "text/GXLabel.h"

namespace {

// 200 letters of a character's speech.
const std::string kLine =
    "Voz: The river keeps its own counsel, but it remembers every boat. Walk the bank until the reeds "
    "part, then wait for the heron. When it lifts, the ford is shallow enough to cross.";

struct Stage : BenchPlayStage {
    uint32_t speaker = 0;

    Stage() : BenchPlayStage("halvaron-dialoguebench")
    {
        if (!ready) {
            return;
        }
        speaker = Entity::create();
        Entity::addComponent(NameComponent::cid, speaker, new NameComponent("Voz"));
        Entity::addComponent(PositionComponent::cid, speaker, new PositionComponent(gx::Vec2(200, 100)));
        auto* box = new DialogueComponent();
        box->active = true;
        box->font = kFont;
        box->textColor = gx::Color3B::WHITE;
        box->boxColor = gx::Color3B::BLUE;
        box->sounds = {"DialogueA.wav", "DialogueA.wav", "DialogueA.wav"};
        Entity::addComponent(DialogueComponent::cid, speaker, box);
        ready = Anims::dialogue(kLine, true) > 0;
    }
};

Stage& stage()
{
    static Stage made;
    return made;
}

// What the frame's end does between two opens: the objects given up to the
// pool are freed. Without it every open's letters stay, the heap only grows
// and each open pays for fresh pages.
void endFrame(benchmark::State& state)
{
    state.PauseTiming();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    state.ResumeTiming();
}

double microsecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_DialogueOpen(benchmark::State& state)
{
    if (!stage().ready) {
        state.SkipWithError("no GL context or fonts");
        return;
    }
    std::vector<double> times;
    std::vector<double> cpu;
    for (auto _ : state) {
        const double cpuStart = threadCpuMicros();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Anims::dialogue(kLine, true));
        times.push_back(microsecondsSince(start));
        cpu.push_back(threadCpuMicros() - cpuStart);
        endFrame(state);
    }
    reportStepTimes(state, times);
    reportStepTimes(state, cpu, "cpu_");
}
BENCHMARK(BM_DialogueOpen)->Unit(benchmark::kMicrosecond);

// Baseline: the wrapped text laid out once in a label of the same font.
void BM_DialogueLayoutOnly(benchmark::State& state)
{
    if (!stage().ready) {
        state.SkipWithError("no GL context or fonts");
        return;
    }
    std::string text = Anims::splitSpeaker(kLine).text;
    Anims::wrapDialogue(text, Anims::kDialogueWords);
    gx::Layer* world = GameScene::getMainLayer();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gx::Label* label = Kit::label(world, kFont, text, gx::Vec2(7, 7), gx::Vec2::ZERO, 5001);
        label->updateContent();
        times.push_back(microsecondsSince(start));
        label->removeFromParentAndCleanup(true);
        endFrame(state);
    }
    reportStepTimes(state, times);
}
BENCHMARK(BM_DialogueLayoutOnly)->Unit(benchmark::kMicrosecond);

// One frame of a reveal in progress: every letter's fade and voice action
// stepped; a new line starts whenever the last one has been revealed.
void BM_DialogueRevealFrame(benchmark::State& state)
{
    if (!stage().ready) {
        state.SkipWithError("no GL context or fonts");
        return;
    }
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    float left = Anims::dialogue(kLine, true);
    std::vector<double> times;
    for (auto _ : state) {
        if (left <= 0) {
            state.PauseTiming();
            left = Anims::dialogue(kLine, true);
            gx::PoolManager::getInstance()->getCurrentPool()->clear();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        scheduler->update(1.0f / 60);
        times.push_back(microsecondsSince(start));
        left -= 1.0f / 60;
    }
    reportStepTimes(state, times);
}
BENCHMARK(BM_DialogueRevealFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
