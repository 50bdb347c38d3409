#pragma once
// The activation handlers, shared by the collision tick and the handlers'
// own file; their table, which tests reach too, is CollisionSystem_testing.h,
// included here. Main thread only.

#include "systems/CollisionSystem_testing.h"

namespace collisionsystem {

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
