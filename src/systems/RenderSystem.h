#pragma once
// Entity presentation: every entity's sprites positioned, animated and lit
// for the frame, from the state the last step left.
// Main thread only.

class RenderSystem {
public:
    // Positions, animates and lights every entity's sprites for this frame;
    // (0, 0) refreshes the presentation without advancing time.
    static void animate(double frameTime, double alpha);

    // How far a running transition dims the scene (1: not at all).
    static void setFluxAlpha(float alpha);
    static float getFluxAlpha();

    // The on-screen countdown: seconds left (0 stops it); the frames count
    // it down.
    static void setCountdown(double seconds);
    static bool hasCountdown();
};
