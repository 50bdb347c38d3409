#pragma once
// The story's action words whose work starts transitions or runs on the
// game's clock: "spawn", "spawnAny", "unspawn", "item", "lens" and "anims".
// The story runner (systems/StorySystem) holds the rest; these join its
// table when a game is started or loaded. Main thread only.

#include <cmath>

namespace StoryActions {

// Adds the words to the story runner's table; calling it again changes
// nothing.
void install();

// "anims hp": the number of beat-long steps that drain or fill health over
// seconds at the tempo, never fewer than one; a tempo of 0 or less counts
// as one beat a second.
inline int healthSteps(double seconds, double bpm)
{
    const double beat = bpm > 0 ? 120.0 / bpm : 1.0;
    const double n = std::ceil(seconds / beat);
    return n >= 1 ? static_cast<int>(n) : 1;
}

}  // namespace StoryActions
