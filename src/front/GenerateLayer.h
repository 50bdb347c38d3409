#pragma once
// The world-generation screen of a new game: a maze grows cell by cell, each
// cell a bar that widens into a square and runs from red to blue, while the
// caption names the slot; then the screen fades to black and the game scene
// starts with the intro transition. Made by the title's startGame, which
// adds it to the run's one scene; built when it enters the scene.
// Main thread only.

#include <vector>

#include "base/KitTypes.h"
#include "scene/GXLayer.h"

class GenerateLayer : public gx::Layer {
public:
    void onEnter() override;

    // Maze rows for a design height: one per 30 units, 8 to 12.
    static int rowsForHeight(float designHeight);
    // The cells drawn so far, in drawing order.
    static const std::vector<V3i>& getGeneratedPositions();
    // Seconds from entering to the start of the black fade, for n cells.
    static double fadeDelay(size_t cells);

    static constexpr float kCellSize = 30;
    static constexpr float kCellStep = 0.0707f;
    static constexpr float kLead = 1.618f;
    static constexpr float kBlackFade = 3.618f;
};
