#pragma once
// What tests reach of the collision system's machinery: the table of
// activation handlers, where a test puts recorders in the handlers' places.
// The CollisionSystem files get it through CollisionSystem_local.h. Main
// thread only.

#include <cstdint>
#include <map>

#include "entity/System.h"

namespace collisionsystem {

using ActivateFunc = void (*)(System::Ent& target, System::Ent& source);

// One handler per activation flag bit of a collision component, run in
// ascending bit order. Bit 0x80 ("activateIncomplete") has none.
std::map<uint64_t, ActivateFunc>& activateFuncs();

}  // namespace collisionsystem
