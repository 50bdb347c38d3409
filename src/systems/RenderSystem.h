#pragma once
// Entity presentation: every entity's sprites positioned, animated and lit
// for the frame, from the state the last step left.
// Main thread only.

#include <string>

#include "System.h"

class RenderSystem {
public:
    // The animation to play for name on this entity: the facing's variant
    // ("N", "S", "NE", "SE" appended) when the profile has it (north and
    // south given untested when forced; diagonals not tried when forced),
    // else the alternate stance (name + "2") after every odd attack for
    // "idle" and "run" when the profile has it, else name itself.
    static std::string getAnimKey(const System::Ent& ent, const std::string& name, bool forced);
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
