#pragma once
// The camera and its stack of screen effects (shakes, zooms, flashes).
// Main thread only.

class Lens {
public:
    // Advances the camera and its effects by one frame.
    static void animate(double frameTime);
};
