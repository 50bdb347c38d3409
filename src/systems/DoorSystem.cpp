// Doors: opening, closing and their locks.
#include "systems/DoorSystem.h"

void DoorSystem::tick(double step) {}
