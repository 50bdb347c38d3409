// Collision between entities and with the area's tiles.
#include "systems/CollisionSystem.h"

void CollisionSystem::tick(double step) {}

void CollisionSystem::tickTouching(double step) {}

void CollisionSystem::animate(double frameTime, double alpha) {}
