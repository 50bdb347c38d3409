#pragma once
// The activation handlers and their table, shared by the collision tick
// and the handlers' own file. Main thread only.

#include <cstdint>
#include <map>

#include "entity/System.h"

namespace collisionsystem {

using ActivateFunc = void (*)(System::Ent& target, System::Ent& source);

// One handler per activation flag bit of a collision component, run in
// ascending bit order. Bit 0x80 ("activateIncomplete") has none.
std::map<uint64_t, ActivateFunc>& activateFuncs();

void activateChangeHP(System::Ent& target, System::Ent& source);
void activateZeroHP(System::Ent& target, System::Ent& source);
void activateCollision(System::Ent& target, System::Ent& source);
void activateNoCollision(System::Ent& target, System::Ent& source);
void activateSwitch(System::Ent& target, System::Ent& source);
void activatePuzzle(System::Ent& target, System::Ent& source);
void activatePush(System::Ent& target, System::Ent& source);
void activateComplete(System::Ent& target, System::Ent& source);
void activateSpirit(System::Ent& target, System::Ent& source);

}  // namespace collisionsystem
