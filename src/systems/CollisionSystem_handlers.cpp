// The activation handlers: chests, gates, switches, torches, pushed blocks,
// puzzles, completion and spirits answer here. Each is reached only through
// CollisionSystem::activate and activateAll. The mechanisms they drive are
// built with the behaviour and puzzle work; until then a handler leaves its
// target as it finds it.
#include "systems/CollisionSystem_local.h"

namespace collisionsystem {

void activateChangeHP(System::Ent&, System::Ent&) {}
void activateZeroHP(System::Ent&, System::Ent&) {}
void activateCollision(System::Ent&, System::Ent&) {}
void activateNoCollision(System::Ent&, System::Ent&) {}
void activateSwitch(System::Ent&, System::Ent&) {}
void activatePuzzle(System::Ent&, System::Ent&) {}
void activatePush(System::Ent&, System::Ent&) {}
void activateComplete(System::Ent&, System::Ent&) {}
void activateSpirit(System::Ent&, System::Ent&) {}

}  // namespace collisionsystem
