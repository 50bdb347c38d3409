#pragma once
// Running whole director frames at a chosen pace and reading pixels back from
// inside them: a clock the test advances by hand, and a probe (installed as
// the director's notification node) that reads pixels after the scene has
// been drawn, whatever the event dispatcher lets through.

#include <GL/glew.h>

#include <sys/time.h>

#include <array>
#include <vector>

#include "PixelWindow.h"
#include "renderer/GXRenderCommand.h"
#include "renderer/GXRenderer.h"
#include "runtime/GXDirector.h"
#include "scene/GXNode.h"

namespace gltest {

// The wall clock the director reads while a FrameClock is alive.
class FrameClock {
public:
    FrameClock()
    {
        now() = {5000, 0};
        gx::Director::setClock(&FrameClock::read);
    }
    ~FrameClock() { gx::Director::setClock(nullptr); }

    // Moves the clock on, then runs one frame.
    static void frame(float seconds)
    {
        long total = now().tv_usec + static_cast<long>(seconds * 1e6f + 0.5f);
        now().tv_sec += total / 1000000;
        now().tv_usec = total % 1000000;
        gx::Director::getInstance()->mainLoop();
    }

private:
    static struct timeval& now()
    {
        static struct timeval value = {5000, 0};
        return value;
    }
    static bool read(struct timeval* out)
    {
        *out = now();
        return true;
    }
};

// Reads the given pixels at the end of every frame's drawing.
class PixelProbe : public gx::Node {
public:
    static PixelProbe* create(std::vector<std::array<int, 2>> points)
    {
        auto* probe = new PixelProbe();
        probe->init();
        probe->_points = std::move(points);
        probe->autorelease();
        return probe;
    }
    void draw(gx::Renderer* renderer, const gx::Mat4&, uint32_t) override
    {
        _command.init(1e9f);
        _command.func = [this] {
            seen.clear();
            for (const auto& point : _points) {
                seen.push_back(pixelAt(point[0], point[1]));
            }
        };
        renderer->addCommand(&_command);
    }

    std::vector<Rgba> seen;

private:
    std::vector<std::array<int, 2>> _points;
    gx::CustomCommand _command;
};

}  // namespace gltest
