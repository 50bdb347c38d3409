#pragma once
// The first screen at launch without a game pad, or with changed assets: a
// drifting sand backdrop under a turning colour gradient, and either a
// cycling picture of game pads with a question mark or, after a failed
// checksum, a page that says the data was changed. A key after the first
// 1.618 s fades to the intro; earlier keys are swallowed.
// Made by Game's launch, which adds it to the run's one scene.
// Main thread only.

#include <string>
#include <vector>

#include "front/SceneLayer.h"

class PreviewLayer : public SceneLayer {
public:
    PreviewLayer();
    static PreviewLayer* create();
    void update(float dt) override;
    void forceRestart() override {}

    // Seconds during which keys are ignored.
    static constexpr double kIgnoreKeysSeconds = 1.618;
    // The lines of a page text: cut at "|", each part wrapped at 28 UTF-16
    // units with "_" as a blank, lines kept as they come (empty ones too).
    static std::vector<std::string> pageLines(const std::string& page);

    int lastControllerCount = 0;
    double startTime = 0;
    // A key after the first seconds started the fade to the intro.
    bool leaving = false;
};
