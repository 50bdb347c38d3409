// Collision between entities and with the area's tiles.
#include "systems/CollisionSystem.h"

void CollisionSystem::animate(double frameTime, double alpha) {}
