// One director frame with a typical load: 1,000 per-frame targets, 1,000 timers
// and 1,000 objects autoreleased during the frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/GXGLView.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXDirector.h"
#include "runtime/GXScheduler.h"
#include "scene/GXScene.h"

namespace {

// A view with no window.
class NullGLView : public gx::GLView {
public:
    static NullGLView* create()
    {
        auto* view = new NullGLView();
        view->setFrameSize(420, 240);
        view->autorelease();
        return view;
    }
    void end() override
    {
        // The flag is cleared first because release() may free the object, after which no member
        // may be touched.
        _ready = false;
        release();
    }
    bool isOpenGLReady() override { return _ready; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

private:
    bool _ready = true;
};

struct Payload : gx::Ref {
};

void runFrames(benchmark::State& state, int count)
{
    gx::Director* director = gx::Director::getInstance();
    director->setOpenGLView(NullGLView::create());
    director->runWithScene(gx::Scene::create());

    // Only the addresses of these elements are used, as one key per target; the vector never
    // grows, so they stay put.
    std::vector<int> targets(static_cast<size_t>(count));
    gx::Scheduler* scheduler = director->getScheduler();
    long calls = 0;
    for (int i = 0; i < count; ++i) {
        void* target = &targets[static_cast<size_t>(i)];
        // The priority i % 3 - 1 cycles through -1, 0 and 1: target 0 gets -1, target 2 gets 1,
        // target 3 gets -1 again. Both callbacks hold calls by reference, so neither may run once
        // this function has returned.
        scheduler->schedulePerFrame(
            [&calls](float) {
                ++calls;
                (new Payload())->autorelease();  // each update makes one short-lived object
            },
            target, i % 3 - 1, false);
        scheduler->schedule([&calls](float) { ++calls; }, target, 0.0f, false, "timer");
    }
    // One frame runs untimed, so first-frame work stays out of the measurement.
    director->mainLoop();
    for (auto _ : state) {
        director->mainLoop();
    }
    benchmark::DoNotOptimize(calls);
    director->end();
    director->mainLoop();
}

void BM_DirectorFrame(benchmark::State& state)
{
    // Arg 0 schedules nothing and gives the cost of a bare frame.
    runFrames(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_DirectorFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
