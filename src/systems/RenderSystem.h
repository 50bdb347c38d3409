#pragma once
// Entity presentation: every entity's sprites positioned, animated and lit
// for the frame, from the state the last step left.
// Main thread only.

#include <string>

#include "System.h"

struct V3i;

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

    // The on-screen countdown: seconds left (0 stops it); the frames count
    // it down.
    static void setCountdown(double seconds);
    static bool hasCountdown();
    // The debug level of the presentation (0: none); the creatures' debug
    // labels and path marks follow it too.
    static void setVerbosity(int level);
    static int getVerbosity();

    // Takes the lightness and outdoorness of the area at pos (entered now).
    static void setAttributes(const V3i& pos);
    // How light the scene is, 0 dark to 1 bright: the area's lightness,
    // dimmed outdoors by the night as far as the area is outdoors.
    static float getLightness();

    // Seconds left of the boss's entrance, during which the lights dim;
    // counted down by the frame pass while the game runs.
    static void setBossTimer(double seconds);
    static double getBossTimer();
};
