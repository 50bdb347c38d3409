#pragma once
// Entity presentation: every entity's sprites positioned, animated and lit
// for the frame, from the state the last step left.
// Main thread only.

#include <string>

#include "System.h"

struct V3i;

class RenderSystem {
public:
    // Positions, animates and lights every entity's sprites for this frame;
    // (0, 0) refreshes the presentation without advancing time.
    static void animate(double frameTime, double alpha);

    // How far a running transition dims the scene (1: not at all).
    static void setFluxAlpha(float alpha);
    static float getFluxAlpha();

    // Takes the lightness and outdoorness of the area at pos (entered now).
    static void setAttributes(const V3i& pos);
    // How light the scene is, 0 dark to 1 bright: the area's lightness,
    // dimmed outdoors by the night as far as the area is outdoors.
    static float getLightness();

    // Seconds left of the boss's entrance, during which the lights dim;
    // counted down by the frame pass while the game runs.
    static void setBossTimer(double seconds);
    static double getBossTimer();

    // The render debug level: 0 off, 1..4 more and more drawn.
    static void setVerbosity(int level);
    static int getVerbosity();

    // The animation name to ask for: with an attack component "idle" and
    // "run" alternate with "idle2" and "run2" by attack (where the profile
    // has them); facing north "N", facing south "S", north-west or
    // north-east "NE", south-west or south-east "SE" is appended where the
    // profile has that form; forced, north and south are appended whether
    // or not and the diagonals are not tried.
    static std::string getAnimKey(const System::Ent& ent, const std::string& name, bool forced);
};
