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
    // The debug level of the presentation (0: none); the creatures' debug
    // labels and path marks follow it too.
    static void setVerbosity(int level);
    static int getVerbosity();
};
