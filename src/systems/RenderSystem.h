#pragma once
// Entity presentation: every entity's sprites positioned, animated and lit
// for the frame, from the state the last step left.
// Main thread only.

#include <string>

#include "System.h"

class RenderSystem {
public:
    // Positions, animates and lights every entity's sprites for this frame;
    // (0, 0) refreshes the presentation without advancing time.
    static void animate(double frameTime, double alpha);

    // The animation an entity plays for a base name: with an attack, "idle"
    // and "run" alternate with their "2" stance after every other attack;
    // facing north or south (and, for the profile that has them, the
    // diagonals as "NE" and "SE") the direction's form is taken when the
    // profile has it. forced gives the north or south form without asking.
    // Falls back to the base name, then to the name itself.
    static std::string getAnimKey(const System::Ent& ent, const std::string& name, bool forced);

    // How far a running transition dims the scene (1: not at all).
    static void setFluxAlpha(float alpha);
    static float getFluxAlpha();
    // The debug level of the presentation (0: none); the creatures' debug
    // labels and path marks follow it too.
    static void setVerbosity(int level);
    static int getVerbosity();
};
