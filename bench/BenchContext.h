#pragma once
// A small window for benchmarks that draw or build scenes: the director's
// view, made once and kept for the run. False when no display is there
// (run them under scripts/with-xvfb.sh).

#include "platform/GXGLViewImpl-desktop.h"
#include "runtime/GXDirector.h"

inline bool benchContext()
{
    gx::Director* director = gx::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("Halvaron bench", gx::Rect(0, 0, 64, 64), 1.0f);
        if (view == nullptr) {
            return false;
        }
        director->setOpenGLView(view);
    }
    return true;
}
