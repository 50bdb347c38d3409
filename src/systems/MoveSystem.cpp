// Movement: velocity, gravity, friction and carried entities.
#include "systems/MoveSystem.h"

void MoveSystem::tick(double step) {}
