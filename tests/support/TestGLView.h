#pragma once
// A GL view for headless tests: it counts polls and swaps and asks to close
// after a given number of frames. It opens no window and has no GL context.

#include <functional>

#include "platform/GXGLView.h"

namespace testsupport {

class TestGLView : public gx::GLView {
public:
    static TestGLView* create(int framesBeforeClose, float width = 420, float height = 240)
    {
        auto* view = new TestGLView(framesBeforeClose);
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    // Like a window's end: stops answering as ready and drops the director's reference.
    void end() override
    {
        ++ends;
        _ready = false;
        release();
    }
    bool isOpenGLReady() override { return _ready; }
    void swapBuffers() override
    {
        ++swaps;
        if (onSwap) {
            onSwap();
        }
    }
    void setIMEKeyboardState(bool) override {}
    bool windowShouldClose() override { return !_ready || (closeAfter >= 0 && swaps >= closeAfter); }
    void pollEvents() override { ++polls; }

    int polls = 0;
    int swaps = 0;
    int ends = 0;
    int closeAfter;
    std::function<void()> onSwap;

private:
    explicit TestGLView(int framesBeforeClose) : closeAfter(framesBeforeClose) {}
    bool _ready = true;
};

}  // namespace testsupport
