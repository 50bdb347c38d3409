#pragma once
// The ship intro: ships cross a star field for 26.122 s while the
// "presents" line types itself out; it ends in the title screen, and a key
// after the first 0.909 s skips to it. Made by Game's launch, the preview
// and the title's restart, which add it to the run's one scene.
// Main thread only.

#include <string>

#include "front/SceneLayer.h"

namespace gx {
class Label;
}

class IntroLayer : public SceneLayer {
public:
    IntroLayer();
    ~IntroLayer() override;
    static IntroLayer* create();
    void update(float dt) override;
    void forceRestart() override {}

    static constexpr double kIgnoreKeysSeconds = 0.909;
    static constexpr double kLineSeconds = 12.25;
    static constexpr float kSeconds = 26.122f;
    // The first characters of the text shown e seconds in: the whole text
    // types in about 8.6 s whatever its length, the first at once, one
    // more after the first blank. Cut at character boundaries.
    static std::string typedText(const std::string& text, double e);

    double startTime = 0;
    gx::Label* presentsLabel = nullptr;
    std::string presentsText;
    // The typed line's two moments are logged once each: when its last
    // letter shows, and when it goes (a slow first frame shortens the time
    // between them; the log tells how long it was read).
    bool lineTyped = false;
    bool lineGone = false;
};
