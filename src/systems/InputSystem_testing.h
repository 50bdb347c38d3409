#pragma once
// What tests reach of the input system's state: the buffer of pending
// presses and releases, the recorded input, and the reset to a fresh run.
// The InputSystem files get it through InputSystem_local.h. Main thread
// only.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "systems/InputSystem.h"

class InputComponent;

namespace inputstate {

// One recorded event: an area reached (pos valid, no binding) or a button
// change of a player.
struct SavedInput {
    int tick = 0;
    Binding binding;
    bool down = false;
    V3i pos = V3i::INVALID;
    // Grows with every record kept, so the recording is ordered by it and a
    // record is found again by halving.
    uint32_t seq = 0;

    bool isArea() const { return pos.isValid(); }
};

// Bits of a buffer entry: a press and a release wait to be applied, and
// which of the two came last (set by a press, cleared by a release). When
// both wait, the one that came first is applied first, so the button ends
// the way the key ends: a key let go and pressed again between two steps
// reads down, a tap reads up.
constexpr uint32_t kPendingPress = 1;
constexpr uint32_t kPressCameLast = 2;
constexpr uint32_t kPendingRelease = 4;

// Input code -> pending bits, applied in ascending code order.
extern std::map<uint32_t, uint32_t> inputBuffer;
// Buffer entries handled by the last preTick (the debug label shows it).
extern int inputsProcessed;
// The recording in its order; replayed records leave it. Add to it only
// through keep(), which numbers the record and tells the replay's index.
extern std::deque<SavedInput> savedInput;
void keep(SavedInput record);

// The debug label's text for one hero's buttons (postTick with
// "controllerVerbosity" on).
std::string debugText(const InputComponent& input);

// Back to the state of a fresh run (tests).
void reset();
// The item tables back to the game's rows (tests that replace them).
void restoreItemTables();

}  // namespace inputstate

namespace itemuse {

// The landing of a blink of the hero towards dir with that many blink
// items: the farthest free point within reach, half a tile at a time
// (target; distance in tiles, 0 when none; flip: the afterimage is
// mirrored). True when a point was found.
bool getBlinkDist(const System::Ent& hero, CompassDir dir, int blinks, V3f& target, float& distance, bool& flip);
// Where the lighter's flame starts from the hero facing dir (mirrored: the
// hero's sprite is).
V3f lighterOffset(CompassDir dir, bool mirrored);
// Where a thrown top hat and a palm bolt start from the hero facing dir.
V3f tophatOffset(CompassDir dir);
V3f palmOffset(CompassDir dir);
// How long the spell of a cactus eaten now lasts, from the seconds left on
// the cacti's shared timer and the level's z.
double cactusSpellDuration(double timer, int z);

}  // namespace itemuse
